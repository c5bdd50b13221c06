/*
 * Works out which picture each map tile shows for its terrain, road and river, and how that
 * picture is flipped. determineViewRotation comes first: it requires a terrain on each tile, then
 * stores a range of views and a recommended flip per layer. Terrain is matched through corner
 * kinds and neighbour patterns, roads and rivers through small tables of connection shapes.
 * makeRecommendedRotation then copies the recommended flips into the effective ones, and
 * makeRngView draws one concrete view from each stored range. Both read what the determine step
 * left in the tiles, so they have to run after it.
 */
#include "Model/TerrainPatterns.hpp"
#include "Model/ZRTileMap.hpp"

#include "IRandomGenerator.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Logger.hpp"

#include <array>
#include <stdexcept>
#include <vector>

namespace Zarovia {

namespace {

using Tile       = ZRTileMap::Tile;
using TileView   = ZRTileMap::TileView;
using CornerKind = ZRTileMap::CornerKind;

// Writes all three flags, so an entry that is set again keeps nothing of its former kind.
// m_sameTerrain is left alone, and the caller fills it in separately.
void setCorner(TileNeightbours::Entry& entry, CornerKind kind)
{
    entry.m_sand = kind == CornerKind::Sand;
    entry.m_dirt = kind == CornerKind::Dirt;
    entry.m_same = kind == CornerKind::Same;
}

// Mirrors top and bottom. The values are read from n and not from r, since r is already partly
// overwritten while the pairs are swapped. Left, right and the flags of the whole neighbourhood
// come over unchanged with the initial copy.
TileNeightbours flipVert(const TileNeightbours& n)
{
    TileNeightbours r = n;
    r.m_topLeft       = n.m_bottomLeft;
    r.m_bottomLeft    = n.m_topLeft;
    r.m_topRight      = n.m_bottomRight;
    r.m_bottomRight   = n.m_topRight;
    r.m_top           = n.m_bottom;
    r.m_bottom        = n.m_top;
    r.m_top2          = n.m_bottom2;
    r.m_bottom2       = n.m_top2;
    return r;
}

// The left and right counterpart of flipVert. Applying both gives the neighbourhood turned by 180
// degrees, whichever of the two runs first.
TileNeightbours flipHor(const TileNeightbours& n)
{
    TileNeightbours r = n;
    r.m_topLeft       = n.m_topRight;
    r.m_topRight      = n.m_topLeft;
    r.m_bottomLeft    = n.m_bottomRight;
    r.m_bottomRight   = n.m_bottomLeft;
    r.m_left          = n.m_right;
    r.m_right         = n.m_left;
    r.m_left2         = n.m_right2;
    r.m_right2        = n.m_left2;
    return r;
}

// Connection shapes of the road and river passes, given for the plain orientation.
struct LayerShape {
    // Shapes of a lower pass win over those of a higher one, even if the higher one would fit in
    // an earlier orientation.
    int8_t  m_pass;
    bool    m_right, m_left, m_up, m_down;
    bool    m_needDiagonal; // road at the upper right or lower left as well
    // Replaces the flips of the matching orientation with a fixed result: not flipped
    // horizontally, flipped vertically.
    bool    m_forceFlipVert;
    // Both ends belong to the range. Equal ends mean one fixed view, which is taken without a
    // random draw.
    uint8_t m_viewMin, m_viewMax;
};

// clang-format off
constexpr std::array<LayerShape, 10> s_roadShapes{{
    {0, true,  false, false, true,  true,  false, 2,  5},
    {1, true,  true,  true,  true,  false, false, 16, 16},
    {1, true,  true,  false, true,  false, false, 8,  9},
    {1, true,  true,  false, false, false, false, 12, 13},
    {1, true,  false, true,  true,  false, false, 6,  7},
    {1, true,  false, false, true,  false, false, 0,  1},
    {1, false, false, true,  true,  false, false, 10, 11},
    {2, true,  false, false, false, false, false, 15, 15},
    {2, false, false, false, true,  false, false, 14, 14},
    {2, false, false, false, false, false, true,  14, 14},
}};

// River ends reuse the views of straight pieces: 11 and 12 for a single neighbour at the side, 9
// and 10 for a single one above or below. No row covers a tile without connections, so that case
// falls through to the default at the end of chooseShape.
constexpr std::array<LayerShape, 10> s_riverShapes{{
    {0, true,  true,  true,  true,  false, false, 4,  4},
    {0, true,  true,  false, true,  false, false, 5,  6},
    {0, true,  true,  false, false, false, false, 11, 12},
    {0, true,  false, true,  true,  false, false, 7,  8},
    {0, true,  false, false, true,  false, false, 0,  3},
    {0, false, false, true,  true,  false, false, 9,  10},
    {1, true,  false, false, false, false, false, 11, 12},
    {1, false, true,  false, false, false, false, 11, 12},
    {1, false, false, true,  false, false, false, 9,  10},
    {1, false, false, false, true,  false, false, 9,  10},
}};
// clang-format on

constexpr std::array<std::pair<bool, bool>, 4> s_orientations{{{false, false}, {false, true}, {true, false}, {true, true}}};

// Chooses the shape of one road or river tile: pass by pass, orientation by orientation, the
// first shape that fits. `connects(x, y)` tells whether the tile at (x, y) joins this one.
template<class Connects>
void chooseShape(
    TileView& view, int32_t x, int32_t y, const LayerShape* shapes, size_t shapeCount, int32_t passes, Connects connects)
{
    // The pass is the outer loop so that the four orientations are tried for one pass before the
    // next pass begins. A road corner thus gets views 2 to 5 if a diagonal neighbour also has a
    // road, and only otherwise the plain corner views 0 and 1 of pass 1.
    for (int32_t pass = 0; pass < passes; ++pass) {
        for (const auto& [fh, fv] : s_orientations) {
            // A flipped orientation looks at the mirrored neighbours instead of mirroring the
            // table. For a road whose only neighbour is on the left, sx = -1 makes that neighbour
            // count as right, so the row with view 15 matches and a horizontal flip is
            // recommended.
            const int32_t sx = fh ? -1 : 1, sy = fv ? -1 : 1;
            const bool    right = connects(x + sx, y), left = connects(x - sx, y);
            const bool    up = connects(x, y - sy), down = connects(x, y + sy);
            for (size_t i = 0; i < shapeCount; ++i) {
                const LayerShape& shape = shapes[i];
                // The four sides must match exactly, so a side that connects but is not in the
                // shape rules it out just as a lacking one does.
                if (shape.m_pass != pass || shape.m_right != right || shape.m_left != left || shape.m_up != up
                    || shape.m_down != down)
                    continue;
                // One of the two diagonals beside the corner is enough. They are mirrored along
                // with the sides, so in the plain orientation they are upper right and lower left,
                // and with one flip upper left and lower right.
                if (shape.m_needDiagonal && !connects(x + sx, y - sy) && !connects(x - sx, y + sy))
                    continue;
                view.m_viewMin             = shape.m_viewMin;
                view.m_viewMax             = shape.m_viewMax;
                view.m_recommendedFlipHor  = shape.m_forceFlipVert ? false : fh;
                view.m_recommendedFlipVert = shape.m_forceFlipVert ? true : fv;
                return;
            }
        }
    }
    // Reached by a river tile that joins no neighbour. The road table has a shape for each
    // combination of sides, including none at all, so roads do not get here.
    view.m_viewMin             = 9;
    view.m_viewMax             = 10;
    view.m_recommendedFlipHor  = false;
    view.m_recommendedFlipVert = false;
}

// A range of one view uses up no random number, so adding a draw here would shift the results of
// everything drawn after it from the same generator.
void drawLayerView(TileView& view, Core::IRandomGenerator* rng)
{
    view.m_view = view.m_viewMin == view.m_viewMax
        ? view.m_viewMin
        : static_cast<uint8_t>(view.m_viewMin + rng->genSmall(view.m_viewMax - view.m_viewMin));
}

}

void ZRTileMap::determineViewRotation(const Core::IGameDatabase* database)
{
    const auto* terrains = database->terrains();
    // Terrains are compared by pointer from here on, so these records have to come from the same
    // database as the terrains stored in the tiles.
    const auto* dirt     = terrains->find("sod.terrain.dirt");
    const auto* sand     = terrains->find("sod.terrain.sand");
    const auto* water    = terrains->find("sod.terrain.water");

    // The whole map is scanned before throwing, so that the log names each tile without terrain
    // and not just the first one.
    bool missing = false;
    for (int32_t z = 0; z < m_depth; ++z) {
        for (int32_t y = 0; y < m_height; ++y) {
            for (int32_t x = 0; x < m_width; ++x) {
                if (!get(x, y, z).m_terrain) {
                    Kestrum::Logger(Kestrum::LogLevel::Error) << "No terrain at: " << ZRPos(x, y, z).toPrintableString();
                    missing = true;
                }
            }
        }
    }
    if (missing)
        throw std::runtime_error("some terrain tiles are missing");

    determineTerrainViewRotation(dirt, sand, water);
    determineRoadViewRotation();
    determineRiverViewRotation();
}

// Works in two sweeps: the first settles the four corner kinds of each tile on the map, and only
// then does the second build the neighbourhoods and match them against the terrain patterns.
void ZRTileMap::determineTerrainViewRotation(
    Core::LibraryTerrainConstPtr dirt, Core::LibraryTerrainConstPtr sand, Core::LibraryTerrainConstPtr water)
{
    for (Tile& tile : m_tiles)
        tile.m_cornerKinds = {};

    // Top left, top right, bottom left, bottom right. The second sweep reads m_cornerKinds by
    // these positions, so the order must stay the same in both places.
    static constexpr std::array<std::pair<int32_t, int32_t>, 4> corners{{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};
    auto isSandBase = [](const Tile& t) { return t.m_terrain && t.m_terrain->tileBase == Core::LibraryTerrain::TileBase::Sand; };

    for (int32_t z = 0; z < m_depth; ++z) {
        for (int32_t y = 0; y < m_height; ++y) {
            for (int32_t x = 0; x < m_width; ++x) {
                Tile&                        tile = get(x, y, z);
                Core::LibraryTerrainConstPtr t    = tile.m_terrain;
                for (size_t c = 0; c < corners.size(); ++c) {
                    const auto [dx, dy] = corners[c];
                    const Tile& h       = getNeighbour(x, dx, y, 0, z);
                    const Tile& v       = getNeighbour(x, 0, y, dy, z);
                    const Tile& d       = getNeighbour(x, dx, y, dy, z);
                    CornerKind  kind    = CornerKind::Dirt;
                    // A corner is judged by the three tiles that touch it. It is Same if they
                    // share this tile's terrain, and on a sand tile in any case. Otherwise a sand
                    // base on any of the four tiles, this one included, makes it Sand. What
                    // remains is a transition to Dirt, except on a dirt tile, which needs none and
                    // stays Same. For example, a tile that is neither dirt nor sand based, with
                    // dirt above it and no sand base around, gets Dirt at both top corners.
                    if (t == sand || (h.m_terrain == t && v.m_terrain == t && d.m_terrain == t))
                        kind = CornerKind::Same;
                    else if (isSandBase(h) || isSandBase(v) || isSandBase(d) || isSandBase(tile))
                        kind = CornerKind::Sand;
                    else if (t == dirt)
                        kind = CornerKind::Same;
                    tile.m_cornerKinds[c] = kind;
                }
            }
        }
    }

    for (int32_t z = 0; z < m_depth; ++z) {
        for (int32_t y = 0; y < m_height; ++y) {
            for (int32_t x = 0; x < m_width; ++x) {
                Tile&                        tile = get(x, y, z);
                Core::LibraryTerrainConstPtr t    = tile.m_terrain;
                auto same = [&](int32_t dx, int32_t dy) { return getNeighbour(x, dx, y, dy, z).m_terrain == t; };

                TileNeightbours n;
                setCorner(n.m_topLeft, tile.m_cornerKinds[0]);
                setCorner(n.m_topRight, tile.m_cornerKinds[1]);
                setCorner(n.m_bottomLeft, tile.m_cornerKinds[2]);
                setCorner(n.m_bottomRight, tile.m_cornerKinds[3]);
                n.m_topLeft.m_sameTerrain     = same(-1, -1);
                n.m_topRight.m_sameTerrain    = same(1, -1);
                n.m_bottomLeft.m_sameTerrain  = same(-1, 1);
                n.m_bottomRight.m_sameTerrain = same(1, 1);
                n.m_top.m_sameTerrain         = same(0, -1);
                n.m_left.m_sameTerrain        = same(-1, 0);
                n.m_right.m_sameTerrain       = same(1, 0);
                n.m_bottom.m_sameTerrain      = same(0, 1);
                // The tiles two steps away carry only the terrain comparison and get no corner
                // kind.
                n.m_top2.m_sameTerrain        = same(0, -2);
                n.m_left2.m_sameTerrain       = same(-2, 0);
                n.m_right2.m_sameTerrain      = same(2, 0);
                n.m_bottom2.m_sameTerrain     = same(0, 2);
                // A tile is coastal if it is not water itself and one of its eight neighbours is.
                // The break leaves just the inner loop, and the condition on m_coastal ends the
                // outer one.
                if (t != water) {
                    for (int32_t dy = -1; dy <= 1 && !n.m_coastal; ++dy) {
                        for (int32_t dx = -1; dx <= 1; ++dx) {
                            if ((dx != 0 || dy != 0) && getNeighbour(x, dx, y, dy, z).m_terrain == water) {
                                n.m_coastal = true;
                                break;
                            }
                        }
                    }
                }
                tile.m_coastal = n.m_coastal;

                // Sand skips the pattern matching, as its corners are Same throughout. The coastal
                // flag is stored before this branch so that sand tiles have it too.
                if (t == sand) {
                    assignCenter(tile);
                    continue;
                }
                // The flip flags are set after the copies are made, so each one records how its
                // neighbourhood was derived from the plain one at index 0.
                std::array<TileNeightbours, 4> orientations{n, flipVert(n), flipHor(n), flipVert(flipHor(n))};
                orientations[1].m_flipVert = true;
                orientations[2].m_flipHor  = true;
                orientations[3].m_flipHor  = true;
                orientations[3].m_flipVert = true;
                // Only the unflipped neighbourhood keeps the coastal mark when the patterns are
                // matched. The tile's own m_coastal was stored earlier and is not affected.
                for (size_t i = 1; i < orientations.size(); ++i)
                    orientations[i].m_coastal = false;
                correctTerrainTypes(tile, ZRPos(x, y, z), orientations, dirt);
            }
        }
    }
}

void ZRTileMap::determineRoadViewRotation()
{
    for (int32_t z = 0; z < m_depth; ++z) {
        for (int32_t y = 0; y < m_height; ++y) {
            for (int32_t x = 0; x < m_width; ++x) {
                Tile& tile = get(x, y, z);
                if (tile.m_roadType == RoadType::None)
                    continue;
                // Roads of different types join each other, and a neighbour beyond the map edge
                // counts as having no road.
                chooseShape(tile.m_roadView, x, y, s_roadShapes.data(), s_roadShapes.size(), 3,
                    [&](int32_t nx, int32_t ny) { return inBounds(nx, ny) && get(nx, ny, z).m_roadType != RoadType::None; });
            }
        }
    }
}

void ZRTileMap::determineRiverViewRotation()
{
    for (int32_t z = 0; z < m_depth; ++z) {
        for (int32_t y = 0; y < m_height; ++y) {
            for (int32_t x = 0; x < m_width; ++x) {
                Tile& tile = get(x, y, z);
                if (tile.m_riverType == RiverType::None)
                    continue;
                // Unlike roads, rivers join only neighbours of the same river type, so two types
                // side by side each get the shape they would have without the other.
                chooseShape(tile.m_riverView, x, y, s_riverShapes.data(), s_riverShapes.size(), 2,
                    [&](int32_t nx, int32_t ny) { return inBounds(nx, ny) && get(nx, ny, z).m_riverType == tile.m_riverType; });
            }
        }
    }
}

// Overwrites the effective flips of the three layers, including flips set by other means since the
// last call.
void ZRTileMap::makeRecommendedRotation()
{
    for (Tile& tile : m_tiles) {
        for (TileView* view : {&tile.m_terrainView, &tile.m_roadView, &tile.m_riverView}) {
            view->m_flipHor  = view->m_recommendedFlipHor;
            view->m_flipVert = view->m_recommendedFlipVert;
        }
    }
}

// Draws for terrain, road and river in this order, tile by tile. A generator in the same state
// gives the same map only as long as this order and the number of draws are kept.
void ZRTileMap::makeRngView(Core::IRandomGenerator* rng, int32_t roughPercentage)
{
    for (int32_t z = 0; z < m_depth; ++z) {
        for (int32_t y = 0; y < m_height; ++y) {
            for (int32_t x = 0; x < m_width; ++x) {
                Tile&     tile    = get(x, y, z);
                TileView& terrain = tile.m_terrainView;
                if (terrain.m_viewMin == terrain.m_viewMax) {
                    terrain.m_view = terrain.m_viewMin;
                } else {
                    uint8_t upper = terrain.m_viewMax;
                    // With a separate m_viewMid, a roll decides how far the range reaches. With
                    // views 10 to 30, a middle of 20 and roughPercentage 25, a roll below 25 opens
                    // the range up to 30 and other rolls stop at 20. The higher range still starts
                    // at m_viewMin, so a rough roll can also yield one of the lower views.
                    if (terrain.m_viewMid != terrain.m_viewMax)
                        upper = rng->genSmall(100) < roughPercentage ? terrain.m_viewMax : terrain.m_viewMid;
                    // The upper end may be m_viewMid and equal the minimum, in which case no
                    // second number is drawn.
                    terrain.m_view = upper == terrain.m_viewMin
                        ? terrain.m_viewMin
                        : static_cast<uint8_t>(terrain.m_viewMin + rng->genSmall(uint8_t(upper - terrain.m_viewMin)));
                }
                drawLayerView(tile.m_roadView, rng);
                drawLayerView(tile.m_riverView, rng);
            }
        }
    }
}

}
