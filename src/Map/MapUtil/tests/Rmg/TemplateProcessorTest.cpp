/*
 * Checks the template processor from construction through its stages, using a fixture database, a
 * scripted generator and a captured log. Tests take one of two paths: run() goes through set up
 * and the stages up to stopAfter, while the peer's initZones and runStage try a single stage on
 * hand-made zones. In both, makeMap comes first, map settings follow, and the processor is built
 * after them because its constructor already reads the map. Results are read from the map, the
 * peer, rng.calls and the log, so the order of draws and the wording of log lines are part of what
 * is fixed here.
 */
#include "TemplateProcessorPeer.hpp"

#include "FakeGameDatabase.hpp"
#include "FixtureDatabase.hpp"
#include "ScriptedRandomGenerator.hpp"
#include "TestUtils.hpp"

#include "Model/ZRMap.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryTerrain.hpp"
#include "ScopeTimer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace Zarovia {
namespace {

using Peer  = ZRTemplateProcessorPeer;
using Stage = ZRTemplateProcessor::Stage;
using Gen   = ZRRngUserSettings::HeroGeneration;

// A constant time makes every measured span 0 - 0, so log lines with durations can be compared
// word for word.
int64_t fixedClock()
{
    return 0;
}

// Stage timers read 0 us while it lives.
struct FixedClock {
    // setNowFunction returns the function it replaces. Keeping it lets the destructor restore the
    // clock even when a failed ASSERT leaves the test early.
    Kestrum::ScopeTimer::NowFunction previous = Kestrum::ScopeTimer::setNowFunction(&fixedClock);
    ~FixedClock() { Kestrum::ScopeTimer::setNowFunction(previous); }
};

// Turns a throw into a value to compare. If f returns normally, control reaches the last return
// and a comparison with an expected message fails. Exceptions not derived from std::exception pass
// through.
template<class F>
std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// getline drops the line ends, and a final newline does not add an empty last line, so the size
// equals the number of lines written.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream       in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

struct ProcessorFixture : ::testing::Test {
    // Members are initialised in the order of declaration and the records below are looked up
    // through db, so db has to stay above them.
    const Core::IGameDatabase*       db = loadDatabase();
    ZRMap                            map;
    Testing::ScriptedRandomGenerator rng;
    std::ostringstream               log;

    Core::LibraryPlayerConstPtr  red     = db->players()->find("sod.player.red");
    Core::LibraryPlayerConstPtr  blue    = db->players()->find("sod.player.blue");
    Core::LibraryPlayerConstPtr  none    = db->players()->find("None");
    Core::LibraryFactionConstPtr castle  = db->factions()->find("sod.faction.castle");
    Core::LibraryFactionConstPtr rampart = db->factions()->find("sod.faction.rampart");
    Core::LibraryTerrainConstPtr dirt    = db->terrains()->find("sod.terrain.dirt");
    Core::LibraryTerrainConstPtr grass   = db->terrains()->find("sod.terrain.grass");

    // Static because it runs from a member initialiser, before the fixture is complete.
    static const Core::IGameDatabase* loadDatabase()
    {
        Testing::LogCapture quiet;
        return Testing::fixtureDatabase();
    }

