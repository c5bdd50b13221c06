#include "AdventureEstimationFixture.hpp"

#include "Rules/GeneralEstimation.hpp"
#include "LoggerBackend.hpp"
#include "RandomGenerator.hpp"

#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia::Core;
using Zarovia::Testing::AdventureWorld;
using Zarovia::Testing::LogCapture;
using Handler = LibrarySecondarySkill::HandlerType;
using P       = HeroPrimaryParamType;

namespace {

struct LevelUpWorld : AdventureWorld {
    LibrarySecondarySkill* wisdom  = skill("wisdom", Handler::Wisdom);
    LibrarySecondarySkill* offense = skill("offense", Handler::Stat);
    LibrarySecondarySkill* archery = skill("archery", Handler::Stat);
    LibrarySecondarySkill* fire    = skill("fireMagic", Handler::School);

    LevelUpWorld()
    {
        for (LibraryFactionHeroClass* heroClass : {&castle.warriorClass, &castle.mageClass}) {
            heroClass->skills            = {{wisdom, 4}, {offense, 4}, {archery, 4}, {fire, 4}};
            heroClass->lowLevelIncrease  = {{P::Attack, 30}, {P::Defense, 30}, {P::SpellPower, 20}, {P::Intelligence, 20}};
            heroClass->highLevelIncrease = {{P::SpellPower, 1}};
        }
    }

    // Estimates the hero (which prepares the level-up) with the experience of its next level.
    AdventureHero prepared(AdventureHero hero) const
    {
        hero.experience = GeneralEstimation::getExperienceForLevel(hero.level + 1);
        AdventureArmy army;
        army.hero = std::move(hero);
        AdventureEstimation(&db).calculateArmy(army, nullptr);
        return army.hero;
    }

    AdventureEstimation::LevelUpResult levelUp(AdventureHero& hero, uint64_t seed = 7) const
    {
        RandomGenerator rng;
        rng.setSeed(seed);
        return AdventureEstimation(&db).calculateHeroLevelUp(hero, rng);
    }

    std::vector<HeroSkill> eightSkills(int32_t level)
    {
        std::vector<HeroSkill> result;
        for (int i = 0; i < 8; ++i) {
            auto* s                       = skill("extra" + std::to_string(i), Handler::Stat);
            castle.warriorClass.skills[s] = 1;
            result.push_back({s, level});
        }
        return result;
    }
};

} // namespace

TEST(AdventureLevelUp, NotDueLeavesHeroUnchanged)
{
    LevelUpWorld  world;
    AdventureHero hero = world.prepared(world.hero(nullptr, 4));
    hero.experience -= 1;
    const AdventureHero before = hero;
    const auto          result = world.levelUp(hero);
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.newLevel, 0);
    EXPECT_TRUE(result.choices.empty());
    EXPECT_EQ(hero.level, before.level);
    EXPECT_EQ(hero.primary, before.primary);
}

TEST(AdventureLevelUp, WisdomGuarantee)
{
    struct Case {
        int32_t counter;
        bool    forced;
    };
    for (const Case& c : {Case{5, true}, Case{4, false}}) {
        LevelUpWorld  world;
        AdventureHero hero         = world.hero();
        hero.levelupsWithoutWisdom = c.counter;
        hero.levelupsWithoutSchool = 0;
        hero                       = world.prepared(hero);
        EXPECT_EQ(hero.estimated.levelupWisdom.forceNew, c.forced);
        EXPECT_EQ(hero.estimated.levelupWisdom.period, 6);
        EXPECT_TRUE(hero.estimated.levelupWisdom.possible);
        if (!c.forced) {
            EXPECT_TRUE(hero.estimated.levelupNewSkills.forced.empty());
            continue;
        }
        const auto result = world.levelUp(hero);
        ASSERT_TRUE(result.valid);
        ASSERT_EQ(result.choices.size(), 2u);
        EXPECT_EQ(result.choices[0], world.wisdom);
        EXPECT_NE(result.choices[1], world.wisdom);
        EXPECT_EQ(result.choiceLevels, (std::vector<int32_t>{0, 0}));
        EXPECT_EQ(hero.levelupsWithoutWisdom, 0);
    }
}

