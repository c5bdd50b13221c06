#include "Reflection/ReflectionImpl.hpp"

#include "Reflection/CompactForms.hpp"
#include "Records/LibraryHero.hpp"

// Faction, unit, skill and resource records are completed elsewhere; the writers need their ids.
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibraryHero>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibraryHero&) const;
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibraryHeroSpec>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibraryHeroSpec&) const;

bool Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryHero::StartStack>::transformTreeRead(
    const PropertyTree& in, PropertyTree& out)
{
    return Zarovia::Core::compactStartStack(in, out);
}
