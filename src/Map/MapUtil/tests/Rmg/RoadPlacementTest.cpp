/*
 * Checks how roads are searched, joined and tidied inside one zone, with small text grids as input
 * and expected output. RoadFixture puts every tile of a grid in one zone; a test then fills the
 * road region, the nodes or existing roads, calls aStarPath, connectCell, placeRoads or
 * redundantCleanup, and mostly compares roads() with a drawing. Tests of connectCell build a
 * RoadConnector by hand, whose m_connected list holds the nodes that a new one may join.
 */
#include "RmgTestUtils.hpp"

#include "TestUtils.hpp"

#include "Rmg/RoadPlacement.hpp"
#include "Rmg/TileZone.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>

namespace Zarovia {
namespace {

using Testing::positions;
using Testing::TileGrid;
using Testing::xy;
using Road = ZRRngConnectionPath::Road;

// Gives the error text of one connectCell call, or an empty string when the node was joined.
// Exceptions of other types pass through and fail the test.
std::string connectError(RoadConnector& connector, MapTile* tile)
{
    try {
        connectCell(connector, tile, int(Road::Exits));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// The tiles hold pointers to the zone member, so a fixture must stay where it was built: in a copy
// the tiles would still point to the zone of the source.
struct RoadFixture {
    TileGrid grid;
    TileZone zone;

    RoadFixture(int width, int height)
        : grid(width, height)
    {
        // The search error quotes this id, as in "valid path in z".
        zone.m_id = "z";
        for (MapTile& tile : grid.m_container.m_tiles)
            tile.m_zone = &zone;
    }
    // Road types by letter: 'n' None, 'd' Dirt, 'g' Gravel, 'c' Cobblestone; capitals are fixed roads.
    void setRoads(const std::string& text)
    {
        const std::string types = "ndgc";
        for (const auto& [key, region] : grid.regions(text)) {
            // The index in this string is the road level: 'd' gives 1 and 'c' gives 3. The order
            // has to match the RoadType values and the letters in roads().
            const auto type = types.find(char(std::tolower(key)));
            for (MapTile* tile : region) {
                zone.m_roads.setLevel(tile, int(type));
                if (std::isupper(key))
                    zone.m_fixedRoads.insert(tile);
            }
        }
    }
    std::string roads() const
    {
        std::map<char, MapTileRegion> regions;
        for (const auto& [type, region] : zone.m_roads.m_byLevel)
            if (!region.empty())
                regions["ndgc"[type]] = region;
        return grid.text(regions);
    }
    // Road nodes by level: 'x' NoRoad, '0' Towns ... '4' Hidden.
    void setNodes(const std::string& text)
    {
        for (const auto& [key, region] : grid.regions(text))
            for (MapTile* tile : region)
                zone.m_roadNodes.setLevel(tile, key == 'x' ? int(Road::NoRoad) : key - '0');
    }
};

TEST(RoadPlacement, SquaringPrefersRoadsThenRegionThenUnblocked)
{
    // The search from (0, 0) to (1, 1) steps diagonally; the corner above (1, 1) is V, the one to its left H.
    struct Case {
        const char* name;
        std::string roads, region, blocked;
        ZRPos       corner; // (-1, -1, -1): the step stays diagonal
    };
    const ZRPos v(1, 0, 0), h(0, 1, 0), none(-1, -1, -1);
    // V wins a tie, so a case that must yield H gives it a better rank than V: in "road beats
    // region" (0, 1) is a road while (1, 0) is only in the region.
    const Case  cases[] = {
         {"both roads", ".R.R.....", "", "", v},
         {"road beats region", "...R.....", ".R.......", "", h},
         {"both in region", "", ".R.R.....", "", v},
         {"region beats unblocked", "", "...R.....", "", h},
         {"V blocked", "", "", ".R.......", h},
         {"neither blocked", "", "", "", v},
         {"both blocked", "", "", ".R.R.....", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f(3, 3);
        // Only start and target are in the region at first, at indexes 0 and 4 of the 3 x 3 grid.
        // They touch at a corner, so the direct step between them is a diagonal.
        f.zone.m_roadRegion = f.grid.region("R...R....", 'R');
        f.zone.m_roadRegion.insert(f.grid.region(c.region, 'R'));
        for (MapTile* tile : f.grid.region(c.roads, 'R'))
            f.zone.m_roads.setLevel(tile, int(RoadType::Dirt));
        f.zone.m_needBeBlocked = f.grid.region(c.blocked, 'R');

        const auto path = aStarPath(f.zone, f.grid.at(0, 0), f.grid.at(1, 1));
        // The path comes back with the target first and the start last.
        if (c.corner == none)
            EXPECT_EQ(positions(path), xy({{1, 1}, {0, 0}}));
        else
            EXPECT_EQ(positions(path), std::vector<ZRPos>({ZRPos(1, 1, 0), c.corner, ZRPos(0, 0, 0)}));
    }
}

TEST(RoadPlacement, SearchWithoutPathThrows)
{
    RoadFixture f(3, 1);
    f.zone.m_roadRegion = f.grid.region("O.O");
    try {
        aStarPath(f.zone, f.grid.at(0, 0), f.grid.at(2, 0));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to find valid path in z, from:(0, 0, 0) to:(2, 0, 0)");
    }
}

TEST(RoadPlacement, UnreachableCandidateIsSkipped)
{
    // The nearest candidate of (2, 0) is (0, 0), which the road region does not reach.
    RoadFixture f(7, 1);
    f.zone.m_roadRegion = f.grid.region("O.OOOOO");
    // Both nodes have the same level, so distance alone ranks them: 2 to (0, 0) and 4 to (6, 0).
    f.setNodes("0.....0");
    f.zone.m_roadLevelTypes[int(Road::Exits)] = RoadType::Gravel;
    RoadConnector connector;
    connector.m_zone      = &f.zone;
    connector.m_connected = {f.grid.at(0, 0), f.grid.at(6, 0)};

    Testing::LogCapture log;
    connectCell(connector, f.grid.at(2, 0), int(Road::Exits));
    EXPECT_TRUE(log.contains(Kestrum::LogLevel::Warning, "Failed to find valid path in z, from:(2, 0, 0) to:(0, 0, 0)"));
    EXPECT_EQ(positions(connector.m_connected), xy({{0, 0}, {6, 0}, {2, 0}}));
    EXPECT_EQ(f.roads(), "..ggggg");
    // The path covers five tiles, x = 2 to 6. Its middle one is recorded as an exit middle because
    // the call was made for level Exits.
    EXPECT_EQ(positions(f.zone.m_exitMids), xy({{4, 0}}));

    // Nothing is placed for a node that reaches none of its candidates.
    f.zone.m_roadRegion = f.grid.region("O.O.O.O");
    // The gaps cut (4, 0) off from all three joined nodes. List size and drawing stay as they
    // were, so a failed call leaves no partial road behind.
    EXPECT_EQ(connectError(connector, f.grid.at(4, 0)), "Failed to connect node!");
    EXPECT_EQ(connector.m_connected.size(), 3u);
    EXPECT_EQ(f.roads(), "..ggggg");
}

TEST(RoadPlacement, OnlyTheFourNearestAreTried)
{
    // (8, 0) is the only node that (4, 0) reaches, but a hidden node's key is five times its distance.
    RoadFixture f(9, 3);
    // Only x = 4 to 8 of the first row are linked to the new node. The four other nodes lie on two
    // islands, the left column and the single tile (2, 2).
    f.zone.m_roadRegion = f.grid.region("O...OOOOO"
                                        "O........"
                                        "O.O......");
    f.setNodes("0.......4"
               "0........"
               "0.0......");
    RoadConnector connector;
    connector.m_zone = &f.zone;
    for (auto [x, y] : {std::pair{0, 0}, {0, 1}, {0, 2}, {2, 2}, {8, 0}})
        connector.m_connected.push_back(f.grid.at(x, y));
    Testing::LogCapture log;
    EXPECT_EQ(connectError(connector, f.grid.at(4, 0)), "Failed to connect node!");
    // (8, 0) is four tiles away, just as (0, 0) is, but its factor of five ranks it behind the
    // four others. Each failed search gives one warning, so four warnings show that (8, 0) was not
    // tried.
    EXPECT_EQ(log.upTo(Kestrum::LogLevel::Warning).size(), 4u);
    EXPECT_TRUE(f.zone.m_roads.m_all.empty());

    // With the same key as the others it is among the four and wins.
    f.zone.m_roadNodes.setLevel(f.grid.at(8, 0), int(Road::Towns));
    // The factor of five now weighs on (2, 2), the nearest node by distance, and pushes it out of
    // the first four in place of (8, 0).
    f.zone.m_roadNodes.setLevel(f.grid.at(2, 2), int(Road::Hidden));
    EXPECT_EQ(connectError(connector, f.grid.at(4, 0)), "");
    EXPECT_EQ(f.roads(),
        "....nnnnn"
        "........."
        ".........");
}

TEST(RoadPlacement, EqualKeysAndLengthsTakeTheFirstInTileOrder)
{
    RoadFixture f(5, 5);
    f.zone.m_roadRegion = f.grid.region("..O.."
                                        "..O.."
                                        "OOOOO"
                                        "..O.."
                                        "..O..");
    f.setNodes("....."
               "....."
               "0...0"
               "....."
               "..0..");
    f.zone.m_roadLevelTypes[int(Road::Towns)] = RoadType::Dirt;
    RoadConnector connector;
    connector.m_zone      = &f.zone;
    // All three nodes are two tiles away over paths of equal length. The list names (0, 2) last,
    // so its win comes from tile order, where row 2 precedes row 4 and x = 0 precedes x = 4, and
    // not from the order of the list.
    connector.m_connected = {f.grid.at(4, 2), f.grid.at(2, 4), f.grid.at(0, 2)};
    connectCell(connector, f.grid.at(2, 2), int(Road::Towns));
    EXPECT_EQ(f.roads(),
        "....."
        "....."
        "ddd.."
        "....."
        ".....");
    EXPECT_EQ(positions(f.zone.m_townMids), xy({{1, 2}}));
}

TEST(RoadPlacement, JoinsLevelsInOrder)
{
    // NoRoad nodes (x) first with road type None, then the town, the exits and the hidden node.
    // The second exit (7, 1) lies on the path of the first and is not joined again; the hidden
    // node (4, 2) joins the town by the shortest path and leaves the better types in place.
    RoadFixture f(9, 6);
    f.zone.m_roadRegion = f.grid.region("........."
                                        ".OOOOOOO."
                                        ".O..O..O."
                                        ".O.....O."
                                        ".OOOO..O."
                                        ".........");
    f.setNodes("........."
               ".0.....1."
               "....4...."
               "........."
               ".x..x..1."
               ".........");
    f.zone.m_roadLevelTypes = {{int(Road::NoRoad), RoadType::None}, {int(Road::Towns), RoadType::Cobblestone},
        {int(Road::Exits), RoadType::Gravel}, {int(Road::Hidden), RoadType::None}};

    // The two NoRoad nodes first give a row of 'n' from (1, 4) to (4, 4). The town then joins (1,
    // 4) with four cobblestone tiles, which raises that corner from None to Cobblestone.
    placeRoads({}, f.zone);
    EXPECT_EQ(f.roads(),
        "........."
        ".cgggggg."
        ".c..n..g."
        ".c.....g."
        ".cnnn..g."
        ".........");
    // With an even number of tiles the middle is the one nearer the new node: the second of four
    // counted from the town (1, 1), and the fifth of ten counted from the exit (7, 4).
    EXPECT_EQ(positions(f.zone.m_townMids), xy({{1, 2}}));
    EXPECT_EQ(positions(f.zone.m_exitMids), xy({{6, 1}}));
}

TEST(RoadPlacement, SmoothingNeedsTwoNodes)
{
    struct Case {
        std::string nodes, roads;
    };
    const Case cases[] = {
        // One node: no roads, no cleanup, no smoothing.
        {".....x.",
            "......."
            ".cdc..."
            "......."
            ".gcg..."
            "..c...."},
        // Dirt between two cobblestones rises; a cobblestone with one cobblestone and two gravel neighbours falls.
        {".....xx",
            ".....nn"
            ".ccc..."
            "......."
            ".ggg..."
            "..c...."},
    };
    for (const Case& c : cases) {
        RoadFixture f(7, 5);
        // Being fixed keeps a tile from removal by the cleanup but does not protect its road type:
        // the fixed (2, 3) still falls to gravel in the second case.
        f.setRoads("......."
                   ".CdC..."
                   "......."
                   ".GCG..."
                   "..C....");
        // The region holds only the last two tiles of the top row, apart from the roads below, so
        // joining the nodes adds just the two 'n' tiles.
        f.zone.m_roadRegion = f.grid.region(".....OO");
        f.setNodes(c.nodes);
        placeRoads({}, f.zone);
        EXPECT_EQ(f.roads(), c.roads);
    }
}

TEST(RoadPlacement, CleanupPatterns)
{
    struct Case {
        const char* name;
        std::string roads, after;
    };
    // In the block cases (2, 2) or its mirror image goes, since the L-shaped road stays connected
    // without it. The mirrored and transposed drawings check that a pattern also matches when
    // turned.
    const Case cases[] = {
        {"2x2 block",
            "......."
            ".dddd.."
            ".dd...."
            ".d....."
            ".d....."
            ".......",
            "......."
            ".dddd.."
            ".d....."
            ".d....."
            ".d....."
            "......."},
        {"2x2 block flipX",
            "......."
            "..dddd."
            "....dd."
            ".....d."
            ".....d."
            ".......",
            "......."
            "..dddd."
            ".....d."
            ".....d."
            ".....d."
            "......."},
        {"2x2 block flipY",
            "......."
            ".d....."
            ".d....."
            ".dd...."
            ".dddd.."
            ".......",
            "......."
            ".d....."
            ".d....."
            ".d....."
            ".dddd.."
            "......."},
        {"2x2 block flipXY",
            "......."
            ".....d."
            ".....d."
            "....dd."
            "..dddd."
            ".......",
            "......."
            ".....d."
            ".....d."
            ".....d."
            "..dddd."
            "......."},
        {"fixed tile stays",
            "......."
            ".dddd.."
            ".dD...."
            ".d....."
            ".d....."
            ".......",
            "......."
            ".dddd.."
            ".dd...."
            ".d....."
            ".d....."
            "......."},
        // The middle tile first in tile order goes; what is left matches no pattern.
        {"doubled road",
            "..d...."
            "..dd..."
            "..dd..."
            "..dd..."
            "..d...."
            ".......",
            "..d...."
            "..dd..."
            "...d..."
            "..dd..."
            "..d...."
            "......."},
        {"dead end at a junction",
            "...d..."
            "...d..."
            "..dddd."
            "......."
            "......."
            ".......",
            "...d..."
            "...d..."
            "...ddd."
            "......."
            "......."
            "......."},
        {"dead end at a junction transposed",
            "......."
            "......."
            "..d...."
            "ddd...."
            "..d...."
            "..d....",
            "......."
            "......."
            "......."
            "ddd...."
            "..d...."
            "..d...."},
        {"straight road",
            "......."
            ".ddddd."
            "......."
            "......."
            "......."
            ".......",
            "......."
            ".ddddd."
            "......."
            "......."
            "......."
            "......."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f(7, 6);
        f.setRoads(c.roads);
        // Taken from the fixture and not from the case text, where a fixed tile is a capital and
        // would count as a change.
        const std::string before  = f.roads();
        const bool        changed = redundantCleanup(f.zone);
        EXPECT_EQ(f.roads(), c.after);
        // The return value must be false when nothing was removed, as for the straight road, whose
        // ends are dead ends but not at a junction.
        EXPECT_EQ(changed, before != c.after);
    }
}

}
}
