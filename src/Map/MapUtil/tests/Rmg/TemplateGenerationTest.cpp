/*
 * Generates whole maps from the fixture template and checks the result. Most tests go through
 * TemplateRun: generate() returns the map as JSON text, loadGeneratedMap() reads it, and
 * expectFinishedMap() holds the checks that several tests share. Others look at the text itself,
 * at the log of the run or at the error message. The last test builds the ZRTemplateProcessor
 * itself, because it needs to see which zone a tile belongs to.
 */
#include "Rmg/TemplateGenerationRig.hpp"
#include "Rmg/TemplateProcessorPeer.hpp"
#include "Rmg/ZRTemplateProcessor.hpp"

#include "IRandomGenerator.hpp"

#include "Records/LibraryFaction.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryTerrain.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

// The upper bounds are exclusive: on a 72 x 72 map with one level, (71, 71, 0) is inside and (72,
// 0, 0) is not.
bool inside(const ZRTileMap& tiles, const ZRPos& pos)
{
    return pos.m_x >= 0 && pos.m_y >= 0 && pos.m_z >= 0 && pos.m_x < tiles.m_width && pos.m_y < tiles.m_height
        && pos.m_z < tiles.m_depth;
}

// Records are compared by pointer, so a map under test must be loaded on the same
// fixtureDatabase(). The id "None" stands for the owner of the neutral town.
const Core::LibraryPlayer* player(const char* id)
{
    return fixtureDatabase()->players()->find(id);
}

// Things every finished map of the fixture template holds.
void expectFinishedMap(const ZRMap& map, int32_t side, int32_t depth)
{
    // ASSERT leaves only this function, not the calling test, so a caller goes on after a failed
    // size check.
    ASSERT_EQ(map.m_tileMap.m_width, side);
    ASSERT_EQ(map.m_tileMap.m_height, side);
    ASSERT_EQ(map.m_tileMap.m_depth, depth);

    // Every tile is painted; roads were laid.
    size_t roads = 0;
    for (const auto& tile : map.m_tileMap.m_tiles) {
        EXPECT_NE(tile.m_terrain, nullptr);
        roads += tile.m_roadType != RoadType::None;
    }
    EXPECT_GT(roads, 0u);

    // Two main towns of the players, the neutral town with its garrison.
    ASSERT_EQ(map.m_towns.size(), 3u);
    // Keyed by player, so two main towns of one player would collapse into one entry and fail the
    // size check of 2.
    std::map<const Core::LibraryPlayer*, const ZRTown*> mainTowns;
    const ZRTown*                                       neutral = nullptr;
    for (const ZRTown& town : map.m_towns) {
        EXPECT_TRUE(inside(map.m_tileMap, town.m_pos)) << town.m_pos.toPrintableString();
        EXPECT_NE(town.m_factionId, nullptr);
        if (town.m_isMain)
            mainTowns[town.m_player] = &town;
        else
            neutral = &town;
    }
    EXPECT_EQ(mainTowns.size(), 2u);
    EXPECT_TRUE(mainTowns.contains(player("sod.player.red")));
    EXPECT_TRUE(mainTowns.contains(player("sod.player.blue")));
    ASSERT_NE(neutral, nullptr);
    EXPECT_EQ(neutral->m_player, player("None"));
    EXPECT_EQ(neutral->m_factionId, fixtureDatabase()->factions()->find("sod.faction.rampart"));
    EXPECT_TRUE(neutral->m_hasGarison);
    EXPECT_EQ(neutral->m_garison.stacks.size(), 2u);

    // Both players take part; red starts with the fixed hero next to its town.
    EXPECT_TRUE(map.m_players.contains(player("sod.player.red")));
    EXPECT_TRUE(map.m_players.contains(player("sod.player.blue")));
    bool redHero = false;
    for (const ZRHero& hero : map.m_wanderingHeroes) {
        EXPECT_TRUE(inside(map.m_tileMap, hero.m_pos)) << hero.m_pos.toPrintableString();
        if (hero.m_player == player("sod.player.red") && hero.m_isMain) {
            redHero           = true;
            const ZRPos& town = mainTowns.at(hero.m_player)->m_pos;
            // The hero stands on the town's row, two tiles to the left: for a town at x = 20 that
            // is x = 18.
            EXPECT_EQ(hero.m_pos, ZRPos(town.m_x - 2, town.m_y, town.m_z));
        }
    }
    EXPECT_TRUE(redHero);

    // Rewards, obstacles and guards were placed, every one inside the map.
    std::map<std::string, size_t> counts;
    forEachObjectPos(map.m_objects, [&](const char* list, const ZRPos& pos) {
        ++counts[list];
        EXPECT_TRUE(inside(map.m_tileMap, pos)) << list << " " << pos.toPrintableString();
    });
    for (const char* list : {"monsters", "obstacles", "resources", "artifacts", "pandoras"})
        EXPECT_GT(counts[list], 0u) << list;

    // The mirrored connection guard is a copy of the guard it names, at its own tile.
    bool mirrored = false;
    // Looks for two monsters that differ only in position. The copy first takes the position of
    // the other one, so that == compares the rest. Starting j at i + 1 visits each pair once,
    // which is enough because the comparison works the same both ways. Pairs with a generation id
    // or without a positive guard value do not count.
    for (size_t i = 0; i < map.m_objects.m_monsters.size(); ++i) {
        for (size_t j = i + 1; j < map.m_objects.m_monsters.size(); ++j) {
            ZRMonster copy = map.m_objects.m_monsters[j];
            copy.m_pos     = map.m_objects.m_monsters[i].m_pos;
            mirrored |= copy == map.m_objects.m_monsters[i] && copy.m_generationId.empty() && copy.m_guardValue > 0;
        }
    }
    EXPECT_TRUE(mirrored);
}

}

