#pragma once

#include "ZRMapUtilExport.hpp"

#include <vector>

namespace Zarovia {

struct MapTile;
struct TileZone;
struct TileLevelMap;
struct StageContext;

// Gives heat to tiles[heat * n / maxHeat, (heat + 1) * n / maxHeat).
ZRMAPUTIL_EXPORT void assignHeatSlice(const std::vector<MapTile*>& tiles, TileLevelMap& heatMap, int heat, int maxHeat);

// Distances from the zone's towns (or exits, or centroid) ranked into heat levels.
ZRMAPUTIL_EXPORT void makeHeatMap(const StageContext& context, TileZone& zone);

}