    // A width x height map, every tile dirt, with zones "a" and "b" on the left and the right.
    void makeMap(int width, int height, int depth = 1)
    {
        map.m_database         = db;
        map.m_seed             = 42;
        map.m_tileMap.m_width  = width;
        map.m_tileMap.m_height = height;
        map.m_tileMap.m_depth  = depth;
        // The size update stands after the three dimensions and before the loop, which walks the
        // resulting tiles.
        map.m_tileMap.updateSize();
        for (auto& tile : map.m_tileMap.m_tiles)
            tile.m_terrain = dirt;
        // Indexing creates the zone or reuses it, so calling makeMap again on the same map keeps
        // other settings made on the zones and the template.
        ZRRngZone& a        = map.m_rngTemplate.m_zones["a"];
        // On a 16 x 16 map the centres are (4, 8) and (12, 8); the expected positions in the tests
        // start from these.
        a.m_centerAvg       = ZRPos(width / 4, height / 2, 0);
        a.m_mainTownFaction = castle;
        ZRRngZone& b        = map.m_rngTemplate.m_zones["b"];
        b.m_centerAvg       = ZRPos(width * 3 / 4, height / 2, 0);
        b.m_mainTownFaction = rampart;
    }
    // The processor works on the fixture's own map, generator and log, so tests can read the
    // results from those members after a run.
    ZRTemplateProcessor make(const std::string& stopAfter = "", const std::string& showDebug = "")
    {
        return ZRTemplateProcessor(map, &rng, log, stopAfter, showDebug, "", 1000, false);
    }
    // Runs the processor, keeping the draws made before the terrain pass.
    std::vector<std::string> runSetUp(ZRTemplateProcessor& processor, size_t draws)
    {
        processor.run();
        // Later draws depend on the terrain pass and are cut off. The min keeps the range valid
        // when fewer draws were made; the shorter list then fails the comparison instead of
        // reading past the end.
        return std::vector<std::string>(rng.calls.begin(), rng.calls.begin() + std::ptrdiff_t(std::min(draws, rng.calls.size())));
    }
};

TEST(TemplateProcessorNames, StageNamesBothWays)
{
    const std::vector<std::pair<std::string, Stage>> names{
        {"ZoneCenterPlacement", Stage::ZoneCenterPlacement},
        {"ZoneTilesInitial", Stage::ZoneTilesInitial},
        {"BorderRoads", Stage::BorderRoads},
        {"TownsPlacement", Stage::TownsPlacement},
        {"CellSegmentation", Stage::CellSegmentation},
        {"RoadsPlacement", Stage::RoadsPlacement},
        {"SegmentationRefinement", Stage::SegmentationRefinement},
        {"HeatMap", Stage::HeatMap},
        {"Rewards", Stage::Rewards},
        {"CorrectObjectTerrains", Stage::CorrectObjectTerrains},
        {"Obstacles", Stage::Obstacles},
        {"Guards", Stage::Guards},
        {"PlayerInfo", Stage::PlayerInfo},
    };
    for (const auto& [name, stage] : names) {
        EXPECT_EQ(stringToStage(name), stage) << name;
        EXPECT_EQ(ZRTemplateProcessor::stageToString(stage), name);
    }
    // The two directions do not mirror each other at the edges: Stage::Invalid prints as
    // "Invalid", a name that stringToStage rejects below, and values beyond either end of the enum
    // print as nothing instead of throwing.
    EXPECT_EQ(stringToStage(""), Stage::Invalid);
    EXPECT_EQ(ZRTemplateProcessor::stageToString(Stage::Invalid), "Invalid");
    EXPECT_EQ(ZRTemplateProcessor::stageToString(Stage(14)), "");
    EXPECT_EQ(ZRTemplateProcessor::stageToString(Stage(-1)), "");

    // Names must match exactly: case, a trailing space and a mere prefix all count as wrong, and
    // the message repeats the input unchanged.
    for (const std::string bad : {"Invalid", "invalid", "heatMap", "HeatMap ", "Heat"})
        EXPECT_EQ(errorOf([&] { stringToStage(bad); }), "Invalid stage name provided:" + bad);
}

TEST_F(ProcessorFixture, ConstructorParsesStagesAndFillsPools)
{
    makeMap(8, 8);
    // Both names are parsed in the constructor, so a misspelt stage fails before any generation
    // starts.
    EXPECT_EQ(errorOf([&] { make("invalid"); }), "Invalid stage name provided:invalid");
    EXPECT_EQ(errorOf([&] { make("", "Invalid"); }), "Invalid stage name provided:Invalid");

    // The hero has to be disabled before make, because the constructor fills the pool; this test
    // never calls run.
    map.m_disabledHeroes.m_data[db->heroes()->find("sod.hero.valeska")] = true;
    ZRTemplateProcessor processor                                       = make("HeatMap", "Rewards");
    EXPECT_EQ(Peer::stopAfter(processor), Stage::HeatMap);
    EXPECT_EQ(Peer::showDebug(processor), Stage::Rewards);
    // This is the starting value; the Guards stage replaces it with the percent it draws.
    EXPECT_EQ(Peer::guardPercent(processor), 100);

    // The independent faction is not playable, and its units still count.
    EXPECT_EQ(Peer::playableFactions(processor), (std::vector{castle, rampart}));
    const auto* neutral = db->factions()->find("sod.faction.neutral");
    EXPECT_EQ(Peer::nonSpecialFactions(processor), (std::vector{castle, rampart, neutral}));
    const auto& pool = Peer::heroPool(processor);
    EXPECT_TRUE(pool.contains(db->heroes()->find("sod.hero.orrin")));
    EXPECT_TRUE(pool.contains(db->heroes()->find("sod.hero.ivor")));
    EXPECT_FALSE(pool.contains(db->heroes()->find("sod.hero.valeska")));
    EXPECT_TRUE(std::ranges::find(Peer::nonSpecialUnits(processor), db->units()->find("sod.unit.peasant"))
        != Peer::nonSpecialUnits(processor).end());
}

TEST_F(ProcessorFixture, NeedsTwoZonesBeforeAnyLogLine)
{
    makeMap(8, 8);
    // With one zone left, run must throw before its first log line and before touching the
    // generator.
    map.m_rngTemplate.m_zones.erase("b");
    ZRTemplateProcessor processor = make();
    EXPECT_EQ(errorOf([&] { processor.run(); }), "need at least two zones");
    EXPECT_EQ(log.str(), "");
    EXPECT_TRUE(rng.calls.empty());
}

TEST_F(ProcessorFixture, PlayersAndZonesDrawInOrder)
{
    makeMap(16, 16);
    ZRRngZone& a               = map.m_rngTemplate.m_zones["a"];
    a.m_player                 = red;
    // Without a town faction the zone takes its player's, and red's is drawn first, before
    // anything of zone a itself.
    a.m_mainTownFaction        = nullptr;
    a.m_centerDispersion       = ZRPos(2, 0, 0);
    a.m_relativeSizeDispersion = 10;
    a.m_terrain                = dirt;
    ZRRngZone& b               = map.m_rngTemplate.m_zones["b"];
    b.m_player                 = blue; // no user settings: owned by "None"
    b.m_mainTownFaction        = nullptr;
    b.m_centerDispersion       = ZRPos(0, 1, 0);
    b.m_maxRoadLevel           = RoadType::Dirt;
    auto& userRed              = map.m_rngTemplate.m_userSettings.m_players[red];
    userRed.m_enabled          = true;
    userRed.m_team             = 3;
    userRed.m_startingHero     = db->heroes()->find("sod.hero.orrin");
    userRed.m_startingHeroGen  = Gen::FixedAny;
    // The generation mode decides, not the hero that is filled in: with None the extra hero stays
    // null below although Ivor is set.
    userRed.m_extraHeroGen     = Gen::None;
    userRed.m_extraHero        = db->heroes()->find("sod.hero.ivor");

    // red's faction, zone a: x, size; zone b: faction, y.
    rng.script                    = {1, 4, 0, 0, 2};
    ZRTemplateProcessor processor = make("ZoneCenterPlacement");
    // A dispersion d draws from 0 to 2d and is taken off the average. Zone a gets x = 4 - 2 + 4 =
    // 6 and size 100 - 10 + 0 = 90; zone b gets y = 8 - 1 + 2 = 9. A dispersion of 0 draws
    // nothing, so a's y and b's x and size are missing from the list.
    EXPECT_EQ(runSetUp(processor, 5), (std::vector<std::string>{"genSmall 1", "gen 4", "gen 20", "genSmall 1", "gen 2"}));

    const auto& players = Peer::players(processor);
    // Blue has no user settings and so is not among the players, although zone b names it.
    ASSERT_EQ(players.size(), 1u);
    const auto& info = players.at(red);
    EXPECT_EQ(info.faction, rampart);
    EXPECT_EQ(info.team, 3);
    EXPECT_EQ(info.startingHero, db->heroes()->find("sod.hero.orrin"));
    EXPECT_EQ(info.extraHero, nullptr);
    // A hero given to a player leaves the pool, so it cannot be handed out a second time.
    EXPECT_FALSE(Peer::heroPool(processor).contains(info.startingHero));

    const auto& userPlayers = map.m_rngTemplate.m_userSettings.m_players;
    ASSERT_TRUE(userPlayers.contains(blue));
    // The set up adds a default entry to the user settings for a player whom a zone names but the
    // settings lack.
    EXPECT_EQ(userPlayers.at(blue), ZRRngUserPlayerSettings{});

    const auto& zones = Peer::zones(processor);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].m_id, "a");
    EXPECT_EQ(zones[0].m_player, red);
    EXPECT_EQ(zones[0].m_mainTownFaction, rampart);
    EXPECT_EQ(zones[0].m_rewardsFaction, rampart);
    EXPECT_EQ(zones[0].m_terrain, dirt);
    EXPECT_EQ(zones[0].m_startTile->m_pos, ZRPos(6, 8, 0));
    EXPECT_EQ(zones[0].m_relativeArea, 90);
    EXPECT_EQ(zones[1].m_index, 1);
    EXPECT_EQ(zones[1].m_player, none);
    EXPECT_EQ(zones[1].m_mainTownFaction, castle);
    EXPECT_EQ(zones[1].m_dwellingFaction, castle);
    // Zone b names no terrain, so it gets the one native to its drawn faction, castle.
    EXPECT_EQ(zones[1].m_terrain, grass);
    EXPECT_EQ(zones[1].m_startTile->m_pos, ZRPos(12, 9, 0));
    EXPECT_EQ(zones[1].m_relativeArea, 100);

    using Road        = ZRRngConnectionPath::Road;
    const auto& roads = zones[1].m_roadLevelTypes;
    // m_maxRoadLevel caps the road types of the zone: InnerPoints is Gravel in zone a but Dirt
    // here. Hidden and NoRoad stay None under either setting.
    EXPECT_EQ(roads.at(int(Road::Towns)), RoadType::Dirt);
    EXPECT_EQ(roads.at(int(Road::Exits)), RoadType::Dirt);
    EXPECT_EQ(roads.at(int(Road::InnerPoints)), RoadType::Dirt);
    EXPECT_EQ(roads.at(int(Road::BorderPoints)), RoadType::Dirt);
    EXPECT_EQ(roads.at(int(Road::Hidden)), RoadType::None);
    EXPECT_EQ(roads.at(int(Road::NoRoad)), RoadType::None);
    EXPECT_EQ(zones[0].m_roadLevelTypes.at(int(Road::InnerPoints)), RoadType::Gravel);

    const auto lines = linesOf(log.str());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "      Start generating map (seed=42) 16x16 no U");
    EXPECT_EQ(lines[1], "      add player: sod.player.red");
}

