#include "ZoneDistanceField.hpp"

#include "Rmg/TileZone.hpp"

#include "Logger.hpp"

#include <algorithm>
#include <stdexcept>

namespace Zarovia {

namespace {

int roadCost(RoadType type)
{
    switch (type) {
        case RoadType::Cobblestone: return 20;
        case RoadType::Gravel: return 40;
        case RoadType::Dirt: return 60;
        default: return 80;
    }
}

int costOf(const MoveCosts& costs, MapTile* tile)
{
    auto it = costs.find(tile);
    if (it == costs.end())
        throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

}

MoveCosts makeMoveCosts(const TileZone& zone, bool usableOnly)
{
    MoveCosts            costs;
    const MapTileRegion& base = usableOnly ? zone.m_usableArea.m_innerArea : zone.m_area.m_innerArea;
    for (MapTile* tile : base)
        costs[tile] = s_plainMoveCost;
    for (const auto& [tile, level] : zone.m_roads.m_levels)
        costs[tile] = roadCost(static_cast<RoadType>(level));
    return costs;
}

DistanceField makeDistanceField(
    const MoveCosts& moveCosts, MapTileRegion startTiles, MapTileRegion allowedTiles, int maxDistance, int maxSteps)
{
    std::map<int, std::vector<MapTile*>> queue;
    MapTileRegion                        queued = startTiles;
    MapTileRegion                        closed = startTiles;
    DistanceField                        result;
    if (!startTiles.empty())
        queue[0] = std::vector<MapTile*>(startTiles.begin(), startTiles.end());

    auto expand = [&](MapTile* tile, MapTile* next, int distance, bool diagonal) {
        if (closed.contains(next) || queued.contains(next) || !allowedTiles.contains(next))
            return;
        const int w = std::max(costOf(moveCosts, tile), costOf(moveCosts, next));
        queued.insert(next);
        queue[distance + (diagonal ? w * 141 / 100 : w)].push_back(next);
    };

    for (int step = 0; step < maxSteps && !queue.empty(); ++step) {
        auto                  first    = queue.begin();
        const int             distance = first->first;
        std::vector<MapTile*> bucket   = std::move(first->second);
        queue.erase(first);
        if (maxDistance > 0 && distance > maxDistance)
            continue;

        for (MapTile* tile : bucket) {
            closed.insert(tile);
            queued.erase(tile);
            allowedTiles.erase(tile);
        }
        for (MapTile* tile : bucket)
            for (MapTile* next : tile->m_orthogonalNeighbours)
                expand(tile, next, distance, false);
        for (MapTile* tile : bucket)
            for (MapTile* next : tile->m_diagonalNeighbours)
                expand(tile, next, distance, true);

        std::sort(bucket.begin(), bucket.end());
        result.m_byDistance[distance] = std::move(bucket);
    }

    for (const auto& [distance, bucket] : queue) {
        if (maxDistance > 0 && distance > maxDistance)
            continue;
        result.m_unsettled.insert(FlatSetUnsortedList<MapTile*>(bucket));
    }
    if (!result.m_unsettled.empty())
        Kestrum::Logger(Kestrum::LogLevel::Warning) << "distance field stopped after " << maxSteps << " steps, "
                                                    << result.m_unsettled.size() << " tiles left without a distance";
    return result;
}

}
