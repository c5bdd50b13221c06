/*
 * Pins the bookkeeping by which a factory picks weighted entries and keeps or refuses what they
 * make. The RecordPool tests drive the pool by hand: entries are added, refresh() builds the pick
 * index, and accept() or reject() then changes which entries still count. The ObjectFactory tests
 * go through a factory with a fixed score per entry, so the number passed as rngFreq decides the
 * outcome without a random generator. Weights and attempts carry over between the calls of a test,
 * so the order of its calls matters.
 */
#include "ScriptedRandomGenerator.hpp"

#include "Model/ZRMap.hpp"
#include "Rmg/ObjectFactory.hpp"

#include <gtest/gtest.h>

namespace Zarovia {
namespace {

using ObjectGenerator::RecordPool;
using Attr = Core::ScoreAttr;

// A factory over fixed scores; every made object is a resource pile with the entry's score.
class FixedScoreFactory : public ObjectGenerator::AbstractFactory<int, ZoneObjectScore> {
public:
    FixedScoreFactory(ZRMap& map, const ZRScoreSettings& settings)
        : AbstractFactory(map, settings, "target", nullptr, nullptr)
    { }

    // Refreshes after every entry, so the new weight counts at once. Entries are numbered in the
    // order they are added, which is the index that picks and m_records use below.
    void add(ZoneObjectScore score, int64_t frequency, int64_t attempts, int32_t minZone = -1, int32_t maxZone = -1)
    {
        addEntry(std::move(score), frequency, attempts, minZone, maxZone);
        m_pool.refresh();
    }

    IZoneObjectPtr make(size_t rngFreq) override
    {
        if (m_failMake)
            return nullptr;
        const size_t index = m_pool.pick(rngFreq);
        auto         obj   = std::make_shared<ObjectGenerator::ObjectResourcePile>();
        prepare(*obj, index);
        installAccept(*obj, index);
        obj->m_obj.m_score = m_payloads[index];
        m_lastSettings     = {};
        return obj;
    }
    IZoneObjectPtr makeWithScore(size_t rngFreq, const ZRScoreSettings& settings) override
    {
        m_lastSettings = settings;
        return make(rngFreq);
    }

