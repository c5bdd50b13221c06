/*
 * Builds the tile grid and answers questions about a tile's surroundings. init fills the position
 * index, links each tile to its neighbours in several passes and collects the map's rim; the
 * MapTile methods then follow those links and fall back on the container's index for farther
 * offsets. Tiles refer to each other by address, so the tile array must not be resized after init.
 * Moving a container hands the array over whole, and only the tiles' back pointers need to be set
 * again.
 */
#include "Rmg/MapTile.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Zarovia {

MapTile* MapTile::neighbourByOffset(ZRPos offset) const
{
    // Steps within the 3x3 block come straight from the links, without an index lookup: offset (1,
    // -1) reads table[0][2], the top right. Off the map either way gives null.
    if (offset.m_z == 0 && offset.m_x >= -1 && offset.m_x <= 1 && offset.m_y >= -1 && offset.m_y <= 1) {
        MapTile* const table[3][3] = {
            {m_neighbourTL, m_neighbourT, m_neighbourTR},
            {m_neighbourL, m_self, m_neighbourR},
            {m_neighbourBL, m_neighbourB, m_neighbourBR},
        };
        return table[offset.m_y + 1][offset.m_x + 1];
    }
    return m_container->find(ZRPos(m_pos.m_x + offset.m_x, m_pos.m_y + offset.m_y, m_pos.m_z + offset.m_z));
}

// Returns one entry per offset in the same order, null where it leaves the map. Flips are applied
// before the transposition: (2, 1) flipped horizontally and transposed becomes (1, -2).
FlatSetUnsortedList<MapTile*> MapTile::neighboursByOffsets(const std::vector<ZRPos>& offsets, const Transform& transform) const
{
    FlatSetUnsortedList<MapTile*> result;
    result.reserve(offsets.size());
    for (const ZRPos& offset : offsets) {
        const int32_t x = transform.m_flipHorizontal ? -offset.m_x : offset.m_x;
        const int32_t y = transform.m_flipVertical ? -offset.m_y : offset.m_y;
        result.push_back(
            transform.m_transpose ? neighbourByOffset(ZRPos(y, x, offset.m_z)) : neighbourByOffset(ZRPos(x, y, offset.m_z)));
    }
    return result;
}

// A greedy walk that steps to the neighbour nearest to dest and knows no obstacles. It returns an
// empty list if it does not arrive, as for a dest on another level, since neighbour links stay
// within one level.
FlatSetUnsortedList<MapTile*> MapTile::makePathTo(bool withDiagonals, const MapTile* dest, bool includeEnds) const
{
    FlatSetUnsortedList<MapTile*> path;
    MapTile*                      cur = m_self;
    if (includeEnds)
        path.push_back(cur);

    // Bounds the walk, so that it ends even if it can't reach dest. For a dest 3 across and 4 down
    // the distance is 5, giving 13 steps where an orthogonal walk needs 7.
    const int64_t maxSteps = posDistance(m_pos, dest->m_pos, 2) + 3;
    for (int64_t step = 0; step < maxSteps; ++step) {
        if (cur == dest) {
            if (includeEnds)
                path.push_back(cur);
            return path;
        }
        MapTile* best     = nullptr;
        int64_t  bestDist = 0;
        for (MapTile* tile : cur->neighboursList(withDiagonals)) {
            const int64_t dist = posDistance(dest->m_pos, tile->m_pos, 100);
            if (!best || dist < bestDist) {
                best     = tile;
                bestDist = dist;
            }
        }
        if (!best)
            break;
        cur = best;
        // dest itself is left to the success branches, which add it only if the ends are wanted.
        if (cur != dest)
            path.push_back(cur);
    }
    // The last step may have reached dest: that is a success too.
    if (cur == dest) {
        if (includeEnds)
            path.push_back(cur);
        return path;
    }
    return {};
}

MapTileContainer::MapTileContainer(MapTileContainer&& other) noexcept
    : m_width(other.m_width)
    , m_height(other.m_height)
    , m_depth(other.m_depth)
    , m_all(std::move(other.m_all))
    , m_innerEdge(std::move(other.m_innerEdge))
    , m_tileIndex(std::move(other.m_tileIndex))
    , m_centerTile(other.m_centerTile)
    , m_tiles(std::move(other.m_tiles))
{
    // The tiles keep their addresses in the move, so links, index and regions stay valid; only
    // this pointer still names the old container.
    for (MapTile& tile : m_tiles)
        tile.m_container = this;
}

