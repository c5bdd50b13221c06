// Cells, stack places and hex-grid operations of the battle field.

#include "Battle/BattleFieldGeometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>

using namespace Zarovia::Core;
using Kestrum::Reflection::enumFromName;
using Kestrum::Reflection::enumToName;

namespace Zarovia::Core {
// googletest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// BattlePositionExtended and not move into the unnamed one below. Failed comparisons then show the
// derived second cell too.
void PrintTo(const BattlePositionExtended& place, std::ostream* out)
{
    *out << "{main " << place.getMainPos() << ", secondary " << place.getSecondaryPos() << ", sight "
         << static_cast<int>(place.getSight()) << ", large " << place.isLarge() << "}";
}
}

namespace {

using Dir   = BattleDirection;
using ADir  = BattleAttackDirection;
using Sight = BattlePositionExtended::Sight;
using Sub   = BattlePositionExtended::Sub;

// Small enough that expected sets can be written out by hand: columns and rows run from 0 to 3.
const BattleFieldGeometry s_field4{4, 4};

// The order of the setters is free, as each one brings the second cell up to date: main (3, 3),
// large, sight tr gives (4, 3).
BattlePositionExtended place(BattlePosition main, bool large, Sight sight)
{
    BattlePositionExtended result;
    result.setSight(sight);
    result.setLarge(large);
    result.setMainPos(main);
    return result;
}

// One coordinate equal to INT_MIN is enough to make a cell unset, while negative cells such as (1,
// -1) are ordinary values that sort and print.
TEST(BattlePositionTest, DefaultIsUnsetAndOrderIsByColumnThenRow)
{
    EXPECT_TRUE(BattlePosition().isUnset());
    EXPECT_EQ(BattlePosition().x, INT_MIN);
    EXPECT_TRUE(BattlePosition(INT_MIN, 0).isUnset());
    EXPECT_TRUE(BattlePosition(0, INT_MIN).isUnset());
    EXPECT_FALSE(BattlePosition(0, 0).isUnset());

    const BattlePositionSet set{{1, 0}, {0, 5}, {0, 2}, {1, -1}};
    // Copied into a sequence because comparing two sets would not reveal their sorting rule.
    EXPECT_EQ(BattlePositionPath(set.begin(), set.end()), (BattlePositionPath{{0, 2}, {0, 5}, {1, -1}, {1, 0}}));

    std::ostringstream text;
    text << BattlePosition(3, -1);
    EXPECT_EQ(text.str(), "(3, -1)");
}

// hex counts steps. decart fits a squared distance in half-cell units: a column counts 2, a row 2,
// and odd rows lie 1 to the left. From (0, 0) to (3, 3) that is 2 * 3 - 1 = 5 across and 6 down,
// so 25 + 36 = 61.
TEST(BattlePositionTest, Distances)
{
    struct Case {
        BattlePosition a, b;
        int            hex;
        int            decart;
    };
    const Case cases[] = {
        {{0, 0}, {3, 3}, 4, 61},
        {{0, 0}, {1, 0}, 1, 4},
        {{0, 0}, {0, 1}, 1, 5},
        {{0, 0}, {0, 2}, 2, 16},
        {{0, 0}, {1, 2}, 2, 20},
        {{1, 2}, {3, 1}, 2, 13},
        {{1, 2}, {3, 2}, 2, 16},
        {{2, 5}, {2, 5}, 0, 0},
        {{5, 0}, {0, 0}, 5, 100},
        {{0, 10}, {14, 0}, 19, 1184},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " - " << c.b);
        EXPECT_EQ(c.a.hexDistance(c.b), c.hex);
        EXPECT_EQ(c.b.hexDistance(c.a), c.hex);
        EXPECT_EQ(c.a.decartDistance(c.b), c.decart);
    }
}

