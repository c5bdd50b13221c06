/*
 * Follows a zone's rewards from score targets to placed objects and guards. Generator tests fill
 * target groups from a small set of piles and compare the objects, the log and the exact sequence
 * of random draws, so a draw added or moved in the generator breaks them. Further tests cover the
 * steps around it: scaling, shrinking and rounding targets, choosing what share of them to ask for
 * from the free tiles, and marking the result on the map. The last fixture runs the real template
 * processor through its stages up to Rewards.
 */
#include "FixtureDatabase.hpp"
#include "RmgTestUtils.hpp"
#include "TemplateProcessorPeer.hpp"
#include "ScriptedRandomGenerator.hpp"
#include "TestUtils.hpp"

#include "Model/ZRMap.hpp"
#include "RandomGenerator.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryResource.hpp"
#include "Rmg/ObjectGenerator.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <vector>

namespace Zarovia {
namespace {

using namespace ObjectGenerator;
using Attr       = Core::ScoreAttr;
using ObjectType = ZRScoreSettings::ObjectType;
using Strings    = std::vector<std::string>;

// A zone whose only source is a gold pile worth 5 Gold, guarded by 200.
struct GeneratorFixture : ::testing::Test {
    const Core::IGameDatabase*       db = loadDatabase();
    ZRMap                            map;
    Testing::ScriptedRandomGenerator rng;
    std::ostringstream               log;
    ZRRngZone                        zone;

