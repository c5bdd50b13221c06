#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRPos.hpp"
#include "Rmg/MapTileRegion.hpp"

#include <utility>
#include <vector>

namespace Zarovia {

// A region with its orthogonal inner and outer edge; every change of the area
// recomputes both edges.
class ZRMAPUTIL_EXPORT MapTileRegionWithEdge {
public:
    enum class CollisionResult
    {
        InvalidInputs   = 0,
        NoCollision     = 1,
        ImpossibleShift = 2,
        HasShift        = 3,
    };

    MapTileRegion m_innerArea;
    MapTileRegion m_innerEdge;
    MapTileRegion m_outerEdge;

    void makeEdgeFromInnerArea();

    bool contains(MapTile* tile) const { return m_innerArea.contains(tile); }

    // Inner edge tiles with at most one of their three lower links inside the area.
    MapTileRegion getBottomEdge() const;

    // Each step trades tiles between the area and pool, the caller's free tiles.
    bool refineEdgeExpand(MapTileRegion& pool);
    bool refineEdgeShrink(MapTileRegion& pool);
    bool refineEdgeRemoveHollows(MapTileRegion& pool);
    bool refineEdgeRemoveSpikes(MapTileRegion& pool);

    static std::vector<MapTileRegionWithEdge> makeEdgeList(const std::vector<MapTileRegion>& regions);
    // Inner edges of the lower-numbered region along every common border.
    static MapTileRegion getInnerBorderNet(const std::vector<MapTileRegionWithEdge>& list);
    // Outside tiles that touch two regions.
    static MapTileRegion getOuterBorderNet(const std::vector<MapTileRegionWithEdge>& list);

    // The offset that moves object off obstacle (or, with invertObstacle, into it).
    static std::pair<CollisionResult, ZRPos> getCollisionShiftForObject(
        const MapTileRegion& object, const MapTileRegion& obstacle, bool invertObstacle);
};

}
