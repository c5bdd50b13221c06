/*
 * Checks how regions of map tiles are measured, walked and divided: bounding box, grid cells,
 * outline, k-means clusters, parts of limited area and seeds guessed from a grid. TileGrid draws
 * maps as text, row after row: grid.region turns a drawing into a region, and grid.text turns a
 * list of parts back into a drawing with each part's index on its tiles, so the order of the parts
 * is checked along with their shape. The k-means split is held against fixed drawings and, on
 * random regions, against the plain all-pairs version in referenceSplitByKExt, which spells out
 * cost, ties, re-seating and failure.
 */
#include "RmgTestUtils.hpp"

#include "Rmg/MapTileRegionSegmentation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace Zarovia {
namespace {

using Testing::positions;
using Testing::TileGrid;
using Testing::xy;
using Seg = MapTileRegionSegmentation;

// A 5x5 square without its corners, 21 tiles. The grid split and the outline walk both use it, so
// a change here alters the expected drawings of both.
const std::string s_roundedSquare = ".OOO."
                                    "OOOOO"
                                    "OOOOO"
                                    "OOOOO"
                                    ".OOO.";

// Each tile of the walk as its own region, so the text shows the walking order.
std::string walkText(const TileGrid& grid, const FlatSetUnsortedList<MapTile*>& walk)
{
    // A tile's place in the walk becomes its part index, which grid.text writes as 0 to 9 and then
    // A, B and so on. Tiles the walk leaves out stay dots.
    std::vector<MapTileRegion> list;
    for (MapTile* tile : walk)
        list.push_back(FlatSetSortedList<MapTile*>{tile});
    return grid.text(list);
}

TEST(MapTileRegionSegmentation, CircleMeasures)
{
    EXPECT_EQ(Seg::getArea(1000), 3);
    EXPECT_EQ(Seg::getRadiusPromille(3), 977);
    EXPECT_EQ(Seg::getRadiusPromille(100), 5643);
    EXPECT_EQ(Seg::getArea(Seg::getRadiusPromille(100)), 99);
}

TEST(MapTileRegionSegmentation, Boundary)
{
    // The tiles are (2,1), (1,2) and (3,3). Neither the top left corner (1,1) nor a whole side
    // needs to belong to the region: each bound is taken on its own axis. Both corners are
    // inclusive, so the width is 3 - 1 + 1 = 3.
    TileGrid grid(5, 5, 2);
    auto     rect = Seg::getBoundary(grid.region("....."
                                                     "..O.."
                                                     ".O..."
                                                     "...O."
                                                     "....."));
    EXPECT_EQ(rect.m_topLeft, ZRPos(1, 1, 0));
    EXPECT_EQ(rect.m_bottomRight, ZRPos(3, 3, 0));
    EXPECT_EQ(rect.m_width, 3);
    EXPECT_EQ(rect.m_height, 3);
    // An empty region has no bounds to report, so it gives zero size and default positions instead
    // of failing.
    auto empty = Seg::getBoundary({});
    EXPECT_EQ(empty.m_width, 0);
    EXPECT_EQ(empty.m_bottomRight, ZRPos());
}

TEST(MapTileRegionSegmentation, GridSplit)
{
    TileGrid            grid(5, 5);
    const MapTileRegion region = grid.region(s_roundedSquare);
    // The two numbers are the size of a cell, not the count of cells. The 5x5 box yields two rows
    // of two cells, and those at the right and bottom are cut short. Cells are addressed by row
    // first, then column.
    auto                cells  = Seg::splitByGrid(region, 3, 3);
    ASSERT_EQ(cells.size(), 2u);
    ASSERT_EQ(cells[0].size(), 2u);
    EXPECT_EQ(grid.text({cells[0][0], cells[0][1], cells[1][0], cells[1][1]}),
        ".001."
        "00011"
        "00011"
        "22233"
        ".223.");
    // Each cell loses one missing corner of the square: 9 - 1, 6 - 1, 6 - 1 and 4 - 1, together
    // the 21 tiles of the region.
    EXPECT_EQ(cells[0][0].size(), 8u);
    EXPECT_EQ(cells[0][1].size(), 5u);
    EXPECT_EQ(cells[1][0].size(), 5u);
    EXPECT_EQ(cells[1][1].size(), 3u);

    // The minimum is inclusive: with 5 the two cells of five tiles stay and the cell of three is
    // dropped, its tiles ending up in no part. With 0 all four filled cells stay.
    EXPECT_EQ(Seg::reduceGrid(cells, 0).size(), 4u);
    EXPECT_EQ(grid.text(region.splitByGrid(3, 3, 5)),
        ".001."
        "00011"
        "00011"
        "222.."
        ".22..");
    EXPECT_TRUE(Seg::splitByGrid({}, 3, 3).empty());
    // Empty cells are dropped by the reduction.
    EXPECT_EQ(grid.region("O...O").splitByGrid(2, 1, 0).size(), 2u);
}

TEST(MapTileRegionSegmentation, OutlineWalks)
{
    // Expected walks, drawn with the position of each tile in the walk. They run clockwise, and a
    // tile is listed once even where the shape is one tile wide and both flanks share it, as at
    // the tip of the last case (7 and 8). That case also has a notch between two feet, which the
    // walk follows through J on its way back.
    struct Case {
        int         width;
        std::string region, order;
    };
    const Case cases[] = {
        {5, "OOOOOOOOOOOOOOOOOOOOOOOOO", "01234F...5E...6D...7CBA98"},
        {5, s_roundedSquare,
            ".123."
            "0...4"
            "B...5"
            "A...6"
            ".987."},
        {3, "OO.OO....", "01.32...."},
        {12,
            ".................O...........O..........OOO.........OOO.........OOO.........OOO........OOOOO......OOO.OOO....OOOO."
            "OOOO..........................",
            ".................8...........7..........6.9.........5.A.........4.B.........3.C........2.J.D......1.....E....0MLK."
            "IHGF.........................."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        // The height follows from the length of the text, so a drawing must fill whole rows of its
        // width.
        TileGrid grid(c.width, static_cast<int>(c.region.size()) / c.width);
        auto     outline = Seg::makeOutline(grid.region(c.region));
        EXPECT_EQ(walkText(grid, Seg::iterateOutline(outline)), c.order);
    }

    TileGrid grid(5, 5);
    // The four sides run clockwise too: top from left to right, right downwards, bottom from right
    // to left, left upwards. Neighbouring sides share two tiles here, such as (3,0) and (4,1) for
    // top and right. The walk must drop these repeats: 4 * 5 entries less 8 shared ones are the 12
    // tiles 0 to B drawn above.
    auto     outline = Seg::makeOutline(grid.region(s_roundedSquare));
    EXPECT_EQ(positions(outline.m_top), xy({{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}));
    EXPECT_EQ(positions(outline.m_bottom), xy({{4, 3}, {3, 4}, {2, 4}, {1, 4}, {0, 3}}));
    EXPECT_EQ(positions(outline.m_right), xy({{3, 0}, {4, 1}, {4, 2}, {4, 3}, {3, 4}}));
    EXPECT_EQ(positions(outline.m_left), xy({{1, 4}, {0, 3}, {0, 2}, {0, 1}, {1, 0}}));
    auto empty = Seg::makeOutline({});
    EXPECT_TRUE(empty.m_top.empty() && empty.m_left.empty());
    EXPECT_TRUE(Seg::iterateOutline(empty).empty());
}

TEST(MapTileRegionSegmentation, KMeansWorkedExample)
{
    const std::string region = "...OOOOOOOOOOOOOO....OOOOOOOOOOOOOO.....OOOOOOOOOOOOO.....OOOOOOOOOOOOO.....OOOOOOOOOOOOO....."
                               "OOOOOOOOOOOOO......OOOOOOOOOOOO......OOOOOOOOOOOO......OOOOOOOOO.........OOO..........";
    const std::string seeds  = "...0..........1...............2...............3................4................5..........."
                               "....6.................7................8.................9..............................";
    const std::string result = "...00003333111111....00663333111111.....6663334411111.....6663344441111.....7777444422222....."
                               "7775555222222......885555522222......899555522222......999955522.........999..........";
    TileGrid          grid(18, 10);
    auto              seedTiles = grid.regions(seeds);
    ASSERT_EQ(seedTiles.size(), 10u);
    // Parts come back in the order of the items, so the digits of the result match those of the
    // seeds only if the items are pushed in digit order.
    KMeansSegmentationSettings settings;
    for (const auto& [key, tile] : seedTiles)
        settings.m_items.push_back({.m_initialCentroid = tile[0]});

    std::ostringstream log;
    auto               parts = grid.region(region).splitByKExt(settings, 100, &log);
    EXPECT_EQ(grid.text(parts), result);
    // The stream is for the failure report; a split that succeeds leaves it untouched.
    EXPECT_EQ(log.str(), "");
}

TEST(MapTileRegionSegmentation, KMeansSmallCases)
{
    TileGrid            grid(5, 2);
    const MapTileRegion row = grid.region("OOOOO.....");

    // A single part needs no clustering, even without iterations.
    EXPECT_EQ(row.splitByK(1, 0), std::vector<MapTileRegion>{row});
    KMeansSegmentationSettings single;
    // The seed lies in the lower row, outside the region, and does no harm: with one cluster the
    // region is returned whole before seeds matter.
    single.m_items.push_back({.m_initialCentroid = grid.at(4, 1)});
    EXPECT_EQ(row.splitByKExt(single, 0), std::vector<MapTileRegion>{row});
    EXPECT_TRUE(MapTileRegion().splitByK(3, 10).empty());

    // Two seeds on one tile are re-seated on the two nearest region tiles: (2,0) and (1,0).
    KMeansSegmentationSettings same;
    same.m_items.push_back({.m_initialCentroid = grid.at(2, 0)});
    // The first cluster takes (2,0) itself. For the second, (1,0) and (3,0) are equally near and
    // the earlier in tile order wins. Tiles 0 and 1 are then nearer to the second centre, which
    // gives 11000.
    same.m_items.push_back({.m_initialCentroid = grid.at(2, 0)});
    EXPECT_EQ(grid.text(row.splitByKExt(same, 1)), "11000.....");

    // Without iterations no tiles are collected.
    auto none = row.splitByKExt(same, 0);
    // The number of parts still equals the number of clusters; they are just empty. This differs
    // from the single-cluster case above, which returns the region even with zero iterations.
    ASSERT_EQ(none.size(), 2u);
    EXPECT_TRUE(none[0].empty() && none[1].empty());

    // An attractor pulls its cluster's centre.
    KMeansSegmentationSettings pulled = same;
    // The weight counts as 100 extra tiles on (0,0). The first pass gives tiles 0, 1 and 2 to the
    // first cluster, the middle one by a tie. Its centre becomes (0 + 1 + 2) / (100 + 3) = 0 and
    // the other's (3 + 4) / 2 = 3, so tile 2 changes sides in the next pass.
    pulled.m_items[0] = {.m_initialCentroid = grid.at(0, 0), .m_attractorTile = grid.at(0, 0), .m_attractorWeight = 100};
    pulled.m_items[1] = {.m_initialCentroid = grid.at(4, 0)};
    EXPECT_EQ(grid.text(row.splitByKExt(pulled, 10)), "00111.....");
    // With weight 0 the attractor has no say although its tile is still set: the centre is 3 / 3 =
    // 1, tile 2 is again as near to 1 as to 3, and the tie keeps it in the first cluster.
    pulled.m_items[0].m_attractorWeight = 0;
    pulled.m_items[0].m_farWeight       = 1;
    EXPECT_EQ(grid.text(row.splitByKExt(pulled, 10)), "00011.....");

    EXPECT_EQ(grid.text(grid.region("OOOOOOOOOO").splitByK(2, 10)), "0000011111");
}

// Levels are not linked: a tile joins a cluster of its own level, however near another level's is.
TEST(MapTileRegionSegmentation, KMeansKeepsLevelsApart)
{
    // Tile (5,1) of level 1 has the third seed right beneath it and its own level's seed five
    // columns away, yet it must go with its own level. Hence the first part holds all 12 tiles of
    // level 1.
    TileGrid                   grid(6, 2, 2);
    MapTileRegion              both = grid.m_container.m_all;
    KMeansSegmentationSettings settings;
    settings.m_items.push_back({.m_initialCentroid = grid.at(0, 0, 1)});
    settings.m_items.push_back({.m_initialCentroid = grid.at(0, 0, 0)});
    settings.m_items.push_back({.m_initialCentroid = grid.at(5, 1, 0)});
    const auto parts = both.splitByKExt(settings, 10);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].size(), 12u);
    for (const MapTile* tile : parts[0])
        EXPECT_EQ(tile->m_pos.m_z, 1);
    // The indices count within the list passed here, so parts[1] is drawn as 0 and parts[2] as 1.
    EXPECT_EQ(grid.text(std::vector<MapTileRegion>{parts[1], parts[2]}), "000111000111");
}

namespace {

// The k-means split as its definition reads: every tile against every cluster.
std::vector<MapTileRegion> referenceSplitByKExt(
    const MapTileRegion& region, const KMeansSegmentationSettings& settings, size_t iterations)
{
    // One cluster: its centre, half the radius of a circle of the hinted area in thousandths of a
    // tile, and its tiles, which are filled in the last pass only. An area hint of 100 gives 5643
    // / 2 = 2821.
    struct State {
        ZRPos                 centroid;
        int64_t               halfRadius = 0;
        std::vector<MapTile*> tiles;
    };
    std::vector<State> clusters;
    for (const auto& item : settings.m_items)
        clusters.push_back(
            {item.m_initialCentroid->m_pos, MapTileRegionSegmentation::getRadiusPromille(int64_t(item.m_areaHint)) / 2, {}});
    // No cluster has index -1, so the first pass over a region with tiles cannot count as
    // converged.
    std::vector<int> assignment(region.size(), -1);
    for (size_t it = 0; it < iterations; ++it) {
        std::vector<ZRPos> seen;
        bool               reseat = false;
        // Centres must be distinct tiles of the region. A mean can break this: it may fall into a
        // hole or outside a concave shape, or two means may meet on one tile.
        for (const State& c : clusters) {
            if (std::find(seen.begin(), seen.end(), c.centroid) != seen.end()
                || !region.contains(region[0]->m_container->m_tileIndex.at(c.centroid))) {
                reseat = true;
                break;
            }
            seen.push_back(c.centroid);
        }
        // One bad centre sends all clusters through re-seating, in index order. Erasing each tile
        // taken keeps the centres distinct, and a centre already on a free tile of the region
        // stays put. With more clusters than tiles the search comes back null, which is the first
        // way to fail.
        if (reseat) {
            MapTileRegion remaining = region;
            for (State& c : clusters) {
                MapTile* tile = remaining.findClosestPoint(c.centroid);
                if (!tile)
                    throw std::runtime_error("no points");
                remaining.erase(tile);
                c.centroid = tile->m_pos;
            }
        }
        bool converged = true;
        for (size_t i = 0; i < region.size(); ++i) {
            const ZRPos& pos       = region[i]->m_pos;
            int          best      = -1;
            bool         bestOther = false;
            int64_t      bestCost  = 0;
            // Distance up to halfRadius is charged at the near weight and the rest at the far
            // weight. With r = 2821, near 1 and far 4, d = 5000 costs 2821 + 2179 * 4 = 11537.
            for (size_t c = 0; c < clusters.size(); ++c) {
                const auto&   item  = settings.m_items[c];
                const bool    other = clusters[c].centroid.m_z != pos.m_z;
                const int64_t d     = posDistance(clusters[c].centroid, pos, 1000);
                const int64_t r     = clusters[c].halfRadius;
                const int64_t cost  = std::min(d, r) * item.m_nearWeight + std::max<int64_t>(d - r, 0) * item.m_farWeight;
                // The level is compared before the cost, so a cluster on another level can win
                // only if none is on the tile's own. The strict comparisons leave ties with the
                // lowest index.
                if (best < 0 || other < bestOther || (other == bestOther && cost < bestCost)) {
                    best      = int(c);
                    bestOther = other;
                    bestCost  = cost;
                }
            }
            converged     = converged && assignment[i] == best;
            assignment[i] = best;
        }
        // Tiles are collected only in the pass that ends the loop, because earlier assignments may
        // still change. With zero iterations no pass runs and the parts stay empty.
        const bool           final = converged || it + 1 == iterations;
        // The sums start with the attractor, which acts as m_attractorWeight tiles standing on its
        // position. At weight 0 that position drops out, so an item without an attractor adds
        // nothing.
        std::vector<int64_t> sumX, sumY, count;
        for (size_t c = 0; c < clusters.size(); ++c) {
            const auto& item = settings.m_items[c];
            const ZRPos a    = item.m_attractorTile ? item.m_attractorTile->m_pos : ZRPos();
            sumX.push_back(item.m_attractorWeight * a.m_x);
            sumY.push_back(item.m_attractorWeight * a.m_y);
            count.push_back(item.m_attractorWeight);
            clusters[c].tiles.clear();
        }
        for (size_t i = 0; i < region.size(); ++i) {
            const size_t c = size_t(assignment[i]);
            sumX[c] += region[i]->m_pos.m_x;
            sumY[c] += region[i]->m_pos.m_y;
            count[c] += 1;
            if (final)
                clusters[c].tiles.push_back(region[i]);
        }
        // A cluster with neither tiles nor attractor weight has no mean, the second way to fail,
        // and this holds in the last pass too. The division cuts to whole tiles. m_z is left
        // alone, so only re-seating can move a cluster to another level.
        for (size_t c = 0; c < clusters.size(); ++c) {
            if (count[c] == 0)
                throw std::runtime_error("no points");
            clusters[c].centroid.m_x = int32_t(sumX[c] / count[c]);
            clusters[c].centroid.m_y = int32_t(sumY[c] / count[c]);
        }
        if (converged)
            break;
    }
    std::vector<MapTileRegion> result;
    for (State& c : clusters)
        result.emplace_back(FlatSetSortedList<MapTile*>(c.tiles));
    return result;
}

}

// Random regions of two levels and random settings (near, far, mixed and zero weights, attractors,
// seeds off the region or shared): the split equals the all-pairs definition, failures included.
TEST(MapTileRegionSegmentation, KMeansMatchesTheAllPairsDefinition)
{
    TileGrid grid(47, 31, 2);
    // A fixed start value makes the rounds the same on every run, so a failing round can be
    // repeated. The shift drops the low bits, which repeat with short periods in a generator that
    // wraps at a power of two. The order of the calls to next is part of the test data: an added
    // call changes what follows.
    uint64_t state = 12345;
    auto     next  = [&state](uint64_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % bound;
    };
    const auto& all = grid.m_container.m_all;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A few discs and boxes, on one level or both.
        MapTileRegion region;
        const int     levels = int(next(2)) + 1;
        for (int shape = 0, shapes = int(next(5)) + 1; shape < shapes; ++shape) {
            const int  cx = int(next(47)), cy = int(next(31)), r = int(next(14)) + 1, z = int(next(uint64_t(levels)));
            const bool disc = next(2) == 0;
            for (MapTile* tile : all) {
                // A disc has radius r; a box reaches r tiles sideways but only r / 2 up and down.
                const int dx = tile->m_pos.m_x - cx, dy = tile->m_pos.m_y - cy;
                if (tile->m_pos.m_z == z && (disc ? dx * dx + dy * dy <= r * r : std::abs(dx) <= r && std::abs(dy) <= r / 2))
                    region.insert(tile);
            }
        }
        // Even the smallest shape, a box with r = 1 at the side of the map, has two tiles, so
        // region.size() is a valid bound for next and k is at least 2. Every third round may ask
        // for up to 81 clusters, the others for up to 13, and never for more than there are tiles.
        const size_t               k = std::min<size_t>(region.size(), 2 + next(round % 3 == 0 ? 80 : 12));
        KMeansSegmentationSettings settings;
        for (size_t j = 0; j < k; ++j) {
            KMeansSegmentationSettings::Item item;
            // One seed in four is drawn from the whole map and may miss the region; some others
            // repeat the seed before them. Both make the first pass re-seat.
            item.m_initialCentroid = next(4) == 0 ? all[next(all.size())] : region[next(region.size())];
            if (next(6) == 0 && j > 0)
                item.m_initialCentroid = settings.m_items[j - 1].m_initialCentroid;
            item.m_areaHint = 1 + next(400);
            // Every fourth round keeps the default weights. The others draw 0 to 4 for each, and a
            // zero makes many costs equal, which tests that ties go to the lowest index.
            if (round % 4 != 0) {
                item.m_nearWeight = int64_t(next(5));
                item.m_farWeight  = int64_t(next(5));
            }
            // Beyond the half radius the cost now falls with distance, so the nearest cluster need
            // not be the cheapest.
            if (round % 10 == 9)
                item.m_farWeight = -1;
            if (next(3) == 0) {
                item.m_attractorTile   = region[next(region.size())];
                item.m_attractorWeight = int64_t(next(200));
            }
            settings.m_items.push_back(item);
        }
        const size_t iterations = 1 + next(30);

        // If a side throws, its list stays empty and its message is kept. Comparing both means
        // that failures must agree in kind, and that one side failing alone is noticed.
        std::string                expectedError, actualError;
        std::vector<MapTileRegion> expected, actual;
        try {
            expected = referenceSplitByKExt(region, settings, iterations);
        } catch (const std::exception& e) {
            expectedError = e.what();
        }
        try {
            actual = region.splitByKExt(settings, iterations);
        } catch (const std::exception& e) {
            actualError = e.what();
        }
        EXPECT_EQ(actualError, expectedError);
        EXPECT_TRUE(actual == expected);
    }
}

