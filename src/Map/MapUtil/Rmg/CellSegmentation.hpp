#pragma once

#include "ZRMapUtilExport.hpp"

#include "Rmg/MapTileRegionWithEdge.hpp"

#include <vector>

namespace Zarovia {

struct TileZone;
struct StageContext;

// Cuts the usable area into segments; the net between them becomes the road region.
ZRMAPUTIL_EXPORT void makeSegments(const StageContext& context, TileZone& zone);
// Takes the roads out of the segments and smooths their outlines.
ZRMAPUTIL_EXPORT void refineSegments(const StageContext& context, TileZone& zone);

ZRMAPUTIL_EXPORT void setSegments(TileZone& zone, std::vector<MapTileRegionWithEdge> regions);
ZRMAPUTIL_EXPORT std::vector<MapTileRegionWithEdge> segmentsAsEdgeList(const TileZone& zone);
ZRMAPUTIL_EXPORT void                               updateSegmentLinks(TileZone& zone);
// The first tile with the least distance to target.
ZRMAPUTIL_EXPORT MapTile* closestTile(const MapTileRegion& tiles, const MapTile* target);

}
