/*
 * Instantiates reflection for the resource record and loads one from a property tree, with
 * defaults filled in and the caller's database handed to the reader.
 */
#include "LibraryResource.hpp"

#include "LibraryObjectDef.hpp"
#include "TranslationMap.hpp"

#include "ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryResource)

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryResource& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
