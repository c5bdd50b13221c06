#pragma once

// Definitions of the reflection reader and writer. Include only from .cpp files that
// instantiate them for their described types.

#include "ZRCoreLogicExport.hpp"

#include "Reflection/EnumNames.hpp"
#include "Database/IGameDatabase.hpp"
#include "Reflection/Reflection.hpp"

#include "JsonTextWriter.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// GCC reports the unwinding path of an aggregate's value-initialisation (a fresh element of a
// list or map) as a read of its unset members; no such read happens.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace Kestrum::Reflection {

namespace Detail {
template<class>
inline constexpr bool dependentFalse = false;

// std::string and the text types built on it convert as strings.
template<class T>
concept Text = std::is_base_of_v<std::string, T>;

template<class T>
struct IsVector : std::false_type { };
template<class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type { };

// Fixed arrays: a list replaces the entries it has elements for (each read afresh), the further
// entries keep their values, and elements past the array's length are ignored.
template<class T>
struct IsArray : std::false_type { };
template<class E, std::size_t N>
struct IsArray<std::array<E, N>> : std::true_type { };

template<class T>
struct IsSet : std::false_type { };
template<class E, class C, class A>
struct IsSet<std::set<E, C, A>> : std::true_type { };

template<class T>
struct IsMap : std::false_type { };
template<class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type { };

template<class T>
struct LinkTarget {
    static constexpr bool value = false;
};
template<class R>
requires Zarovia::Core::isLibraryRecord<R>
struct LinkTarget<const R*> {
    static constexpr bool value = true;
    using Record                = R;
};

template<class T>
concept Link = LinkTarget<T>::value;

template<class T>
concept HasTransformRead = requires(const PropertyTree& in, PropertyTree& out)
{
    {
        MetaInfo<T>::transformTreeRead(in, out)
        } -> std::same_as<bool>;
};
template<class T>
concept HasTransformWrite = requires(const PropertyTree& in, PropertyTree& out)
{
    {
        MetaInfo<T>::transformTreeWrite(in, out)
        } -> std::same_as<bool>;
};

// A type stored through its accessors rather than a field table converts itself.
template<class T>
concept HasValueCodec = requires(
    const PropertyTreeReader& reader, const PropertyTreeWriter& writer, const PropertyTree& in, PropertyTree& out, T& value)
{
    MetaInfo<T>::readValue(reader, in, value);
    MetaInfo<T>::writeValue(writer, std::as_const(value), out);
};

// A type that writes itself in place of its field table's object (its table still reads it).
template<class T>
concept HasValueWriter = requires(const PropertyTreeWriter& writer, PropertyTree& out, const T& value)
{
    MetaInfo<T>::writeValue(writer, value, out);
};

// Equality of two values as they are written: described structs member by member over their
// field tables, containers element by element; other types by operator==, and a type without
// one never counts as equal.
template<class M>
bool writtenEqual(const M& a, const M& b)
{
    if constexpr (IsVector<M>::value || IsArray<M>::value) {
        return std::equal(
            a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) { return writtenEqual(x, y); });
    } else if constexpr (IsMap<M>::value) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
            [](const auto& x, const auto& y) { return x.first == y.first && writtenEqual(x.second, y.second); });
    } else if constexpr (Described<M> && !HasValueWriter<M>) {
        return std::apply(
            [&](const auto&... field) { return (writtenEqual(a.*field.member, b.*field.member) && ...); }, fieldTable<M>);
    } else if constexpr (std::equality_comparable<M>) {
        return a == b;
    } else {
        return false;
    }
}

template<class M>
bool plainEqual(const M& a, const M& b)
{
    // A vector claims equality whatever its elements; ask the elements.
    if constexpr (IsVector<M>::value) {
        if constexpr (std::equality_comparable<typename M::value_type>)
            return a == b;
        else
            return false;
    } else if constexpr (std::equality_comparable<M>)
        return a == b;
    else
        return false;
}

template<class R>
std::string_view linkId(const R* record)
{
    return record ? std::string_view(record->id) : std::string_view();
}

// The written key of a map entry: text, a link's id or an enum's name.
template<class K>
concept WrittenMapKey = std::is_same_v<K, std::string> || Link<K> || NamedEnum<K>;

// A map whose entries are written under their keys.
template<class M>
constexpr bool hasWrittenKeys()
{
    if constexpr (IsMap<M>::value)
        return WrittenMapKey<typename M::key_type>;
    else
        return false;
}

