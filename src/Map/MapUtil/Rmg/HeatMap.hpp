#pragma once

#include "ZRMapUtilExport.hpp"

#include <utility>
#include <vector>

namespace Zarovia {

struct MapTile;
struct TileZone;
struct StageContext;

// Adds (tile, heat) for tiles[heat * n / maxHeat, (heat + 1) * n / maxHeat) to levels.
ZRMAPUTIL_EXPORT void assignHeatSlice(
    const std::vector<MapTile*>& tiles, std::vector<std::pair<MapTile*, int>>& levels, int heat, int maxHeat);

// Distances from the zone's towns (or exits, or centroid) ranked into heat levels.
ZRMAPUTIL_EXPORT void makeHeatMap(const StageContext& context, TileZone& zone);

}
