/*
 * Tests the passes that choose sprites for terrain, roads and rivers. A pass looks at the
 * neighbours of each tile and stores a range of views together with recommended flips;
 * makeRecommendedRotation then turns the recommendations into actual flips, and makeRngView draws
 * one view from each range. Terrain needs records and is tested through a fixture with a fake
 * database, while roads and rivers depend only on the layer types of the tiles and use tables of 3
 * by 3 shapes. Problems in the terrain pass are logged, so those tests capture the log before they
 * start it.
 */
#include "Model/TerrainPatterns.hpp"
#include "Model/ZRTileMap.hpp"

#include "MapTestUtils.hpp"
#include "TestUtils.hpp"
#include "RandomGenerator.hpp"

#include "FakeGameDatabase.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Zarovia {
namespace {

using Core::LibraryTerrain;
using Testing::makeMap;
using Testing::makeTerrain;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::LogLine;

// Members are initialised before the constructor body runs, so the terrain ids are ready when the
// records are registered. The database and the tiles refer to these terrains by address, which
// ties every map made by mapOf to the life of the fixture.
class ViewPassTest : public ::testing::Test {
protected:
    ViewPassTest()
    {
        m_database.container<Core::LibraryTerrain>().add(m_dirt.id, &m_dirt);
        m_database.container<Core::LibraryTerrain>().add(m_sand.id, &m_sand);
        m_database.container<Core::LibraryTerrain>().add(m_water.id, &m_water);
        m_database.container<Core::LibraryTerrain>().add(m_grass.id, &m_grass);
        m_database.container<Core::LibraryTerrain>().add(m_rough.id, &m_rough);
    }

    // Map rows written as text: g grass, r rough (sand based), d dirt, s sand, w water.
    ZRTileMap mapOf(std::initializer_list<const char*> rows)
    {
        // The first row sets the width, so the rows must be of equal length.
        ZRTileMap map = makeMap(int32_t(std::string(*rows.begin()).size()), int32_t(rows.size()), 1);
        int32_t   y   = 0;
        for (const char* row : rows) {
            for (int32_t x = 0; row[x]; ++x) {
                const char c               = row[x];
                // A letter that matches none of the branches becomes water, so a typo goes
                // unnoticed.
                map.get(x, y, 0).m_terrain = c == 'g' ? &m_grass
                    : c == 'r'                        ? &m_rough
                    : c == 'd'                        ? &m_dirt
                    : c == 's'                        ? &m_sand
                                                      : &m_water;
            }
            ++y;
        }
        return map;
    }

    LibraryTerrain m_dirt  = makeTerrain("sod.terrain.dirt", LibraryTerrain::TileBase::Dirt);
    LibraryTerrain m_sand  = makeTerrain("sod.terrain.sand", LibraryTerrain::TileBase::Sand);
    // Water shares its base with sand and is told apart by its record, which is what the coastal
    // flag depends on.
    LibraryTerrain m_water = makeTerrain("sod.terrain.water", LibraryTerrain::TileBase::Sand);
    LibraryTerrain m_grass = makeTerrain("sod.terrain.grass", LibraryTerrain::TileBase::Dirt);
    LibraryTerrain m_rough = makeTerrain("sod.terrain.rough", LibraryTerrain::TileBase::Sand, true);