template<class K>
std::string mapKeyText(const K& key)
{
    static_assert(WrittenMapKey<K>, "map keys are text, links or named enums");
    if constexpr (std::is_same_v<K, std::string>)
        return key;
    else if constexpr (Link<K>)
        return std::string(linkId(key));
    else
        return std::string(enumToName<K>(key));
}

// Written order of link elements and keys: by id, never by address.
template<class K>
bool writeOrderLess(const K& a, const K& b)
{
    if constexpr (Link<K>)
        return linkId(a) < linkId(b);
    else
        return a < b;
}
}

namespace Detail {
// Whether the writer's omitDefaults leaves the member out; `defaults` is the type's default instance.
template<class T, class M>
bool omitsField(const PropertyTreeWriter& writer, const Field<T, M>& field, const T& value, const T& defaults)
{
    if (!writer.omitDefaults || (field.flags & FieldAlwaysWrite))
        return false;
    const M& member   = value.*field.member;
    const M& fallback = defaults.*field.member;
    return writer.omitByWrittenFields ? writtenEqual(member, fallback) : plainEqual(member, fallback);
}
template<class T, class M>
bool omitsField(const PropertyTreeWriter& writer, const Field<T, M>& field, const T& value)
{
    return writer.omitDefaults && omitsField(writer, field, value, defaultValue<T>());
}
}

template<class T>
const T& defaultValue()
{
    if constexpr (requires { MetaInfo<T>::makeDefault(); }) {
        static const T s_value = MetaInfo<T>::makeDefault();
        return s_value;
    } else {
        static const T s_value{};
        return s_value;
    }
}

// ---------------------------------------------------------------- reading

template<class T>
void PropertyTreeReader::readStruct(const PropertyTree& node, T& value) const
{
    static_assert(Described<T>, "readStruct needs a MetaInfo field table");
    auto readAll = [this, &value](const PropertyTreeMap& source) {
        std::apply([&](const auto&... field) { (readField(field, source, value), ...); }, fieldTable<T>);
    };
    if constexpr (Detail::HasTransformRead<T>) {
        PropertyTree out;
        if (MetaInfo<T>::transformTreeRead(node, out)) {
            readAll(out.getMap());
            return;
        }
    }
    readAll(node.getMap());
}

// One call per member, not inlined into the struct's reader: the instantiating files compile far
// faster and the code is a fraction of the size, for a call per member.
template<class T, class M>
[[gnu::noinline]] void PropertyTreeReader::readField(const Field<T, M>& field, const PropertyTreeMap& source, T& value) const
{
    M&   member = value.*field.member;
    auto it     = source.find(field.key);
    if (it == source.end()) {
        if (field.flags & FieldRequired)
            throw std::out_of_range("invalid map<K, T> key");
        if (fillDefaults)
            member = defaultValue<T>().*field.member;
        return;
    }
    if (field.read) {
        field.read(*this, it->second, member);
        return;
    }
    if constexpr (Detail::IsMap<M>::value) {
        if (field.flags & FieldKeyValueList) {
            readKeyValueList(it->second, member);
            return;
        }
    }
    readValue(it->second, member);
}

template<class M>
void PropertyTreeReader::readValue(const PropertyTree& node, M& value) const
{
    if constexpr (std::is_same_v<M, bool>)
        value = node.getScalar().toBool();
    else if constexpr (std::is_integral_v<M>)
        value = static_cast<M>(node.getScalar().toInt()); // low bits of the member's width
    else if constexpr (Detail::Text<M>)
        value = node.getScalar().toString();
    else if constexpr (std::is_enum_v<M>)
        readEnum(node, value);
    else if constexpr (Detail::Link<M>)
        readLink(node, value);
    else if constexpr (Detail::IsVector<M>::value)
        readList(node, value);
    else if constexpr (Detail::IsArray<M>::value) {
        if (!node.isList())
            return;
        const PropertyTreeList& list = node.getList();
        for (std::size_t i = 0; i < list.size() && i < value.size(); ++i) {
            typename M::value_type element{};
            readValue(list[i], element);
            value[i] = std::move(element);
        }
    } else if constexpr (Detail::IsSet<M>::value)
        readSet(node, value);
    else if constexpr (Detail::IsMap<M>::value)
        readMap(node, value);
    else if constexpr (Detail::HasValueCodec<M>)
        MetaInfo<M>::readValue(*this, node, value);
    else if constexpr (Described<M>)
        readStruct(node, value);
    else
        static_assert(Detail::dependentFalse<M>, "member type has no reflection conversion");
}

