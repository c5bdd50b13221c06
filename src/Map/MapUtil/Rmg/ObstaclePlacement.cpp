/*
 * Covers the tiles that zones want blocked with map obstacles. Accepted database records are
 * grouped by equal block mask and sorted by area, while the zones' tile sets are written into one
 * grid per level and from there into bit rows. A scan over each level then tests the group masks
 * against those bits, draws one suitable record per start cell and marks the must-block cells
 * under it as done. At the end the zones' tile sets are updated from the tiles the obstacles
 * cover.
 */
#include "ObstaclePlacement.hpp"

#include "Database/IGameDatabase.hpp"
#include "IRandomGenerator.hpp"
#include "Model/ZRMap.hpp"
#include "Records/LibraryMapObstacle.hpp"
#include "Rmg/TileZone.hpp"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace Zarovia {

namespace {

using Type = Core::LibraryMapObstacle::Type;

// Works as a list of admitted types: a type not named here falls to the default and never becomes
// a candidate, so a new enum value stays out until it is added.
bool isAccepted(Type type)
{
    switch (type) {
        case Type::BRUSH:
        case Type::BUSH:
        case Type::CACTUS:
        case Type::CANYON:
        case Type::CRATER:
        case Type::HILL:
        case Type::LAKE:
        case Type::LAVA_FLOW:
        case Type::LAVA_LAKE:
        case Type::MANDRAKE:
        case Type::MOUNTAIN:
        case Type::OAK_TREES:
        case Type::PINE_TREES:
        case Type::ROCK:
        case Type::SAND_DUNE:
        case Type::SAND_PIT:
        case Type::SHRUB:
        case Type::STALAGMITE:
        case Type::STUMP:
        case Type::TAR_PIT:
        case Type::TREES:
        case Type::VOLCANIC_VENT:
        case Type::VOLCANO:
        case Type::WILLOW_TREES:
        case Type::YUCCA_TREES:
        case Type::DESERT_HILLS:
        case Type::DIRT_HILLS:
        case Type::GRASS_HILLS:
        case Type::ROUGH_HILLS:
        case Type::SUBTERRANEAN_ROCKS:
        case Type::SWAMP_FOLIAGE: return true;
        default: return false;
    }
}

// May give null; addObstacleCandidate drops such records, so the code after the grouping uses the
// def unchecked.
Core::LibraryObjectDefConstPtr defaultDef(Core::LibraryMapObstacleConstPtr record)
{
    return record->objectDefs.get(Core::ObjectDefIndex{});
}

// A MustBlock cell forbids a mask that would leave it open, a MayBlock cell can be covered or
// left, and a Free cell must stay uncovered.
enum : uint8_t
{
    Free      = 0,
    MustBlock = 1,
    MayBlock  = 2,
};

// One level of the block grid.
struct BlockGrid {
    int                  m_width  = 0;
    int                  m_height = 0;
    std::vector<uint8_t> m_cells;

    // Unchecked row-major access, so the caller keeps x and y inside the level.
    uint8_t& at(int x, int y) { return m_cells[size_t(y) * size_t(m_width) + size_t(x)]; }
};

// One bit per cell of a level, row by row; each row has a spare word at its end.
class BitRows {
public:
    BitRows(int width, int height)
        : m_words(size_t(width) / 64 + 2)
        , m_bits(m_words * size_t(std::max(height, 0)), 0)
    { }

    void set(int x, int y) { m_bits[size_t(y) * m_words + size_t(x) / 64] |= uint64_t(1) << (x % 64); }
    void reset(int x, int y) { m_bits[size_t(y) * m_words + size_t(x) / 64] &= ~(uint64_t(1) << (x % 64)); }

    // Bits x .. x + count - 1 of row y, count in 1..64.
    uint64_t get(int x, int y, int count) const
    {
        const uint64_t* row   = m_bits.data() + size_t(y) * m_words;
        const size_t    word  = size_t(x) / 64;
        const int       shift = x % 64;
        uint64_t        value = row[word] >> shift;
        // A run that starts inside a word takes its upper bits from the next one. The check is
        // needed because a shift by 64 is undefined for a 64-bit value.
        if (shift != 0)
            value |= row[word + 1] << (64 - shift);
        return value & lowBits(count);
    }

