#include "Records/LibraryMapObstacle.hpp"

#include "Records/LibraryObjectDef.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryMapObstacle)

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryMapObstacle& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
