#include "Reflection/ReflectionImpl.hpp"

#include "Reflection/CompactForms.hpp"
#include "Records/LibraryUnit.hpp"

// Faction and artifact records are completed elsewhere; the writer needs their ids.
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibraryUnit>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibraryUnit&) const;

bool Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryUnit::Traits>::transformTreeRead(
    const PropertyTree& in, PropertyTree& out)
{
    return Zarovia::Core::compactUnitTraits(in, out);
}

namespace Zarovia::Core {

void RecordKind<LibraryUnit>::afterRead(LibraryUnit& record)
{
    if (record.primary.armySpeed == 0)
        record.primary.armySpeed = record.primary.speed;
}

}
