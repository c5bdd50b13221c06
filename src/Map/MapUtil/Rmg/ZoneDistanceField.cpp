/*
 * Computes travel distances over map tiles, with roads cheaper than open ground. makeMoveCosts
 * builds the cost table, and makeDistanceField spreads outward from the start tiles, taking the
 * nearest bucket from an ordered queue each time. Per-tile state is kept in flat arrays indexed by
 * tile address, so the tiles must lie in one contiguous array and the regions must be sorted by
 * address.
 */
#include "ZoneDistanceField.hpp"

#include "Rmg/TileZone.hpp"

#include "Logger.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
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

}

// Road tiles are written second, so their cost replaces the plain one. They are added even when
// they lie outside the chosen base area.
MoveCosts makeMoveCosts(const TileZone& zone, bool usableOnly)
{
    MoveCosts            costs;
    const MapTileRegion& base = usableOnly ? zone.m_usableArea.m_innerArea : zone.m_area.m_innerArea;
    for (MapTile* tile : base)
        costs.emplace_hint(costs.end(), tile, s_plainMoveCost);
    for (MapTile* tile : zone.m_roads.m_all)
        costs[tile] = roadCost(static_cast<RoadType>(zone.m_roads.getLevel(tile)));
    return costs;
}

// Start tiles need not be allowed tiles. Each tile the search steps from or onto must have an
// entry in moveCosts, otherwise std::out_of_range is thrown.
DistanceField makeDistanceField(
    const MoveCosts& moveCosts, MapTileRegion startTiles, MapTileRegion allowedTiles, int maxDistance, int maxSteps)
{
    DistanceField result;
    if (startTiles.empty())
        return result;

    // Per tile of the span of the start and allowed tiles: its state and its move cost. Every
    // tile the search steps from or onto lies in that span.
    MapTile* first = startTiles[0];
    MapTile* last  = startTiles[startTiles.size() - 1];
    if (!allowedTiles.empty()) {
        first = std::min(first, allowedTiles[0]);
        last  = std::max(last, allowedTiles[allowedTiles.size() - 1]);
    }
    enum : uint8_t
    {
        Allowed = 1,
        Queued  = 2,
        Closed  = 4,
        HasCost = 8
    };
    const size_t         span = size_t(last - first) + 1;
    std::vector<uint8_t> state(span, 0);
    std::vector<int>     cost(span, 0);
    // Returns span for a tile outside the range. An address below first wraps to a huge unsigned
    // value, so one comparison covers both ends.
    auto                 indexOf = [first, span](const MapTile* tile) {
        const size_t i = (reinterpret_cast<uintptr_t>(tile) - reinterpret_cast<uintptr_t>(first)) / sizeof(MapTile);
        return i < span ? i : span;
    };
    for (MapTile* tile : allowedTiles)
        state[indexOf(tile)] |= Allowed;
    // Marked from the outset, so no neighbour can queue a start tile again.
    for (MapTile* tile : startTiles)
        state[indexOf(tile)] |= Queued | Closed;
    // The map is ordered by tile address, so this visits only the costs inside the span.
    for (auto it = moveCosts.lower_bound(first); it != moveCosts.end() && it->first <= last; ++it) {
        cost[indexOf(it->first)] = it->second;
        state[indexOf(it->first)] |= HasCost;
    }
    auto costOf = [&](MapTile* tile) {
        const size_t i = indexOf(tile);
        if (!(state[i] & HasCost))
            throw std::out_of_range("invalid map<K, T> key");
        return cost[i];
    };

    std::map<int, std::vector<MapTile*>> queue;
    queue[0] = std::vector<MapTile*>(startTiles.begin(), startTiles.end());

    // A tile is queued once, by the first tile that reaches it, and keeps that distance. The
    // dearer of the two tiles sets the cost: from dirt (60) onto plain ground (100) costs 100, or
    // 141 diagonally.
    auto expand = [&](MapTile* tile, MapTile* next, int distance, bool diagonal) {
        const size_t i = indexOf(next);
        // The span test must come first, because state has no element at that index.
        if (i == span || (state[i] & (Queued | Closed)) || !(state[i] & Allowed))
            return;
        const int w = std::max(costOf(tile), costOf(next));
        state[i] |= Queued;
        queue[distance + (diagonal ? w * 141 / 100 : w)].push_back(next);
    };

    // Each bucket taken counts as a step, including those dropped for exceeding maxDistance.
    for (int step = 0; step < maxSteps && !queue.empty(); ++step) {
        auto                  front    = queue.begin();
        const int             distance = front->first;
        std::vector<MapTile*> bucket   = std::move(front->second);
        queue.erase(front);
        if (maxDistance > 0 && distance > maxDistance)
            continue;

        // Closes the whole bucket before any tile expands. HasCost is kept because costOf still
        // needs it for these tiles.
        for (MapTile* tile : bucket)
            state[indexOf(tile)] = uint8_t((state[indexOf(tile)] & HasCost) | Closed);
        // The neighbour fields in the order of the neighbour lists, read without those lists.
        for (MapTile* tile : bucket)
            for (MapTile* next : {tile->m_neighbourL, tile->m_neighbourT, tile->m_neighbourR, tile->m_neighbourB})
                if (next)
                    expand(tile, next, distance, false);
        // Runs after all straight steps of the bucket, so a tile reachable both ways at equal tile
        // costs gets the cheaper straight distance.
        for (MapTile* tile : bucket)
            for (MapTile* next : {tile->m_neighbourTL, tile->m_neighbourTR, tile->m_neighbourBL, tile->m_neighbourBR})
                if (next)
                    expand(tile, next, distance, true);

        std::sort(bucket.begin(), bucket.end());
        result.m_byDistance[distance] = std::move(bucket);
    }

    // Tiles beyond maxDistance were out of reach anyway, so they are not reported as unsettled.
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
