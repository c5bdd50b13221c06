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

Core::LibraryObjectDefConstPtr defaultDef(Core::LibraryMapObstacleConstPtr record)
{
    return record->objectDefs.get(Core::ObjectDefIndex{});
}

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

    uint8_t& at(int x, int y) { return m_cells[size_t(y) * size_t(m_width) + size_t(x)]; }
};

MapTile* tileAt(const MapTileContainer& container, int x, int y, int z)
{
    MapTile* tile = container.find(ZRPos(x, y, z));
    if (!tile)
        throw std::out_of_range("invalid unordered_map<K, T> key");
    return tile;
}

}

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
        for (MapTile* tile : zone.m_tentativeBlocked)
            mark(tile, MayBlock);
    }

    FlatSetUnsortedList<MapTile*> placed;
    for (int z = 0; z < depth; ++z) {
        BlockGrid& grid = grids[size_t(z)];
        for (int y = 0; y < height; ++y) {
            Core::LibraryMapObstacleConstPtr previous = nullptr;
            for (int x = 0; x < width; ++x) {
                bool anyMarked = false;
                for (int wy = y; wy < std::min(y + 6, height) && !anyMarked; ++wy)
                    for (int wx = x; wx < std::min(x + 8, width) && !anyMarked; ++wx)
                        anyMarked = grid.at(wx, wy) != Free;
                if (!anyMarked)
                    continue;

                std::vector<const ObstacleGroup*> fitting;
                for (const ObstacleGroup& group : groups) {
                    bool anyBlocked = false, fits = true;
                    for (size_t r = 0; r < group.m_height && fits && y + int(r) < height; ++r) {
                        for (size_t c = 0; c < group.m_width && fits && x + int(c) < width; ++c) {
                            const uint8_t cell = grid.at(x + int(c), y + int(r));
                            if (group.m_mask.rows[r][c]) {
                                anyBlocked = true;
                                fits       = cell == MustBlock || cell == MayBlock;
                            } else {
                                fits = cell != MustBlock;
                            }
                        }
                    }
                    if (fits && anyBlocked)
                        fitting.push_back(&group);
                }
                if (fitting.empty())
                    continue;

                std::vector<Core::LibraryMapObstacleConstPtr> accepted;
                for (const ObstacleGroup* group : fitting) {
                    for (Core::LibraryMapObstacleConstPtr record : group->m_records) {
                        if (record == previous)
                            continue;
                        Core::LibraryObjectDefConstPtr def    = defaultDef(record);
                        MapTile*                       anchor = context.m_tileContainer->find(
                                                  ZRPos(x + int(def->blockMask.width) - 1, y + int(def->blockMask.height) - 1, z));
                        if (!anchor || !anchor->m_zone)
                            continue;
                        if (def->terrainsSoftCache.contains(anchor->m_zone->m_terrain))
                            accepted.push_back(record);
                    }
                    if (accepted.size() >= minCandidates)
                        break;
                }
                if (accepted.empty())
                    continue;

                Core::LibraryMapObstacleConstPtr chosen = accepted[size_t(context.m_rng->gen(accepted.size() - 1))];
                const Core::ObjectDefMask&       mask   = defaultDef(chosen)->blockMask;
                for (size_t r = 0; r < mask.height && y + int(r) < height; ++r) {
                    for (size_t c = 0; c < mask.width && x + int(c) < width; ++c) {
                        if (!mask.rows[r][c])
                            continue;
                        uint8_t& cell = grid.at(x + int(c), y + int(r));
                        if (cell == MustBlock)
                            cell = MayBlock;
                        placed.push_back(tileAt(*context.m_tileContainer, x + int(c), y + int(r), z));
                    }
                }
                ZRObstacle obstacle;
                obstacle.m_pos = ZRPos(x + int(mask.width) - 1, y + int(mask.height) - 1, z);
                obstacle.m_id  = chosen;
                context.m_map->m_objects.m_obstacles.push_back(std::move(obstacle));
                previous = chosen;
            }
        }
    }

    const MapTileRegion placedSet(placed);
    for (TileZone& zone : *context.m_zones) {
        zone.m_occupiedTiles.insert(placedSet);
        zone.m_needBeBlocked.erase(zone.m_occupiedTiles);
        zone.m_tentativeBlocked.erase(zone.m_occupiedTiles);
    }
}

}