// Even rows lie half a cell to the right of odd ones, so the column change of a diagonal step
// depends on the row: TR from (3, 4) goes to column 4, from (3, 5) it stays in column 3. Bad
// directions and an unset cell give an unset cell.
TEST(BattleFieldGeometryTest, NeighboursOfEvenAndOddRows)
{
    struct Case {
        BattlePosition cell;
        Dir            dir;
        BattlePosition expected;
    };
    const Case cases[] = {
        {{3, 4}, Dir::TR, {4, 3}},
        {{3, 4}, Dir::R, {4, 4}},
        {{3, 4}, Dir::BR, {4, 5}},
        {{3, 4}, Dir::BL, {3, 5}},
        {{3, 4}, Dir::L, {2, 4}},
        {{3, 4}, Dir::TL, {3, 3}},
        {{3, 5}, Dir::TR, {3, 4}},
        {{3, 5}, Dir::R, {4, 5}},
        {{3, 5}, Dir::BR, {3, 6}},
        {{3, 5}, Dir::BL, {2, 6}},
        {{3, 5}, Dir::L, {2, 5}},
        {{3, 5}, Dir::TL, {2, 4}},
        // Negative rows count as even; the result is not tested against the field.
        {{0, -1}, Dir::TR, {1, -2}},
        {{0, 0}, Dir::TL, {0, -1}},
        {{3, 4}, static_cast<Dir>(6), {}},
        {{3, 4}, static_cast<Dir>(-1), {}},
        {{}, Dir::R, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell << " dir " << static_cast<int>(c.dir));
        EXPECT_EQ(s_field4.neighbour(c.cell, c.dir), c.expected);
    }
}

TEST(BattleFieldGeometryTest, Validity)
{
    for (BattlePosition cell : {BattlePosition(INT_MIN, 0), BattlePosition(0, INT_MIN), BattlePosition(-1, 0),
             BattlePosition(0, -1), BattlePosition(4, 0), BattlePosition(0, 4)})
        EXPECT_FALSE(s_field4.isValid(cell)) << cell;
    for (BattlePosition cell : {BattlePosition(0, 0), BattlePosition(3, 3), BattlePosition(3, 0)})
        EXPECT_TRUE(s_field4.isValid(cell)) << cell;

    // A default field has unset sizes, so no cell lies inside it and its cell list is empty.
    const BattleFieldGeometry unset;
    EXPECT_FALSE(unset.isValid({0, 0}));
    EXPECT_TRUE(unset.getAllPositions().empty());
    EXPECT_EQ(s_field4.getAllPositions().size(), 16u);
}

TEST(BattleFieldGeometryTest, Adjacency)
{
    EXPECT_EQ(s_field4.getAdjacentSet(BattlePosition(1, 1)), (BattlePositionSet{{0, 0}, {1, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}}));

    // The map key tells which directions remain; TR, L and TL of this corner are off the field.
    const std::map<Dir, BattlePosition> corner{{Dir::R, {1, 0}}, {Dir::BR, {1, 1}}, {Dir::BL, {0, 1}}};
    EXPECT_EQ(s_field4.getAdjacent({0, 0}), corner);
    EXPECT_EQ(s_field4.getAdjacentSet(BattlePosition(3, 3)), (BattlePositionSet{{3, 2}, {2, 3}, {2, 2}}));

    // A one-cell place gets its cell's neighbours; a two-cell place those of both cells, without them.
    EXPECT_EQ(s_field4.getAdjacentSet(place({1, 1}, false, Sight::tr)), s_field4.getAdjacentSet(BattlePosition(1, 1)));
    const BattlePositionSet aroundLarge{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}};
    EXPECT_EQ(s_field4.getAdjacentSet(place({1, 1}, true, Sight::tr)), aroundLarge);
    // The same two cells, (1, 1) and (2, 1), named from the other end: the neighbours depend on
    // the cells covered, not on which is main.
    EXPECT_EQ(s_field4.getAdjacentSet(place({2, 1}, true, Sight::tl)), aroundLarge);

    EXPECT_EQ(s_field4.validNeighbours({0, 0}, {Dir::TR, Dir::R, Dir::L, Dir::BL}), (BattlePositionSet{{1, 0}, {0, 1}}));
    // (0, 0) lies right of this cell, yet the result is empty: a start off the field has no valid
    // neighbours. Flood fill treats such a start differently.
    EXPECT_TRUE(s_field4.validNeighbours({-1, 0}, {Dir::R}).empty());
}

TEST(BattleFieldGeometryTest, FloodFillFrom)
{
    EXPECT_EQ(s_field4.getFloodFillFrom({1, 1}, 1), (BattlePositionSet{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}}));
    EXPECT_EQ(s_field4.getFloodFillFrom({0, 0}, 2),
        (BattlePositionSet{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}}));
    EXPECT_EQ(s_field4.getFloodFillFrom({2, 2}, 0), (BattlePositionSet{{2, 2}}));
    // Zero or negative step counts leave just the start cell.
    EXPECT_EQ(s_field4.getFloodFillFrom({2, 2}, -3), (BattlePositionSet{{2, 2}}));
    EXPECT_EQ(s_field4.getFloodFillFrom({0, 0}, 10).size(), 16u);
    // The start cell is kept without a validity test; only valid cells are added.
    EXPECT_EQ(s_field4.getFloodFillFrom({-1, 0}, 1), (BattlePositionSet{{-1, 0}, {0, 0}, {0, 1}}));

    // Every cell within n steps, no more.
    const BattleFieldGeometry field{15, 11};
    const BattlePosition      centre{7, 5};
    // hexDistance serves as an independent measure: a cell belongs to the fill exactly when it is
    // at most n steps from the centre.
    for (int n = 0; n <= 3; ++n) {
        for (const BattlePosition& cell : field.getAllPositions())
            EXPECT_EQ(field.getFloodFillFrom(centre, n).contains(cell), centre.hexDistance(cell) <= n) << cell << " n " << n;
    }
}

