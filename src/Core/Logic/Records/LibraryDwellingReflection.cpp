#include "Records/LibraryDwelling.hpp"

#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryUnit.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryDwelling)

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryDwelling& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
