#include "Records/LibraryGameRules.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryGameRules)

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryGameRules& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
