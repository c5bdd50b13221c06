#include "Records/LibraryMapBank.hpp"

#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryMapBank)

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryMapBank& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
