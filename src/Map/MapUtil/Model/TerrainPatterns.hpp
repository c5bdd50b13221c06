#pragma once

#include "ZRMapUtilExport.hpp"
#include "Model/ZRTileMap.hpp"

#include <array>

namespace Zarovia {

// The neighbourhood of one tile in one orientation, as the terrain patterns see it.
struct TileNeightbours {
    struct Entry {
        bool m_sand        = false; // corner kind Sand
        bool m_dirt        = false; // corner kind Dirt
        bool m_same        = false; // corner kind Same
        bool m_sameTerrain = false; // that neighbour has the tile's terrain
    };
    Entry m_topLeft, m_topRight, m_bottomLeft, m_bottomRight; // corners, with the diagonal neighbours
    Entry m_top, m_left, m_right, m_bottom;                   // side neighbours at distance 1
    Entry m_top2, m_left2, m_right2, m_bottom2;               // side neighbours at distance 2
    bool  m_coastal  = false;
    bool  m_flipHor  = false; // the orientation this description stands for
    bool  m_flipVert = false;
};

// Gives the tile the centre sprites of its terrain (none without a terrain).
void assignCenter(ZRTileMap::Tile& tile);

// Matches the four orientations of one tile (plain, vertical, horizontal, both flips) against the
// pattern table and assigns the view range of every match, the last one winning. No match gives
// the centre sprites and a warning (false); several matches log them as a warning.
ZRMAPUTIL_EXPORT bool correctTerrainTypes(ZRTileMap::Tile& tile, const ZRPos& pos,
    const std::array<TileNeightbours, 4>& orientations, Core::LibraryTerrainConstPtr dirt);

}
