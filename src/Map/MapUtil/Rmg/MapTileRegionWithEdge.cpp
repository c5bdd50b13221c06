/*
 * Keeps a tile area together with its inner and outer edge, and reshapes it by trading tiles with
 * a caller's pool. Each refine step picks tiles from the current edges, moves them between the
 * area and the pool, and then rebuilds both edges, so the next step starts from matching data. The
 * border nets compare the stored edges of several regions, which makeEdgeList prepares. The
 * collision shift stands apart: it works on plain regions and uses none of the stored edges.
 */
#include "Rmg/MapTileRegionWithEdge.hpp"

#include "Rmg/MapTile.hpp"
#include "Rmg/MapTileRegionSegmentation.hpp"

namespace Zarovia {

namespace {

int orthogonalInside(const MapTile* tile, const MapTileRegion& area)
{
    int count = 0;
    for (MapTile* link : {tile->m_neighbourL, tile->m_neighbourR, tile->m_neighbourT, tile->m_neighbourB}) {
        if (link && area.contains(link))
            ++count;
    }
    return count;
}

// Turns a centroid distance d into a shift, with h as half the object's size on that axis. For h
// above 1, a short distance gives a long shift: with h = 3, d = 1 gives 3, d = 3 gives 1, and d =
// -1 gives -3. For h of 0 or 1 the distance is returned as it is.
int32_t adjustShift(int32_t d, int32_t h)
{
    if (d > 0) {
        if (h <= 1)
            return d;
        d = h - d + 1;
    }
    if (d < 0 && h > 1)
        d = -d - 1 - h;
    return d;
}

}

// Code that writes m_innerArea directly must call this afterwards, or the refine steps and border
// nets work from stale edges.
void MapTileRegionWithEdge::makeEdgeFromInnerArea()
{
    auto edges  = m_innerArea.makeInnerAndOuterEdge({false, true, true, false});
    m_innerEdge = std::move(edges.m_inner);
    m_outerEdge = std::move(edges.m_outer);
}

MapTileRegion MapTileRegionWithEdge::getBottomEdge() const
{
    FlatSetSortedList<MapTile*> result;
    for (MapTile* tile : m_innerEdge) {
        int inside = 0;
        for (MapTile* link : {tile->m_neighbourBL, tile->m_neighbourB, tile->m_neighbourBR}) {
            if (link && m_innerArea.contains(link))
                ++inside;
        }
        // Missing links count as outside. A tile on a flat bottom row has 0 links inside and is
        // kept, as is a stair tile with one lower diagonal inside; a tile on a straight left side
        // has 2 and is dropped.
        if (inside <= 1)
            result.push_back(tile);
    }
    return MapTileRegion(std::move(result));
}

bool MapTileRegionWithEdge::refineEdgeExpand(MapTileRegion& pool)
{
    // Outer edge tiles that are not in the pool stay where they are, so the area cannot grow into
    // tiles the caller has not offered. The result is true even when nothing moves.
    MapTileRegion moved = pool.intersectWith(m_outerEdge);
    pool.erase(moved);
    m_innerArea.insert(std::move(moved));
    makeEdgeFromInnerArea();
    return true;
}

bool MapTileRegionWithEdge::refineEdgeShrink(MapTileRegion& pool)
{
    // Thin parts vanish whole, because all their tiles are edge tiles: a strip two tiles wide in
    // open ground ends up empty, while a 3x3 block keeps its centre.
    MapTileRegion edge = m_innerEdge;
    m_innerArea.erase(edge);
    pool.insert(std::move(edge));
    makeEdgeFromInnerArea();
    return true;
}

bool MapTileRegionWithEdge::refineEdgeRemoveHollows(MapTileRegion& pool)
{
    FlatSetSortedList<MapTile*> moved;
    for (MapTile* tile : m_outerEdge) {
        // Three of four sides inside marks a notch or a hole. Tiles are collected before the area
        // changes, so a tile that becomes a hollow through this filling waits for another call.
        if (pool.contains(tile) && orthogonalInside(tile, m_innerArea) >= 3)
            moved.push_back(tile);
    }
    pool.erase(moved);
    m_innerArea.insert(moved);
    makeEdgeFromInnerArea();
    return true;
}

bool MapTileRegionWithEdge::refineEdgeRemoveSpikes(MapTileRegion& pool)
{
    FlatSetSortedList<MapTile*> moved;
    for (MapTile* tile : m_innerEdge) {
        // A line one tile wide loses only its two ends per call, so five tiles become three. A
        // region of one or two tiles disappears completely.
        if (orthogonalInside(tile, m_innerArea) <= 1)
            moved.push_back(tile);
    }
    m_innerArea.erase(moved);
    pool.insert(moved);
    makeEdgeFromInnerArea();
    return true;
}

std::vector<MapTileRegionWithEdge> MapTileRegionWithEdge::makeEdgeList(const std::vector<MapTileRegion>& regions)
{
    std::vector<MapTileRegionWithEdge> result(regions.size());
    for (size_t i = 0; i < regions.size(); ++i) {
        result[i].m_innerArea = regions[i];
        result[i].makeEdgeFromInnerArea();
    }
    return result;
}

MapTileRegion MapTileRegionWithEdge::getInnerBorderNet(const std::vector<MapTileRegionWithEdge>& list)
{
    MapTileRegion net;
    for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size(); ++j) {
            if (list[i].m_innerEdge.empty() || list[j].m_outerEdge.empty())
                continue;
            // Only the lower-numbered side of a border is taken, which keeps the net on one side
            // of it; the order of the list therefore decides which region gives up the tiles.
            net.insert(list[i].m_innerEdge.intersectWith(list[j].m_outerEdge));
        }
    }
    return net;
}

