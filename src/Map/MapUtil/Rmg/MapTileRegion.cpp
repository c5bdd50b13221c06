/*
 * Geometry on sets of map tiles: picking a central or nearest tile, taking the rim and the core,
 * dropping detached pieces, and splitting. The centroid search falls back on the nearest-tile
 * search, and both look tiles up by position through the container of the region's first tile, so
 * a region's tiles must share one container. The two edge getters run the same pass with different
 * flags. The split methods hand over to MapTileRegionSegmentation, and dropping detached pieces
 * builds on its flood fill.
 */
#include "Rmg/MapTileRegion.hpp"

#include "Rmg/MapTile.hpp"
#include "Rmg/MapTileRegionSegmentation.hpp"
#include "Rmg/TileMask.hpp"

#include <optional>
#include <vector>

namespace Zarovia {

namespace {

// Sum of posDistance(tile, to, 100) over tiles given by their x and y.
int64_t distanceSum(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys, const MapTile* to)
{
    // Held in 64 bits, so the differences, the factor 100 and the squares below are not computed
    // in 32 bits.
    const int64_t x = to->m_pos.m_x, y = to->m_pos.m_y;
    int64_t       sum = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        const int64_t dx = 100 * (xs[i] - x);
        const int64_t dy = 100 * (ys[i] - y);
        sum += intSqrt(dx * dx + dy * dy);
    }
    return sum;
}

}

MapTile* MapTileRegion::makeCentroid(bool ensureInside) const
{
    if (empty())
        return nullptr;

    const MapTile*       first = (*this)[0];
    // The coordinates are copied once into flat arrays because distanceSum walks them again for
    // the centre and for each neighbour tried.
    std::vector<int32_t> xs, ys;
    xs.reserve(size());
    ys.reserve(size());
    int64_t sumX = 0, sumY = 0;
    for (const MapTile* tile : *this) {
        xs.push_back(tile->m_pos.m_x);
        ys.push_back(tile->m_pos.m_y);
        sumX += tile->m_pos.m_x;
        sumY += tile->m_pos.m_y;
    }
    const int64_t count = static_cast<int64_t>(size());
    // Integer division drops the fraction, and the level is that of the first tile. For x values
    // 0, 1 and 5 the mean is 6 / 3 = 2.
    const ZRPos   mean(static_cast<int32_t>(sumX / count), static_cast<int32_t>(sumY / count), first->m_pos.m_z);

    // at throws when the index has no entry for the mean position.
    MapTile* centre = first->m_container->m_tileIndex.at(mean);
    if (ensureInside && !contains(centre))
        centre = findClosestPoint(centre->m_pos);

    // With tiles at x 0, 1 and 5 in one row and ensureInside off, the sum is 600 at x 2 and 500 at
    // x 1, so the result moves to x 1. Only a strictly smaller sum moves it, so the centre wins
    // ties.
    MapTile* best    = centre;
    int64_t  bestSum = distanceSum(xs, ys, centre);
    for (MapTile* neighbour : centre->m_allNeighbours) {
        if (ensureInside && !contains(neighbour))
            continue;
        const int64_t sum = distanceSum(xs, ys, neighbour);
        if (sum < bestSum) {
            best    = neighbour;
            bestSum = sum;
        }
    }
    return best;
}

MapTile* MapTileRegion::findClosestPoint(ZRPos pos) const
{
    if (empty())
        return nullptr;
    if (MapTile* atPos = (*this)[0]->m_container->find(pos); atPos && contains(atPos))
        return atPos;

    // A tile on the position's level is nearer than any tile of another level.
    auto     otherLevel = [&pos](const MapTile* tile) { return tile->m_pos.m_z != pos.m_z; };
    MapTile* best       = (*this)[0];
    bool     bestOther  = otherLevel(best);
    int64_t  bestDist   = posDistance(best->m_pos, pos, 100);
    for (MapTile* tile : *this) {
        const bool    other = otherLevel(tile);
        const int64_t dist  = posDistance(tile->m_pos, pos, 100);
        // false orders before true, so a tile on the wanted level beats one of another level at
        // any distance. The strict comparison keeps the earlier tile on a tie.
        if (other < bestOther || (other == bestOther && dist < bestDist)) {
            best      = tile;
            bestOther = other;
            bestDist  = dist;
        }
    }
    return best;
}

