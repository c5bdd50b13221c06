#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRPos.hpp"
#include "Rmg/MapTileRegion.hpp"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace Zarovia {

// Seeds and weights of a k-means split, one item per cluster.
struct KMeansSegmentationSettings {
    struct Item {
        MapTile* m_initialCentroid = nullptr;
        size_t   m_areaHint        = 100;
        int64_t  m_farWeight       = 3; // per promille beyond half the radius
        int64_t  m_nearWeight      = 2; // per promille up to half the radius
        MapTile* m_attractorTile   = nullptr;
        int64_t  m_attractorWeight = 0;
    };
    std::vector<Item> m_items;
};

// A region laid out once for any number of k-means splits of it; the region must outlive it.
class ZRMAPUTIL_EXPORT KMeansRegion {
public:
    struct Node;
    struct Layout;

    explicit KMeansRegion(const MapTileRegion& region);
    ~KMeansRegion();
    KMeansRegion(const KMeansRegion&)            = delete;
    KMeansRegion& operator=(const KMeansRegion&) = delete;

    // The same as MapTileRegionSegmentation::splitByKExt of the region.
    std::vector<MapTileRegion> split(
        const KMeansSegmentationSettings& settings, size_t iterations, std::ostream* log = nullptr) const;

private:
    const MapTileRegion&    m_region;
    std::unique_ptr<Layout> m_layout;
};

// Splits of a region into parts, measures and outlines. K-means distances and radii
// are in thousandths of a tile.
class ZRMAPUTIL_EXPORT MapTileRegionSegmentation {
public:
    struct Rect {
        ZRPos   m_topLeft;
        ZRPos   m_bottomRight;
        int64_t m_width  = 0;
        int64_t m_height = 0;
    };
    struct Outline {
        std::vector<MapTile*> m_top;    // per column, left to right
        std::vector<MapTile*> m_bottom; // per column, right to left
        std::vector<MapTile*> m_right;  // per row, top to bottom
        std::vector<MapTile*> m_left;   // per row, bottom to top
    };
    using Grid = std::vector<std::vector<MapTileRegion>>;

    static int64_t getArea(int64_t radiusPromille);
    static int64_t getRadiusPromille(int64_t area);
    static Rect    getBoundary(const MapTileRegion& region);

    static Grid                       splitByGrid(const MapTileRegion& region, int cellWidth, int cellHeight);
    static std::vector<MapTileRegion> reduceGrid(Grid grid, size_t minArea);

    static KMeansSegmentationSettings guessKMeansByGrid(const MapTileRegion& region, size_t k);

    // One part per item, in item order. When the clustering fails, a report of the
    // settings and the region goes to log (when given) and the error is raised again.
    static std::vector<MapTileRegion> splitByKExt(
        const MapTileRegion& region, const KMeansSegmentationSettings& settings, size_t iterations, std::ostream* log = nullptr);
    static std::vector<MapTileRegion> splitByK(
        const MapTileRegion& region, size_t k, size_t iterations, std::ostream* log = nullptr);
    static std::vector<MapTileRegion> splitByMaxArea(
        const MapTileRegion& region, size_t maxArea, size_t iterations, std::ostream* log = nullptr);

    static std::vector<MapTileRegion> splitByFloodFill(const MapTileRegion& region, bool useDiagonals, MapTile* startHint);

    static Outline makeOutline(const MapTileRegion& region);
    // Clockwise from the top-left; gaps inside a side are filled from the adjacent sides.
    static FlatSetUnsortedList<MapTile*> iterateOutline(const Outline& outline);
};

}
