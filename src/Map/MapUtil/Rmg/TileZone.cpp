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

void TileLevelMap::clear()
{
    m_all.clear();
    m_byLevel.clear();
    m_levels.clear();
}

}
