/*
 * Compiles visitable reflection and offers readRecord, which fills an existing record from a tree.
 */
#include "Records/LibraryMapVisitable.hpp"

#include "Records/LibraryObjectDef.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryMapVisitable)

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryMapVisitable& record, const Kestrum::PropertyTree& tree)
{
    // The reader gets the database because links in the tree are given as ids.
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