    Testing::FakeGameDatabase m_database;
};

TEST_F(ViewPassTest, SingleTerrainGivesUniformCentreWithoutLog)
{
    // At width 1 a tile has no real neighbour to the left or right and must still count as
    // surrounded by its own terrain.
    for (const int32_t width : {1, 5}) {
        ZRTileMap  map = makeMap(width, 4, 2, &m_grass);
        LogCapture capture;
        map.determineViewRotation(&m_database);
        EXPECT_TRUE(capture.lines().empty());
        for (const auto& tile : map.m_tiles) {
            EXPECT_EQ(tile.m_cornerKinds,
                (std::array<ZRTileMap::CornerKind, 4>{ZRTileMap::CornerKind::Same, ZRTileMap::CornerKind::Same,
                    ZRTileMap::CornerKind::Same, ZRTileMap::CornerKind::Same}));
            EXPECT_EQ(tile.m_terrainView.m_viewMin, 49);
            EXPECT_EQ(tile.m_terrainView.m_viewMid, 52); // four clear variants
            EXPECT_EQ(tile.m_terrainView.m_viewMax, 56);
            EXPECT_FALSE(tile.m_terrainView.m_recommendedFlipHor);
            EXPECT_FALSE(tile.m_terrainView.m_recommendedFlipVert);
            EXPECT_FALSE(tile.m_coastal);
        }
    }
}

// The check covers the whole map before anything is written: both gaps are logged, on different
// levels, and only then is the exception thrown.
TEST_F(ViewPassTest, MissingTerrainIsReportedForEveryTileAndChangesNothing)
{
    ZRTileMap map               = makeMap(3, 2, 2, &m_grass);
    map.get(1, 0, 0).m_terrain  = nullptr;
    map.get(2, 1, 1).m_terrain  = nullptr;
    // An isolated road is given view 14 by the road pass, so the final comparison would show it if
    // that pass ran before the terrain check.
    map.get(0, 0, 1).m_roadType = RoadType::Dirt;
    const ZRTileMap before      = map;
    LogCapture      capture;
    try {
        map.determineViewRotation(&m_database);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "some terrain tiles are missing");
    }
    // Lines come in tile order, level after level. This error is logged at level 3, while the
    // pattern warnings further down use level 4.
    const std::vector<LogLine> expected{{3, "No terrain at: (1, 0, 0)"}, {3, "No terrain at: (2, 1, 1)"}};
    EXPECT_EQ(capture.lines(), expected);
    EXPECT_EQ(map.m_tiles, before.m_tiles);
}

TEST_F(ViewPassTest, BordersAndCoastalTiles)
{
    // Row 0 grass over a grass row with water on the right: the middle grass tile sees water.
    ZRTileMap  map = mapOf({"gggw", "gggw", "ssss"});
    LogCapture capture;
    map.determineViewRotation(&m_database);
    EXPECT_TRUE(capture.lines().empty());

    const auto& nextToWater = map.get(2, 0, 0);
    EXPECT_TRUE(nextToWater.m_coastal);
    EXPECT_FALSE(map.get(0, 0, 0).m_coastal);
    EXPECT_FALSE(map.get(3, 0, 0).m_coastal); // water itself

    // Sand is never matched: centre sprites and its coastal flag.
    const auto& sandTile = map.get(3, 2, 0);
    // The sand tile at (3, 2) touches the water tile directly above it.
    EXPECT_TRUE(sandTile.m_coastal);
    EXPECT_EQ(sandTile.m_terrainView.m_viewMin, 49);
    EXPECT_EQ(sandTile.m_terrainView.m_viewMax, 56);

    // Grass above sand at the left edge: top corners Same, bottom corners Sand, so the
    // horizontal border (id 12) of the sand block, plain orientation.
    const auto& border = map.get(0, 1, 0);
    // The sand block starts at view 20, and the offset of the T border is added to it. Four
    // variants make the range run from that minimum to the minimum plus 3.
    EXPECT_EQ(border.m_terrainView.m_viewMin, 20 + m_grass.pres.borderCounts.offsets.at(LibraryTerrain::BorderType::T));
    EXPECT_EQ(border.m_terrainView.m_viewMax, border.m_terrainView.m_viewMin + 3);
    EXPECT_FALSE(border.m_terrainView.m_recommendedFlipHor);
    // Its own terrain lies above and sand below, which the T border covers with a vertical flip.
    EXPECT_TRUE(border.m_terrainView.m_recommendedFlipVert);
}

TEST_F(ViewPassTest, RotatedSpritesReplaceMirroring)
{
    // Rough is sand based and has pre-mirrored sprites: its border towards dirt comes from the
    // sand block, and the vertical flip of the T border becomes the second sprite group.
    ZRTileMap map = mapOf({"rrr", "rrr", "ddd"});
    map.determineViewRotation(&m_database);
    const auto&   border = map.get(1, 1, 0);
    const int32_t offset = m_rough.pres.borderCounts.offsets.at(LibraryTerrain::BorderType::T);
    EXPECT_EQ(border.m_viewCount, 4);
    // The base is block start plus border offset plus rotation index times the number of variants,
    // here 20 + offset + 1 * 4.
    EXPECT_EQ(border.m_viewBase, 20 + offset + 4); // sand block at 20, rotation index 1
    // The chosen sprites already contain the mirroring; a recommended flip on top of them would
    // turn the border back.
    EXPECT_FALSE(border.m_terrainView.m_recommendedFlipVert);
    EXPECT_FALSE(border.m_terrainView.m_recommendedFlipHor);
}

