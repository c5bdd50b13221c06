// Breadth-first distances, reachable cells and walked paths on the battle field.

#include "Battle/BattleFieldPathFinder.hpp"

#include <gtest/gtest.h>

using namespace Zarovia::Core;

namespace {

const BattleFieldGeometry s_field4{4, 4};
const BattleFieldGeometry s_field15{15, 11};

// The setters come before floodFill on purpose: changing obstacles later does not recompute
// distances. The finder is returned by value with its distances ready to query.
BattleFieldPathFinder flooded(
    const BattleFieldGeometry& field, BattlePosition start, BattlePositionSet obstacles = {}, bool goThrough = false)
{
    BattleFieldPathFinder finder(field);
    finder.setObstacles(std::move(obstacles));
    finder.setGoThroughObstacles(goThrough);
    finder.floodFill(start);
    return finder;
}

// A path is a chain of neighbours from a cell next to the start to the target, one step per cell of
// distance, never through a blocked cell.
void expectShortestPath(const BattleFieldGeometry& field, const BattleFieldPathFinder& finder, BattlePosition start,
    BattlePosition target, const BattlePositionSet& obstacles)
{
    SCOPED_TRACE(testing::Message() << "from " << start << " to " << target);
    // -1 means no limit on the length.
    const BattlePositionPath path = finder.fromStartTo(target, -1);
    // ASSERT, not EXPECT: callers pass a target at a distance above 0, so a matching size also
    // guarantees that path.back() below exists.
    ASSERT_EQ(int(path.size()), finder.distanceTo(target));
    BattlePosition previous = start;
    for (const BattlePosition& cell : path) {
        EXPECT_TRUE(field.getAdjacentSet(previous).contains(cell)) << previous << " -> " << cell;
        EXPECT_FALSE(obstacles.contains(cell)) << cell;
        previous = cell;
    }
    EXPECT_EQ(path.back(), target);
}

// On an open field the breadth-first distance must equal the hex formula. The loop tests this for
// every pair of start and target on both fields, which covers the borders and both row parities.
TEST(BattleFieldPathFinderTest, OpenFieldDistancesAreHexDistances)
{
    const BattleFieldPathFinder          small   = flooded(s_field4, {0, 0});
    const std::pair<BattlePosition, int> cases[] = {
        {{0, 0}, 0},
        {{1, 0}, 1},
        {{0, 1}, 1},
        {{0, 2}, 2},
        {{1, 2}, 2},
        {{3, 3}, 4},
    };
    for (auto [cell, distance] : cases)
        EXPECT_EQ(small.distanceTo(cell), distance) << cell;

    for (const BattleFieldGeometry& field : {s_field4, s_field15}) {
        const BattlePositionSet cells = field.getAllPositions();
        for (const BattlePosition& start : cells) {
            const BattleFieldPathFinder finder = flooded(field, start);
            for (const BattlePosition& cell : cells)
                ASSERT_EQ(finder.distanceTo(cell), start.hexDistance(cell)) << start << " -> " << cell;
        }
    }
}

// Several shortest paths may exist, and this fixes which one is returned. fromStartTo walks back
// from the target: from (0, 2) both (1, 1) and (0, 1) are one step from the start, and (1, 1) is
// taken. The start is left out of the path, the target is included.
TEST(BattleFieldPathFinderTest, PathsPreferBottomRightWhenWalkingBack)
{
    EXPECT_EQ(flooded(s_field4, {0, 0}).fromStartTo({0, 3}, -1), (BattlePositionPath{{1, 1}, {0, 2}, {0, 3}}));

    const BattleFieldPathFinder up = flooded(s_field4, {0, 3});
    const BattlePositionPath    upPath{{0, 2}, {1, 1}, {0, 0}};
    EXPECT_EQ(up.fromStartTo({0, 0}, -1), upPath);
    // The target is 3 steps away, so a limit of 2 gives no path at all rather than the first 2
    // steps.
    EXPECT_TRUE(up.fromStartTo({0, 0}, 2).empty());
    EXPECT_EQ(up.fromStartTo({0, 0}, 3), upPath);
    EXPECT_EQ(up.fromStartTo({1, 3}, 1), (BattlePositionPath{{1, 3}}));

    // Off the field there is no path and no distance.
    EXPECT_TRUE(up.fromStartTo({4, 0}, -1).empty());
    EXPECT_TRUE(up.fromStartTo({}, -1).empty());
    EXPECT_EQ(up.distanceTo({-1, 2}), BattleFieldPathFinder::valEmpty);
}

TEST(BattleFieldPathFinderTest, ObstaclesBlockAndDetour)
{
    // With both lower neighbours blocked, the only way out of the corner is (1, 0), so (0, 2) is 4
    // steps away instead of 2.
    const BattleFieldPathFinder detour = flooded(s_field4, {0, 0}, {{0, 1}, {1, 1}});
    EXPECT_EQ(detour.distanceTo({0, 1}), -1);
    EXPECT_EQ(detour.distanceTo({1, 1}), -1);
    EXPECT_EQ(detour.distanceTo({0, 2}), 4);
    EXPECT_EQ(detour.distanceTo({0, 3}), 5);
    EXPECT_EQ(detour.fromStartTo({0, 3}, -1), (BattlePositionPath{{1, 0}, {2, 1}, {1, 2}, {1, 3}, {0, 3}}));
    EXPECT_TRUE(detour.fromStartTo({1, 1}, -1).empty());
    EXPECT_FALSE(detour.findAvailable(-1).contains({1, 1}));

    // All three neighbours of the corner are blocked, so nothing is reachable; the start does not
    // count as available.
    const BattlePositionSet wall{{0, 1}, {1, 1}, {1, 0}};
    EXPECT_EQ(flooded(s_field4, {0, 0}, wall).distanceTo({3, 3}), -1);
    EXPECT_TRUE(flooded(s_field4, {0, 0}, wall).findAvailable(-1).empty());
    EXPECT_TRUE(flooded(s_field4, {3, 3}, wall).fromStartTo({0, 0}, -1).empty());

    // Obstacles off the field are ignored; a start listed as an obstacle keeps distance 0.
    const BattleFieldPathFinder odd = flooded(s_field4, {2, 2}, {{-1, 0}, {9, 9}, {2, 2}});
    EXPECT_EQ(odd.distanceTo({2, 2}), 0);
    EXPECT_EQ(odd.distanceTo({0, 0}), 3);

    // Every path on a field with a broken wall is a shortest chain around the obstacles.
    BattlePositionSet obstacles;
    // Column 7 is closed but for row 9.
    for (int y = 0; y < 11; ++y)
        if (y != 9)
            obstacles.insert({7, y});
    obstacles.insert({3, 4});
    obstacles.insert({4, 4});
    const BattlePosition        start{1, 2};
    const BattleFieldPathFinder finder = flooded(s_field15, start, obstacles);
    // 9 steps to the gap at (7, 9), 1 to (8, 9) because (7, 8) is wall, then 7 up: 17, against 7
    // on an open field.
    EXPECT_EQ(finder.distanceTo({8, 2}), 17);
    for (const BattlePosition& target : s_field15.getAllPositions()) {
        // Blocked and unreachable cells have -1 and the start has 0; expectShortestPath needs a
        // path of at least one cell.
        if (target != start && finder.distanceTo(target) > 0)
            expectShortestPath(s_field15, finder, start, target, obstacles);
    }
}

TEST(BattleFieldPathFinderTest, AvailableCellsAndDistances)
{
    const BattleFieldPathFinder before(s_field4);
    // Before the first flood a field cell reads 0, the same as a start does afterwards, so 0 alone
    // does not mean reached; findAvailable is empty then.
    EXPECT_EQ(before.distanceTo({2, 2}), 0);
    EXPECT_TRUE(before.findAvailable(-1).empty());

    const BattleFieldPathFinder finder = flooded(s_field4, {1, 1});
    EXPECT_TRUE(finder.findAvailable(0).empty());
    EXPECT_TRUE(finder.findDistances(0).empty());
    EXPECT_EQ(finder.findAvailable(1), (BattlePositionSet{{0, 0}, {1, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}}));
    BattlePositionSet allButStart = s_field4.getAllPositions();
    allButStart.erase({1, 1});
    EXPECT_EQ(finder.findAvailable(6), allButStart);
    EXPECT_EQ(finder.findAvailable(-1), allButStart);

    const auto distances = finder.findDistances(2);
    EXPECT_EQ(distances.size(), finder.findAvailable(2).size());
    for (const BattlePosition& cell : finder.findAvailable(2))
        EXPECT_EQ(distances.at(cell), finder.distanceTo(cell)) << cell;
    EXPECT_EQ(distances.at({3, 1}), 2);
    // (3, 3) is 3 steps from (1, 1), past the limit.
    EXPECT_FALSE(distances.contains({3, 3}));

    // Queries leave out the current obstacles; the distances wait for the next flood.
    BattleFieldPathFinder changed = finder;
    changed.setObstacles({{2, 1}});
    EXPECT_EQ(changed.distanceTo({3, 1}), 2);
    EXPECT_FALSE(changed.findAvailable(1).contains({2, 1}));
    EXPECT_FALSE(changed.findDistances(1).contains({2, 1}));
    EXPECT_TRUE(changed.fromStartTo({2, 1}, -1).empty());
    changed.floodFill({1, 1});
    EXPECT_EQ(changed.distanceTo({2, 1}), -1);
    // changed was a copy; its new obstacle and flood leave this finder's distances alone.
    EXPECT_EQ(finder.distanceTo({2, 1}), 1);
}

// The wall fills a whole column and has no gap. When going through is allowed the distances match
// those of the open field, wall cells included, but the queries still refuse to end on a wall
// cell.
TEST(BattleFieldPathFinderTest, GoingThroughObstacles)
{
    BattlePositionSet wall;
    for (int y = 0; y < 11; ++y)
        wall.insert({7, y});
    const BattlePosition start{2, 5};

    EXPECT_EQ(flooded(s_field15, start, wall).distanceTo({12, 5}), -1);

    const BattleFieldPathFinder open    = flooded(s_field15, start);
    const BattleFieldPathFinder through = flooded(s_field15, start, wall, true);
    for (const BattlePosition& cell : s_field15.getAllPositions())
        EXPECT_EQ(through.distanceTo(cell), open.distanceTo(cell)) << cell;
    EXPECT_EQ(through.distanceTo({7, 5}), 5);

    const BattlePositionSet available = through.findAvailable(-1);
    EXPECT_TRUE(available.contains({12, 5}));
    for (const BattlePosition& cell : wall)
        EXPECT_FALSE(available.contains(cell)) << cell;
    EXPECT_FALSE(through.findDistances(-1).contains({7, 0}));

    // The walk may cross the wall but never ends on it.
    const BattlePositionPath path = through.fromStartTo({12, 5}, -1);
    ASSERT_EQ(path.size(), 10u);
    // Column 12 is 10 steps from column 2 along row 5, and the fifth step, index 4, lands on
    // column 7.
    EXPECT_TRUE(wall.contains(path[4]));
    EXPECT_TRUE(through.fromStartTo({7, 5}, -1).empty());
}

TEST(BattleFieldPathFinderTest, UnsetFieldHasNoCells)
{
    // Braces are needed: with parentheses this would declare a function.
    BattleFieldPathFinder finder{BattleFieldGeometry()};
    finder.floodFill({0, 0});
    EXPECT_TRUE(finder.findAvailable(-1).empty());
    EXPECT_EQ(finder.distanceTo({0, 0}), BattleFieldPathFinder::valEmpty);
}

}