MapTileRegion::EdgeSegmentationResults MapTileRegion::makeInnerAndOuterEdge(EdgeSegmentationParams params) const
{
    EdgeSegmentationResults result;
    // A filled 10 by 10 square gives 4 * 10 = 40 for its 36 rim tiles. The 8 added for the outer
    // edge cover its ring of 44 with diagonals. Ragged regions may need more and simply grow the
    // storage.
    const size_t            edgeEstimate = 4 * static_cast<size_t>(intSqrt(static_cast<int64_t>(size())));
    if (params.m_makeInner)
        result.m_inner.reserve(edgeEstimate);
    if (params.m_makeOuter)
        result.m_outer.reserve(edgeEstimate + 8);
    if (params.m_makeInnerArea)
        result.m_innerArea.reserve(size());

    // A large region answers its membership questions from a mask.
    std::optional<TileMask> mask;
    if (size() >= 32)
        mask.emplace(*this);
    auto member = [this, &mask](MapTile* tile) { return mask ? mask->contains(tile) : contains(tile); };
    // A missing link counts as outside, so region tiles on the map border belong to the inner
    // edge.
    auto inside = [&member](MapTile* link) { return link && member(link); };

    for (MapTile* tile : *this) {
        bool interior =
            inside(tile->m_neighbourB) && inside(tile->m_neighbourT) && inside(tile->m_neighbourR) && inside(tile->m_neighbourL);
        if (interior && params.m_useDiagonals)
            interior = inside(tile->m_neighbourTL) && inside(tile->m_neighbourTR) && inside(tile->m_neighbourBL)
                && inside(tile->m_neighbourBR);
        if (interior) {
            if (params.m_makeInnerArea)
                result.m_innerArea.insert(tile);
            continue;
        }
        if (params.m_makeInner)
            result.m_inner.insert(tile);
        if (params.m_makeOuter) {
            // Interior tiles have been skipped by now; with the same diagonal setting their
            // neighbours are all members and could add nothing.
            for (MapTile* neighbour : tile->neighboursList(params.m_useDiagonals)) {
                if (!member(neighbour))
                    result.m_outer.insert(neighbour);
            }
        }
    }
    return result;
}

MapTileRegion MapTileRegion::makeInnerEdge(bool useDiagonals) const
{
    // The flags follow the field order: diagonals, inner, outer, inner area.
    return makeInnerAndOuterEdge({useDiagonals, true, false, false}).m_inner;
}

MapTileRegion MapTileRegion::makeOuterEdge(bool useDiagonals) const
{
    return makeInnerAndOuterEdge({useDiagonals, false, true, false}).m_outer;
}

void MapTileRegion::eraseExclaves(bool useDiagonals)
{
    if (empty())
        return;
    std::vector<MapTileRegion> parts = splitByFloodFill(useDiagonals, nullptr);
    size_t                     best  = 0;
    for (size_t i = 1; i < parts.size(); ++i) {
        // Not less, rather than greater, lets a later part win a tie: sizes 5, 7 and 7 select
        // index 2.
        if (parts[i].size() >= parts[best].size())
            best = i;
    }
    *this = std::move(parts[best]);
}

std::vector<MapTileRegion> MapTileRegion::splitByFloodFill(bool useDiagonals, MapTile* startHint) const
{
    return MapTileRegionSegmentation::splitByFloodFill(*this, useDiagonals, startHint);
}

std::vector<MapTileRegion> MapTileRegion::splitByGrid(int width, int height, size_t minArea) const
{
    // The grid starts at the region's own bounds, not at the map origin. Empty cells are dropped
    // even when minArea is 0.
    return MapTileRegionSegmentation::reduceGrid(MapTileRegionSegmentation::splitByGrid(*this, width, height), minArea);
}

std::vector<MapTileRegion> MapTileRegion::splitByK(size_t k, size_t iterations, std::ostream* log) const
{
    return MapTileRegionSegmentation::splitByK(*this, k, iterations, log);
}

std::vector<MapTileRegion> MapTileRegion::splitByKExt(
    const KMeansSegmentationSettings& settings, size_t iterations, std::ostream* log) const
{
    return MapTileRegionSegmentation::splitByKExt(*this, settings, iterations, log);
}

std::vector<MapTileRegion> MapTileRegion::splitByMaxArea(size_t maxArea, size_t iterations, std::ostream* log) const
{
    return MapTileRegionSegmentation::splitByMaxArea(*this, maxArea, iterations, log);
}

}
