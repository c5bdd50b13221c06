#include "Reflection/ReflectionImpl.hpp"

#include "Reflection/CompactForms.hpp"
#include "Records/LibraryHero.hpp"

// Faction, unit, skill and resource records are completed elsewhere; the writers need their ids.
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibraryHero>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibraryHero&) const;
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibraryHeroSpec>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibraryHeroSpec&) const;

bool Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryHero::StartStack>::transformTreeRead(const PropertyTree& in, PropertyTree& out)
{
    return Zarovia::Core::compactStartStack(in, out);
}

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryHero& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

void readRecord(const IGameDatabase* database, LibraryHeroSpec& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