// A zone without a terrain draws one of its allowed terrains; a terrain it names wins, without a draw.
TEST_F(ProcessorFixture, ZoneTerrainDrawnFromTheAllowedOnes)
{
    // makeMap gives both zones a town faction, so no faction is drawn and the terrain of zone b is
    // the first draw of the run.
    makeMap(16, 16);
    map.m_rngTemplate.m_zones["a"].m_terrain         = grass;
    // This list would give dirt; grass in the result shows that the named terrain takes
    // precedence.
    map.m_rngTemplate.m_zones["a"].m_allowedTerrains = {dirt};
    map.m_rngTemplate.m_zones["b"].m_allowedTerrains = {grass, dirt};
    rng.script                                       = {1};
    ZRTemplateProcessor processor                    = make("ZoneCenterPlacement");
    EXPECT_EQ(runSetUp(processor, 1), (std::vector<std::string>{"gen 1"}));
    const auto& zones = Peer::zones(processor);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].m_terrain, grass);
    EXPECT_EQ(zones[1].m_terrain, dirt);
    EXPECT_EQ(zones[1].m_mainTownFaction, rampart);
}

// A zone starts on the level of its centre, clamped to the levels the map has.
TEST_F(ProcessorFixture, StartLevelFromTheCentre)
{
    struct Case {
        int     depth;
        int32_t zA, zB;
        int32_t startA, startB;
    };
    // On one level, a centre at 1 falls back to 0. On two levels, -1 is raised to 0 and 7 is
    // lowered to 1.
    for (const Case& c : {Case{1, 0, 1, 0, 0}, Case{2, -1, 1, 0, 1}, Case{2, 0, 7, 0, 1}}) {
        // A fresh map keeps zones and results of the previous case from leaking into this one.
        map = ZRMap();
        makeMap(16, 16, c.depth);
        map.m_rngTemplate.m_zones["a"].m_centerAvg.m_z = c.zA;
        map.m_rngTemplate.m_zones["b"].m_centerAvg.m_z = c.zB;
        ZRTemplateProcessor processor                  = make("ZoneTilesInitial");
        processor.run();
        const auto& zones = Peer::zones(processor);
        EXPECT_EQ(zones[0].m_startTile->m_pos, ZRPos(4, 8, c.startA)) << c.depth << " " << c.zA;
        EXPECT_EQ(zones[1].m_startTile->m_pos, ZRPos(12, 8, c.startB)) << c.depth << " " << c.zB;
        // The first split must not cross levels: the inner tiles of a zone stay on the level of
        // its start tile.
        for (const auto& zone : zones)
            for (const MapTile* tile : zone.m_area.m_innerArea)
                ASSERT_EQ(tile->m_pos.m_z, zone.m_startTile->m_pos.m_z) << zone.m_id;
    }
}

