#include "TileZone.hpp"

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
