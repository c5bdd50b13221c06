// Reader and writer instances of the value types that several records share.

#include "Reflection/ReflectionImpl.hpp"

#include "Reflection/CompactForms.hpp"
#include "Values/MinMax.hpp"
#include "Values/ResourceAmount.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySpell.hpp"
#include "Values/SpellCastParams.hpp"
#include "Values/TranslationMap.hpp"
#include "Values/UnitWithCount.hpp"

// These three types get both a reader and a writer here, while ResourceAmount and UnitWithCount
// below get readStruct alone.
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::TranslationMap)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::MinMax)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::SpellCastParams)

// The resource record is completed elsewhere; its writer needs the record's id.
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::ResourceAmount>(
    const Kestrum::PropertyTree&, Zarovia::Core::ResourceAmount&) const;
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::UnitWithCount>(
    const Kestrum::PropertyTree&, Zarovia::Core::UnitWithCount&) const;

// Passes both trees straight to the compact-form helper, which may fill out, and returns the
// helper's bool unchanged, so the caller sees its verdict directly.
bool Kestrum::Reflection::MetaInfo<Zarovia::Core::ResourceAmount>::transformTreeRead(const PropertyTree& in, PropertyTree& out)
{
    return Zarovia::Core::compactResourceAmount(in, out);
}

// Same hand-over for a unit with its count. The rules of the short form live in
// compactUnitWithCount, so a change of format belongs there and not in this forwarding function.
bool Kestrum::Reflection::MetaInfo<Zarovia::Core::UnitWithCount>::transformTreeRead(const PropertyTree& in, PropertyTree& out)
{
    return Zarovia::Core::compactUnitWithCount(in, out);
}
