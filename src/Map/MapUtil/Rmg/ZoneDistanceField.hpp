#pragma once

#include "ZRMapUtilExport.hpp"

#include "Rmg/MapTileRegion.hpp"

#include <map>
#include <vector>

namespace Zarovia {

struct TileZone;

using MoveCosts = std::map<MapTile*, int>;

// Move cost of a tile without a road.
constexpr int s_plainMoveCost = 100;

struct DistanceField {
    // Settled tiles by distance, each list in tile order.
    std::map<int, std::vector<MapTile*>> m_byDistance;
    // Tiles still queued when the step limit ended the search; they have no distance.
    MapTileRegion m_unsettled;
};

// 100 per base tile (the zone's tiles, or its usable area), road tiles by road type.
ZRMAPUTIL_EXPORT MoveCosts makeMoveCosts(const TileZone& zone, bool usableOnly);

// Bucketed Dijkstra search from startTiles over allowedTiles; maxDistance <= 0 means no limit.
ZRMAPUTIL_EXPORT DistanceField makeDistanceField(
    const MoveCosts& moveCosts, MapTileRegion startTiles, MapTileRegion allowedTiles, int maxDistance, int maxSteps);

}