TEST_F(ProcessorFixture, NonpositiveRelativeSize)
{
    makeMap(8, 8);
    map.m_rngTemplate.m_zones["b"].m_relativeSizeAvg        = 10;
    map.m_rngTemplate.m_zones["b"].m_relativeSizeDispersion = 10;
    // The size becomes 10 - 10 + 0 = 0, the highest value that is still refused. Zone a has no
    // dispersion, so this draw belongs to b.
    rng.script                                              = {0};
    ZRTemplateProcessor processor                           = make();
    EXPECT_EQ(errorOf([&] { processor.run(); }), "Zone: b has nonpositive relative size");
}

// The angle in degrees is draw - dispersion, so a draw equal to the dispersion means no turn and a
// smaller one turns the other way.
struct CenterCase {
    int      width;
    int      height;
    ZRPos    start;
    int32_t  dispersion;
    uint64_t draw; // of gen(2 * dispersion)
    ZRPos    expected;
};

TEST_F(ProcessorFixture, ZoneCenterRotation)
{
    // A start moves along the square ring it lies on, by the same share of the ring's length as
    // the angle has of 360 degrees. Ring 2 of a 10 x 10 map has sides of 5 steps, 20 in all, so 90
    // degrees are 5 steps: one from (2, 3) to the corner (2, 2) and four along x to (6, 2).
    const std::vector<CenterCase> cases{
        {36, 36, ZRPos(0, 0, 0), 90, 180, ZRPos(35, 0, 0)},   // a quarter turn moves half of ring 0's half length
        {36, 36, ZRPos(0, 0, 0), 90, 0, ZRPos(0, 35, 0)},     // anticlockwise
        {36, 36, ZRPos(0, 0, 0), 180, 360, ZRPos(35, 35, 0)}, // half a turn crosses the corner
        {5, 5, ZRPos(2, 2, 0), 90, 180, ZRPos(2, 2, 0)},      // the centre has no ring to move along
        {10, 10, ZRPos(2, 3, 0), 90, 180, ZRPos(6, 2, 0)},    // ring 2: 5 steps
        {10, 10, ZRPos(2, 3, 0), 10, 10, ZRPos(2, 3, 0)},     // 0 degrees drawn
    };
    for (const CenterCase& c : cases) {
        SCOPED_TRACE(c.start.toPrintableString() + " by " + std::to_string(int64_t(c.draw) - c.dispersion));
        makeMap(c.width, c.height);
        map.m_rngTemplate.m_rotationDegreeDispersion = c.dispersion;
        // The generator and the log belong to the fixture and live through the loop, so both are
        // reset for each case.
        rng.calls.clear();
        rng.script = {c.draw};
        log.str("");
        ZRTemplateProcessor processor = make();
        // initZones replaces the set up that run would do, so the single draw recorded below is
        // the rotation itself.
        Peer::initZones(processor, c.width, c.height, {c.start});
        Peer::runStage(processor, Stage::ZoneCenterPlacement);
        EXPECT_EQ(Peer::zones(processor)[0].m_startTile->m_pos, c.expected);
        // Flipping is off by default and adds no draws here.
        EXPECT_EQ(rng.calls, std::vector<std::string>{"gen " + std::to_string(2 * c.dispersion)});
        EXPECT_EQ(
            log.str(), "        starting rotation of zones to " + std::to_string(int64_t(c.draw) - c.dispersion) + " degrees\n");
    }
}

