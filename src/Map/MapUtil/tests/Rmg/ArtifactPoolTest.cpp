/*
 * Checks three parts of reward placement with hand-made records: drawing artifacts from a pool,
 * turning rewards into score attributes, and packing several objects into one group on the map.
 * The pool tests fill the fixture, adjust the map or settings, then build the pool and compare the
 * scripted draws with the artifacts expected. The scoring tests call the estimate functions on
 * local records and compare whole maps, so an unexpected extra attribute fails them too. The group
 * test pushes objects that point into the same fixture, then reads back the group's id, guard,
 * mask and final map positions.
 */
#include "FakeGameDatabase.hpp"
#include "ScriptedRandomGenerator.hpp"

#include "Model/ZRMap.hpp"
#include "Model/ZRRngTemplate.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibrarySpell.hpp"
#include "Rmg/ArtifactPool.hpp"
#include "Rmg/RewardScore.hpp"
#include "Rmg/ZoneObjectGroup.hpp"

#include <gtest/gtest.h>

namespace Zarovia {
namespace {

using Attr = Core::ScoreAttr;

// Holds three artifacts worth 1000, 2000 and 3000, registered under the ids a, b and c. The tests
// compare results with the addresses of these array elements, so the fixture has to stay in place
// while a pool or group uses it.
struct PoolFixture {
    Testing::FakeGameDatabase        db;
    Testing::ScriptedRandomGenerator rng;
    ZRMap                            map;
    Core::LibraryArtifact            arts[3];
    ZRScoreSettings                  settings;
    Core::ArtifactFilter             all;

    PoolFixture()
    {
        const char* ids[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            arts[i].id    = ids[i];
            arts[i].value = 1000 * (i + 1);
            db.container<Core::LibraryArtifact>().add(ids[i], &arts[i]);
        }
        // The third artifact enters a pool only when the map lists it, which is why one test below
        // counts three artifacts and the other two.
        arts[2].isWaterContent     = true;
        arts[2].isEnabledByDefault = false;
        all.all                    = true;
        settings.m_score[Attr::ArtSupport];
    }
};

TEST(ArtifactPool, CyclesWithoutRepeatsAndTakesReturnsFirst)
{
    PoolFixture f;
    f.map.m_disabledArtifacts.m_data[&f.arts[2]] = false; // listed false: in the pool anyway
    ArtifactPool pool(f.map, f.db, f.rng);
    ASSERT_EQ(pool.m_all.size(), 3u);
    // Each number picks an index among the artifacts still left: 0 of a, b, c gives a, 0 of b, c
    // gives b, and 0 of c gives c. The round is then used up, so the fourth draw sees all three
    // again and index 1 gives b.
    f.rng.script = {0, 0, 0, 1};
    std::vector<std::string> drawn;
    AcceptableArtifact       first;
    for (int i = 0; i < 4; ++i) {
        AcceptableArtifact result = pool.make(f.all, f.all, false, f.settings);
        ASSERT_NE(result.artifact, nullptr);
        drawn.push_back(result.artifact->id);
        if (i == 0)
            first = result;
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"a", "b", "c", "b"}));
    first.onDiscard();
    f.rng.script = {0};
    EXPECT_EQ(pool.make(f.all, f.all, false, f.settings).artifact, &f.arts[0]);
}

TEST(ArtifactPool, ScoreCheckRefillsOnceThenGivesNothing)
{
    PoolFixture  f;
    ArtifactPool pool(f.map, f.db, f.rng);
    ASSERT_EQ(pool.m_all.size(), 2u); // water content without a listing stays out
    // Both pooled artifacts, worth 1000 and 2000, fall below this minimum, so nothing can pass
    // while the score check is on.
    f.settings.m_score[Attr::ArtSupport].m_minSingle = 5000;
    EXPECT_TRUE(pool.isEmpty(f.all, true, f.settings));
    EXPECT_EQ(pool.make(f.all, f.all, true, f.settings).artifact, nullptr);
    // The log spans the constructor, isEmpty and make together. Two calls in total show that a
    // hopeless make ends with a null artifact and does not keep drawing.
    EXPECT_EQ(f.rng.calls, (std::vector<std::string>{"gen 1", "gen 0"}));
    EXPECT_FALSE(pool.isEmpty(f.all, false, f.settings));

    Core::ArtifactFilter classes;
    classes.classes = {
        Core::ArtifactClass::Relic, Core::ArtifactClass::Treasure, Core::ArtifactClass::Major, Core::ArtifactClass::Minor};
    classes.notArtifacts = {&f.arts[0]};
    EXPECT_EQ(filterArtifacts(classes, pool.m_all).size(), 2u);
    // A default filter selects nothing; to let everything through, the flag set in the fixture is
    // needed.
    EXPECT_TRUE(filterArtifacts(Core::ArtifactFilter{}, pool.m_all).empty());
}

