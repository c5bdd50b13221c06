/*
 * Checks a region that carries its inner and outer edge along with its tiles, the way it trades
 * tiles with a pool, the border nets between several regions, and the shift that frees an object
 * from an obstacle. The refinement methods move tiles between area and pool and must leave both
 * edges matching the new area, since each later step reads them. Here edges follow straight
 * neighbours only. The collision tests build object and obstacle from one drawing, in which
 * overlapping tiles have a letter of their own.
 */
#include "RmgTestUtils.hpp"

#include "Rmg/MapTileRegionWithEdge.hpp"

#include <gtest/gtest.h>

namespace Zarovia {
namespace {

using Testing::TileGrid;
using Result = MapTileRegionWithEdge::CollisionResult;

MapTileRegionWithEdge withEdge(const MapTileRegion& region)
{
    // makeEdgeList returns one entry for each region passed, even an empty one, so the first entry
    // exists.
    return MapTileRegionWithEdge::makeEdgeList({region})[0];
}

TEST(MapTileRegionWithEdge, Edges)
{
    TileGrid grid(5, 4);
    auto     block = withEdge(grid.region("OOO.."
                                              "OOO.."
                                              "OOO.."
                                              "....."));
    // Neither edge follows diagonals: the outer edge lacks (3,3), which touches the block only at
    // a corner. The top row and left column count as inner edge although the map ends there.
    EXPECT_EQ(grid.text(block.m_innerEdge), "OOO..O.O..OOO.......");
    EXPECT_EQ(grid.text(block.m_outerEdge), "...O....O....O.OOO..");
    EXPECT_TRUE(block.contains(grid.at(1, 1)));
    EXPECT_FALSE(block.contains(grid.at(3, 1)));
    // A tile belongs to the bottom edge if at most one of the three tiles below it (left,
    // straight, right) is inside. In the block (0,0) still has (0,1) and (1,1), so only the lowest
    // row qualifies.
    EXPECT_EQ(grid.text(block.getBottomEdge()), "..........OOO.......");

    // A one-tile-wide column: every tile has at most one of its lower links inside.
    auto column = withEdge(grid.region(".O..."
                                       ".O..."
                                       ".O..."
                                       "....."));
    EXPECT_EQ(column.getBottomEdge(), column.m_innerArea);
    MapTileRegionWithEdge empty;
    EXPECT_TRUE(empty.getBottomEdge().empty());
}

TEST(MapTileRegionWithEdge, Refinement)
{
    TileGrid      grid(5, 5);
    // A ring of nine tiles with a hollow at (2,2), open to the right at no point, and an arm at
    // (4,3).
    auto          area = withEdge(grid.region("....."
                                                       ".OOO."
                                                       ".O.O."
                                                       ".OOOO"
                                                       "....."));
    MapTileRegion pool;
    auto          before = area;
    // True does not mean that the area grew: with an empty pool nothing can be taken and the
    // answer is still true.
    EXPECT_TRUE(area.refineEdgeExpand(pool));
    EXPECT_EQ(area.m_innerArea, before.m_innerArea);
    EXPECT_TRUE(pool.empty());

    // The notch is filled from the pool; the arm's end is cut into it.
    pool = grid.region("..O.."
                       "....."
                       "..O.."
                       "....."
                       ".....");
    // (2,2) is enclosed by the area and is taken. (2,0) is in the pool as well but touches the
    // area only from above, so it fills no hollow and stays.
    EXPECT_TRUE(area.refineEdgeRemoveHollows(pool));
    EXPECT_EQ(grid.text(area.m_innerArea), "......OOO..OOO..OOOO.....");
    EXPECT_EQ(grid.text(pool), "..O......................");
    // (4,3) hangs on (3,3) alone. It goes to the pool and is not lost, so area and pool together
    // keep their tile count.
    EXPECT_TRUE(area.refineEdgeRemoveSpikes(pool));
    EXPECT_EQ(grid.text(area.m_innerArea), "......OOO..OOO..OOO......");
    EXPECT_EQ(grid.text(pool), "..O................O.....");
    // The edge kept in the object must equal one computed afresh from the area; a step that moved
    // tiles without updating it would fail here.
    EXPECT_EQ(area.m_innerEdge, area.m_innerArea.makeInnerEdge(false));

    // Growing takes the pool's tiles on the outer edge only.
    pool = grid.region("..O.."
                       "....."
                       "....."
                       "....."
                       "O...O");
    // (2,0) lies right above (2,1) and is taken. (0,4) and (4,4) touch the 3x3 block only at its
    // corners, so they are not on the outer edge and stay in the pool.
    EXPECT_TRUE(area.refineEdgeExpand(pool));
    EXPECT_EQ(grid.text(area.m_innerArea), "..O...OOO..OOO..OOO......");
    EXPECT_EQ(grid.text(pool), "....................O...O");
    EXPECT_EQ(area.m_outerEdge, area.m_innerArea.makeOuterEdge(false));

    // Shrinking gives the inner edge to the pool. A single tile is all edge, so the area ends up
    // empty with both edges cleared, and the method still returns true.
    auto single = withEdge(grid.region("O"));
    pool.clear();
    EXPECT_TRUE(single.refineEdgeShrink(pool));
    EXPECT_TRUE(single.m_innerArea.empty() && single.m_innerEdge.empty() && single.m_outerEdge.empty());
    EXPECT_EQ(grid.text(pool), "O........................");
}

TEST(MapTileRegionWithEdge, BorderNets)
{
    TileGrid grid(6, 3);
    auto     regions = grid.regions("000111"
                                        "000111"
                                        ".....2");
    auto     list    = MapTileRegionWithEdge::makeEdgeList({regions['0'], regions['1'], regions['2'], MapTileRegion()});
    // The empty region keeps its place in the list, so indices still match those of the input.
    ASSERT_EQ(list.size(), 4u);
    // Where two regions touch, only the tile of the earlier one is marked, which keeps the net one
    // tile wide: (2,0) and (2,1) for regions 0 and 1, and (5,1) for region 1 above region 2.
    EXPECT_EQ(grid.text(MapTileRegionWithEdge::getInnerBorderNet(list)),
        "..O..."
        "..O..O"
        "......");
    // The outer net is made of free tiles that touch two regions. (4,2) lies below region 1 and
    // beside region 2. (3,2) touches region 1 alone, as its contact with region 0 is only
    // diagonal.
    EXPECT_EQ(grid.text(MapTileRegionWithEdge::getOuterBorderNet(list)),
        "......"
        "......"
        "....O.");
    EXPECT_TRUE(MapTileRegionWithEdge::getInnerBorderNet({}).empty());
}

TEST(MapTileRegionWithEdge, CollisionShift)
{
    // In a pattern O is an object tile, X an object tile that lies on the obstacle, and - an
    // obstacle tile outside the object. HasShift is the one result here with a shift other than
    // zero.
    struct Case {
        std::string pattern;
        Result      result;
        ZRPos       shift;
    };
    const Case cases[] = {
        {".......OO...OO...........", Result::InvalidInputs, ZRPos(0, 0, 0)},
        {".......OO...-O...........", Result::NoCollision, ZRPos(0, 0, 0)},
        {".......OO...XO...........", Result::HasShift, ZRPos(1, -1, 0)},
        {"....O..OO...XO...........", Result::HasShift, ZRPos(1, -1, 0)},
        {"......OOO..OXO..OOO......", Result::ImpossibleShift, ZRPos(0, 0, 0)},
        {"......OOO..XOX..OOO......", Result::ImpossibleShift, ZRPos(0, 0, 0)},
        {"......XXO..OOO..OXX......", Result::ImpossibleShift, ZRPos(0, 0, 0)},
        {".OOO.OOOOOXOOOOOOOOO.OOO.", Result::HasShift, ZRPos(1, 0, 0)},
        {".OOO.OOOOOOXOOOOOOOO.OOO.", Result::HasShift, ZRPos(2, 0, 0)},
        {".XOX.OOOOOOXOOOOOOOO.OOO.", Result::HasShift, ZRPos(2, 1, 0)},
        {".OOO.OOOXOOOOOOOOOOO.OOO.", Result::HasShift, ZRPos(-2, 2, 0)},
        {".OOX.OOOOOOXOOXOOOOO.OOO.", Result::HasShift, ZRPos(-2, 2, 0)},
    };
    TileGrid grid(5, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto          regions  = grid.regions(c.pattern);
        // A letter the pattern lacks gives an empty region. That is how the first case gets an
        // empty obstacle and so InvalidInputs, while the second has an obstacle that misses the
        // object.
        MapTileRegion object   = regions['O'].unionWith(regions['X']);
        MapTileRegion obstacle = regions['X'].unionWith(regions['-']);
        auto [result, shift]   = MapTileRegionWithEdge::getCollisionShiftForObject(object, obstacle, false);
        EXPECT_EQ(result, c.result);
        // For the X at (1,2) in the rounded square, a shift of (1,0) would bring the object's tile
        // (0,2) onto it. (2,0) clears it, as no object tile lies further left.
        EXPECT_EQ(shift, c.shift);
    }

    // With invertObstacle the obstacle names the allowed tiles.
    auto regions = grid.regions(".......OO...XO...........");
    auto object  = regions['O'].unionWith(regions['X']);
    // Of the object's tiles only (2,2) is missing from the allowed set, so it alone collides, as
    // in the third case above, and the shift is the same.
    auto shifted = MapTileRegionWithEdge::getCollisionShiftForObject(object, regions['O'], true);
    EXPECT_EQ(shifted.first, Result::HasShift);
    EXPECT_EQ(shifted.second, ZRPos(1, -1, 0));
    // An object that lies wholly within the allowed tiles has no collision.
    EXPECT_EQ(MapTileRegionWithEdge::getCollisionShiftForObject(object, object, true).first, Result::NoCollision);
}

TEST(MapTileRegionWithEdge, CollisionShiftOfMirroredColumns)
{
    // The same column of four tiles, once with the obstacle at its lower end and once at its upper
    // end, so each drawing is the other turned upside down.
    TileGrid grid(3, 6);
    auto     up        = grid.regions("..."
                                                 ".O."
                                                 ".O."
                                                 ".O."
                                                 ".X."
                                                 "...");
    auto     down      = grid.regions("..."
                                               ".X."
                                               ".O."
                                               ".O."
                                               ".O."
                                               "...");
    auto     shiftUp   = MapTileRegionWithEdge::getCollisionShiftForObject(up['O'].unionWith(up['X']), up['X'], false);
    auto     shiftDown = MapTileRegionWithEdge::getCollisionShiftForObject(down['O'].unionWith(down['X']), down['X'], false);
    // The shifts are worth comparing only if both were found, so the test stops here otherwise.
    ASSERT_EQ(shiftUp.first, Result::HasShift);
    ASSERT_EQ(shiftDown.first, Result::HasShift);
    EXPECT_EQ(shiftUp.second.m_x, 0);
    EXPECT_EQ(shiftDown.second.m_x, 0);
    // The y axis points down, so moving away from an obstacle at the lower end is negative. The
    // length itself is left open; the two must just be equal and opposite, so a rounding that
    // favours one direction would show here.
    EXPECT_LT(shiftUp.second.m_y, 0);
    EXPECT_EQ(shiftUp.second.m_y, -shiftDown.second.m_y);
}

}
}
