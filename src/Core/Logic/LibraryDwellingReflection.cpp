#include "LibraryDwelling.hpp"

#include "LibraryObjectDef.hpp"

#include "ReflectionImpl.hpp"

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::ObjectDefMappings)
extern template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readLink<Zarovia::Core::LibraryUnit>(
    const Kestrum::PropertyTree&, const Zarovia::Core::LibraryUnit*&) const;

// Only the reader: writing unit links needs the unit record, which this file does not see yet.
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibraryDwelling>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibraryDwelling&) const;

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryDwelling& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
