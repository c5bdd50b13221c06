#include "Reflection/ReflectionImpl.hpp"

#include "Reflection/CompactForms.hpp"
#include "Records/LibraryUnit.hpp"

// Faction and artifact records are completed elsewhere; the writer needs their ids.
KESTRUM_REFLECTION_INSTANTIATE_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryUnit)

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
