#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRPos.hpp"
#include "Rmg/MapTile.hpp"
#include "Rmg/MapTileRegion.hpp"

#include <vector>

namespace Zarovia {

struct TileZone;
struct StageContext;

// Working data of one placeRoads call.
struct RoadConnector {
    TileZone*             m_zone = nullptr;
    std::vector<MapTile*> m_connected; // joined nodes, in joining order
    MapTileRegion         m_placed;    // every tile of every path placed so far
};

// Joins every road node of the zone into one network, cleans it up and smooths the road types.
ZRMAPUTIL_EXPORT void placeRoads(const StageContext& context, TileZone& zone);

// Joins tile by the shortest path to one of the four nearest connected nodes; a node that
// cannot be reached is reported and the next one is tried.
ZRMAPUTIL_EXPORT void connectCell(RoadConnector& connector, MapTile* tile, int level);

// The road region path from to back to from with every diagonal step squared off where it can be.
ZRMAPUTIL_EXPORT FlatSetUnsortedList<MapTile*> aStarPath(const TileZone& zone, MapTile* from, MapTile* to);

// Each cleanup pattern once; true when any removed a tile.
ZRMAPUTIL_EXPORT bool redundantCleanup(TileZone& zone);

// Removes every road tile (fixed roads excepted) around which the pattern matches under one of the transforms.
ZRMAPUTIL_EXPORT bool applyRoadPattern(TileZone& zone, const std::vector<ZRPos>& mustBeRoad,
    const std::vector<ZRPos>& mustNotBeRoad, const std::vector<MapTile::Transform>& transforms);

}
