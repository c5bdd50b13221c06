#include "Reflection/ReflectionImpl.hpp"

#include "Records/LibrarySpell.hpp"

// The unit record is completed elsewhere; the writer needs its id.
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibrarySpell>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibrarySpell&) const;

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibrarySpell& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
