/*
 * Checks the packed form of a tile map: packFromMap turns tiles into a terrain palette, one array
 * per tile property and lists of road and river tiles, and unpackToMap writes them back onto a map
 * of the same size. The round trip keeps terrain, layers, coast flags, view numbers and flips, and
 * drops the other view members. Both directions either succeed as a whole or throw
 * std::runtime_error and leave their target as it was. Tiles and palettes refer to terrains by
 * address, so the terrains must outlive both.
 */
#include "Model/ZRPackedTileMap.hpp"

#include "MapTestUtils.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

namespace Zarovia {
namespace {

using Core::LibraryTerrain;
using Testing::makeMap;
using Testing::makeTerrain;

class PackedTileMapTest : public ::testing::Test {
protected:
    // Tiles and palettes are compared by the addresses of these members, which live as long as the
    // test.
    LibraryTerrain m_grass = makeTerrain("sod.terrain.grass", LibraryTerrain::TileBase::Dirt);
    LibraryTerrain m_sand  = makeTerrain("sod.terrain.sand", LibraryTerrain::TileBase::Sand);
    LibraryTerrain m_water = makeTerrain("sod.terrain.water", LibraryTerrain::TileBase::Sand);

    // 3 x 2 grass with a sand tile, a gravel road on two tiles and a river on one.
    ZRTileMap layeredMap()
    {
        // Tiles are stored row by row: with a width of 3, tile 2 is at (2, 0, 0) and tile 4 at (1,
        // 1, 0). The expected positions in the tests below rely on this.
        ZRTileMap map              = makeMap(3, 2, 1, &m_grass);
        map.m_tiles[2].m_terrain   = &m_sand;
        map.m_tiles[0].m_roadType  = RoadType::Gravel;
        map.m_tiles[2].m_roadType  = RoadType::Gravel;
        map.m_tiles[4].m_riverType = RiverType::Water;
        return map;
    }
};

// Fills just the three view members that the packed form carries, so whatever else a view holds
// keeps its default.
void randomView(std::mt19937& engine, ZRTileMap::TileView& view)
{
    view.m_view     = uint8_t(engine() % 256);
    view.m_flipHor  = engine() % 2;
    view.m_flipVert = engine() % 2;
}

TEST_F(PackedTileMapTest, PackThenUnpackRestoresRandomTiles)
{
    // Null counts as a terrain of its own and takes a place in the palette, hence the four entries
    // expected below.
    const LibraryTerrain* terrains[] = {&m_grass, &m_sand, &m_water, nullptr};
    // The fixed seed gives the same tiles on every run, so a failing tile index can be reproduced.
    std::mt19937          engine(20261215);
    ZRTileMap             map = makeMap(13, 7, 2);
    for (auto& tile : map.m_tiles) {
        tile.m_terrain   = terrains[engine() % 4];
        // The remainders keep the types within what packing accepts: 0 to 4 for rivers and 0 to 3
        // for roads. A larger value would make packFromMap throw.
        tile.m_riverType = RiverType(engine() % 5);
        tile.m_roadType  = RoadType(engine() % 4);
        tile.m_coastal   = engine() % 2;
        randomView(engine, tile.m_terrainView);
        randomView(engine, tile.m_roadView);
        randomView(engine, tile.m_riverView);
        // Neither packed nor restored.
        tile.m_terrainView.m_viewMax         = 7;
        tile.m_roadView.m_recommendedFlipHor = true;
    }

    ZRPackedTileMap packed;
    packed.packFromMap(map);
    EXPECT_EQ(packed.m_terrains.size(), 4u);
    EXPECT_EQ(packed.m_tileViews.size(), map.m_tiles.size());

    // Unpacking does not resize the map, so the target needs the same dimensions beforehand. Its
    // terrains start as null and its views at their defaults.
    ZRTileMap restored = makeMap(13, 7, 2);
    packed.unpackToMap(restored);
    for (size_t i = 0; i < map.m_tiles.size(); ++i) {
        const auto& a = map.m_tiles[i];
        const auto& b = restored.m_tiles[i];
        ASSERT_EQ(b.m_terrain, a.m_terrain) << i;
        ASSERT_EQ(b.m_riverType, a.m_riverType) << i;
        ASSERT_EQ(b.m_roadType, a.m_roadType) << i;
        ASSERT_EQ(b.m_coastal, a.m_coastal) << i;
        // A layer's view travels only with the layer.
        const ZRTileMap::TileView ZRTileMap::Tile::*views[] = {
            &ZRTileMap::Tile::m_terrainView, &ZRTileMap::Tile::m_roadView, &ZRTileMap::Tile::m_riverView};
        for (auto view : views) {
            // The random views were set on tiles without a road or river too. Those are not listed
            // in any layer, so the restored tile must still have the default view.
            if ((view == &ZRTileMap::Tile::m_roadView && a.m_roadType == RoadType::None)
                || (view == &ZRTileMap::Tile::m_riverView && a.m_riverType == RiverType::None)) {
                ASSERT_EQ(b.*view, ZRTileMap::TileView{}) << i;
                continue;
            }
            ASSERT_EQ((b.*view).m_view, (a.*view).m_view) << i;
            ASSERT_EQ((b.*view).m_flipHor, (a.*view).m_flipHor) << i;
            ASSERT_EQ((b.*view).m_flipVert, (a.*view).m_flipVert) << i;
        }
        // The values 7 and true set before packing must not come back.
        ASSERT_EQ(b.m_terrainView.m_viewMax, 0) << i;
        ASSERT_FALSE(b.m_roadView.m_recommendedFlipHor) << i;
    }

    // Packing the restored map gives the same packed form.
    ZRPackedTileMap again;
    // The members lost on the way are not part of the packed form, so losing them makes no
    // difference here.
    again.packFromMap(restored);
    EXPECT_EQ(again, packed);
}

// A packed form that already holds a map (one read with it) is replaced, not added to: packing
// twice gives the same form, and a road or river taken off the tiles is gone from it.
TEST_F(PackedTileMapTest, PackingReplacesWhatTheFormHeld)
{
    ZRTileMap       map = layeredMap();
    ZRPackedTileMap packed;
    packed.packFromMap(map);
    const ZRPackedTileMap once = packed;
    packed.packFromMap(map);
    EXPECT_EQ(packed, once);
    // Roads are kept by type, with type 1 in slot 0, so gravel, whose value is 2, is in slot 1.
    EXPECT_EQ(packed.m_roads[1].m_tiles, (std::vector<ZRPos>{ZRPos(0, 0, 0), ZRPos(2, 0, 0)}));

    // One of the two gravel tiles and the only river go, and a single terrain replaces grass and
    // sand, so the lists and the palette all have to shrink.
    map.m_tiles[2].m_roadType  = RoadType::None;
    map.m_tiles[4].m_riverType = RiverType::None;
    for (auto& tile : map.m_tiles)
        tile.m_terrain = &m_water;
    packed.packFromMap(map);
    EXPECT_EQ(packed.m_roads[1].m_tiles, std::vector<ZRPos>{ZRPos(0, 0, 0)});
    EXPECT_TRUE(packed.m_rivers[0].m_tiles.empty());
    EXPECT_EQ(packed.m_terrains, std::vector<Core::LibraryTerrainConstPtr>{&m_water});
    ZRPackedTileMap fresh;
    // A form that never held another map shows what the reused one must equal, leftovers included.
    fresh.packFromMap(map);
    EXPECT_EQ(packed, fresh);

    // A map that cannot be packed leaves the form as it was.
    map.m_tiles[0].m_roadType = RoadType(9);
    EXPECT_THROW(packed.packFromMap(map), std::runtime_error);
    EXPECT_EQ(packed, fresh);
}

TEST_F(PackedTileMapTest, SingleTerrainWithoutLayers)
{
    ZRTileMap       map = makeMap(3, 2, 1, &m_grass);
    ZRPackedTileMap packed;
    packed.packFromMap(map);
    ASSERT_EQ(packed.m_terrains, std::vector<Core::LibraryTerrainConstPtr>{&m_grass});
    // One terrain gives a palette of one entry, so each of the 3 x 2 = 6 tiles has index 0.
    EXPECT_EQ(packed.m_tileTerrianIndexes, std::vector<uint8_t>(6, 0));
    EXPECT_EQ(packed.m_coastal, std::vector<uint8_t>(6, 0));
    // Packing makes a slot for each type even when no tile uses it: four rivers and three roads,
    // with type i + 1 in slot i.
    ASSERT_EQ(packed.m_rivers.size(), 4u);
    ASSERT_EQ(packed.m_roads.size(), 3u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(packed.m_rivers[i].m_type, RiverType(i + 1));
        EXPECT_TRUE(packed.m_rivers[i].m_tiles.empty());
    }
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(packed.m_roads[i].m_type, RoadType(i + 1));
        EXPECT_TRUE(packed.m_roads[i].m_views.empty());
    }
}

TEST_F(PackedTileMapTest, EmptyIndexesChangeNothing)
{
    // m_tileTerrianIndexes stays empty, which makes unpacking return without touching the map. The
    // road entry is well formed, so it would show on tile (0, 0, 0) if the layers were still
    // applied.
    ZRPackedTileMap packed;
    packed.m_terrains = {&m_sand};
    packed.m_roads.push_back(
        {.m_type = RoadType::Dirt, .m_tiles = {ZRPos(0, 0, 0)}, .m_views = {3}, .m_flipHor = {1}, .m_flipVert = {0}});
    // Malformed too, but without terrain indexes it is never applied.
    packed.m_rivers.push_back({.m_type = RiverType::Invalid, .m_tiles = {ZRPos(9, 9, 9)}});

    ZRTileMap       map      = makeMap(2, 2, 1, &m_grass);
    const ZRTileMap original = map;
    EXPECT_NO_THROW(packed.unpackToMap(map));
    EXPECT_EQ(map.m_tiles, original.m_tiles);
}

TEST_F(PackedTileMapTest, EqualityFollowsPositionOrder)
{
    ZRPackedTileMap a;
    a.m_roads.push_back({.m_type = RoadType::Dirt, .m_tiles = {ZRPos(0, 0, 0), ZRPos(1, 0, 0)}, .m_views = {1, 1}});
    ZRPackedTileMap b = a;
    EXPECT_EQ(a, b);
    // The views are equal, so both forms still describe the same roads. They compare unequal all
    // the same, because the position lists are compared in order.
    std::swap(b.m_roads[0].m_tiles[0], b.m_roads[0].m_tiles[1]);
    EXPECT_NE(a, b);
    EXPECT_NE(a, ZRPackedTileMap{});
}

TEST_F(PackedTileMapTest, LaterEntriesOverwriteAndNoneTypeApplies)
{
    ZRTileMap       map = makeMap(2, 1, 1, &m_grass);
    ZRPackedTileMap packed;
    // Packing first fills the index arrays; with those empty, unpacking would skip the rivers
    // added below.
    packed.packFromMap(map);
    packed.m_rivers.clear();
    packed.m_rivers.push_back(
        {.m_type = RiverType::Mud, .m_tiles = {ZRPos(1, 0, 0)}, .m_views = {4}, .m_flipHor = {0}, .m_flipVert = {0}});
    // This entry names the same tile as the one before. Entries are applied in order, so it wins,
    // and its type None is written together with its view 9 and flip rather than skipped.
    packed.m_rivers.push_back(
        {.m_type = RiverType::None, .m_tiles = {ZRPos(1, 0, 0)}, .m_views = {9}, .m_flipHor = {1}, .m_flipVert = {0}});
    packed.unpackToMap(map);
    EXPECT_EQ(map.m_tiles[1].m_riverType, RiverType::None);
    EXPECT_EQ(map.m_tiles[1].m_riverView.m_view, 9);
    EXPECT_TRUE(map.m_tiles[1].m_riverView.m_flipHor);
}

// Every malformed form is refused with a message naming the fault, and leaves the map as it was.
TEST_F(PackedTileMapTest, MalformedFormsAreRejected)
{
    // A case damages either the form or the target map and leaves the other function empty. The
    // message is a part of the expected exception text.
    struct Case {
        const char*                           name;
        std::function<void(ZRPackedTileMap&)> damage;
        std::function<void(ZRTileMap&)>       resize;
        const char*                           message;
    };
    // Slot 1 holds the gravel road with two tiles, (0, 0, 0) and (2, 0, 0), which is where the
    // counts and positions in the messages come from.
    auto       road    = [](ZRPackedTileMap& p) -> ZRPackedTileMap::Road& { return p.m_roads[1]; };
    const Case cases[] = {
        {"short index array", [](auto& p) { p.m_tileTerrianIndexes.pop_back(); }, {}, "\"tileTerrianIndexes\" has 5 entries"},
        {"long views array", [](auto& p) { p.m_tileViews.push_back(0); }, {}, "\"tileViews\" has 7 entries"},
        {"short flip array", [](auto& p) { p.m_terrainFlipHor.clear(); }, {}, "\"terrainFlipHor\" has 0 entries"},
        {"short vertical flips", [](auto& p) { p.m_terrainFlipVert.resize(2); }, {}, "\"terrainFlipVert\" has 2 entries"},
        {"short coastal array", [](auto& p) { p.m_coastal.pop_back(); }, {}, "\"coastal\" has 5 entries"},
        {"index beyond palette", [](auto& p) { p.m_tileTerrianIndexes[4] = 2; }, {}, "tile 4 has the terrain index 2"},
        {"empty palette", [](auto& p) { p.m_terrains.clear(); }, {}, "tile 0 has the terrain index 0"},
        {"unknown road type", [&](auto& p) { road(p).m_type = RoadType::Invalid; }, {},
            "\"roads\" entry 1 has the unknown type -1"},
        {"road type too large", [&](auto& p) { road(p).m_type = RoadType(4); }, {}, "\"roads\" entry 1 has the unknown type 4"},
        {"river type too large", [](auto& p) { p.m_rivers[3].m_type = RiverType(5); }, {},
            "\"rivers\" entry 3 has the unknown type 5"},
        {"unknown river type", [](auto& p) { p.m_rivers[0].m_type = RiverType::Invalid; }, {},
            "\"rivers\" entry 0 has the unknown type -1"},
        {"fewer views than tiles", [&](auto& p) { road(p).m_views.pop_back(); }, {}, "lists 2 tiles but 1 \"views\""},
        {"more flips than tiles", [&](auto& p) { road(p).m_flipHor.push_back(1); }, {}, "lists 2 tiles but 3 \"flipHor\""},
        {"missing vertical flips", [](auto& p) { p.m_rivers[0].m_flipVert.clear(); }, {}, "lists 1 tiles but 0 \"flipVert\""},
        {"column outside", [&](auto& p) { road(p).m_tiles[0].m_x = 3; }, {}, "position (3, 0, 0) outside the 3 x 2 x 1 map"},
        {"negative row", [&](auto& p) { road(p).m_tiles[1].m_y = -1; }, {}, "position (2, -1, 0) outside"},
        {"level outside", [](auto& p) { p.m_rivers[0].m_tiles[0].m_z = 1; }, {}, "position (1, 1, 1) outside"},
        {"map larger than the form", {},
            [](auto& m) {
                // Resizing the tiles as well keeps the map itself consistent with 9 tiles, so the
                // mismatch with the form's 6 entries is what gets reported.
                m.m_height = 3;
                m.updateSize();
            },
            "\"tileTerrianIndexes\" has 6 entries, the 3 x 3 x 1 map has 9 tiles"},
        {"tiles not sized", {}, [](auto& m) { m.m_tiles.pop_back(); }, "the tile map holds 5 tiles, its sizes 3 x 2 x 1 need 6"},
        {"negative size", {}, [](auto& m) { m.m_width = -3; }, "tile map width -3 is outside"},
        {"oversized map", {}, [](auto& m) { m.m_depth = 7; }, "tile map depth 7 is outside"},
    };

    ZRPackedTileMap good;
    // The undamaged form has 6 tiles, a palette of grass and sand with indexes 0 and 1, two gravel
    // tiles and one river tile. A terrain index of 2 is therefore the first one out of range.
    good.packFromMap(layeredMap());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so no fault carries over to the next.
        ZRPackedTileMap packed = good;
        if (c.damage)
            c.damage(packed);
        // The target is all water while the form holds grass and sand, so even a partly applied
        // form would change a tile.
        ZRTileMap target = makeMap(3, 2, 1, &m_water);
        if (c.resize)
            c.resize(target);
        const ZRTileMap before = target;
        try {
            packed.unpackToMap(target);
            // This records the failure without leaving the test, so the comparison of the tiles
            // below still runs.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(target.m_tiles, before.m_tiles);
    }

    // The undamaged form unpacks, which shows that the cases above fail because of their damage
    // and not because of the form they start from.
    ZRTileMap target = makeMap(3, 2, 1);
    good.unpackToMap(target);
    EXPECT_EQ(target.m_tiles[2].m_terrain, &m_sand);
}

TEST_F(PackedTileMapTest, PackingRefusesWhatTheFormCannotHold)
{
    // 256 terrains fit the one-byte palette, the 257th does not.
    std::deque<LibraryTerrain> many(257);
    // The 252 x 2 = 504 tiles are more than 256, so the remainder in the loop uses each of the
    // first 256 terrains at least once.
    ZRTileMap                  map = makeMap(252, 2, 1);
    for (size_t i = 0; i < map.m_tiles.size(); ++i)
        map.m_tiles[i].m_terrain = &many[i % 256];
    ZRPackedTileMap packed;
    packed.packFromMap(map);
    EXPECT_EQ(packed.m_terrains.size(), 256u);
    // Palette entries are numbered in the order in which the tiles first use them, so tile 255
    // brings in the last one, index 255.
    EXPECT_EQ(packed.m_tileTerrianIndexes[255], 255);

    // Tile 300 held terrain 300 - 256 = 44, which tile 44 still uses. The change therefore adds a
    // 257th terrain without freeing a place.
    map.m_tiles[300].m_terrain = &many[256];
    ZRPackedTileMap refused;
    EXPECT_THROW(refused.packFromMap(map), std::runtime_error);
    EXPECT_EQ(refused, ZRPackedTileMap{});

    struct Case {
        RoadType  road;
        RiverType river;
    };
    // Each case has one bad layer, either Invalid or one past the largest type: 4 for roads, 5 for
    // rivers.
    for (const Case& c : {Case{RoadType::Invalid, RiverType::None}, Case{RoadType(4), RiverType::None},
             Case{RoadType::None, RiverType::Invalid}, Case{RoadType::None, RiverType(5)}}) {
        // In a 2 x 2 map tile 3 is at (1, 1, 0), the position that the message must name.
        ZRTileMap small              = makeMap(2, 2, 1, &m_grass);
        small.m_tiles[3].m_roadType  = c.road;
        small.m_tiles[3].m_riverType = c.river;
        ZRPackedTileMap layers;
        try {
            layers.packFromMap(small);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // The same opening words are expected when the river is the bad layer.
            EXPECT_NE(std::string(e.what()).find("the tile (1, 1, 0) has the road type"), std::string::npos) << e.what();
        }
        EXPECT_EQ(layers, ZRPackedTileMap{});
    }

    ZRTileMap unsized = makeMap(2, 2, 1, &m_grass);
    // The width changes without updateSize, so the map still holds 4 tiles while 3 x 2 x 1 needs
    // 6.
    unsized.m_width   = 3;
    EXPECT_THROW(ZRPackedTileMap{}.packFromMap(unsized), std::runtime_error);
}

}
}