// Step distance alone does not settle the choice. From (1, 2) both (3, 1) and (3, 2) are 2 steps
// away, but the squared distances are 13 and 16, so (3, 1) wins. From (1, 1) the cells (0, 1) and
// (2, 1) tie in both and are both kept.
TEST(BattleFieldGeometryTest, ClosestTo)
{
    EXPECT_EQ(s_field4.closestTo({1, 1}, {{0, 1}, {2, 1}, {3, 2}, {3, 3}}), (BattlePositionSet{{0, 1}, {2, 1}}));
    EXPECT_EQ(s_field4.closestTo({1, 2}, {{3, 1}, {3, 2}}), (BattlePositionSet{{3, 1}}));
    EXPECT_EQ(s_field4.closestTo({1, 2}, {{3, 3}}), (BattlePositionSet{{3, 3}}));
    EXPECT_TRUE(s_field4.closestTo({1, 1}, {}).empty());
}

// The second cell lies in the direction of sight from the main one: one column right for tr, left
// for tl. For a one-cell place it equals the main cell. It is derived again after each setter, so
// it cannot go stale.
TEST(BattlePositionExtendedTest, SecondCellFollowsTheOthers)
{
    BattlePositionExtended p;
    EXPECT_TRUE(p.getMainPos().isUnset());
    EXPECT_TRUE(p.getSecondaryPos().isUnset());
    EXPECT_EQ(p.getSight(), Sight::tr);
    EXPECT_FALSE(p.isLarge());

    p = place({3, 3}, true, Sight::tr);
    EXPECT_EQ(p.getSecondaryPos(), BattlePosition(4, 3));
    EXPECT_EQ(p.getPos(Sub::Secondary), BattlePosition(4, 3));
    p.setSight(Sight::tl);
    EXPECT_EQ(p.getMainPos(), BattlePosition(3, 3));
    EXPECT_EQ(p.getSecondaryPos(), BattlePosition(2, 3));
    p.setMainPos({6, 1});
    EXPECT_EQ(p.getSecondaryPos(), BattlePosition(5, 1));
    p.setLarge(false);
    EXPECT_EQ(p.getSecondaryPos(), BattlePosition(6, 1));
    EXPECT_EQ(p.getPos(Sub::Secondary), BattlePosition(6, 1));

    // Equality takes every member.
    EXPECT_EQ(place({3, 3}, true, Sight::tr), place({3, 3}, true, Sight::tr));
    EXPECT_NE(place({3, 3}, true, Sight::tr), place({3, 3}, false, Sight::tr));
    EXPECT_NE(place({3, 3}, false, Sight::tr), place({3, 3}, false, Sight::tl));
}

