/*
 * Runs the path search on small text-drawn grids and checks both the tiles of the chain and the
 * found flag. Each case hands the region, start and goal to a search object through one helper,
 * and several cases reuse the same object, so a result must not depend on the search before it.
 * The chain is listed from the goal back to the start, and a failed search can still return one,
 * so m_found is what tells success from failure.
 */
#include "RmgTestUtils.hpp"

#include "Rmg/AstarGenerator.hpp"

#include <gtest/gtest.h>

namespace Zarovia {
namespace {

using Testing::positions;
using Testing::TileGrid;
using Testing::xy;

FlatSetUnsortedList<MapTile*> solve(AstarGenerator& astar, const MapTileRegion& region, MapTile* from, MapTile* to)
{
    astar.m_region = region;
    astar.m_from   = from;
    astar.m_to     = to;
    return astar.solve();
}

TEST(AstarGenerator, Cases)
{
    TileGrid       grid(6, 6);
    AstarGenerator astar(false);
    EXPECT_FALSE(astar.m_found);

    // With start and goal on the same tile the search succeeds even in an empty region, and the
    // chain is that single tile.
    EXPECT_EQ(positions(solve(astar, {}, grid.at(2, 2), grid.at(2, 2))), xy({{2, 2}}));
    EXPECT_TRUE(astar.m_found);

    const MapTileRegion row = grid.region("......"
                                          "OOOOOO");
    EXPECT_EQ(positions(solve(astar, row, grid.at(1, 1), grid.at(4, 1))), xy({{4, 1}, {3, 1}, {2, 1}, {1, 1}}));
    EXPECT_TRUE(astar.m_found);

    // 2x2 ties: the lower neighbour, added later, is expanded first.
    const MapTileRegion square = grid.region("OO...."
                                             "OO....");
    EXPECT_EQ(positions(solve(astar, square, grid.at(0, 0), grid.at(1, 1))), xy({{1, 1}, {0, 1}, {0, 0}}));
    AstarGenerator diagonal(true);
    // With diagonal steps allowed the corner is reached directly, so the chain shrinks from three
    // tiles to two.
    EXPECT_EQ(positions(solve(diagonal, square, grid.at(0, 0), grid.at(1, 1))), xy({{1, 1}, {0, 0}}));
    EXPECT_TRUE(diagonal.m_found);
}

TEST(AstarGenerator, UnreachableGoal)
{
    TileGrid            grid(6, 3);
    const MapTileRegion region = grid.region("OOO..."
                                             "OOO..."
                                             "......");
    AstarGenerator      astar(true);
    auto                chain = solve(astar, region, grid.at(0, 0), grid.at(5, 2));
    EXPECT_FALSE(astar.m_found);
    // The chain runs from the last expanded tile back to the start.
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain.back(), grid.at(0, 0));
    // The goal (5, 2) lies outside the 3 x 2 block, so the chain's front is not the goal but some
    // tile that the search could reach.
    EXPECT_TRUE(region.contains(chain.front()));

    // A wall between start and goal.
    const MapTileRegion walled = grid.region("OO.OOO"
                                             "OO.OOO"
                                             "OO.OOO");
    solve(astar, walled, grid.at(0, 1), grid.at(5, 1));
    EXPECT_FALSE(astar.m_found);

    // The start tile itself need not be in the region.
    solve(astar, grid.region(".OOOOO"), grid.at(0, 0), grid.at(5, 0));
    EXPECT_TRUE(astar.m_found);
}

TEST(AstarGenerator, DetourAndDiagonalCost)
{
    TileGrid            grid(5, 5);
    const MapTileRegion region = grid.region("O...O"
                                             "O.O.O"
                                             "O.O.O"
                                             "O.O.O"
                                             "OOO.O");
    AstarGenerator      orthogonal(false);
    auto                chain = solve(orthogonal, region, grid.at(0, 0), grid.at(2, 1));
    EXPECT_TRUE(orthogonal.m_found);
    // The goal is two columns from the start, but the only link between the columns is the bottom
    // row. The path goes down four, right two and up three: nine steps, ten tiles.
    EXPECT_EQ(positions(chain), xy({{2, 1}, {2, 2}, {2, 3}, {2, 4}, {1, 4}, {0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}));

    // One diagonal step (14) beats two orthogonal ones (20).
    const MapTileRegion corner = grid.region("OO..."
                                             "OO...");
    AstarGenerator      diagonal(true);
    EXPECT_EQ(solve(diagonal, corner, grid.at(1, 0), grid.at(0, 1)).size(), 2u);
    // Two diagonal steps through (1, 4) join the columns in three tiles, where orthogonal steps
    // through the bottom row would take five.
    EXPECT_EQ(solve(diagonal, region, grid.at(0, 3), grid.at(2, 3)).size(), 3u);
}

}
}