    // A count of 64 is handled apart for the same reason: the shift would be as wide as the type.
    static uint64_t lowBits(int count) { return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1; }

private:
    size_t                m_words;
    std::vector<uint64_t> m_bits;
};

// The block mask of a group as bits, 64 columns to a word.
struct GroupBits {
    int                                m_width  = 0;
    int                                m_height = 0;
    std::vector<std::vector<uint64_t>> m_rows;

    explicit GroupBits(const ObstacleGroup& group)
        : m_width(int(group.m_width))
        , m_height(int(group.m_height))
        , m_rows(group.m_height, std::vector<uint64_t>((group.m_width + 63) / 64, 0))
    {
        for (size_t r = 0; r < group.m_height; ++r)
            for (size_t c = 0; c < group.m_width; ++c)
                if (group.m_mask.rows[r][c])
                    m_rows[r][c / 64] |= uint64_t(1) << (c % 64);
    }

    // Whether every marked cell inside the level lies on a cell to block, no unmarked one on a
    // must-block cell, and at least one marked cell lies inside the level.
    bool fits(const BitRows& marked, const BitRows& mustBlock, int x, int y, int width, int height) const
    {
        bool      anyBlocked = false;
        // Columns and rows beyond the level's right and bottom edges are left out of the test, so
        // x and y must lie inside the level.
        const int columns    = std::min(m_width, width - x);
        for (int r = 0; r < m_height && y + r < height; ++r) {
            for (int c0 = 0; c0 < columns; c0 += 64) {
                const int      count = std::min(64, columns - c0);
                const uint64_t mask  = m_rows[size_t(r)][size_t(c0 / 64)] & BitRows::lowBits(count);
                // For a mask with columns 0 and 1 set (binary 011), marked 111 and mustBlock 100,
                // the first test passes but the second gives 100, so the group is refused. The
                // high bits that ~mask sets past count do no harm, since get returns zeros there.
                if ((mask & ~marked.get(x + c0, y + r, count)) != 0 || (~mask & mustBlock.get(x + c0, y + r, count)) != 0)
                    return false;
                anyBlocked = anyBlocked || mask != 0;
            }
        }
        return anyBlocked;
    }
};

// A candidate record with its default def and, per zone, whether the def suits the zone's terrain.
struct RecordInfo {
    Core::LibraryMapObstacleConstPtr m_record = nullptr;
    Core::LibraryObjectDefConstPtr   m_def    = nullptr;
    // Indexed like the context's zone vector, so the terrain lookup is done once per record and
    // zone and not at each start cell.
    std::vector<uint8_t>             m_suitsZone;
};

// The same as container.find of the position.
MapTile* tileAt(MapTileContainer& container, int x, int y, int z)
{
    if (x < 0 || y < 0 || z < 0 || x >= container.m_width || y >= container.m_height || z >= container.m_depth)
        return nullptr;
    return &container.m_tiles[(size_t(z) * size_t(container.m_height) + size_t(y)) * size_t(container.m_width) + size_t(x)];
}

}

// Adds the record to the group with an equal mask or opens a new one; records without a default
// def or with an empty mask are dropped. The area is that of the bounding box: a 3 by 2 mask
// counts 6 even if only 4 cells block.
void addObstacleCandidate(std::vector<ObstacleGroup>& groups, Core::LibraryMapObstacleConstPtr record)
{
    Core::LibraryObjectDefConstPtr def = defaultDef(record);
    if (!def)
        return;
    const Core::ObjectDefMask& mask = def->blockMask;
    if (mask.width == 0 || mask.height == 0)
        return;
    for (ObstacleGroup& group : groups) {
        if (group.m_mask == mask) {
            group.m_records.push_back(record);
            return;
        }
    }
    groups.push_back(ObstacleGroup{{record}, mask, mask.width, mask.height, mask.width * mask.height});
}