// The given cell becomes the leftmost or rightmost cell of the place, whichever of the two is
// main. With tr main is the left cell, so setRightPos((5, 2)) puts it at 4 and the second at 5;
// with tl it is the right one, so setLeftPos((5, 2)) puts it at 6.
TEST(BattlePositionExtendedTest, LeftAndRightPlacement)
{
    struct Case {
        bool           large;
        Sight          sight;
        BattlePosition leftMain;  // after setLeftPos((5, 2))
        BattlePosition rightMain; // after setRightPos((5, 2))
    };
    const Case cases[] = {
        {false, Sight::tr, {5, 2}, {5, 2}},
        {false, Sight::tl, {5, 2}, {5, 2}},
        {true, Sight::tr, {5, 2}, {4, 2}},
        {true, Sight::tl, {6, 2}, {5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "large " << c.large << " sight " << static_cast<int>(c.sight));
        BattlePositionExtended p = place({0, 0}, c.large, c.sight);
        p.setLeftPos({5, 2});
        EXPECT_EQ(p.getMainPos(), c.leftMain);
        EXPECT_EQ(std::min(p.getMainPos().x, p.getSecondaryPos().x), 5);
        p.setRightPos({5, 2});
        EXPECT_EQ(p.getMainPos(), c.rightMain);
        EXPECT_EQ(std::max(p.getMainPos().x, p.getSecondaryPos().x), 5);
    }
}

// The direction is that of the strike, so the attacker goes to the opposite side. Its size and
// sight shape the result; its own cell (0, 0) comes back just for None.
TEST(BattleFieldGeometryTest, SuggestPositionForAttack)
{
    const BattleFieldGeometry    field{15, 11};
    const BattlePositionExtended large  = place({0, 0}, true, Sight::tr);
    const BattlePositionExtended target = place({6, 4}, false, Sight::tl);

    auto r = field.suggestPositionForAttack(large, target, Sub::Main, ADir::R);
    // The second cell must touch the target from the left at (5, 4), which puts main at (4, 4).
    EXPECT_EQ(r, place({4, 4}, true, Sight::tr));
    r = field.suggestPositionForAttack(large, target, Sub::Main, ADir::T);
    // A strike up comes from below, where the two cells fill both lower neighbours, (6, 5) and (7,
    // 5).
    EXPECT_EQ(r, place({6, 5}, true, Sight::tr));
    EXPECT_EQ(r.getSecondaryPos(), BattlePosition(7, 5));
    r = field.suggestPositionForAttack(large, target, Sub::Main, ADir::B);
    EXPECT_EQ(r.getMainPos(), field.neighbour({6, 4}, Dir::TL));
    EXPECT_EQ(r.getSecondaryPos(), field.neighbour({6, 4}, Dir::TR));
    // A large defender striking left stands with its left cell right of the target.
    r = field.suggestPositionForAttack(place({0, 0}, true, Sight::tl), target, Sub::Main, ADir::L);
    EXPECT_EQ(r, place({8, 4}, true, Sight::tl));
    EXPECT_EQ(field.suggestPositionForAttack(large, target, Sub::Main, ADir::None), large);

    // A one-cell attacker stands on the target cell's neighbour against the strike, in both row parities;
    // the chosen cell of a large target is struck.
    const BattlePositionExtended small          = place({0, 0}, false, Sight::tr);
    const BattlePositionExtended largeTargets[] = {place({6, 4}, true, Sight::tl), place({6, 5}, true, Sight::tr)};
    for (const BattlePositionExtended& t : largeTargets) {
        for (Sub sub : {Sub::Main, Sub::Secondary}) {
            for (int d = 0; d < 6; ++d) {
                const auto dir = static_cast<ADir>(d);
                SCOPED_TRACE(testing::Message() << t.getPos(sub) << " dir " << d);
                // The cast relies on both direction enums numbering these six alike. A strike R is
                // expected from the L neighbour.
                const auto expected = field.neighbour(t.getPos(sub), static_cast<Dir>(attackDirectionInverse(dir)));
                EXPECT_EQ(field.suggestPositionForAttack(small, t, sub, dir).getMainPos(), expected);
            }
        }
    }
}

TEST(BattleDirectionTest, InverseMirrorAndNames)
{
    const std::pair<ADir, ADir> inverse[] = {
        {ADir::TR, ADir::BL}, {ADir::R, ADir::L}, {ADir::BR, ADir::TL}, {ADir::T, ADir::B}, {ADir::None, ADir::None}};
    for (auto [a, b] : inverse) {
        EXPECT_EQ(attackDirectionInverse(a), b);
        EXPECT_EQ(attackDirectionInverse(b), a);
    }
    EXPECT_EQ(attackDirectionInverse(static_cast<ADir>(9)), ADir::None);

    // The pairs follow 16 - n: 3 gives 13 and 8 gives itself. 0 stays 0 rather than 16, and -1 is
    // returned unchanged.
    const std::pair<int, int> mirror[] = {{3, 13}, {8, 8}, {0, 0}, {-1, -1}, {4, 12}, {12, 4}, {1, 15}, {15, 1}};
    for (auto [from, to] : mirror)
        EXPECT_EQ(directionMirrorHor(static_cast<BattleDirectionPrecise>(from)), static_cast<BattleDirectionPrecise>(to)) << from;

    EXPECT_EQ(enumToName(ADir::T), "T");
    EXPECT_EQ(enumToName(ADir::None), "");
    EXPECT_EQ(enumFromName<ADir>("BL"), ADir::BL);
    // Names match by exact case; an unknown one reads as None, and for Sight as tr.
    EXPECT_EQ(enumFromName<ADir>("bl"), ADir::None);
    EXPECT_EQ(enumToName(Sight::tl), "tl");
    EXPECT_EQ(enumFromName<Sight>("tl"), Sight::tl);
    EXPECT_EQ(enumFromName<Sight>("left"), Sight::tr);
}

}
