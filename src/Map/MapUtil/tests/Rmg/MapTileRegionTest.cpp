/*
 * Checks the basic operations of a tile region: its edges and inner area, its centroid, the tile
 * closest to a position, the split into connected parts and the removal of all parts but one.
 * Regions are drawn as text and results compared as drawings, with digits giving the order of the
 * parts. Two rules recur in the expectations: a flag decides whether tiles touching only at a
 * corner count as neighbours, and where tiles are equally good the first in tile order, row by
 * row, is taken.
 */
#include "RmgTestUtils.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Zarovia {
namespace {

using Testing::positions;
using Testing::TileGrid;

TEST(MapTileRegion, EdgesOfBlockInCorner)
{
    // The block lies in the map's corner, so two of its sides have no tiles beyond them. These
    // sides still count as inner edge: a tile is inner area only if all its neighbours exist and
    // belong to the region.
    TileGrid            grid(7, 7);
    const MapTileRegion block = grid.region("OOOOO.."
                                            "OOOOO.."
                                            "OOOOO.."
                                            "OOOOO.."
                                            "OOOOO.."
                                            "......."
                                            ".......");
    // The first flag makes diagonal neighbours count and the last asks for the inner area, as the
    // plus shape in the next test shows.
    auto                all   = block.makeInnerAndOuterEdge({true, true, true, true});
    EXPECT_EQ(grid.text(all.m_inner),
        "OOOOO.."
        "O...O.."
        "O...O.."
        "O...O.."
        "OOOOO.."
        "......."
        ".......");
    EXPECT_EQ(grid.text(all.m_outer),
        ".....O."
        ".....O."
        ".....O."
        ".....O."
        ".....O."
        "OOOOOO."
        ".......");
    // Five tiles to the right, five below and (5,5), which touches the block only at its corner
    // and is there because diagonals count. Nothing is added beyond the map.
    EXPECT_EQ(all.m_outer.size(), 11u);
    EXPECT_EQ(grid.text(all.m_innerArea),
        "......."
        ".OOO..."
        ".OOO..."
        ".OOO..."
        "......."
        "......."
        ".......");
    // The single-purpose methods must agree with the combined one for the same diagonal setting.
    EXPECT_EQ(block.makeInnerEdge(true), all.m_inner);
    EXPECT_EQ(block.makeOuterEdge(true), all.m_outer);

    // Only what is asked for is filled.
    auto onlyArea = block.makeInnerAndOuterEdge({false, false, false, true});
    EXPECT_TRUE(onlyArea.m_inner.empty() && onlyArea.m_outer.empty());
    EXPECT_EQ(onlyArea.m_innerArea, all.m_innerArea);
}

TEST(MapTileRegion, EdgesOfSingleTileAndDiagonals)
{
    TileGrid            grid(4, 4);
    const MapTileRegion one      = grid.region("...."
                                                    ".O.."
                                                    "...."
                                                    "....");
    // A lone tile is all edge: it is its own inner edge and leaves no inner area. Its outer edge
    // has eight tiles with diagonals and four without.
    auto                withDiag = one.makeInnerAndOuterEdge({true, true, true, true});
    EXPECT_EQ(withDiag.m_inner, one);
    EXPECT_TRUE(withDiag.m_innerArea.empty());
    EXPECT_EQ(withDiag.m_outer.size(), 8u);
    EXPECT_EQ(grid.text(one.makeOuterEdge(false)), ".O..O.O..O......");

    // A plus shape: its centre is inner area only without diagonals.
    const MapTileRegion plus = grid.region(".O.."
                                           "OOO."
                                           ".O.."
                                           "....");
    // The centre (1,1) has its four straight neighbours in the region, but (0,0), (2,0), (0,2) and
    // (2,2) are missing, so with diagonals it becomes edge.
    EXPECT_EQ(grid.text(plus.makeInnerAndOuterEdge({false, false, false, true}).m_innerArea), ".....O..........");
    EXPECT_TRUE(plus.makeInnerAndOuterEdge({true, false, false, true}).m_innerArea.empty());
}

TEST(MapTileRegion, Centroid)
{
    TileGrid grid(5, 5);
    // An empty region has no centroid, so callers must be ready for a null pointer.
    EXPECT_EQ(MapTileRegion().makeCentroid(false), nullptr);
    EXPECT_EQ(MapTileRegion().makeCentroid(true), nullptr);

    const MapTileRegion ring = grid.region("OOO.."
                                           "O.O.."
                                           "OOO.."
                                           "....."
                                           ".....");
    // The mean of the ring is its hole. With false the centroid may be a tile outside the region;
    // with true it has to belong to it, and of the four ring tiles next to the hole (1,0) is the
    // first in tile order.
    EXPECT_EQ(ring.makeCentroid(false), grid.at(1, 1));
    EXPECT_EQ(ring.makeCentroid(true), grid.at(1, 0));

    // The mean tile moves one step towards the least sum of distances.
    const MapTileRegion lShape = grid.region("O...."
                                             "O...."
                                             "O...."
                                             "O...."
                                             "OOOOO");
    // The nine tiles have x sum 10 and y sum 26, so in whole numbers the mean is (1,2). One step
    // down, to (1,3), lowers the sum of straight-line distances from about 19.0 to 17.0. The
    // result is not a tile of the L, which false permits.
    EXPECT_EQ(lShape.makeCentroid(false)->m_pos, ZRPos(1, 3, 0));
    EXPECT_EQ(grid.region("....O").makeCentroid(true), grid.at(4, 0));
}

TEST(MapTileRegion, ClosestPoint)
{
    TileGrid            grid(5, 5);
    const MapTileRegion region = grid.region("O...O"
                                             "....."
                                             "....."
                                             "....."
                                             "O...O");
    EXPECT_EQ(MapTileRegion().findClosestPoint(ZRPos(0, 0, 0)), nullptr);
    // A position that is itself in the region is its own closest point.
    EXPECT_EQ(region.findClosestPoint(ZRPos(4, 4, 0)), grid.at(4, 4));
    // Equally near: the first in tile order.
    EXPECT_EQ(region.findClosestPoint(ZRPos(2, 2, 0)), grid.at(0, 0));
    // (0,4) and (4,4) are both two tiles away, and (0,4) comes first in the row.
    EXPECT_EQ(region.findClosestPoint(ZRPos(2, 4, 0)), grid.at(0, 4));
    EXPECT_EQ(region.findClosestPoint(ZRPos(3, 1, 0)), grid.at(4, 0));
    // Positions off the map and on other levels are measured by x and y only.
    EXPECT_EQ(region.findClosestPoint(ZRPos(9, -3, 5)), grid.at(4, 0));

    // A tile on the position's level wins over a nearer one on another level.
    TileGrid      levels(5, 5, 2);
    // One tile on each level: (0,0) on level 0 and (4,4) on level 1.
    MapTileRegion both = levels.region("O");
    both.insert(levels.at(4, 4, 1));
    // (0,0,0) is just one column away, yet the far tile wins because it shares level 1. The next
    // check is the same the other way round. K-means re-seating uses this search, so its centres
    // keep their level while that level has free tiles.
    EXPECT_EQ(both.findClosestPoint(ZRPos(-1, 0, 1)), levels.at(4, 4, 1));
    EXPECT_EQ(both.findClosestPoint(ZRPos(4, 5, 0)), levels.at(0, 0, 0));
}

TEST(MapTileRegion, FloodFill)
{
    TileGrid            grid(6, 6);
    const MapTileRegion region = grid.region("O....."
                                             ".O...."
                                             "......"
                                             "...OO."
                                             "O..OO."
                                             "O.....");
    EXPECT_TRUE(MapTileRegion().splitByFloodFill(false).empty());

    // Parts are numbered by their first tile in row order, not by size: the block starts at (3,3),
    // one row above (0,4), and so comes before the pair at the left.
    auto diag = region.splitByFloodFill(true);
    EXPECT_EQ(grid.text(diag),
        "0....."
        ".0...."
        "......"
        "...11."
        "2..11."
        "2.....");
    // Without diagonals (0,0) and (1,1) no longer touch, so the first part falls into two and the
    // later numbers move up by one.
    auto orth = region.splitByFloodFill(false);
    EXPECT_EQ(grid.text(orth),
        "0....."
        ".1...."
        "......"
        "...22."
        "3..22."
        "3.....");

    // The hint's part comes first, then the others by their first tile.
    auto hinted = region.splitByFloodFill(false, grid.at(4, 4));
    EXPECT_EQ(grid.text(hinted),
        "1....."
        ".2...."
        "......"
        "...00."
        "3..00."
        "3.....");
    try {
        // A hint has to belong to the region; (5,5) does not, and that is an error rather than a
        // hint passed over.
        region.splitByFloodFill(false, grid.at(5, 5));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid tile hint provided");
    }

    // A column of five and a separate 2x2 block: the column first.
    const MapTileRegion columnAndBlock = grid.region(".O...."
                                                     ".O.OO."
                                                     ".O.OO."
                                                     ".O...."
                                                     ".O...."
                                                     "......");
    EXPECT_EQ(grid.text(columnAndBlock.splitByFloodFill(false)),
        ".0...."
        ".0.11."
        ".0.11."
        ".0...."
        ".0...."
        "......");
}

TEST(MapTileRegion, EraseExclaves)
{
    TileGrid      grid(6, 3);
    MapTileRegion region = grid.region("OOO..."
                                       "......"
                                       "...OOO");
    // The region is changed in place and keeps its largest part. Both parts have three tiles here,
    // and of equal parts the later one stays.
    region.eraseExclaves(false);
    EXPECT_EQ(grid.text(region),
        "......"
        "......"
        "...OOO");
    region = grid.region("OO...."
                         "O....."
                         "...O.O");
    region.eraseExclaves(false);
    EXPECT_EQ(grid.text(region),
        "OO...."
        "O....."
        "......");
    // With diagonals the corner-touching tiles join.
    region = grid.region("OO...."
                         "..O..."
                         "...O.O");
    // The chain (0,0), (1,0), (2,1), (3,2) is one part of four when corners count, so only (5,2)
    // is cut off. Without diagonals it would fall apart into smaller pieces.
    region.eraseExclaves(true);
    EXPECT_EQ(grid.text(region),
        "OO...."
        "..O..."
        "...O..");
    MapTileRegion empty;
    empty.eraseExclaves(true);
    EXPECT_TRUE(empty.empty());
}

}
}
