/*
 * Loads a map bank record from a property tree: readRecord sets up a reader with defaults enabled
 * and the caller's database, then runs the instantiated readStruct on it.
 */
#include "LibraryMapBank.hpp"

#include "ReflectionImpl.hpp"

// Only the reader, as for the rewards it holds.
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibraryMapBank>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibraryMapBank&) const;

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryMapBank& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
