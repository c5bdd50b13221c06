/*
 * Checks the integer distance math, the layout and links of the tile container, and the moves and
 * paths a tile can work out, on grids small enough to verify by hand. Tiles lie in one array,
 * ordered by x, then y, then level, and the index and pointer checks follow from that layout. A
 * tile reaches distant tiles through its container, so its back pointer has to stay right when the
 * container moves. The path tests depend on the neighbour lists, whose order settles ties.
 */
#include "RmgTestUtils.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Zarovia {
namespace {

using Testing::positions;
using Testing::TileGrid;
using Testing::xy;

TEST(IntSqrt, ExactIntegerRoot)
{
    struct Case {
        int64_t n, root;
    };
    // The root is rounded down and a negative input gives 0. 999999999999 is one less than 1000000
    // squared, so its root has to stay 999999. 3037000499 is the largest integer whose square fits
    // in int64_t, which makes it the root of INT64_MAX too.
    const Case cases[] = {
        {-5, 0},
        {0, 0},
        {1, 1},
        {3, 1},
        {4, 2},
        {8, 2},
        {9, 3},
        {99, 9},
        {100, 10},
        {999999999999, 999999},
        {1000000000000, 1000000},
        {9223372030926249001, 3037000499},
        {INT64_MAX, 3037000499},
    };
    for (const Case& c : cases)
        EXPECT_EQ(intSqrt(c.n), c.root) << c.n;
}

TEST(PosDistance, ScaledAndIgnoresLevel)
{
    EXPECT_EQ(posDistance(ZRPos(0, 0, 0), ZRPos(3, 4, 1), 100), 500);
    // The scale goes in before rounding down: sqrt(2) * 100 = 141.4 gives 141. Rounding the bare
    // distance first would give 1 * 100 = 100.
    EXPECT_EQ(posDistance(ZRPos(0, 0, 0), ZRPos(1, 1, 0), 100), 141);
    EXPECT_EQ(posDistance(ZRPos(0, 0, 0), ZRPos(1, 1, 0), 1000), 1414);
    EXPECT_EQ(posDistance(ZRPos(5, 2, 0), ZRPos(5, 2, 3), 2), 0);
}

TEST(MapTileContainer, TilesInIndexOrder)
{
    TileGrid           grid(3, 2, 2);
    const auto&        c        = grid.m_container;
    std::vector<ZRPos> expected = xy({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}});
    for (ZRPos pos : xy({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}, 1))
        expected.push_back(pos);
    EXPECT_EQ(positions(c.m_all), expected);
    for (size_t i = 0; i < c.m_tiles.size(); ++i) {
        EXPECT_EQ(c.m_all[i], &c.m_tiles[i]);
        // Both are plain pointers into the container, so they hold only as long as the tiles and
        // their owner stay at these addresses.
        EXPECT_EQ(c.m_tiles[i].m_self, &c.m_tiles[i]);
        EXPECT_EQ(c.m_tiles[i].m_container, &c);
    }
    // The centre is half of each side, rounded down, on level 0: 3 / 2 = 1 and 2 / 2 = 1.
    EXPECT_EQ(c.m_centerTile->m_pos, ZRPos(1, 1, 0));
    // The index is level * 6 + y * 3 + x, here 6 + 3 + 2 = 11.
    EXPECT_EQ(c.find(ZRPos(2, 1, 1)), &c.m_tiles[11]);
    EXPECT_EQ(c.find(ZRPos(3, 0, 0)), nullptr);
    EXPECT_EQ(c.find(ZRPos(0, 0, 2)), nullptr);
    // Links never cross levels.
    EXPECT_EQ(grid.at(0, 1, 0)->m_neighbourB, nullptr);
    EXPECT_EQ(grid.at(0, 0, 1)->m_neighbourT, nullptr);
}

TEST(MapTileContainer, NeighbourCounts)
{
    struct Case {
        int    width, height, x, y;
        size_t orthogonal, diagonal;
    };
    const Case cases[] = {
        {4, 4, 0, 0, 2, 1}, // corner
        {4, 4, 3, 3, 2, 1}, // corner
        {4, 4, 2, 0, 3, 2}, // border
        {4, 4, 0, 1, 3, 2}, // border
        {4, 4, 1, 2, 4, 4}, // inner
        {2, 2, 1, 0, 2, 1},
        {1, 4, 0, 0, 1, 0}, // one tile wide
        {1, 4, 0, 2, 2, 0},
        {1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TileGrid       grid(c.width, c.height);
        const MapTile* tile = grid.at(c.x, c.y);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + tile->toPrintableString());
        EXPECT_EQ(tile->m_orthogonalNeighbours.size(), c.orthogonal);
        EXPECT_EQ(tile->m_diagonalNeighbours.size(), c.diagonal);
        EXPECT_EQ(tile->m_allNeighbours.size(), c.orthogonal + c.diagonal);
        // In a grid one tile wide, index - 1 and index + 1 are the tiles above and below, so they
        // must not turn up as left and right.
        if (c.width == 1) {
            EXPECT_TRUE(!tile->m_neighbourL && !tile->m_neighbourR);
        }
    }
}