template<class E>
void PropertyTreeReader::readEnum(const PropertyTree& node, E& value) const
{
    static_assert(NamedEnum<E>, "enum has no name table");
    value = enumFromName<E>(node.isScalar() ? std::string_view(node.getScalar().toString()) : std::string_view());
}

template<class R>
const R* PropertyTreeReader::resolveLink(const std::string& id) const
{
    const R* record = nullptr;
    if (database)
        record = Zarovia::Core::containerOf<R>(*database)->find(id);
    if (!record && !id.empty())
        throw std::runtime_error("Invalid object key '" + id + "' in the link.");
    return record;
}

template<class R>
void PropertyTreeReader::readLink(const PropertyTree& node, const R*& value) const
{
    const std::string& id = node.getScalar().toString();
    value                 = nullptr; // a failed link holds null
    value                 = resolveLink<R>(id);
}

template<class C>
void PropertyTreeReader::readList(const PropertyTree& node, C& value) const
{
    if (!node.isList())
        return;
    const PropertyTreeList& list = node.getList();
    value.clear();
    value.reserve(list.size());
    for (const PropertyTree& child : list) {
        typename C::value_type element{};
        readValue(child, element);
        value.push_back(std::move(element));
    }
}

template<class C>
void PropertyTreeReader::readSet(const PropertyTree& node, C& value) const
{
    if (!node.isList())
        return;
    value.clear();
    for (const PropertyTree& child : node.getList()) {
        typename C::value_type element{};
        readValue(child, element);
        value.insert(std::move(element));
    }
}

template<class C>
void PropertyTreeReader::readMap(const PropertyTree& node, C& value) const
{
    using K = typename C::key_type;
    using V = typename C::mapped_type;
    if (!node.isMap())
        return;
    for (const auto& [keyText, child] : node.getMap()) {
        V mapped{};
        readValue(child, mapped);
        K key{};
        if constexpr (std::is_same_v<K, std::string>)
            key = keyText;
        else if constexpr (Detail::Link<K>)
            key = resolveLink<typename Detail::LinkTarget<K>::Record>(keyText);
        else if constexpr (NamedEnum<K>)
            key = enumFromName<K>(keyText);
        else
            static_assert(Detail::dependentFalse<K>, "map keys are text, links or named enums");
        // Text keys come in the map's own order: each goes to the end without a search.
        value.insert_or_assign(value.end(), std::move(key), std::move(mapped));
    }
}

template<class C>
void PropertyTreeReader::readKeyValueList(const PropertyTree& node, C& value) const
{
    using K = typename C::key_type;
    using V = typename C::mapped_type;
    if (!node.isList())
        return;
    const PropertyTreeList& list = node.getList();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const PropertyTreeMap& element = list[i].getMap();
        const auto             keyIt   = element.find("key");
        const auto             valueIt = element.find("value");
        if (keyIt == element.end() || valueIt == element.end())
            throw std::runtime_error("Invalid key-value list element " + std::to_string(i) + ", \"key\" and \"value\" expected");
        K key{};
        readValue(keyIt->second, key);
        V mapped{};
        readValue(valueIt->second, mapped);
        value.insert_or_assign(std::move(key), std::move(mapped));
    }
}

// ---------------------------------------------------------------- writing

template<class T>
void PropertyTreeWriter::writeStruct(const T& value, PropertyTree& node) const
{
    static_assert(Described<T>, "writeStruct needs a MetaInfo field table");
    if (resetTarget)
        node = PropertyTree();
    node.convertToMap();
    std::apply([&](const auto&... field) { (writeField(field, value, node), ...); }, fieldTable<T>);
    if constexpr (Detail::HasTransformWrite<T>) {
        PropertyTree out;
        if (MetaInfo<T>::transformTreeWrite(node, out))
            node = std::move(out);
    }
}

