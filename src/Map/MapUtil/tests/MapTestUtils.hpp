/*
 * Builds terrains and blank tile maps for tests. A terrain from makeTerrain can be handed to
 * makeMap by address; makeMap puts that one pointer on every tile, so the terrain must outlive the
 * map.
 */
#pragma once

#include "Model/ZRTileMap.hpp"

#include "Records/LibraryTerrain.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia::Testing {

// A terrain with every sprite block present, its offsets derived as the database does.
inline Core::LibraryTerrain makeTerrain(const std::string& id, Core::LibraryTerrain::TileBase base, bool rotations = false)
{
    Core::LibraryTerrain terrain;
    terrain.id                            = id;
    terrain.tileBase                      = base;
    terrain.pres.dirtBorderTilesOffset    = 0;
    terrain.pres.sandBorderTilesOffset    = 20;
    terrain.pres.mixedBorderTilesOffset   = 40;
    // The blocks follow one another: the 8 center tiles start at 49, so the special borders start
    // at 49 + 8 = 57.
    terrain.pres.centerTilesOffset        = 49;
    terrain.pres.centerTilesCount         = 8;
    terrain.pres.centerTilesClearCount    = 4;
    terrain.pres.specialBorderTilesOffset = 57;
    terrain.pres.hasRotations             = rotations;
    terrain.calculateBorderOffsets();
    return terrain;
}

inline ZRTileMap makeMap(int32_t width, int32_t height, int32_t depth, Core::LibraryTerrainConstPtr terrain = nullptr)
{
    ZRTileMap map;
    map.m_width  = width;
    map.m_height = height;
    map.m_depth  = depth;
    // Sizes m_tiles from the three dimensions, so it has to come after them and before the loop.
    map.updateSize();
    for (auto& tile : map.m_tiles)
        tile.m_terrain = terrain;
    return map;
}

}
