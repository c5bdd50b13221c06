// The definitions of one group of the exported instances of Json/MapJsonInstanceList.inc. The
// including file defines MAPJSON_GROUP_OBJECTS, MAPJSON_GROUP_DOCUMENT and MAPJSON_GROUP_VALUES,
// each as the identity (its group) or as nothing, then includes this header once.

#include "Json/MapJsonImpl.hpp"

// GROUP is pasted onto MAPJSON_GROUP_, so MAPJSON_STRUCT(OBJECTS, X) keeps its instantiation in a
// file that defines MAPJSON_GROUP_OBJECTS as the identity and vanishes where it is empty. Each
// group may be kept by one source file, since an explicit instantiation may be defined once in a
// program.
#define MAPJSON_STRUCT(GROUP, ...) MAPJSON_GROUP_##GROUP(KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, __VA_ARGS__))
// The type comes last and variadic so that one with commas, such as a map's, passes through whole.
#define MAPJSON_READ(GROUP, KIND, ...)                                                                                           \
    MAPJSON_GROUP_##GROUP(template ZRMAPUTIL_EXPORT void Kestrum::Reflection::PropertyTreeReader::read##KIND<__VA_ARGS__>(       \
        const Kestrum::PropertyTree&, __VA_ARGS__&) const;)
#define MAPJSON_WRITE(GROUP, KIND, ...)                                                                                          \
    MAPJSON_GROUP_##GROUP(template ZRMAPUTIL_EXPORT void Kestrum::Reflection::PropertyTreeWriter::write##KIND<__VA_ARGS__>(      \
        const __VA_ARGS__&, Kestrum::PropertyTree&) const;)
// KIND is pasted after both read and write, so this form fits kinds whose two functions share a
// suffix and a type.
#define MAPJSON_BOTH(GROUP, KIND, ...) MAPJSON_READ(GROUP, KIND, __VA_ARGS__) MAPJSON_WRITE(GROUP, KIND, __VA_ARGS__)
#define MAPJSON_READ_LINK(GROUP, R)                                                                                              \
    MAPJSON_GROUP_##GROUP(template ZRMAPUTIL_EXPORT void Kestrum::Reflection::PropertyTreeReader::readLink<R>(                   \
        const Kestrum::PropertyTree&, const R*&) const;)
#define MAPJSON_WRITE_LINK(GROUP, R)                                                                                             \
    MAPJSON_GROUP_##GROUP(template ZRMAPUTIL_EXPORT void Kestrum::Reflection::PropertyTreeWriter::writeLink<R>(                  \
        const R*, Kestrum::PropertyTree&) const;)
// Enums are passed by value, unlike the const reference in MAPJSON_WRITE. An explicit
// instantiation has to match the declared signature, hence the separate macro.
#define MAPJSON_WRITE_ENUM(GROUP, E)                                                                                             \
    MAPJSON_GROUP_##GROUP(                                                                                                       \
        template ZRMAPUTIL_EXPORT void Kestrum::Reflection::PropertyTreeWriter::writeEnum<E>(E, Kestrum::PropertyTree&) const;)
#include "Json/MapJsonInstanceList.inc"
#undef MAPJSON_STRUCT
#undef MAPJSON_READ
#undef MAPJSON_WRITE
#undef MAPJSON_BOTH
#undef MAPJSON_READ_LINK
#undef MAPJSON_WRITE_LINK
#undef MAPJSON_WRITE_ENUM