MapTileRegion MapTileRegionWithEdge::getOuterBorderNet(const std::vector<MapTileRegionWithEdge>& list)
{
    MapTileRegion net;
    for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = 0; j < list.size(); ++j) {
            if (i == j || list[i].m_outerEdge.empty() || list[j].m_outerEdge.empty())
                continue;
            // Only the two outer edges are compared, so a tile found here may belong to a third
            // region.
            net.insert(list[i].m_outerEdge.intersectWith(list[j].m_outerEdge));
        }
    }
    return net;
}

std::pair<MapTileRegionWithEdge::CollisionResult, ZRPos> MapTileRegionWithEdge::getCollisionShiftForObject(
    const MapTileRegion& object, const MapTileRegion& obstacle, bool invertObstacle)
{
    if (object.empty() || obstacle.empty())
        return {CollisionResult::InvalidInputs, ZRPos()};

    const MapTileRegion collision = invertObstacle ? object.diffWith(obstacle) : object.intersectWith(obstacle);
    if (collision.empty())
        return {CollisionResult::NoCollision, ZRPos()};
    // When every tile collides, no free part is left to show a direction.
    if (collision.size() == object.size())
        return {CollisionResult::ImpossibleShift, ZRPos()};

    MapTile*      c1   = collision.makeCentroid(false);
    // The collision is non-empty and smaller than the object, so the object has at least two tiles
    // and rest cannot be empty when its centroid is taken.
    MapTileRegion rest = object;
    rest.erase(c1);

    const auto    rect       = MapTileRegionSegmentation::getBoundary(object);
    const int32_t halfWidth  = static_cast<int32_t>(rect.m_width / 2);
    const int32_t halfHeight = static_cast<int32_t>(rect.m_height / 2);

    MapTile*      c2 = rest.makeCentroid(false);
    const int32_t dx = c2->m_pos.m_x - c1->m_pos.m_x;
    const int32_t dy = c2->m_pos.m_y - c1->m_pos.m_y;
    // Equal centroids give no direction to move in.
    if (dx == 0 && dy == 0)
        return {CollisionResult::ImpossibleShift, ZRPos()};

    return {CollisionResult::HasShift, ZRPos(adjustShift(dx, halfWidth), adjustShift(dy, halfHeight), 0)};
}

}
