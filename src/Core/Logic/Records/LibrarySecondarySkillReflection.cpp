#include "Reflection/ReflectionImpl.hpp"

#include "Records/LibrarySecondarySkill.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibrarySecondarySkill)

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibrarySecondarySkill& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
