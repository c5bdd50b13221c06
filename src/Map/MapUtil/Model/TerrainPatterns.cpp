/*
 * Picks border or centre sprites for a terrain tile by matching its surroundings against a fixed
 * pattern table. For each match, correctTerrainTypes stores the orientation's flips on the tile
 * and calls assignPattern, which picks the sprite block for assignBorder or assignCenter to
 * record. Both finish through setViewBytes, which turns base and counts into the view range.
 * Results are kept only on the tile, so a later match overwrites an earlier one. Offsets and
 * counts come from the tile's terrain record.
 */
#include "Model/TerrainPatterns.hpp"

#include "Records/LibraryTerrain.hpp"
#include "Logger.hpp"

#include <array>
#include <map>
#include <stdexcept>

namespace Zarovia {

namespace {

using Tile       = ZRTileMap::Tile;
using TileView   = ZRTileMap::TileView;
using BorderType = Core::LibraryTerrain::BorderType;

enum class PatternGroup
{
    DirtOrSandBorder = 1,
    MixedBorder      = 3,
    Center           = 4,
    SpecialBorder    = 5,
};

// One table row. Its predicate describes a single orientation; mirrored cases are found by testing
// flipped neighbourhoods, not by adding rows. Row 11 has equal top and bottom halves, so it
// forbids the vertical flip, which would match the same tile twice.
struct TerrainPattern {
    // Key into the terrain's offset and count tables. assignBorder also tests for 11 and 12 by
    // number, so renumbering a row affects both places.
    int32_t      m_id;
    PatternGroup m_group;
    bool         m_flipHorAllowed;
    bool         m_flipVertAllowed;
    // False for the mixed and special rows that need a Dirt corner; a tile whose own terrain is
    // dirt skips them.
    bool         m_dirtAllowed;
    bool (*m_predicate)(const TileNeightbours&, bool sand);
};

using N = TileNeightbours;

// K(c): the corner kind the dirt-or-sand border rows look for.
constexpr bool K(const N::Entry& c, bool sand)
{
    return sand ? c.m_sand : c.m_dirt;
}
constexpr bool S(const N::Entry& c)
{
    return c.m_sand;
}
constexpr bool D(const N::Entry& c)
{
    return c.m_dirt;
}
constexpr bool Q(const N::Entry& c) // Same
{
    // Corner kind is separate from m_sameTerrain: rows 10 and 14 ask for the same corner kinds and
    // differ only in whether the bottom-left or top-right neighbour has the tile's terrain, so
    // they exclude each other within one orientation and kind.
    return c.m_same;
}

using G = PatternGroup;

// clang-format off
const std::array<TerrainPattern, 22> terrainPatterns{{
    {10, G::DirtOrSandBorder, true,  true,  true,  [](const N& n, bool s) { return !n.m_bottomLeft.m_sameTerrain && !n.m_topRight.m_sameTerrain && K(n.m_topLeft, s) && K(n.m_topRight, s) && K(n.m_bottomLeft, s) && Q(n.m_bottomRight); }},
    {14, G::DirtOrSandBorder, true,  true,  true,  [](const N& n, bool s) { return (n.m_bottomLeft.m_sameTerrain || n.m_topRight.m_sameTerrain) && K(n.m_topLeft, s) && K(n.m_topRight, s) && K(n.m_bottomLeft, s) && Q(n.m_bottomRight); }},
    {11, G::DirtOrSandBorder, true,  false, true,  [](const N& n, bool s) { return K(n.m_topLeft, s) && Q(n.m_topRight) && K(n.m_bottomLeft, s) && Q(n.m_bottomRight); }},
    {12, G::DirtOrSandBorder, false, true,  true,  [](const N& n, bool s) { return K(n.m_topLeft, s) && K(n.m_topRight, s) && Q(n.m_bottomLeft) && Q(n.m_bottomRight); }},
    {13, G::DirtOrSandBorder, true,  true,  true,  [](const N& n, bool s) { return Q(n.m_topLeft) && Q(n.m_topRight) && Q(n.m_bottomLeft) && K(n.m_bottomRight, s) && (n.m_right2.m_sameTerrain && n.m_bottom2.m_sameTerrain); }},
    {15, G::DirtOrSandBorder, true,  true,  true,  [](const N& n, bool s) { return Q(n.m_topLeft) && Q(n.m_topRight) && Q(n.m_bottomLeft) && K(n.m_bottomRight, s) && !(n.m_right2.m_sameTerrain && n.m_bottom2.m_sameTerrain); }},
    {20, G::MixedBorder,      false, true,  false, [](const N& n, bool) { return D(n.m_topLeft) && Q(n.m_topRight) && Q(n.m_bottomLeft) && D(n.m_bottomRight); }},
    {21, G::MixedBorder,      true,  true,  false, [](const N& n, bool) { return D(n.m_topLeft) && Q(n.m_topRight) && Q(n.m_bottomLeft) && S(n.m_bottomRight); }},
    {22, G::MixedBorder,      false, true,  true,  [](const N& n, bool) { return S(n.m_topLeft) && Q(n.m_topRight) && Q(n.m_bottomLeft) && S(n.m_bottomRight); }},
    {23, G::MixedBorder,      true,  true,  false, [](const N& n, bool) { return Q(n.m_topLeft) && D(n.m_topRight) && S(n.m_bottomLeft) && D(n.m_bottomRight); }},
    {24, G::MixedBorder,      true,  true,  false, [](const N& n, bool) { return Q(n.m_topLeft) && S(n.m_topRight) && D(n.m_bottomLeft) && D(n.m_bottomRight); }},
    {25, G::MixedBorder,      true,  true,  false, [](const N& n, bool) { return Q(n.m_topLeft) && D(n.m_topRight) && Q(n.m_bottomLeft) && S(n.m_bottomRight); }},
    {26, G::MixedBorder,      true,  true,  false, [](const N& n, bool) { return Q(n.m_topLeft) && Q(n.m_topRight) && D(n.m_bottomLeft) && S(n.m_bottomRight); }},
    {27, G::MixedBorder,      true,  true,  false, [](const N& n, bool) { return Q(n.m_topLeft) && S(n.m_topRight) && D(n.m_bottomLeft) && S(n.m_bottomRight); }},
    {28, G::MixedBorder,      true,  true,  false, [](const N& n, bool) { return Q(n.m_topLeft) && D(n.m_topRight) && S(n.m_bottomLeft) && S(n.m_bottomRight); }},
    {49, G::Center,           false, false, true,  [](const N& n, bool) { return Q(n.m_topLeft) && Q(n.m_topRight) && Q(n.m_bottomLeft) && Q(n.m_bottomRight); }},
    {73, G::SpecialBorder,    false, false, false, [](const N& n, bool) { return D(n.m_topLeft) && D(n.m_topRight) && D(n.m_bottomLeft) && D(n.m_bottomRight); }},
    {74, G::SpecialBorder,    false, false, true,  [](const N& n, bool) { return S(n.m_topLeft) && S(n.m_topRight) && S(n.m_bottomLeft) && S(n.m_bottomRight); }},
    {75, G::SpecialBorder,    true,  true,  false, [](const N& n, bool) { return D(n.m_topLeft) && D(n.m_topRight) && D(n.m_bottomLeft) && S(n.m_bottomRight); }},
    {76, G::SpecialBorder,    true,  true,  false, [](const N& n, bool) { return S(n.m_topLeft) && S(n.m_topRight) && S(n.m_bottomLeft) && D(n.m_bottomRight); }},
    {77, G::SpecialBorder,    true,  true,  false, [](const N& n, bool) { return Q(n.m_topLeft) && S(n.m_topRight) && S(n.m_bottomLeft) && D(n.m_bottomRight); }},
    {78, G::SpecialBorder,    true,  true,  false, [](const N& n, bool) { return Q(n.m_topLeft) && D(n.m_topRight) && D(n.m_bottomLeft) && S(n.m_bottomRight); }},
}};
// clang-format on

// Looks a pattern id up in a count or offset table; a missing id is a data error.
int32_t lookup(const std::map<BorderType, int32_t>& table, int32_t id)
{
    auto it = table.find(static_cast<BorderType>(id));
    if (it == table.end())
        throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

// Sets the view range bytes from the chosen block; arithmetic on the bytes wraps at 256.
void setViewBytes(Tile& tile)
{
    TileView& view = tile.m_terrainView;
    view.m_viewMin = static_cast<uint8_t>(tile.m_viewBase);
    // Base 10, count 8 and clear count 3 give the bytes 10, 12 and 17; with a clear count of 0,
    // mid equals max, here 17.
    view.m_viewMid =
        static_cast<uint8_t>(view.m_viewMin + (tile.m_viewClearCount > 0 ? tile.m_viewClearCount : tile.m_viewCount) - 1);
    view.m_viewMax = static_cast<uint8_t>(view.m_viewMin + tile.m_viewCount - 1);
}

// Places the tile on one pattern's block: the group's base plus the pattern's offset. A negative
// base falls back to the centre sprites, and an id absent from the tables throws from lookup.
void assignBorder(Tile& tile, int32_t base, const Core::LibraryTerrain::BorderCounts& counts, int32_t id, bool rotations)
{
    if (base < 0) {
        assignCenter(tile);
        return;
    }
    tile.m_viewBase  = base + lookup(counts.offsets, id);
    tile.m_viewCount = lookup(counts.counts, id);
    if (rotations) {
        // The terrain has pre-mirrored sprites: the mirroring becomes a choice of block.
        TileView&     view     = tile.m_terrainView;
        // Row 12 allows only the vertical flip, so that flip must count as block 1; the general
        // formula would give 2. Rows that allow both flips use blocks 0 to 3.
        const int32_t rotation = id == 11
            ? int32_t(view.m_recommendedFlipHor)
            : (id == 12 ? int32_t(view.m_recommendedFlipVert)
                        : int32_t(view.m_recommendedFlipHor) + 2 * int32_t(view.m_recommendedFlipVert));
        // With base 20, offset 8, count 4 and both flips set, this gives 28 + 4 * 3 = 40, so the
        // view runs from 40 to 43.
        tile.m_viewBase += tile.m_viewCount * rotation;
        // The chosen block already holds the mirrored sprites; flips left set would mirror them a
        // second time.
        view.m_recommendedFlipHor  = false;
        view.m_recommendedFlipVert = false;
    }
    setViewBytes(tile);
}

void assignPattern(Tile& tile, const TerrainPattern& pattern, bool sandBlock)
{
    const Core::LibraryTerrain* terrain = tile.m_terrain;
    // Settled before the switch, because a null terrain has no offsets to read.
    if (!terrain || pattern.m_group == PatternGroup::Center) {
        assignCenter(tile);
        return;
    }
    const auto& pres = terrain->pres;
    switch (pattern.m_group) {
        case PatternGroup::DirtOrSandBorder:
            assignBorder(tile, sandBlock ? pres.sandBorderTilesOffset : pres.dirtBorderTilesOffset, pres.borderCounts,
                pattern.m_id, pres.hasRotations);
            break;
        case PatternGroup::MixedBorder:
            // Passing false keeps the flips on the tile, even for a terrain with rotations; the
            // special borders do the same.
            assignBorder(tile, pres.mixedBorderTilesOffset, pres.borderMixedCounts, pattern.m_id, false);
            break;
        case PatternGroup::SpecialBorder:
            assignBorder(tile, pres.specialBorderTilesOffset, pres.borderSpecialCounts, pattern.m_id, false);
            break;
        case PatternGroup::Center: break;
    }
}

}

void assignCenter(Tile& tile)
{
    // Without a terrain, base and counts keep their values and only the view bytes are recomputed
    // from them.
    if (const auto* terrain = tile.m_terrain) {
        tile.m_viewBase       = terrain->pres.centerTilesOffset;
        tile.m_viewCount      = terrain->pres.centerTilesCount;
        tile.m_viewClearCount = terrain->pres.centerTilesClearCount;
    }
    setViewBytes(tile);
}

bool correctTerrainTypes(
    Tile& tile, const ZRPos& pos, const std::array<TileNeightbours, 4>& orientations, Core::LibraryTerrainConstPtr dirt)
{
    // One slot per orientation, row and kind, 176 in all, so it cannot overflow; a longer pattern
    // table needs a larger array. Entries from foundCount on are uninitialised.
    std::array<int32_t, 4 * 22 * 2> found;
    size_t                          foundCount = 0;
    const bool                      isDirt     = tile.m_terrain == dirt;
    for (const TileNeightbours& n : orientations) {
        for (const TerrainPattern& pattern : terrainPatterns) {
            if ((n.m_flipHor && !pattern.m_flipHorAllowed) || (n.m_flipVert && !pattern.m_flipVertAllowed)
                || (isDirt && !pattern.m_dirtAllowed))
                continue;
            for (const bool sand : {false, true}) {
                // The other groups' predicates ignore the kind, so a second run would record the
                // same match twice.
                if (sand && pattern.m_group != PatternGroup::DirtOrSandBorder)
                    break;
                if (!pattern.m_predicate(n, sand))
                    continue;
                // Must be stored before assignPattern, since assignBorder reads the flips to
                // choose a block and may clear them.
                tile.m_terrainView.m_recommendedFlipHor  = n.m_flipHor;
                tile.m_terrainView.m_recommendedFlipVert = n.m_flipVert;
                assignPattern(tile, pattern, sand);
                found[foundCount++] = pattern.m_id;
            }
        }
    }
    if (foundCount == 0) {
        assignCenter(tile);
        Kestrum::Logger(Kestrum::LogLevel::Warning)
            << "failed to detect pattern at (" << pos.m_x << "," << pos.m_y << "," << pos.m_z << ")";
        return false;
    }
    if (foundCount > 1) {
        Kestrum::Logger log(Kestrum::LogLevel::Warning);
        if (log) {
            log << "correctTerrainTypes: found [" << foundCount << "] patterns at (" << pos.m_x << "," << pos.m_y << ","
                << pos.m_z << "): ";
            // Ids are listed in match order, so the last one printed is the pattern the tile kept.
            for (size_t i = 0; i < foundCount; ++i)
                log << found[i] << " ";
        }
    }
    return true;
}

}
