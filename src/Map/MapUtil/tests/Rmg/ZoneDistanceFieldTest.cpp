/*
 * Checks the chain from road types to move costs, from costs to distances, and from distances to
 * heat levels, on grids small enough to draw as text. makeMoveCosts gives each tile a cost,
 * makeDistanceField spreads from the start tiles using those costs, and makeHeatMap cuts the
 * tiles, ordered by distance, into levels. Most expectations are drawings in which one character
 * stands for one tile, row by row, and a dot is a tile outside the drawn groups. The helpers turn
 * distance fields and level maps into such drawings.
 */
#include "RmgTestUtils.hpp"

#include "Rmg/HeatMap.hpp"
#include "Rmg/TileZone.hpp"
#include "Rmg/ZoneDistanceField.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Zarovia {
namespace {

using Testing::TileGrid;

// Searches the groups one by one, which is enough for grids of this size. The result -1 means that
// the search gave the tile no distance, which differs from 0, the distance of a start tile.
int distanceOf(const DistanceField& field, const MapTile* tile)
{
    for (const auto& [distance, tiles] : field.m_byDistance)
        for (const MapTile* t : tiles)
            if (t == tile)
                return distance;
    return -1;
}

// Each distance of the legend drawn as its character, any other as '?'.
std::string drawField(const TileGrid& grid, const DistanceField& field, const std::map<int, char>& legend)
{
    // Several distances can share one character, above all '?', so tiles are inserted into the
    // region and not assigned to it.
    std::map<char, MapTileRegion> regions;
    for (const auto& [distance, tiles] : field.m_byDistance) {
        auto it = legend.find(distance);
        regions[it == legend.end() ? '?' : it->second].insert(FlatSetUnsortedList<MapTile*>(tiles));
    }
    return grid.text(regions);
}

// Levels are drawn as a single digit, so this suits levels 0 to 9 only.
std::string drawLevels(const TileGrid& grid, const TileLevelMap& map)
{
    std::map<char, MapTileRegion> regions;
    for (const auto& [level, tiles] : map.m_byLevel)
        if (!tiles.empty())
            regions[char('0' + level)] = tiles;
    return grid.text(regions);
}

TEST(TileLevelMap, SetLevelMovesBetweenGroups)
{
    TileGrid     grid(3, 1);
    TileLevelMap map;
    // The first tile is set twice. It has to leave group 2 when it enters group 5, so the drawing
    // shows it once and m_all counts two tiles, not three. Asking for an unset tile gives -1, and
    // an unused level gives an empty group.
    map.setLevel(grid.at(0, 0), 2);
    map.setLevel(grid.at(1, 0), 2);
    map.setLevel(grid.at(0, 0), 5);
    EXPECT_EQ(drawLevels(grid, map), "52.");
    EXPECT_EQ(map.getLevel(grid.at(0, 0)), 5);
    EXPECT_EQ(map.getLevel(grid.at(2, 0)), -1);
    EXPECT_TRUE(map.level(7).empty());
    EXPECT_EQ(map.m_all.size(), 2u);
}

TEST(ZoneDistanceField, UniformCostsWithLimit)
{
    // Without roads a straight step costs 100 and a diagonal one 141. The limit of 200 is
    // inclusive: two straight steps are kept, while one straight plus one diagonal step, 241, is
    // left out.
    TileGrid grid(5, 5);
    TileZone zone;
    zone.m_area.m_innerArea = grid.m_container.m_all;
    const MoveCosts costs   = makeMoveCosts(zone, false);

    auto field = makeDistanceField(costs,
        grid.region(".........."
                    "..S..",
            'S'),
        grid.m_container.m_all, 200, 10000);
    EXPECT_EQ(drawField(grid, field, {{0, 'S'}, {100, 'o'}, {141, 'd'}, {200, 't'}}),
        "..t.."
        ".dod."
        "toSot"
        ".dod."
        "..t..");
    for (const auto& [distance, tiles] : field.m_byDistance)
        EXPECT_TRUE(std::is_sorted(tiles.begin(), tiles.end())) << distance;
    // Tiles beyond the distance limit don't count as unsettled; that set is for a search stopped
    // by its step limit, as in the Failures test.
    EXPECT_TRUE(field.m_unsettled.empty());

    // A start tile outside the allowed tiles is still settled; walls stop the search.
    field = makeDistanceField(costs, grid.region("S", 'S'),
        grid.region(".OOOO"
                    "OOOOO"
                    "OOOOO"
                    "OO..."
                    "OO.OO"),
        0, 10000);
    EXPECT_EQ(distanceOf(field, grid.at(0, 0)), 0);
    // The closed tiles of the fourth and fifth rows cut off the bottom right corner, diagonals
    // included, so it has no distance. A distance limit of 0 means no limit here, as the next tile
    // shows.
    EXPECT_EQ(distanceOf(field, grid.at(4, 4)), -1);
    // Four rows down and one column across take three straight steps and one diagonal: 300 + 141 =
    // 441.
    EXPECT_EQ(distanceOf(field, grid.at(1, 4)), 441);

    // With no start tiles the field is empty and nothing is thrown.
    EXPECT_TRUE(makeDistanceField(costs, {}, grid.m_container.m_all, 0, 10000).m_byDistance.empty());
}

TEST(ZoneDistanceField, RoadCosts)
{
    TileGrid grid(3, 3);
    TileZone zone;
    zone.m_area.m_innerArea       = grid.m_container.m_all;
    zone.m_usableArea.m_innerArea = grid.region("OOO");
    zone.m_roads.setLevel(grid.at(0, 0), int(RoadType::Cobblestone));
    zone.m_roads.setLevel(grid.at(1, 1), int(RoadType::Cobblestone));
    zone.m_roads.setLevel(grid.at(2, 1), int(RoadType::Gravel));
    zone.m_roads.setLevel(grid.at(0, 2), int(RoadType::Dirt));
    // A tile entered in m_roads with RoadType::None is still a road tile and costs 80, unlike a
    // tile missing from m_roads, which costs 100.
    zone.m_roads.setLevel(grid.at(2, 2), int(RoadType::None));

    MoveCosts costs = makeMoveCosts(zone, false);
    EXPECT_EQ(costs.size(), 9u);
    EXPECT_EQ(costs[grid.at(0, 0)], 20);
    EXPECT_EQ(costs[grid.at(2, 1)], 40);
    EXPECT_EQ(costs[grid.at(0, 2)], 60);
    EXPECT_EQ(costs[grid.at(2, 2)], 80);
    EXPECT_EQ(costs[grid.at(1, 0)], 100);
    // Usable base: the first row plus the road tiles.
    EXPECT_EQ(makeMoveCosts(zone, true).size(), 7u);

    auto field = makeDistanceField(costs, grid.region("S", 'S'), grid.m_container.m_all, 0, 10000);
    // The diagonal factor applies to the tile cost and the result is cut to a whole number: 20 *
    // 1.41 = 28.2 becomes 28.
    EXPECT_EQ(distanceOf(field, grid.at(1, 1)), 28); // Cobblestone to Cobblestone, diagonal
    // A step takes the larger cost of its two tiles, so leaving a road tile of cost 20 for a plain
    // one costs the full 100.
    EXPECT_EQ(distanceOf(field, grid.at(1, 0)), 100);

    // A diagonal step from a plain tile onto Gravel takes the larger cost.
    field = makeDistanceField(costs, grid.region("...S", 'S'), grid.m_container.m_all, 0, 10000);
    EXPECT_EQ(distanceOf(field, grid.at(1, 0)), 141);
}

TEST(ZoneDistanceField, Failures)
{
    TileGrid  grid(3, 1);
    // The third tile is allowed but has no cost. The search must throw when it meets such a tile,
    // so costs have to cover all allowed tiles it can reach.
    MoveCosts costs{{grid.at(0, 0), 100}, {grid.at(1, 0), 100}};
    try {
        makeDistanceField(costs, grid.region("S", 'S'), grid.m_container.m_all, 0, 10000);
        // Reached only if nothing was thrown; without it the test would pass silently in that
        // case.
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }

    // The step limit leaves queued tiles without a distance; they are reported.
    costs[grid.at(2, 0)] = 100;
    // The last argument, 1, lets the search settle just the start tile. Its neighbour is already
    // queued and lands in m_unsettled, while the third tile was never queued and is not reported.
    auto field           = makeDistanceField(costs, grid.region("S", 'S'), grid.m_container.m_all, 0, 1);
    EXPECT_EQ(field.m_byDistance.size(), 1u);
    EXPECT_EQ(grid.text(field.m_unsettled), ".O.");
}

TEST(HeatMap, Slices)
{
    // The road tile is sliced apart from the 12 others. Five levels over 12 tiles end after 12 * k
    // / 5 tiles rounded down, which is 2, 4, 7, 9 and 12, so the levels hold 2, 2, 3, 2 and 3
    // tiles. The same rule puts the single road tile in the top level, 4.
    TileGrid grid(13, 1);
    TileZone zone;
    zone.m_rngZone.m_maxHeat      = 5;
    zone.m_usableArea.m_innerArea = grid.m_container.m_all;
    zone.m_roadNodes.setLevel(grid.at(0, 0), int(ZRRngConnectionPath::Road::Towns));
    zone.m_roads.setLevel(grid.at(0, 0), int(RoadType::Dirt));

    makeHeatMap({}, zone);
    EXPECT_EQ(drawLevels(grid, zone.m_spaceHeat), ".001122233444");
    EXPECT_EQ(drawLevels(grid, zone.m_roadHeat), "4............");
    EXPECT_EQ(drawLevels(grid, zone.m_heat), "4001122233444");
    EXPECT_EQ(zone.m_distances.getLevel(grid.at(0, 0)), 0);
    EXPECT_EQ(zone.m_distances.getLevel(grid.at(12, 0)), 1200);

    // More levels than tiles: some levels stay empty.
    TileZone few;
    // Three tiles over five levels end at 0, 1, 1, 2 and 3, so levels 0 and 2 get nothing and the
    // tiles fall into 1, 3 and 4.
    few.m_rngZone.m_maxHeat      = 5;
    few.m_usableArea.m_innerArea = grid.region("OOO");
    few.m_centroid               = grid.at(0, 0);
    makeHeatMap({}, few);
    EXPECT_EQ(drawLevels(grid, few.m_heat), "134..........");
}

TEST(HeatMap, StartTiles)
{
    TileGrid grid(5, 1);
    struct Case {
        const char* name;
        bool        town, exit;
        const char* distances;
    };
    // Town nodes win over exit nodes, and the centroid serves only when there is neither. The
    // first case sets both kinds and still measures from the town alone.
    for (const Case& c :
        {Case{"town", true, true, "0123."}, Case{"exit", false, true, "3210."}, Case{"centroid", false, false, "1012."}}) {
        TileZone zone;
        // With a maximum heat of 0 no heat levels are made, but the distances are still filled in.
        zone.m_rngZone.m_maxHeat      = 0;
        zone.m_usableArea.m_innerArea = grid.region("OOOO.");
        zone.m_centroid               = grid.at(1, 0);
        if (c.town)
            zone.m_roadNodes.setLevel(grid.at(0, 0), int(ZRRngConnectionPath::Road::Towns));
        if (c.exit)
            zone.m_roadNodes.setLevel(grid.at(3, 0), int(ZRRngConnectionPath::Road::Exits));
        // A None road costs 80, less than the 100 of its plain neighbours, so each step along the
        // row still costs 100 and the digits below are whole steps.
        for (MapTile* tile : zone.m_roadNodes.m_all)
            zone.m_roads.setLevel(tile, int(RoadType::None));
        makeHeatMap({}, zone);

        std::map<char, MapTileRegion> regions;
        for (const auto& [distance, tiles] : zone.m_distances.m_byLevel)
            regions[char('0' + distance / 100)] = tiles;
        EXPECT_EQ(grid.text(regions), c.distances) << c.name;
        EXPECT_TRUE(zone.m_heat.m_all.empty()) << c.name;
    }

    // An exit node outside the usable area whose road tile the road cleanup took: the heat still
    // spreads from it.
    {
        // The exit at x = 3 gets distance 0 although it is neither usable nor a road tile, and the
        // usable tiles count up from it.
        TileZone zone;
        zone.m_rngZone.m_maxHeat      = 0;
        zone.m_usableArea.m_innerArea = grid.region("OOO..");
        zone.m_roadNodes.setLevel(grid.at(3, 0), int(ZRRngConnectionPath::Road::Exits));
        makeHeatMap({}, zone);
        std::map<char, MapTileRegion> regions;
        for (const auto& [distance, tiles] : zone.m_distances.m_byLevel)
            regions[char('0' + distance / 100)] = tiles;
        EXPECT_EQ(grid.text(regions), "3210.");
    }

    // A town middle tile is a start tile too; a usable tile cut off from it gets nothing.
    TileZone zone;
    // The gap at x = 2 separates the two halves of the row. Starting from x = 4, only x = 3 and x
    // = 4 are reached and receive heat.
    zone.m_usableArea.m_innerArea = grid.region("OO.OO");
    zone.m_townMids.insert(grid.at(4, 0));
    zone.m_roads.setLevel(grid.at(4, 0), int(RoadType::Dirt));
    makeHeatMap({}, zone);
    EXPECT_EQ(grid.text(zone.m_heat.m_all), "...OO");
}

}
}
