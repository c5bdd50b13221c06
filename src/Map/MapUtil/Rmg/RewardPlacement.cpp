/*
 * Places a zone's generated objects on its tiles in two phases, with a RewardPlacementContext
 * carrying the state between them. buildRewardPlacementContext derives heat levels and segments
 * from the zone. distributeRewards then measures each object, aims it at a target tile, and lets
 * placeItemInSegments claim free tiles for it, without placing any object on the map.
 * commitRewards comes last: it places the objects, collects guard requests, hands cells to the
 * scattered objects and compares the placed ids with the generated ones. Each segment's m_free is
 * the source of truth, and its mask, heat levels and failed shapes are caches that must follow
 * every change to it.
 */
#include "Rmg/RewardPlacement.hpp"

#include "Profiler.hpp"
#include "Rmg/MapTileRegionSegmentation.hpp"
#include "Rmg/MapTileRegionWithEdge.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

namespace Zarovia {

namespace {

// Adds no line break, so callers end the text with one themselves; without a log stream the text
// is dropped.
void logLine(const StageContext& ctx, const std::string& text)
{
    if (ctx.m_log)
        *ctx.m_log << ctx.m_indent << text;
}

bool isPickableType(IZoneObject::Type type)
{
    return type == IZoneObject::Type::Pickable || type == IZoneObject::Type::PickableEnclosed;
}

// Leaves m_anchor, m_centreOffset and m_size alone: the offset and size come from the first
// successful measure and must survive later ones.
void clearAreas(RewardPlacementItem& item)
{
    item.m_objectTiles.clear();
    item.m_access.clear();
    item.m_used.clear();
    item.m_guardArea.clear();
    item.m_occupiedArea.clear();
    item.m_spacing.clear();
    item.m_claimed.clear();
    item.m_guardTile = nullptr;
}

// A heat level with tiles for a target: heat itself, else the nearest one, the higher on ties.
const RewardHeatLevel* targetLevel(const RewardPlacementContext& context, int32_t heat)
{
    const RewardHeatLevel* best      = nullptr;
    int64_t                bestDelta = 0;
    for (const auto& [level, data] : context.m_heatLevels) {
        if (data.m_tiles.empty())
            continue;
        // Widened to 64 bits so that the subtraction cannot overflow. With heat 5 and levels 3 and
        // 7 both deltas are 2, and the <= below lets the level visited later replace the earlier
        // one.
        const int64_t delta = std::abs(int64_t(level) - heat);
        if (!best || delta <= bestDelta) {
            best      = &data;
            bestDelta = delta;
        }
    }
    return best;
}

// Picks the tile an item should be near. Items sharing a heat are spread by index over the level's
// tiles, or by angle around its outline. m_index must stay below m_count, or the computed index
// can run past the end.
MapTile* aimAt(RewardPlacementContext& context, const RewardPlacementItem& item)
{
    // The subscript adds an empty level when the heat has none yet, which then takes the same
    // fallback as a level without tiles.
    const RewardHeatLevel* level = &context.m_heatLevels[item.m_heat];
    if (level->m_tiles.empty())
        level = targetLevel(context, item.m_heat);
    if (!level)
        throw std::runtime_error(
            "No heat level of zone '" + (context.m_zone ? context.m_zone->m_id : std::string()) + "' has tiles!");
    const size_t count = std::max<size_t>(item.m_count, 1);
    // Without an angle the items are spread evenly over the tile list: index 1 of 3 among 10 tiles
    // gives 1 * 10 / 3 = 3.
    if (item.m_angle == -1 || level->m_outline.empty())
        return level->m_tiles[item.m_index * level->m_tiles.size() / count];
    // Position on the ring in degrees. Index 2 of 4 with angle 200 gives 180 + 200 = 380, wrapped
    // to 20; on an outline of 90 tiles that is entry 90 * 20 / 360 = 5. One subtraction is enough
    // while the angle is below 360.
    int64_t m = int64_t(item.m_index) * 360 / int64_t(count) + item.m_angle;
    if (m >= 360)
        m -= 360;
    const MapTile* ring = level->m_outline[size_t(int64_t(level->m_outline.size()) * m / 360)];
    // The outline is built from other tiles than m_tiles, so the ring tile itself may not belong
    // to the level; the closest tile that does is used.
    return level->m_tiles.findClosestPoint(ring->m_pos);
}

// Distance within a level, ignoring z. The scale is applied before the integer root to keep
// fractions: one step diagonally is 1 at scale 1 but 141 at scale 100.
int64_t tileDistance(const MapTile* a, const MapTile* b, int64_t scale)
{
    const int64_t dx = int64_t(a->m_pos.m_x) - b->m_pos.m_x;
    const int64_t dy = int64_t(a->m_pos.m_y) - b->m_pos.m_y;
    return intSqrt((scale * dy) * (scale * dy) + (scale * dx) * (scale * dx));
}

// Indexes k * cells / n of the scattered items, each handed out once.
void commitScattered(const StageContext& ctx, RewardPlacementContext& context, const std::vector<RewardPlacementItem*>& items,
    const MapTileRegion& cells, MapTileRegion& usedTiles, const char* kind)
{
    if (items.empty())
        return;
    // With at least as many cells as items, consecutive indexes differ by one or more, so no cell
    // is handed out twice: 3 items on 10 cells get 0, 3 and 6.
    if (cells.size() < items.size())
        throw std::runtime_error(
            "Not enough cells for " + std::to_string(items.size()) + " " + kind + " objects: " + std::to_string(cells.size()));
    std::set<size_t> handedOut;
    for (size_t k = 0; k < items.size(); ++k) {
        RewardPlacementItem* item  = items[k];
        const size_t         index = k * cells.size() / items.size();
        if (!handedOut.insert(index).second)
            throw std::runtime_error("using same pickable incex twice");
        // Scattered items get single cells from a list that is not checked for room around them,
        // so a larger footprint could reach into a neighbour's cell.
        if (item->m_occupiedArea.size() > 1)
            throw std::runtime_error("occupied area of pickable must be 1");
        // Until now the areas were those measured at the map centre; commitItem needs the anchor
        // and occupied tiles of the real cell.
        computeOccupiedArea(*item, cells[index]);
        commitItem(ctx, context, *item, usedTiles);
    }
}

// Open ground of the segments becomes obstacles except for a net of lanes.
void placeBlockingNets(RewardPlacementContext& context)
{
    for (RewardSegment& segment : context.m_segments) {
        // The rim of the free ground is left out, so a lane always remains along the segment's
        // border and around the placed objects.
        const MapTileRegion inner = segment.m_free.diffWith(segment.m_free.makeInnerEdge(true));
        MapTileRegion       collected;
        // Parts of one or two tiles are skipped and stay open. Larger ones are cut into pieces,
        // and the borders between the pieces form the net that stays free.
        for (const MapTileRegion& part : inner.splitByFloodFill(false)) {
            if (part.size() < 3)
                continue;
            const std::vector<MapTileRegion> pieces = part.splitByMaxArea(20, 30);
            if (pieces.empty())
                throw std::runtime_error("Splitting a free area of " + std::to_string(part.size()) + " tiles gave no parts!");
            const MapTileRegion net = MapTileRegionWithEdge::getInnerBorderNet(MapTileRegionWithEdge::makeEdgeList(pieces));
            for (const MapTileRegion& piece : pieces)
                collected.insert(piece.diffWith(net));
        }
        // Only m_free is changed here; the mask and heat levels are stale until syncFree notices
        // the different tile count at the next placement.
        segment.m_free.erase(collected);
        segment.m_failedShapes.clear();
        context.m_needBeBlocked.insert(collected);
    }
}

// The tile dx, dy away on the same level, or null: the container keeps each level in row order.
MapTile* shifted(const MapTile* tile, int32_t dx, int32_t dy)
{
    const MapTileContainer* container = tile->m_container;
    // Without a container there is no width to compute with, so the tile's own neighbour lookup is
    // used.
    if (!container)
        return tile->neighbourByOffset(ZRPos(dx, dy, 0));
    const int32_t x = tile->m_pos.m_x + dx;
    const int32_t y = tile->m_pos.m_y + dy;
    // The bounds must be checked before the pointer is moved: a step past the left or right edge
    // would otherwise land in an adjacent row.
    if (x < 0 || y < 0 || x >= container->m_width || y >= container->m_height)
        return nullptr;
    // Rows lie one after another, so with a width of 100 the offset dx = -1, dy = 2 is 199 tiles
    // further on.
    return const_cast<MapTile*>(tile) + (std::ptrdiff_t(dy) * container->m_width + dx);
}

int32_t heatOf(const RewardSegment& segment, const MapTile* tile)
{
    return segment.m_zone->m_heat.getLevel(tile);
}

void rebuildFreeMask(RewardSegment& segment)
{
    // std::includes needs both ranges in the same sorted order, which the regions provide. A free
    // tile outside the area would break the fill ratio and the count of placed tiles.
    if (!std::includes(segment.m_area.begin(), segment.m_area.end(), segment.m_free.begin(), segment.m_free.end()))
        throw std::logic_error("The free tiles of a segment leave its area!");
    segment.m_freeMask      = TileMask(segment.m_free);
    segment.m_freeCount     = segment.m_free.size();
    // Nothing is known about connectivity after a rebuild. A caller that knows m_free is one part
    // must set the flag again afterwards.
    segment.m_freeConnected = false;
}

// A change of m_free made outside the placement: the caches start anew.
void syncFree(RewardSegment& segment)
{
    // A change is recognised by the tile count alone, so code outside the placement must add or
    // remove tiles rather than exchange them.
    if (segment.m_free.size() == segment.m_freeCount)
        return;
    rebuildFreeMask(segment);
    segment.m_levelsInSync = false;
}

// Takes the tiles that left m_free out of the mask and their heat levels.
void dropFreeTiles(RewardSegment& segment, const std::vector<MapTile*>& gone)
{
    for (MapTile* tile : gone)
        segment.m_freeMask.set(tile, false);
    segment.m_freeCount = segment.m_free.size();
    // Stale levels cannot be patched, so they are rebuilt from m_free. The rebuild resets
    // m_freeConnected, hence the saved copy.
    if (!segment.m_levelsInSync) {
        const bool connected = segment.m_freeConnected;
        refreshSegmentHeatLevels(segment);
        segment.m_freeConnected = connected;
        return;
    }
    // A level that lost no tile keeps its tiles and so its centroid.
    std::map<int32_t, FlatSetUnsortedList<MapTile*>> byLevel;
    for (MapTile* tile : gone)
        byLevel[heatOf(segment, tile)].push_back(tile);
    for (const auto& [level, tiles] : byLevel) {
        RewardSegment::HeatLevel& data = segment.m_heatLevels[level];
        data.m_tiles.erase(tiles);
        data.m_centroid = data.m_tiles.makeCentroid(true);
    }
}

// The tiles of m_free apart from its largest orthogonally connected part (of equal ones the last
// found, as eraseExclaves keeps), when m_free was one part before gone left it. Every part then
// holds a tile next to gone: parts grown from those tiles in turn, merged where they meet, tell it
// once all but one are complete and that one is already larger than each of them. False when no
// free tile is next to gone.
bool exclavesAfter(const RewardSegment& segment, const std::vector<MapTile*>& gone, std::vector<MapTile*>& exclaves)
{
    exclaves.clear();
    if (gone.empty() || segment.m_free.empty())
        return true;
    // One region being grown. Parts are linked as a union-find forest: a part whose parent is its
    // own index is live, any other has been merged away and holds no tiles.
    struct Part {
        size_t                parent = 0;
        std::vector<MapTile*> tiles; // those from next on are still to be expanded
        size_t                next  = 0;
        // The lowest tile in tile order, which settles ties between parts of equal size.
        MapTile*              first = nullptr;
    };
    std::vector<Part>                          parts;
    std::unordered_map<const MapTile*, size_t> partOf;
    const std::less<const MapTile*>            before;
    // Seeds one part per free tile beside the cut. The gone tiles must already be out of
    // m_freeMask, or they would act as bridges between the parts.
    for (const MapTile* tile : gone) {
        for (MapTile* next : tile->m_orthogonalNeighbours) {
            if (!segment.m_freeMask.contains(next) || partOf.contains(next))
                continue;
            partOf.emplace(next, parts.size());
            parts.push_back(Part{parts.size(), {next}, 0, next});
        }
    }
    if (parts.empty())
        return false;
    // Follows the parents to the live part and shortens the path on the way, because partOf keeps
    // the index a tile had when it was first reached.
    auto root = [&](size_t i) {
        while (parts[i].parent != i) {
            parts[i].parent = parts[parts[i].parent].parent;
            i               = parts[i].parent;
        }
        return i;
    };
    // Moves the shorter list into the longer one and returns the surviving index. Tiles that were
    // already expanded land behind next and are expanded again, which changes nothing since their
    // neighbours are already assigned.
    auto merge = [&](size_t a, size_t b) {
        if (parts[a].tiles.size() < parts[b].tiles.size())
            std::swap(a, b);
        Part& into = parts[a];
        Part& from = parts[b];
        into.tiles.insert(into.tiles.end(), from.tiles.begin(), from.tiles.end());
        if (before(from.first, into.first))
            into.first = from.first;
        from.tiles.clear();
        from.parent = a;
        return a;
    };
    // Expands a single tile of a live part. When it meets another part, r switches to the merged
    // one, so the remaining neighbours are added to the survivor and not to an emptied list.
    auto expand = [&](size_t r) {
        MapTile* const tile = parts[r].tiles[parts[r].next++];
        for (MapTile* next : tile->m_orthogonalNeighbours) {
            if (!segment.m_freeMask.contains(next))
                continue;
            auto [it, added] = partOf.try_emplace(next, r);
            if (added) {
                parts[r].tiles.push_back(next);
                if (before(next, parts[r].first))
                    parts[r].first = next;
                continue;
            }
            const size_t other = root(it->second);
            if (other != r)
                r = merge(r, other);
        }
    };
    size_t winner = 0;
    while (true) {
        // Each round counts the parts that can still grow and finds the largest complete one. A
        // complete part has no free neighbours left and can no longer merge.
        size_t open = 0, openCount = 0, best = size_t(-1);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].parent != i)
                continue;
            const Part& part = parts[i];
            if (part.next < part.tiles.size()) {
                open = i;
                ++openCount;
            } else if (best == size_t(-1) || part.tiles.size() > parts[best].tiles.size()
                || (part.tiles.size() == parts[best].tiles.size() && before(parts[best].first, part.first))) {
                best = i;
            }
        }
        // Everything is explored, so the sizes are final and the largest part, or on a tie the one
        // with the later first tile, is kept.
        if (openCount == 0) {
            winner = best;
            break;
        }
        // The one open part can only grow, so once it has 6 tiles against a largest complete part
        // of 5 it has won and need not be walked to its end. On equal sizes the search goes on,
        // since the tie rule needs the final first tile.
        if (openCount == 1 && (best == size_t(-1) || parts[open].tiles.size() > parts[best].tiles.size())) {
            winner = open;
            break;
        }
        // Every open part advances by one tile per round, so a small pocket is completed after few
        // rounds, however large the rest is. A merge during this loop is covered by testing parent
        // again.
        for (size_t i = 0; i < parts.size(); ++i)
            if (parts[i].parent == i && parts[i].next < parts[i].tiles.size())
                expand(i);
    }
    // Each part but the winner is complete at this point, so its list holds the whole exclave.
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].parent == i && i != winner)
            exclaves.insert(exclaves.end(), parts[i].tiles.begin(), parts[i].tiles.end());
    return true;
}

