#pragma once

// Field-descriptor reflection: constant field tables drive one generic reader and writer over
// property trees. This header is light: it declares the operations; ReflectionImpl.hpp defines
// them and is included only by the .cpp files that instantiate them.
//
// Describing a struct is one specialisation of MetaInfo returning its field table, in read order.
// The table is a function template, so that it is made only where the engine is instantiated, not
// in every file that includes the type's header:
//
//   template<> struct Kestrum::Reflection::MetaInfo<Zarovia::Core::DamageDesc> {
//       using T = Zarovia::Core::DamageDesc;
//       template<class Self = T>
//       static constexpr auto fields()
//       {
//           using T = Self;
//           return std::tuple{Field{"min", &T::min}, Field{"max", &T::max}};
//       }
//   };
//
// Optional members of a MetaInfo specialisation:
//   static bool transformTreeRead(const PropertyTree& in, PropertyTree& out);    compact form -> map form
//   static bool transformTreeWrite(const PropertyTree& written, PropertyTree& out); map form -> stored form
//   static T    makeDefault();   the default instance when it is not the default-constructed value
//   static void writeValue(const PropertyTreeWriter&, const T& value, PropertyTree& node);
//                                the written form when it is not the field table's object (the
//                                table still reads the type)
//
// A type kept behind accessors has no field table; its MetaInfo converts the whole value instead:
//   static void readValue(const PropertyTreeReader&, const PropertyTree& node, T& value);
//   static void writeValue(const PropertyTreeWriter&, const T& value, PropertyTree& node);
//
// Map members are stored as objects unless their Field carries FieldKeyValueList; FieldAlwaysWrite
// exempts a member from omitDefaults; FieldRequired makes a missing key an error; Field::withCodec replaces the conversion of one
// member. A library instantiates the reader and writer of its types once (KESTRUM_REFLECTION_INSTANTIATE in a .cpp) and declares
// that next to the type (KESTRUM_REFLECTION_EXTERN).

#include "PropertyTree.hpp"

#include <cstdint>
#include <string_view>
#include <tuple>

namespace Zarovia::Core {
class IGameDatabase;
}

namespace Kestrum::Reflection {

template<class T>
struct MetaInfo;

template<class T>
concept Described = requires
{
    MetaInfo<T>::template fields<>();
};

// The field table of a described type, made once where the engine is instantiated.
template<class T>
inline constexpr auto fieldTable = MetaInfo<T>::template fields<>();

// The static default instance of a described type: made on first use, destroyed at exit. Defined
// in ReflectionImpl.hpp and instantiated with the type's reader and writer.
template<class T>
const T& defaultValue();

template<class Owner, class Member>
struct Field;

struct PropertyTreeReader {
    bool                                fillDefaults = false;
    const Zarovia::Core::IGameDatabase* database     = nullptr;

    template<class T>
    void readStruct(const PropertyTree& node, T& value) const;
    template<class T, class M>
    void readField(const Field<T, M>& field, const PropertyTreeMap& source, T& value) const;
    // Conversion of one node by the destination's type (scalars, enums, links, containers, structs).
    template<class M>
    void readValue(const PropertyTree& node, M& value) const;
    template<class E>
    void readEnum(const PropertyTree& node, E& value) const;
    template<class R>
    void readLink(const PropertyTree& node, const R*& value) const;
    template<class R>
    const R* resolveLink(const std::string& id) const;
    template<class C>
    void readList(const PropertyTree& node, C& value) const;
    template<class C>
    void readSet(const PropertyTree& node, C& value) const;
    template<class C>
    void readMap(const PropertyTree& node, C& value) const;
    template<class C>
    void readKeyValueList(const PropertyTree& node, C& value) const;
};

struct PropertyTreeWriter {
    bool resetTarget  = false;
    bool omitDefaults = false;
    // With omitDefaults: a member is left out when every member it writes equals the default's,
    // instead of when its operator== says so (some operators compare only a part of a struct).
    bool omitByWrittenFields = false;

    template<class T>
    void writeStruct(const T& value, PropertyTree& node) const;
    template<class T, class M>
    void writeField(const Field<T, M>& field, const T& value, PropertyTree& node) const;
    template<class M>
    void writeValue(const M& value, PropertyTree& node) const;
    template<class E>
    void writeEnum(E value, PropertyTree& node) const;
    template<class R>
    void writeLink(const R* value, PropertyTree& node) const;
    template<class C>
    void writeList(const C& value, PropertyTree& node) const;
    template<class C>
    void writeSet(const C& value, PropertyTree& node) const;
    template<class C>
    void writeMap(const C& value, PropertyTree& node) const;
    template<class C>
    void writeKeyValueList(const C& value, PropertyTree& node) const;
};

enum FieldFlags : uint8_t
{
    FieldPlain        = 0,
    FieldKeyValueList = 1 << 0, // a std::map member stored as a list of {"key", "value"} objects
    FieldAlwaysWrite  = 1 << 1, // written even when equal to the default and omitDefaults is set
    FieldRequired     = 1 << 2, // a missing key is an error (std::out_of_range) instead of a default
};

// One field descriptor: the JSON key and the member it binds, with optional flags and an
// optional member codec that replaces the conversion of the member's type.
template<class Owner, class Member>
struct Field {
    using OwnerType  = Owner;
    using MemberType = Member;
    using ReadFn     = void (*)(const PropertyTreeReader& reader, const PropertyTree& node, Member& value);
    using WriteFn    = void (*)(const PropertyTreeWriter& writer, const Member& value, PropertyTree& node);

    std::string_view key;
    Member Owner::*member;
    uint8_t        flags = FieldPlain;
    ReadFn         read  = nullptr;
    WriteFn        write = nullptr;

    constexpr Field(std::string_view key, Member Owner::*member, uint8_t flags = FieldPlain)
        : key(key)
        , member(member)
        , flags(flags)
    { }

    constexpr Field withCodec(ReadFn readFn, WriteFn writeFn) const
    {
        Field result = *this;
        result.read  = readFn;
        result.write = writeFn;
        return result;
    }
};

}

// Declares that the reader and writer of a described type are instantiated once, in its library
// (with KESTRUM_REFLECTION_INSTANTIATE), so that includers of ReflectionImpl.hpp do not redo it.
#define KESTRUM_REFLECTION_EXTERN_READ(EXPORT, ...)                                                                              \
    extern template EXPORT const __VA_ARGS__& Kestrum::Reflection::defaultValue<__VA_ARGS__>();                                  \
    extern template EXPORT void               Kestrum::Reflection::PropertyTreeReader::readStruct<__VA_ARGS__>(                  \
        const Kestrum::PropertyTree&, __VA_ARGS__&) const;
#define KESTRUM_REFLECTION_EXTERN(EXPORT, ...)                                                                                   \
    KESTRUM_REFLECTION_EXTERN_READ(EXPORT, __VA_ARGS__)                                                                          \
    extern template EXPORT void Kestrum::Reflection::PropertyTreeWriter::writeStruct<__VA_ARGS__>(                               \
        const __VA_ARGS__&, Kestrum::PropertyTree&) const;
