#include "Records/LibraryArtifact.hpp"

#include "Records/LibrarySpell.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryArtifact)

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryArtifact& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