TEST_F(ViewPassTest, UnmatchedTileWarnsAndGetsCentre)
{
    // Grass between a grass-free row above and a sand-based row below: Dirt, Dirt, Sand, Sand.
    ZRTileMap  map = mapOf({"ddd", "ggg", "rrr"});
    LogCapture capture;
    // Calls the terrain pass directly with its special terrains, the first of them null, so
    // nothing is looked up in the database.
    map.determineTerrainViewRotation(nullptr, &m_sand, &m_water);
    bool warned = false;
    // Other tiles may warn too, so the loop searches for the exact line about the middle tile
    // instead of comparing the whole log.
    for (const auto& [level, text] : capture.lines())
        warned |= level == 4 && text == "failed to detect pattern at (1,1,0)";
    EXPECT_TRUE(warned);
    // A tile without a pattern still gets a usable range, the centre one starting at 49.
    EXPECT_EQ(map.get(1, 1, 0).m_terrainView.m_viewMin, 49);
}

TEST_F(ViewPassTest, SeveralMatchesLogTheirIdsAndTheLastWins)
{
    // Four orientations carrying the same all-Same corners match the centre row four times; a
    // vertical border description then matches id 12 with its flip.
    TileNeightbours same;
    same.m_topLeft.m_same = same.m_topRight.m_same = same.m_bottomLeft.m_same = same.m_bottomRight.m_same = true;
    TileNeightbours border;
    // Dirt above and the tile's own terrain below, marked as seen through a vertical flip.
    border.m_topLeft.m_dirt = border.m_topRight.m_dirt = true;
    border.m_bottomLeft.m_same = border.m_bottomRight.m_same = true;
    border.m_flipVert                                        = true;

    ZRTileMap::Tile tile;
    tile.m_terrain = &m_grass;
    LogCapture capture;
    // Three descriptions match the centre pattern 49 and the fourth matches border 12, so four ids
    // are logged in array order. Each match overwrites the previous result, which makes the order
    // of the array decide what the tile keeps.
    EXPECT_TRUE(correctTerrainTypes(tile, ZRPos(7, 8, 1), {same, same, same, border}, &m_dirt));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, 4);
    EXPECT_EQ(capture.lines()[0].text, "correctTerrainTypes: found [4] patterns at (7,8,1): 49 49 49 12 ");
    // No block start is added here because the dirt block begins at view 0, unlike the sand block
    // at 20.
    EXPECT_EQ(tile.m_terrainView.m_viewMin, m_grass.pres.borderCounts.offsets.at(LibraryTerrain::BorderType::T));
    // The flip is taken from the description that matched last, together with its views.
    EXPECT_TRUE(tile.m_terrainView.m_recommendedFlipVert);

    // Exactly one match is silent.
    capture.clear();
    // Default descriptions have no corner set and match no pattern, which leaves the first as the
    // single match.
    EXPECT_TRUE(correctTerrainTypes(tile, ZRPos(), {same, TileNeightbours{}, TileNeightbours{}, TileNeightbours{}}, &m_dirt));
    EXPECT_TRUE(capture.lines().empty());
}

// One expected result for the middle tile of a 3 by 3 drawing. Both view bounds are inclusive, so
// equal bounds mean a single sprite.
struct ShapeCase {
    const char* name;
    const char* rows[3]; // '#' marks road (or river) tiles, the middle tile is tested
    uint8_t     viewMin, viewMax;
    bool        flipHor, flipVert;
};