TEST(TemplateGeneration, OneLevelMapThroughTheConverter)
{
    TemplateRun       run(72, 1);
    const std::string json = run.generate(7);
    const ZRMap       map  = loadGeneratedMap(json);
    expectFinishedMap(map, 72, 1);
    EXPECT_NE(run.rig.log.str().find("Start generating map (seed=7) 72x72 no U\n"), std::string::npos);
}

TEST(TemplateGeneration, TwoLevelMapThroughTheConverter)
{
    // The template is drawn on 36 x 36: the map is rescaled, and its tiles follow the new size.
    TemplateRun       run(72, 2);
    const std::string json = run.generate(3);
    EXPECT_EQ(run.rig.converter.m_map.m_tileMap.m_tiles.size(), 72u * 72u * 2u);
    const ZRMap map = loadGeneratedMap(json);
    expectFinishedMap(map, 72, 2);
    EXPECT_NE(run.rig.log.str().find("Start generating map (seed=3) 72x72 +U\n"), std::string::npos);

    // Each level holds its own zones: the lower one gets rewards and roads of its own.
    size_t lowerRoads = 0, lowerObjects = 0;
    // Tiles are stored level by level, so the lower level begins at index 72 x 72 = 5184.
    for (size_t i = size_t(72 * 72); i < map.m_tileMap.m_tiles.size(); ++i)
        lowerRoads += map.m_tileMap.m_tiles[i].m_roadType != RoadType::None;
    forEachObjectPos(map.m_objects, [&](const char*, const ZRPos& pos) { lowerObjects += pos.m_z == 1; });
    EXPECT_GT(lowerRoads, 0u);
    EXPECT_GT(lowerObjects, 0u);
    for (const ZRTown& town : map.m_towns)
        EXPECT_EQ(town.m_pos.m_z, 0) << town.m_pos.toPrintableString();

    TemplateRun again(72, 2);
    EXPECT_EQ(json, again.generate(3));
}

TEST(TemplateGeneration, SameSeedGivesTheSameBytes)
{
    TemplateRun       first;
    TemplateRun       second;
    // The first converter runs seed 11 twice, so state left over from one run would show up as a
    // difference in the next.
    const std::string a = first.generate(11);
    EXPECT_EQ(a, first.generate(11)); // again on the same converter
    EXPECT_EQ(a, second.generate(11));
    EXPECT_NE(a, second.generate(12));
}

TEST(TemplateGeneration, SeedsOneToTwentyGenerate)
{
    for (int64_t depth : {1, 2}) {
        TemplateRun              run(72, depth);
        std::vector<std::string> failures;
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            // An exception is collected with its seed, so one failing seed does not hide the
            // others among the 20 of each depth. Failed EXPECT checks in expectFinishedMap() are
            // reported by GoogleTest on their own and do not appear in this list.
            try {
                expectFinishedMap(loadGeneratedMap(run.generate(seed)), 72, int32_t(depth));
            } catch (const std::exception& e) {
                failures.push_back("seed " + std::to_string(seed) + ": " + e.what());
            }
        }
        EXPECT_EQ(failures, std::vector<std::string>{}) << "depth " << depth;
    }
}