TEST_F(ProcessorFixture, ZoneCenterFlip)
{
    makeMap(10, 8);
    {
        // Neither flip nor rotation: nothing drawn, nothing moved.
        ZRTemplateProcessor processor = make();
        Peer::initZones(processor, 10, 8, {ZRPos(3, 5, 0), ZRPos(9, 0, 0)});
        Peer::runStage(processor, Stage::ZoneCenterPlacement);
        EXPECT_TRUE(rng.calls.empty());
        EXPECT_EQ(Peer::zones(processor)[0].m_startTile->m_pos, ZRPos(3, 5, 0));
        EXPECT_EQ(log.str(), "");
    }
    // A flip maps x to 9 - x and y to 7 - y on this 10 x 8 map, so (3, 5) becomes (6, 5) or (3,
    // 2), and (6, 2) with both.
    map.m_rngTemplate.m_allowFlip = true;
    const std::vector<std::tuple<uint64_t, uint64_t, ZRPos, ZRPos>> cases{
        {0, 0, ZRPos(3, 5, 0), ZRPos(9, 0, 0)},
        {1, 0, ZRPos(3, 2, 0), ZRPos(9, 7, 0)}, // vertical
        {0, 1, ZRPos(6, 5, 0), ZRPos(0, 0, 0)}, // horizontal
        {1, 1, ZRPos(6, 2, 0), ZRPos(0, 7, 0)},
    };
    for (const auto& [vertical, horizontal, first, second] : cases) {
        rng.calls.clear();
        rng.script                    = {vertical, horizontal};
        ZRTemplateProcessor processor = make();
        Peer::initZones(processor, 10, 8, {ZRPos(3, 5, 0), ZRPos(9, 0, 0)});
        Peer::runStage(processor, Stage::ZoneCenterPlacement);
        // Two draws for two zones: the flips are decided once for the whole map, vertical first,
        // so that the zones keep their places relative to each other.
        EXPECT_EQ(rng.calls, (std::vector<std::string>{"genSmall 1", "genSmall 1"}));
        EXPECT_EQ(Peer::zones(processor)[0].m_startTile->m_pos, first);
        EXPECT_EQ(Peer::zones(processor)[1].m_startTile->m_pos, second);
    }
}

TEST_F(ProcessorFixture, StopAfterFirstStageStillPaintsAndShowsDebug)
{
    // The clock has to be in place before run, since the stage timers read it there; otherwise the
    // "(0 us.)" below would vary.
    FixedClock clock;
    makeMap(12, 12);
    ZRTemplateProcessor processor = make("ZoneCenterPlacement", "ZoneTilesInitial");
    processor.run();

    EXPECT_EQ(log.str(),
        "      Start generating map (seed=42) 12x12 no U\n"
        "      Start stage: ZoneCenterPlacement\n"
        "      End stage: ZoneCenterPlacement (0 us.)\n"
        "      stopping further generation, as 'stopAfter' was provided.\n");
    // Stopping early skips the remaining stages but not the terrain pass that follows them.
    EXPECT_TRUE(Peer::terrainZonesPlaced(processor));
    // The zones hold no tiles yet: the map keeps its terrain, the view pass still ran.
    EXPECT_EQ(map.m_tileMap.get(0, 0, 0).m_terrain, dirt);

    // Only the start tiles exist to be shown.
    ASSERT_EQ(map.m_debugTiles.size(), 2u);
    // The debug stage named above never ran, yet its view is drawn at the end from whatever state
    // exists. The start tile of zone a is at (12 / 4, 12 / 2).
    ZRDebugTile expected;
    expected.m_pos         = ZRPos(3, 6, 0);
    expected.m_brushColor  = 1;
    expected.m_shape       = 1;
    expected.m_shapeRadius = 4;
    EXPECT_EQ(map.m_debugTiles[0], expected);
    EXPECT_EQ(map.m_debugTiles[1].m_pos, ZRPos(9, 6, 0));
}

TEST_F(ProcessorFixture, StageLinesAndProfilerReport)
{
    FixedClock clock;
    makeMap(16, 16);
    ZRTemplateProcessor processor = make("ZoneTilesInitial");
    processor.run();

    const auto               lines = linesOf(log.str());
    std::vector<std::string> stageLines;
    // The log is filtered down to stage lines, because the profiler report between them varies in
    // length.
    for (const std::string& line : lines) {
        if (line.starts_with("      Start stage:") || line.starts_with("      End stage:"))
            stageLines.push_back(line);
    }
    EXPECT_EQ(stageLines,
        (std::vector<std::string>{
            "      Start stage: ZoneCenterPlacement",
            "      End stage: ZoneCenterPlacement (0 us.)",
            "      Start stage: ZoneTilesInitial",
            "      End stage: ZoneTilesInitial (0 us.)",
        }));
    // The first stage opens no timing scope; the area split does, and its report is indented.
    ASSERT_GE(lines.size(), 4u);
    // Index 2 comes straight after the start line, so there is no report in between.
    EXPECT_EQ(lines[2], "      End stage: ZoneCenterPlacement (0 us.)");
    auto profiler = std::ranges::find(lines, "      Profiler data:");
    // These two checks guard the dereferences below: the header must exist and must have a line
    // after it.
    ASSERT_NE(profiler, lines.end());
    ASSERT_NE(profiler + 1, lines.end());
    EXPECT_TRUE((profiler + 1)->starts_with("        K-Means seg.")) << *(profiler + 1);
    // From the header to the closing stage line, each report line must be indented deeper than the
    // stage lines.
    for (auto it = profiler + 1; it != lines.end() && !it->starts_with("      End stage"); ++it)
        EXPECT_TRUE(it->starts_with("        ")) << *it;

    // Every tile got its zone's terrain.
    const auto& zones = Peer::zones(processor);
    for (const TileZone& zone : zones) {
        // Each zone needs a centroid among its own tiles, as later steps can take it for a tile of
        // the zone.
        ASSERT_NE(zone.m_centroid, nullptr);
        EXPECT_TRUE(zone.m_area.contains(zone.m_centroid));
    }
    // The corner lies in the left zone. makeMap had painted it dirt, so grass can only come from
    // the terrain pass.
    EXPECT_EQ(map.m_tileMap.get(0, 0, 0).m_terrain, grass); // castle's native terrain
}