// Where an item with a known centre offset may go, as offsets from the centre tile: a quick
// test that a tile cannot take it (computeOccupiedArea decides for the tiles it lets through).
// The occupied area holds the object's tiles, for a guarded pickable also the ring around them,
// and for a guarded object the guard tile with all of its neighbours; each of them must be free
// and have all of its neighbours.
struct ShapeProbe {
    // Which guard rule computeOccupiedArea will apply: no guard, the ring around a pickable, five
    // spots beside a visitable object, or a guarded object that it rejects everywhere.
    enum class Guard
    {
        None,
        Ring,
        Spots,
        Never,
    };
    using Offset = std::pair<int32_t, int32_t>; // dy, dx: tile order

    // Stays false when the centre offset is unknown or points to another level; test must not be
    // relied on then, and every tile is measured in full.
    bool                usable = false;
    Offset              anchor{0, 0};
    std::vector<Offset> object;
    std::vector<Offset> guardCandidates; // in tile order
    Guard               guard = Guard::None;

    explicit ShapeProbe(const RewardPlacementItem& item)
    {
        const ZRPos& c = item.m_centreOffset;
        if (c == ZRPos(-1, -1, -1) || c.m_z != 0)
            return;
        usable = true;
        // From the centre back to the anchor: with a centre offset of x = 1, y = 0 the anchor lies
        // one tile to the left.
        anchor = {-c.m_y, -c.m_x};
        std::vector<Offset> visit, blocked;
        // Masks are relative to the anchor, so subtracting the centre offset makes them relative
        // to the tile under test.
        for (const ZRPos& pos : item.m_object->getVisitableMask())
            visit.emplace_back(pos.m_y - c.m_y, pos.m_x - c.m_x);
        for (const ZRPos& pos : item.m_object->getBlockedUnvisitableMask())
            blocked.emplace_back(pos.m_y - c.m_y, pos.m_x - c.m_x);
        object = visit;
        object.insert(object.end(), blocked.begin(), blocked.end());
        // Sorted and free of duplicates: the binary search that later takes the object out of its
        // ring depends on it.
        std::sort(object.begin(), object.end());
        object.erase(std::unique(object.begin(), object.end()), object.end());
        if (!item.m_isGuarded)
            return;
        const auto type = item.m_object->getType();
        if (isPickableType(type)) {
            guard = Guard::Ring;
            // The union of the 3x3 blocks around the object's tiles, less the object itself, is
            // the ring including its diagonals.
            for (const Offset& cell : object)
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        guardCandidates.emplace_back(cell.first + dy, cell.second + dx);
            std::sort(guardCandidates.begin(), guardCandidates.end());
            guardCandidates.erase(std::unique(guardCandidates.begin(), guardCandidates.end()), guardCandidates.end());
            std::erase_if(guardCandidates, [&](const Offset& o) { return std::binary_search(object.begin(), object.end(), o); });
        } else if (type == IZoneObject::Type::Visitable && !visit.empty()) {
            guard                = Guard::Spots;
            // The last visitable tile in row order, the same one computeOccupiedArea takes from
            // the end of its sorted visitable tiles.
            const Offset last    = *std::max_element(visit.begin(), visit.end());
            // Left, right and the three tiles below, listed in tile order so that equal distance
            // levels pick the same guard tile as the full measure does.
            const Offset steps[] = {{0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
            for (const Offset& step : steps) {
                const Offset spot{last.first + step.first, last.second + step.second};
                if (std::find(blocked.begin(), blocked.end(), spot) == blocked.end())
                    guardCandidates.push_back(spot);
            }
        } else {
            guard = Guard::Never;
        }
    }

    enum class Verdict
    {
        ObjectNotFree, // the object's own tiles are not all free
        NoAnchor,
        NoRoom,
        MayFit,
    };

    // Must never reject a tile that computeOccupiedArea would accept, since rejected tiles are not
    // measured; letting an unsuitable one through only costs time. The masks, guard candidates and
    // tie rule must therefore be kept in step with that method.
    Verdict test(const RewardSegment& segment, const MapTile* tile) const
    {
        auto isFree = [&](const MapTile* cell) { return cell && segment.m_freeMask.contains(cell); };
        for (const Offset& offset : object)
            if (!isFree(shifted(tile, offset.second, offset.first)))
                return Verdict::ObjectNotFree;
        // computeOccupiedArea gives up before it sets m_anchor in this case. The separate verdict
        // lets the caller reproduce which anchor the item keeps.
        const MapTile* anchorTile = shifted(tile, anchor.second, anchor.first);
        if (!anchorTile)
            return Verdict::NoAnchor;
        if (guard == Guard::None)
            return Verdict::MayFit;
        if (guard == Guard::Never)
            return Verdict::NoRoom;
        const TileZone* zone       = anchorTile->m_zone;
        auto            levelOf    = [&](const MapTile* cell) -> int32_t { return zone ? zone->m_distances.getLevel(cell) : -1; };
        const MapTile*  guardTile  = nullptr;
        int32_t         guardLevel = 0;
        for (const Offset& offset : guardCandidates) {
            const MapTile* cell = shifted(tile, offset.second, offset.first);
            if (guard == Guard::Ring && !isFree(cell))
                return Verdict::NoRoom; // the ring is occupied; a missing tile leaves an object tile at the map's rim
            if (!cell)
                continue;
            const int32_t level = levelOf(cell);
            // The lowest distance level wins and the strict comparison keeps the first of equals:
            // levels 4, 2, 2 select the second candidate.
            if (!guardTile || level < guardLevel) {
                guardTile  = cell;
                guardLevel = level;
            }
        }
        // Also covers the case of no candidate at all, because isFree is false for null.
        if (!isFree(guardTile))
            return Verdict::NoRoom;
        // The guard tile and its eight neighbours all belong to the occupied area, so each must
        // exist and be free.
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (!isFree(shifted(guardTile, dx, dy)))
                    return Verdict::NoRoom;
        return Verdict::MayFit;
    }
};

void logIdList(const StageContext& ctx, const std::string& title, const std::vector<std::string>& ids)
{
    if (ids.empty())
        return;
    logLine(ctx, title);
    for (const std::string& id : ids)
        logLine(ctx, "  " + id + "\n");
}

}

// Returns a copy, and an empty region for a level the map does not have.
MapTileRegion levelTiles(const TileLevelMap& map, int level)
{
    auto it = map.m_byLevel.find(level);
    return it == map.m_byLevel.end() ? MapTileRegion() : it->second;
}

// The heat is shown as wanted->placed, where the second value is the heat being sought until
// placement succeeds and the heat at the anchor afterwards.
std::string describeItem(const RewardPlacementItem& item)
{
    return "id=" + (item.m_object ? item.m_object->getId() : std::string()) + ", heat=" + std::to_string(item.m_heat) + "->"
        + std::to_string(item.m_placedHeat) + ", size=" + std::to_string(item.m_size);
}

// Rebuilds all caches derived from m_free. m_freeConnected comes out false, so callers restore it
// if they know better.
void refreshSegmentHeatLevels(RewardSegment& segment)
{
    // Levels are emptied but not removed, which is why code walking m_heatLevels has to skip
    // entries without tiles.
    for (auto& [level, data] : segment.m_heatLevels) {
        data.m_tiles.clear();
        data.m_centroid = nullptr;
    }
    for (MapTile* tile : segment.m_free)
        segment.m_heatLevels[heatOf(segment, tile)].m_tiles.insert(tile);
    for (auto& [level, data] : segment.m_heatLevels)
        data.m_centroid = data.m_tiles.makeCentroid(true);
    rebuildFreeMask(segment);
    segment.m_levelsInSync = true;
}

RewardPlacementContext buildRewardPlacementContext(TileZone& zone)
{
    if (zone.m_segments.empty())
        throw std::runtime_error("No segments in tile zone!");
    RewardPlacementContext context;
    context.m_maxHeat = zone.m_rngZone.m_maxHeat;
    context.m_zone    = &zone;

    MapTileRegion heatUnion;
    for (const auto& [level, tiles] : zone.m_spaceHeat.m_byLevel) {
        RewardHeatLevel& heatLevel = context.m_heatLevels[level];
        heatLevel.m_tiles          = tiles;
        // The union grows from level to level, so each outline runs around the heat tiles of all
        // levels visited so far rather than around a single band.
        heatUnion.insert(zone.m_heat.level(level));
        heatLevel.m_outline = MapTileRegionSegmentation::iterateOutline(MapTileRegionSegmentation::makeOutline(heatUnion));
    }

    // The tiles directly around the zone's occupied ones are kept out of every segment, so no
    // object is set against them.
    const MapTileRegion townBorder = zone.m_occupiedTiles.makeOuterEdge(false);
    for (const ZoneSegment& zoneSegment : zone.m_segments) {
        RewardSegment segment;
        segment.m_area = zoneSegment.m_region.m_innerArea.diffWith(townBorder);
        // Only one connected part of the segment is kept. Since m_free starts as a copy of it, the
        // connected flag can be set, but only after the refresh below has reset it.
        segment.m_area.eraseExclaves(false);
        segment.m_free = segment.m_area;
        segment.m_zone = &zone;
        refreshSegmentHeatLevels(segment);
        segment.m_freeConnected = true;
        // The distance order is worked out once for the whole area. It is not trimmed as tiles are
        // taken, so readers must test whether a tile is still free; the stable sort keeps tile
        // order within a level.
        std::vector<std::pair<int32_t, MapTile*>> keyed;
        keyed.reserve(segment.m_area.size());
        for (MapTile* tile : segment.m_area)
            keyed.emplace_back(zone.m_distances.getLevel(tile), tile);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        segment.m_byDistance.reserve(keyed.size());
        for (const auto& entry : keyed)
            segment.m_byDistance.push_back(entry.second);
        context.m_segments.push_back(std::move(segment));
    }
    return context;
}

// Lays the object out around a tile and fills the item's areas. The tile is the centre once the
// centre offset is known and the anchor before that. Whether the tiles are free is left to the
// caller. False means the object cannot stand there, and the areas then hold only what was filled
// before the failing step.
bool computeOccupiedArea(RewardPlacementItem& item, MapTile* tile)
{
    if (!tile)
        return false;
    clearAreas(item);
    // An offset of -1 on all three axes marks the centre as not yet known.
    const bool offsetKnown = !(item.m_centreOffset == ZRPos(-1, -1, -1));
    MapTile*   anchor      = tile;
    if (offsetKnown) {
        // With offset (1, 0, 0) and the tile at x = 10, y = 5 the anchor is at (9, 5), and a mask
        // position (2, 1) then covers (11, 6).
        anchor = tile->neighbourByOffset(ZRPos(-item.m_centreOffset.m_x, -item.m_centreOffset.m_y, -item.m_centreOffset.m_z));
        if (!anchor)
            return false;
    }
    item.m_anchor = anchor;

    const ZRPosSet visitMask   = item.m_object->getVisitableMask();
    const ZRPosSet blockedMask = item.m_object->getBlockedUnvisitableMask();
    if (visitMask.empty())
        return false;
    MapTileRegion visitTiles, blockedTiles;
    for (const ZRPos& pos : visitMask) {
        MapTile* cell = anchor->neighbourByOffset(ZRPos(pos.m_x, pos.m_y, 0));
        if (!cell)
            return false;
        visitTiles.insert(cell);
    }
    for (const ZRPos& pos : blockedMask) {
        MapTile* cell = anchor->neighbourByOffset(ZRPos(pos.m_x, pos.m_y, 0));
        if (!cell)
            return false;
        blockedTiles.insert(cell);
    }
    item.m_objectTiles       = visitTiles.unionWith(blockedTiles);
    // The region is sorted, so its last entry is the visitable tile lowest on the map, and
    // furthest right in that row.
    MapTile* const      last = visitTiles[visitTiles.size() - 1];
    const MapTileRegion edge = item.m_objectTiles.makeOuterEdge(true);
    const auto          type = item.m_object->getType();
    const bool          pick = isPickableType(type);

    if (item.m_isGuarded) {
        MapTileRegion candidates;
        if (pick) {
            candidates = edge;
        } else if (type == IZoneObject::Type::Visitable) {
            // Only the sides and the row below the last visitable tile qualify; neighbours missing
            // at the map's rim are skipped.
            for (MapTile* neighbour :
                {last->m_neighbourL, last->m_neighbourR, last->m_neighbourBL, last->m_neighbourB, last->m_neighbourBR})
                if (neighbour)
                    candidates.insert(neighbour);
        } else {
            return false;
        }
        // A guard cannot stand on a blocked tile of its own object, but another visitable tile
        // remains a valid choice.
        candidates.erase(blockedTiles);
        if (candidates.empty())
            return false;
        const TileLevelMap* distances  = anchor->m_zone ? &anchor->m_zone->m_distances : nullptr;
        MapTile*            guardTile  = nullptr;
        int32_t             guardLevel = 0;
        for (MapTile* candidate : candidates) {
            const int32_t level = distances ? distances->getLevel(candidate) : -1;
            // Candidates are visited in tile order and only a lower level replaces the choice.
            // ShapeProbe::test repeats this rule and must change with it.
            if (!guardTile || level < guardLevel) {
                guardTile  = candidate;
                guardLevel = level;
            }
        }
        item.m_guardTile = guardTile;
        item.m_guardArea = MapTileRegion(guardTile->m_allNeighbours);
        item.m_guardArea.insert(guardTile);
        if (pick) {
            // commitItem turns the access tiles into obstacles. For a one-tile object with the
            // guard to its left, five of the eight ring tiles lie in the guard area: a Pickable
            // keeps the other three as access, while a PickableEnclosed keeps seven, all but the
            // guard's own tile.
            item.m_access = edge;
            if (type == IZoneObject::Type::PickableEnclosed)
                item.m_access.erase(guardTile);
            else
                item.m_access.erase(item.m_guardArea);
        }
    }

    item.m_used = item.m_access.unionWith(item.m_objectTiles);
    if (item.m_guardTile)
        item.m_used.insert(item.m_guardTile);
    // Taking the used tiles out keeps the two sets disjoint; together they form the occupied area.
    item.m_guardArea.erase(item.m_used);
    item.m_occupiedArea = item.m_used.unionWith(item.m_guardArea);
    // A tile at the map's rim has fewer than four orthogonal neighbours, so the whole occupied
    // area must keep off the rim.
    for (MapTile* cell : item.m_occupiedArea)
        if (cell->m_orthogonalNeighbours.size() != 4)
            return false;
    // Unguarded pickables claim no spacing, so they may stand directly beside each other.
    if (!(pick && !item.m_isGuarded))
        item.m_spacing = item.m_occupiedArea.makeOuterEdge(false);
    item.m_claimed = item.m_occupiedArea.unionWith(item.m_spacing);

    if (!offsetKnown) {
        const MapTile* centre = item.m_used.makeCentroid(true);
        // All tiles lie on the anchor's level, so the z part is 0 and a real offset cannot be
        // mistaken for the unknown marker.
        item.m_centreOffset   = ZRPos(
              centre->m_pos.m_x - anchor->m_pos.m_x, centre->m_pos.m_y - anchor->m_pos.m_y, centre->m_pos.m_z - anchor->m_pos.m_z);
        const int64_t occupied = int64_t(item.m_occupiedArea.size());
        const int64_t spacing  = int64_t(item.m_spacing.size());
        // An estimate that counts spacing only in part: 4 occupied and 8 spacing tiles give 4 + 16
        // / 3 = 9, a single tile with 4 spacing tiles gives 1 + 2 = 3. The actual claim can be
        // larger.
        item.m_size            = occupied > 2 ? occupied + spacing * 2 / 3 : occupied + spacing / 2;
    }
    return true;
}

// The position counts from zero. When the zone has too few points the item's target is left as it
// was.
bool assignSpecialPoint(RewardPlacementItem& item, ZRScoreSettings::ObjectType type, const MapTileRegion& points, size_t position)
{
    (void)type;
    if (position >= points.size())
        return false;
    item.m_target = points[position];
    return true;
}

// Filters the order prepared in m_byDistance instead of sorting again, so equal levels stay in
// tile order.
std::vector<MapTile*> orderTilesByDistanceLevel(const RewardSegment& segment)
{
    std::vector<MapTile*> result;
    result.reserve(segment.m_free.size());
    for (MapTile* tile : segment.m_byDistance)
        if (segment.m_free.contains(tile))
            result.push_back(tile);
    return result;
}

// The distances are whole numbers, so ties are common: a straight and a diagonal neighbour are
// both at 1. The stable sort resolves them by tile order, which keeps results reproducible.
std::vector<MapTile*> orderTilesByTargetDistance(const RewardSegment& segment, const MapTile* target)
{
    std::vector<std::pair<int64_t, MapTile*>> keyed;
    for (MapTile* tile : segment.m_free)
        keyed.emplace_back(tileDistance(tile, target, 1), tile);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MapTile*> result;
    for (const auto& entry : keyed)
        result.push_back(entry.second);
    return result;
}

// What decides where an item fits besides the free tiles: its masks, kind, guard and centre.
std::string shapeKey(const RewardPlacementItem& item)
{
    std::string key = std::to_string(int32_t(item.m_object->getType())) + (item.m_isGuarded ? "g" : "u") + ":"
        + std::to_string(item.m_centreOffset.m_x) + "," + std::to_string(item.m_centreOffset.m_y) + ","
        + std::to_string(item.m_centreOffset.m_z);
    for (const ZRPosSet& mask : {item.m_object->getVisitableMask(), item.m_object->getBlockedUnvisitableMask()}) {
        key += "|";
        for (const ZRPos& pos : mask)
            key += std::to_string(pos.m_x) + "," + std::to_string(pos.m_y) + ";";
    }
    return key;
}

// Ranks the candidate segments by distance to the target and takes the first tile that fits. On
// success the claimed tiles leave the segment and the item is registered there; on failure no
// segment loses tiles. Each candidate must have at least one free tile.
bool placeItemInSegments(const StageContext&, RewardPlacementContext& context, RewardPlacementItem& item,
    const std::vector<RewardSegment*>& candidates)
{
    struct Ranked {
        int64_t        d;
        size_t         order;
        RewardSegment* segment;
    };
    std::vector<Ranked> ranked;
    for (size_t order = 0; order < candidates.size(); ++order) {
        RewardSegment*                  segment = candidates[order];
        const RewardSegment::HeatLevel* level   = nullptr;
        int32_t                         heat    = 0;
        // The first level with free tiles at or above the wanted heat represents the segment, and
        // its centroid stands for the segment's position.
        for (const auto& [levelHeat, data] : segment->m_heatLevels) {
            if (levelHeat >= item.m_placedHeat && !data.m_tiles.empty()) {
                level = &data;
                heat  = levelHeat;
                break;
            }
        }
        if (!level) {
            // With nothing that hot left, the walk starts again from the beginning and takes the
            // first level below the wanted heat that has tiles.
            for (const auto& [levelHeat, data] : segment->m_heatLevels) {
                if (levelHeat >= item.m_placedHeat)
                    break;
                if (!data.m_tiles.empty()) {
                    level = &data;
                    heat  = levelHeat;
                    break;
                }
            }
        }
        if (!level)
            throw std::runtime_error("WTF");
        // In hundredths of a tile, so that the percentages below still matter at short distances.
        int64_t d = tileDistance(item.m_target, level->m_centroid, 100);
        // A segment with less than 60 percent of its area free counts as half as far again, and so
        // does one that misses the wanted heat. Both together turn 1000 into 1500 and then 2250.
        if (segment->m_area.empty() || int64_t(segment->m_free.size()) * 100 / int64_t(segment->m_area.size()) < 60)
            d = d * 150 / 100;
        if (heat != item.m_placedHeat)
            d = d * 150 / 100;
        ranked.push_back(Ranked{d, order, segment});
    }
    // std::sort is not stable, so the original position is part of the comparison to keep equal
    // distances in a fixed order.
    std::sort(ranked.begin(), ranked.end(),
        [](const Ranked& a, const Ranked& b) { return std::tie(a.d, a.order) < std::tie(b.d, b.order); });

    // A shape that found no tile in a segment finds none there again until the segment changes;
    // skipping it leaves the result as it was (a left-out item tried every tile of every segment).
    const std::string key = shapeKey(item);
    const ShapeProbe  probe(item);
    // A tile whose object tiles are free goes to computeOccupiedArea unless the probe shows it has no
    // room; without a known centre offset every tile goes. The item keeps the areas of the last tile
    // measured: where the probe spared the measure, the last such tiles are measured at the end.
    MapTile* lastMeasured = nullptr;
    MapTile* lastAnchored = nullptr;
    auto     fits         = [&](const RewardSegment& segment, MapTile* tile) {
        if (probe.usable) {
            const ShapeProbe::Verdict verdict = probe.test(segment, tile);
            if (verdict == ShapeProbe::Verdict::ObjectNotFree)
                return false;
            // Tracks what a full measure of every such tile would have left behind in the item,
            // because the caller reads the anchor and occupied area after a failure.
            lastMeasured = tile;
            if (verdict == ShapeProbe::Verdict::NoAnchor)
                return false;
            lastAnchored = tile;
            if (verdict == ShapeProbe::Verdict::NoRoom)
                return false;
        }
        // The probe lets tiles through that may still fail; only this comparison proves that every
        // occupied tile is free in the segment. Spacing is not required to be free.
        return computeOccupiedArea(item, tile)
            && item.m_occupiedArea.intersectWith(segment.m_free).size() == item.m_occupiedArea.size();
    };
    for (const Ranked& entry : ranked) {
        RewardSegment& segment = *entry.segment;
        if (segment.m_failedShapes.contains(key))
            continue;
        syncFree(segment);
        MapTile* found = nullptr;
        // Segment objects take the free tile with the lowest distance level, so their target only
        // influences the ranking of segments. The others take the tile closest to the target.
        if (item.m_objectType == ZRScoreSettings::ObjectType::Segment) {
            for (MapTile* tile : segment.m_byDistance) {
                if (segment.m_freeMask.contains(tile) && fits(segment, tile)) {
                    found = tile;
                    break;
                }
            }
        } else {
            for (MapTile* tile : orderTilesByTargetDistance(segment, item.m_target)) {
                if (fits(segment, tile)) {
                    found = tile;
                    break;
                }
            }
        }
        if (!found) {
            segment.m_failedShapes.insert(key);
            continue;
        }
        // Spacing can reach beyond the free ground, so only claimed tiles that were really free
        // are listed. This has to happen before the mask is changed.
        std::vector<MapTile*> gone;
        for (MapTile* tile : item.m_claimed)
            if (segment.m_freeMask.contains(tile))
                gone.push_back(tile);
        segment.m_free.erase(item.m_claimed);
        for (MapTile* tile : gone)
            segment.m_freeMask.set(tile, false);
        // Cutting the claimed tiles out may leave pieces apart from the rest: they go as well.
        std::vector<MapTile*> exclaves;
        // The local search is valid only if the free ground was one part before the cut. In the
        // other cases eraseExclaves walks everything, and the difference tells which tiles went
        // with it.
        if (segment.m_freeConnected && exclavesAfter(segment, gone, exclaves)) {
            if (!exclaves.empty()) {
                segment.m_free.erase(FlatSetUnsortedList<MapTile*>(exclaves));
                gone.insert(gone.end(), exclaves.begin(), exclaves.end());
            }
        } else {
            const MapTileRegion before = segment.m_free;
            segment.m_free.eraseExclaves(false);
            if (segment.m_free.size() != before.size())
                for (MapTile* tile : before.diffWith(segment.m_free))
                    gone.push_back(tile);
        }
        // Has to see the claimed tiles and the exclaves together, so that mask, count and
        // centroids match the final m_free.
        dropFreeTiles(segment, gone);
        segment.m_freeConnected = true;
        // Failures were recorded for the earlier shape of the free ground, so they are forgotten
        // whenever it changes.
        segment.m_failedShapes.clear();
        segment.m_spacing.insert(item.m_spacing);
        // Stores the address of the item, so the vector that owns it must not reallocate or be
        // copied elsewhere while the segment is in use.
        segment.m_items.push_back(&item);
        // Replaces the wanted heat with that of the anchor tile, which can differ because the
        // search goes by distance.
        item.m_placedHeat = context.m_zone ? context.m_zone->m_heat.getLevel(item.m_anchor) : -1;
        return true;
    }
    // The order matters: the first call sets the anchor, and the second fails before reaching it,
    // so the areas are cleared while that anchor stays.
    if (lastAnchored)
        computeOccupiedArea(item, lastAnchored);
    if (lastMeasured && lastMeasured != lastAnchored)
        computeOccupiedArea(item, lastMeasured);
    return false;
}

// Measures each object on a temporary copy at the map centre and adds up the sizes, skipping the
// scattered types just as distributeRewards does for its own estimate.
int64_t estimateTiles(const StageContext& ctx, const GeneratedObjectList& generated)
{
    MapTile* const centre   = ctx.m_tileContainer ? ctx.m_tileContainer->m_centerTile : nullptr;
    int64_t        estimate = 0;
    for (const GeneratedZoneObject& object : generated.m_objects) {
        if (object.m_objectType == ZRScoreSettings::ObjectType::RoadScatter
            || object.m_objectType == ZRScoreSettings::ObjectType::SegmentScatter)
            continue;
        RewardPlacementItem item;
        static_cast<GeneratedZoneObject&>(item) = object;
        computeOccupiedArea(item, centre);
        estimate += item.m_size;
    }
    return estimate;
}

// Expects a context fresh from buildRewardPlacementContext, because segments keep pointers to
// items from an earlier run. With placeWhatFits, objects without room are dropped and the rest
// continue; otherwise the first shortage returns false and leaves the context partly filled.
bool distributeRewards(
    const StageContext& ctx, RewardPlacementContext& context, const GeneratedObjectList& generated, bool placeWhatFits)
{
    Kestrum::ProfilerScope scope("InitialDistribution", true);
    context.m_generatedIds = generated.m_ids;
    int64_t totalFree      = 0;
    for (const RewardSegment& segment : context.m_segments)
        totalFree += int64_t(segment.m_free.size());
    if (generated.m_objects.empty())
        return true;

    MapTile* const centre = ctx.m_tileContainer ? ctx.m_tileContainer->m_centerTile : nullptr;
    context.m_items.clear();
    // Reserved up front, since the scatter lists and the segments keep pointers into this vector.
    context.m_items.reserve(generated.m_objects.size());
    for (const GeneratedZoneObject& object : generated.m_objects) {
        RewardPlacementItem item;
        static_cast<GeneratedZoneObject&>(item) = object;
        if (item.m_object->getVisitableMask().empty())
            throw std::runtime_error("Object '" + item.m_object->getId() + "' has no visitable tiles!");
        // Measured at the map centre, away from the rim, to obtain the size and centre offset that
        // the later search builds on.
        computeOccupiedArea(item, centre);
        // Scattered objects need no target; they receive their cells by index in commitRewards.
        if (!item.m_isScatter) {
            using Type              = ZRScoreSettings::ObjectType;
            const TileZone& zone    = *context.m_zone;
            bool            special = true;
            bool            found   = true;
            // The town and exit types go to fixed points of the zone, and it is an error if the
            // zone has too few; all other types are aimed by heat and angle.
            switch (item.m_objectType) {
                case Type::TownMid1: found = assignSpecialPoint(item, item.m_objectType, zone.m_townMids, 0); break;
                case Type::TownMid2: found = assignSpecialPoint(item, item.m_objectType, zone.m_townMids, 1); break;
                case Type::TownMid3: found = assignSpecialPoint(item, item.m_objectType, zone.m_townMids, 2); break;
                case Type::ExitMid1: found = assignSpecialPoint(item, item.m_objectType, zone.m_exitMids, 0); break;
                default: special = false; break;
            }
            if (special && !found)
                throw std::runtime_error("Special point is invalid, not enough points in this zone ("
                    + std::to_string(int32_t(item.m_objectType)) + ")");
            if (!special)
                item.m_target = aimAt(context, item);
        }
        context.m_items.push_back(std::move(item));
    }

    std::vector<RewardPlacementItem*> placementList;
    int64_t                           estimate = 0;
    context.m_roadScatter.clear();
    context.m_segmentScatter.clear();
    for (RewardPlacementItem& item : context.m_items) {
        if (item.m_objectType == ZRScoreSettings::ObjectType::RoadScatter)
            context.m_roadScatter.push_back(&item);
        else if (item.m_objectType == ZRScoreSettings::ObjectType::SegmentScatter)
            context.m_segmentScatter.push_back(&item);
        else {
            placementList.push_back(&item);
            estimate += item.m_size;
        }
    }
    logLine(ctx, "estimation tiles= " + std::to_string(estimate) + " / " + std::to_string(totalFree) + " \n");

    // Placing what fits, an object without room is left out: it is logged, and it is no longer
    // expected among the placed objects.
    auto leaveOut = [&](const RewardPlacementItem& item, const std::string& why) {
        logLine(ctx, "Left out the object= " + describeItem(item) + ": " + why + "\n");
        // Removes one occurrence only: with ids A, A, B and one A left out, A and B are still
        // expected.
        auto it = std::find(context.m_generatedIds.begin(), context.m_generatedIds.end(), item.m_object->getId());
        if (it != context.m_generatedIds.end())
            context.m_generatedIds.erase(it);
    };
    if (totalFree < estimate) {
        logLine(ctx, "too many generated objects to fit in area!\n");
        context.m_overArea = true;
        if (!placeWhatFits)
            return false;
    }

    for (RewardPlacementItem* item : placementList) {
        // Skipped without being left out, so the id stays in m_generatedIds; commitRewards
        // compares ids only when there is no heat limit.
        if (item->m_heat > context.m_heatLimit)
            continue;
        std::vector<RewardSegment*> candidates;
        // Becomes the lowest heat that still has free tiles in any candidate. The walk over a
        // segment stops at its first level with tiles.
        int32_t                     v = context.m_maxHeat;
        for (RewardSegment& segment : context.m_segments) {
            // A quick filter by the estimated size; passing it does not promise that the shape
            // fits.
            if (int64_t(segment.m_free.size()) < item->m_size)
                continue;
            candidates.push_back(&segment);
            for (const auto& [heat, data] : segment.m_heatLevels) {
                if (!data.m_tiles.empty()) {
                    v = std::min(v, heat);
                    break;
                }
            }
        }
        if (candidates.empty()) {
            logLine(ctx, "Failed to find free segment to fit object= " + describeItem(*item) + "\n");
            if (!placeWhatFits)
                return false;
            leaveOut(*item, "no segment has room for it");
            continue;
        }
        // The value never dropped below its start, so no candidate offers free tiles below the
        // zone's maximum heat.
        if (v == context.m_maxHeat)
            throw std::runtime_error("sanity check failed: no heat");
        // An object wanting heat 1 when the coldest free ground is 3 is sought at 3; one wanting 5
        // stays at 5.
        item->m_placedHeat = std::max(item->m_heat, v);
        if (!placeItemInSegments(ctx, context, *item, candidates)) {
            logLine(ctx, "Failed to actually place the object= " + describeItem(*item) + "\n");
            if (item->m_anchor && context.m_zone)
                context.m_zone->m_rewardsDebug.insert(item->m_occupiedArea);
            if (!placeWhatFits)
                return false;
            leaveOut(*item, "no tile of a segment takes it");
        }
    }

    // Counted before the blocking nets are cut out, as those also shrink m_free. The sum includes
    // spacing and dropped exclaves, not just occupied tiles.
    int64_t placed = 0;
    for (const RewardSegment& segment : context.m_segments)
        placed += int64_t(segment.m_area.size()) - int64_t(segment.m_free.size());
    logLine(ctx, "placed tiles= " + std::to_string(placed) + " / " + std::to_string(totalFree) + " \n");

    // With a heat limit the open ground stays open; the scattered objects still need their cells.
    if (context.m_heatLimit == RewardPlacementContext::s_noHeatLimit)
        placeBlockingNets(context);

    const TileZone& zone = *context.m_zone;
    context.m_roadRegion =
        zone.m_roads.m_all.intersectWith(zone.m_usableArea.m_innerArea).diffWith(levelTiles(zone.m_roadNodes, 0));
    // The scattered objects beyond the cells are the ones left out.
    auto leaveOutBeyond = [&](std::vector<RewardPlacementItem*>& items, size_t cells, const char* where) {
        for (size_t k = cells; k < items.size(); ++k)
            leaveOut(*items[k], std::string("no ") + where + " cell is left for it");
        items.resize(cells);
    };
    // commitScattered throws when there are fewer cells than objects, so the shortage is settled
    // here, by failing or by shortening the list.
    if (context.m_roadRegion.size() < context.m_roadScatter.size()) {
        logLine(ctx,
            "Roads size " + std::to_string(context.m_roadRegion.size()) + " < " + std::to_string(context.m_roadScatter.size())
                + "\n");
        if (!placeWhatFits)
            return false;
        leaveOutBeyond(context.m_roadScatter, context.m_roadRegion.size(), "road");
    }
    MapTileRegion freeCells;
    for (const RewardSegment& segment : context.m_segments) {
        // Spacing is closed to further segment objects but open to scattered ones. It is clipped
        // to the area because the ring around an object can extend past the segment.
        freeCells.insert(segment.m_spacing.intersectWith(segment.m_area));
        freeCells.insert(segment.m_free);
    }
    // Road cells are taken out so that the road and segment scatter never compete for the same
    // cell.
    context.m_freeCells = freeCells.diffWith(context.m_roadRegion);
    if (context.m_freeCells.size() < context.m_segmentScatter.size()) {
        logLine(ctx,
            "Segment spacing size " + std::to_string(context.m_freeCells.size()) + " < "
                + std::to_string(context.m_segmentScatter.size()) + "\n");
        if (!placeWhatFits)
            return false;
        leaveOutBeyond(context.m_segmentScatter, context.m_freeCells.size(), "free");
    }
    return true;
}

// Puts one item on the map and records its id, obstacles and guard. The item must hold a
// successful measure at its final tile, as the anchor is dereferenced without a test.
void commitItem(const StageContext&, RewardPlacementContext& context, RewardPlacementItem& item, MapTileRegion& usedTiles)
{
    // Checked before anything is placed. The occupied area includes the guard's surroundings, so
    // overlapping guard areas are refused as well.
    if (!usedTiles.intersectWith(item.m_occupiedArea).empty())
        throw std::runtime_error("Placing object in same area twice");
    usedTiles.insert(item.m_occupiedArea);
    item.m_object->place(item.m_anchor->m_pos);
    context.m_needBeBlocked.insert(item.m_access);
    context.m_placedIds.push_back(item.m_object->getId());
    if (item.m_isGuarded) {
        GuardRequest request;
        request.m_value        = item.m_object->getGuard();
        request.m_tile         = item.m_guardTile;
        request.m_score        = item.m_object->getScore();
        request.m_generationId = item.m_targetName;
        context.m_guards.push_back(std::move(request));
    }
}

// Run after a successful distributeRewards. Segment objects go first, then road scatter, then
// segment scatter, all sharing usedTiles so that an overlap between any of them is caught.
void commitRewards(const StageContext& ctx, RewardPlacementContext& context)
{
    if (context.m_items.empty())
        return;
    MapTileRegion usedTiles;
    for (RewardSegment& segment : context.m_segments)
        for (RewardPlacementItem* item : segment.m_items)
            commitItem(ctx, context, *item, usedTiles);

    const bool noLimit = context.m_heatLimit == RewardPlacementContext::s_noHeatLimit;
    if (noLimit && !usedTiles.empty() && !context.m_roadRegion.empty() && !usedTiles.intersectWith(context.m_roadRegion).empty())
        throw std::runtime_error("roadRegion tiles already were used");

    commitScattered(ctx, context, context.m_roadScatter, context.m_roadRegion, usedTiles, "road-scattered");
    // One object's spacing may cover an unguarded pickable placed earlier, which claims no spacing
    // of its own, so tiles in use are removed before cells are handed out.
    context.m_freeCells.erase(usedTiles);
    commitScattered(ctx, context, context.m_segmentScatter, context.m_freeCells, usedTiles, "segment-scattered");

    // Under a heat limit some objects were skipped on purpose, so the ids would not match.
    if (!noLimit)
        return;
    std::vector<std::string> generated = context.m_generatedIds;
    // std::set_difference needs both lists sorted and respects repeats: A, A, B generated against
    // A, B placed reports one A as missing. Sorting m_placedIds in place gives up its placement
    // order.
    std::sort(generated.begin(), generated.end());
    std::sort(context.m_placedIds.begin(), context.m_placedIds.end());
    logLine(ctx,
        "Total generated: " + std::to_string(generated.size()) + ", placed: " + std::to_string(context.m_placedIds.size())
            + "\n");
    std::vector<std::string> extra, missing;
    std::set_difference(
        context.m_placedIds.begin(), context.m_placedIds.end(), generated.begin(), generated.end(), std::back_inserter(extra));
    std::set_difference(
        generated.begin(), generated.end(), context.m_placedIds.begin(), context.m_placedIds.end(), std::back_inserter(missing));
    logIdList(ctx, "More items were placed than generated:\n", extra);
    logIdList(ctx, "Some items were generated, but never placed:\n", missing);
    // Thrown only after both lists are logged, so the log names the ids concerned. Objects left
    // out on purpose were already removed from the expected ids and do not trigger it.
    if (!extra.empty() || !missing.empty())
        throw std::runtime_error("Placement logic is corrupted!");
}

}