// Not inlined into the struct's writer, as readField.
template<class T, class M>
[[gnu::noinline]] void PropertyTreeWriter::writeField(const Field<T, M>& field, const T& value, PropertyTree& node) const
{
    if (Detail::omitsField(*this, field, value))
        return;
    const M&      member = value.*field.member;
    PropertyTree& child  = node[std::string(field.key)];
    if (field.write) {
        field.write(*this, member, child);
        return;
    }
    if constexpr (Detail::IsMap<M>::value) {
        if (field.flags & FieldKeyValueList) {
            writeKeyValueList(member, child);
            return;
        }
    }
    writeValue(member, child);
}

template<class M>
void PropertyTreeWriter::writeValue(const M& value, PropertyTree& node) const
{
    if constexpr (std::is_same_v<M, bool> || std::is_integral_v<M>)
        node = PropertyTree(PropertyTreeScalar(value)); // integers widened with their signedness
    else if constexpr (Detail::Text<M>)
        node = PropertyTree(PropertyTreeScalar(value));
    else if constexpr (std::is_enum_v<M>)
        writeEnum(value, node);
    else if constexpr (Detail::Link<M>)
        writeLink(value, node);
    else if constexpr (Detail::IsVector<M>::value || Detail::IsArray<M>::value)
        writeList(value, node);
    else if constexpr (Detail::IsSet<M>::value)
        writeSet(value, node);
    else if constexpr (Detail::IsMap<M>::value)
        writeMap(value, node);
    else if constexpr (Detail::HasValueWriter<M>)
        MetaInfo<M>::writeValue(*this, value, node);
    else if constexpr (Described<M>)
        writeStruct(value, node);
    else
        static_assert(Detail::dependentFalse<M>, "member type has no reflection conversion");
}

template<class E>
void PropertyTreeWriter::writeEnum(E value, PropertyTree& node) const
{
    static_assert(NamedEnum<E>, "enum has no name table");
    node = PropertyTree(PropertyTreeScalar(std::string(enumToName<E>(value))));
}

template<class R>
void PropertyTreeWriter::writeLink(const R* value, PropertyTree& node) const
{
    node = PropertyTree(PropertyTreeScalar(std::string(Detail::linkId(value))));
}

template<class C>
void PropertyTreeWriter::writeList(const C& value, PropertyTree& node) const
{
    node = PropertyTree();
    node.convertToList();
    PropertyTreeList& list = node.getList();
    list.reserve(value.size());
    using E = typename C::value_type;
    for (const auto& element : value) {
        // Numbers and flags become their scalar in place, as writeValue makes them.
        if constexpr (std::is_integral_v<E>) {
            list.emplace_back(PropertyTreeScalar(static_cast<E>(element)));
        } else {
            list.emplace_back();
            writeValue(element, list.back());
        }
    }
}

template<class C>
void PropertyTreeWriter::writeSet(const C& value, PropertyTree& node) const
{
    using E = typename C::value_type;
    if constexpr (Detail::Link<E>) {
        std::vector<E> sorted(value.begin(), value.end());
        std::sort(sorted.begin(), sorted.end(), Detail::writeOrderLess<E>);
        writeList(sorted, node);
    } else {
        writeList(value, node);
    }
}

template<class C>
void PropertyTreeWriter::writeMap(const C& value, PropertyTree& node) const
{
    using K = typename C::key_type;
    if (resetTarget)
        node = PropertyTree();
    node.convertToMap();
    for (const auto& [key, mapped] : value)
        writeValue(mapped, node[Detail::mapKeyText<K>(key)]);
}

template<class C>
void PropertyTreeWriter::writeKeyValueList(const C& value, PropertyTree& node) const
{
    using Entry = const typename C::value_type*;
    std::vector<Entry> entries;
    entries.reserve(value.size());
    for (const auto& entry : value)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](Entry a, Entry b) { return Detail::writeOrderLess(a->first, b->first); });

    node = PropertyTree();
    node.convertToList();
    PropertyTreeList& list = node.getList();
    list.reserve(entries.size());
    for (Entry entry : entries) {
        PropertyTree element;
        writeValue(entry->first, element["key"]);
        writeValue(entry->second, element["value"]);
        list.push_back(std::move(element));
    }
}


// ---------------------------------------------------------------- writing text

// A member a struct's text gets beside those of its field table, at its key's sorted place (it
// replaces a field of the same key, as a later key of a tree does).
struct JsonTextMember {
    std::string_view key;
    void (*write)(const void* context, JsonTextWriter& out) = nullptr;
    const void* context                                     = nullptr;
};

