/*
 * Ranks a zone's tiles by travel distance from its towns, or from exits or the centroid where
 * there are none, and spreads them over heat levels. makeHeatMap runs a distance field from the
 * start tiles, splits the reached tiles into roads and open space in order of distance, and lets
 * assignHeatSlice cut each list into equal shares.
 */
#include "HeatMap.hpp"

#include "Rmg/TileZone.hpp"
#include "Rmg/ZoneDistanceField.hpp"

namespace Zarovia {

// Neighbouring slices share a bound, so no tile is lost or taken twice. With 10 tiles and maxHeat
// 4 the bounds are 0, 2, 5, 7 and 10, giving slices of 2, 3, 2 and 3; with fewer tiles than levels
// some slices are empty.
void assignHeatSlice(const std::vector<MapTile*>& tiles, std::vector<std::pair<MapTile*, int>>& levels, int heat, int maxHeat)
{
    const size_t n     = tiles.size();
    const size_t begin = size_t(heat) * n / size_t(maxHeat);
    const size_t end   = size_t(heat + 1) * n / size_t(maxHeat);
    for (size_t i = begin; i < end; ++i)
        levels.emplace_back(tiles[i], heat);
}

void makeHeatMap(const StageContext&, TileZone& zone)
{
    MoveCosts costs = makeMoveCosts(zone, true);

    const int     towns = static_cast<int>(ZRRngConnectionPath::Road::Towns);
    const int     exits = static_cast<int>(ZRRngConnectionPath::Road::Exits);
    MapTileRegion start = zone.m_roadNodes.level(towns).unionWith(zone.m_townMids);
    if (start.empty())
        start = zone.m_roadNodes.level(exits);
    if (start.empty() && zone.m_centroid)
        start.insert(zone.m_centroid);

    // An exit node lies outside the usable area; when the road cleanup took its road tile it has
    // no cost yet and is stepped from as a plain tile.
    for (MapTile* tile : start)
        costs.emplace(tile, s_plainMoveCost);

    MapTileRegion allowed = zone.m_usableArea.m_innerArea.diffWith(start);

    const DistanceField field = makeDistanceField(costs, start, std::move(allowed), 0, 10000);

    std::vector<MapTile*>                 roadList, spaceList;
    std::vector<std::pair<MapTile*, int>> distances;
    for (const auto& [distance, tiles] : field.m_byDistance) {
        for (MapTile* tile : tiles) {
            distances.emplace_back(tile, distance);
            (zone.m_roads.contains(tile) ? roadList : spaceList).push_back(tile);
        }
    }
    zone.m_distances.setLevels(distances);

    const int                             maxHeat = zone.m_rngZone.m_maxHeat;
    std::vector<std::pair<MapTile*, int>> roadHeat, spaceHeat, heat;
    // Roads and space are ranked separately, so each spans the heat range on its own. A maxHeat of
    // 0 skips the loop and with it the division by maxHeat.
    for (int level = 0; level < maxHeat; ++level) {
        assignHeatSlice(roadList, roadHeat, level, maxHeat);
        assignHeatSlice(spaceList, spaceHeat, level, maxHeat);
        assignHeatSlice(roadList, heat, level, maxHeat);
        assignHeatSlice(spaceList, heat, level, maxHeat);
    }
    zone.m_roadHeat.setLevels(roadHeat);
    zone.m_spaceHeat.setLevels(spaceHeat);
    zone.m_heat.setLevels(heat);
}

}
