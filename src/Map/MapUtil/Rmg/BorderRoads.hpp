#pragma once

#include "ZRMapUtilExport.hpp"

#include <map>
#include <string>
#include <vector>

namespace Zarovia {

struct TileZone;
struct StageContext;
struct GuardRequest;
struct MapTile;
struct ZRRngConnectionPath;

// Two zones, the one with the lower index first.
struct ZonePair {
    TileZone* m_first  = nullptr;
    TileZone* m_second = nullptr;

    bool operator<(const ZonePair& other) const;
};

ZRMAPUTIL_EXPORT ZonePair makeZonePair(TileZone* a, TileZone* b);

ZRMAPUTIL_EXPORT TileZone* lookupZone(const std::map<std::string, TileZone*>& zonesById, const std::string& id);

// Makes the node of one path end on the usable edge of tile's zone and the exit road to it; returns the node.
ZRMAPUTIL_EXPORT MapTile* placeConnectionExit(const ZRRngConnectionPath& path, const std::string& pathId, MapTile* tile);

// Border strips, blocked bands, usable areas and the crossings of every template connection.
ZRMAPUTIL_EXPORT std::vector<GuardRequest> placeBorderRoads(const StageContext& context, std::vector<TileZone>& zones);

}