// The compact JSON text of the writer's writeStruct tree (as writeJsonToBuffer gives it for an
// empty node) written straight from the field tables, keys in the tree's byte-wise order: the
// writer with a text sink. Members with a codec, maps and types with a tree form of their own go
// through a tree of their own.
template<class T>
void writeStructText(const PropertyTreeWriter& writer, const T& value, JsonTextWriter& out, JsonTextMember extra = {});
template<class M>
void writeValueText(const PropertyTreeWriter& writer, const M& value, JsonTextWriter& out);

namespace Detail {

template<class T>
inline constexpr std::size_t fieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(fieldTable<T>)>>;

// The positions of a table's fields in the byte-wise order of their keys.
template<class T>
constexpr auto sortedFieldOrder()
{
    constexpr std::size_t           n = fieldCount<T>;
    std::array<std::string_view, n> keys{};
    std::apply(
        [&](const auto&... field) {
            std::size_t i = 0;
            ((keys[i++] = field.key), ...);
        },
        fieldTable<T>);
    std::array<std::size_t, n> order{};
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = i;
        for (; j > 0 && keys[i] < keys[order[j - 1]]; --j)
            order[j] = order[j - 1];
        order[j] = i;
    }
    return order;
}

// Keys that are distinct and written as they are (no quote, backslash or control character).
template<class T>
constexpr bool plainDistinctKeys()
{
    constexpr auto order = sortedFieldOrder<T>();
    bool           plain = true;
    std::apply(
        [&](const auto&... field) {
            auto check = [&](std::string_view key) {
                for (const char c : key)
                    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\')
                        plain = false;
            };
            (check(field.key), ...);
        },
        fieldTable<T>);
    std::array<std::string_view, fieldCount<T>> keys{};
    std::apply(
        [&](const auto&... field) {
            std::size_t i = 0;
            ((keys[i++] = field.key), ...);
        },
        fieldTable<T>);
    for (std::size_t i = 1; i < order.size(); ++i)
        if (keys[order[i - 1]] == keys[order[i]])
            plain = false;
    return plain;
}

inline void writeTreeText(const PropertyTree& tree, JsonTextWriter& out)
{
    if (!out.writeTree(tree))
        throw std::runtime_error("Failed to write JSON");
}

inline void writeStringText(std::string_view text, JsonTextWriter& out)
{
    if (!out.writeString(text))
        throw std::runtime_error("Failed to write JSON");
}

template<class C>
void writeListText(const PropertyTreeWriter& writer, const C& value, JsonTextWriter& out)
{
    out.putChar('[');
    bool first = true;
    for (const auto& element : value) {
        if (!first)
            out.putChar(',');
        first = false;
        writeValueText(writer, element, out);
    }
    out.putChar(']');
}

// Inlined into the struct's writer: the key's length and the member become constants. `defaults`
// is the default instance when the writer leaves defaults out, else null.
template<class T, class M>
[[gnu::always_inline]] inline void writeFieldText(const PropertyTreeWriter& writer, const Field<T, M>& field, const T& value,
    const T* defaults, JsonTextWriter& out, bool& first)
{
    if (defaults && omitsField(writer, field, value, *defaults))
        return;
    if (!first)
        out.putChar(',');
    first = false;
    out.putPlainKey(field.key);
    const M& member = value.*field.member;
    if (field.write) {
        PropertyTree child;
        field.write(writer, member, child);
        writeTreeText(child, out);
        return;
    }
    if constexpr (IsMap<M>::value) {
        PropertyTree child;
        if (field.flags & FieldKeyValueList)
            writer.writeKeyValueList(member, child);
        else
            writer.writeMap(member, child);
        writeTreeText(child, out);
        return;
    }
    writeValueText(writer, member, out);
}

template<class T, std::size_t... I>
void writeFieldsText(
    const PropertyTreeWriter& writer, const T& value, JsonTextWriter& out, const JsonTextMember& extra, std::index_sequence<I...>)
{
    static constexpr auto order      = sortedFieldOrder<T>();
    const T*              defaults   = writer.omitDefaults ? &defaultValue<T>() : nullptr;
    bool                  first      = true;
    bool                  extraDue   = extra.write != nullptr;
    auto                  writeExtra = [&] {
        if (!first)
            out.putChar(',');
        first = false;
        writeStringText(extra.key, out);
        out.putChar(':');
        extra.write(extra.context, out);
        extraDue = false;
    };
    // One instance per field: its key, member and flags are constants there.
    auto one = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
        static constexpr const auto& field = std::get<K>(fieldTable<T>);
        if (extraDue && extra.key <= field.key) {
            const bool replaces = extra.key == field.key;
            writeExtra();
            if (replaces)
                return;
        }
        writeFieldText(writer, field, value, defaults, out, first);
    };
    (one(std::integral_constant<std::size_t, order[I]>{}), ...);
    if (extraDue)
        writeExtra();
}

}

