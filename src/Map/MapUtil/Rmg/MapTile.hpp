#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRPos.hpp"
#include "Rmg/FlatSet.hpp"
#include "Rmg/MapTileRegion.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zarovia {

struct TileZone;
class MapTileContainer;

// 0 for n <= 0, else the largest r with r * r <= n.
inline int64_t intSqrt(int64_t n)
{
    if (n <= 0)
        return 0;
    // The floating root is off by at most one either way; the checks settle it.
    const uint64_t un = static_cast<uint64_t>(n);
    uint64_t       r  = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    if (r > 3037000499u)
        r = 3037000499u; // the largest root whose square fits
    while (r * r > un)
        --r;
    while (r < 3037000499u && (r + 1) * (r + 1) <= un)
        ++r;
    return static_cast<int64_t>(r);
}

// intSqrt of the squared x and y differences, each multiplied by scale; z is ignored.
inline int64_t posDistance(const ZRPos& a, const ZRPos& b, int64_t scale)
{
    const int64_t dx = scale * (int64_t(a.m_x) - b.m_x);
    const int64_t dy = scale * (int64_t(a.m_y) - b.m_y);
    return intSqrt(dx * dx + dy * dy);
}

// One cell of the tile graph, linked to its eight neighbours on the same level.
struct ZRMAPUTIL_EXPORT MapTile {
    struct Transform {
        bool m_transpose      = false;
        bool m_flipHorizontal = false;
        bool m_flipVertical   = false;
    };

    ZRPos             m_pos;
    MapTileContainer* m_container    = nullptr;
    TileZone*         m_zone         = nullptr;
    int64_t*          m_segmentIndex = nullptr;

    MapTile* m_self        = nullptr;
    MapTile* m_neighbourT  = nullptr;
    MapTile* m_neighbourL  = nullptr;
    MapTile* m_neighbourR  = nullptr;
    MapTile* m_neighbourB  = nullptr;
    MapTile* m_neighbourTL = nullptr;
    MapTile* m_neighbourTR = nullptr;
    MapTile* m_neighbourBL = nullptr;
    MapTile* m_neighbourBR = nullptr;

    FlatSetSortedList<MapTile*> m_orthogonalNeighbours;
    FlatSetSortedList<MapTile*> m_diagonalNeighbours;
    FlatSetSortedList<MapTile*> m_allNeighbours;

    // The tile at m_pos + offset, or null.
    MapTile* neighbourByOffset(ZRPos offset) const;
    // One entry per offset, null where there is no tile; flips apply before the transpose.
    FlatSetUnsortedList<MapTile*> neighboursByOffsets(const std::vector<ZRPos>& offsets, const Transform& transform) const;

    const FlatSetSortedList<MapTile*>& neighboursList(bool withDiagonals) const
    {
        return withDiagonals ? m_allNeighbours : m_orthogonalNeighbours;
    }

    // A greedy walk towards dest; empty when dest is not reached within the step limit.
    FlatSetUnsortedList<MapTile*> makePathTo(bool withDiagonals, const MapTile* dest, bool includeEnds) const;

    std::string toPrintableString() const { return m_pos.toPrintableString(); }
};

struct ZRPosHash {
    size_t operator()(const ZRPos& pos) const noexcept
    {
        const uint64_t x = static_cast<uint64_t>(static_cast<int64_t>(pos.m_x));
        const uint64_t y = static_cast<uint64_t>(static_cast<int64_t>(pos.m_y));
        const uint64_t z = static_cast<uint64_t>(static_cast<int64_t>(pos.m_z));
        return static_cast<size_t>(x | (y << 10) | (z << 16));
    }
};

// Owns the tiles of every map level in one array, at index (z * height + y) * width + x,
// so tile addresses follow tile order. Moving keeps the array and every pointer into it;
// copying is not possible.
class ZRMAPUTIL_EXPORT MapTileContainer {
public:
    int                                            m_width  = 0;
    int                                            m_height = 0;
    int                                            m_depth  = 0;
    MapTileRegion                                  m_all;
    MapTileRegion                                  m_innerEdge;
    std::unordered_map<ZRPos, MapTile*, ZRPosHash> m_tileIndex;
    MapTile*                                       m_centerTile = nullptr;
    std::vector<MapTile>                           m_tiles;

    MapTileContainer()                                   = default;
    MapTileContainer(const MapTileContainer&)            = delete;
    MapTileContainer& operator=(const MapTileContainer&) = delete;
    MapTileContainer(MapTileContainer&& other) noexcept;
    MapTileContainer& operator=(MapTileContainer&& other) noexcept;

    // Builds the graph; runs once, with every size at least 1.
    void init(int width, int height, int depth);

    MapTile* find(ZRPos pos) const;
};

}