TEST(MapTileRegionSegmentation, KMeansFailureReportGoesToLog)
{
    TileGrid grid(6, 2);
    // The first cluster costs nothing anywhere and wins every tie: the second gets no tile.
    KMeansSegmentationSettings settings;
    settings.m_items.push_back({.m_initialCentroid = grid.at(0, 0), .m_farWeight = 0, .m_nearWeight = 0});
    // The area hint plays no part in the failure; it is set so that the report shows a value other
    // than the default 100.
    settings.m_items.push_back({.m_initialCentroid = grid.at(3, 0), .m_areaHint = 7});
    const MapTileRegion region = grid.region("OOOO.."
                                             ".OO...");

    std::ostringstream log;
    // Standard output is captured to show that the report goes to the given stream and nowhere on
    // the console.
    testing::internal::CaptureStdout();
    try {
        region.splitByKExt(settings, 5, &log);
        // ADD_FAILURE notes the failure and goes on, where FAIL would leave the test with standard
        // output still captured.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no points");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The report lists each item's seed position and area hint, then draws the region row by row.
    EXPECT_EQ(log.str(),
        "exceptionThrown, settings:\n"
        "[0]=(0, 0, 0) A=100 \n"
        "[1]=(3, 0, 0) A=7 \n"
        "OOOO..\n"
        ".OO...\n");
    // Without a log stream the error alone is raised.
    EXPECT_THROW(region.splitByKExt(settings, 5), std::runtime_error);

    // More clusters than tiles: re-seating runs out of tiles.
    try {
        grid.region("OO").splitByK(3, 5);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no points");
    }
    // No clusters is not an error: the result is an empty list, even though the region has tiles.
    EXPECT_TRUE(region.splitByKExt(KMeansSegmentationSettings(), 5).empty());
}

TEST(MapTileRegionSegmentation, MaxArea)
{
    // The counts fit size / maxArea + 1 in whole numbers: 10 / 10 + 1 = 2, 10 / 12 + 1 = 1 and 10
    // / 4 + 1 = 3. For maxArea 1 that would ask for more parts than there are tiles, so single
    // tiles are expected there instead.
    TileGrid grid(10, 2);
    EXPECT_TRUE(Seg::splitByMaxArea({}, 5, 10).empty());
    const MapTileRegion row = grid.region("OOOOOOOOOO..........");
    // Exactly maxArea tiles still make two parts.
    EXPECT_EQ(row.splitByMaxArea(10, 10).size(), 2u);
    EXPECT_EQ(row.splitByMaxArea(12, 10).size(), 1u);
    auto parts = row.splitByMaxArea(4, 10);
    ASSERT_EQ(parts.size(), 3u);
    for (const auto& part : parts)
        EXPECT_LE(part.size(), 4u);
    // One tile per part at most: every tile on its own.
    EXPECT_EQ(grid.text(grid.region("OOOO").splitByMaxArea(1, 10)), "0123................");
    EXPECT_EQ(grid.region("O").splitByMaxArea(2, 10).size(), 1u);
}

TEST(MapTileRegionSegmentation, GuessKMeansByGrid)
{
    TileGrid            grid(6, 6);
    const MapTileRegion all = grid.m_container.m_all;
    // Nothing to seed, or no seeds wanted, gives empty settings; the exception below is kept for a
    // region with too few tiles.
    EXPECT_TRUE(Seg::guessKMeansByGrid({}, 3).m_items.empty());
    EXPECT_TRUE(Seg::guessKMeansByGrid(all, 0).m_items.empty());

    // b = 2: 3x3 cells, seeds at the centres of the first three cells in row order.
    auto settings = Seg::guessKMeansByGrid(all, 3);
    ASSERT_EQ(settings.m_items.size(), 3u);
    std::vector<MapTile*> seeds;
    for (const auto& item : settings.m_items) {
        // The hint stays at 100 and is not derived from the region, where 36 tiles for three seeds
        // would make 12.
        seeds.push_back(item.m_initialCentroid);
        EXPECT_EQ(item.m_areaHint, 100u);
    }
    EXPECT_EQ(positions(seeds), xy({{1, 1}, {4, 1}, {1, 4}}));

    // A sparse diagonal needs finer cells until three of them hold tiles.
    const MapTileRegion diagonal = grid.region("O......O......O......O......O......O");
    // Cells of 2x2 would hold two diagonal tiles each and give three seeds. Only when every tile
    // has a cell of its own are there six, so each seed is a diagonal tile, in row order.
    auto                fine     = Seg::guessKMeansByGrid(diagonal, 6);
    ASSERT_EQ(fine.m_items.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(fine.m_items[i].m_initialCentroid, grid.at(static_cast<int>(i), static_cast<int>(i)));

    try {
        // Two tiles can never fill three cells, however fine the grid, so the search has to end
        // with an error.
        Seg::guessKMeansByGrid(grid.region("OO"), 3);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid logic in guessKMeansByGrid");
    }
}

}
}