    // Static, so that the stage fixture further down can call it without a GeneratorFixture. The
    // capture lives until the return, so what loading logs is caught by it.
    static const Core::IGameDatabase* loadDatabase()
    {
        Testing::LogCapture quiet;
        return Testing::fixtureDatabase();
    }
    GeneratorFixture()
    {
        zone.m_generators.m_resources.m_isEnabled = true;
        // The first number is the amount, the last two are the pick weight and the guard. 500 gold
        // scores 5 Gold and 5 wood scores 1250 Resource. A group that asks for Gold alone draws
        // from a weight of 100, not 200, so the wood pile is not among its choices.
        zone.m_generators.m_resources.m_records   = {
              {"gold", RecordResourcePile{{500}, db->resources()->find("gold"), 100, 200}},
              {"wood", RecordResourcePile{{5}, db->resources()->find("sod.resource.wood"), 100, 50}},
        };
    }
    // Creates the group or reopens an existing one, and touches only the enabled flag and one
    // target; other fields keep what an earlier call set. Tests go on using the returned reference
    // after adding more groups, so the container has to keep references valid on insertion, as
    // std::map does.
    ZRScoreSettings& group(const std::string& name, Attr attr, int64_t target)
    {
        ZRScoreSettings& settings       = zone.m_scoreTargets[name];
        settings.m_isEnabled            = true;
        settings.m_score[attr].m_target = target;
        return settings;
    }
    // Builds a new Generator for each call, so no remainder passes from one call to the next. The
    // log and the recorded draws do add up over calls, and tests that call twice have to clear
    // them or read only the end.
    GeneratedObjectList generate(Core::IRandomGenerator& random)
    {
        return Generator(map, *db, random, log).generate(zone, nullptr, nullptr, db->terrains()->find("sod.terrain.grass"));
    }
    GeneratedObjectList generate() { return generate(rng); }
    std::string         errorOf(Core::IRandomGenerator& random)
    {
        try {
            generate(random);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    std::string    errorOf() { return errorOf(rng); }
    static Strings ids(const GeneratedObjectList& list)
    {
        Strings result;
        for (const GeneratedZoneObject& item : list.m_objects)
            result.push_back(item.m_object->getId() + "@" + item.m_targetName);
        return result;
    }
    // Every log line ends in a newline, and getline yields no extra empty line after the last one,
    // so the sizes checked below are true line counts.
    Strings logLines() const
    {
        Strings            result;
        std::istringstream in(log.str());
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }
};

TEST_F(GeneratorFixture, NoTargetsGiveNothing)
{
    const GeneratedObjectList list = generate();
    EXPECT_TRUE(list.m_objects.empty());
    EXPECT_TRUE(list.m_ids.empty());
    // Without any group not even the closing line with the total is written.
    EXPECT_EQ(log.str(), "");
    EXPECT_TRUE(rng.calls.empty());
}

TEST_F(GeneratorFixture, DrawOrderAndItemFields)
{
    ZRScoreSettings& gold  = group("gold", Attr::Gold, 10);
    gold.m_preferredHeats  = {4, 6, 8};
    gold.m_guardThreshold  = 200;
    // Zero switches the bundling of guards off, so the two piles stay separate items and no bundle
    // draws enter the script.
    zone.m_guardMinToGroup = 0;
    // The three zeros pick gold: 5, then 10, then 15, which is over the target of 10. The heat
    // draws 1 and 2 select 6 and 8 from the preferred list, 0 leaves the two items in order, and
    // 17 becomes the angle shared by the group.
    rng.script             = {0, 0, 0, 1, 2, 0, 17};

    const GeneratedObjectList list = generate();

    // Two piles accepted, the third overshoots and empties the factory; then one heat draw per
    // item, the shuffle of two items and the group angle.
    EXPECT_EQ(rng.calls, (Strings{"gen 99", "gen 99", "gen 99", "gen 2", "gen 2", "gen 1", "gen 359"}));
    ASSERT_EQ(list.m_objects.size(), 2u);
    EXPECT_EQ(list.m_ids, (Strings{"gold", "gold"}));
    // placementOrder -2 falls back to the preferred heat: heat 6 sorts before heat 8.
    const GeneratedZoneObject& first = list.m_objects[0];
    EXPECT_EQ(first.m_heat, 6);
    EXPECT_EQ(first.m_placementOrder, 6);
    EXPECT_EQ(list.m_objects[1].m_heat, 8);
    EXPECT_EQ(first.m_angle, 17);
    EXPECT_EQ(first.m_count, 2u);
    // The pile's guard of 200 equals the threshold, and reaching it is enough.
    EXPECT_TRUE(first.m_isGuarded);
    EXPECT_TRUE(first.m_isPickable);
    EXPECT_FALSE(first.m_isScatter);
    EXPECT_EQ(first.m_targetName, "gold");
    EXPECT_EQ(first.m_objectType, ObjectType::Segment);
    EXPECT_EQ(log.str(),
        "      gold generated: 2, (score={Gold=10} (sum=10)) unconsumed remain for next target: {} (sum=0)\n"
        "      Total generated:2, remainScore={} (sum=0)\n");
}

// The guard threshold falls as the user's mean guard percent rises: stronger guards make weaker
// objects worth a guard.
TEST_F(GeneratorFixture, GuardThresholdFollowsTheGuardPercent)
{
    struct Case {
        int32_t minPercent, maxPercent;
        int64_t threshold, scaled;
    };
    ZRRngUserSettings settings;
    // The result is threshold * 100 / mean percent, rounded down: 6000 * 100 / 173 = 3468. The
    // mean of 50 and 250 is 150, and swapped bounds give the same. A mean of 0 yields INT64_MAX,
    // so no guard can reach it in practice, and so does a threshold whose hundredfold does not fit
    // into 64 bits. A threshold of 0 stays 0.
    for (const Case& c : {Case{100, 100, 300, 300}, Case{150, 150, 300, 200}, Case{50, 250, 300, 200}, Case{250, 50, 300, 200},
             Case{173, 173, 6000, 3468}, Case{50, 50, 300, 600}, Case{0, 0, 300, INT64_MAX},
             Case{200, 200, INT64_MAX / 10, INT64_MAX}, Case{200, 200, 0, 0}}) {
        settings.m_difficulty.m_minGuardsPercent = c.minPercent;
        settings.m_difficulty.m_maxGuardsPercent = c.maxPercent;
        EXPECT_EQ(scaledGuardThreshold(c.threshold, settings), c.scaled) << c.minPercent << " " << c.maxPercent;
    }

    // A pile guarded by 200 under a threshold of 300 gets a guard tile only at 150 % and up.
    for (const auto& [percent, guarded] : {std::pair{100, false}, std::pair{150, true}}) {
        map.m_rngTemplate.m_userSettings.m_difficulty.m_minGuardsPercent = percent;
        map.m_rngTemplate.m_userSettings.m_difficulty.m_maxGuardsPercent = percent;
        // On the second round this reopens the same group. The target of 5 is met by one pile, so
        // its guard of 200 is compared with 300 at first and with 200 at 150 percent.
        ZRScoreSettings& gold                                            = group("gold", Attr::Gold, 5);
        gold.m_guardThreshold                                            = 300;
        zone.m_guardMinToGroup                                           = 0;
        const GeneratedObjectList list                                   = generate();
        ASSERT_EQ(list.m_objects.size(), 1u) << percent;
        EXPECT_EQ(list.m_objects[0].m_isGuarded, guarded) << percent;
    }
}

TEST_F(GeneratorFixture, GroupsRunInNameOrderAndDisabledOnesAreLogged)
{
    group("beta", Attr::Gold, 5).m_placementOrder   = 1;
    group("alpha", Attr::Gold, 5).m_placementOrder  = 9;
    group("gamma", Attr::Gold, 5).m_isEnabled       = false;
    // Excluding a generator that has nothing to do with the piles must leave the group's result as
    // it is.
    zone.m_scoreTargets["beta"].m_generatorsExclude = {"mines"};

    const GeneratedObjectList list = generate();

    const Strings lines = logLines();
    ASSERT_EQ(lines.size(), 4u);
    // rfind with position 0 can match at the start only, so this tests the prefix and leaves the
    // scores in the rest of the line open.
    EXPECT_EQ(lines[0].rfind("      alpha generated: 1", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("      beta generated: 1", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "      gamma is disabled;");
    // Final order follows placementOrder, not the group names.
    EXPECT_EQ(ids(list), (Strings{"gold@beta", "gold@alpha"}));
    EXPECT_EQ(list.m_objects[0].m_placementOrder, 1);
    // The disabled group draws nothing: a pick, a rejected pick and the angle per group.
    EXPECT_EQ(rng.calls.size(), 2u * 3u);
}

TEST_F(GeneratorFixture, GeneratorsExcludedOrNotIncludedMakeNothing)
{
    struct Case {
        Strings include, exclude;
        size_t  items;
    };
    // An empty include list admits every generator, a filled one only those it names, and the
    // exclude list removes from what is left.
    for (const Case& c :
        {Case{{}, {"mines"}, 1u}, Case{{}, {"resources"}, 0u}, Case{{"banks", "mines"}, {}, 0u}, Case{{"resources"}, {}, 1u}}) {
        zone.m_scoreTargets.clear();
        ZRScoreSettings& gold                    = group("g", Attr::Gold, 5);
        gold.m_generatorsInclude                 = {c.include.begin(), c.include.end()};
        gold.m_generatorsExclude                 = {c.exclude.begin(), c.exclude.end()};
        // The cases that make nothing leave all 5 Gold over. Allowing a remainder of 5 and
        // consuming it keeps generate() from throwing, so the item count can be checked.
        gold.m_score[Attr::Gold].m_consumeRemain = true;
        gold.m_score[Attr::Gold].m_maxRemain     = 5;
        EXPECT_EQ(generate().m_objects.size(), c.items);
    }
}

TEST_F(GeneratorFixture, RemainderIsCarriedAndAbsorbed)
{
    // 22 asked, 20 made: 2 go to the next group asking for Gold.
    ZRScoreSettings& first                = group("a", Attr::Gold, 22);
    first.m_score[Attr::Gold].m_maxRemain = 2;
    // The target of 8 grows by the 2 carried over to 10, which two piles fill exactly. Without the
    // carry one pile would leave 3 over, more than this group allows.
    group("b", Attr::Gold, 8);

    const GeneratedObjectList list = generate();

    EXPECT_EQ(ids(list).size(), 6u);
    const Strings lines = logLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "      a generated: 4, (score={Gold=20} (sum=20)) unconsumed remain for next target: {Gold=2} (sum=2)");
    EXPECT_EQ(lines[1], "      b generated: 2, (score={Gold=10} (sum=10)) unconsumed remain for next target: {} (sum=0)");
    EXPECT_EQ(lines[2], "      Total generated:6, remainScore={} (sum=0)");
}

TEST_F(GeneratorFixture, RemainderThatNoGroupTakesFails)
{
    ZRScoreSettings& first                = group("a", Attr::Gold, 22);
    first.m_score[Attr::Gold].m_maxRemain = 2;
    group("b", Attr::Resource, 1250);
    // Four gold piles and one wood pile are made, but group b asks for no Gold and so cannot take
    // the 2 left by group a. The closing line is logged before the error is thrown, which is why
    // the next check finds it.
    EXPECT_EQ(errorOf(), "Total remainder must be 0");
    EXPECT_EQ(logLines().back(), "      Total generated:5, remainScore={Gold=2} (sum=2)");

    // Consumed remainders go nowhere.
    log.str("");
    first.m_score[Attr::Gold].m_consumeRemain = true;
    EXPECT_EQ(errorOf(), "");
    EXPECT_EQ(logLines().back(), "      Total generated:5, remainScore={} (sum=0)");
}

TEST_F(GeneratorFixture, OvershootLowersTheNextTarget)
{
    // Nothing fits under -5; the -5 always passes and lowers the next Gold target from 10 to 5.
    group("a", Attr::Gold, -5);
    group("b", Attr::Gold, 10);
    const GeneratedObjectList list = generate();
    EXPECT_EQ(list.m_objects.size(), 1u);
    // The remainder is target minus made, -5 - 0 = -5, and as it is not above the default limit of
    // -1 it passes the check that a positive leftover would fail.
    EXPECT_EQ(logLines().at(0), "      a generated: 0, (score={} (sum=0)) unconsumed remain for next target: {Gold=-5} (sum=-5)");
    EXPECT_EQ(logLines().at(1), "      b generated: 1, (score={Gold=5} (sum=5)) unconsumed remain for next target: {} (sum=0)");
}

TEST_F(GeneratorFixture, LeftoverAboveMaxRemainFails)
{
    // Four piles make 20 of 22. The 2 left are above the default m_maxRemain of -1, so this group
    // fails by itself, before any later group or the closing line.
    group("a", Attr::Gold, 22);
    EXPECT_EQ(errorOf(), "Incorrect target scores. Make sure to create consume chains.");
    EXPECT_EQ(log.str(), "      a remainScore={Gold=2} (sum=2): for attr Gold max remain is -1, but 2 is generated.\n");
}

TEST_F(GeneratorFixture, ScatterItemsMustBePickable)
{
    zone.m_generators.m_visitables.m_isEnabled = true;
    // Both targets are far larger than one windmill is worth, so the object is accepted on its
    // score and the run gets as far as the check for pickable items. The include lists keep other
    // objects from being drawn.
    ZRScoreSettings& scatter                   = group("s", Attr::Gold, 100000);
    scatter.m_score[Attr::Resource].m_target   = 100000;
    scatter.m_objectType                       = ObjectType::SegmentScatter;
    scatter.m_objectIdInclude                  = {"sod.visitable.windmill"};
    scatter.m_generatorsInclude                = {"visitables"};
    EXPECT_EQ(errorOf(), "s: all items must be pickable, sod.visitable.windmill is not.");
}

TEST_F(GeneratorFixture, ScatterItemsAreNumberedWithoutAngle)
{
    ZRScoreSettings& scatter       = group("s", Attr::Gold, 15);
    scatter.m_objectType           = ObjectType::RoadScatter;
    // The piles' guard of 200 lies above this threshold, and yet the items come out unguarded.
    scatter.m_guardThreshold       = 0;
    const GeneratedObjectList list = generate();
    ASSERT_EQ(list.m_objects.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(list.m_objects[i].m_isScatter);
        EXPECT_FALSE(list.m_objects[i].m_isGuarded);
        EXPECT_EQ(list.m_objects[i].m_angle, -1);
        // The index runs through the final order from 0 to m_count - 1. Scatter items carry -1
        // instead of a group angle.
        EXPECT_EQ(list.m_objects[i].m_index, i);
        EXPECT_EQ(list.m_objects[i].m_count, 3u);
    }
}

TEST_F(GeneratorFixture, EndlessGroupHitsTheIterationLimit)
{
    // A pile worth nothing always fits.
    zone.m_generators.m_resources.m_records = {{"dust", RecordResourcePile{{0}, db->resources()->find("gold"), 100, 0}}};
    group("a", Attr::Gold, 5);
    EXPECT_EQ(errorOf(), "Iteration limit reached.");
    // A pile that never overshoots is never rejected, so the factory does not run empty. Each
    // round makes one draw, and the limit is the only thing that ends the loop.
    EXPECT_EQ(rng.calls.size(), Generator::s_iterationLimit);
}

TEST_F(GeneratorFixture, GuardsAreBundled)
{
    // Raised to the gold pile's guard so that all three piles reach m_guardMinToGroup of 150. Two
    // of them sum to 400, within the limit of 450, while three would be 600.
    zone.m_generators.m_resources.m_records["wood"].m_guard = 200;
    ZRScoreSettings& mixed                                  = group("g", Attr::Gold, 10);
    mixed.m_score[Attr::Resource].m_target                  = 1250;
    mixed.m_guardThreshold                                  = 100;
    mixed.m_guardMinToGroup                                 = 150;
    mixed.m_guardGroupLimit                                 = 450;
    // Made: wood, gold, gold (guard 200 each). A bundle takes 2 + 2 objects but refuses a second
    // pile of the same resource, so it splits wood+gold | gold. Every bundle creation draws
    // genSmall 101 and gen 2, one more after the last bundle.
    const GeneratedObjectList list = generate();
    ASSERT_EQ(list.m_objects.size(), 2u);
    EXPECT_EQ(list.m_ids, (Strings{"gold", "sod.resource.wood+gold"}));
    // Summed, so the check does not depend on the order of the bundles: no guard may be lost or
    // counted twice, 3 * 200 = 600.
    EXPECT_EQ(list.m_objects[0].m_object->getGuard() + list.m_objects[1].m_object->getGuard(), 600);
    // The first five draws are the picks: three piles that are kept and one overshoot for each of
    // the two entries. After the bundles come the shuffle of two items and the angle.
    const Strings tail(rng.calls.begin() + 5, rng.calls.end());
    EXPECT_EQ(tail, (Strings{"genSmall 101", "gen 2", "genSmall 101", "gen 2", "genSmall 101", "gen 2", "gen 1", "gen 359"}));
    // The logged count is taken after bundling, two items and not the three piles that were made.
    EXPECT_EQ(logLines().at(0).rfind("      g generated: 2,", 0), 0u);
}

TEST_F(GeneratorFixture, GroupGuardsKeepsOtherItemsFirst)
{
    // Builds an item by hand, past the generator's own choice of objects. The target name carries
    // the guard, so a test can tell which item ended up where.
    auto pile = [&](int64_t guard, ObjectType type = ObjectType::Segment) {
        auto object           = std::make_shared<ObjectResourcePile>();
        object->m_obj.m_id    = db->resources()->find("gold");
        object->m_obj.m_guard = guard;
        object->m_obj.m_score = {{Attr::Gold, 5}};
        GeneratedZoneObject item;
        item.m_object     = object;
        item.m_objectType = type;
        item.m_isGuarded  = true;
        item.m_isPickable = true;
        item.m_targetName = "t" + std::to_string(guard);
        return item;
    };
    const Generator generator(map, *db, rng, log);

    std::vector<GeneratedZoneObject> items{pile(300), pile(50), pile(300, ObjectType::TownMid1)};
    // Zero and negative values both turn the bundling off, leaving the list as it is and the
    // random sequence untouched.
    for (int64_t minToGroup : {0, -1}) {
        generator.groupGuards(1000, minToGroup, 0, items);
        EXPECT_EQ(items.size(), 3u);
        EXPECT_TRUE(rng.calls.empty());
    }

    // One candidate still makes a bundle, and the bundle after it is drawn too.
    generator.groupGuards(1000, 100, 0, items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].m_targetName, "t50");
    EXPECT_EQ(items[1].m_objectType, ObjectType::TownMid1);
    EXPECT_EQ(items[2].m_targetName, "t300");
    // A bundle of one object shows that object's plain id, without a plus sign.
    EXPECT_EQ(items[2].m_object->getId(), "gold");
    EXPECT_EQ(rng.calls, (Strings{"genSmall 101", "gen 2", "genSmall 101", "gen 2"}));

    // Pickables under the threshold are bundled all the same; a bundle is guarded when its summed
    // guard reaches the threshold (300 + 300), a lone one below it (300) is not.
    rng.calls.clear();
    std::vector<GeneratedZoneObject> cheap{pile(300), pile(300), pile(300)};
    for (auto& item : cheap)
        item.m_isGuarded = false;
    cheap[1].m_object = std::make_shared<ObjectResourcePile>(*std::static_pointer_cast<ObjectResourcePile>(cheap[1].m_object));
    std::static_pointer_cast<ObjectResourcePile>(cheap[1].m_object)->m_obj.m_id = db->resources()->find("wood");
    // The limit of 1000 would allow all three (900), but the third pile is gold again and a bundle
    // refuses the same resource twice. That is why the second pile was turned into wood: it can
    // join the first for 600, and the third starts a bundle of its own.
    generator.groupGuards(1000, 100, 500, cheap);
    ASSERT_EQ(cheap.size(), 2u);
    EXPECT_EQ(cheap[0].m_object->getGuard(), 600);
    EXPECT_TRUE(cheap[0].m_isGuarded);
    EXPECT_EQ(cheap[1].m_object->getGuard(), 300);
    EXPECT_FALSE(cheap[1].m_isGuarded);

    // No candidate: nothing drawn.
    rng.calls.clear();
    std::vector<GeneratedZoneObject> small{pile(50)};
    generator.groupGuards(1000, 100, 0, small);
    EXPECT_EQ(small.size(), 1u);
    EXPECT_TRUE(rng.calls.empty());

    // A candidate that no group takes.
    std::vector<GeneratedZoneObject> enclosed{pile(300)};
    auto                             pandora = std::make_shared<ObjectPandora>();
    pandora->m_obj.m_openPandora             = true;
    pandora->m_obj.m_guard                   = 300;
    enclosed[0].m_object                     = pandora;
    // EXPECT_THROW sees only the type of the exception. The inner try checks its message and
    // throws it on, so a wrong type and a wrong text both fail the test.
    EXPECT_THROW(
        {
            try {
                generator.groupGuards(1000, 100, 0, enclosed);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "sanity check failed: failed push to empty bundle.");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(GeneratorFixture, SameSeedGivesSameObjects)
{
    zone.m_generators.m_resources.m_records["wood2"] =
        RecordResourcePile{{10}, db->resources()->find("sod.resource.wood"), 300, 50};
    ZRScoreSettings& mixed             = group("m", Attr::Resource, 10000);
    mixed.m_score[Attr::Gold].m_target = 20;
    mixed.m_preferredHeats             = {1, 2, 3, 4};
    // Random picks seldom hit both targets exactly. A limit as high as the target, together with
    // consuming the rest, accepts whatever shortfall a seed produces, so no seed ends in a
    // remainder error.
    for (auto& [attr, settings] : mixed.m_score) {
        settings.m_maxRemain     = settings.m_target;
        settings.m_consumeRemain = true;
    }
    zone.m_scoreTargets["n"] = mixed;

    // A new generator is seeded for each run and the zone is not changed in between, so the seed
    // is the only input. Heat, index and angle are compared along with the ids, as each of them
    // could reveal a draw made in another order.
    auto run = [&](uint64_t seed) {
        Core::RandomGenerator random;
        random.setSeed(seed);
        const GeneratedObjectList list   = generate(random);
        Strings                   result = ids(list);
        for (const GeneratedZoneObject& item : list.m_objects)
            result.push_back(
                std::to_string(item.m_heat) + "/" + std::to_string(item.m_index) + "/" + std::to_string(item.m_angle));
        return result;
    };
    const Strings first = run(42);
    // Each object adds two strings, so more than four means at least three objects: enough for an
    // order to be compared.
    EXPECT_GT(first.size(), 4u);
    EXPECT_EQ(run(42), first);
}

namespace {

// A prepared placement whose segments are the grid's rows, `rows` of them each, all free.
RewardPlacementContext freeRowSegments(Testing::TileGrid& grid, int width, int rows, int segments)
{
    RewardPlacementContext prepared;
    prepared.m_segments.resize(size_t(segments));
    for (int s = 0; s < segments; ++s)
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < rows; ++y)
                prepared.m_segments[size_t(s)].m_free.insert(grid.at(x, s * rows + y));
    return prepared;
}

}

TEST(PlaceZoneRewards, AsksForWhatTheFreeTilesTake)
{
    Testing::TileGrid      grid(20, 10);
    TileZone               zone;
    RewardPlacementContext prepared = freeRowSegments(grid, 20, 5, 2);
    zone.m_id                       = "z";
    prepared.m_heatLimit            = 7;
    const int64_t freeTiles         = 200;
    // The tiles the rewards should fill. It is computed from the constant, so these cases survive
    // a change of the fill share as long as the divisions stay exact.
    const int64_t aim               = s_fillPerMille * freeTiles / 1000;

    struct Case {
        int64_t             need;      // per 1000 free tiles, as earlier zones measured it
        std::deque<int64_t> estimates; // of the draws in turn
        Strings             asked;     // the shares the draws ask for
        int64_t             measured;  // what the call tells the next zone
        std::string         log;
    };
    // Without a measure the zone draws all of its targets for the measure only (twice the aim here),
    // then half of them, which is placed whatever it needs; with one of twice the aim it draws half at
    // once, with one under the aim all. The measures are kept as a running mean.
    const std::string head  = "   --- generate : z --- \n";
    const int64_t     twice = 2 * aim * 1000 / freeTiles;
    const std::string first =
        "  Drew 1 objects needing " + std::to_string(2 * aim) + " tiles of 200 free for all of the targets\n";
    for (const Case& c : {
             // A measure is scaled back to the full targets before it is kept. The second draw
             // needs 3 * aim for half of them, thus 6 * aim for all, which is three times `twice`.
             // The mean of `twice` and 3 * `twice` is what the next zone gets.
             Case{0, {2 * aim, 3 * aim}, {"1000", "500"}, (twice + 3 * twice) / 2,
                 head + first + "  Asked for 50.0 % of the targets\ndraw 500\n"},
             Case{twice, {aim}, {"500"}, twice, head + "  Asked for 50.0 % of the targets\ndraw 500\n"},
             Case{twice / 4, {aim / 4}, {"1000"}, (twice / 4 + twice / 8) / 2,
                 head + "  Asked for 100.0 % of the targets\ndraw 1000\n"},
         }) {
        SCOPED_TRACE(c.log);
        std::deque<int64_t> estimates = c.estimates;
        Strings             asked;
        bool                whatFits = false;
        std::ostringstream  log;
        auto                generate = [&](int64_t perMille, std::ostream& lines) {
            asked.push_back(std::to_string(perMille));
            lines << "draw " << perMille << "\n";
            GeneratedObjectList list;
            list.m_objects.resize(1);
            return list;
        };
        // Every call takes the next estimate from the queue, so one measurement more than the case
        // lists would read from an empty deque.
        auto measure = [&](const GeneratedObjectList&) {
            const int64_t estimate = estimates.front();
            estimates.pop_front();
            return estimate;
        };
        auto place = [&](RewardPlacementContext& state, const GeneratedObjectList&, bool placeWhatFits) {
            EXPECT_EQ(state.m_heatLimit, 7); // a copy of the prepared state
            // The changed value has to come back in the returned state, while `prepared` keeps its
            // 7: the next case checks that again.
            state.m_heatLimit = 0;
            whatFits          = placeWhatFits;
            return true;
        };
        RewardNeed                   need{.m_shrunk = c.need};
        const RewardPlacementContext state = placeZoneRewards(zone, prepared, generate, measure, place, log, "  ", need);
        EXPECT_EQ(state.m_heatLimit, 0);
        EXPECT_TRUE(whatFits); // what does not fit is left out
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(need.m_shrunk, c.measured);
        // No target of this zone is compact, so the second measure stays at zero.
        EXPECT_EQ(need.m_compact, 0);
        EXPECT_EQ(log.str(), c.log); // only the placed draw keeps its lines
    }

    std::ostringstream log;
    RewardNeed         need;
    try {
        // A placement that returns false is an error even when it was allowed to leave objects
        // out. The empty draw measured at 0 tiles has to get this far too, without a division by
        // that need.
        placeZoneRewards(
            zone, prepared, [](int64_t, std::ostream&) { return GeneratedObjectList{}; },
            [](const GeneratedObjectList&) { return int64_t(0); },
            [](RewardPlacementContext&, const GeneratedObjectList&, bool) { return false; }, log, "  ", need);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to fit some objects into zone 'z'");
    }
}

TEST(PlaceZoneRewards, AsksForTheCompactTargetsInFull)
{
    Testing::TileGrid            grid(10, 10);
    TileZone                     zone;
    const RewardPlacementContext prepared                = freeRowSegments(grid, 10, 10, 1);
    zone.m_id                                            = "z";
    zone.m_rngZone.m_scoreTargets["band"].m_perFreeTiles = 1000;
    zone.m_rngZone.m_scoreTargets["boxes"]               = {.m_perFreeTiles = 1000, .m_compact = true};

    Strings asked, measured;
    auto    generate = [&](int64_t perMille, std::ostream&) {
        asked.push_back(std::to_string(perMille));
        GeneratedObjectList list;
        // Both draws return the same four objects whatever share is asked for, so the measured
        // names show purely how the list is split. A target name the zone does not know counts
        // with the shrunk ones.
        for (const char* name : {"band", "boxes", "band", "unknown"})
            list.m_objects.push_back({.m_targetName = name});
        return list;
    };
    // 30 tiles an object: the draft's shrunk targets need 90 of the 100 free tiles and the box 30, so
    // the others share the 50 of the aim's 80 that the box leaves.
    auto measure = [&](const GeneratedObjectList& objects) {
        std::string names;
        for (const GeneratedZoneObject& object : objects.m_objects)
            names += object.m_targetName + " ";
        measured.push_back(names);
        return int64_t(30 * objects.m_objects.size());
    };
    std::ostringstream log;
    RewardNeed         need;
    placeZoneRewards(
        zone, prepared, generate, measure, [](RewardPlacementContext&, const GeneratedObjectList&, bool) { return true; }, log,
        "  ", need);
    // The share for the second draw is (80 - 30) * 1000 / 90 = 555, rounded down. The number
    // relies on a fill share of 800 per mille, unlike the test before, which computes its aim.
    EXPECT_EQ(asked, (Strings{"1000", "555"}));
    // Each draw is measured in two parts, first the shrunk targets and then the compact ones,
    // because their needs are kept as separate means.
    EXPECT_EQ(measured, (Strings{"band band unknown ", "boxes ", "band band unknown ", "boxes "}));
    // The running means: 900 and 1621 per 1000 free tiles for the shrunk targets, 300 for the box.
    EXPECT_EQ(need.m_shrunk, (900 + 1621) / 2);
    EXPECT_EQ(need.m_compact, 300);
}

TEST(ZoneTargets, ScaledToTheFreeTilesAndShrunk)
{
    ZRRngZone        zone;
    ZRScoreSettings& band         = zone.m_scoreTargets["band"];
    band.m_perFreeTiles           = 1000;
    band.m_score[Attr::Gold]      = {.m_target = 3000, .m_maxRemain = 3000};
    band.m_score[Attr::Army]      = {.m_target = 500, .m_maxRemain = -1};
    ZRScoreSettings& mines        = zone.m_scoreTargets["mines"];
    mines.m_perZone               = true;
    mines.m_score[Attr::Resource] = {.m_target = 700, .m_maxRemain = 700};
    ZRScoreSettings& boxes        = zone.m_scoreTargets["boxes"];
    boxes.m_perFreeTiles          = 1000;
    boxes.m_compact               = true;
    boxes.m_score[Attr::Gold]     = {.m_target = 8000, .m_maxRemain = 8000};
    // Zones of compact targets need otherwise than zones of the same targets cut as the rest.
    ZRRngZone plain                         = zone;
    plain.m_scoreTargets["boxes"].m_compact = false;
    // The key has to tell the two zones apart, or the needs measured for one would be used for the
    // other.
    EXPECT_NE(targetsKey(plain), targetsKey(zone));

    // Targets are given per 1000 free tiles, so 3000 becomes 3000 * 250 / 1000 = 750, and the
    // allowed remainder shrinks with it. The Army target falls from 500 to 125. The values are
    // overwritten in place, so a second call scales what the first one left.
    scaleToFreeTiles(zone, 250);
    EXPECT_EQ(band.m_score[Attr::Gold].m_target, 750);
    EXPECT_EQ(band.m_score[Attr::Gold].m_maxRemain, 750);
    EXPECT_EQ(band.m_score[Attr::Army].m_maxRemain, -1);    // no room for a shortfall stays so
    EXPECT_EQ(mines.m_score[Attr::Resource].m_target, 700); // not per free tiles: as it was

    // 400 per mille of the scaled targets: 750 becomes 300 and 125 becomes 50.
    shrinkTargets(zone, 400);
    EXPECT_EQ(band.m_score[Attr::Gold].m_target, 300);
    EXPECT_EQ(band.m_score[Attr::Army].m_target, 50);
    EXPECT_EQ(mines.m_score[Attr::Resource].m_target, 700);
    // Compact targets are scaled to the free tiles, but a zone short of room asks for all of them.
    EXPECT_EQ(boxes.m_score[Attr::Gold].m_target, 2000);
    EXPECT_EQ(boxes.m_score[Attr::Gold].m_maxRemain, 2000);

    // A zone without free tiles asks for nothing; a target past what a product holds is refused.
    scaleToFreeTiles(zone, 0);
    EXPECT_EQ(band.m_score[Attr::Gold].m_target, 0);
    // Three times this value does not fit into 64 bits. It is set after the scaling to zero, which
    // would have wiped it.
    band.m_score[Attr::Gold].m_target = INT64_MAX / 2;
    EXPECT_THROW(scaleToFreeTiles(zone, 3), std::runtime_error);
}

}

TEST(RewardsDebugTiles, TwoMarksPerPlacedObject)
{
    Testing::TileGrid grid(4, 4);
    TileZone          zone;
    zone.m_rngZone.m_maxHeat = 6;
    RewardPlacementContext state;
    state.m_items.resize(2);
    state.m_items[0].m_anchor     = grid.at(2, 3);
    state.m_items[0].m_heat       = 3;
    state.m_items[0].m_placedHeat = -1;
    state.m_segments.resize(2);
    // Only the first item belongs to a segment. The second item and the empty first segment must
    // add no marks, which leaves two new tiles.
    state.m_segments[1].m_items = {&state.m_items[0]};
    ZRMap map;
    // One tile is there already; new marks are appended behind it and do not replace it.
    map.m_debugTiles.resize(1);

    addRewardsDebugTiles(map, zone, state);

    ZRDebugTile requested;
    requested.m_pos         = ZRPos(2, 3, 0);
    // The colour is the heat plus one: 3 gives 4 for the requested heat, and the placed heat of -1
    // gives 0. The palette is the zone's m_maxHeat of 6.
    requested.m_penColor    = 4;
    requested.m_penAlpha    = 120;
    requested.m_penPalette  = 6;
    requested.m_shape       = 1;
    requested.m_shapeRadius = 4;
    ZRDebugTile placed      = requested;
    placed.m_penColor       = 0;
    placed.m_shapeRadius    = 1;
    EXPECT_EQ(map.m_debugTiles, (std::vector<ZRDebugTile>{ZRDebugTile{}, requested, placed}));
}

// Two zones taken through the stages before Rewards; zone a asks for three guarded gold piles.
struct RewardsStageFixture : ::testing::Test {
    using Peer  = ZRTemplateProcessorPeer;
    using Stage = ZRTemplateProcessor::Stage;

    const Core::IGameDatabase* db = GeneratorFixture::loadDatabase();
    ZRMap                      map;
    Core::RandomGenerator      rng;
    std::ostringstream         log;
    size_t                     blockedBefore = 0;

    RewardsStageFixture()
    {
        map.m_database         = db;
        map.m_tileMap.m_width  = 40;
        map.m_tileMap.m_height = 20;
        map.m_tileMap.m_depth  = 1;
        // Has to follow the three dimensions, as it sizes the tile map from them.
        map.m_tileMap.updateSize();
        ZRRngTemplate& rngTemplate = map.m_rngTemplate;
        for (const char* id : {"a", "b"}) {
            ZRRngZone& zone        = rngTemplate.m_zones[id];
            zone.m_terrain         = db->terrains()->find("sod.terrain.grass");
            zone.m_centerAvg       = ZRPos(id[0] == 'a' ? 10 : 30, 10, 0);
            zone.m_segmentAreaSize = 60;
        }
        ZRRngZone& a                           = rngTemplate.m_zones["a"];
        // Set on the zone, not on the group. The piles' guard of 200 lies above it, so each of the
        // three piles gets a guard.
        a.m_guardThreshold                     = 100;
        a.m_generators.m_resources.m_isEnabled = true;
        a.m_generators.m_resources.m_records   = {{"gold", RecordResourcePile{{500}, db->resources()->find("gold"), 100, 200}}};
        ZRScoreSettings& gold                  = a.m_scoreTargets["gold"];
        gold.m_isEnabled                       = true;
        // Three piles of 5 Gold meet the target exactly, so no remainder is left that would make
        // the stage fail. Zone b gets no targets at all.
        gold.m_score[Attr::Gold].m_target      = 15;
        rngTemplate.m_connections["ab"]        = ZRRngConnection{"a", "b", {{"p", ZRRngConnectionPath{}}}};
        rng.setSeed(7);
    }
    // Everything up to the heat map, then the Rewards stage.
    void runRewards(ZRTemplateProcessor& processor)
    {
        Peer::initZones(processor, 40, 20, {ZRPos(10, 10, 0), ZRPos(30, 10, 0)});
        // Fills in by hand what the stages below read from a zone: its template settings, terrain,
        // relative area and a road type for the levels from -1 to 4.
        for (TileZone& zone : Peer::zones(processor)) {
            zone.m_rngZone      = map.m_rngTemplate.m_zones.at(zone.m_id);
            zone.m_terrain      = zone.m_rngZone.m_terrain;
            zone.m_relativeArea = 100;
            for (int level = -1; level <= 4; ++level)
                zone.m_roadLevelTypes[level] = RoadType::Dirt;
        }
        // The stages build on each other's results, so this order has to match the processor's. A
        // stage left out would leave Rewards without its segments, roads or heat.
        for (Stage stage : {Stage::ZoneCenterPlacement, Stage::ZoneTilesInitial, Stage::BorderRoads, Stage::CellSegmentation,
                 Stage::RoadsPlacement, Stage::SegmentationRefinement, Stage::HeatMap})
            Peer::runStage(processor, stage);
        log.str("");
        // Taken after the heat map and right before Rewards, so that a later growth of the set can
        // only come from the Rewards stage. The log is emptied at the same point for the same
        // reason.
        blockedBefore = Peer::zones(processor)[0].m_needBeBlocked.size();
        Peer::runStage(processor, Stage::Rewards);
    }
};

TEST_F(RewardsStageFixture, PlacesObjectsAndHandsOverTheirGuards)
{
    ZRTemplateProcessor processor(map, &rng, log, "", "Rewards", "", 1000, false);
    runRewards(processor);
    const std::string text = log.str();

    EXPECT_EQ(map.m_objects.m_resources.size(), 3u);
    std::vector<ZRTemplateProcessor::Guard>& guards = Peer::guards(processor);
    size_t                                   reward = 0;
    for (const ZRTemplateProcessor::Guard& guard : guards) {
        // The list also holds the guards that earlier stages put on roads, so the reward guards
        // are told apart by their flag before they are counted.
        if (!guard.m_isRewardGuard)
            continue;
        ++reward;
        EXPECT_EQ(guard.m_zone, &Peer::zones(processor)[0]);
        EXPECT_EQ(guard.m_generationId, "gold");
    }
    EXPECT_EQ(reward, 3u); // one per pile, after the road guards
    EXPECT_TRUE(guards.back().m_isRewardGuard);
    // The rings around the guarded piles must end up under obstacles.
    EXPECT_GT(Peer::zones(processor)[0].m_needBeBlocked.size(), blockedBefore);
    // Two marks for each of the three piles, one for the requested heat and one for the placed
    // one.
    EXPECT_EQ(map.m_debugTiles.size(), 6u) << text;
    EXPECT_EQ(text.rfind("        RNG TEST A:", 0), 0u) << text;
    EXPECT_NE(text.find("        armyPercent=100, goldPercent=100\n"), std::string::npos);
    EXPECT_NE(text.find("         --- generate : a --- \n"), std::string::npos);
    // A zone without targets still gets its heading in the log but skips the generation.
    EXPECT_EQ(text.find(" --- generate : b"), std::string::npos);
    EXPECT_NE(text.find("\n        RNG TEST B:"), std::string::npos);
}

TEST_F(RewardsStageFixture, FilteredOutZoneIsSkipped)
{
    // The "b" limits the stage to that zone. Only zone a has targets, so nothing may be placed,
    // marked or generated, although the stages before it ran for both.
    ZRTemplateProcessor processor(map, &rng, log, "", "", "b", 1000, false);
    runRewards(processor);
    EXPECT_TRUE(map.m_objects.m_resources.empty());
    EXPECT_TRUE(map.m_debugTiles.empty());
    EXPECT_EQ(log.str().find(" --- generate : "), std::string::npos);
}

TEST(RoundToWholeUnits, FractionsBecomeAWholeUnitByChance)
{
    struct Case {
        int64_t              target;
        std::deque<uint64_t> script; // the zone's one draw in [0, 999999]
        int64_t              rounded;
        Strings              calls;
    };
    // Unit 1000: 2300 is two units and one more when the draw lies at 700000 or above (a chance of 0.3).
    for (const Case& c : {
             Case{2300, {700000}, 3000, {"gen 999999"}}, Case{2300, {699999}, 2000, {"gen 999999"}},
             Case{400, {999999}, 1000, {"gen 999999"}}, Case{400, {0}, 0, {"gen 999999"}},
             Case{3000, {}, 3000, {}}, // no fraction, no draw
         }) {
        SCOPED_TRACE(std::to_string(c.target));
        ZRRngZone zone;
        zone.m_scoreTargets["boxes"].m_wholeUnit         = 1000;
        zone.m_scoreTargets["boxes"].m_score[Attr::Gold] = {.m_target = c.target, .m_maxRemain = c.target};
        zone.m_scoreTargets["band"].m_score[Attr::Gold]  = {.m_target = 2300, .m_maxRemain = 2300};
        Testing::ScriptedRandomGenerator rng;
        rng.script = c.script;
        // The allowed remainder moves together with the target. Otherwise a target rounded down
        // could keep a limit larger than itself.
        ObjectGenerator::roundToWholeUnits(zone, rng);
        EXPECT_EQ(zone.m_scoreTargets["boxes"].m_score[Attr::Gold].m_target, c.rounded);
        EXPECT_EQ(zone.m_scoreTargets["boxes"].m_score[Attr::Gold].m_maxRemain, c.rounded);
        EXPECT_EQ(zone.m_scoreTargets["band"].m_score[Attr::Gold].m_target, 2300); // without a unit: as it was
        EXPECT_EQ(rng.calls, c.calls);
    }

    // An attribute's own unit wins over its group's, and the fractions share the draw in attribute
    // order: Gold 1200 in units of 500 (0.4 over), then Resource 1200 in units of 1000 (0.2 over).
    // Gold rounds up from the draw 0.6 on, Resource for draws from 0.4 to under 0.6: at most one of
    // them, as their fractions sum to under one.
    struct Pair {
        uint64_t draw;
        int64_t  gold, resource;
    };
    // The draws sit on both sides of each border. Gold goes from 1000 to 1500 in 0.4 of the cases
    // and Resource from 1000 to 2000 in 0.2 of them, so on average both keep their 1200: 1000 +
    // 0.4 * 500 and 1000 + 0.2 * 1000.
    for (const Pair& p :
        {Pair{399999, 1000, 1000}, Pair{400000, 1000, 2000}, Pair{599999, 1000, 2000}, Pair{600000, 1500, 1000}}) {
        SCOPED_TRACE(p.draw);
        ZRRngZone        zone;
        ZRScoreSettings& band        = zone.m_scoreTargets["band"];
        band.m_wholeUnit             = 1000;
        band.m_score[Attr::Gold]     = {.m_target = 1200, .m_maxRemain = 1200, .m_wholeUnit = 500};
        band.m_score[Attr::Resource] = {.m_target = 1200, .m_maxRemain = 1200};
        Testing::ScriptedRandomGenerator rng;
        rng.script = {p.draw};
        ObjectGenerator::roundToWholeUnits(zone, rng);
        EXPECT_EQ(band.m_score[Attr::Gold].m_target, p.gold);
        EXPECT_EQ(band.m_score[Attr::Resource].m_target, p.resource);
        EXPECT_EQ(band.m_score[Attr::Resource].m_maxRemain, p.resource);
        // One draw serves the whole zone, however many attributes have a fraction.
        EXPECT_EQ(rng.calls, (Strings{"gen 999999"}));
    }
}

}
