#pragma once

#include "ZRMapUtilExport.hpp"
#include "Model/ZRTileMap.hpp"

#include <cstdint>
#include <vector>

namespace Zarovia {

// The stored form of the tiles: one byte array per terrain attribute, indexed by tile, and one
// entry per river and road type listing the positions that carry it.
struct ZRPackedTileMap {
    template<class Type>
    struct Layer {
        Type                 m_type = Type::None;
        std::vector<ZRPos>   m_tiles; // in tile order
        std::vector<uint8_t> m_views;
        std::vector<uint8_t> m_flipHor;
        std::vector<uint8_t> m_flipVert;

        bool operator==(const Layer&) const = default;
    };
    using River = Layer<RiverType>;
    using Road  = Layer<RoadType>;

    // The palette is indexed by one byte.
    static constexpr size_t s_maxTerrains = 256;

    std::vector<Core::LibraryTerrainConstPtr> m_terrains; // in order of first appearance
    std::vector<uint8_t>                      m_tileTerrianIndexes;
    std::vector<uint8_t>                      m_tileViews;
    std::vector<uint8_t>                      m_terrainFlipHor;
    std::vector<uint8_t>                      m_terrainFlipVert;
    std::vector<uint8_t>                      m_coastal;
    std::vector<River>                        m_rivers;
    std::vector<Road>                         m_roads;

    bool operator==(const ZRPackedTileMap&) const = default;

    // Replaces this packed form with the tiles of the map; nothing it held before stays.
    // Throws, changing nothing, when the map holds more terrains than the palette can index,
    // a river or road type without an entry, or a tile vector that does not fit its sizes.
    ZRMAPUTIL_EXPORT void packFromMap(const ZRTileMap& tileMap);

    // Writes the packed contents into the tiles of a sized map. Nothing happens when there are
    // no terrain indexes. A packed form that does not fit the map (array lengths, palette
    // indexes, layer types, positions) is rejected with a runtime error before any tile changes.
    ZRMAPUTIL_EXPORT void unpackToMap(ZRTileMap& tileMap) const;
};

}