template<class T>
void writeStructText(const PropertyTreeWriter& writer, const T& value, JsonTextWriter& out, JsonTextMember extra)
{
    static_assert(Described<T>, "writeStructText needs a MetaInfo field table");
    if constexpr (Detail::HasTransformWrite<T>) {
        PropertyTree tree;
        writer.writeStruct(value, tree);
        if (extra.write)
            throw std::logic_error("A member beside a transformed struct's text");
        Detail::writeTreeText(tree, out);
    } else {
        static_assert(Detail::plainDistinctKeys<T>(), "field keys must be distinct and need no escape");
        out.putChar('{');
        Detail::writeFieldsText(writer, value, out, extra, std::make_index_sequence<Detail::fieldCount<T>>{});
        out.putChar('}');
    }
}

template<class M>
void writeValueText(const PropertyTreeWriter& writer, const M& value, JsonTextWriter& out)
{
    if constexpr (std::is_same_v<M, bool>)
        out.writeBool(value);
    else if constexpr (std::is_integral_v<M>)
        out.writeInt(static_cast<int64_t>(value)); // widened as the tree's scalar does
    else if constexpr (Detail::Text<M>)
        Detail::writeStringText(value, out);
    else if constexpr (std::is_enum_v<M>) {
        static_assert(NamedEnum<M>, "enum has no name table");
        Detail::writeStringText(enumToName<M>(value), out);
    } else if constexpr (Detail::Link<M>)
        Detail::writeStringText(Detail::linkId(value), out);
    else if constexpr (Detail::IsVector<M>::value || Detail::IsArray<M>::value)
        Detail::writeListText(writer, value, out);
    else if constexpr (Detail::IsSet<M>::value) {
        if constexpr (Detail::Link<typename M::value_type>) {
            PropertyTree tree;
            writer.writeSet(value, tree);
            Detail::writeTreeText(tree, out);
        } else {
            Detail::writeListText(writer, value, out);
        }
    } else if constexpr (Detail::IsMap<M>::value || Detail::HasValueWriter<M>) {
        PropertyTree tree;
        writer.writeValue(value, tree);
        Detail::writeTreeText(tree, out);
    } else if constexpr (Described<M>)
        writeStructText(writer, value, out);
    else
        static_assert(Detail::dependentFalse<M>, "member type has no reflection conversion");
}
}

