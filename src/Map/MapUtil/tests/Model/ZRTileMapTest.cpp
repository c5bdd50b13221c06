/*
 * Covers the tile storage of the map: how a position becomes an index, what neighbour lookups
 * return beyond the edge, and how updateSize validates the dimensions and resizes the tile vector.
 * Tests change the width, height or depth fields directly, and the vector follows only when
 * updateSize is called. Position printing and the names of the river and road types are checked as
 * well.
 */
#include "MapTestUtils.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Zarovia {
namespace {

using Testing::makeMap;

TEST(ZRPos, PrintableForm)
{
    EXPECT_EQ(ZRPos(3, 4, 0).toPrintableString(), "(3, 4, 0)");
    EXPECT_EQ(ZRPos(-1, -1, -1).toPrintableString(), "(-1, -1, -1)");
    EXPECT_EQ(ZRPos(), ZRPos(0, 0, 0));
    EXPECT_NE(ZRPos(1, 0, 0), ZRPos(0, 1, 0));
}

TEST(ZRTileMap, AddressesLevelAfterLevel)
{
    ZRTileMap map = makeMap(3, 2, 2);
    ASSERT_EQ(map.m_tiles.size(), 12u);
    EXPECT_EQ(map.totalSize(), 12u);
    // The index is z * width * height + y * width + x: (0, 0, 1) gives 6, and (2, 1, 1) gives 6 +
    // 3 + 2 = 11.
    EXPECT_EQ(&map.get(ZRPos(0, 0, 1)), &map.m_tiles[6]);
    EXPECT_EQ(&map.get(2, 1, 1), &map.m_tiles[11]);
    EXPECT_EQ(&map.get(1, 1, 0), &map.m_tiles[4]);
}

TEST(ZRTileMap, ClampedAndOutsideNeighbours)
{
    ZRTileMap map = makeMap(4, 3, 1);
    EXPECT_EQ(map.correctX(-5), 0);
    EXPECT_EQ(map.correctX(9), 3);
    EXPECT_EQ(map.correctY(-1), 0);
    EXPECT_EQ(map.correctY(3), 2);
    EXPECT_EQ(map.correctY(1), 1);

    // Off the edge the clamped neighbour is the edge tile itself.
    EXPECT_EQ(&map.getNeighbour(ZRPos(3, 0, 0), 1, -1), &map.get(3, 0, 0));
    // This overload takes x with its offset, then y with its offset, then the level: 0 - 2 is
    // clamped to 0 and 1 + 1 gives row 2.
    EXPECT_EQ(&map.getNeighbour(0, -2, 1, 1, 0), &map.get(0, 2, 0));

    // The overload returns a reference to this very object, so addresses are compared and it must
    // outlive the result.
    const ZRTileMap::Tile outside;
    EXPECT_EQ(&map.getNeighbour(ZRPos(1, 2, 0), 0, 1, outside), &outside); // only the row is outside
    EXPECT_EQ(&map.getNeighbour(ZRPos(0, 1, 0), -1, 0, outside), &outside);
    EXPECT_EQ(&map.getNeighbour(ZRPos(1, 1, 0), 1, 1, outside), &map.get(2, 2, 0));

    // With one column, both sides clamp back to the tile itself.
    ZRTileMap narrow = makeMap(1, 3, 1);
    EXPECT_EQ(&narrow.getNeighbour(ZRPos(0, 1, 0), -1, 0), &narrow.get(0, 1, 0));
    EXPECT_EQ(&narrow.getNeighbour(ZRPos(0, 1, 0), 1, 0), &narrow.get(0, 1, 0));
}

TEST(ZRTileMap, UpdateSizeKeepsTilesAtTheirIndexes)
{
    ZRTileMap map = makeMap(2, 2, 1);
    for (size_t i = 0; i < map.m_tiles.size(); ++i)
        map.m_tiles[i].m_viewBase = int32_t(i + 1);
    // Tiles keep their index, not their position: index 2 was (0, 1) at width 2 and is (2, 0) at
    // width 3.
    map.m_width = 3;
    map.updateSize();
    ASSERT_EQ(map.m_tiles.size(), 6u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(map.m_tiles[i].m_viewBase, int32_t(i + 1));
    EXPECT_EQ(map.m_tiles[4], ZRTileMap::Tile{});
    map.m_height = 1;
    map.updateSize();
    EXPECT_EQ(map.m_tiles.size(), 3u);
}

TEST(ZRTileMap, SizesAreCheckedBeforeAllocating)
{
    struct Case {
        int32_t width, height, depth;
        bool    valid;
    };
    // The product 65536 * 65536 * 2 is 2^33, which wraps to 0 in 32 bits and would pass for an
    // empty map, so each side is checked on its own. Zero sides are valid.
    const Case cases[] = {
        {0, 0, 0, true},
        {252, 252, 2, true},
        {1, 1, 1, true},
        {-1, 4, 1, false},
        {4, -4, 1, false},
        {4, 4, -1, false},
        {253, 4, 1, false},
        {4, 253, 1, false},
        {4, 4, 3, false},
        {65536, 65536, 2, false},
        {INT32_MAX, 1, 1, false},
    };
    for (const Case& c : cases) {
        ZRTileMap map;
        map.m_width  = c.width;
        map.m_height = c.height;
        map.m_depth  = c.depth;
        if (c.valid) {
            EXPECT_NO_THROW(map.updateSize());
            EXPECT_EQ(map.m_tiles.size(), map.totalSize());
        } else {
            EXPECT_THROW(map.updateSize(), std::runtime_error) << c.width << " " << c.height << " " << c.depth;
            EXPECT_TRUE(map.m_tiles.empty());
        }
    }
}

TEST(ZRTileMap, LayerTypeNames)
{
    using Kestrum::Reflection::enumFromName;
    using Kestrum::Reflection::enumToName;
    EXPECT_EQ(enumToName(RiverType::Lava), "Lava");
    EXPECT_EQ(enumFromName<RoadType>("Cobblestone"), RoadType::Cobblestone);
    // Names are case sensitive, and an unknown one yields Invalid, whose value is -1.
    EXPECT_EQ(enumFromName<RoadType>("cobblestone"), RoadType::Invalid);
    EXPECT_EQ(int32_t(enumFromName<RiverType>("Swamp")), -1);
}

}
}
