/*
 * Joins the road nodes of a zone into a network of road tiles. placeRoads takes the nodes level by
 * level and hands them one at a time to connectCell, which searches paths to nodes joined earlier
 * and writes the shortest into zone.m_roads. RoadConnector carries the joined nodes and the tiles
 * covered so far from one call to the next. Once the nodes are joined, the cleanup patterns thin
 * the roads until nothing more goes, and only then are the road types smoothed.
 */
#include "RoadPlacement.hpp"

#include "Rmg/AstarGenerator.hpp"
#include "Rmg/TileZone.hpp"

#include "Logger.hpp"
#include "Profiler.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>

namespace Zarovia {

namespace {

constexpr int s_roadTypeDirt = static_cast<int>(RoadType::Dirt);

// Level, row, column: the order of the tile container.
bool tileOrderLess(const MapTile* a, const MapTile* b)
{
    return std::tie(a->m_pos.m_z, a->m_pos.m_y, a->m_pos.m_x) < std::tie(b->m_pos.m_z, b->m_pos.m_y, b->m_pos.m_x);
}

int sign(int32_t value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// Empty, with error set, when the road region holds no path.
FlatSetUnsortedList<MapTile*> findRoadPath(const TileZone& zone, MapTile* from, MapTile* to, std::string& error)
{
    AstarGenerator astar(true);
    astar.m_region                           = zone.m_roadRegion;
    astar.m_from                             = from;
    astar.m_to                               = to;
    const FlatSetUnsortedList<MapTile*> path = astar.solve();
    if (!astar.m_found) {
        error = "Failed to find valid path in " + zone.m_id + ", from:" + from->toPrintableString()
            + " to:" + to->toPrintableString();
        return {};
    }

    const MapTileRegion&          roads = zone.m_roads.m_all;
    FlatSetUnsortedList<MapTile*> result;
    // A step adds at most one corner besides its own tile, so twice the path length is enough.
    result.reserve(path.size() * 2);
    result.push_back(path[0]);
    for (size_t i = 1; i < path.size(); ++i) {
        MapTile*  a  = path[i - 1];
        MapTile*  b  = path[i];
        const int dx = sign(b->m_pos.m_x - a->m_pos.m_x);
        const int dy = sign(b->m_pos.m_y - a->m_pos.m_y);
        // A diagonal step gets a corner tile so that the road stays orthogonally connected. From
        // (3,3) to (4,2) the choices are v = (3,2) and h = (4,3). An existing road is preferred,
        // then a tile of the road region, then one that need not be blocked, with v before h each
        // time. If none qualifies, the step stays diagonal.
        if (dx != 0 && dy != 0) {
            MapTile* v      = a->neighbourByOffset(ZRPos(0, dy, 0));
            MapTile* h      = a->neighbourByOffset(ZRPos(dx, 0, 0));
            MapTile* corner = nullptr;
            if (v && roads.contains(v))
                corner = v;
            else if (h && roads.contains(h))
                corner = h;
            else if (v && zone.m_roadRegion.contains(v))
                corner = v;
            else if (h && zone.m_roadRegion.contains(h))
                corner = h;
            else if (v && !zone.m_needBeBlocked.contains(v))
                corner = v;
            else if (h && !zone.m_needBeBlocked.contains(h))
                corner = h;
            if (corner)
                result.push_back(corner);
        }
        result.push_back(b);
    }
    return result;
}

// Offsets are relative to the tile under test, which is removed when the pattern matches. Offsets
// named in neither list may hold anything.
struct RoadPattern {
    std::vector<ZRPos>              m_mustBeRoad;
    std::vector<ZRPos>              m_mustNotBeRoad;
    std::vector<MapTile::Transform> m_transforms;
};

std::vector<ZRPos> offsets(std::initializer_list<std::pair<int, int>> list)
{
    std::vector<ZRPos> result;
    for (auto [x, y] : list)
        result.emplace_back(x, y, 0);
    return result;
}

const std::vector<RoadPattern>& cleanupPatterns()
{
    using T = MapTile::Transform;
    const std::vector<T> all{
        T{false, false, false},
        T{false, false, true},
        T{false, true, false},
        T{false, true, true},
        T{true, false, false},
        T{true, false, true},
        T{true, true, false},
        T{true, true, true},
    };
    const std::vector<T> turns{T{false, false, false}, T{false, true, true}, T{true, false, false}, T{true, true, true}};
    // Each pattern fixes all four orthogonal neighbours of the tile, and those that must be road
    // are linked to each other through other required tiles. Removing the tile therefore cannot
    // split an orthogonally connected road; keep this property when adding a pattern. The patterns
    // that use turns are their own mirror image, so they have no more than four distinct
    // orientations.
    static const std::vector<RoadPattern> patterns{
        {offsets({{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {-1, 1}}), offsets({{1, 0}, {0, 1}, {1, 1}}),
            {T{false, false, false}, T{false, true, false}, T{false, false, true}, T{false, true, true}}},
        {offsets({{-1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}}), offsets({{1, 0}}), turns},
        {offsets({{-1, -1}, {0, -1}, {-1, 0}, {-1, 1}}), offsets({{1, -1}, {1, 0}, {0, 1}, {1, 1}}), all},
        {offsets({{-1, -1}, {-1, 0}, {-1, 1}}), offsets({{0, -1}, {1, -1}, {1, 0}, {0, 1}, {1, 1}}), turns},
        {offsets({{1, -1}, {1, 0}, {2, 0}}), offsets({{-1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}}), all},
    };
    return patterns;
}

void smoothRoadTypes(TileZone& zone)
{
    const int cobblestone = static_cast<int>(RoadType::Cobblestone);
    const int gravel      = static_cast<int>(RoadType::Gravel);
    // Levels are read live, so a tile changed here already counts with its new type for the tiles
    // after it. Cobblestone is tested first: two cobblestone and two gravel neighbours give
    // cobblestone. The type can also drop, as when a cobblestone tile has two gravel neighbours
    // and fewer than two of cobblestone.
    for (MapTile* tile : zone.m_roads.tilesAbove(0)) {
        int cobblestones = 0, gravels = 0;
        for (MapTile* neighbour : tile->m_orthogonalNeighbours) {
            const int type = zone.m_roads.getLevel(neighbour);
            cobblestones += type == cobblestone;
            gravels += type == gravel;
        }
        if (cobblestones >= 2)
            zone.m_roads.setLevel(tile, cobblestone);
        else if (gravels >= 2)
            zone.m_roads.setLevel(tile, gravel);
    }
}

}

// Throws when there is no path. connectCell calls findRoadPath directly instead, since there a
// failure only means trying the next candidate.
FlatSetUnsortedList<MapTile*> aStarPath(const TileZone& zone, MapTile* from, MapTile* to)
{
    Kestrum::ProfilerScope scope("aStarPath", true);
    std::string            error;
    auto                   path = findRoadPath(zone, from, to, error);
    if (path.empty())
        throw std::runtime_error(error);
    return path;
}

// Needs at least one node in m_connected, otherwise there is no candidate and it throws. The
// connector and the zone are changed only after a path has been found.
void connectCell(RoadConnector& connector, MapTile* tile, int level)
{
    Kestrum::ProfilerScope scope("connectCell", true);
    TileZone&              zone = *connector.m_zone;

    struct Candidate {
        int64_t  m_key  = 0;
        MapTile* m_tile = nullptr;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(connector.m_connected.size());
    for (MapTile* c : connector.m_connected)
        candidates.push_back({posDistance(tile->m_pos, c->m_pos, zone.m_roadNodes.getLevel(c) + 1), c});
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.m_key != b.m_key)
            return a.m_key < b.m_key;
        // std::sort does not keep the order of equal keys, so ties are settled by position to make
        // the choice of candidates repeatable.
        return tileOrderLess(a.m_tile, b.m_tile);
    });
    // A path search runs for each remaining candidate, so this bounds the searches per node to
    // four.
    candidates.resize(std::min(candidates.size(), size_t(4)));

