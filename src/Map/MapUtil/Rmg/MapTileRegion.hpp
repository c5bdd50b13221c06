#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRPos.hpp"
#include "Rmg/FlatSet.hpp"

#include <cstddef>
#include <iosfwd>
#include <vector>

namespace Zarovia {

struct KMeansSegmentationSettings;

// A set of tiles of one tile container, in tile order, with the geometry the generator
// stages apply to regions. Distances are in hundredths of a tile.
class ZRMAPUTIL_EXPORT MapTileRegion : public FlatSet<MapTile*> {
public:
    struct EdgeSegmentationParams {
        bool m_useDiagonals  = false;
        bool m_makeInner     = false;
        bool m_makeOuter     = false;
        bool m_makeInnerArea = false;
    };
    struct EdgeSegmentationResults;

    MapTileRegion()                                    = default;
    MapTileRegion(const MapTileRegion&)                = default;
    MapTileRegion(MapTileRegion&&) noexcept            = default;
    MapTileRegion& operator=(const MapTileRegion&)     = default;
    MapTileRegion& operator=(MapTileRegion&&) noexcept = default;

    MapTileRegion(const FlatSet<MapTile*>& set)
        : FlatSet<MapTile*>(set)
    { }
    MapTileRegion(FlatSet<MapTile*>&& set) noexcept
        : FlatSet<MapTile*>(std::move(set))
    { }
    MapTileRegion(FlatSetSortedList<MapTile*> list)
        : FlatSet<MapTile*>(std::move(list))
    { }
    MapTileRegion(const FlatSetUnsortedList<MapTile*>& list)
        : FlatSet<MapTile*>(list)
    { }

    // The tile at the mean position, refined by one step towards the least sum of distances.
    // Without ensureInside the result may lie outside the region. Null for an empty region.
    MapTile* makeCentroid(bool ensureInside) const;
    // The region's tile nearest to pos; ties keep the first in tile order.
    MapTile* findClosestPoint(ZRPos pos) const;

    EdgeSegmentationResults makeInnerAndOuterEdge(EdgeSegmentationParams params) const;
    MapTileRegion           makeInnerEdge(bool useDiagonals) const;
    MapTileRegion           makeOuterEdge(bool useDiagonals) const;

    // Keeps only the largest connected part; among equal parts the last found.
    void eraseExclaves(bool useDiagonals);

    std::vector<MapTileRegion> splitByFloodFill(bool useDiagonals, MapTile* startHint = nullptr) const;
    std::vector<MapTileRegion> splitByGrid(int width, int height, size_t minArea) const;
    std::vector<MapTileRegion> splitByK(size_t k, size_t iterations, std::ostream* log = nullptr) const;
    std::vector<MapTileRegion> splitByKExt(
        const KMeansSegmentationSettings& settings, size_t iterations, std::ostream* log = nullptr) const;
    std::vector<MapTileRegion> splitByMaxArea(size_t maxArea, size_t iterations, std::ostream* log = nullptr) const;
};

struct MapTileRegion::EdgeSegmentationResults {
    MapTileRegion m_inner;
    MapTileRegion m_outer;
    MapTileRegion m_innerArea;
};

}