TEST_F(ProcessorFixture, DebugNothingWhenInvalid)
{
    makeMap(16, 16);
    ZRTemplateProcessor processor = make("ZoneTilesInitial");
    processor.run();
    // The zones do have tiles at this point, so the empty list comes from the debug setting and
    // not from a lack of things to show.
    EXPECT_TRUE(map.m_debugTiles.empty());
}

TEST_F(ProcessorFixture, DebugHeatLevels)
{
    makeMap(8, 8);
    ZRTemplateProcessor processor = make("", "HeatMap");
    // The start tile (0, 0) is absent from the expected list: the heat view does not mark starts,
    // unlike the ZoneTilesInitial view.
    Peer::initZones(processor, 8, 8, {ZRPos(0, 0, 0)});
    TileZone&         zone   = Peer::zones(processor)[0];
    MapTileContainer& t      = Peer::tiles(processor);
    // The highest heat becomes the palette size, the 7 in the heat rows below.
    zone.m_rngZone.m_maxHeat = 7;
    zone.m_roadHeat.setLevel(t.find(ZRPos(1, 0, 0)), 0);
    zone.m_heat.setLevel(t.find(ZRPos(2, 0, 0)), -3);
    zone.m_heat.setLevel(t.find(ZRPos(3, 0, 0)), 2);
    zone.m_heat.setLevel(t.find(ZRPos(4, 0, 0)), 3);
    zone.m_townMids.insert(t.find(ZRPos(5, 0, 0)));
    zone.m_needBeBlocked.insert(t.find(ZRPos(6, 0, 0))); // shown for other stages only
    Peer::placeDebugInfo(processor);

    struct Shown {
        int x, brush, palette, pen, shape, radius, alpha;
    };
    // Tiles come in the order road heat, heat, town middles. The brush is the heat level plus one,
    // so -3, 2 and 3 show as -2, 3 and 4; a road heat tile is told apart by its pen of -2.
    const std::vector<Shown> expected{
        {1, 1, 7, -2, 1, 2, 120},
        {2, -2, 7, 0, 0, 2, 120},
        {3, 3, 7, 0, 1, 2, 120},
        {4, 4, 7, 0, 2, 2, 120},
        {5, 1, 0, 0, 1, 4, 200},
    };
    // This stops the test on a different size, so the loop cannot index past the shown tiles.
    ASSERT_EQ(map.m_debugTiles.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ZRDebugTile& d = map.m_debugTiles[i];
        const Shown&       e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(d.m_pos, ZRPos(e.x, 0, 0));
        EXPECT_EQ(d.m_brushColor, e.brush);
        EXPECT_EQ(d.m_brushPalette, e.palette);
        EXPECT_EQ(d.m_penColor, e.pen);
        EXPECT_EQ(d.m_shape, e.shape);
        EXPECT_EQ(d.m_shapeRadius, e.radius);
        EXPECT_EQ(d.m_brushAlpha, e.alpha);
    }
}

TEST_F(ProcessorFixture, DebugBorderRoadsMarksGuardsOnce)
{
    makeMap(8, 8);
    ZRTemplateProcessor processor = make("", "BorderRoads");
    // Three zones and two guards: since guards belong to the processor and not to a zone, drawing
    // them inside the zone loop would list each one three times.
    Peer::initZones(processor, 8, 8, {ZRPos(0, 0, 0), ZRPos(7, 7, 0), ZRPos(0, 7, 0)});
    MapTileContainer& t = Peer::tiles(processor);
    auto&             z = Peer::zones(processor);
    Peer::guards(processor).push_back({.m_tile = t.find(ZRPos(4, 4, 0))});
    Peer::guards(processor).push_back({.m_tile = t.find(ZRPos(5, 4, 0))});
    z[0].m_needBeBlocked.insert(t.find(ZRPos(1, 1, 0)));
    z[1].m_tentativeBlocked.insert(t.find(ZRPos(2, 2, 0)));
    // Levels are shown plus one with palette 6: node level 2 becomes pen 3 and road level 1
    // becomes brush 2. The negative node level is drawn with a plain brush of 1 instead.
    z[2].m_roadNodes.setLevel(t.find(ZRPos(3, 3, 0)), -1);
    z[2].m_roadNodes.setLevel(t.find(ZRPos(3, 4, 0)), 2);
    z[2].m_roads.setLevel(t.find(ZRPos(3, 5, 0)), 1);
    Peer::placeDebugInfo(processor);

    std::vector<std::string> shown;
    // Each tile is flattened to one string, so a mismatch prints readable values and the order is
    // checked as well.
    for (const ZRDebugTile& d : map.m_debugTiles)
        shown.push_back(d.m_pos.toPrintableString() + " b" + std::to_string(d.m_brushColor) + " bp"
            + std::to_string(d.m_brushPalette) + " p" + std::to_string(d.m_penColor) + " pp" + std::to_string(d.m_penPalette)
            + " s" + std::to_string(d.m_shape) + " r" + std::to_string(d.m_shapeRadius));
    const auto pos = [&](int x, int y) { return t.find(ZRPos(x, y, 0))->toPrintableString(); };
    EXPECT_EQ(shown,
        (std::vector<std::string>{
            pos(4, 4) + " b1 bp0 p0 pp0 s1 r1",
            pos(5, 4) + " b1 bp0 p0 pp0 s1 r1",
            pos(1, 1) + " b0 bp0 p1 pp0 s1 r3",
            pos(2, 2) + " b0 bp0 p43 pp0 s1 r3",
            pos(3, 3) + " b1 bp0 p0 pp0 s2 r3",
            pos(3, 4) + " b0 bp0 p3 pp6 s2 r3",
            pos(3, 5) + " b2 bp6 p0 pp0 s2 r1",
        }));
}

