/*
 * Declares the obstacle placement and the data it works on. The caller fills an ObstacleContext
 * and passes it to placeObstacles, which builds the groups through addObstacleCandidate and writes
 * its results into the map and the zones.
 */
#pragma once

#include "ZRMapUtilExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Records/LibraryObjectDef.hpp"

#include <cstddef>
#include <iosfwd>
#include <vector>

namespace Zarovia {
namespace Core {
class IRandomGenerator;
class IGameDatabase;
}
struct ZRMap;
struct TileZone;
class MapTileContainer;

// Holds plain pointers and owns nothing; map, zones, tile container, generator and database must
// be set before placeObstacles, which uses them unchecked.
struct ObstacleContext {
    ZRMap*                     m_map           = nullptr;
    std::vector<TileZone>*     m_zones         = nullptr;
    MapTileContainer*          m_tileContainer = nullptr;
    Core::IRandomGenerator*    m_rng           = nullptr;
    const Core::IGameDatabase* m_database      = nullptr;
    std::ostream*              m_log           = nullptr;
};

// Obstacle records that share one block mask.
struct ObstacleGroup {
    std::vector<Core::LibraryMapObstacleConstPtr> m_records;
    Core::ObjectDefMask                           m_mask;
    size_t                                        m_width  = 0;
    size_t                                        m_height = 0;
    // Width times height, the key by which larger groups are tried first.
    size_t                                        m_area   = 0;
};

ZRMAPUTIL_EXPORT void addObstacleCandidate(std::vector<ObstacleGroup>& groups, Core::LibraryMapObstacleConstPtr record);

// Covers every zone's must-block tiles with obstacles, level by level.
ZRMAPUTIL_EXPORT void placeObstacles(const ObstacleContext& context, size_t minCandidates);

}