TEST(RewardScore, Estimates)
{
    Core::LibraryArtifact art;
    art.value = 700;
    art.tags  = {Core::ArtifactTag::Stats, Core::ArtifactTag::Control};
    std::map<Attr, int64_t> score;
    estimateArtScore(&art, score);
    // The Control tag receives the full 700 and is not halved for having Stats beside it.
    EXPECT_EQ(score, (std::map<Attr, int64_t>{{Attr::Control, 700}}));

    Core::LibrarySpell weak, strong;
    weak.value   = 300;
    strong.value = 500;
    strong.tags  = {Core::SpellTag::Control, Core::SpellTag::Offensive};
    std::map<Attr, int64_t> spells{{Attr::Gold, 1000}};
    estimateSpellListScore({&weak, &strong}, spells, true);
    // Only the stronger spell shows in the totals: gold grows from 1000 by 500, and SpellAny is
    // one and a half times 500. The value 300 is not added.
    EXPECT_EQ(spells, (std::map<Attr, int64_t>{{Attr::Gold, 1500}, {Attr::SpellAny, 750}}));
    std::map<Attr, int64_t> single;
    estimateSpellScore(&strong, single, false);
    EXPECT_EQ(single, (std::map<Attr, int64_t>{{Attr::SpellOffensive, 500}}));

    Core::LibraryResource wood;
    wood.pileSize = 2;
    wood.value    = 250;
    Core::Reward reward;
    reward.resources.data[&wood] = 7;
    reward.exp                   = 1000;
    // Seven wood make three whole piles of two, so 3 * 250 = 750 and the odd piece counts for
    // nothing. Experience is weighted by 1.25.
    EXPECT_EQ(estimateReward(reward, Attr::Army), (std::map<Attr, int64_t>{{Attr::Resource, 750}, {Attr::Experience, 1250}}));
    EXPECT_TRUE(estimateReward({}, Attr::Army).empty());
    wood.pileSize = 0;
    wood.id       = "wood";
    EXPECT_THROW(estimateReward(reward, Attr::Army), std::runtime_error);
}

TEST(ZoneObjectGroup, PushRulesAndLayout)
{
    PoolFixture f;
    auto        artifact = [&](int i, int64_t guard) {
        auto object           = std::make_shared<ObjectGenerator::ObjectArtifact>();
        object->m_obj.m_id    = &f.arts[i];
        object->m_obj.m_guard = guard;
        object->m_map         = &f.map;
        return object;
    };
    auto group = makeZoneObjectGroup(1000, 4);
    EXPECT_TRUE(group->tryPush(artifact(0, 2000))); // the first is taken whatever its guard
    // The group already carries 2000 against a limit of 1000, so even a guard of 1 is refused.
    EXPECT_FALSE(group->tryPush(artifact(1, 1)));
    EXPECT_FALSE(group->tryPush(std::make_shared<ObjectGenerator::ObjectBank>()));

    auto small = makeZoneObjectGroup(1000, 4);
    EXPECT_TRUE(small->tryPush(artifact(0, 100)));
    EXPECT_FALSE(small->tryPush(artifact(0, 100))); // same id
    EXPECT_TRUE(small->tryPush(artifact(1, 100)));
    EXPECT_TRUE(small->tryPush(artifact(2, 100)));
    auto pile   = std::make_shared<ObjectGenerator::ObjectResourcePile>();
    pile->m_map = &f.map;
    EXPECT_TRUE(small->tryPush(pile));
    EXPECT_FALSE(small->tryPush(artifact(2, 0))); // full
    EXPECT_EQ(small->getId(), "a+b+c+");
    EXPECT_EQ(small->getGuard(), 300);
    small->updateMask();
    // The four members fill a 2 x 2 block in push order, growing left and then up from the origin.
    // Placed at (5, 5), the second artifact lands on (4, 5) and the pile, pushed fourth, on (4,
    // 4).
    EXPECT_EQ(small->getVisitableMask(), (ZRPosSet{{0, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {-1, -1, 0}}));
    small->place(ZRPos(5, 5, 0));
    ASSERT_EQ(f.map.m_objects.m_artifacts.size(), 3u);
    EXPECT_EQ(f.map.m_objects.m_artifacts[1].m_pos, ZRPos(4, 5, 0));
    EXPECT_EQ(f.map.m_objects.m_resources[0].m_pos, ZRPos(4, 4, 0));
}

}
}
