/*
 * Divides a zone's usable area into segments and turns the gaps between them into a connected road
 * region with road nodes at the junctions. makeSegments does the cutting, finds the nodes and
 * joins stray parts by A*; refineSegments works on its result once zone.m_roads is filled, taking
 * the roads out and smoothing the outlines. Tiles point back at the index stored inside their
 * segment, so updateSegmentLinks has to run after the segments change and before those links or
 * m_segmentsArea are read.
 */
#include "CellSegmentation.hpp"

#include "Rmg/AstarGenerator.hpp"
#include "Rmg/TileZone.hpp"

#include "Logger.hpp"
#include "Profiler.hpp"

#include <set>
#include <stdexcept>

namespace Zarovia {

// Replaces the segments and numbers them by position. The tiles' m_segmentIndex pointers refer to
// the old elements until updateSegmentLinks runs.
void setSegments(TileZone& zone, std::vector<MapTileRegionWithEdge> regions)
{
    zone.m_segments.clear();
    for (size_t i = 0; i < regions.size(); ++i)
        zone.m_segments.push_back(ZoneSegment{std::move(regions[i]), int64_t(i)});
}

std::vector<MapTileRegionWithEdge> segmentsAsEdgeList(const TileZone& zone)
{
    std::vector<MapTileRegionWithEdge> result;
    for (const ZoneSegment& segment : zone.m_segments)
        result.push_back(segment.m_region);
    return result;
}

void updateSegmentLinks(TileZone& zone)
{
    // Links are cleared first, so that a usable tile which has dropped out of its segment reads as
    // belonging to none.
    for (MapTile* tile : zone.m_usableArea.m_innerArea)
        tile->m_segmentIndex = nullptr;
    zone.m_segmentsArea.clear();
    for (ZoneSegment& segment : zone.m_segments) {
        zone.m_segmentsArea.insert(segment.m_region.m_innerArea);
        for (MapTile* tile : segment.m_region.m_innerArea)
            tile->m_segmentIndex = &segment.m_index;
    }
}

// A linear scan; the strict comparison keeps the earlier tile on a tie. An empty region gives
// null.
MapTile* closestTile(const MapTileRegion& tiles, const MapTile* target)
{
    MapTile* best         = nullptr;
    int64_t  bestDistance = 0;
    for (MapTile* tile : tiles) {
        const int64_t d = posDistance(tile->m_pos, target->m_pos, 100);
        if (!best || d < bestDistance) {
            best         = tile;
            bestDistance = d;
        }
    }
    return best;
}

void makeSegments(const StageContext&, TileZone& zone)
{
    Kestrum::ProfilerScope scope("makeSegments", true);

    // A zone whose town takes all of its usable area has no segments, only its roads.
    const MapTileRegion& usable = zone.m_usableArea.m_innerArea;
    auto                 parts =
        usable.empty() ? std::vector<MapTileRegion>{} : usable.splitByMaxArea(size_t(zone.m_rngZone.m_segmentAreaSize), 30);
    if (parts.empty() && !usable.empty())
        throw std::runtime_error("No segments in tile zone!");
    setSegments(zone, MapTileRegionWithEdge::makeEdgeList(parts));

    // One pool is shared by all segments, and the spike pass finishes before the hollow pass
    // starts, so tiles shed by one segment can fill a hollow in another.
    MapTileRegion pool;
    for (ZoneSegment& segment : zone.m_segments)
        segment.m_region.refineEdgeRemoveSpikes(pool);
    for (ZoneSegment& segment : zone.m_segments)
        segment.m_region.refineEdgeRemoveHollows(pool);

    // The net is computed from all segments before any is trimmed; taking it out opens the gaps
    // between them. The edges then have to be rebuilt from the smaller interiors.
    const MapTileRegion borderNet = MapTileRegionWithEdge::getInnerBorderNet(segmentsAsEdgeList(zone));
    for (ZoneSegment& segment : zone.m_segments) {
        segment.m_region.m_innerArea.erase(borderNet);
        segment.m_region.makeEdgeFromInnerArea();
    }

    // Kept apart from the pool because the spikes on the zone's edge are needed below, where they
    // are ruled out as border points.
    MapTileRegion spikes;
    for (ZoneSegment& segment : zone.m_segments)
        segment.m_region.refineEdgeRemoveSpikes(spikes);
    const MapTileRegion edgeSpikes = spikes.intersectWith(zone.m_usableArea.m_innerEdge);

    // The net and the owner lookup below read m_segmentsArea and m_segmentIndex, so both must
    // match the trimmed segments.
    updateSegmentLinks(zone);
    const MapTileRegion net = usable.diffWith(zone.m_segmentsArea);

    // Owners: -2 outside the zone, -1 no segment, else the segment index.
    FlatSetUnsortedList<MapTile*> junctions;
    for (MapTile* m : net) {
        // The ring is what lies two steps away: in open ground the 5x5 square's rim without its
        // corners, 12 tiles. It looks past the net around m to the areas on the other side.
        MapTileRegion ring;
        for (MapTile* n : m->m_allNeighbours)
            ring.insert(n->m_orthogonalNeighbours);
        ring.erase(m->m_allNeighbours);
        ring.erase(m);
        ring.erase(net);
        std::set<int64_t> owners;
        for (MapTile* tile : ring) {
            if (tile->m_zone != &zone)
                owners.insert(-2);
            else
                owners.insert(tile->m_segmentIndex ? *tile->m_segmentIndex : -1);
            // A ring tile on the map's rim counts as outside too, so the rim acts like a zone
            // border.
            if (tile->m_allNeighbours.size() < 8)
                owners.insert(-2);
        }
        // Owners {0, 1} mean a plain stretch between two segments; {0, 1, 4} or {0, 1, -2} mean
        // that three areas meet, which makes a junction.
        if (owners.size() > 2)
            junctions.push_back(m);
    }

    const int     exitLevel = static_cast<int>(ZRRngConnectionPath::Road::Exits);
    MapTileRegion borderPoints, innerPoints;
    // Neighbouring junction tiles form one cluster and yield at most one node. Clusters that touch
    // an exit node or a town are passed over.
    for (const MapTileRegion& cluster : MapTileRegion(junctions).splitByFloodFill(true, nullptr)) {
        if (!cluster.intersectWith(zone.m_roadNodes.level(exitLevel)).empty() || !cluster.intersectWith(zone.m_townArea).empty())
            continue;
        // A cluster that reaches the zone's edge, spikes aside, gets its node there, on the first
        // such tile in pointer order; otherwise its centroid becomes an inner point.
        const MapTileRegion x = zone.m_usableArea.m_innerEdge.intersectWith(cluster).diffWith(edgeSpikes);
        if (x.empty())
            innerPoints.insert(cluster.makeCentroid(true));
        else
            borderPoints.insert(x[0]);
    }

    // Exit nodes lie outside the usable area and so outside the net; they have to be added on
    // their own.
    zone.m_roadRegion.insert(zone.m_roadNodes.m_all);
    for (MapTile* tile : borderPoints)
        zone.m_roadNodes.setLevel(tile, static_cast<int>(ZRRngConnectionPath::Road::BorderPoints));
    for (MapTile* tile : innerPoints)
        zone.m_roadNodes.setLevel(tile, static_cast<int>(ZRRngConnectionPath::Road::InnerPoints));
    zone.m_roadRegion.insert(net);

    auto roadParts = zone.m_roadRegion.splitByFloodFill(true, nullptr);
    if (roadParts.size() > 1) {
        // The main part holds a road node where any part does: in a small zone a lone net tile can be
        // as large as every part that has one.
        auto   hasNode   = [&](const MapTileRegion& part) { return !part.intersectWith(zone.m_roadNodes.m_all).empty(); };
        size_t mainIndex = 0;
        for (size_t i = 1; i < roadParts.size(); ++i) {
            // A part of 3 tiles with a node beats one of 40 without. Size decides only between
            // parts that are alike in this, and a tie keeps the earlier part.
            const bool better = hasNode(roadParts[i]) != hasNode(roadParts[mainIndex])
                ? hasNode(roadParts[i])
                : roadParts[i].size() > roadParts[mainIndex].size();
            if (better)
                mainIndex = i;
        }
        const MapTileRegion& mainPart = roadParts[mainIndex];
        // Where a town cuts the usable area apart, the path may cross the zone's tiles that no town
        // stands on and that obstacles need not cover; those it takes are kept free of obstacles.
        MapTileRegion bypass = zone.m_area.m_innerArea.diffWith(zone.m_occupiedTiles).diffWith(zone.m_needBeBlocked);
        for (size_t i = 0; i < roadParts.size(); ++i) {
            const MapTileRegion& part = roadParts[i];
            // Scraps of one or two tiles without a node are not worth a path and stay unconnected.
            if (i == mainIndex || (part.size() <= 2 && !hasNode(part)))
                continue;
            // Finds a close pair of tiles without comparing all pairs: the main part's tile
            // nearest to this part's centre, then this part's tile nearest to that one.
            MapTile* c  = part.makeCentroid(false);
            MapTile* t1 = closestTile(mainPart, c);
            MapTile* t2 = closestTile(part, t1);

            // Both ends are added to the region, as an exit node may lie outside it. Success is
            // read from m_found, because solve also returns a chain when it does not reach the
            // goal.
            auto solve = [&](const MapTileRegion& region, FlatSetUnsortedList<MapTile*>& path) {
                AstarGenerator astar(true);
                astar.m_region = region;
                astar.m_region.insert(t1);
                astar.m_region.insert(t2);
                astar.m_from = t2;
                astar.m_to   = t1;
                path         = astar.solve();
                return astar.m_found;
            };
            FlatSetUnsortedList<MapTile*> path;
            if (!solve(usable, path)) {
                if (!solve(bypass, path)) {
                    Kestrum::Logger(Kestrum::LogLevel::Warning) << "zone '" << zone.m_id << "': no road region path from "
                                                                << t2->toPrintableString() << " to " << t1->toPrintableString();
                    // Skips the insertion below, so the partial chain of a failed search never
                    // enters the road region.
                    continue;
                }
                // The path's tiles become open ground, so that the heat map reaches past the town.
                const MapTileRegion opened = MapTileRegion(path).diffWith(usable).diffWith(zone.m_roadNodes.m_all);
                zone.m_tentativeBlocked.erase(opened);
                zone.m_usableArea.m_innerArea.insert(opened);
                zone.m_usableArea.makeEdgeFromInnerArea();
            }
            zone.m_roadRegion.insert(path);
        }
    }

    // Run again because the usable area may have grown; the opened tiles must read as belonging to
    // no segment.
    updateSegmentLinks(zone);
}

void refineSegments(const StageContext&, TileZone& zone)
{
    Kestrum::ProfilerScope scope("refineSegments", true);

    // The pool holds only tiles of no segment, so that expanding never takes a neighbour's tile.
    const MapTileRegion& roads = zone.m_roads.m_all;
    // Relies on m_segmentsArea being current from the last updateSegmentLinks. Road tiles are kept
    // out, so no segment can grow back over a road.
    MapTileRegion        pool  = zone.m_usableArea.m_innerArea.diffWith(roads).diffWith(zone.m_segmentsArea);
    for (ZoneSegment& segment : zone.m_segments) {
        // The edge must be rebuilt after the roads are cut out, since the smoothing steps work
        // from it.
        segment.m_region.m_innerArea.erase(roads);
        segment.m_region.makeEdgeFromInnerArea();
        segment.m_region.refineEdgeRemoveSpikes(pool);
    }
    for (ZoneSegment& segment : zone.m_segments)
        segment.m_region.refineEdgeRemoveHollows(pool);
    // Each pass covers all segments before the next begins. Expanding changes the outlines, so
    // spikes and hollows are treated once more afterwards.
    for (ZoneSegment& segment : zone.m_segments)
        segment.m_region.refineEdgeExpand(pool);
    for (ZoneSegment& segment : zone.m_segments)
        segment.m_region.refineEdgeRemoveSpikes(pool);
    for (ZoneSegment& segment : zone.m_segments)
        segment.m_region.refineEdgeRemoveHollows(pool);
    updateSegmentLinks(zone);
}

}