// One orientation of each shape has sprites and the others are reached by flips: a corner to the
// right and down is plain, one to the left and up flips both ways. An isolated road is treated
// like one that leads up. The diagonal that selects views 2 to 5 lies outside the bend, such as
// top right for a corner to the right and down; a road tile inside the bend, as in the last row,
// leaves views 0 to 1.
const ShapeCase s_roadCases[] = {
    {"isolated", {"...", ".#.", "..."}, 14, 14, false, true},
    {"right only", {"...", ".##", "..."}, 15, 15, false, false},
    {"left only", {"...", "##.", "..."}, 15, 15, true, false},
    {"down only", {"...", ".#.", ".#."}, 14, 14, false, false},
    {"up only", {".#.", ".#.", "..."}, 14, 14, false, true},
    {"cross", {".#.", "###", ".#."}, 16, 16, false, false},
    {"horizontal", {"...", "###", "..."}, 12, 13, false, false},
    {"vertical", {".#.", ".#.", ".#."}, 10, 11, false, false},
    {"tee down", {"...", "###", ".#."}, 8, 9, false, false},
    {"tee up", {".#.", "###", "..."}, 8, 9, false, true},
    {"tee right", {".#.", ".##", ".#."}, 6, 7, false, false},
    {"tee left", {".#.", "##.", ".#."}, 6, 7, true, false},
    {"corner right down", {"...", ".##", ".#."}, 0, 1, false, false},
    {"corner left up", {".#.", "##.", "..."}, 0, 1, true, true},
    {"corner with diagonal", {"..#", ".##", ".#."}, 2, 5, false, false},
    {"corner left down with diagonal", {"...", "##.", ".##"}, 2, 5, true, false},
    {"corner without its diagonal", {"...", "##.", "##."}, 0, 1, true, false},
};

// Rivers have no end pieces. A tile joined only to the left or right uses the horizontal range 11
// to 12, and one joined only upwards, or not at all, uses the vertical range 9 to 10, without
// flips.
const ShapeCase s_riverCases[] = {
    {"isolated", {"...", ".#.", "..."}, 9, 10, false, false},
    {"cross", {".#.", "###", ".#."}, 4, 4, false, false},
    {"tee down", {"...", "###", ".#."}, 5, 6, false, false},
    {"horizontal", {"...", "###", "..."}, 11, 12, false, false},
    {"tee left", {".#.", "##.", ".#."}, 7, 8, true, false},
    {"corner up right", {".#.", ".##", "..."}, 0, 3, false, true},
    {"vertical", {".#.", ".#.", ".#."}, 9, 10, false, false},
    {"left only", {"...", "##.", "..."}, 11, 12, false, false},
    {"up only", {".#.", ".#.", "..."}, 9, 10, false, false},
    {"right only", {"...", ".##", "..."}, 11, 12, false, false},
};

// Both layers get the same shape, so one drawing serves the road and the river tests. All marked
// tiles share one river type, because rivers of different types do not connect.
ZRTileMap shapeMap(const ShapeCase& c)
{
    ZRTileMap map = makeMap(3, 3, 1);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            if (c.rows[y][x] == '#') {
                map.get(x, y, 0).m_roadType  = RoadType::Gravel;
                map.get(x, y, 0).m_riverType = RiverType::Ice;
            }
        }
    }
    return map;
}

TEST(LayerViewPass, RoadShapes)
{
    for (const ShapeCase& c : s_roadCases) {
        SCOPED_TRACE(c.name);
        ZRTileMap map = shapeMap(c);
        // The type is changed only where the drawing already has a road; setting it without the
        // check would add a left arm to shapes that have none.
        if (map.get(0, 1, 0).m_roadType != RoadType::None)
            map.get(0, 1, 0).m_roadType = RoadType::Dirt; // roads of any type join
        map.determineRoadViewRotation();
        const auto& view = map.get(1, 1, 0).m_roadView;
        EXPECT_EQ(view.m_viewMin, c.viewMin);
        EXPECT_EQ(view.m_viewMax, c.viewMax);
        EXPECT_EQ(view.m_recommendedFlipHor, c.flipHor);
        EXPECT_EQ(view.m_recommendedFlipVert, c.flipVert);
        // The tile also carries a river, so an untouched river view shows that the road pass keeps
        // to its own layer.
        EXPECT_EQ(map.get(1, 1, 0).m_riverView, ZRTileMap::TileView{});
    }
}

TEST(LayerViewPass, RiverShapes)
{
    for (const ShapeCase& c : s_riverCases) {
        SCOPED_TRACE(c.name);
        ZRTileMap map = shapeMap(c);
        map.determineRiverViewRotation();
        const auto& view = map.get(1, 1, 0).m_riverView;
        EXPECT_EQ(view.m_viewMin, c.viewMin);
        EXPECT_EQ(view.m_viewMax, c.viewMax);
        EXPECT_EQ(view.m_recommendedFlipHor, c.flipHor);
        EXPECT_EQ(view.m_recommendedFlipVert, c.flipVert);
    }
}