    // An unreachable candidate is skipped; the node fails only when none can be reached.
    FlatSetUnsortedList<MapTile*> best;
    for (const Candidate& candidate : candidates) {
        std::string                   error;
        FlatSetUnsortedList<MapTile*> path;
        {
            Kestrum::ProfilerScope pathScope("aStarPath", true);
            path = findRoadPath(zone, tile, candidate.m_tile, error);
        }
        if (path.empty()) {
            Kestrum::Logger(Kestrum::LogLevel::Warning) << error;
            continue;
        }
        // The length compared includes the added corners, so a path with many squared diagonals
        // can lose to a straighter one. Equal lengths are decided by the first tile, which is the
        // candidate's end of the path.
        if (best.empty() || path.size() < best.size()
            || (path.size() == best.size() && tileOrderLess(path.front(), best.front())))
            best = std::move(path);
    }
    if (best.empty())
        throw std::runtime_error("Failed to connect node!");

    connector.m_connected.push_back(tile);
    connector.m_placed.insert(best);

    // The middle tile of the path is recorded for these two levels; a path of 9 tiles gives index
    // 4.
    if (level == static_cast<int>(ZRRngConnectionPath::Road::Towns))
        zone.m_townMids.insert(best[best.size() / 2]);
    else if (level == static_cast<int>(ZRRngConnectionPath::Road::Exits))
        zone.m_exitMids.insert(best[best.size() / 2]);

