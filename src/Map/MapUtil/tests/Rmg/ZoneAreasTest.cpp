/*
 * Builds small maps with a few zones on them, runs makeZoneAreas and checks the tiles, targets and
 * log text that come out. The fixture holds the grid, map, zones and log together, and run hands
 * the stage pointers to them, so results are read back from the fixture's own zones and log.
 * Targets come from each zone's relative area, while the tiles it really gets may differ, and that
 * difference is logged as a deficit. The last test covers inputs that makeZoneAreas refuses with a
 * runtime_error.
 */
#include "RmgTestUtils.hpp"

#include "Model/ZRMap.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Rmg/TileZone.hpp"
#include "Rmg/ZoneAreas.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace Zarovia {
namespace {

using Testing::TileGrid;

// Zones point at the faction and terrain members, and tiles point back at elements of the zones
// vector after a run. Build the fixture in place and don't copy it or add zones after run, or
// those pointers refer to the wrong object.
struct ZoneAreasFixture {
    TileGrid              grid;
    ZRMap                 map;
    std::ostringstream    log;
    std::vector<TileZone> zones;
    Core::LibraryFaction  faction;
    Core::LibraryTerrain  terrain;

    // Each entry of sizes is a relative area and a start position. The position has to lie on the
    // grid, with z below depth, since it is looked up there.
    ZoneAreasFixture(int width, int height, std::vector<std::pair<int64_t, ZRPos>> sizes, int depth = 1)
        : grid(width, height, depth)
    {
        map.m_tileMap.m_width  = width;
        map.m_tileMap.m_height = height;
        faction.id             = "fac";
        terrain.id             = "ter";
        for (auto [relative, start] : sizes) {
            TileZone& zone         = zones.emplace_back();
            // The new zone is already counted by size(), hence the minus 1. The id follows from
            // the index, so zone 0 is "a" and zone 1 is "b", which is what the expected log lines
            // rely on.
            zone.m_index           = int(zones.size() - 1);
            zone.m_id              = std::string(1, char('a' + zone.m_index));
            zone.m_relativeArea    = relative;
            zone.m_startTile       = grid.at(start.m_x, start.m_y, start.m_z);
            zone.m_mainTownFaction = &faction;
            zone.m_rewardsFaction  = &faction;
            zone.m_terrain         = &terrain;
        }
    }
    void run(bool extra)
    {
        // The context is only a set of pointers into the fixture and can be dropped after the
        // call, as the results stay in zones and log.
        StageContext context;
        context.m_map           = &map;
        context.m_tileContainer = &grid.m_container;
        context.m_log           = &log;
        context.m_extraLogging  = extra;
        makeZoneAreas(context, zones);
    }
};

TEST(ZoneAreas, TargetsAndDeficits)
{
    ZoneAreasFixture f(36, 36, {{1, ZRPos(5, 18, 0)}, {3, ZRPos(28, 18, 0)}});
    f.run(false);
    // The shares 1 and 3 split the 36 * 36 = 1296 tiles into 1296 / 4 = 324 and 3 * 324 = 972.
    EXPECT_EQ(f.zones[0].m_absoluteArea, 324);
    EXPECT_EQ(f.zones[1].m_absoluteArea, 972);
    // The radius is the square root of the area, held in thousandths: 324 gives 18, stored as
    // 18000. The log line below prints it as plain 18.
    EXPECT_EQ(f.zones[0].m_absoluteRadius, 18000);

    const std::string text = f.log.str();
    // Takes the first line with its newline. Without a newline in the log, npos + 1 wraps to 0 and
    // the empty string fails the comparison.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
        "        zone [a] area=324, radius=18, startTile=(5, 18, 0), townFaction=fac, rewardFaction=fac, "
        "terrain=ter, zoneGuardPercent=100\n");
    EXPECT_EQ(text.find("refine step"), std::string::npos);

    // Every tile belongs to exactly one zone and links back to it; the deficits add up to 0.
    size_t  tiles   = 0;
    int64_t deficit = 0;
    for (TileZone& zone : f.zones) {
        tiles += zone.m_area.m_innerArea.size();
        for (MapTile* tile : zone.m_area.m_innerArea)
            EXPECT_EQ(tile->m_zone, &zone);
        EXPECT_TRUE(zone.m_area.contains(zone.m_centroid));
        EXPECT_FALSE(zone.m_area.m_innerEdge.empty());
        // The size is cast first so that the subtraction is signed; a zone with more tiles than
        // its target has a negative deficit.
        const int64_t d = zone.m_absoluteArea - int64_t(zone.m_area.m_innerArea.size());
        deficit += d;
        // The newline is part of the searched text, so a deficit of 1 can't match a logged 12.
        EXPECT_NE(text.find("        zone [" + zone.m_id + "] areaDeficit=" + std::to_string(d) + "\n"), std::string::npos);
    }
    EXPECT_EQ(tiles, 36u * 36u);
    EXPECT_EQ(deficit, 0);
}