TEST_F(ProcessorFixture, PlayerInfoFillsPlayersAndHeroes)
{
    makeMap(8, 8);
    // An entry that exists before the stage: fields the stage does not own, such as the tactic and
    // the custom name, must survive, while m_generateHeroAtMainTown is reset.
    ZRPlayer& existing                = map.m_players[red];
    existing.m_aiTactic               = ZRPlayer::AiTactic::WARRIOR;
    existing.m_mainCustomHeroName     = "Kept";
    existing.m_hasRandomHero          = true;
    existing.m_generateHeroAtMainTown = true;

    // The first town only fills index 0, so that mainTownIndex 1 has to select the second one and
    // a mix-up would show in the hero positions.
    map.m_towns.emplace_back();
    map.m_towns.emplace_back().m_pos = ZRPos(5, 3, 0);

    ZRTemplateProcessor processor = make();
    auto&               players   = Peer::players(processor);
    auto&               redInfo   = players[red];
    redInfo.faction               = rampart;
    redInfo.team                  = 2;
    redInfo.hasMainTown           = true;
    redInfo.mainTownIndex         = 1;
    redInfo.startingHero          = db->heroes()->find("sod.hero.ivor");
    redInfo.extraHero             = db->heroes()->find("sod.hero.orrin");
    auto& blueInfo                = players[blue];
    blueInfo.faction              = castle;
    blueInfo.startingHero         = db->heroes()->find("sod.hero.valeska"); // no main town: not placed

    Peer::runStage(processor, Stage::PlayerInfo);

    const ZRPlayer& r = map.m_players.at(red);
    EXPECT_TRUE(r.m_humanPossible);
    EXPECT_TRUE(r.m_aiPossible);
    EXPECT_FALSE(r.m_generateHeroAtMainTown);
    EXPECT_EQ(r.m_startingFactions, std::vector{rampart});
    EXPECT_EQ(r.m_team, 2);
    EXPECT_EQ(r.m_aiTactic, ZRPlayer::AiTactic::WARRIOR);
    EXPECT_EQ(r.m_mainCustomHeroName, "Kept");
    EXPECT_TRUE(r.m_hasRandomHero);

    const ZRPlayer& b = map.m_players.at(blue);
    EXPECT_EQ(b.m_startingFactions, std::vector{castle});
    // No team was set for blue, and the default of -1 is passed on.
    EXPECT_EQ(b.m_team, -1);
    EXPECT_TRUE(b.m_humanPossible);

    ASSERT_EQ(map.m_wanderingHeroes.size(), 2u);
    const ZRHero& main = map.m_wanderingHeroes[0];
    // With the town at (5, 3), the starting hero stands two tiles to the lower x side at (3, 3),
    // and the extra hero one further along y at (3, 4).
    EXPECT_EQ(main.m_pos, ZRPos(3, 3, 0));
    EXPECT_EQ(main.m_player, red);
    EXPECT_TRUE(main.m_isMain);
    EXPECT_EQ(main.m_data.m_army.hero.library, db->heroes()->find("sod.hero.ivor"));
    EXPECT_EQ(main.m_data.m_army.hero.level, 1);
    const ZRHero& extra = map.m_wanderingHeroes[1];
    EXPECT_EQ(extra.m_pos, ZRPos(3, 4, 0));
    EXPECT_FALSE(extra.m_isMain);
    EXPECT_EQ(extra.m_data.m_army.hero.library, db->heroes()->find("sod.hero.orrin"));

    // A main town index past the town list.
    redInfo.mainTownIndex = 2;
    EXPECT_THROW(Peer::runStage(processor, Stage::PlayerInfo), std::out_of_range);
}

