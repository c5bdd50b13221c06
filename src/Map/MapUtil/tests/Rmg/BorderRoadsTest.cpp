#include "RmgTestUtils.hpp"

#include "Model/ZRMap.hpp"
#include "Rmg/BorderRoads.hpp"
#include "Rmg/TileZone.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace Zarovia {
namespace {

using Testing::positions;
using Testing::TileGrid;
using Road = ZRRngConnectionPath::Road;

// Zones drawn as a text grid, one letter per zone; zone i is the i-th letter in key order.
struct BorderFixture {
    TileGrid              grid;
    ZRMap                 map;
    std::ostringstream    log;
    std::vector<TileZone> zones;

    BorderFixture(int width, int height, const std::string& layout)
        : grid(width, height)
    {
        const auto regions = grid.regions(layout);
        zones.resize(regions.size());
        size_t index = 0;
        for (const auto& [key, region] : regions) {
            TileZone& zone          = zones[index];
            zone.m_index            = int(index++);
            zone.m_id               = std::string(1, key);
            zone.m_area.m_innerArea = region;
            zone.m_area.makeEdgeFromInnerArea();
            for (MapTile* tile : region)
                tile->m_zone = &zone;
        }
    }
    ZRRngConnectionPath& addPath(const std::string& from, const std::string& to, const std::string& pathId, int radius = 7)
    {
        ZRRngConnection& connection = map.m_rngTemplate.m_connections[from + to];
        connection.m_from           = from;
        connection.m_to             = to;
        ZRRngConnectionPath& path   = connection.m_paths[pathId];
        path.m_radius               = radius;
        return path;
    }
    std::vector<GuardRequest> run()
    {
        StageContext context;
        context.m_map           = &map;
        context.m_tileContainer = &grid.m_container;
        context.m_log           = &log;
        context.m_extraLogging  = true;
        return placeBorderRoads(context, zones);
    }
    std::string error()
    {
        try {
            run();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
    // Both zones' bands, usable areas and exit roads in one grid.
    std::string bands() const
    {
        std::map<char, MapTileRegion> regions;
        for (const TileZone& zone : zones) {
            regions['N'].insert(zone.m_needBeBlocked);
            regions['T'].insert(zone.m_tentativeBlocked);
            regions['U'].insert(zone.m_usableArea.m_innerArea);
            regions['R'].insert(zone.m_roads.m_all);
        }
        return grid.text(regions);
    }
};

const std::string s_twoZones = "aaaaaabbbbbb"
                               "aaaaaabbbbbb"
                               "aaaaaabbbbbb"
                               "aaaaaabbbbbb"
                               "aaaaaabbbbbb"
                               "aaaaaabbbbbb";

TEST(BorderRoads, BandsLaneAndGuard)
{
    BorderFixture        f(12, 6, s_twoZones);
    ZRRngConnectionPath& path                     = f.addPath("a", "b", "p");
    path.m_road                                   = Road::Exits;
    path.m_guard                                  = 100;
    f.zones[0].m_roadLevelTypes[int(Road::Exits)] = RoadType::Dirt;
    // An exit road replaces a better type set before.
    f.zones[0].m_roads.setLevel(f.grid.at(4, 2), int(RoadType::Cobblestone));

    const auto guards = f.run();

    // Two rows must be blocked along the border, the third may be; the lane cuts through all
    // but the border edge beside the crossing; the usable area loses its bottom row.
    EXPECT_EQ(f.bands(),
        "UUUTNNNNTUUU"
        "UUU..NN..UUU"
        "UUURRRRRRUUU"
        "UUU..NN..UUU"
        "UUUTNNNNTUUU"
        "...TNNNNT...");
    EXPECT_EQ(f.grid.text({{'a', f.zones[0].m_borderEdge}, {'b', f.zones[1].m_borderEdge}}),
        ".....ab....."
        ".....ab....."
        ".....ab....."
        ".....ab....."
        ".....ab....."
        ".....ab.....");
    EXPECT_EQ(positions(f.zones[0].m_roadNodes.level(int(Road::Exits))), Testing::xy({{3, 2}}));
    EXPECT_EQ(positions(f.zones[1].m_roadNodes.level(int(Road::Exits))), Testing::xy({{8, 2}}));
    EXPECT_EQ(f.zones[0].m_pathNodes.at("p"), f.grid.at(3, 2));
    EXPECT_EQ(f.zones[1].m_pathNodes.at("p"), f.grid.at(8, 2));
    EXPECT_EQ(f.zones[0].m_roads.getLevel(f.grid.at(4, 2)), int(RoadType::Dirt));
    // A level without a road type gets None, and the entry is made.
    EXPECT_EQ(f.zones[1].m_roads.getLevel(f.grid.at(7, 2)), int(RoadType::None));
    EXPECT_EQ(f.zones[1].m_roadLevelTypes.at(int(Road::Exits)), RoadType::None);

    ASSERT_EQ(guards.size(), 1u);
    EXPECT_EQ(guards[0].m_value, 100);
    EXPECT_EQ(guards[0].m_id, "p");
    EXPECT_EQ(guards[0].m_mirrorFromId, "");
    EXPECT_EQ(guards[0].m_tile, f.grid.at(5, 2));
    EXPECT_EQ(guards[0].m_zone, nullptr);
    EXPECT_EQ(f.log.str(), "        placing connection 'p' a -> b at (5, 2, 0)\n");
}

TEST(BorderRoads, LaterPathsCrossOutsideTheRadius)
{
    struct Case {
        int   radius;
        ZRPos second; // the second path's crossing
    };
    const Case cases[] = {
        {0, ZRPos(5, 2, 0)},
        // (5, 0) and (5, 4) are equally near the centroid (5, 2): tile order decides.
        {2, ZRPos(5, 0, 0)},
        // The first path's radius takes the whole strip: the second crosses beside the first.
        {7, ZRPos(5, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        BorderFixture f(12, 6, s_twoZones);
        f.addPath("a", "b", "p", c.radius);
        // Only a mirror guard still asks for a guard, of value 0.
        f.addPath("a", "b", "q", c.radius).m_mirrorGuard = "p";

        const auto guards = f.run();
        ASSERT_EQ(guards.size(), 1u);
        EXPECT_EQ(guards[0].m_id, "q");
        EXPECT_EQ(guards[0].m_value, 0);
        EXPECT_EQ(guards[0].m_mirrorFromId, "p");
        EXPECT_EQ(guards[0].m_tile->m_pos, c.second);
        EXPECT_EQ(f.zones[1].m_pathNodes.size(), 2u);
    }
}

TEST(BorderRoads, Errors)
{
    const std::string threeZones = "aaaaaabbbbbbcccccc"
                                   "aaaaaabbbbbbcccccc"
                                   "aaaaaabbbbbbcccccc"
                                   "aaaaaabbbbbbcccccc"
                                   "aaaaaabbbbbbcccccc"
                                   "aaaaaabbbbbbcccccc";
    struct Case {
        std::string from, to;
        std::string error;
    };
    const Case cases[] = {
        {"a", "x", "Invalid zone id:x"},
        {"x", "a", "Invalid zone id:x"},
        {"a", "c", "No border between 'a' and 'c'"},
        {"b", "b", "No border between 'b' and 'b'"},
    };
    for (const Case& c : cases) {
        BorderFixture f(18, 6, threeZones);
        f.addPath(c.from, c.to, "p");
        EXPECT_EQ(f.error(), c.error);
    }

    {
        // The tiles beside the crossing do not link to the partner zone.
        BorderFixture f(12, 6, s_twoZones);
        f.addPath("a", "b", "p");
        for (int y = 0; y < 6; ++y)
            f.grid.at(6, y)->m_zone = nullptr;
        EXPECT_EQ(f.error(), "Failed to get connection neighbour tile");
    }
    {
        // Zone b is all band: there is no usable edge to put its node on.
        BorderFixture f(9, 6,
            "aaaaaabbb"
            "aaaaaabbb"
            "aaaaaabbb"
            "aaaaaabbb"
            "aaaaaabbb"
            "aaaaaabbb");
        f.addPath("a", "b", "p");
        EXPECT_EQ(f.error(), "Zone 'b' has no usable area edge for path 'p'");
        EXPECT_TRUE(f.zones[1].m_usableArea.m_innerArea.empty());
    }
}

TEST(BorderRoads, CrossingNeighbourIsInThePartnerZone)
{
    // The a-b border is one row high between two parts of c; the crossing (9, 1) has c above it.
    BorderFixture f(20, 12,
        "cccccccccccccccccccc"
        "aaaaaaaaaabbbbbbbbbb"
        "aaaaaaaaccccbbbbbbbb"
        "aaaaaaaaccccbbbbbbbb"
        "aaaaaaaaccccbbbbbbbb"
        "aaaaaaaaccccbbbbbbbb"
        "aaaaaaaaccccbbbbbbbb"
        "aaaaaaaaccccbbbbbbbb"
        "aaaaaaaaccccbbbbbbbb"
        "aaaaaaaaccccbbbbbbbb"
        "aaaaaaaaccccbbbbbbbb"
        "aaaaaaaaccccbbbbbbbb");
    f.addPath("a", "b", "p").m_guard = 5;
    const auto guards                = f.run();
    ASSERT_EQ(guards.size(), 1u);
    EXPECT_EQ(guards[0].m_tile, f.grid.at(9, 1));
    EXPECT_TRUE(f.zones[1].m_roads.contains(f.grid.at(10, 1)));
    EXPECT_TRUE(f.zones[1].m_pathNodes.contains("p"));
    EXPECT_TRUE(f.zones[2].m_roadNodes.m_all.empty());
    EXPECT_TRUE(f.zones[2].m_roads.m_all.empty());
}

TEST(BorderRoads, ZoneWithoutBorder)
{
    BorderFixture f(5, 4, std::string(20, 'a'));
    EXPECT_TRUE(f.run().empty());
    const TileZone& zone = f.zones[0];
    EXPECT_TRUE(zone.m_borderEdge.empty());
    EXPECT_TRUE(zone.m_needBeBlocked.empty());
    EXPECT_TRUE(zone.m_tentativeBlocked.empty());
    EXPECT_EQ(f.grid.text(zone.m_usableArea.m_innerArea),
        "OOOOO"
        "OOOOO"
        "OOOOO"
        ".....");
}

}
}