TEST(ZoneAreas, ExtraLogAndSuccess)
{
    // Two equal shares of 200 tiles are 100 each. The starts at x = 4 and x = 15 lie on either
    // side of the middle, so an even split at column 10 meets both targets exactly.
    ZoneAreasFixture f(20, 10, {{1, ZRPos(4, 5, 0)}, {1, ZRPos(15, 5, 0)}});
    f.run(true);
    const std::string text = f.log.str();
    // The text stops at "next S=" because the value after it is left unchecked. The whole log is
    // printed on failure.
    EXPECT_NE(text.find("        refine step # 0 [a]: int. S=100, prev S=100, placed S=100, next S="), std::string::npos) << text;
    EXPECT_NE(text.find("        Finished area refinement successfully, no deficit in areas! \n"), std::string::npos);
    EXPECT_EQ(f.grid.text(f.zones[0].m_area.m_innerArea),
        "OOOOOOOOOO.........."
        "OOOOOOOOOO.........."
        "OOOOOOOOOO.........."
        "OOOOOOOOOO.........."
        "OOOOOOOOOO.........."
        "OOOOOOOOOO.........."
        "OOOOOOOOOO.........."
        "OOOOOOOOOO.........."
        "OOOOOOOOOO.........."
        "OOOOOOOOOO..........");
}

// Levels are not linked: each level is shared among the zones that start on it.
TEST(ZoneAreas, EachLevelKeepsItsZones)
{
    // Level 0 shares its 200 tiles between two zones, and the third zone has the 200 tiles of
    // level 1 to itself. Sharing all 400 tiles among the three equal zones would give about 133
    // each instead.
    ZoneAreasFixture f(20, 10, {{1, ZRPos(4, 5, 0)}, {1, ZRPos(15, 5, 0)}, {1, ZRPos(4, 5, 1)}}, 2);
    f.run(false);
    EXPECT_EQ(f.zones[0].m_absoluteArea, 100);
    EXPECT_EQ(f.zones[2].m_absoluteArea, 200);
    EXPECT_EQ(f.zones[0].m_area.m_innerArea.size() + f.zones[1].m_area.m_innerArea.size(), 200u);
    EXPECT_EQ(f.zones[2].m_area.m_innerArea.size(), 200u);
    for (TileZone& zone : f.zones) {
        for (MapTile* tile : zone.m_area.m_innerArea)
            EXPECT_EQ(tile->m_pos.m_z, zone.m_startTile->m_pos.m_z) << zone.m_id << " " << tile->toPrintableString();
        EXPECT_EQ(zone.m_centroid->m_pos.m_z, zone.m_startTile->m_pos.m_z) << zone.m_id;
    }
}

TEST(ZoneAreas, Errors)
{
    ZoneAreasFixture none(4, 4, {{0, ZRPos(0, 0, 0)}});
    // The inner catch checks the message and then rethrows, because EXPECT_THROW needs to see the
    // exception leave the statement to accept its type.
    EXPECT_THROW(
        try { none.run(false); } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Total relative area can't be zero");
            throw;
        },
        std::runtime_error);

    // A level without a zone of its own.
    ZoneAreasFixture upperOnly(4, 4, {{1, ZRPos(0, 0, 0)}, {1, ZRPos(3, 3, 0)}}, 2);
    // Both zones start at z = 0 on a map with two levels, so nothing can claim the tiles of level
    // 1.
    EXPECT_THROW(
        try { upperOnly.run(false); } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "No zone starts on map level 1");
            throw;
        },
        std::runtime_error);

    // A relative size so small that its target rounds to 0 tiles.
    ZoneAreasFixture tiny(4, 4, {{1, ZRPos(0, 0, 0)}, {100, ZRPos(3, 3, 0)}});
    // Zone a's target is 16 * 1 / 101, about 0.16 tiles.
    EXPECT_THROW(
        try { tiny.run(false); } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Zone 'a' has no area target!");
            throw;
        },
        std::runtime_error);
}

}
}
