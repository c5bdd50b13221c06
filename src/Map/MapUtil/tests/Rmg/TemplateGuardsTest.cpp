/*
 * Runs the Guards, CorrectObjectTerrains and Obstacles stages one at a time and checks the
 * monsters, object defs, log lines and errors they leave. A test fills the state its stage reads,
 * such as guard requests, candidate units or zone tiles, queues the wanted draws in rng.script,
 * runs the stage through the peer and then inspects the map. rng.calls records each draw with its
 * inclusive upper bound, so an expected list also shows how many candidates were left and that
 * nothing else was drawn. The script has to be set before the stage runs, in the order in which
 * the stage draws.
 */
#include "RmgTestUtils.hpp"
#include "TemplateStageFixture.hpp"

#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibraryTerrain.hpp"

#include <gtest/gtest.h>

namespace Zarovia {
namespace {

using Peer         = ZRTemplateProcessorPeer;
using Strings      = std::vector<std::string>;
using StageFixture = Testing::StageFixture;
using Testing::errorOf;

// Guards are requested by hand here, so the stage can run without the earlier stages that would
// otherwise queue them.
struct GuardsFixture : StageFixture {
    GuardsFixture() { make(8, 8); }

    // The reference points into the processor's guard vector, so a later addGuard can leave it
    // dangling when the vector grows. Finish setting up one guard before adding the next.
    ZRTemplateProcessor::Guard& addGuard(int64_t value, int x, int y)
    {
        ZRTemplateProcessor::Guard& guard = Peer::guards(*processor).emplace_back();
        guard.m_value                     = value;
        guard.m_tile                      = at(x, y);
        return guard;
    }
    // The stage draws once from 0 to max - min and adds min: bounds of 50 and 150 with a draw of
    // 30 give 80 percent.
    void setPercent(int32_t min, int32_t max)
    {
        map.m_rngTemplate.m_userSettings.m_difficulty.m_minGuardsPercent = min;
        map.m_rngTemplate.m_userSettings.m_difficulty.m_maxGuardsPercent = max;
    }
    void                          runGuards() { Peer::runStage(*processor, Peer::Stage::Guards); }
    const std::vector<ZRMonster>& monsters() const { return map.m_objects.m_monsters; }
};

TEST(TemplateGuards, StrengthFromDifficultyAndZone)
{
    // Each case sends a request of 1000 through the user's percent and then the zone's. The zone's
    // dispersion is relative to its percent: 150 with dispersion 10 and a draw of 15 gives 150 *
    // (100 - 10 + 15) / 100 = 157.5 percent, so the strength is 1575.
    struct Case {
        int32_t              minPercent, maxPercent;
        int32_t              zonePercent, zoneDispersion; // zonePercent 0: a request without a zone
        std::deque<uint64_t> script;
        int64_t              percent, strength; // strength 0: below the zone's minimum, no monster
        Strings              calls;
        int64_t              minStrength = 0;
    };
    for (const Case& c : {
             Case{50, 150, 0, 0, {30}, 80, 800, {"gen 100", "gen 0"}},
             Case{150, 50, 0, 0, {}, 50, 500, {"gen 0", "gen 0"}}, // reversed bounds give the stored maximum
             Case{100, 100, 150, 10, {0, 15}, 100, 1575, {"gen 0", "gen 20", "gen 0"}},
             Case{100, 100, 100, 0, {}, 100, 1000, {"gen 0", "gen 0"}},
             // The zone's minimum strength applies after the user's and the zone's percents.
             Case{150, 150, 100, 0, {}, 150, 1500, {"gen 0", "gen 0"}, 1500},
             Case{100, 100, 100, 0, {}, 100, 0, {"gen 0"}, 1500},
         }) {
        GuardsFixture f;
        // With a single candidate the unit choice is always "gen 0". A zone dispersion of 0 draws
        // nothing, which is why most cases list just two draws: the user's percent and the unit.
        Peer::nonSpecialUnits(*f.processor) = {f.addUnit(f.castle, "imp", 10, 20)};
        f.setPercent(c.minPercent, c.maxPercent);
        ZRTemplateProcessor::Guard& guard = f.addGuard(1000, 3, 4);
        if (c.zonePercent != 0) {
            guard.m_zone                             = &f.zone();
            f.zone().m_rngZone.m_zoneGuardPercent    = c.zonePercent;
            f.zone().m_rngZone.m_zoneGuardDispersion = c.zoneDispersion;
            f.zone().m_rngZone.m_guardMinStrength    = c.minStrength;
        }
        f.rng.script = c.script;
        f.runGuards();

        EXPECT_EQ(Peer::guardPercent(*f.processor), c.percent);
        EXPECT_EQ(f.rng.calls, c.calls);
        // The minimum is inclusive: 1500 against 1500 still gets a monster, while 1000 against
        // 1500 is dropped before a unit is chosen, so the second "gen 0" is missing from its
        // calls.
        if (c.strength == 0) {
            EXPECT_TRUE(f.monsters().empty());
            continue;
        }
        ASSERT_EQ(f.monsters().size(), 1u);
        EXPECT_EQ(f.monsters()[0].m_guardValue, c.strength);
        // One imp is worth 20 and the division rounds down, so 1575 gives 78 creatures while
        // m_guardValue keeps the full 1575.
        EXPECT_EQ(f.monsters()[0].m_count, uint32_t(c.strength / 20));
    }
}

TEST(TemplateGuards, MonsterFields)
{
    GuardsFixture f;
    auto*         imp                   = f.addUnit(f.castle, "imp", 10, 20);
    Peer::nonSpecialUnits(*f.processor) = {imp};
    ZRTemplateProcessor::Guard& border  = f.addGuard(1000, 3, 4);
    border.m_score                      = {{Core::ScoreAttr::Gold, 7}};
    border.m_generationId               = "gen-1";
    // This call may move the guards in memory, so border must not be used from here on.
    ZRTemplateProcessor::Guard& reward  = f.addGuard(1000, 5, 5);
    reward.m_isRewardGuard              = true;
    f.runGuards();

    ASSERT_EQ(f.monsters().size(), 2u);
    // The whole record is compared, so a field that the stage sets but this list lacks makes the
    // test fail. The count is 1000 / 20 = 50.
    ZRMonster expected;
    expected.m_pos              = ZRPos(3, 4, 0);
    expected.m_id               = imp;
    expected.m_count            = 50;
    expected.m_guardValue       = 1000;
    expected.m_score            = {{Core::ScoreAttr::Gold, 7}};
    expected.m_generationId     = "gen-1";
    expected.m_aggressionMin    = 10;
    expected.m_aggressionMax    = 10;
    expected.m_joinOnlyForMoney = true;
    expected.m_joinPercent      = 50;
    expected.m_upgradedStack    = ZRMonster::UpgradedStack::No;
    EXPECT_EQ(f.monsters()[0], expected);
    // The same strength with m_isRewardGuard set gets aggression 4 where the border guard gets 10.
    EXPECT_EQ(f.monsters()[1].m_aggressionMin, 4);
}

TEST(TemplateGuards, MirrorsAndEmptyRequests)
{
    GuardsFixture f;
    Peer::nonSpecialUnits(*f.processor) = {f.addUnit(f.castle, "imp", 10, 20)};
    f.addGuard(0, 1, 1);                          // no monster of its own, no mirror: nothing
    f.addGuard(0, 2, 2).m_mirrorFromId = "north"; // mirrors are placed after every own monster
    f.addGuard(1000, 3, 3).m_id        = "north";
    f.addGuard(1, 4, 4).m_id           = "weak"; // too weak for any unit
    f.runGuards();

    // The first draw is the user's percent and the second is the unit for "north". A strength of 1
    // buys no imp worth 20, so "weak" never reaches the unit draw, and the mirror copies a
    // finished monster without drawing.
    EXPECT_EQ(f.rng.calls, (Strings{"gen 0", "gen 0"}));
    ASSERT_EQ(f.monsters().size(), 2u);
    // The mirror must equal its source in everything but the position.
    ZRMonster mirrored = f.monsters()[0];
    mirrored.m_pos     = ZRPos(2, 2, 0);
    EXPECT_EQ(f.monsters()[0].m_pos, ZRPos(3, 3, 0));
    EXPECT_EQ(f.monsters()[1], mirrored);

    // "weak" is requested but yields no monster, and "nowhere" is not requested at all. A mirror
    // needs a monster that was really placed, so both end in the same failed lookup.
    for (const char* missing : {"weak", "nowhere"}) {
        GuardsFixture g;
        Peer::nonSpecialUnits(*g.processor) = {g.addUnit(g.castle, "imp", 10, 20)};
        g.addGuard(1, 4, 4).m_id            = "weak";
        g.addGuard(0, 2, 2).m_mirrorFromId  = missing;
        EXPECT_EQ(errorOf([&] { g.runGuards(); }), "invalid map<K, T> key") << missing;
    }
}

TEST(TemplateGuards, Upgrades)
{
    GuardsFixture f;
    auto*         pike                  = f.addUnit(f.castle, "pike", 10, 20);
    auto*         halberd               = f.addUnit(f.castle, "halberd", 11, 30);
    // Levels 10 and 11 both fall in tier 1, so the upgrade is a candidate in its own right beside
    // the pike, and each unit draw is "gen 1".
    pike->upgrades                      = {halberd};
    Peer::nonSpecialUnits(*f.processor) = {pike, halberd};
    f.addGuard(1000, 1, 1);
    f.addGuard(1000, 2, 2);
    f.addGuard(1000, 3, 3);
    // Upgraded pike, plain pike, then the halberd, which has no upgrade to draw.
    f.rng.script = {0, 0, 0, 0, 1, 1};
    f.runGuards();

    // After the percent, each guard draws its unit and then, if that unit has an upgrade, genSmall
    // 3. There a 0 gives an upgraded stack and a 1 a plain one.
    EXPECT_EQ(f.rng.calls, (Strings{"gen 0", "gen 1", "genSmall 3", "gen 1", "genSmall 3", "gen 1"}));
    ASSERT_EQ(f.monsters().size(), 3u);
    EXPECT_EQ(f.monsters()[0].m_id, pike);
    EXPECT_EQ(f.monsters()[0].m_upgradedStack, ZRMonster::UpgradedStack::Yes);
    // An upgraded stack mixes a quarter of the halberds the strength would buy with three quarters
    // of the pikes. 1000 / 30 = 33 and 1000 / 20 = 50, so the count is 33 / 4 + 150 / 4 = 8 + 37 =
    // 45, each part rounded down by itself.
    EXPECT_EQ(f.monsters()[0].m_count, 33u / 4 + 50u * 3 / 4);
    EXPECT_EQ(f.monsters()[1].m_upgradedStack, ZRMonster::UpgradedStack::No);
    EXPECT_EQ(f.monsters()[1].m_count, 50u);
    EXPECT_EQ(f.monsters()[2].m_id, halberd);
    EXPECT_EQ(f.monsters()[2].m_upgradedStack, ZRMonster::UpgradedStack::No);
    EXPECT_EQ(f.monsters()[2].m_count, 33u);
}

TEST(TemplateGuards, CandidatesAroundTheBestTier)
{
    GuardsFixture f;
    auto*         zero                  = f.addUnit(f.castle, "zero", 30, 0);  // would divide by zero: never a candidate
    auto*         worm                  = f.addUnit(f.castle, "worm", 10, 10); // 200 creatures of a low level: too many
    auto*         knight                = f.addUnit(f.castle, "knight", 30, 100);
    auto*         drake                 = f.addUnit(f.castle, "drake", 50, 200);
    auto*         titan                 = f.addUnit(f.castle, "titan", 90, 1000); // 2 creatures: too few
    Peer::nonSpecialUnits(*f.processor) = {zero, worm, knight, drake, titan};
    f.addGuard(2000, 1, 1);
    // The 0 is the user's percent. The 1 takes the second of the two remaining candidates; had any
    // of the other three units stayed in, the bound of that draw would be higher than 1.
    f.rng.script = {0, 1};
    f.runGuards();

    // Tiers 3 (knight, 20) and 5 (drake, 10) weigh 2 each: the lower tier wins, drake is within reach.
    EXPECT_EQ(f.rng.calls, (Strings{"gen 0", "gen 1"}));
    ASSERT_EQ(f.monsters().size(), 1u);
    EXPECT_EQ(f.monsters()[0].m_id, drake);
    EXPECT_EQ(f.monsters()[0].m_count, 10u);
}

// A map whose tiles all belong to one snow zone, with library records built by hand, so that the
// terrains each def fits are known exactly.
struct TerrainFixture : StageFixture {
    Core::LibraryTerrain              grass, snow;
    // A list keeps its elements in place as it grows, and the records and substitutions hold the
    // pointers that def hands out. A vector would break them.
    std::list<Core::LibraryObjectDef> defs;
    Core::LibraryMapBank              bank;
    Core::LibraryMapVisitable         well;
    Core::LibraryDwelling             den;
    Core::LibraryResource             ore;

