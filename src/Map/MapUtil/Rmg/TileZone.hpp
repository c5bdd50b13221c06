#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRRngTemplate.hpp"
#include "Model/ZRTileMap.hpp"
#include "Rmg/MapTile.hpp"
#include "Rmg/MapTileRegion.hpp"
#include "Rmg/MapTileRegionWithEdge.hpp"
#include "Values/ScoreAttr.hpp"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia {
namespace Core {
class IRandomGenerator;
}
struct ZRMap;

// A tile set with one integer level per tile; the tiles are of one tile container.
struct ZRMAPUTIL_EXPORT TileLevelMap {
    MapTileRegion                m_all;
    std::map<int, MapTileRegion> m_byLevel;

    // Inserts tile, moving it out of its previous level group.
    void setLevel(MapTile* tile, int level);
    // setLevel of each entry in order, in bulk when the map is empty and the tiles distinct.
    void setLevels(const std::vector<std::pair<MapTile*, int>>& entries);
    // -1 for a tile without a level.
    int getLevel(const MapTile* tile) const
    {
        const int* found = find(tile);
        return found ? *found : -1;
    }
    // The group of level, created empty when missing.
    MapTileRegion& level(int level) { return m_byLevel[level]; }

    bool contains(const MapTile* tile) const { return find(tile) != nullptr; }
    void clear();

    // Takes tile out of the set, its level group and the level map.
    void erase(MapTile* tile);
    // The union of the groups of levels above level.
    MapTileRegion tilesAbove(int level) const;

private:
    // The level slot value of a tile without a level.
    static constexpr int s_none = INT32_MIN;

    // The level slot of tile, widening the span of slots to hold it.
    int& slot(MapTile* tile);
    // The level of tile, or null.
    const int* find(const MapTile* tile) const
    {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(tile) - m_base;
        const size_t    i      = offset / sizeof(MapTile);
        return i < m_levels.size() && offset % sizeof(MapTile) == 0 && m_levels[i] != s_none ? &m_levels[i] : nullptr;
    }

    // Levels of the tiles of one tile array from the address m_base on, s_none for none.
    uintptr_t        m_base = 0;
    std::vector<int> m_levels;
};

struct TileZone;

struct GuardRequest {
    int64_t                            m_value = 0;
    std::string                        m_id;
    std::string                        m_mirrorFromId;
    MapTile*                           m_tile = nullptr;
    TileZone*                          m_zone = nullptr;
    std::map<Core::ScoreAttr, int64_t> m_score;
    std::string                        m_generationId;
    bool                               m_isRewardGuard = false;
};

struct ZoneSegment {
    MapTileRegionWithEdge m_region;
    int64_t               m_index = 0;
};

// The generator's working record of one template zone.
struct TileZone {
    int         m_index = 0;
    std::string m_id;
    ZRRngZone   m_rngZone;

    Core::IRandomGenerator* m_rng           = nullptr;
    MapTileContainer*       m_tileContainer = nullptr;

    Core::LibraryTerrainConstPtr m_terrain         = nullptr;
    Core::LibraryFactionConstPtr m_mainTownFaction = nullptr;
    Core::LibraryFactionConstPtr m_rewardsFaction  = nullptr;
    Core::LibraryFactionConstPtr m_dwellingFaction = nullptr;
    Core::LibraryPlayerConstPtr  m_player          = nullptr;

    MapTile* m_startTile = nullptr;
    MapTile* m_centroid  = nullptr;

    int64_t m_relativeArea   = 0;
    int64_t m_absoluteArea   = 0;
    int64_t m_absoluteRadius = 0;

    MapTileRegionWithEdge m_area;
    MapTileRegionWithEdge m_usableArea;

    MapTileRegion m_townArea;
    MapTileRegion m_occupiedTiles;

    std::vector<ZoneSegment> m_segments;
    MapTileRegion            m_segmentsArea;

    MapTileRegion                   m_fixedRoads;
    MapTileRegion                   m_roadRegion;
    TileLevelMap                    m_roads;     // level = RoadType
    TileLevelMap                    m_roadNodes; // level = ZRRngConnectionPath::Road
    std::map<int, RoadType>         m_roadLevelTypes;
    std::map<std::string, MapTile*> m_pathNodes;
    MapTileRegion                   m_townMids;
    MapTileRegion                   m_exitMids;

    MapTileRegion m_borderEdge;
    MapTileRegion m_needBeBlocked;
    MapTileRegion m_tentativeBlocked;

    TileLevelMap m_distances;
    TileLevelMap m_spaceHeat;
    TileLevelMap m_roadHeat;
    TileLevelMap m_heat;

    MapTileRegion m_rewardsDebug;
};

// What the zone stages are given besides the zone.
struct StageContext {
    ZRMap*                  m_map           = nullptr;
    MapTileContainer*       m_tileContainer = nullptr;
    Core::IRandomGenerator* m_rng           = nullptr;
    std::ostream*           m_log           = nullptr;
    bool                    m_extraLogging  = false;
    std::string             m_indent        = "        ";
};

}
