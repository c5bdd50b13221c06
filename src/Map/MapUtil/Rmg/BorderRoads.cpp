/*
 * Works out where zones touch, blocks bands of tiles along those borders and opens crossings for
 * the template's connections. placeBorderRoads first collects one strip per pair of zones, then
 * makeBands derives each zone's blocked bands and usable area, and last each connection path gets
 * a crossing with an exit on both sides. That order matters: placeConnectionExit looks for its
 * node on the usable area's outer edge and clears lanes in the blocked sets, both of which
 * makeBands has to fill first. The result lists the guards wanted at the crossings.
 */
#include "BorderRoads.hpp"

#include "Model/ZRMap.hpp"
#include "Rmg/TileZone.hpp"
#include "Rmg/ZoneDistanceField.hpp"

#include <ostream>
#include <stdexcept>

namespace Zarovia {

// Compares by zone index and not by address, so the order of pairs does not depend on where the
// zones lie in memory. Two zones that shared an index would count as the same key, so indices must
// be unique.
bool ZonePair::operator<(const ZonePair& other) const
{
    if (m_first->m_index != other.m_first->m_index)
        return m_first->m_index < other.m_first->m_index;
    return m_second->m_index < other.m_second->m_index;
}

// Zones with index 3 and 1 give {1, 3} whichever way round they are passed, so both directions of
// a border find the same map entry.
ZonePair makeZonePair(TileZone* a, TileZone* b)
{
    return b->m_index < a->m_index ? ZonePair{b, a} : ZonePair{a, b};
}

// An unknown id throws, so callers can use the returned pointer without a null check.
TileZone* lookupZone(const std::map<std::string, TileZone*>& zonesById, const std::string& id)
{
    auto it = zonesById.find(id);
    if (it == zonesById.end())
        throw std::runtime_error("Invalid zone id:" + id);
    return it->second;
}

MapTile* placeConnectionExit(const ZRRngConnectionPath& path, const std::string& pathId, MapTile* tile)
{
    TileZone* zone = tile->m_zone;
    if (!zone)
        throw std::runtime_error("Tile " + tile->toPrintableString() + " of path '" + pathId + "' has no zone");
    MapTile* node = zone->m_usableArea.m_outerEdge.findClosestPoint(tile->m_pos);
    if (!node)
        throw std::runtime_error("Zone '" + zone->m_id + "' has no usable area edge for path '" + pathId + "'");

    // The path's road value serves both as the level in m_roadNodes and as the index into
    // m_roadLevelTypes.
    const int level = static_cast<int>(path.m_road);
    zone->m_roadNodes.setLevel(node, level);
    zone->m_pathNodes[pathId] = node;

    const RoadType type = zone->m_roadLevelTypes[level];
    // The lane takes orthogonal steps and includes both ends. makePathTo returns an empty list if
    // it does not arrive, and then no road is laid here.
    for (MapTile* lane : tile->makePathTo(false, node, true)) {
        zone->m_roads.setLevel(lane, static_cast<int>(type));
        zone->m_needBeBlocked.erase(lane);
        zone->m_tentativeBlocked.erase(lane);
        // Tiles beside the lane are freed as well, but those on the border edge stay blocked, so
        // the opening in the border itself is no wider than the lane.
        for (MapTile* side : lane->m_orthogonalNeighbours) {
            if (zone->m_borderEdge.contains(side))
                continue;
            zone->m_needBeBlocked.erase(side);
            zone->m_tentativeBlocked.erase(side);
        }
    }
    return node;
}

namespace {

void makeBands(TileZone& zone, const MapTileRegion& borderTiles)
{
    const MapTileRegion& area = zone.m_area.m_innerArea;
    // The intersection keeps only edge tiles that face another zone; an edge along the map's rim
    // is not in a border strip and gets no band.
    zone.m_borderEdge         = area.makeInnerEdge(true).intersectWith(borderTiles);
    zone.m_needBeBlocked.insert(zone.m_borderEdge);

    const DistanceField field = makeDistanceField(makeMoveCosts(zone, false), zone.m_borderEdge, area, 200, 10000);
    for (const auto& [distance, tiles] : field.m_byDistance) {
        // A distance of exactly 100 still belongs to the firmly blocked band; larger ones are only
        // tentatively blocked.
        MapTileRegion& band = distance > 100 ? zone.m_tentativeBlocked : zone.m_needBeBlocked;
        // The set takes the wrapped list over unchecked, so the field has to deliver the tiles of
        // a distance in pointer order and without duplicates.
        band.insert(FlatSetSortedList<MapTile*>(tiles));
    }

    // The edges are made twice because removing the bottom edge changes the interior they are
    // derived from.
    zone.m_usableArea.m_innerArea = area.diffWith(zone.m_needBeBlocked).diffWith(zone.m_tentativeBlocked);
    zone.m_usableArea.makeEdgeFromInnerArea();
    zone.m_usableArea.m_innerArea.erase(zone.m_usableArea.getBottomEdge());
    zone.m_usableArea.makeEdgeFromInnerArea();
}

}

std::vector<GuardRequest> placeBorderRoads(const StageContext& context, std::vector<TileZone>& zones)
{
    std::map<std::string, TileZone*> zonesById;
    for (TileZone& zone : zones)
        zonesById[zone.m_id] = &zone;

    std::map<ZonePair, MapTileRegion> borders;
    MapTileRegion                     borderTiles;
    // Each pair comes up in both orders and the second is skipped. A zone paired with itself gets
    // an empty strip, so a connection from a zone to itself ends in the "No border" error below.
    for (TileZone& a : zones) {
        for (TileZone& b : zones) {
            const ZonePair pair = makeZonePair(&a, &b);
            if (borders.contains(pair))
                continue;
            MapTileRegion strip;
            if (&a != &b) {
                // The strip covers both sides of the border: the tiles of b next to a and the
                // tiles of a next to b.
                strip = a.m_area.m_outerEdge.intersectWith(b.m_area.m_innerArea);
                strip.insert(b.m_area.m_outerEdge.intersectWith(a.m_area.m_innerArea));
            }
            // Must come before the emplace, which moves the strip away.
            borderTiles.insert(strip);
            borders.emplace(pair, std::move(strip));
        }
    }

    for (TileZone& zone : zones)
        makeBands(zone, borderTiles);

    std::vector<GuardRequest> guards;
    for (const auto& [connectionId, connection] : context.m_map->m_rngTemplate.m_connections) {
        TileZone* from = lookupZone(zonesById, connection.m_from);
        TileZone* to   = lookupZone(zonesById, connection.m_to);

        const MapTileRegion& whole = borders[makeZonePair(from, to)];
        if (whole.empty())
            throw std::runtime_error("No border between '" + connection.m_from + "' and '" + connection.m_to + "'");
        // The paths use up this copy while whole stays intact for the fallback. The centroid is
        // taken once, so each path crosses as near to the middle of the full border as the
        // remaining tiles allow.
        MapTileRegion  strip = whole;
        MapTileRegion  crossed;
        const MapTile* centroid = strip.makeCentroid(true);

        for (const auto& [pathId, path] : connection.m_paths) {
            // Where the radius of an earlier path took the whole of a short border, the path crosses
            // beside the earlier crossings.
            if (strip.empty())
                strip = whole.diffWith(crossed);
            if (strip.empty())
                throw std::runtime_error(
                    "Zone '" + connection.m_from + "' has no border left to '" + connection.m_to + "' for path '" + pathId + "'");
            MapTile* crossing = strip.findClosestPoint(centroid->m_pos);
            if (context.m_extraLogging && context.m_log)
                *context.m_log << context.m_indent << "placing connection '" << pathId << "' " << connection.m_from << " -> "
                               << connection.m_to << " at " << crossing->toPrintableString() << "\n";

            // The other side of the crossing lies in the partner zone, never in a third one.
            const bool      crossingIsFrom = crossing->m_zone == from;
            const TileZone* partner        = crossingIsFrom ? to : from;
            MapTile*        neighbour      = nullptr;
            // Only orthogonal neighbours count, so a crossing that touches the partner zone just
            // at a corner ends in the error below.
            if (crossingIsFrom || crossing->m_zone == to) {
                for (MapTile* tile : crossing->m_orthogonalNeighbours) {
                    if (tile->m_zone == partner) {
                        neighbour = tile;
                        break;
                    }
                }
            }
            if (!neighbour)
                throw std::runtime_error("Failed to get connection neighbour tile");

            MapTile* fromSide = crossingIsFrom ? crossing : neighbour;
            MapTile* toSide   = crossingIsFrom ? neighbour : crossing;
            // Both sides are remembered, so that the fallback strip offers neither of them again.
            crossed.insert(fromSide);
            crossed.insert(toSide);
            placeConnectionExit(path, pathId, fromSide);
            placeConnectionExit(path, pathId, toSide);

            // A path without a guard value of its own still asks for a guard when it names one to
            // mirror. The guard stands on the from side.
            if (path.m_guard != 0 || !path.m_mirrorGuard.empty()) {
                GuardRequest& guard  = guards.emplace_back();
                guard.m_value        = path.m_guard;
                guard.m_id           = pathId;
                guard.m_mirrorFromId = path.m_mirrorGuard;
                guard.m_tile         = fromSide;
            }

            // The radius is in tiles and is scaled to match posDistance. With radius 3 the limit
            // is 300: a tile 2 away (200) is dropped for later paths, one exactly 3 away stays.
            const int64_t               radius = int64_t(path.m_radius) * 100;
            // Collected first and erased afterwards, since erasing would invalidate the loop over
            // strip. The tiles arrive in the set's own order, which makes the list a valid sorted
            // one.
            FlatSetSortedList<MapTile*> near;
            for (MapTile* tile : strip)
                if (posDistance(tile->m_pos, fromSide->m_pos, 100) < radius)
                    near.push_back(tile);
            strip.erase(near);
        }
    }
    return guards;
}

}
