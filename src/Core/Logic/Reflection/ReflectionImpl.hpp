#pragma once

// Definitions of the reflection reader and writer. Include only from .cpp files that
// instantiate them for their described types.

#include "ZRCoreLogicExport.hpp"

#include "Reflection/EnumNames.hpp"
#include "Database/IGameDatabase.hpp"
#include "Reflection/Reflection.hpp"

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
    auto it     = source.find(std::string(field.key));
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
    else if constexpr (std::is_same_v<M, std::string>)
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
        value.insert_or_assign(std::move(key), std::move(mapped));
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
    const M& member = value.*field.member;
    if (omitDefaults && !(field.flags & FieldAlwaysWrite)) {
        const M& fallback = defaultValue<T>().*field.member;
        if (omitByWrittenFields ? Detail::writtenEqual(member, fallback) : Detail::plainEqual(member, fallback))
            return;
    }
    PropertyTree& child = node[std::string(field.key)];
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
    else if constexpr (std::is_same_v<M, std::string>)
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
    for (const auto& element : value) {
        list.emplace_back();
        writeValue(element, list.back());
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
    for (const auto& [key, mapped] : value) {
        std::string keyText;
        if constexpr (std::is_same_v<K, std::string>)
            keyText = key;
        else if constexpr (Detail::Link<K>)
            keyText = std::string(Detail::linkId(key));
        else if constexpr (NamedEnum<K>)
            keyText = std::string(enumToName<K>(key));
        else
            static_assert(Detail::dependentFalse<K>, "map keys are text, links or named enums");
        writeValue(mapped, node[keyText]);
    }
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
