/*
 * Converts a tile grid into a terrain palette, per-tile byte arrays and position lists for roads
 * and rivers, and back. Packing builds the palette and the tile indexes in a first pass, then
 * fills the view bytes and the layer lists in a second. Unpacking runs its checks on lengths,
 * palette indexes and layers first, so that the writing loops can index without testing. Both
 * directions share one tile order: x runs fastest, then y, then z.
 */
#include "Model/ZRPackedTileMap.hpp"

#include <algorithm>
#include <utility>
#include <stdexcept>
#include <string>

namespace Zarovia {

namespace {

std::string sizeText(const ZRTileMap& tileMap)
{
    return std::to_string(tileMap.m_width) + " x " + std::to_string(tileMap.m_height) + " x " + std::to_string(tileMap.m_depth);
}

// The tile vector must match the sizes, or tile order and positions disagree.
void checkTileCount(const ZRTileMap& tileMap, const char* prefix)
{
    // Comes first because totalSize wraps at 32 bits; within the limits the product is at most 252
    // * 252 * 2 = 127008, so the comparison is exact.
    tileMap.checkSize();
    if (tileMap.m_tiles.size() != tileMap.totalSize())
        throw std::runtime_error(std::string(prefix) + "the tile map holds " + std::to_string(tileMap.m_tiles.size())
            + " tiles, its sizes " + sizeText(tileMap) + " need " + std::to_string(tileMap.totalSize()));
}

// Grows all four lists together, so that entry j of each describes the same tile. Of the view only
// the drawn sprite and its flips are kept.
template<class Type>
void appendLayer(ZRPackedTileMap::Layer<Type>& layer, const ZRPos& pos, const ZRTileMap::TileView& view)
{
    layer.m_tiles.push_back(pos);
    layer.m_views.push_back(view.m_view);
    layer.m_flipHor.push_back(view.m_flipHor ? 1 : 0);
    layer.m_flipVert.push_back(view.m_flipVert ? 1 : 0);
}

constexpr const char* s_packError   = "Cannot pack the tile map: ";
constexpr const char* s_unpackError = "Invalid packed tile map: ";

template<class Type>
void checkLayers(
    const std::vector<ZRPackedTileMap::Layer<Type>>& layers, const char* key, int32_t maxType, const ZRTileMap& tileMap)
{
    for (size_t j = 0; j < layers.size(); ++j) {
        const auto&       layer = layers[j];
        const std::string entry = std::string(s_unpackError) + "\"" + key + "\" entry " + std::to_string(j) + " ";
        // Compared as a number, since the enum can hold a value without a name. Invalid (-1) is
        // refused, None (0) passes.
        const int32_t     type  = static_cast<int32_t>(layer.m_type);
        if (type < 0 || type > maxType)
            throw std::runtime_error(entry + "has the unknown type " + std::to_string(type));
        const size_t count = layer.m_tiles.size();
        // The positions set the expected length; unpackToMap reads the three byte lists at the
        // same index j.
        for (const auto& [name, list] : {std::pair{"views", &layer.m_views}, std::pair{"flipHor", &layer.m_flipHor},
                 std::pair{"flipVert", &layer.m_flipVert}}) {
            if (list->size() != count)
                throw std::runtime_error(entry + "lists " + std::to_string(count) + " tiles but " + std::to_string(list->size())
                    + " \"" + name + "\"");
        }
        for (const ZRPos& pos : layer.m_tiles) {
            // inBounds covers only x and y, so the level is tested here. ZRTileMap::get does no
            // check: x equal to the width on row 0 would reach the first tile of row 1.
            if (!tileMap.inBounds(pos.m_x, pos.m_y) || pos.m_z < 0 || pos.m_z >= tileMap.m_depth)
                throw std::runtime_error(
                    entry + "has the position " + pos.toPrintableString() + " outside the " + sizeText(tileMap) + " map");
        }
    }
}

}

void ZRPackedTileMap::packFromMap(const ZRTileMap& tileMap)
{
    checkTileCount(tileMap, s_packError);
    const size_t count = tileMap.m_tiles.size();

    // Built from nothing, so that what this form held before (a loaded map's layers) never stays;
    // a refused map leaves it unchanged.
    ZRPackedTileMap              packed;
    // Remembers the last palette lookup, so a run of equal terrains costs one linear search.
    Core::LibraryTerrainConstPtr lastTerrain = nullptr;
    size_t                       lastIndex   = 0;
    packed.m_tileTerrianIndexes.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const ZRTileMap::Tile& tile  = tileMap.m_tiles[i];
        const int32_t          road  = static_cast<int32_t>(tile.m_roadType);
        const int32_t          river = static_cast<int32_t>(tile.m_riverType);
        // The second pass uses type - 1 as a subscript, so a type without an entry must stop here.
        if (road < 0 || road > s_roadTypeCount || river < 0 || river > s_riverTypeCount) {
            // Reverses (z * height + y) * width + x: on a 10 x 5 map, tile 67 gives x = 7, y = 6 %
            // 5 = 1 and z = 67 / 50 = 1. The divisors are not zero, as a map with a zero side has
            // no tiles to loop over.
            const int32_t x = static_cast<int32_t>(i % size_t(tileMap.m_width));
            const int32_t y = static_cast<int32_t>((i / size_t(tileMap.m_width)) % size_t(tileMap.m_height));
            const int32_t z = static_cast<int32_t>(i / (size_t(tileMap.m_width) * size_t(tileMap.m_height)));
            throw std::runtime_error(std::string(s_packError) + "the tile " + ZRPos(x, y, z).toPrintableString()
                + " has the road type " + std::to_string(road) + " and the river type " + std::to_string(river));
        }
        auto& terrains = packed.m_terrains;
        // The first tile always needs a lookup: with a null terrain it would equal the initial
        // lastTerrain and take index 0 of an empty palette.
        if (i == 0 || tile.m_terrain != lastTerrain) {
            // For a new terrain find returns end(), so lastIndex is already the index of the entry
            // pushed next.
            lastIndex = size_t(std::find(terrains.begin(), terrains.end(), tile.m_terrain) - terrains.begin());
            if (lastIndex == terrains.size())
                terrains.push_back(tile.m_terrain);
            // Index 255 is the last that fits a byte; the 257th distinct terrain gets 256 and
            // throws.
            if (lastIndex >= s_maxTerrains)
                throw std::runtime_error(std::string(s_packError) + "it holds more than " + std::to_string(s_maxTerrains)
                    + " terrains, the packed form indexes them by one byte");
            lastTerrain = tile.m_terrain;
        }
        packed.m_tileTerrianIndexes[i] = static_cast<uint8_t>(lastIndex);
    }

