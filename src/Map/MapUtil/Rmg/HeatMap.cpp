#include "HeatMap.hpp"

#include "Rmg/TileZone.hpp"
#include "Rmg/ZoneDistanceField.hpp"

namespace Zarovia {

void assignHeatSlice(const std::vector<MapTile*>& tiles, TileLevelMap& heatMap, int heat, int maxHeat)
{
    const size_t n     = tiles.size();
    const size_t begin = size_t(heat) * n / size_t(maxHeat);
    const size_t end   = size_t(heat + 1) * n / size_t(maxHeat);
    for (size_t i = begin; i < end; ++i)
        heatMap.setLevel(tiles[i], heat);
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

    std::vector<MapTile*> roadList, spaceList;
    for (const auto& [distance, tiles] : field.m_byDistance) {
        for (MapTile* tile : tiles) {
            zone.m_distances.setLevel(tile, distance);
            (zone.m_roads.contains(tile) ? roadList : spaceList).push_back(tile);
        }
    }

    const int maxHeat = zone.m_rngZone.m_maxHeat;
    for (int heat = 0; heat < maxHeat; ++heat) {
        assignHeatSlice(roadList, zone.m_roadHeat, heat, maxHeat);
        assignHeatSlice(spaceList, zone.m_spaceHeat, heat, maxHeat);
        assignHeatSlice(roadList, zone.m_heat, heat, maxHeat);
        assignHeatSlice(spaceList, zone.m_heat, heat, maxHeat);
    }
}

}