// The converter hands its stage settings to the generator.
TEST(TemplateGeneration, StageSettingsReachTheGenerator)
{
    TemplateRun run;

    MapConverter::TemplateSettings stop;
    // The named stage itself still runs: the three towns are there, while the monsters and
    // resources of later stages are missing.
    stop.m_stopAfterStage = "TownsPlacement";
    stop.m_showDebugStage = "ZoneTilesInitial";
    const ZRMap early     = loadGeneratedMap(run.generate(5, stop));
    EXPECT_EQ(early.m_towns.size(), 3u);
    EXPECT_TRUE(early.m_objects.m_monsters.empty());
    EXPECT_TRUE(early.m_objects.m_resources.empty());
    EXPECT_EQ(early.m_debugTiles.size(), 8u); // start tile and centroid of four zones
    EXPECT_NE(run.rig.log.str().find("stopping further generation, as 'stopAfter' was provided.\n"), std::string::npos);
    EXPECT_EQ(run.rig.log.str().find("Start stage: CellSegmentation"), std::string::npos);

    MapConverter::TemplateSettings filter;
    filter.m_tileFilter = "4";
    // generate() empties the log first, so the searches below see only the filtered run.
    run.generate(5, filter);
    EXPECT_NE(run.rig.log.str().find(" --- generate : 4 --- \n"), std::string::npos);
    EXPECT_EQ(run.rig.log.str().find(" --- generate : 1 "), std::string::npos);

    MapConverter::TemplateSettings wrong;
    wrong.m_stopAfterStage = "Nope";
    EXPECT_EQ(messageOf<ConverterExpection>([&] { run.generate(5, wrong); }),
        "Exception thrown during execution of task 'convertZRTPLtoZR': Invalid stage name provided:Nope");
}

// Below the heat limit the rewards are placed, those above it are not, and the scattered ones still
// get their cells.
TEST(TemplateGeneration, HeatLimitStillPlacesTheScatteredRewards)
{
    TemplateRun                    run;
    // The full map uses the same seed 5, so the heat limit is the only setting that differs
    // between the two runs.
    const ZRMap                    full = loadGeneratedMap(run.generate(5));
    MapConverter::TemplateSettings limited;
    limited.m_stopAfterHeat = 1;
    std::string json;
    ASSERT_NO_THROW(json = run.generate(5, limited)) << run.rig.log.str();
    const ZRMap map = loadGeneratedMap(json);
    EXPECT_GT(map.m_objects.m_resources.size(), 0u);
    EXPECT_LT(map.m_objects.m_monsters.size(), full.m_objects.m_monsters.size());
}

// An object of the document's own lists that names no record is refused before anything is made.
TEST(TemplateGeneration, TemplateObjectWithoutRecordIsRefused)
{
    // The record id sits under "visitableId" in some lists and under "id" in others, and the error
    // has to name the right one.
    const struct {
        const char* list;
        const char* key;
    } cases[] = {
        {"banks", "id"}, {"dwellings", "id"}, {"visitables", "visitableId"}, {"mines", "id"}, {"shrines", "visitableId"}};
    for (const auto& c : cases) {
        TemplateRun           run;
        Kestrum::PropertyTree doc = Kestrum::readJsonFromBuffer(readBytes(run.templatePath));
        Kestrum::PropertyTree object;
        // The position has no z, which the message reports as 0. The record key is left out as
        // well, and that is what must be refused.
        object["pos"]["x"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(int64_t(3)));
        object["pos"]["y"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(int64_t(4)));
        doc["objects"][c.list].convertToList();
        doc["objects"][c.list].append(object);
        // This overwrites the template that the constructor wrote, so it must come before
        // generate(), which makes the converter read the file.
        run.rig.write("template.json", Kestrum::writeJsonToBuffer(doc, false));
        EXPECT_EQ(messageOf<ConverterExpection>([&] { run.generate(5); }),
            std::string("Exception thrown during execution of task 'convertZRTPLtoZR': Template map object 1 of \"") + c.list
                + "\" at (3, 4, 0) has no \"" + c.key + "\": the generator needs its record")
            << c.list;
        EXPECT_EQ(run.rig.log.str().find("Start generating map"), std::string::npos) << c.list;
    }
}

