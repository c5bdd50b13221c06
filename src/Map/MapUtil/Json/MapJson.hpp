#pragma once

// The native map JSON codec: its reader and writer settings over the field-descriptor engine
// (Reflection/Reflection.hpp) and the entry points for structs, containers, links, enums and
// scalars. The engine's instances for the map's types are made once in this library, from the
// list in Json/MapJsonInstanceList.inc; this header declares them, so that its users compile
// declarations only. The field tables and the engine's definitions are in Json/MapJsonImpl.hpp,
// for the library's own instantiating files.
//
// Reading: a present key is decoded by the member's type; an absent key takes the member of the
// owner's default instance when fillMissing is set, else the member keeps its value. Writing: with
// omitDefaults a member equal (in everything it writes) to the default instance's is left out;
// with resetNode a struct's node is emptied before its members are written.

#include "ZRMapUtilExport.hpp"

#include "Model/ZRMap.hpp"

#include "Database/IGameDatabase.hpp"
#include "PropertyTree.hpp"
#include "Records/LibraryFwd.hpp"
#include "Reflection/Reflection.hpp"
#include "Rules/AdventureStack.hpp"
#include "Values/ArtifactEnums.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#define MAPJSON_STRUCT(GROUP, ...) KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, __VA_ARGS__)
#define MAPJSON_READ(GROUP, KIND, ...)                                                                                           \
    extern template ZRMAPUTIL_EXPORT void Kestrum::Reflection::PropertyTreeReader::read##KIND<__VA_ARGS__>(                      \
        const Kestrum::PropertyTree&, __VA_ARGS__&) const;
#define MAPJSON_WRITE(GROUP, KIND, ...)                                                                                          \
    extern template ZRMAPUTIL_EXPORT void Kestrum::Reflection::PropertyTreeWriter::write##KIND<__VA_ARGS__>(                     \
        const __VA_ARGS__&, Kestrum::PropertyTree&) const;
#define MAPJSON_BOTH(GROUP, KIND, ...) MAPJSON_READ(GROUP, KIND, __VA_ARGS__) MAPJSON_WRITE(GROUP, KIND, __VA_ARGS__)
#define MAPJSON_READ_LINK(GROUP, R)                                                                                              \
    extern template ZRMAPUTIL_EXPORT void Kestrum::Reflection::PropertyTreeReader::readLink<R>(                                  \
        const Kestrum::PropertyTree&, const R*&) const;
#define MAPJSON_WRITE_LINK(GROUP, R)                                                                                             \
    extern template ZRMAPUTIL_EXPORT void Kestrum::Reflection::PropertyTreeWriter::writeLink<R>(                                 \
        const R*, Kestrum::PropertyTree&) const;
#define MAPJSON_WRITE_ENUM(GROUP, E)                                                                                             \
    extern template ZRMAPUTIL_EXPORT void Kestrum::Reflection::PropertyTreeWriter::writeEnum<E>(E, Kestrum::PropertyTree&) const;
#include "Json/MapJsonInstanceList.inc"
#undef MAPJSON_STRUCT
#undef MAPJSON_READ
#undef MAPJSON_WRITE
#undef MAPJSON_BOTH
#undef MAPJSON_READ_LINK
#undef MAPJSON_WRITE_LINK
#undef MAPJSON_WRITE_ENUM

namespace Zarovia::MapJson {

// The state of one read.
struct Reader {
    bool                       fillMissing = false;
    const Core::IGameDatabase* database    = nullptr; // links resolve here; not owned

    Kestrum::Reflection::PropertyTreeReader engine() const { return {.fillDefaults = fillMissing, .database = database}; }
};

// The state of one write. Omission compares every member a struct writes, so a squad that differs
// from the default only in its formation flag is still written.
struct Writer {
    bool resetNode    = false;
    bool omitDefaults = false;

    Kestrum::Reflection::PropertyTreeWriter engine() const
    {
        return {.resetTarget = resetNode, .omitDefaults = omitDefaults, .omitByWrittenFields = true};
    }
};

// One member of a struct's field table: the JSON key and the member.
template<class Owner, class Member>
using FieldDescriptor = Kestrum::Reflection::Field<Owner, Member>;

// The default instance of T: the source of absent members and the reference for omission.
template<class T>
const T& defaultValue()
{
    return Kestrum::Reflection::defaultValue<T>();
}

// A struct from a JSON object, in place; members whose keys are absent follow the fill rule.
template<class T>
void readStruct(const Reader& reader, const Kestrum::PropertyTree& node, T& out)
{
    reader.engine().readStruct(node, out);
}

// A struct into node as a JSON object.
template<class T>
void writeStruct(const Writer& writer, const T& value, Kestrum::PropertyTree& node)
{
    writer.engine().writeStruct(value, node);
}

// A JSON array replaces the list; any other node leaves it unchanged.
template<class T>
void readList(const Reader& reader, const Kestrum::PropertyTree& node, std::vector<T>& out)
{
    reader.engine().readList(node, out);
}

template<class T>
void writeList(const Writer& writer, const std::vector<T>& value, Kestrum::PropertyTree& node)
{
    writer.engine().writeList(value, node);
}

// A JSON array replaces the set; any other node leaves it unchanged. Link sets are written in id order.
template<class T>
void readSet(const Reader& reader, const Kestrum::PropertyTree& node, std::set<T>& out)
{
    reader.engine().readSet(node, out);
}

template<class T>
void writeSet(const Writer& writer, const std::set<T>& value, Kestrum::PropertyTree& node)
{
    writer.engine().writeSet(value, node);
}

// A JSON object keyed by text, record id or enum name, merged into the map entry by entry.
template<class K, class V>
void readMap(const Reader& reader, const Kestrum::PropertyTree& node, std::map<K, V>& out)
{
    reader.engine().readMap(node, out);
}

template<class K, class V>
void writeMap(const Writer& writer, const std::map<K, V>& value, Kestrum::PropertyTree& node)
{
    writer.engine().writeMap(value, node);
}

// A JSON array of {"key", "value"} objects, merged into the map; written in key order (ids for links).
template<class K, class V>
void readKeyValueList(const Reader& reader, const Kestrum::PropertyTree& node, std::map<K, V>& out)
{
    reader.engine().readKeyValueList(node, out);
}

template<class K, class V>
void writeKeyValueList(const Writer& writer, const std::map<K, V>& value, Kestrum::PropertyTree& node)
{
    writer.engine().writeKeyValueList(value, node);
}

// A record id: "" gives null, an unknown id fails with "Invalid object key '<id>' in the link.".
template<class T>
void readLink(const Reader& reader, const Kestrum::PropertyTree& node, const T*& out)
{
    reader.engine().readLink(node, out);
}

template<class T>
void writeLink(const Writer& writer, const T* value, Kestrum::PropertyTree& node)
{
    writer.engine().writeLink(value, node);
}

// An enum name; anything that is not a name of the table gives the enum's fallback.
template<class E>
void readEnum(const Reader& reader, const Kestrum::PropertyTree& node, E& out)
{
    reader.engine().readEnum(node, out);
}

// The value's name; a value without a name is written as "".
template<class E>
void writeEnum(const Writer& writer, E value, Kestrum::PropertyTree& node)
{
    writer.engine().writeEnum(value, node);
}

// Replaces node by the scalar: signed integers sign-extended, unsigned ones zero-extended.
template<class T>
void writeScalar(const Writer& writer, const T& value, Kestrum::PropertyTree& node)
{
    writer.engine().writeValue(value, node);
}

}
