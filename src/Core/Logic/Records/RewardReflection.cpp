#include "Records/Reward.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibraryUnit.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::ArtifactFilter)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::RandomUnitGroup)
// The reader of unit counts is instantiated with the common value types; the writer needs the unit's id.
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeWriter::writeStruct<Zarovia::Core::UnitWithCount>(
    const Zarovia::Core::UnitWithCount&, Kestrum::PropertyTree&) const;
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::Reward)
