/*
 * Gives every zone a target area in tiles, splits the map by k-means and corrects the split until
 * the sizes are close to the targets. Each round compares the placed sizes with the targets,
 * adjusts the area hints in the shared settings and splits again. Only the last split is written
 * to the zones and their tiles. Settings and parts are both indexed by m_index, not by the
 * position in the vector.
 */
#include "ZoneAreas.hpp"

#include "Model/ZRMap.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Rmg/MapTileRegionSegmentation.hpp"
#include "Rmg/TileZone.hpp"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>

namespace Zarovia {

namespace {

// A zone may have no such record; the log then shows an empty id.
template<class Record>
std::string recordId(const Record* record)
{
    return record ? record->id : std::string();
}

}

// Each zone needs a start tile on an existing level and its own m_index below zones.size(). Tiles
// keep pointers to the vector's elements, so the vector must stay in place afterwards.
void makeZoneAreas(const StageContext& context, std::vector<TileZone>& zones)
{
    std::ostream& log = *context.m_log;

    // Levels are not linked, so each level is shared among the zones that start on it.
    const int            depth = std::max(context.m_tileContainer->m_depth, 1);
    std::vector<int64_t> levelRelative(size_t(depth), 0);
    int64_t              totalRelative = 0;
    for (const TileZone& zone : zones) {
        levelRelative[size_t(zone.m_startTile->m_pos.m_z)] += zone.m_relativeArea;
        totalRelative += zone.m_relativeArea;
    }
    if (totalRelative == 0)
        throw std::runtime_error("Total relative area can't be zero");
    // Also guards the division below, whose divisor is the sum for the zone's level.
    for (int z = 0; z < depth; ++z)
        if (levelRelative[size_t(z)] == 0)
            throw std::runtime_error("No zone starts on map level " + std::to_string(z));

    // Tiles of one level only. On a 100 x 100 level, zones with relative areas 1 and 3 get targets
    // of 2500 and 7500.
    const int64_t total = int64_t(context.m_map->m_tileMap.m_width) * context.m_map->m_tileMap.m_height;

    KMeansSegmentationSettings settings;
    settings.m_items.resize(zones.size());
    for (TileZone& zone : zones) {
        zone.m_absoluteArea   = total * zone.m_relativeArea / levelRelative[size_t(zone.m_startTile->m_pos.m_z)];
        // The square root of the area in thousandths of a tile: 2500 tiles give 50000, logged as
        // 50.
        zone.m_absoluteRadius = intSqrt(zone.m_absoluteArea * 1000000);
        log << context.m_indent << "zone [" << zone.m_id << "] area=" << zone.m_absoluteArea
            << ", radius=" << zone.m_absoluteRadius / 1000.0 << ", startTile=" << zone.m_startTile->toPrintableString()
            << ", townFaction=" << recordId(zone.m_mainTownFaction) << ", rewardFaction=" << recordId(zone.m_rewardsFaction)
            << ", terrain=" << recordId(zone.m_terrain) << ", zoneGuardPercent=" << zone.m_rngZone.m_zoneGuardPercent << "\n";
        // A very small share can round down to zero, and the target is a divisor in the refinement
        // below.
        if (zone.m_absoluteArea <= 0)
            throw std::runtime_error("Zone '" + zone.m_id + "' has no area target!");

        auto& item             = settings.m_items[size_t(zone.m_index)];
        item.m_initialCentroid = zone.m_startTile;
        item.m_areaHint        = size_t(zone.m_absoluteArea);
        item.m_farWeight       = 3;
        item.m_nearWeight      = 2;
        item.m_attractorTile   = zone.m_startTile;
        item.m_attractorWeight = 2 * zone.m_absoluteArea;
    }

    const KMeansRegion         all(context.m_tileContainer->m_all);
    std::vector<MapTileRegion> parts = all.split(settings, 1);
    // Later splits start from these centroids, while the attractor stays on the start tile. From
    // here on only the area hints change.
    for (TileZone& zone : zones)
        settings.m_items[size_t(zone.m_index)].m_initialCentroid = parts[size_t(zone.m_index)].makeCentroid(true);

    for (int step = 0; step < 10; ++step) {
        bool success = true;
        for (TileZone& zone : zones) {
            auto&         item     = settings.m_items[size_t(zone.m_index)];
            const int64_t target   = zone.m_absoluteArea;
            const int64_t placed   = int64_t(parts[size_t(zone.m_index)].size());
            const int64_t previous = int64_t(item.m_areaHint);
            // Corrects the hint by the error in radius: with radii of 50000 for the target, 50000
            // for the previous hint and 45000 for the placed area, the next radius is 55000.
            int64_t       r        = MapTileRegionSegmentation::getRadiusPromille(target)
                + MapTileRegionSegmentation::getRadiusPromille(previous) - MapTileRegionSegmentation::getRadiusPromille(placed);
            // A zone that was placed far too large could otherwise get a zero or negative radius.
            r                     = std::max(r, int64_t(100));
            const int64_t next    = MapTileRegionSegmentation::getArea(r);
            const int64_t diff    = std::abs(placed - target);
            const int64_t percent = diff * 100 / target;
            item.m_areaHint       = size_t(std::max(int64_t(1), next));
            // Both limits must be exceeded. A target of 100 with 90 placed passes, as the
            // difference is only 10; a target of 2500 with 2350 placed fails at 150 tiles and 6
            // percent.
            if (diff > 10 && percent > 5)
                success = false;
            if (context.m_extraLogging)
                log << context.m_indent << "refine step # " << step << " [" << zone.m_id << "]: "
                    << "int. S=" << target << ", prev S=" << previous << ", placed S=" << placed << ", next S=" << next
                    << ", next r=" << r << ", next W=" << item.m_farWeight << " diff=" << diff << " (" << percent << " %)\n";
        }
        if (success) {
            log << context.m_indent << "Finished area refinement successfully, no deficit in areas! \n";
            break;
        }
        if (context.m_extraLogging)
            log << "\n";
        // After the last step this split is used as it is, without another size check.
        parts = all.split(settings, 100);
    }

    for (TileZone& zone : zones) {
        zone.m_area.m_innerArea = parts[size_t(zone.m_index)];
        // Must follow the assignment of the inner area, from which the edge is built.
        zone.m_area.makeEdgeFromInnerArea();
        for (MapTile* tile : zone.m_area.m_innerArea)
            tile->m_zone = &zone;
        zone.m_centroid = zone.m_area.m_innerArea.makeCentroid(true);
        // Positive when the zone ended up smaller than its target.
        log << context.m_indent << "zone [" << zone.m_id
            << "] areaDeficit=" << (zone.m_absoluteArea - int64_t(zone.m_area.m_innerArea.size())) << "\n";
    }
}

}
