/*
 * Runs placeObstacles on small hand-drawn tile grids and checks which records land on which tiles.
 * The fixture owns the grid, map, zone, records and scripted random source and ties them together
 * by address. A test adds obstacles, marks tiles of the zone as must-block or tentative, calls
 * run(), then reads the outcome through placed() and the zone's tile sets. Obstacles have to be
 * added before run(), and the order of adding decides between records of equal area.
 */
#include "RmgTestUtils.hpp"

#include "FakeGameDatabase.hpp"
#include "ScriptedRandomGenerator.hpp"

#include "Model/ZRMap.hpp"
#include "Records/LibraryMapObstacle.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Rmg/ObstaclePlacement.hpp"
#include "Rmg/TileZone.hpp"

#include <gtest/gtest.h>

#include <list>

namespace Zarovia {
namespace {

using Testing::TileGrid;
using Type = Core::LibraryMapObstacle::Type;

// Must stay where it was built: tiles, records and the database hold addresses of its members, so
// a copy would still point into the original.
struct ObstacleFixture {
    TileGrid                            grid;
    ZRMap                               map;
    std::vector<TileZone>               zones{1};
    Core::LibraryTerrain                terrain;
    Testing::FakeGameDatabase           database;
    Testing::ScriptedRandomGenerator    rng;
    // A list leaves its elements in place as it grows, so the addresses that addObstacle stores
    // stay valid; a vector could move them.
    std::list<Core::LibraryObjectDef>   defs;
    std::list<Core::LibraryMapObstacle> obstacles;

    ObstacleFixture(int width, int height, int depth)
        : grid(width, height, depth)
    {
        map.m_tileMap.m_width  = width;
        map.m_tileMap.m_height = height;
        zones[0].m_terrain     = &terrain;
        for (MapTile& tile : grid.m_container.m_tiles)
            tile.m_zone = &zones[0];
    }
    // Mask rows top to bottom, 'X' blocked.
    void addObstacle(const std::string& id, Type type, std::vector<std::string> rows)
    {
        Core::LibraryObjectDef& def = defs.emplace_back();
        def.blockMask.height        = rows.size();
        // The width comes from the first row, so the rows must be equally long. No rows gives a
        // mask of 0 by 0.
        def.blockMask.width         = rows.empty() ? 0 : rows[0].size();
        for (const std::string& row : rows) {
            std::vector<uint8_t> cells;
            for (char c : row)
                cells.push_back(c == 'X');
            def.blockMask.rows.push_back(cells);
        }
        def.terrainsSoftCache.insert(&terrain);
        Core::LibraryMapObstacle& obstacle = obstacles.emplace_back();
        obstacle.id                        = id;
        obstacle.type                      = type;
        obstacle.objectDefs.m[""]          = &def;
        database.container<Core::LibraryMapObstacle>().add(id, &obstacle);
    }
    void run()
    {
        ObstacleContext context;
        context.m_map           = &map;
        context.m_zones         = &zones;
        context.m_tileContainer = &grid.m_container;
        context.m_rng           = &rng;
        context.m_database      = &database;
        placeObstacles(context, 3);
    }
    // Gives id and position as one text, such as "hill(2, 2, 0)", in the order the map stores
    // them, so a single comparison checks choice, place and sequence.
    std::vector<std::string> placed() const
    {
        std::vector<std::string> result;
        for (const ZRObstacle& obstacle : map.m_objects.m_obstacles)
            result.push_back(obstacle.m_id->id + obstacle.m_pos.toPrintableString());
        return result;
    }
};

TEST(ObstaclePlacement, FitOnGrid)
{
    ObstacleFixture f(6, 4, 1);
    // Three cells in line fit nowhere here, as the M square is two wide and T is a single tile.
    f.addObstacle("kelp", Type::KELP, {"XXX"});
    f.addObstacle("hill", Type::HILL, {"XX", "XX"});
    f.addObstacle("notch", Type::ROCK, {".X", "XX"});
    f.addObstacle("empty", Type::ROCK, {});
    f.addObstacle("rock", Type::ROCK, {"X"});
    auto regions                  = f.grid.regions("......"
                                                                    ".MM..."
                                                                    ".MM.T."
                                                                    "......");
    f.zones[0].m_needBeBlocked    = regions['M'];
    f.zones[0].m_tentativeBlocked = regions['T'];
    f.rng.script                  = {0};
    f.run();

    // The notch would leave a must-block cell uncovered; the same record is not chosen twice in a row.
    EXPECT_EQ(f.placed(), (std::vector<std::string>{"hill(2, 2, 0)", "rock(2, 1, 0)", "rock(1, 2, 0)"}));
    EXPECT_EQ(f.rng.calls, (std::vector<std::string>{"gen 1", "gen 0", "gen 0"}));
    EXPECT_TRUE(f.zones[0].m_needBeBlocked.empty());
    EXPECT_EQ(f.grid.text(f.zones[0].m_tentativeBlocked), f.grid.text(regions['T']));
    EXPECT_EQ(f.grid.text(f.zones[0].m_occupiedTiles),
        "......"
        ".OO..."
        ".OO..."
        "......");
}

TEST(ObstaclePlacement, EqualAreasKeepDatabaseOrderAndEdgesAreSkipped)
{
    ObstacleFixture f(4, 2, 1);
    // Both records cover two cells, so area cannot rank them. By id "tall" would come first, so a
    // result of "wide" shows that the order of adding counts.
    f.addObstacle("wide", Type::ROCK, {"XX"});
    f.addObstacle("tall", Type::ROCK, {"X", "X"});
    // The tall one would reach past the bottom edge in the second row.
    f.zones[0].m_needBeBlocked = f.grid.region("...."
                                               "OO..");
    f.run();
    // The position names the lower right cell of the mask: covering (0, 1) and (1, 1) is reported
    // as (1, 1).
    EXPECT_EQ(f.placed(), (std::vector<std::string>{"wide(1, 1, 0)"}));

    ObstacleFixture g(4, 2, 1);
    g.addObstacle("wide", Type::ROCK, {"XX"});
    g.addObstacle("tall", Type::ROCK, {"X", "X"});
    g.zones[0].m_tentativeBlocked = g.grid.region("OO.."
                                                  "O...");
    g.rng.script                  = {0};
    g.run();
    // At (0, 0) both fit; the first in database order is drawn.
    ASSERT_FALSE(g.placed().empty());
    EXPECT_EQ(g.placed()[0], "wide(1, 0, 0)");
    // Two candidates give "gen 1", so the recorded number is the highest index that may be drawn,
    // not the count.
    EXPECT_EQ(g.rng.calls[0], "gen 1");
}

TEST(ObstaclePlacement, TwoLevels)
{
    ObstacleFixture f(4, 3, 2);
    f.addObstacle("rock", Type::ROCK, {"X"});
    f.zones[0].m_needBeBlocked = f.grid.region("...."
                                               ".O..");
    // The last argument puts this drawing on level 1, so the zone must block one tile on each
    // level, at different x to tell them apart.
    f.zones[0].m_needBeBlocked.insert(f.grid.regions("...."
                                                     "..O.",
        1)['O']);
    f.run();
    EXPECT_EQ(f.placed(), (std::vector<std::string>{"rock(1, 1, 0)", "rock(2, 1, 1)"}));
    EXPECT_TRUE(f.zones[0].m_needBeBlocked.empty());
    EXPECT_EQ(f.zones[0].m_occupiedTiles.size(), 2u);
}

}
}
