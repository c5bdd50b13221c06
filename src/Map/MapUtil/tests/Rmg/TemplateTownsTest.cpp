/*
 * Checks how the processor places towns: counting garrison creatures, drawing heroes and factions,
 * choosing a tile for each town, and marking the roads and areas around it. Helper functions are
 * called directly through the peer, while the placement tests prepare zones by hand and run the
 * whole towns stage. The scripted generator serves two ends: its script fixes the outcome, and its
 * recorded calls show how many draws were made and with which inclusive bound. Error cases compare
 * the full message and often check that no town reached the map. The last test goes on to
 * segmentation and road placement, which build on what the towns stage leaves in the zone.
 */
#include "RmgTestUtils.hpp"
#include "TemplateStageFixture.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Zarovia {
namespace {

using Peer         = ZRTemplateProcessorPeer;
using Alignment    = Core::LibraryFaction::Alignment;
using Strings      = std::vector<std::string>;
using StageFixture = Testing::StageFixture;
using Testing::errorOf;

// A total is first divided by the unit's value, and that rough count decides how strongly the
// guard multipliers weigh in. For scaled, 1000 / 100 gives 10 creatures, the weights give 19100 /
// 100 = 191 percent, and 1000 / 191 rounds down to 5.
TEST(TemplateTowns, PossibleCount)
{
    StageFixture f;
    auto*        plain     = f.addUnit(f.castle, "plain", 10, 100);
    auto*        scaled    = f.addUnit(f.castle, "scaled", 10, 100, 200, 100);
    auto*        worthless = f.addUnit(f.castle, "worthless", 10, 0);
    auto*        noMult    = f.addUnit(f.castle, "noMult", 10, 100, 0, 0);
    auto&        p         = f.make(4, 4);

    struct Case {
        const Core::LibraryUnit* unit;
        int64_t                  total;
        int32_t                  count;
    };
    for (const Case& c : {
             Case{plain, 250, 2},
             Case{plain, 50, 0},
             Case{plain, 199, 1},
             Case{plain, 20000, 200}, // from 100 creatures on the guardMult100 alone counts
             Case{scaled, 1000, 5},   // 10 creatures: (91 * 200 + 9 * 100) / 100 percent
             Case{scaled, 150, 1},    // a single creature needs no multiplier
             Case{noMult, 100, 1},
         })
        EXPECT_EQ(Peer::getPossibleCount(p, c.unit, c.total), c.count) << c.unit->id << " " << c.total;

    // A value of 0 would be the divisor of the very first step, so it is reported by unit name
    // instead.
    EXPECT_EQ(errorOf([&] { Peer::getPossibleCount(p, worthless, 500); }),
        "Unit 'worthless' has no value, its creatures can't be counted");
    // The same unit passes with a total of 100, because one creature skips the multipliers. With
    // 500 the rough count is 5, both multipliers are 0, and the divisor becomes 0.
    EXPECT_EQ(errorOf([&] { Peer::getPossibleCount(p, noMult, 500); }),
        "Unit 'noMult' guard multipliers give a zero divisor for value 500");
}

// The heroes are added in an order that differs from the expected one, so insertion order can't
// pass the test by chance. Castle's sorted list is a-knight, z-knight, b-knight, mage: the two
// knights of order 0 are told apart by id, and mage comes last as the only non-warrior despite its
// order 0.
TEST(TemplateTowns, RandomHeroFollowsDatabaseOrder)
{
    StageFixture f;
    auto*        mage   = f.addHero(f.castle, "mage", false, 0);
    auto*        second = f.addHero(f.castle, "b-knight", true, 1);
    auto*        firstB = f.addHero(f.castle, "z-knight", true, 0);
    auto*        firstA = f.addHero(f.castle, "a-knight", true, 0);
    auto*        towerH = f.addHero(f.tower, "warlock", false, 5);
    auto&        p      = f.make(4, 4);

    // Faction order, warriors first, presentation order, then the id.
    f.rng.script = {1};
    EXPECT_EQ(Peer::getRandomHero(p, f.castle), firstB);
    // Four castle heroes are free, so the inclusive bound is 3 and the scripted 1 picks z-knight.
    // A drawn hero leaves the pool, which shortens the list for each later call.
    EXPECT_EQ(f.rng.calls, Strings{"gen 3"});
    EXPECT_FALSE(Peer::heroPool(p).contains(firstB));

    // Without a faction every free hero competes; tower's order is lower than castle's.
    f.rng.script = {0};
    EXPECT_EQ(Peer::getRandomHero(p, nullptr), towerH);
    // With warlock gone the shared list is a-knight, b-knight, mage, so index 2 is mage.
    f.rng.script = {2};
    EXPECT_EQ(Peer::getRandomHero(p, nullptr), mage);
    // One scripted value serves two calls: index 1 of a-knight and b-knight takes b-knight, and
    // a-knight is then the sole candidate.
    f.rng.script = {1};
    EXPECT_EQ(Peer::getRandomHero(p, f.castle), second);
    EXPECT_EQ(Peer::getRandomHero(p, f.castle), firstA);

    // All taken, or a faction without heroes: null and no draw.
    f.rng.calls.clear();
    EXPECT_EQ(Peer::getRandomHero(p, f.castle), nullptr);
    EXPECT_EQ(Peer::getRandomHero(p, f.tower), nullptr);
    EXPECT_EQ(Peer::getRandomHero(p, f.bare), nullptr);
    EXPECT_EQ(Peer::getRandomHero(p, nullptr), nullptr);
    EXPECT_TRUE(f.rng.calls.empty());
}

TEST(TemplateTowns, RandomFactions)
{
    StageFixture f;
    auto&        p = f.make(4, 4, {"z1", "z2"});
    // Playable: castle, tower, bare (database order); the wild one is only non-special.
    f.zone(0).m_mainTownFaction = f.castle;
    f.zone(1).m_mainTownFaction = f.bare;
    // No zone is called z3 yet; an unknown id adds nothing to the excluded set and is no error.
    EXPECT_EQ(Peer::getExcludedFactions(p, {"z1", "z2", "z3"}), (Core::RecordSet<Core::LibraryFaction>{f.castle, f.bare}));

    // Without castle, tower and bare remain, hence the bound 1. The scripted 5 lies beyond it and
    // still ends on the last candidate.
    f.rng.script = {5};
    EXPECT_EQ(Peer::getRandomPlayableFaction(p, {"z1"}), f.bare);
    EXPECT_EQ(f.rng.calls, Strings{"genSmall 1"});
    f.zone(1).m_mainTownFaction = f.tower;
    f.rng.calls.clear();
    EXPECT_EQ(Peer::getRandomPlayableFaction(p, {"z1", "z2"}), f.bare); // one candidate: a draw of bound 0
    f.zone(1).m_mainTownFaction = f.bare;
    // A third zone is needed to exclude all three playable factions at once. Only its id and main
    // town faction matter here, so it gets no tiles.
    Peer::zones(p).push_back(TileZone{});
    Peer::zones(p).back().m_id              = "z3";
    Peer::zones(p).back().m_mainTownFaction = f.tower;
    f.rng.calls.clear();
    // An exhausted list is a normal result here and gives null, unlike getRandomFaction, which
    // throws when it has nothing to choose from.
    EXPECT_EQ(Peer::getRandomPlayableFaction(p, {"z1", "z2", "z3"}), nullptr);
    EXPECT_TRUE(f.rng.calls.empty());

    // With true the wild faction counts too, so 3 is the last index of four. With false three
    // factions are left, and 3 exceeds the bound 2 but again ends on bare.
    f.rng.script = {3};
    EXPECT_EQ(Peer::getRandomFaction(p, true), f.bare);
    f.rng.script = {3};
    EXPECT_EQ(Peer::getRandomFaction(p, false), f.bare);

    // Drawing from an empty list is an error naming the list.
    StageFixture empty(false);
    // A special faction belongs to neither list, so both are empty although the database holds a
    // record.
    empty.addFaction("special", Alignment::Special, 0);
    auto& q = empty.make(4, 4);
    EXPECT_EQ(errorOf([&] { Peer::getRandomFaction(q, false); }), "No playable faction to choose from");
    EXPECT_EQ(errorOf([&] { Peer::getRandomFaction(q, true); }), "No non-special faction to choose from");
    EXPECT_EQ(Peer::getRandomPlayableFaction(q, {}), nullptr);
    EXPECT_TRUE(empty.rng.calls.empty());
}

TEST(TemplateTowns, OneTownStandsOnTheCentroidWithoutDraws)
{
    StageFixture f;
    f.make(9, 7);
    f.zone().m_player          = f.red;
    f.zone().m_mainTownFaction = f.castle;
    ZRRngZoneTown& town        = f.addTown(0, "main");
    town.m_playerControlled    = true;
    town.m_town.m_isMain       = true;
    town.m_town.m_hasFort      = true;
    // Indexing creates red's entry, which makes red a player that takes part; main towns are
    // recorded only for such players.
    Peer::players(*f.processor)[f.red];
    f.runTowns();

    EXPECT_TRUE(f.rng.calls.empty());
    ASSERT_EQ(f.map.m_towns.size(), 1u);
    const ZRTown& placed = f.map.m_towns[0];
    // The position is the right end of the town's bottom row, two tiles right of the entrance. The
    // town covers 5 x 3 tiles, here x 2 to 6 and y 1 to 3.
    EXPECT_EQ(placed.m_pos, ZRPos(6, 3, 0)); // entrance at the centroid (4, 3)
    EXPECT_EQ(placed.m_player, f.red);
    EXPECT_EQ(placed.m_factionId, f.castle);
    EXPECT_EQ(placed.m_defIndex.variant, "FORT");
    EXPECT_FALSE(placed.m_hasGarison);
    EXPECT_TRUE(Peer::players(*f.processor)[f.red].hasMainTown);
    EXPECT_EQ(Peer::players(*f.processor)[f.red].mainTownIndex, 0);

    Testing::TileGrid grid(9, 7); // only for the text form of the sets
    const TileZone&   zone = f.zone();
    // The regions hold pointers to the processor's tiles, while the grid has tiles of its own, so
    // each tile is matched by its coordinates.
    auto              text = [&](const MapTileRegion& region) {
        MapTileRegion mapped;
        for (MapTile* tile : region)
            mapped.insert(grid.at(tile->m_pos.m_x, tile->m_pos.m_y));
        return grid.text(mapped);
    };
    EXPECT_EQ(text(zone.m_occupiedTiles),
        "........."
        "..OOOOO.."
        "..OOOOO.."
        "..OOOOO.."
        "........."
        "........."
        ".........");
    // The town area is the covered block grown by one tile up, down, left and right but not at the
    // corners: 15 + 16 = 31 tiles.
    EXPECT_EQ(text(zone.m_townArea),
        "..OOOOO.."
        ".OOOOOOO."
        ".OOOOOOO."
        ".OOOOOOO."
        "..OOOOO.."
        "........."
        ".........");
    EXPECT_TRUE(zone.m_usableArea.m_innerArea.intersectWith(zone.m_occupiedTiles).empty());
    EXPECT_EQ(zone.m_usableArea.m_innerArea.size(), 63u - 15u);
    // The fixed road is the entrance and the tile below it. Only the lower tile, outside the town,
    // becomes a road node. Both carry gravel because make assigns that type to the Towns road
    // level.
    EXPECT_EQ(Testing::positions(zone.m_fixedRoads), Testing::xy({{4, 3}, {4, 4}}));
    EXPECT_EQ(Testing::positions(zone.m_roadNodes.m_all), Testing::xy({{4, 4}}));
    EXPECT_EQ(zone.m_roadNodes.getLevel(f.at(4, 4)), int(ZRRngConnectionPath::Road::Towns));
    EXPECT_EQ(zone.m_roads.getLevel(f.at(4, 3)), int(RoadType::Gravel));
    EXPECT_EQ(zone.m_roads.getLevel(f.at(4, 4)), int(RoadType::Gravel));
}

TEST(TemplateTowns, TownMovesOffAnExitRoad)
{
    // An exit road comes down to (4, 1), under the town that the centroid (4, 3) would take: the
    // town takes the nearest tile where it covers no road, one row lower.
    StageFixture f;
    f.make(9, 7);
    f.addTown(0, "town");
    f.zone().m_roads.setLevel(f.at(4, 0), int(RoadType::Dirt));
    f.zone().m_roads.setLevel(f.at(4, 1), int(RoadType::Dirt));
    f.runTowns();
    ASSERT_EQ(f.map.m_towns.size(), 1u);
    // From the centroid the town would cover rows 1 to 3 and so (4, 1). A step sideways still
    // covers column 4 and a step up still covers row 1; one step down covers rows 2 to 4 and
    // clears the road.
    EXPECT_EQ(f.map.m_towns[0].m_pos, ZRPos(6, 4, 0));
    EXPECT_EQ(Testing::positions(f.zone().m_roadNodes.m_all), Testing::xy({{4, 5}}));
    EXPECT_FALSE(f.zone().m_occupiedTiles.contains(f.at(4, 1)));
}

TEST(TemplateTowns, TownLeavesTheBorderBands)
{
    // In a zone all of whose tiles lie in its border bands no obstacle may cover the town or the
    // road below its entrance.
    StageFixture f;
    f.make(9, 7);
    f.addTown(0, "town");
    f.zone().m_needBeBlocked    = f.zone().m_area.m_innerArea;
    f.zone().m_tentativeBlocked = f.zone().m_area.m_innerArea;
    f.runTowns();
    MapTileRegion town = f.zone().m_occupiedTiles;
    // The covered 15 tiles and the road tile below the entrance make 16; both bands must lose
    // exactly these, leaving 47 of 63.
    town.insert(f.at(4, 4));
    EXPECT_EQ(town.size(), 16u);
    EXPECT_TRUE(f.zone().m_needBeBlocked.intersectWith(town).empty());
    EXPECT_TRUE(f.zone().m_tentativeBlocked.intersectWith(town).empty());
    EXPECT_EQ(f.zone().m_needBeBlocked.size(), 63u - 16u);
}

TEST(TemplateTowns, ThreeTownsDrawThreeSeedsAlsoWithAConnectionHint)
{
    StageFixture f;
    f.make(20, 12);
    f.zone().m_mainTownFaction   = f.castle;
    f.zone().m_pathNodes["road"] = f.at(19, 6);
    f.addTown(0, "a");
    ZRRngZoneTown& hinted      = f.addTown(0, "b");
    hinted.m_closeToConnection = "road";
    hinted.m_tilesToTarget     = 4;
    f.addTown(0, "c");
    f.rng.script = {0, 100, 239};
    f.runTowns();

    // The zone has 20 x 12 = 240 tiles, so the last index is 239. The hinted town uses up a draw
    // like the others, although the connection decides its tile.
    EXPECT_EQ(f.rng.calls, (Strings{"gen 239", "gen 239", "gen 239"}));
    ASSERT_EQ(f.map.m_towns.size(), 3u);
    // The hinted town: 3 to 5 tiles from (19, 6), closest to the centroid (10, 6), first in tile order.
    EXPECT_EQ(f.map.m_towns[1].m_pos, ZRPos(16, 4, 0));
    EXPECT_EQ(f.map.m_towns[0].m_player, f.none);
    std::set<std::string> entrances;
    for (MapTile* tile : f.zone().m_roadNodes.m_all)
        entrances.insert(tile->toPrintableString());
    EXPECT_EQ(entrances.size(), 3u);
}

TEST(TemplateTowns, SeedOnAChosenTileIsDrawnAgain)
{
    StageFixture f;
    f.make(10, 10);
    f.zone().m_mainTownFaction = f.castle;
    for (const char* key : {"a", "b", "c"})
        f.addTown(0, key);
    // Taken before the stage runs, because placed towns are cut out of the usable area. On 100
    // free tiles the expected call is "gen 99".
    const std::string draw = "gen " + std::to_string(f.zone().m_usableArea.m_innerArea.size() - 1);
    // The second 7 hits the tile already chosen by the first and is thrown away, so three towns
    // need four draws and end up with the seeds 7, 9 and 30.
    f.rng.script           = {7, 7, 9, 30};
    f.runTowns();
    EXPECT_EQ(f.rng.calls, (Strings(4, draw)));
    ASSERT_EQ(f.map.m_towns.size(), 3u);
    std::set<std::string> positions;
    for (const ZRTown& town : f.map.m_towns)
        positions.insert(town.m_pos.toPrintableString());
    EXPECT_EQ(positions.size(), 3u);
}

TEST(TemplateTowns, TownTileErrors)
{
    {
        // No tile of the placeable area lies 4 tiles away from the connection.
        StageFixture f;
        f.make(6, 6);
        f.zone().m_mainTownFaction        = f.castle;
        f.zone().m_pathNodes["road"]      = f.at(0, 0);
        // Of the two tiles left, (1, 1) is too near to the connection at (0, 0) and (5, 5) too
        // far. A lone town with a hint therefore doesn't fall back on the centroid.
        f.zone().m_usableArea.m_innerArea = MapTileRegion(FlatSetUnsortedList<MapTile*>{f.at(1, 1), f.at(5, 5)});
        ZRRngZoneTown& town               = f.addTown(0, "t");
        town.m_closeToConnection          = "road";
        town.m_tilesToTarget              = 4;
        EXPECT_EQ(errorOf([&] { f.runTowns(); }), "Zone 'z1' has no tile 4 tiles away from connection 'road' for town 't'");
        // The first failure placed nothing, so the same fixture can run again. An unknown
        // connection name fails in the lookup of m_pathNodes, with the map's own message.
        town.m_closeToConnection = "other";
        EXPECT_EQ(errorOf([&] { f.runTowns(); }), "invalid map<K, T> key");
        EXPECT_TRUE(f.map.m_towns.empty());
    }
    {
        // Seeds that keep landing on one tile give up after a hundred draws per town.
        StageFixture f;
        f.make(10, 10);
        f.zone().m_mainTownFaction = f.castle;
        for (const char* key : {"a", "b", "c"})
            f.addTown(0, key);
        // Three towns allow 3 x 100 = 300 draws, and each returns the same index, so just one
        // distinct seed is found.
        f.rng.script.assign(300, 7);
        EXPECT_EQ(errorOf([&] { f.runTowns(); }), "Zone 'z1' got 1 distinct town seeds for 3 towns");
        EXPECT_EQ(f.rng.calls.size(), 300u);
        EXPECT_TRUE(f.map.m_towns.empty());

        f.rng.calls.clear();
        f.zone().m_usableArea.m_innerArea = MapTileRegion(FlatSetUnsortedList<MapTile*>{f.at(1, 1), f.at(5, 5)});
        // Two tiles can never yield three distinct seeds; the count is checked before the first
        // draw, so the generator stays untouched.
        EXPECT_EQ(errorOf([&] { f.runTowns(); }), "Zone 'z1' has 2 placeable tiles for 3 towns");
        EXPECT_TRUE(f.rng.calls.empty());
    }
}

TEST(TemplateTowns, SecondMainTownOfAPlayerFails)
{
    StageFixture f;
    f.make(20, 10, {"z1", "z2"});
    Peer::players(*f.processor)[f.red];
    for (size_t i : {0, 1}) {
        f.zone(i).m_player          = f.red;
        f.zone(i).m_mainTownFaction = f.castle;
        ZRRngZoneTown& town         = f.addTown(i, "main");
        town.m_playerControlled     = true;
        town.m_town.m_isMain        = true;
    }
    // Both zones cover the whole map and share the centroid (10, 5). Entrances at x 10 and 15 give
    // columns 8 to 12 and 13 to 17, so the towns stand side by side without overlap.
    f.zone(1).m_centroid = f.at(15, 5);
    EXPECT_EQ(errorOf([&] { f.runTowns(); }), "Multiple main towns is not allowed");
    // Zones are handled one after the other: the first town is already on the map when the second
    // fails, and the player's index still points to it.
    EXPECT_EQ(f.map.m_towns.size(), 1u);
    EXPECT_EQ(Peer::players(*f.processor)[f.red].mainTownIndex, 0);

    // A main town of a player that does not play counts for nobody.
    StageFixture g;
    // Blue never gets an entry in the processor's players, so two main towns of blue raise no
    // error and both are placed.
    g.make(20, 10, {"z1", "z2"});
    for (size_t i : {0, 1}) {
        g.zone(i).m_player          = g.blue;
        g.zone(i).m_mainTownFaction = g.castle;
        ZRRngZoneTown& town         = g.addTown(i, "main");
        town.m_playerControlled     = true;
        town.m_town.m_isMain        = true;
    }
    g.zone(1).m_centroid = g.at(15, 5);
    g.runTowns();
    EXPECT_EQ(g.map.m_towns.size(), 2u);
}

TEST(TemplateTowns, Garrison)
{
    StageFixture f;
    f.addUnit(f.castle, "pike", 1, 100, 200, 100);
    auto* archer = f.addUnit(f.castle, "archer", 2, 100, 200, 100);
    f.addUnit(f.castle, "griffin", 3, 100, 200, 100);
    f.make(20, 10, {"z1", "z2"});
    Peer::players(*f.processor)[f.red];
    for (size_t i : {0, 1}) {
        f.zone(i).m_player          = i == 0 ? f.red : f.none;
        f.zone(i).m_mainTownFaction = f.castle;
        ZRRngZoneTown& town         = f.addTown(i, "t");
        town.m_playerControlled     = true;
        // The group asks for levels 1 and 2 with a total value of 1000, which rules out the level
        // 3 griffin. The fixed stack of one archer is kept, and the generated stack is appended
        // after it, at index 1.
        town.m_town.m_garisonRmg    = {Core::RandomUnitGroup{{1, 2}, 1000}};
        town.m_town.m_garison.stacks.push_back(Core::AdventureStack(archer, 1));
    }
    f.zone(1).m_centroid = f.at(15, 5);
    f.runTowns();

    ASSERT_EQ(f.map.m_towns.size(), 2u);
    // The player's town divides plainly, the neutral one by the guard rule: 1000 / 191.
    for (auto [index, count] : {std::pair{0, 10}, std::pair{1, 5}}) {
        const ZRTown& town = f.map.m_towns[size_t(index)];
        EXPECT_TRUE(town.m_hasGarison);
        ASSERT_EQ(town.m_garison.stacks.size(), 2u);
        EXPECT_EQ(town.m_garison.stacks[1].library, archer);
        EXPECT_EQ(town.m_garison.stacks[1].count, count);
        EXPECT_EQ(town.m_garison.stacks[1].r, -1);
    }
}

TEST(TemplateTowns, GarrisonErrors)
{
    struct Case {
        std::set<int32_t> levels;
        bool              withFaction;
        std::string       error;
    };
    for (const Case& c : {
             Case{{4, 5}, true, "Faction 'castle' has no unit of level 4,5 for the garrison of town 't' of zone 'z1'"},
             Case{{1}, false, "Town 't' of zone 'z1' has a garrison but no faction"},
         }) {
        StageFixture f;
        f.addUnit(f.castle, "pike", 1, 100);
        // Zones x and y have no towns; they exist so that, together with z1, they hold castle,
        // tower and bare, the three playable factions.
        f.make(10, 10, {"z1", "x", "y"});
        f.zone(0).m_mainTownFaction = f.castle;
        f.zone(1).m_mainTownFaction = f.tower;
        f.zone(2).m_mainTownFaction = f.bare;
        ZRRngZoneTown& town         = f.addTown(0, "t");
        town.m_town.m_garisonRmg    = {Core::RandomUnitGroup{c.levels, 1000}};
        if (!c.withFaction) {
            // Every playable faction is taken by the excluded zones, so the town draws none.
            town.m_useZoneFaction      = false;
            town.m_excludeFactionZones = {"z1", "x", "y"};
        }
        EXPECT_EQ(errorOf([&] { f.runTowns(); }), c.error);
        // Either error is raised before the town is added to the map.
        EXPECT_TRUE(f.map.m_towns.empty());
    }
}

TEST(TemplateTowns, EntrancesJoinTheRoadNetwork)
{
    StageFixture f;
    f.make(24, 16);
    f.zone().m_mainTownFaction           = f.castle;
    f.zone().m_rngZone.m_segmentAreaSize = 40;
    for (int level : {0, 1, 2, 3})
        f.zone().m_roadLevelTypes[level] = RoadType::Dirt;
    // make leaves the tiles without an owning zone, so the link is set here before the later
    // stages run.
    for (MapTile& tile : Peer::tiles(*f.processor).m_tiles)
        tile.m_zone = &f.zone();
    f.addTown(0, "a");
    f.addTown(0, "b");
    // Two towns in one zone are placed from drawn seeds, not from the centroid; both values lie
    // within the 24 x 16 = 384 tiles.
    f.rng.script = {10, 300};
    f.runTowns();
    f.map.m_tileMap.updateSize();
    // Towns must be placed first, since segmentation keeps off the tiles they occupy, and the
    // roads then start from the nodes and fixed roads that the towns left.
    Peer::runStage(*f.processor, Peer::Stage::CellSegmentation);
    Peer::runStage(*f.processor, Peer::Stage::RoadsPlacement);

    // The segments stay off the towns, and the only road tiles inside them are the entrances.
    const TileZone& zone = f.zone();
    EXPECT_TRUE(zone.m_segmentsArea.intersectWith(zone.m_occupiedTiles).empty());
    const MapTileRegion entrances = zone.m_roads.tilesAbove(0).intersectWith(zone.m_occupiedTiles);
    // Each town's fixed road has one tile inside the town, its entrance, so two towns give two
    // tiles. A third would mean that a road was led through a town.
    EXPECT_EQ(Testing::positions(entrances), Testing::positions(zone.m_fixedRoads.intersectWith(zone.m_occupiedTiles)));
    EXPECT_EQ(entrances.size(), 2u);
    // One road network joins both towns.
    EXPECT_EQ(zone.m_roads.tilesAbove(0).splitByFloodFill(true).size(), 1u);
}

}
}