// The map is one row high, so the tiles above and below lie outside and must count as unconnected.
// A clamped lookup would return the tile itself there and join each river to its own type.
TEST(LayerViewPass, RiversOfAnotherTypeDoNotConnect)
{
    ZRTileMap map                = makeMap(3, 1, 1);
    map.get(0, 0, 0).m_riverType = RiverType::Lava;
    map.get(1, 0, 0).m_riverType = RiverType::Water;
    map.get(2, 0, 0).m_riverType = RiverType::Water;
    map.determineRiverViewRotation();
    EXPECT_EQ(map.get(1, 0, 0).m_riverView.m_viewMin, 11); // connects to the right only
    EXPECT_FALSE(map.get(1, 0, 0).m_riverView.m_recommendedFlipHor);
    EXPECT_EQ(map.get(0, 0, 0).m_riverView.m_viewMin, 9);  // isolated lava
    // Only the water tile on its left connects. A road of this shape would be flipped
    // horizontally, but a river uses the plain horizontal range.
    EXPECT_EQ(map.get(2, 0, 0).m_riverView.m_viewMin, 11); // the left-only shape, unflipped
    EXPECT_FALSE(map.get(2, 0, 0).m_riverView.m_recommendedFlipHor);
}

TEST(LayerViewPass, RecommendedRotationAndRandomViews)
{
    ZRTileMap map = makeMap(4, 4, 1);
    for (auto& tile : map.m_tiles) {
        // Only the horizontal flip is recommended for terrain and only the vertical one for roads,
        // so a mix-up of axes or layers shows in the checks below.
        tile.m_terrainView = {.m_viewMin = 10, .m_viewMid = 13, .m_viewMax = 17, .m_recommendedFlipHor = true};
        tile.m_roadView    = {.m_viewMin = 2, .m_viewMax = 5, .m_recommendedFlipVert = true};
        // With equal bounds the draw has one possible outcome, view 9.
        tile.m_riverView   = {.m_viewMin = 9, .m_viewMax = 9};
    }
    map.makeRecommendedRotation();
    EXPECT_TRUE(map.m_tiles[0].m_terrainView.m_flipHor);
    EXPECT_FALSE(map.m_tiles[0].m_terrainView.m_flipVert);
    EXPECT_TRUE(map.m_tiles[0].m_roadView.m_flipVert);

    struct Case {
        int32_t rough;
        uint8_t lowestMax, highestMax; // bounds of the highest terrain view drawn
    };
    // With 0 the terrain views must stay in the lower part, 10 to 13. With 101 at least one tile
    // per round must reach the upper part, 14 to 17.
    for (const Case& c : {Case{0, 10, 13}, Case{101, 14, 17}}) {
        // Each case starts from the same seed and keeps its generator through the 20 rounds, so
        // the rounds differ from one another while a test run stays repeatable.
        Core::RandomGenerator rng;
        rng.setSeed(42);
        for (int round = 0; round < 20; ++round) {
            map.makeRngView(&rng, c.rough);
            // The lower bound applies to the highest view of a round and not to each tile, since a
            // single tile may still draw a low view.
            uint8_t highest = 0;
            for (const auto& tile : map.m_tiles) {
                highest = std::max(highest, tile.m_terrainView.m_view);
                EXPECT_GE(tile.m_terrainView.m_view, 10);
                EXPECT_LE(tile.m_terrainView.m_view, c.rough ? 17 : 13);
                EXPECT_GE(tile.m_roadView.m_view, 2);
                EXPECT_LE(tile.m_roadView.m_view, 5);
                EXPECT_EQ(tile.m_riverView.m_view, 9);
            }
            EXPECT_GE(highest, c.lowestMax);
        }
    }

    // The same seed repeats the same views.
    Core::RandomGenerator a, b;
    // Two generators are needed because drawing advances the state; a shared one would give the
    // second map different values.
    a.setSeed(7);
    b.setSeed(7);
    // Copied before drawing, so both maps start with the same ranges, flips and earlier views, and
    // the comparison can cover whole tiles.
    ZRTileMap other = map;
    map.makeRngView(&a, 12);
    other.makeRngView(&b, 12);
    EXPECT_EQ(map.m_tiles, other.m_tiles);
}

}
}