// The fixture template itself: bases resolved away, every generator kind enabled in every zone.
TEST(TemplateGeneration, FixtureTemplateReads)
{
    TemplateRun run;
    run.rig.converter.run(MapConverter::Task::LoadZRTpl, 0);
    const ZRRngTemplate&  tpl = run.rig.converter.m_map.m_rngTemplate;
    std::set<std::string> zones;
    for (const auto& [id, zone] : tpl.m_zones) {
        zones.insert(id);
        const auto& g = zone.m_generators;
        for (bool enabled : {g.m_banks.m_isEnabled, g.m_artifacts.m_isEnabled, g.m_resources.m_isEnabled,
                 g.m_pandoras.m_isEnabled, g.m_shrines.m_isEnabled, g.m_scrolls.m_isEnabled, g.m_dwellings.m_isEnabled,
                 g.m_visitables.m_isEnabled, g.m_mines.m_isEnabled, g.m_skillHuts.m_isEnabled})
            EXPECT_TRUE(enabled) << id;
        EXPECT_EQ(zone.m_scoreTargets.size(), 5u) << id;
    }
    EXPECT_EQ(zones, (std::set<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(tpl.m_connections.size(), 4u);
    // Path p23 names p13 as the guard to copy, which leads to the pair of equal monsters that
    // expectFinishedMap() looks for.
    EXPECT_EQ(tpl.m_connections.at("c23").m_paths.at("p23").m_mirrorGuard, "p13");
    EXPECT_EQ(tpl.m_zones.at("1").m_towns.at("main").m_town.m_isMain, true);
}

// Run directly on the processor to see its tiles: with the tile filter on one zone only that zone
// gets rewards, and each of them, with its guard, stands on a tile of that zone.
TEST(TemplateGeneration, RewardsLieOnTheirZonesTiles)
{
    for (const char* zoneId : {"1", "2", "3", "4"}) {
        TemplateRun run;
        run.rig.converter.run(MapConverter::Task::LoadZRTpl, 0);
        ZRMap& map = run.rig.converter.m_map;
        // The user settings come before the rescale, which needs the chosen map size, and both
        // come before the processor is built on the map.
        map.applyRngUserSettings(Kestrum::readJsonFromBuffer(readBytes(run.settingsPath)));
        map.rescaleToUserSize();
        const auto rng = run.rig.rngFactory.create();
        rng->setSeed(9);
        std::ostringstream  log;
        // The zone id goes in as the tile filter. The processor works on the map it is given, so
        // the objects are read from map after run().
        ZRTemplateProcessor processor(map, rng.get(), log, "", "", zoneId, 1000, false);
        ASSERT_NO_THROW(processor.run()) << zoneId << "\n" << log.str();

        const MapTileContainer& tiles  = ZRTemplateProcessorPeer::tiles(processor);
        size_t                  checks = 0;
        // ASSERT inside a lambda leaves only the lambda, so checks counts just the positions that
        // got past the null checks.
        auto                    onZone = [&](const char* list, const ZRPos& pos) {
            const MapTile* tile = tiles.find(pos);
            ASSERT_NE(tile, nullptr) << list << " " << pos.toPrintableString();
            ASSERT_NE(tile->m_zone, nullptr) << list << " " << pos.toPrintableString();
            EXPECT_EQ(tile->m_zone->m_id, zoneId) << list << " " << pos.toPrintableString();
            EXPECT_TRUE(tile->m_zone->m_area.contains(const_cast<MapTile*>(tile))) << list;
            ++checks;
        };
        forEachObjectPos(map.m_objects, [&](const char* list, const ZRPos& pos) {
            // Obstacles are left out and monsters are handled below, because not all of them
            // belong to a reward.
            if (std::string(list) != "monsters" && std::string(list) != "obstacles")
                onZone(list, pos);
        });
        // A generation id marks the guard of a reward. Other monsters, such as the mirrored
        // connection guard with its empty id, are not tied to the filtered zone.
        for (const ZRMonster& monster : map.m_objects.m_monsters)
            if (!monster.m_generationId.empty())
                onZone("monsters", monster.m_pos);
        // Without this the test would also pass if no reward had been placed at all.
        EXPECT_GT(checks, 0u) << zoneId;

        // Towns stand in the zones that ask for them, whatever the filter.
        for (const ZRTown& town : map.m_towns) {
            // The zone of a town is looked up two tiles to the left of m_pos, the same offset at
            // which red's fixed hero starts.
            const MapTile* entrance = tiles.find(ZRPos(town.m_pos.m_x - 2, town.m_pos.m_y, town.m_pos.m_z));
            ASSERT_NE(entrance, nullptr);
            ASSERT_NE(entrance->m_zone, nullptr);
            EXPECT_TRUE(entrance->m_zone->m_rngZone.m_towns.size() == 1u) << entrance->m_zone->m_id;
            if (town.m_player != player("None"))
                EXPECT_EQ(entrance->m_zone->m_player, town.m_player);
        }
    }
}