TEST(AdventureLevelUp, EightSkills)
{
    {
        LevelUpWorld  world;
        LogCapture    log(6);
        AdventureHero hero             = world.hero();
        hero.secSkills                 = world.eightSkills(2);
        hero                           = world.prepared(hero);
        const HeroPrimaryParams before = hero.primary;
        const auto              result = world.levelUp(hero);
        ASSERT_TRUE(result.valid);
        EXPECT_TRUE(result.choices.empty());
        EXPECT_EQ(result.newLevel, 2);
        EXPECT_EQ(hero.level, 2);
        EXPECT_NE(hero.primary, before);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text,
            "Hero knight levelup to 2. Choices:possibleNew: 0, possibleUpgrade:0, total non-upgraded skills:0");
    }
    {
        LevelUpWorld  world;
        AdventureHero hero      = world.hero();
        hero.secSkills          = world.eightSkills(2);
        hero.secSkills[2].level = 0;
        hero.secSkills[5].level = 1;
        hero                    = world.prepared(hero);
        EXPECT_EQ(hero.estimated.levelupUnupgradedSkills, 2);
        const auto                                    result = world.levelUp(hero);
        const std::set<LibrarySecondarySkillConstPtr> offered(result.choices.begin(), result.choices.end());
        EXPECT_EQ(offered, (std::set<LibrarySecondarySkillConstPtr>{hero.secSkills[2].skill, hero.secSkills[5].skill}));
        for (size_t i = 0; i < result.choices.size(); ++i)
            EXPECT_EQ(result.choiceLevels[i], result.choices[i] == hero.secSkills[2].skill ? 1 : 2);
    }
}

TEST(AdventureLevelUp, ZeroWeights)
{
    struct Case {
        int  candidates;
        bool offered;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        LevelUpWorld world;
        world.castle.warriorClass.skills = {{world.offense, 0}};
        if (c.candidates == 2)
            world.castle.warriorClass.skills[world.archery] = 0;
        AdventureHero hero   = world.prepared(world.hero());
        const auto    result = world.levelUp(hero);
        EXPECT_EQ(result.choices.size(), c.offered ? 1u : 0u) << c.candidates;
    }
}

TEST(AdventureLevelUp, LogTextAndPrimaryPoint)
{
    LevelUpWorld world;
    world.castle.warriorClass.skills           = {{world.offense, 3}};
    world.castle.warriorClass.lowLevelIncrease = {{P::Intelligence, 0}};
    LogCapture    log(6);
    AdventureHero hero   = world.prepared(world.hero());
    const auto    result = world.levelUp(hero);
    EXPECT_EQ(result.choices, (std::vector<LibrarySecondarySkillConstPtr>{world.offense}));
    EXPECT_EQ(result.primarySkillUpgrade, P::Intelligence);
    EXPECT_EQ(hero.primary.magic.intelligence, 2);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text,
        "Hero knight levelup to 2. Choices:offense, possibleNew: 1, possibleUpgrade:0, total non-upgraded skills:0\n"
        "wisdom:SuggestUpg: 0, SuggestNew:0, ForceUpg: 0, ForceNew:0, "
        "school:SuggestUpg: 0, SuggestNew:0, ForceUpg: 0, ForceNew:0");
}

TEST(AdventureLevelUp, SeededLevelUpsRepeat)
{
    LevelUpWorld world;
    auto         run = [&](uint64_t seed) {
        AdventureHero            hero = world.hero();
        std::vector<std::string> trace;
        RandomGenerator          rng;
        rng.setSeed(seed);
        AdventureEstimation estimation(&world.db);
        for (int i = 0; i < 12; ++i) {
            hero              = world.prepared(hero);
            const auto result = estimation.calculateHeroLevelUp(hero, rng);
            EXPECT_TRUE(result.valid);
            estimation.applyLevelUpChoice(hero, result.choices.empty() ? nullptr : result.choices.back());
            trace.push_back(std::to_string(int(result.primarySkillUpgrade)));
            for (auto* choice : result.choices)
                trace.push_back(choice->id);
        }
        EXPECT_EQ(hero.level, 13);
        EXPECT_EQ(
                    hero.primary.ad.attack + hero.primary.ad.defense + hero.primary.magic.sp + hero.primary.magic.intelligence, 4 + 12);
        return trace;
    };
    EXPECT_EQ(run(42), run(42));
}