    TerrainFixture()
    {
        grass.id = "grass";
        snow.id  = "snow";
        make(4, 2);
        zone().m_terrain = &snow;
        for (MapTile& tile : Peer::tiles(*processor).m_tiles)
            tile.m_zone = &zone();
    }
    Core::LibraryObjectDef* def(std::initializer_list<Core::LibraryTerrainConstPtr> terrains)
    {
        Core::LibraryObjectDef& result = defs.emplace_back();
        result.terrainsSoftCache       = terrains;
        return &result;
    }
    template<class T>
    T& place(std::vector<T>& list, int x, const std::string& variant)
    {
        T& object                     = list.emplace_back();
        object.m_pos                  = ZRPos(x, 0, 0);
        object.m_defIndex.variant     = variant;
        // An arbitrary index that has to survive the correction: the expected results below change
        // the variant and substitution but keep the 3.
        object.m_defIndex.forcedIndex = 3;
        return object;
    }
    void run() { Peer::runStage(*processor, Peer::Stage::CorrectObjectTerrains); }
};

TEST(TemplateGuards, ObjectTerrains)
{
    TerrainFixture  f;
    ZRMap::Objects& objects                 = f.map.m_objects;
    f.bank.id                               = "crypt";
    // No def of the bank fits snow, so if the stage tried to replace it, the run would fail with
    // the kind of error that the mine gives further down.
    f.bank.objectDefs.m[""]                 = f.def({&f.grass});
    f.bank.allowedTerrainsOverride          = {&f.grass};
    f.place(objects.m_banks, 0, "old").m_id = &f.bank;

    Core::LibraryObjectDef* summer                      = f.def({&f.grass});
    summer->substitutions["winter"]                     = f.def({&f.snow});
    f.well.id                                           = "well";
    f.well.objectDefs.m["a"]                            = summer;
    f.well.objectDefs.m["b"]                            = f.def({&f.snow});
    // "b" already fits snow, yet the result is "a": the stage chooses anew from the start of the
    // variants and does not keep a def just because it fits.
    f.place(objects.m_visitables, 1, "b").m_visitableId = &f.well;
    // The shrine uses the same record but starts from another variant, which shows that the old
    // variant does not influence the choice.
    f.place(objects.m_shrines, 2, "").m_visitableId     = &f.well;

    f.den.id                                  = "den";
    f.den.objectDefs.m[""]                    = f.def({&f.snow});
    f.place(objects.m_dwellings, 3, "x").m_id = &f.den;
    f.run();

    // The bank keeps its def; the first variant in name order that fits wins, here by substitution.
    EXPECT_EQ(objects.m_banks[0].m_defIndex, (Core::ObjectDefIndex{"old", "", 3}));
    EXPECT_EQ(objects.m_visitables[0].m_defIndex, (Core::ObjectDefIndex{"a", "winter", 3}));
    EXPECT_EQ(objects.m_shrines[0].m_defIndex, (Core::ObjectDefIndex{"a", "winter", 3}));
    EXPECT_EQ(objects.m_dwellings[0].m_defIndex, (Core::ObjectDefIndex{"", "", 3}));

    // A mine is matched against its resource's mine defs; the error names the resource.
    f.ore.id                                = "ore";
    // The resource's own def would fit snow, so the error below can only come from matching
    // against minesDefs. The quoted pair is the mine's old variant and substitution.
    f.ore.objectDefs.m[""]                  = f.def({&f.snow});
    f.ore.minesDefs.m[""]                   = f.def({&f.grass});
    f.place(objects.m_mines, 0, "pit").m_id = &f.ore;
    EXPECT_EQ(errorOf([&] { f.run(); }), "Failed to replace 'ore' def ('pit','') for 'snow'");

    // A position outside the 4 x 2 map has no tile and so no zone to take a terrain from; the tile
    // lookup fails before any def is compared.
    objects.m_mines[0].m_pos = ZRPos(9, 9, 0);
    EXPECT_EQ(errorOf([&] { f.run(); }), "invalid unordered_map<K, T> key");
}

TEST(TemplateGuards, ObstaclesLeaveNoTileUnblocked)
{
    StageFixture         f;
    Core::LibraryTerrain terrain;
    // Columns 0 to 2 go to the first zone and 3 to 5 to the second.
    f.make(6, 4, {"z1", "z2"});
    for (size_t i : {0, 1})
        f.zone(i).m_terrain = &terrain;
    for (MapTile& tile : Peer::tiles(*f.processor).m_tiles)
        tile.m_zone = &f.zone(tile.m_pos.m_x < 3 ? 0 : 1);
    f.zone(0).m_tentativeBlocked.insert(f.at(1, 1));
    f.zone(1).m_tentativeBlocked.insert(f.at(4, 1));
    // Tentative blocks are only a wish: with nothing to put on them they are dropped without an
    // error, unlike the must-block tiles below.
    Peer::runStage(*f.processor, Peer::Stage::Obstacles);
    EXPECT_TRUE(f.zone(0).m_tentativeBlocked.empty());
    EXPECT_TRUE(f.zone(1).m_tentativeBlocked.empty());

    // Without obstacle records nothing covers the must-block tiles of the first zone.
    f.zone(0).m_needBeBlocked.insert(f.at(2, 1));
    f.zone(0).m_needBeBlocked.insert(f.at(0, 3));
    f.zone(1).m_needBeBlocked.insert(f.at(5, 1));
    f.log.str("");
    EXPECT_EQ(errorOf([&] { Peer::runStage(*f.processor, Peer::Stage::Obstacles); }), "Some block tiles are not set.");
    EXPECT_NE(f.log.str().find("        still require to be blocked: (2, 1, 0)\n"
                               "        still require to be blocked: (0, 3, 0)\n"),
        std::string::npos)
        << f.log.str();
    // The first zone's failure ends the stage, so the second zone's open tile is never reported.
    EXPECT_EQ(f.log.str().find("(5, 1, 0)"), std::string::npos);
}

}
}
