/*
 * Instantiates reflection for object definitions and their mappings, and loads a definition record
 * from a property tree. Mappings given as plain text are first rewritten as a map.
 */
#include "ReflectionImpl.hpp"

#include "LibraryObjectDef.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryObjectDef)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::ObjectDefMappings)

bool Kestrum::Reflection::MetaInfo<Zarovia::Core::ObjectDefMappings>::transformTreeRead(const PropertyTree& in, PropertyTree& out)
{
    if (!in.isScalar())
        return false;
    out = PropertyTree();
    // Makes out a map even when the text is empty and no entry gets added below.
    out.convertToMap();
    const std::string& text = in.getScalar().toString();
    if (!text.empty())
        out["m"][""] = PropertyTree(PropertyTreeScalar(text));
    return true;
}

namespace Zarovia::Core {

void readRecord(const IGameDatabase* database, LibraryObjectDef& record, const Kestrum::PropertyTree& tree)
{
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true, .database = database};
    reader.readStruct(tree, record);
}

}