    ZRScoreSettings m_lastSettings;
    bool            m_failMake = false;
};

// Attributes that are not listed get no key in m_score at all, which differs from a listed one
// with -1, the value for no upper bound.
ZRScoreSettings settingsFor(std::initializer_list<std::pair<Attr, int64_t>> maxSingles)
{
    ZRScoreSettings settings;
    for (auto [attr, maxSingle] : maxSingles)
        settings.m_score[attr].m_maxSingle = maxSingle;
    return settings;
}

TEST(RecordPool, WeightedPickAndMinZoneWeight)
{
    RecordPool pool;
    pool.add(1, 1);
    pool.add(1, 1);
    pool.add(1, 1);
    pool.add(0, 1); // weight 0 stays out
    // Short of its minZone of 2, this entry weighs 1000000 instead of 5, so it fills the slots 3
    // to 1000002 behind the three entries of weight 1.
    pool.add(5, 1, 2);
    pool.refresh();
    EXPECT_EQ(pool.m_totalFreq, 3u + 1000000u);
    EXPECT_EQ(pool.m_active, 4u);
    EXPECT_EQ(pool.pick(0), 0u);
    EXPECT_EQ(pool.pick(1), 1u);
    EXPECT_EQ(pool.pick(2), 2u);
    EXPECT_EQ(pool.pick(3), 4u);
    EXPECT_EQ(pool.pick(1000002), 4u);
    EXPECT_THROW(pool.pick(1000003), std::out_of_range);

    // Two acceptances reach minZone; the weight changes only with the next refresh.
    pool.accept(4);
    pool.accept(4);
    EXPECT_EQ(pool.m_totalFreq, 1000003u);
    // With one attempt only, this reject disables entry 0 and rebuilds the index. The rebuild also
    // drops entry 4 to its plain weight: 1 + 1 + 5 = 7.
    pool.reject(0);
    EXPECT_EQ(pool.m_totalFreq, 2u + 5u);
    EXPECT_EQ(pool.m_active, 3u);
}

TEST(RecordPool, AttemptsAndMaxZoneDisable)
{
    for (int64_t attempts : {1, 3, 9}) {
        RecordPool pool;
        pool.add(10, attempts);
        pool.refresh();
        // The first attempts - 1 rejects leave the weight alone; the last one takes the entry out.
        for (int64_t i = 1; i < attempts; ++i) {
            pool.reject(0);
            EXPECT_EQ(pool.m_totalFreq, 10u) << attempts;
        }
        pool.reject(0);
        EXPECT_EQ(pool.m_totalFreq, 0u) << attempts;
        EXPECT_FALSE(pool.m_records[0].enabled);
    }
    RecordPool pool;
    pool.add(10, 1, -1, 1);
    pool.add(7, 1);
    pool.refresh();
    // Reaching maxZone disables the entry inside accept(), with no refresh() by the caller. Entry
    // 1 then starts at slot 0.
    pool.accept(0);
    EXPECT_EQ(pool.m_totalFreq, 7u);
    EXPECT_EQ(pool.m_freqIndex, (std::vector<std::pair<size_t, size_t>>{{0, 1}}));
}

TEST(RecordPool, NegativeFrequencyKeepsTheEntryOut)
{
    RecordPool pool;
    pool.add(-5, 1);
    pool.add(4, 1);
    pool.refresh();
    EXPECT_EQ(pool.m_totalFreq, 4u);
    EXPECT_EQ(pool.pick(0), 1u);
}

TEST(ObjectFactory, NarrowingToTheRemainingRoom)
{
    ZRScoreSettings settings = settingsFor({{Attr::Gold, -1}, {Attr::Army, 500}, {Attr::Resource, 700}});
    // Gold is full (1000 of 1000) and drops out, Army has 1000 - 700 = 300 left, which is below
    // its 500, and Resource has no current score and keeps 700. Experience is in no setting and is
    // passed over.
    const auto      narrowed = ObjectGenerator::narrowScoreSettings(
             settings, {{Attr::Gold, 1000}, {Attr::Army, 700}, {Attr::Experience, 5}}, {{Attr::Gold, 1000}, {Attr::Army, 1000}});
    EXPECT_FALSE(narrowed.m_score.contains(Attr::Gold));
    EXPECT_EQ(narrowed.m_score.at(Attr::Army).m_maxSingle, 300);
    EXPECT_EQ(narrowed.m_score.at(Attr::Resource).m_maxSingle, 700);

    // The room of 1000 - 100 = 900 exceeds the limit of 700, so the limit stands: narrowing can
    // lower a bound but does not raise it.
    const auto unbounded = ObjectGenerator::narrowScoreSettings(settings, {{Attr::Resource, 100}}, {{Attr::Resource, 1000}});
    EXPECT_EQ(unbounded.m_score.at(Attr::Gold).m_maxSingle, -1);
    EXPECT_EQ(unbounded.m_score.at(Attr::Resource).m_maxSingle, 700);

    try {
        // Army is limited and already has a score, so its target is looked up, and a missing
        // target throws.
        ObjectGenerator::narrowScoreSettings(settings, {{Attr::Army, 1}}, {{Attr::Gold, 10}});
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
}

TEST(ObjectFactory, ScoreLimitsKeepOrRejectObjects)
{
    ZRMap             map;
    FixedScoreFactory factory(map, settingsFor({{Attr::Gold, -1}}));
    factory.add({{Attr::Gold, 1}}, 1, 1);
    factory.add({{Attr::Army, 10}}, 1, 2);
    factory.add({{Attr::Gold, 400}}, 1, 1);

    // No room left for Gold: Gold leaves the narrowed settings and the object is rejected at the end.
    ZoneObjectScore current{{Attr::Gold, 1000}};
    // Slot 0 is the Gold 1 entry, and 1000 + 1 overshoots. Its single attempt is spent, leaving a
    // total weight of 2.
    EXPECT_EQ(factory.makeWithinScoreLimits(0, current, {{Attr::Gold, 1000}, {Attr::Army, 100}}), nullptr);
    EXPECT_FALSE(factory.m_lastSettings.m_score.contains(Attr::Gold));
    EXPECT_EQ(current, (ZoneObjectScore{{Attr::Gold, 1000}}));
    EXPECT_EQ(factory.totalFreq(), 2u);

    // An attribute outside the target is rejected even with room elsewhere; one attempt is left.
    ZoneObjectScore fresh;
    // Slot 0 now belongs to the Army entry, as the disabled one no longer takes a slot.
    EXPECT_EQ(factory.makeWithinScoreLimits(0, fresh, {{Attr::Gold, 1000}}), nullptr);
    EXPECT_EQ(factory.totalFreq(), 2u);
    EXPECT_TRUE(fresh.empty());

    // Slot 1 is the Gold 400 entry; keeping the object adds its score to the running sum.
    IZoneObjectPtr kept = factory.makeWithinScoreLimits(1, fresh, {{Attr::Gold, 1000}});
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(fresh, (ZoneObjectScore{{Attr::Gold, 400}}));
    EXPECT_EQ(factory.m_pool.m_records[2].picked, 1);
    EXPECT_EQ(kept->getId(), "");
}

TEST(ObjectFactory, EmptyScoreAndFailedMake)
{
    ZRMap             map;
    FixedScoreFactory factory(map, settingsFor({}));
    factory.add({}, 1, 1);
    ZoneObjectScore current;
    try {
        factory.makeWithinScoreLimits(0, current, {});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Object '' has no score!");
    }
    EXPECT_EQ(factory.totalFreq(), 1u); // no bookkeeping

    factory.m_failMake = true;
    EXPECT_EQ(factory.makeWithinScoreLimits(0, current, {}), nullptr);
    try {
        // The qualified call bypasses the override in FixedScoreFactory. The base version throws
        // on a failed make, whereas makeWithinScoreLimits above hands the null on.
        factory.AbstractFactory::makeWithScore(0, {});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Object factory failed to make an object!");
    }
}

TEST(ObjectFactory, ShuffleDrawsUntilOneIsLeft)
{
    Testing::ScriptedRandomGenerator rng;
    // Each draw takes an element from those left, which keep their order: index 2 of 10 20 30 40
    // is 30, index 0 of 10 20 40 is 10, index 1 of 20 40 is 40, and 20 remains.
    rng.script = {2, 0, 1};
    std::vector<int> list{10, 20, 30, 40};
    ObjectGenerator::shuffle(list, rng);
    EXPECT_EQ(list, (std::vector<int>{30, 10, 40, 20}));
    EXPECT_EQ(rng.calls, (std::vector<std::string>{"gen 3", "gen 2", "gen 1"}));

    rng.calls.clear();
    std::vector<int> single{5}, empty;
    ObjectGenerator::shuffle(single, rng);
    ObjectGenerator::shuffle(empty, rng);
    EXPECT_EQ(single, std::vector<int>{5});
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(rng.calls.empty());
}

}
}
