/*
 * Instantiates the reflection code for LibraryResource and reads one resource from a property tree
 * through a reader built for that call.
 */
#include "Records/LibraryResource.hpp"

#include "Records/LibraryObjectDef.hpp"
#include "Values/TranslationMap.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryResource)

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryResource& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