// The draws walk the skills in id order: skills made in the reverse order, so that their
// addresses run against their ids, give the same level-ups for a seed.
TEST(AdventureLevelUp, DrawsFollowSkillIdsNotAddresses)
{
    const std::vector<std::string> ids{"a.skill", "b.skill", "c.skill", "d.skill", "e.skill", "f.skill"};
    auto                           run = [&](bool reversed) {
        AdventureWorld world;
        // One array: the skills' addresses follow their places, the ids run with or against them.
        std::vector<LibrarySecondarySkill>                  storage(ids.size());
        std::map<std::string, const LibrarySecondarySkill*> byId;
        for (size_t i = 0; i < ids.size(); ++i) {
            LibrarySecondarySkill& skill = storage[i];
            skill.id                     = reversed ? ids[ids.size() - 1 - i] : ids[i];
            skill.handler                = Handler::Stat;
            world.db.container<LibrarySecondarySkill>().add(skill.id, &skill);
            byId[skill.id] = &skill;
        }
        EXPECT_EQ(byId["a.skill"] > byId["f.skill"], reversed);
        int weight = 1;
        for (LibraryFactionHeroClass* heroClass : {&world.castle.warriorClass, &world.castle.mageClass}) {
            for (const std::string& id : ids)
                heroClass->skills[byId[id]] = weight++;
            heroClass->lowLevelIncrease = {{P::Attack, 30}, {P::Defense, 30}, {P::SpellPower, 20}, {P::Intelligence, 20}};
        }
        std::vector<std::string> keys;
        for (const auto& [skill, w] : world.castle.warriorClass.skills)
            keys.push_back(skill->id);
        EXPECT_EQ(keys, ids);

        AdventureHero hero;
        hero.library = &world.knight;
        hero.level   = 1;
        RandomGenerator rng;
        rng.setSeed(42);
        AdventureEstimation      estimation(&world.db);
        std::vector<std::string> trace;
        for (int i = 0; i < 10; ++i) {
            hero.experience = GeneralEstimation::getExperienceForLevel(hero.level + 1);
            AdventureArmy army;
            army.hero = hero;
            estimation.calculateArmy(army, nullptr);
            hero              = army.hero;
            const auto result = estimation.calculateHeroLevelUp(hero, rng);
            for (auto* choice : result.choices)
                trace.push_back(choice->id);
            estimation.applyLevelUpChoice(hero, result.choices.empty() ? nullptr : result.choices.front());
        }
        return trace;
    };
    const std::vector<std::string> forward = run(false);
    EXPECT_FALSE(forward.empty());
    EXPECT_EQ(run(true), forward);
}

TEST(AdventureLevelUp, SkillMissingFromClassCountsAsWeightZero)
{
    LevelUpWorld  world;
    auto*         stray = world.skill("stray", Handler::Stat);
    AdventureHero hero  = world.hero();
    hero.secSkills      = {{stray, 0}};
    hero                = world.prepared(hero);
    EXPECT_EQ(hero.estimated.levelupUpgradeSkills.regular.at(stray), 1);
}

TEST(AdventureLevelUp, WeightsBeyondOneSmallDrawAreRefused)
{
    LevelUpWorld world;
    world.castle.warriorClass.skills = {{world.offense, 200}, {world.archery, 100}};
    AdventureHero hero               = world.prepared(world.hero());
    try {
        world.levelUp(hero);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("sum to 300"), std::string::npos) << error.what();
    }
}

TEST(AdventureLevelUp, ApplyChoice)
{
    LevelUpWorld        world;
    AdventureEstimation estimation(&world.db);
    struct Case {
        std::vector<HeroSkill>        skills;
        LibrarySecondarySkillConstPtr choice;
        std::vector<HeroSkill>        after;
    };
    const std::vector<HeroSkill> eight   = world.eightSkills(1);
    std::vector<HeroSkill>       eightUp = eight;
    eightUp[3].level                     = 2;
    const std::vector<Case> cases{
        {{{world.offense, 2}}, world.offense, {{world.offense, 2}}},
        {{{world.offense, 0}}, world.offense, {{world.offense, 1}}},
        {{{world.offense, 0}}, world.archery, {{world.offense, 0}, {world.archery, 0}}},
        {{{world.offense, 0}}, nullptr, {{world.offense, 0}}},
        {eight, world.archery, eight},
        {eight, eight[3].skill, eightUp},
    };
    for (const Case& c : cases) {
        AdventureHero hero = world.hero();
        hero.secSkills     = c.skills;
        estimation.applyLevelUpChoice(hero, c.choice);
        EXPECT_EQ(hero.secSkills, c.after);
    }
}