TEST(MapTileContainer, NeighbourListsInTileOrder)
{
    TileGrid       grid(3, 3);
    const MapTile* mid = grid.at(1, 1);
    // The lists run row by row from the top, not clockwise, and makePathTo settles ties by this
    // order.
    EXPECT_EQ(positions(mid->m_orthogonalNeighbours), xy({{1, 0}, {0, 1}, {2, 1}, {1, 2}}));
    EXPECT_EQ(positions(mid->m_diagonalNeighbours), xy({{0, 0}, {2, 0}, {0, 2}, {2, 2}}));
    EXPECT_EQ(positions(mid->m_allNeighbours), xy({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
    // Addresses are compared because neighboursList hands out the tile's own list, not a copy.
    EXPECT_EQ(&mid->neighboursList(true), &mid->m_allNeighbours);
    EXPECT_EQ(&mid->neighboursList(false), &mid->m_orthogonalNeighbours);
}

TEST(MapTileContainer, InnerEdgeIsBorderRing)
{
    TileGrid grid(3, 3);
    // Only the middle tile of a 3 x 3 grid has all eight neighbours, so the other eight form the
    // ring. In a 1 x 1 grid the single tile is edge and centre at once.
    EXPECT_EQ(grid.text(grid.m_container.m_innerEdge), "OOOO.OOOO");
    TileGrid single(1, 1);
    EXPECT_EQ(positions(single.m_container.m_innerEdge), xy({{0, 0}}));
    EXPECT_EQ(single.m_container.m_centerTile, single.at(0, 0));
}

TEST(MapTileContainer, MoveKeepsTilesAndOwner)
{
    MapTileContainer source;
    source.init(4, 3, 1);
    const MapTile*   first = &source.m_tiles[0];
    MapTileContainer moved(std::move(source));
    // The move takes over the tile storage, so tile pointers taken before it stay valid, while the
    // back pointers have to be set to the new owner.
    EXPECT_EQ(&moved.m_tiles[0], first);
    EXPECT_EQ(moved.m_all[0], first);
    EXPECT_EQ(moved.find(ZRPos(2, 2, 0)), &moved.m_tiles[10]);
    // Lookups through the index go through the new owner.
    EXPECT_EQ(moved.m_tiles[0].m_container, &moved);
    EXPECT_EQ(moved.m_tiles[0].neighbourByOffset(ZRPos(3, 2, 0)), &moved.m_tiles[11]);

    MapTileContainer assigned;
    assigned = std::move(moved);
    // Move assignment must renew the back pointers just as the move constructor does.
    EXPECT_EQ(assigned.m_tiles[5].m_container, &assigned);
    EXPECT_EQ(assigned.m_centerTile->m_pos, ZRPos(2, 1, 0));
}

TEST(MapTile, NeighbourByOffset)
{
    TileGrid grid(4, 4, 2);
    MapTile* tile = grid.at(1, 1);
    EXPECT_EQ(tile->neighbourByOffset(ZRPos(0, 0, 0)), tile);
    EXPECT_EQ(tile->neighbourByOffset(ZRPos(-1, -1, 0)), grid.at(0, 0));
    EXPECT_EQ(tile->neighbourByOffset(ZRPos(1, 1, 0)), grid.at(2, 2));
    EXPECT_EQ(tile->neighbourByOffset(ZRPos(2, 0, 0)), grid.at(3, 1));
    EXPECT_EQ(tile->neighbourByOffset(ZRPos(0, 0, 1)), grid.at(1, 1, 1));
    // 1 + 3 = 4 lies past the last column, 3, and gives null instead of wrapping into the next
    // row.
    EXPECT_EQ(tile->neighbourByOffset(ZRPos(3, 0, 0)), nullptr);
    EXPECT_EQ(tile->neighbourByOffset(ZRPos(0, 0, 2)), nullptr);
    EXPECT_EQ(grid.at(0, 0)->neighbourByOffset(ZRPos(-1, 0, 0)), nullptr);
}

TEST(MapTile, NeighboursByOffsetsWithTransform)
{
    TileGrid       grid(5, 5);
    const MapTile* tile = grid.at(2, 2);
    struct Case {
        MapTile::Transform transform;
        ZRPos              expected;
    };
    // The flags swap the axes, negate x and negate y; the result is added to (2, 2). For {true,
    // true, false} the offset (1, -1) flips to (-1, -1), which the swap leaves alone, and ends at
    // (1, 1). Swapping first would end at (3, 3).
    const Case cases[] = {
        {{false, false, false}, ZRPos(3, 1, 0)},
        {{true, false, false}, ZRPos(1, 3, 0)},
        {{false, true, false}, ZRPos(1, 1, 0)},
        {{false, false, true}, ZRPos(3, 3, 0)},
        {{true, true, false}, ZRPos(1, 1, 0)}, // flip first, then swap
        {{true, false, true}, ZRPos(3, 3, 0)},
    };
    for (const Case& c : cases) {
        auto list = tile->neighboursByOffsets({ZRPos(1, -1, 0)}, c.transform);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->m_pos, c.expected);
    }
    // Transposed and flipped horizontally, (1, 0) goes up.
    auto up = tile->neighboursByOffsets({ZRPos(1, 0, 0)}, {true, true, false});
    // The flip turns (1, 0) into (-1, 0), and the swap turns that into (0, -1).
    EXPECT_EQ(up[0], grid.at(2, 1));
    // One entry per offset, null off the map.
    auto list = grid.at(0, 0)->neighboursByOffsets({ZRPos(1, 0, 0), ZRPos(-1, 0, 0), ZRPos(1, 0, 0)}, {});
    // positions() shows a null tile as (-1, -1, -1). The repeated offset keeps its own entry, so
    // results pair with offsets by index.
    EXPECT_EQ(positions(list), (std::vector<ZRPos>{ZRPos(1, 0, 0), ZRPos(-1, -1, -1), ZRPos(1, 0, 0)}));
}

TEST(MapTile, MakePathTo)
{
    TileGrid grid(6, 6);
    MapTile* start = grid.at(0, 0);
    EXPECT_EQ(positions(start->makePathTo(false, grid.at(3, 0), true)), xy({{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(positions(start->makePathTo(false, grid.at(3, 0), false)), xy({{1, 0}, {2, 0}}));
    // Both ends are added even when they are the same tile, hence the double entry.
    EXPECT_EQ(positions(start->makePathTo(false, start, true)), xy({{0, 0}, {0, 0}}));
    EXPECT_TRUE(start->makePathTo(false, start, false).empty());
    EXPECT_EQ(positions(start->makePathTo(true, grid.at(2, 2), true)), xy({{0, 0}, {1, 1}, {2, 2}}));
    // Without diagonals ties keep the first neighbour in tile order (the upper one).
    EXPECT_EQ(positions(grid.at(2, 2)->makePathTo(false, grid.at(0, 0), false)), xy({{2, 1}, {1, 1}, {1, 0}}));
    // Another level is never reached.
    TileGrid twoLevels(3, 3, 2);
    EXPECT_TRUE(twoLevels.at(0, 0)->makePathTo(true, twoLevels.at(0, 0, 1), true).empty());
}

TEST(MapTile, MakePathToReachingGoalOnLastStep)
{
    // The limit from (0,0) to (1,0) is 2 + 3 steps; links forced along a detour of exactly
    // five steps make the last allowed step reach the goal.
    TileGrid                 grid(3, 3);
    const std::vector<ZRPos> detour = xy({{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}});
    // Each tile before the goal keeps a single way out, so makePathTo has no shorter choice.
    for (size_t i = 0; i + 1 < detour.size(); ++i) {
        MapTile* tile                = grid.m_container.find(detour[i]);
        tile->m_orthogonalNeighbours = {grid.m_container.find(detour[i + 1])};
    }
    EXPECT_EQ(positions(grid.at(0, 0)->makePathTo(false, grid.at(1, 0), true)), detour);
    EXPECT_EQ(positions(grid.at(0, 0)->makePathTo(false, grid.at(1, 0), false)), xy({{0, 1}, {0, 2}, {1, 2}, {1, 1}}));

    // One step more than the limit is a failure.
    grid.at(1, 1)->m_orthogonalNeighbours = {grid.at(2, 1)};
    grid.at(2, 1)->m_orthogonalNeighbours = {grid.at(2, 0)};
    grid.at(2, 0)->m_orthogonalNeighbours = {grid.at(1, 0)};
    // The fifth step now ends on (2, 1), short of the goal. The result is empty, not a partial
    // path.
    EXPECT_TRUE(grid.at(0, 0)->makePathTo(false, grid.at(1, 0), true).empty());
}

}
}