    const int type = static_cast<int>(zone.m_roadLevelTypes[level]);
    // Types are only raised, so a path that shares tiles with a higher road leaves those as they
    // are.
    for (MapTile* pathTile : best)
        if (zone.m_roads.getLevel(pathTile) < type)
            zone.m_roads.setLevel(pathTile, type);
}

namespace {

// The same as tile->neighboursByOffsets({offset}, transform)[0].
MapTile* neighbourAt(const MapTile* tile, const ZRPos& offset, const MapTile::Transform& transform)
{
    // The flips come before the transpose, and the order matters: (2,0) flipped horizontally is
    // (-2,0), and transposed it becomes (0,-2).
    const int32_t x     = transform.m_flipHorizontal ? -offset.m_x : offset.m_x;
    const int32_t y     = transform.m_flipVertical ? -offset.m_y : offset.m_y;
    const ZRPos   shift = transform.m_transpose ? ZRPos(y, x, offset.m_z) : ZRPos(x, y, offset.m_z);
    if (shift.m_z == 0 && shift.m_x >= -1 && shift.m_x <= 1 && shift.m_y >= -1 && shift.m_y <= 1)
        return tile->neighbourByOffset(shift);
    MapTileContainer& container = *tile->m_container;
    const ZRPos       pos(tile->m_pos.m_x + shift.m_x, tile->m_pos.m_y + shift.m_y, tile->m_pos.m_z + shift.m_z);
    // Must come before the index is computed, because an x equal to the width would otherwise land
    // on the first tile of the next row.
    if (pos.m_x < 0 || pos.m_y < 0 || pos.m_z < 0 || pos.m_x >= container.m_width || pos.m_y >= container.m_height
        || pos.m_z >= container.m_depth)
        return nullptr;
    // Tiles lie row by row, then level by level. In a container 10 wide and 8 high, (3,2,1) is at
    // (1 * 8 + 2) * 10 + 3 = 103.
    return &container.m_tiles[(size_t(pos.m_z) * size_t(container.m_height) + size_t(pos.m_y)) * size_t(container.m_width)
        + size_t(pos.m_x)];
}

}

bool applyRoadPattern(TileZone& zone, const std::vector<ZRPos>& mustBeRoad, const std::vector<ZRPos>& mustNotBeRoad,
    const std::vector<MapTile::Transform>& transforms)
{
    bool                changed  = false;
    // The separate region keeps the loop steady while tiles are erased from m_roads. The match
    // itself reads the current levels, so an earlier removal can prevent or allow a later one in
    // the same pass.
    const MapTileRegion snapshot = zone.m_roads.tilesAbove(0).diffWith(zone.m_fixedRoads);
    for (MapTile* tile : snapshot) {
        for (const MapTile::Transform& transform : transforms) {
            bool match = true;
            for (const ZRPos& offset : mustBeRoad) {
                MapTile* road = neighbourAt(tile, offset, transform);
                // A position outside the map fails as a required road, but below it passes as
                // free, so roads along the map border can still match.
                if (!road || zone.m_roads.getLevel(road) < s_roadTypeDirt) {
                    match = false;
                    break;
                }
            }
            if (!match)
                continue;
            for (const ZRPos& offset : mustNotBeRoad) {
                MapTile* free = neighbourAt(tile, offset, transform);
                if (free && zone.m_roads.getLevel(free) > 0) {
                    match = false;
                    break;
                }
            }
            if (!match)
                continue;
            zone.m_roads.erase(tile);
            changed = true;
        }
    }
    return changed;
}

bool redundantCleanup(TileZone& zone)
{
    Kestrum::ProfilerScope scope("redundantCleanup", true);
    bool                   changed = false;
    // The call stands left of || so that it runs even when changed is already true; swapped, the
    // patterns after the first success would be skipped.
    for (const RoadPattern& pattern : cleanupPatterns())
        changed = applyRoadPattern(zone, pattern.m_mustBeRoad, pattern.m_mustNotBeRoad, pattern.m_transforms) || changed;
    return changed;
}

void placeRoads(const StageContext&, TileZone& zone)
{
    Kestrum::ProfilerScope scope("placeRoads", true);
    if (zone.m_roadNodes.m_all.size() < 2)
        return;

    RoadConnector connector;
    connector.m_zone = &zone;
    for (const auto& [level, group] : zone.m_roadNodes.m_byLevel) {
        MapTileRegion pending = group;
        // The first node has nothing to connect to, so it seeds the network without a path.
        if (connector.m_connected.empty() && !pending.empty()) {
            connector.m_connected.push_back(pending[0]);
            connector.m_placed.insert(pending[0]);
        }
        // Nodes already covered by a path of an earlier level need no path of their own.
        pending.erase(connector.m_placed);
        while (!pending.empty()) {
            MapTile* next    = nullptr;
            int64_t  nextSum = 0;
            // Picks the node with the smallest sum of distances to all joined nodes, not the one
            // nearest to any single node. Sums of 300 + 500 and 400 + 350 select the second node,
            // and a tie keeps the earlier one.
            for (MapTile* tile : pending) {
                int64_t sum = 0;
                for (const MapTile* c : connector.m_connected)
                    sum += posDistance(c->m_pos, tile->m_pos, 100);
                if (!next || sum < nextSum) {
                    next    = tile;
                    nextSum = sum;
                }
            }
            pending.erase(next);
            connectCell(connector, next, level);
            // The new path may have run over other waiting nodes. They count as joined, but are
            // not added to m_connected and so never become path targets.
            pending.erase(connector.m_placed);
        }
    }

    // A removal can make another pattern match, hence the repetition. It ends because every pass
    // that returns true has removed at least one tile.
    while (redundantCleanup(zone)) { }
    smoothRoadTypes(zone);
}

}
