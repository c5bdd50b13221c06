// Reader and writer instances of the map document and of the structs only it holds.

#include "Json/MapDocumentFields.hpp"

#include "Json/MapJsonInstanceExterns.hpp"
#include "Reflection/ReflectionImpl.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

using Kestrum::PropertyTree;
using Kestrum::Reflection::PropertyTreeReader;
using Kestrum::Reflection::PropertyTreeWriter;
using namespace Zarovia;

KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRTileMap)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRPackedTileMap::River)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRPackedTileMap::Road)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRPackedTileMap)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRMap::Config::HotaVersion)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRMap::Config)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRDisposedHero)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRGlobalMapEvent)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRRumor)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRVictoryCondition)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRLossCondition)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRMap)

#define MAPJSON_BOTH_LIST(...)                                                                                                   \
    template ZRMAPUTIL_EXPORT void PropertyTreeReader::readList<std::vector<__VA_ARGS__>>(                                       \
        const PropertyTree&, std::vector<__VA_ARGS__>&) const;                                                                   \
    template ZRMAPUTIL_EXPORT void PropertyTreeWriter::writeList<std::vector<__VA_ARGS__>>(                                      \
        const std::vector<__VA_ARGS__>&, PropertyTree&) const;
MAPJSON_BOTH_LIST(ZRPackedTileMap::River)
MAPJSON_BOTH_LIST(ZRPackedTileMap::Road)
MAPJSON_BOTH_LIST(ZRDisposedHero)
MAPJSON_BOTH_LIST(ZRGlobalMapEvent)
MAPJSON_BOTH_LIST(ZRRumor)
MAPJSON_BOTH_LIST(Core::LibraryObjectDef)
#undef MAPJSON_BOTH_LIST
