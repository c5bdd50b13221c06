/*
 * Checks how regions on one level of a grid turn into text and back, with one character per tile,
 * read row by row. load sorts the tiles into m_regions by character and skips the one named as
 * empty; save writes them back and refuses a tile held by two regions. A plain list of regions
 * takes the same form through a fixed run of keys, so the place in the list, not on the map, picks
 * the character.
 */
#include "RmgTestUtils.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Zarovia {
namespace {

using Testing::positions;
using Testing::TileGrid;
using Testing::xy;

TEST(MergedRegion, LoadSaveRoundTrip)
{
    TileGrid     grid(5, 5, 2);
    MergedRegion merged;
    // The tile only selects the level: the origin is still that level's corner and the size spans
    // the whole level.
    merged.initFromTile(grid.at(3, 3, 1));
    EXPECT_EQ(merged.m_origin, grid.at(0, 0, 1));
    EXPECT_EQ(merged.m_width, 5);
    EXPECT_EQ(merged.m_height, 5);

    const std::string texts[] = {
        ".......OO...OO...........",
        ".........................",
        "OOOOOOOOOOOOOOOOOOOOOOOOO",
        "0123456789ABCDEFGHIJKLMNO",
        "O.X.-O.X.-O.X.-O.X.-O.X.-",
    };
    for (const std::string& text : texts) {
        // Each load replaces the regions of the one before: the fourth text leaves 25 of them, the
        // fifth just three.
        merged.load(text, '.');
        EXPECT_EQ(merged.save('.'), text);
    }
    // Each character of its own is a region.
    EXPECT_EQ(merged.m_regions.size(), 3u);
    EXPECT_EQ(positions(merged.m_regions['X']), xy({{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}, 1));

    merged.load(".......OO...OO...........", '.');
    ASSERT_EQ(merged.m_regions.size(), 1u);
    // Character 7 is row 7 / 5 = 1, column 7 % 5 = 2, so the block starts at (2, 1).
    EXPECT_EQ(positions(merged.m_regions['O']), xy({{2, 1}, {3, 1}, {2, 2}, {3, 2}}, 1));
    EXPECT_EQ(merged.save('-'), "-------OO---OO-----------");
    EXPECT_EQ(merged.dump('.'), ".....\n..OO.\n..OO.\n.....\n.....\n");
}

TEST(MergedRegion, Failures)
{
    TileGrid     grid(5, 5);
    MergedRegion merged;
    merged.initFromTileContainer(&grid.m_container, 0);

    // A text shorter than the grid keeps what was read.
    EXPECT_THROW(merged.load("OO", '.'), std::out_of_range);
    EXPECT_EQ(merged.m_regions['O'].size(), 2u);

    merged.m_regions = {{'A', grid.region("O........................")}, {'B', grid.region("O...O....................")}};
    try {
        merged.save('.');
        FAIL();
    } catch (const std::runtime_error& e) {
        // Both regions claim tile (0, 0).
        EXPECT_STREQ(e.what(), "Regions have intersection!");
    }

    // A grid larger than the level.
    merged.m_width = 6;
    try {
        // 30 characters match 6 x 5, so the length is not what fails. The sixth one has no tile,
        // and even an empty character needs one.
        merged.load(std::string(30, '.'), '.');
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid offset: (5, 0, 0)");
    }

    EXPECT_THROW(merged.initFromTileContainer(&grid.m_container, 1), std::out_of_range);
}

TEST(MergedRegion, MakePrintable)
{
    EXPECT_EQ(MergedRegion::makePrintable("", 3), "");
    EXPECT_EQ(MergedRegion::makePrintable("abcdef", 3), "abc\ndef\n");
    EXPECT_EQ(MergedRegion::makePrintable("abcdefg", 3), "abc\ndef\ng\n");
    EXPECT_EQ(MergedRegion::makePrintable("ab", 1), "a\nb\n");
}

TEST(MergedRegion, ListKeys)
{
    TileGrid                   grid(8, 8);
    std::vector<MapTileRegion> list;
    for (MapTile* tile : grid.m_container.m_all)
        list.push_back(FlatSetSortedList<MapTile*>{tile});

    std::vector<MapTileRegion> first61(list.begin(), list.begin() + 61);
    auto                       regions = MergedRegion::makeRegionsFromList(first61);
    ASSERT_EQ(regions.size(), 61u);
    EXPECT_EQ(regions.begin()->first, '0');
    // 10 digits, 26 capitals and 25 small letters make 61 keys, the last being 'a' + 24 = 'y'. The
    // three ranges rise in ASCII, so walking the map gives list order.
    EXPECT_EQ(regions.rbegin()->first, 'y');
    EXPECT_EQ(regions.at('9')[0], list[9][0]);
    EXPECT_EQ(regions.at('A')[0], list[10][0]);
    EXPECT_EQ(regions.at('Z')[0], list[35][0]);
    EXPECT_EQ(regions.at('a')[0], list[36][0]);
    EXPECT_EQ(MergedRegion::makeListFromRegions(regions), first61);

    std::vector<MapTileRegion> first62(list.begin(), list.begin() + 62);
    try {
        MergedRegion::makeRegionsFromList(first62);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Too many segments to pack to string");
    }

    // Two regions must sit under '0' and '1'; a gap or a key outside the run throws.
    EXPECT_THROW(MergedRegion::makeListFromRegions({{'0', list[0]}, {'2', list[2]}}), std::out_of_range);
    EXPECT_THROW(MergedRegion::makeListFromRegions({{'0', list[0]}, {'-', list[2]}}), std::out_of_range);

    MergedRegion merged;
    merged.initFromTileContainer(&grid.m_container, 0);
    merged.setList({list[5], list[1], list[9]});
    EXPECT_EQ(merged.m_regions.begin()->first, '0');
    EXPECT_EQ(merged.m_regions.rbegin()->first, '2');
    EXPECT_EQ(merged.getList(), (std::vector<MapTileRegion>{list[5], list[1], list[9]}));
    // Tile 5 came first in the list and gets '0', tile 1 gets '1' and tile 9 gets '2'.
    EXPECT_EQ(merged.save('.').substr(0, 10), ".1...0...2");
}

}
}