// minCandidates sets how many records to collect before smaller groups are no longer asked; a
// higher value gives more variety, a lower one favours large obstacles.
void placeObstacles(const ObstacleContext& context, size_t minCandidates)
{
    std::vector<ObstacleGroup> unsorted;
    for (Core::LibraryMapObstacleConstPtr record : context.m_database->mapObstacles()->records())
        if (isAccepted(record->type))
            addObstacleCandidate(unsorted, record);

    // Largest first; equal areas keep their database order.
    std::vector<size_t> order(unsorted.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (unsorted[a].m_area != unsorted[b].m_area)
            return unsorted[a].m_area > unsorted[b].m_area;
        return a < b;
    });
    std::vector<ObstacleGroup> groups;
    for (size_t index : order)
        groups.push_back(std::move(unsorted[index]));

    const int width  = context.m_map->m_tileMap.m_width;
    const int height = context.m_map->m_tileMap.m_height;
    const int depth  = context.m_tileContainer->m_depth;

    std::vector<BlockGrid> grids(
        size_t(std::max(depth, 0)), BlockGrid{width, height, std::vector<uint8_t>(size_t(width) * size_t(height), Free)});
    auto mark = [&](MapTile* tile, uint8_t value) {
        const ZRPos& p = tile->m_pos;
        if (p.m_z >= 0 && p.m_z < depth && p.m_x >= 0 && p.m_x < width && p.m_y >= 0 && p.m_y < height)
            grids[size_t(p.m_z)].at(p.m_x, p.m_y) = value;
    };
    for (TileZone& zone : *context.m_zones) {
        for (MapTile* tile : zone.m_needBeBlocked)
            mark(tile, MustBlock);
        // Written after the must-block tiles, so a tile in both sets of a zone ends as MayBlock.
        for (MapTile* tile : zone.m_tentativeBlocked)
            mark(tile, MayBlock);
    }

    std::vector<TileZone>&               zones = *context.m_zones;
    std::vector<GroupBits>               groupBits;
    // groupBits and groupRecords share the index of groups, so groups must keep its order from
    // here on.
    std::vector<std::vector<RecordInfo>> groupRecords(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        groupBits.emplace_back(groups[g]);
        for (Core::LibraryMapObstacleConstPtr record : groups[g].m_records) {
            RecordInfo info{record, defaultDef(record), {}};
            for (const TileZone& zone : zones)
                info.m_suitsZone.push_back(info.m_def->terrainsSoftCache.contains(zone.m_terrain) ? 1 : 0);
            groupRecords[g].push_back(std::move(info));
        }
    }
    // The cached answer counts only if m_index really leads to this zone in the vector; otherwise
    // the terrain is looked up directly.
    auto suits = [&zones](const RecordInfo& info, const TileZone* zone) {
        const size_t index = size_t(zone->m_index);
        if (index < zones.size() && &zones[index] == zone)
            return info.m_suitsZone[index] != 0;
        return info.m_def->terrainsSoftCache.contains(zone->m_terrain);
    };

    FlatSetUnsortedList<MapTile*>                 placed;
    std::vector<size_t>                           fitting;
    std::vector<Core::LibraryMapObstacleConstPtr> accepted;
    for (int z = 0; z < depth; ++z) {
        BlockGrid& grid = grids[size_t(z)];
        // marked is not changed during the scan, so obstacles may overlap on cells already
        // covered; only mustBlock shrinks as cells are done.
        BitRows    marked(width, height), mustBlock(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t cell = grid.at(x, y);
                if (cell != Free)
                    marked.set(x, y);
                if (cell == MustBlock)
                    mustBlock.set(x, y);
            }
        }
        for (int y = 0; y < height; ++y) {
            // Keeps one record from being placed twice in succession within a row. It survives
            // starts where nothing is placed and is forgotten at the next row.
            Core::LibraryMapObstacleConstPtr previous = nullptr;
            for (int x = 0; x < width; ++x) {
                bool      anyMarked = false;
                const int window    = std::min(8, width - x);
                // A cheap test before the groups are tried: fits needs a marked cell under the
                // mask, so for masks of up to 8 by 6 cells an empty window rules out all of them.
                for (int wy = y; wy < std::min(y + 6, height) && !anyMarked; ++wy)
                    anyMarked = marked.get(x, wy, window) != 0;
                if (!anyMarked)
                    continue;

                fitting.clear();
                for (size_t g = 0; g < groups.size(); ++g)
                    if (groupBits[g].fits(marked, mustBlock, x, y, width, height))
                        fitting.push_back(g);
                if (fitting.empty())
                    continue;

                accepted.clear();
                for (size_t g : fitting) {
                    for (const RecordInfo& info : groupRecords[g]) {
                        if (info.m_record == previous)
                            continue;
                        const Core::ObjectDefMask& mask = info.m_def->blockMask;
                        // The terrain that counts is that of the zone at the mask's bottom right
                        // cell, even when the obstacle reaches into other zones. Without a tile or
                        // a zone there the record is passed over.
                        MapTile* anchor = tileAt(*context.m_tileContainer, x + int(mask.width) - 1, y + int(mask.height) - 1, z);
                        if (!anchor || !anchor->m_zone)
                            continue;
                        if (suits(info, anchor->m_zone))
                            accepted.push_back(info.m_record);
                    }
                    // Checked only after a whole group, so its records compete on equal terms.
                    // With minCandidates 3 and groups giving 2 and then 4 records, the draw is
                    // among 6.
                    if (accepted.size() >= minCandidates)
                        break;
                }
                if (accepted.empty())
                    continue;

                // The bound is the last index; the check for an empty list above keeps size() - 1
                // from wrapping around.
                Core::LibraryMapObstacleConstPtr chosen = accepted[size_t(context.m_rng->gen(accepted.size() - 1))];
                const Core::ObjectDefMask&       mask   = defaultDef(chosen)->blockMask;
                for (size_t r = 0; r < mask.height && y + int(r) < height; ++r) {
                    for (size_t c = 0; c < mask.width && x + int(c) < width; ++c) {
                        if (!mask.rows[r][c])
                            continue;
                        uint8_t& cell = grid.at(x + int(c), y + int(r));
                        if (cell == MustBlock) {
                            // Grid and bits are changed together. Once covered, the cell no longer
                            // forces later masks to cover it.
                            cell = MayBlock;
                            mustBlock.reset(x + int(c), y + int(r));
                        }
                        MapTile* tile = tileAt(*context.m_tileContainer, x + int(c), y + int(r), z);
                        // The loops stop at the map's size while tileAt checks the container's, so
                        // a covered cell without a tile ends the placement with an exception.
                        if (!tile)
                            throw std::out_of_range("invalid unordered_map<K, T> key");
                        placed.push_back(tile);
                    }
                }
                ZRObstacle obstacle;
                // An obstacle's position is its bottom right cell: a 3 by 2 mask started at (4, 7)
                // is stored at (6, 8).
                obstacle.m_pos = ZRPos(x + int(mask.width) - 1, y + int(mask.height) - 1, z);
                obstacle.m_id  = chosen;
                context.m_map->m_objects.m_obstacles.push_back(std::move(obstacle));
                previous = chosen;
            }
        }
    }

    const MapTileRegion placedSet(placed);
    for (TileZone& zone : zones) {
        // Each zone receives the whole placed set, including tiles of other zones. This must come
        // before the two erasures, which remove whatever is occupied; must-block tiles that no
        // obstacle covered stay in m_needBeBlocked.
        zone.m_occupiedTiles.insert(placedSet);
        zone.m_needBeBlocked.erase(zone.m_occupiedTiles);
        zone.m_tentativeBlocked.erase(zone.m_occupiedTiles);
    }
}

}