TEST_F(ProcessorFixture, TileFilterAndInvalidStage)
{
    makeMap(8, 8);
    ZRTemplateProcessor all = make();
    TileZone            zone;
    zone.m_id = "a";
    EXPECT_FALSE(Peer::isFilteredOut(all, zone));
    // The sixth constructor argument is the tile filter: with "b", a zone of any other id is
    // filtered out.
    ZRTemplateProcessor filtered(map, &rng, log, "", "", "b", 1000, false);
    EXPECT_TRUE(Peer::isFilteredOut(filtered, zone));
    zone.m_id = "b";
    EXPECT_FALSE(Peer::isFilteredOut(filtered, zone));

    // Stage::Invalid is an error, whereas a value outside the enum passes through without a throw.
    EXPECT_EQ(errorOf([&] { Peer::runStage(all, Stage::Invalid); }), "Invalid stage, that shouldn't happen");
    EXPECT_NO_THROW(Peer::runStage(all, Stage(14)));
}

TEST_F(ProcessorFixture, BorderRoadsHandsOverGuards)
{
    makeMap(16, 16);
    ZRRngConnection& connection       = map.m_rngTemplate.m_connections["ab"];
    connection.m_from                 = "a";
    connection.m_to                   = "b";
    // p1 asks for a guard and p2 does not. Both paths get built, but only p1 leaves a guard
    // request for the later Guards stage.
    connection.m_paths["p1"].m_guard  = 500;
    connection.m_paths["p2"].m_radius = 1;
    ZRTemplateProcessor processor     = make("BorderRoads");
    processor.run();

    const auto& guards = Peer::guards(processor);
    ASSERT_EQ(guards.size(), 1u);
    EXPECT_EQ(guards[0].m_value, 500);
    // The request carries the path's name as its id, which is the key that mirrored guards look
    // up.
    EXPECT_EQ(guards[0].m_id, "p1");
    ASSERT_NE(guards[0].m_tile, nullptr);
    // The guard stands in the zone that the connection starts from, here "a" at index 0.
    EXPECT_EQ(guards[0].m_tile->m_zone, &Peer::zones(processor)[0]);
    EXPECT_TRUE(Peer::zones(processor)[1].m_pathNodes.contains("p2"));
    // The match ends at the bracket because the real clock runs here and the duration varies.
    EXPECT_NE(log.str().find("      End stage: BorderRoads ("), std::string::npos);
    EXPECT_NE(log.str().find("stopping further generation"), std::string::npos);
}

TEST_F(ProcessorFixture, ZoneStagesFollowTheTileFilterAndWriteRoads)
{
    makeMap(24, 24);
    ZRRngConnection& connection      = map.m_rngTemplate.m_connections["ab"];
    connection.m_from                = "a";
    connection.m_to                  = "b";
    connection.m_paths["p"].m_radius = 1;
    for (auto& [id, zone] : map.m_rngTemplate.m_zones)
        zone.m_segmentAreaSize = 40;
    // With the filter "a", the per-zone stages below must pass zone b by.
    ZRTemplateProcessor processor(map, &rng, log, "BorderRoads", "", "a", 1000, false);
    processor.run();
    // run stopped after BorderRoads, and the rest is run by hand in the processor's order, leaving
    // out the town stage. The order matters, since later stages build on the segments and roads
    // made by the earlier ones.
    for (Stage stage : {Stage::CellSegmentation, Stage::RoadsPlacement, Stage::SegmentationRefinement, Stage::HeatMap})
        Peer::runStage(processor, stage);

    const auto& zones = Peer::zones(processor);
    EXPECT_FALSE(zones[0].m_segments.empty());
    EXPECT_TRUE(zones[1].m_segments.empty());
    EXPECT_FALSE(zones[0].m_heat.m_all.empty());
    EXPECT_TRUE(zones[1].m_heat.m_all.empty());

    // Every road tile of the zone carries its road type in the map; no other tile has one.
    ASSERT_FALSE(zones[0].m_roads.m_all.empty());
    for (const MapTile* tile : Peer::tiles(processor).m_all) {
        // getLevel gives a negative value for a tile without a road, which maps to road type 0
        // below. The cast only meets the parameter type.
        const int level = zones[0].m_roads.getLevel(const_cast<MapTile*>(tile));
        EXPECT_EQ(int(map.m_tileMap.get(tile->m_pos).m_roadType), level < 0 ? 0 : level) << tile->toPrintableString();
    }
}

TEST(TemplateProcessorSetUp, NoPlayableFactionIsAnError)
{
    Testing::FakeGameDatabase db;
    // The container is given the address of this local record, so the record has to stay alive
    // while the processor uses the database.
    Core::LibraryFaction      neutral;
    neutral.id        = "neutral";
    // An independent faction is not playable, so the only faction in the database still leaves the
    // playable list empty.
    neutral.alignment = Core::LibraryFaction::Alignment::Independent;
    db.container<Core::LibraryFaction>().add(neutral.id, &neutral);

    ZRMap map;
    map.m_database         = &db;
    map.m_tileMap.m_width  = 4;
    map.m_tileMap.m_height = 4;
    map.m_tileMap.m_depth  = 1;
    // Two default zones satisfy the minimum of two, and as neither names a town faction, the first
    // one needs a random choice.
    map.m_rngTemplate.m_zones["a"];
    map.m_rngTemplate.m_zones["b"];
    Testing::ScriptedRandomGenerator rng;
    std::ostringstream               log;
    ZRTemplateProcessor              processor(map, &rng, log, "", "", "", 0, false);
    EXPECT_EQ(errorOf([&] { processor.run(); }), "No playable faction to choose for zone 'a'");
    // The empty list is noticed before drawing, since there is no valid bound for a draw from
    // nothing.
    EXPECT_TRUE(rng.calls.empty());
}

}
}
