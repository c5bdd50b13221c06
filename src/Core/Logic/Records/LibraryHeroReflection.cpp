#include "Reflection/ReflectionImpl.hpp"

#include "Reflection/CompactForms.hpp"
#include "Records/LibraryHero.hpp"

// Faction, unit, skill and resource records are completed elsewhere; the writers need their ids.
KESTRUM_REFLECTION_INSTANTIATE_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryHero)
KESTRUM_REFLECTION_INSTANTIATE_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryHeroSpec)

bool Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryHero::StartStack>::transformTreeRead(
    const PropertyTree& in, PropertyTree& out)
{
    return Zarovia::Core::compactStartStack(in, out);
}