    packed.m_tileViews.resize(count);
    packed.m_terrainFlipHor.resize(count);
    packed.m_terrainFlipVert.resize(count);
    packed.m_coastal.resize(count);
    // Every type gets an entry at index type - 1, even when no tile carries it: Water (1) is entry
    // 0, Lava (4) entry 3.
    packed.m_rivers.resize(s_riverTypeCount);
    packed.m_roads.resize(s_roadTypeCount);
    for (int32_t t = 0; t < s_riverTypeCount; ++t)
        packed.m_rivers[size_t(t)].m_type = static_cast<RiverType>(t + 1);
    for (int32_t t = 0; t < s_roadTypeCount; ++t)
        packed.m_roads[size_t(t)].m_type = static_cast<RoadType>(t + 1);

    // Counts along with the three loops, which follow the storage order, so each layer lists its
    // positions in tile order.
    size_t i = 0;
    for (int32_t z = 0; z < tileMap.m_depth; ++z) {
        for (int32_t y = 0; y < tileMap.m_height; ++y) {
            for (int32_t x = 0; x < tileMap.m_width; ++x, ++i) {
                const ZRTileMap::Tile& tile = tileMap.m_tiles[i];
                packed.m_tileViews[i]       = tile.m_terrainView.m_view;
                packed.m_terrainFlipHor[i]  = tile.m_terrainView.m_flipHor ? 1 : 0;
                packed.m_terrainFlipVert[i] = tile.m_terrainView.m_flipVert ? 1 : 0;
                packed.m_coastal[i]         = tile.m_coastal ? 1 : 0;
                if (tile.m_roadType != RoadType::None)
                    appendLayer(packed.m_roads[size_t(tile.m_roadType) - 1], ZRPos(x, y, z), tile.m_roadView);
                if (tile.m_riverType != RiverType::None)
                    appendLayer(packed.m_rivers[size_t(tile.m_riverType) - 1], ZRPos(x, y, z), tile.m_riverView);
            }
        }
    }
    *this = std::move(packed);
}