namespace Kestrum::Reflection {

// Whether a member of type X can be reached from a value of type M through the field tables.
template<class X, class M>
constexpr bool reachesMember()
{
    if constexpr (std::is_same_v<M, X>)
        return true;
    else if constexpr (std::is_arithmetic_v<M> || std::is_enum_v<M> || Detail::Text<M>)
        return false;
    else if constexpr (Detail::IsVector<M>::value || Detail::IsArray<M>::value)
        return reachesMember<X, typename M::value_type>();
    else if constexpr (Detail::IsMap<M>::value)
        return reachesMember<X, typename M::mapped_type>();
    else if constexpr (Described<M>)
        return std::apply(
            [](const auto&... field) {
                return (reachesMember<X, typename std::remove_cvref_t<decltype(field)>::MemberType>() || ...);
            },
            fieldTable<M>);
    else
        return false;
}

// Calls `f` on every member of type X that the field tables reach from `value`: the members of
// described structs and the elements of lists, arrays and map values, in table order. Members that
// cannot hold one are not walked.
template<class X, class M, class F>
void forEachMember(M& value, F& f)
{
    if constexpr (std::is_same_v<M, X>)
        f(value);
    else if constexpr (!reachesMember<X, M>())
        return;
    else if constexpr (Detail::IsVector<M>::value || Detail::IsArray<M>::value) {
        for (auto& element : value)
            forEachMember<X>(element, f);
    } else if constexpr (Detail::IsMap<M>::value) {
        for (auto& entry : value)
            forEachMember<X>(entry.second, f);
    } else if constexpr (Described<M>) {
        std::apply([&](const auto&... field) { (forEachMember<X>(value.*(field.member), f), ...); }, fieldTable<M>);
    }
}

// Appends to `key` the path ("players[0].name", an entry of a map as `["its key"]`, keys as the
// field tables name them) of the first member of type X that the field tables reach from `value`
// and that `matches`; false, with `key` as it was, when none is there.
template<class X, class M, class P>
bool findMemberKeyIf(const M& value, const P& matches, std::string& key)
{
    if constexpr (std::is_same_v<M, X>)
        return matches(value);
    else if constexpr (!reachesMember<X, M>())
        return false;
    else if constexpr (Detail::IsVector<M>::value || Detail::IsArray<M>::value || Detail::IsMap<M>::value) {
        const size_t size  = key.size();
        size_t       index = 0;
        for (const auto& element : value) {
            if constexpr (Detail::hasWrittenKeys<M>()) {
                key += "[\"" + Detail::mapKeyText<typename M::key_type>(element.first) + "\"]";
                if (findMemberKeyIf<X>(element.second, matches, key))
                    return true;
            } else if constexpr (Detail::IsMap<M>::value) {
                key += "[" + std::to_string(index++) + "]";
                if (findMemberKeyIf<X>(element.second, matches, key))
                    return true;
            } else {
                key += "[" + std::to_string(index++) + "]";
                if (findMemberKeyIf<X>(element, matches, key))
                    return true;
            }
            key.resize(size);
        }
        return false;
    } else if constexpr (Described<M>) {
        return std::apply(
            [&](const auto&... field) {
                const auto visit = [&](const auto& f) {
                    const size_t size = key.size();
                    key += (key.empty() ? "" : ".") + std::string(f.key);
                    if (findMemberKeyIf<X>(value.*(f.member), matches, key))
                        return true;
                    key.resize(size);
                    return false;
                };
                return (visit(field) || ...);
            },
            fieldTable<M>);
    } else {
        return false;
    }
}

// The path of the member of type X at `target`, as findMemberKeyIf gives it.
template<class X, class M>
bool findMemberKey(const M& value, const X* target, std::string& key)
{
    return findMemberKeyIf<X>(
        value, [target](const X& member) { return &member == target; }, key);
}

}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Explicit instantiation of the reader (and writer) of a described type and of its default
// instance, with the library's export macro (empty for a local instantiation).
#define KESTRUM_REFLECTION_INSTANTIATE_READ(EXPORT, ...)                                                                         \
    template EXPORT const __VA_ARGS__& Kestrum::Reflection::defaultValue<__VA_ARGS__>();                                         \
    template EXPORT void               Kestrum::Reflection::PropertyTreeReader::readStruct<__VA_ARGS__>(                         \
        const Kestrum::PropertyTree&, __VA_ARGS__&) const;
#define KESTRUM_REFLECTION_INSTANTIATE(EXPORT, ...)                                                                              \
    KESTRUM_REFLECTION_INSTANTIATE_READ(EXPORT, __VA_ARGS__)                                                                     \
    template EXPORT void Kestrum::Reflection::PropertyTreeWriter::writeStruct<__VA_ARGS__>(                                      \
        const __VA_ARGS__&, Kestrum::PropertyTree&) const;

// Link readers that the core library exports; other translation units use those instances.
namespace Kestrum::Reflection {
extern template ZRCORELOGIC_EXPORT void PropertyTreeReader::readLink<Zarovia::Core::LibrarySpell>(
    const PropertyTree&, const Zarovia::Core::LibrarySpell*&) const;
extern template ZRCORELOGIC_EXPORT void PropertyTreeReader::readLink<Zarovia::Core::LibraryUnit>(
    const PropertyTree&, const Zarovia::Core::LibraryUnit*&) const;
extern template ZRCORELOGIC_EXPORT void PropertyTreeReader::readLink<Zarovia::Core::LibraryArtifact>(
    const PropertyTree&, const Zarovia::Core::LibraryArtifact*&) const;
extern template ZRCORELOGIC_EXPORT void PropertyTreeReader::readList<std::vector<const Zarovia::Core::LibraryArtifact*>>(
    const PropertyTree&, std::vector<const Zarovia::Core::LibraryArtifact*>&) const;
}
