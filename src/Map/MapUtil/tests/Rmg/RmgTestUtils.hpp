/*
 * Lets the map generator tests write tile sets as text and read them back. TileGrid owns the
 * tiles; regions() turns a grid of letters into sets of pointers to those tiles, and text() turns
 * such sets back into a grid, both by way of MergedRegion. The sets point into the container, so
 * the TileGrid must outlive them.
 */
#pragma once

#include "Rmg/MapTile.hpp"
#include "Rmg/MergedRegion.hpp"

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Zarovia {

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ZRPos.
inline void PrintTo(const ZRPos& pos, std::ostream* os)
{
    *os << pos.toPrintableString();
}

namespace Testing {

// A tile graph whose regions are written as text grids ('.' is empty).
struct TileGrid {
    MapTileContainer m_container;

    TileGrid(int width, int height, int depth = 1) { m_container.init(width, height, depth); }

    MapTile* at(int x, int y, int z = 0) const { return m_container.find(ZRPos(x, y, z)); }

    // A text shorter than the level is padded with empty cells.
    std::map<char, MapTileRegion> regions(std::string text, int z = 0) const
    {
        MergedRegion merged;
        merged.initFromTileContainer(&m_container, z);
        // std::max keeps a longer text as it is; on a 7 x 5 level a text of 7 letters grows to 35
        // cells.
        text.resize(std::max(text.size(), size_t(m_container.m_width) * size_t(m_container.m_height)), '.');
        merged.load(text, '.');
        return merged.m_regions;
    }
    // The tiles marked with key.
    MapTileRegion region(const std::string& text, char key = 'O') const
    {
        auto all = regions(text);
        auto it  = all.find(key);
        return it == all.end() ? MapTileRegion() : it->second;
    }
    std::string text(const std::map<char, MapTileRegion>& regions, int z = 0) const
    {
        MergedRegion merged;
        merged.initFromTileContainer(&m_container, z);
        merged.m_regions = regions;
        return merged.save('.');
    }
    std::string text(const MapTileRegion& region, char key = 'O') const
    {
        return text(std::map<char, MapTileRegion>{{key, region}});
    }
    std::string text(const std::vector<MapTileRegion>& list) const { return text(MergedRegion::makeRegionsFromList(list)); }
};

template<class List>
std::vector<ZRPos> positions(const List& tiles)
{
    std::vector<ZRPos> result;
    // A null tile becomes (-1, -1, -1), so it shows up in a comparison and is not dereferenced.
    for (const MapTile* tile : tiles)
        result.push_back(tile ? tile->m_pos : ZRPos(-1, -1, -1));
    return result;
}

inline std::vector<ZRPos> xy(std::initializer_list<std::pair<int, int>> list, int z = 0)
{
    std::vector<ZRPos> result;
    for (auto [x, y] : list)
        result.emplace_back(x, y, z);
    return result;
}

}
}
