#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRRngTemplate.hpp"
#include "Rmg/MapTileRegion.hpp"
#include "Rmg/MapTile.hpp"
#include "Rmg/TileMask.hpp"
#include "Rmg/TileZone.hpp"
#include "Rmg/ZoneObject.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Zarovia {

// One generated reward object with where and how it should be placed.
struct GeneratedZoneObject {
    IZoneObjectPtr              m_object;
    ZRScoreSettings::ObjectType m_objectType     = ZRScoreSettings::ObjectType::Segment;
    bool                        m_isScatter      = false;
    int32_t                     m_heat           = 0;
    int32_t                     m_placementOrder = 0;
    bool                        m_isGuarded      = false;
    bool                        m_isPickable     = false;
    int32_t                     m_angle          = -1;
    size_t                      m_index          = 0;
    size_t                      m_count          = 0;
    std::string                 m_targetName;
};

struct GeneratedObjectList {
    std::vector<GeneratedZoneObject> m_objects;
    std::vector<std::string>         m_ids;
};

struct RewardPlacementItem : GeneratedZoneObject {
    MapTile*      m_target    = nullptr;
    MapTile*      m_anchor    = nullptr;
    MapTile*      m_guardTile = nullptr;
    ZRPos         m_centreOffset{-1, -1, -1}; // from the anchor to the centre of the used tiles
    MapTileRegion m_objectTiles;
    MapTileRegion m_access; // the ring of a guarded pickable that must be blocked
    MapTileRegion m_used;
    MapTileRegion m_guardArea;
    MapTileRegion m_occupiedArea;
    MapTileRegion m_spacing;
    MapTileRegion m_claimed;
    int32_t       m_placedHeat = 0;
    int64_t       m_size       = 0;
};

struct RewardHeatLevel {
    MapTileRegion                 m_tiles;
    FlatSetUnsortedList<MapTile*> m_outline;
};

struct RewardSegment {
    struct HeatLevel {
        MapTile*      m_centroid = nullptr;
        MapTileRegion m_tiles;
    };

    std::vector<RewardPlacementItem*> m_items;
    MapTileRegion                     m_area;
    MapTileRegion                     m_free; // a part of m_area
    MapTileRegion                     m_spacing;
    std::map<int32_t, HeatLevel>      m_heatLevels;
    std::vector<MapTile*>             m_byDistance; // m_area by distance level, ties in tile order
    TileZone*                         m_zone = nullptr;
    std::set<std::string>             m_failedShapes; // shapes no tile of m_free takes, since it last changed

    // m_free as of the last refreshSegmentHeatLevels or placement (m_freeCount tells a change made since).
    TileMask m_freeMask{MapTileRegion()};
    size_t   m_freeCount     = size_t(-1);
    bool     m_freeConnected = false; // m_free is one orthogonally connected part
    bool     m_levelsInSync  = false; // m_heatLevels are those of m_free
};

struct RewardPlacementContext {
    static constexpr int32_t s_noHeatLimit = 1000;

    int32_t                            m_maxHeat = 0;
    std::map<int32_t, RewardHeatLevel> m_heatLevels;
    std::vector<RewardPlacementItem>   m_items;
    std::vector<RewardSegment>         m_segments;
    std::vector<GuardRequest>          m_guards;
    MapTileRegion                      m_needBeBlocked;
    MapTileRegion                      m_freeCells;
    MapTileRegion                      m_roadRegion;
    std::vector<std::string>           m_generatedIds;
    std::vector<std::string>           m_placedIds;
    std::vector<RewardPlacementItem*>  m_segmentScatter;
    std::vector<RewardPlacementItem*>  m_roadScatter;
    TileZone*                          m_zone      = nullptr;
    int32_t                            m_heatLimit = s_noHeatLimit;
    bool                               m_overArea  = false; // the objects need more tiles than are free
};

// The per-zone placement state; throws "No segments in tile zone!".
ZRMAPUTIL_EXPORT RewardPlacementContext buildRewardPlacementContext(TileZone& zone);
// Places the non-scattered objects into segments and checks the room of the scattered ones;
// false asks for another generation (m_overArea: the objects' tiles exceed the free ones, so
// another draw of the same targets would not fit either). With placeWhatFits an object without room is left out (and
// logged) instead, and the call gives true.
ZRMAPUTIL_EXPORT bool distributeRewards(
    const StageContext& ctx, RewardPlacementContext& context, const GeneratedObjectList& generated, bool placeWhatFits = false);
// The tiles the objects that are not scattered need, as distributeRewards estimates them.
ZRMAPUTIL_EXPORT int64_t estimateTiles(const StageContext& ctx, const GeneratedObjectList& generated);
// Measures (the first time) or applies the item with its centre at tile.
ZRMAPUTIL_EXPORT bool computeOccupiedArea(RewardPlacementItem& item, MapTile* tile);
ZRMAPUTIL_EXPORT bool placeItemInSegments(const StageContext& ctx, RewardPlacementContext& context, RewardPlacementItem& item,
    const std::vector<RewardSegment*>& candidates);
// Sorts the free tiles into their heat levels again; call it after changing m_free.
ZRMAPUTIL_EXPORT void refreshSegmentHeatLevels(RewardSegment& segment);
ZRMAPUTIL_EXPORT std::vector<MapTile*> orderTilesByDistanceLevel(const RewardSegment& segment);
ZRMAPUTIL_EXPORT std::vector<MapTile*> orderTilesByTargetDistance(const RewardSegment& segment, const MapTile* target);
// Takes points[position] as the target; false when there is no such point.
ZRMAPUTIL_EXPORT bool assignSpecialPoint(
    RewardPlacementItem& item, ZRScoreSettings::ObjectType type, const MapTileRegion& points, size_t position);
// "id=..., heat=H->P, size=S"
ZRMAPUTIL_EXPORT std::string describeItem(const RewardPlacementItem& item);
// A copy of one level group; empty when the level is absent.
ZRMAPUTIL_EXPORT MapTileRegion levelTiles(const TileLevelMap& map, int level);

// Writes the placed objects into the map, spreads the scattered ones over their cells, records the
// guard requests and checks that exactly the generated objects were placed.
ZRMAPUTIL_EXPORT void commitRewards(const StageContext& ctx, RewardPlacementContext& context);
ZRMAPUTIL_EXPORT void commitItem(
    const StageContext& ctx, RewardPlacementContext& context, RewardPlacementItem& item, MapTileRegion& usedTiles);

}
