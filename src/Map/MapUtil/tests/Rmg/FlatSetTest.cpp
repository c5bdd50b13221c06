/*
 * Checks the sorted, duplicate-free set of tile pointers against plain lists of numbers. The
 * fixture turns indices into tiles and a resulting set back into indices, so each test can state
 * its expectation as simple arithmetic on index ranges. The cases go from single elements to bulk
 * insertion and erasure, then to union, intersection and difference, with empty operands tried
 * along the way.
 */
#include "RmgTestUtils.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Zarovia {
namespace {

using Testing::positions;
using Testing::TileGrid;
using Set = FlatSet<MapTile*>;

// Tiles of a 10 x 10 level by index.
struct FlatSetTest : public ::testing::Test {
    TileGrid m_grid{10, 10};

    // Tiles are elements of one array, so their addresses rise with the index. Sorting by pointer
    // therefore gives index order, and subtracting the address of tile 0 recovers the index.
    MapTile* t(size_t index) { return &m_grid.m_container.m_tiles[index]; }

    // Appends in rising order, which is what makes the result a valid sorted list. The end is
    // exclusive and the step must not be 0, or the loop would not advance.
    FlatSetSortedList<MapTile*> range(size_t from, size_t to, size_t step = 1)
    {
        FlatSetSortedList<MapTile*> list;
        for (size_t i = from; i < to; i += step)
            list.push_back(t(i));
        return list;
    }
    std::vector<size_t> indices(const Set& set)
    {
        std::vector<size_t> result;
        for (MapTile* tile : set)
            result.push_back(static_cast<size_t>(tile - t(0)));
        return result;
    }
    static std::vector<size_t> iota(size_t from, size_t to, size_t step = 1)
    {
        std::vector<size_t> result;
        for (size_t i = from; i < to; i += step)
            result.push_back(i);
        return result;
    }
};

TEST_F(FlatSetTest, UnsortedListIsSortedAndDeduplicated)
{
    Set set(FlatSetUnsortedList<MapTile*>{t(5), t(1), t(5), t(3), t(1)});
    EXPECT_EQ(indices(set), (std::vector<size_t>{1, 3, 5}));
    set.insert(FlatSetUnsortedList<MapTile*>{t(4), t(4), t(0)});
    EXPECT_EQ(indices(set), (std::vector<size_t>{0, 1, 3, 4, 5}));
    // Tile 5 is named twice; the repeat must not remove anything else.
    set.erase(FlatSetUnsortedList<MapTile*>{t(5), t(0), t(5)});
    EXPECT_EQ(indices(set), (std::vector<size_t>{1, 3, 4}));
}

TEST_F(FlatSetTest, SingleElementOperations)
{
    Set set;
    EXPECT_TRUE(set.empty());
    for (size_t i : {7u, 2u, 9u, 2u})
        set.insert(t(i));
    EXPECT_EQ(indices(set), (std::vector<size_t>{2, 7, 9}));
    EXPECT_TRUE(set.contains(t(7)));
    EXPECT_FALSE(set.contains(t(8)));
    // Erasing a tile that is not in the set leaves it unchanged.
    set.erase(t(8));
    set.erase(t(7));
    EXPECT_EQ(indices(set), (std::vector<size_t>{2, 9}));
    EXPECT_EQ(set[1], t(9));
    set.clear();
    EXPECT_EQ(set.size(), 0u);
}

TEST_F(FlatSetTest, ContainsSortedList)
{
    Set set(range(0, 50, 2));
    EXPECT_TRUE(set.contains(FlatSetSortedList<MapTile*>{}));
    EXPECT_TRUE(set.contains(range(10, 30, 4)));
    // The list is 10, 11, 12, and the missing 11 is enough to fail although both ends are in the
    // set.
    EXPECT_FALSE(set.contains(range(10, 13)));
    EXPECT_TRUE(Set().contains(FlatSetSortedList<MapTile*>{}));
    EXPECT_FALSE(Set().contains(range(0, 1)));
}

// Bulk insertion and erasure give the same sets on both sides of the merge threshold.
TEST_F(FlatSetTest, BulkOperationsAroundThreshold)
{
    // The lengths 15, 16 and 17 step across the switch between strategies, while 1 and 40 lie well
    // to either side.
    for (size_t count : {1u, 15u, 16u, 17u, 40u}) {
        SCOPED_TRACE(count);
        Set set(range(0, 60, 3));
        // The list holds exactly count odd indices: for 15 it runs from 1 to 29. With 40 it
        // reaches 79, past the set's last element 57, so elements must also be added at the end.
        set.insert(range(1, 1 + 2 * count, 2)); // odd indices, partly overlapping multiples of 3
        std::vector<size_t> expected;
        for (size_t i = 0; i < 100; ++i) {
            if ((i < 60 && i % 3 == 0) || (i % 2 == 1 && i < 1 + 2 * count))
                expected.push_back(i);
        }
        EXPECT_EQ(indices(set), expected);

        // This does not simply undo the insertion, since odd multiples of 3 that were there from
        // the start go too. For a count of 15 that removes 3, 9, 15, 21 and 27, leaving 15 of the
        // original 20.
        set.erase(range(1, 1 + 2 * count, 2));
        std::vector<size_t> rest;
        for (size_t i : iota(0, 60, 3)) {
            if (!(i % 2 == 1 && i < 1 + 2 * count))
                rest.push_back(i);
        }
        EXPECT_EQ(indices(set), rest);
    }
    Set empty;
    empty.insert(range(3, 40));
    EXPECT_EQ(indices(empty), iota(3, 40));
    empty.erase(FlatSetSortedList<MapTile*>{});
    Set none;
    none.erase(range(0, 30));
    EXPECT_TRUE(none.empty());
}

TEST_F(FlatSetTest, InsertSetEitherSide)
{
    Set small(range(0, 5));
    Set large(range(3, 40));
    Set a = small;
    // The operands share tiles 3 and 4. Whichever side is the larger, the result must be the same
    // 40 tiles.
    a.insert(large);
    Set b = large;
    b.insert(small);
    EXPECT_EQ(indices(a), iota(0, 40));
    EXPECT_EQ(a, b);
}

TEST_F(FlatSetTest, SetAlgebra)
{
    const Set           a(range(0, 40, 2));
    const Set           b(range(0, 40, 3));
    const Set           none;
    std::vector<size_t> uni, inter, diff;
    for (size_t i = 0; i < 40; ++i) {
        if (i % 2 == 0 || i % 3 == 0)
            uni.push_back(i);
        if (i % 6 == 0)
            inter.push_back(i);
        if (i % 2 == 0 && i % 3 != 0)
            diff.push_back(i);
    }
    EXPECT_EQ(indices(a.unionWith(b)), uni);
    EXPECT_EQ(indices(a.intersectWith(b)), inter);
    EXPECT_EQ(indices(a.diffWith(b)), diff);
    EXPECT_EQ(a.unionWith(none), a);
    EXPECT_EQ(none.unionWith(a), a);
    EXPECT_TRUE(a.intersectWith(none).empty());
    EXPECT_TRUE(none.intersectWith(a).empty());
    EXPECT_EQ(a.diffWith(none), a);
    EXPECT_TRUE(none.diffWith(a).empty());
    Set copy = a;
    // Erasing in place has to agree with diffWith, which leaves its operands untouched.
    copy.erase(b);
    EXPECT_EQ(copy, a.diffWith(b));
}

TEST_F(FlatSetTest, Reserve)
{
    Set set(range(0, 10));
    set.reserveExtra(100);
    set.insert(range(20, 30));
    // Reserved space is not counted as elements: 10 tiles plus 10 more give 20.
    EXPECT_EQ(set.size(), 20u);
    // The 20 elements already held push the total above the vector's maximum, so the request must
    // throw even though the extra amount alone would just fit.
    EXPECT_THROW(set.reserveExtra(std::vector<MapTile*>().max_size()), std::length_error);
    EXPECT_THROW(set.reserve(std::vector<MapTile*>().max_size() + 1), std::length_error);
}

}
}