void ZRPackedTileMap::unpackToMap(ZRTileMap& tileMap) const
{
    // Tested before the sizes, so an empty form is accepted for any map.
    if (m_tileTerrianIndexes.empty())
        return;

    // Everything is checked before the first tile changes.
    checkTileCount(tileMap, s_unpackError);
    const size_t count = tileMap.m_tiles.size();
    for (const auto& [name, list] : {std::pair{"tileTerrianIndexes", &m_tileTerrianIndexes}, std::pair{"tileViews", &m_tileViews},
             std::pair{"terrainFlipHor", &m_terrainFlipHor}, std::pair{"terrainFlipVert", &m_terrainFlipVert},
             std::pair{"coastal", &m_coastal}}) {
        if (list->size() != count)
            throw std::runtime_error(std::string(s_unpackError) + "\"" + name + "\" has " + std::to_string(list->size())
                + " entries, the " + sizeText(tileMap) + " map has " + std::to_string(count) + " tiles");
    }
    for (size_t i = 0; i < count; ++i) {
        // With an empty palette every index fails, as none is below 0.
        if (m_tileTerrianIndexes[i] >= m_terrains.size())
            throw std::runtime_error(std::string(s_unpackError) + "tile " + std::to_string(i) + " has the terrain index "
                + std::to_string(m_tileTerrianIndexes[i]) + ", \"terrains\" has " + std::to_string(m_terrains.size())
                + " entries");
    }
    checkLayers(m_roads, "roads", s_roadTypeCount, tileMap);
    checkLayers(m_rivers, "rivers", s_riverTypeCount, tileMap);

    for (size_t i = 0; i < count; ++i) {
        ZRTileMap::Tile& tile         = tileMap.m_tiles[i];
        tile.m_terrain                = m_terrains[m_tileTerrianIndexes[i]];
        tile.m_terrainView.m_view     = m_tileViews[i];
        tile.m_terrainView.m_flipHor  = m_terrainFlipHor[i] != 0;
        tile.m_terrainView.m_flipVert = m_terrainFlipVert[i] != 0;
        tile.m_coastal                = m_coastal[i] != 0;
    }
    // The entry's m_type decides the road, not its place in the list; if two entries name the same
    // position, the later one wins.
    for (const Road& road : m_roads) {
        for (size_t j = 0; j < road.m_tiles.size(); ++j) {
            ZRTileMap::Tile& tile      = tileMap.get(road.m_tiles[j]);
            tile.m_roadType            = road.m_type;
            tile.m_roadView.m_view     = road.m_views[j];
            tile.m_roadView.m_flipHor  = road.m_flipHor[j] != 0;
            tile.m_roadView.m_flipVert = road.m_flipVert[j] != 0;
        }
    }
    for (const River& river : m_rivers) {
        for (size_t j = 0; j < river.m_tiles.size(); ++j) {
            ZRTileMap::Tile& tile       = tileMap.get(river.m_tiles[j]);
            tile.m_riverType            = river.m_type;
            tile.m_riverView.m_view     = river.m_views[j];
            tile.m_riverView.m_flipHor  = river.m_flipHor[j] != 0;
            tile.m_riverView.m_flipVert = river.m_flipVert[j] != 0;
        }
    }
}

}
