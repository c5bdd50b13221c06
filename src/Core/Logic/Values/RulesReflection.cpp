// Reader and writer instances of the rule value types.

#include "Reflection/ReflectionImpl.hpp"

#include "Values/BonusRatio.hpp"
#include "Values/HeroPrimaryParams.hpp"
#include "Values/HeroSkill.hpp"
#include "Values/MagicParams.hpp"
#include "Values/PrimaryParams.hpp"
#include "Values/RngChanceMultiplier.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::BonusRatio)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::PrimaryRngParams)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::PrimaryAttackParams)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::PrimaryMagicParams)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::DamageDesc)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::UnitPrimaryParams)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::MagicSchoolLevels)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::HeroPrimaryParams)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::RngChanceMultiplier)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::MagicIncrease)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::MagicReduce)

// The skill record is not complete here, so only the reader of hero skills is instantiated; the
// writer, which needs the record's id, is instantiated with the rules-model forms.
KESTRUM_REFLECTION_INSTANTIATE_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::HeroSkill)
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readList<std::vector<Zarovia::Core::HeroSkill>>(
    const Kestrum::PropertyTree&, std::vector<Zarovia::Core::HeroSkill>&) const;

// Link readers used by records and rewards before their own tables exist.
namespace Kestrum::Reflection {
template ZRCORELOGIC_EXPORT void PropertyTreeReader::readLink<Zarovia::Core::LibrarySpell>(
    const PropertyTree&, const Zarovia::Core::LibrarySpell*&) const;
template ZRCORELOGIC_EXPORT void PropertyTreeReader::readLink<Zarovia::Core::LibraryUnit>(
    const PropertyTree&, const Zarovia::Core::LibraryUnit*&) const;
template ZRCORELOGIC_EXPORT void PropertyTreeReader::readLink<Zarovia::Core::LibraryArtifact>(
    const PropertyTree&, const Zarovia::Core::LibraryArtifact*&) const;
template ZRCORELOGIC_EXPORT void PropertyTreeReader::readList<std::vector<const Zarovia::Core::LibraryArtifact*>>(
    const PropertyTree&, std::vector<const Zarovia::Core::LibraryArtifact*>&) const;
}