MapTileContainer& MapTileContainer::operator=(MapTileContainer&& other) noexcept
{
    if (this == &other)
        return *this;
    m_width      = other.m_width;
    m_height     = other.m_height;
    m_depth      = other.m_depth;
    m_all        = std::move(other.m_all);
    m_innerEdge  = std::move(other.m_innerEdge);
    m_tileIndex  = std::move(other.m_tileIndex);
    m_centerTile = other.m_centerTile;
    m_tiles      = std::move(other.m_tiles);
    for (MapTile& tile : m_tiles)
        tile.m_container = this;
    return *this;
}

// Expects a fresh container, as the neighbour lists are appended to and not cleared first.
void MapTileContainer::init(int width, int height, int depth)
{
    m_width  = width;
    m_height = height;
    m_depth  = depth;
    // Sized once before any address is taken; growing the array later would invalidate the stored
    // pointers.
    m_tiles.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(depth));

    auto at = [this](int x, int y, int z) -> MapTile* { return m_tileIndex.at(ZRPos(x, y, z)); };

    m_tileIndex.reserve(m_tiles.size());
    for (int z = 0; z < depth; ++z) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Ordered by level, row, column: on a 10 x 8 map tile (3, 2, 1) has index (1 * 8 +
                // 2) * 10 + 3 = 103. Address order, and with it the order of the sets, follows
                // from this.
                MapTile& tile               = m_tiles[(static_cast<size_t>(z) * height + y) * width + x];
                m_tileIndex[ZRPos(x, y, z)] = &tile;
                tile.m_pos                  = ZRPos(x, y, z);
                tile.m_container            = this;
            }
        }
    }

    // Needs the complete index, so it can't be merged into the loop above. The rim checks keep
    // at() from throwing and leave links off the map unset.
    for (MapTile& tile : m_tiles) {
        const int x = tile.m_pos.m_x, y = tile.m_pos.m_y, z = tile.m_pos.m_z;
        if (x > 0)
            tile.m_orthogonalNeighbours.push_back(tile.m_neighbourL = at(x - 1, y, z));
        if (y > 0)
            tile.m_orthogonalNeighbours.push_back(tile.m_neighbourT = at(x, y - 1, z));
        if (x < width - 1)
            tile.m_orthogonalNeighbours.push_back(tile.m_neighbourR = at(x + 1, y, z));
        if (y < height - 1)
            tile.m_orthogonalNeighbours.push_back(tile.m_neighbourB = at(x, y + 1, z));
        tile.m_allNeighbours = tile.m_orthogonalNeighbours;
    }

    FlatSetSortedList<MapTile*> all;
    FlatSetSortedList<MapTile*> innerEdge;
    all.reserve(m_tiles.size());
    for (MapTile& tile : m_tiles) {
        // Diagonals are read through the upper and lower neighbours, whose left and right links
        // must already be set for the whole grid.
        if (tile.m_neighbourT) {
            tile.m_neighbourTL = tile.m_neighbourT->m_neighbourL;
            tile.m_neighbourTR = tile.m_neighbourT->m_neighbourR;
        }
        if (tile.m_neighbourB) {
            tile.m_neighbourBL = tile.m_neighbourB->m_neighbourL;
            tile.m_neighbourBR = tile.m_neighbourB->m_neighbourR;
        }
        for (MapTile* diagonal : {tile.m_neighbourTL, tile.m_neighbourTR, tile.m_neighbourBL, tile.m_neighbourBR}) {
            if (!diagonal)
                continue;
            tile.m_allNeighbours.push_back(diagonal);
            tile.m_diagonalNeighbours.push_back(diagonal);
        }
        all.push_back(&tile);
        // Fewer than 8 neighbours means the tile is on the map's rim. Both lists are filled in
        // array order and so are validly sorted.
        if (tile.m_allNeighbours.size() < 8)
            innerEdge.push_back(&tile);
    }
    m_all       = MapTileRegion(std::move(all));
    m_innerEdge = MapTileRegion(std::move(innerEdge));

    for (MapTile& tile : m_tiles) {
        tile.m_self = &tile;
        // The lists were filled by direction. Sorting brings them into set order, which also
        // settles which neighbour wins a tie in makePathTo.
        for (auto* list : {&tile.m_orthogonalNeighbours, &tile.m_diagonalNeighbours, &tile.m_allNeighbours})
            std::sort(list->begin(), list->end(), std::less<MapTile*>());
    }

    // Lies on level 0 whatever the depth. A map without tiles makes at() throw here.
    m_centerTile = at(width / 2, height / 2, 0);
}

// Gives null for a position off the map, unlike the at() helper in init, which throws.
MapTile* MapTileContainer::find(ZRPos pos) const
{
    auto it = m_tileIndex.find(pos);
    return it == m_tileIndex.end() ? nullptr : it->second;
}

}
