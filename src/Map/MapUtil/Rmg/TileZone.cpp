#include "TileZone.hpp"

#include <algorithm>

namespace Zarovia {

void TileLevelMap::setLevel(MapTile* tile, int level)
{
    m_all.insert(tile);
    auto it = m_levels.find(tile);
    if (it != m_levels.end()) {
        if (it->second == level)
            return;
        m_byLevel[it->second].erase(tile);
        it->second = level;
    } else {
        m_levels[tile] = level;
    }
    m_byLevel[level].insert(tile);
}

void TileLevelMap::setLevels(const std::vector<std::pair<MapTile*, int>>& entries)
{
    std::vector<std::pair<MapTile*, int>> sorted = entries;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool distinct = std::adjacent_find(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.first == b.first;
    }) == sorted.end();
    if (!m_all.empty() || !distinct) {
        for (const auto& [tile, level] : entries)
            setLevel(tile, level);
        return;
    }
    FlatSetSortedList<MapTile*>                all;
    std::map<int, FlatSetSortedList<MapTile*>> groups;
    all.reserve(sorted.size());
    for (const auto& [tile, level] : sorted) {
        all.push_back(tile);
        groups[level].push_back(tile);
        m_levels.emplace_hint(m_levels.end(), tile, level);
    }
    m_all = MapTileRegion(std::move(all));
    for (auto& [level, tiles] : groups)
        m_byLevel[level] = MapTileRegion(std::move(tiles));
}

int TileLevelMap::getLevel(MapTile* tile) const
{
    auto it = m_levels.find(tile);
    return it == m_levels.end() ? -1 : it->second;
}

void TileLevelMap::erase(MapTile* tile)
{
    auto it = m_levels.find(tile);
    if (it == m_levels.end())
        return;
    m_byLevel[it->second].erase(tile);
    m_levels.erase(it);
    m_all.erase(tile);
}

MapTileRegion TileLevelMap::tilesAbove(int level) const
{
    MapTileRegion result;
    for (auto it = m_byLevel.upper_bound(level); it != m_byLevel.end(); ++it)
        result.insert(it->second);
    return result;
}

void TileLevelMap::clear()
{
    m_all.clear();
    m_byLevel.clear();
    m_levels.clear();
}

}
