#include "AdventureEstimationFixture.hpp"

#include "Rules/GeneralEstimation.hpp"
#include "RandomGenerator.hpp"
#include "Values/RuleMapOps.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

using namespace Zarovia::Core;
using Zarovia::Testing::AdventureWorld;
using Slot    = ArtifactSlotType;
using Handler = LibrarySecondarySkill::HandlerType;

namespace {

AdventureHero estimate(const AdventureWorld& world, AdventureHero hero)
{
    AdventureArmy army;
    army.hero = std::move(hero);
    AdventureEstimation(&world.db).calculateArmy(army, nullptr);
    return army.hero;
}

} // namespace

TEST(AdventureHeroEstimation, HeroWithoutRecordIsLeftAlone)
{
    AdventureWorld world;
    AdventureHero  hero;
    hero.estimated.maxMana    = 77;
    hero.level                = 200; // would fail any experience lookup
    const AdventureHero after = estimate(world, hero);
    EXPECT_EQ(after.estimated, hero.estimated);
    EXPECT_EQ(after.level, 200);
}

TEST(AdventureHeroEstimation, ExperienceAndLevelMarks)
{
    AdventureWorld world;
    {
        AdventureHero hero      = world.hero(nullptr, 5);
        hero.recalcExpFromLevel = true;
        hero                    = estimate(world, hero);
        EXPECT_EQ(hero.experience, 4600);
        EXPECT_FALSE(hero.recalcExpFromLevel);
        EXPECT_EQ(hero.estimated.experienceStartLevel, 4600);
        EXPECT_EQ(hero.estimated.experienceNextLevel, 6200);
    }
    {
        AdventureHero hero      = world.hero(nullptr, 1);
        hero.experience         = 3199;
        hero.recalcLevelFromExp = true;
        hero                    = estimate(world, hero);
        EXPECT_EQ(hero.level, 3);
        EXPECT_FALSE(hero.recalcLevelFromExp);
    }
}

TEST(AdventureHeroEstimation, LastLevelHeroIsEstimatedAndGainsNoLevel)
{
    AdventureWorld world;
    AdventureHero  hero     = world.hero(nullptr, AdventureEstimation::kLastHeroLevel);
    hero.recalcExpFromLevel = true;
    hero                    = estimate(world, hero);
    EXPECT_EQ(hero.estimated.experienceStartLevel, GeneralEstimation::getExperienceForLevel(99));
    EXPECT_EQ(hero.estimated.experienceNextLevel, std::numeric_limits<int64_t>::max());
    EXPECT_GT(hero.estimated.maxMana, 0); // the estimation ran to the end

    hero.experience = std::numeric_limits<int64_t>::max();
    RandomGenerator rng;
    EXPECT_FALSE(AdventureEstimation(&world.db).calculateHeroLevelUp(hero, rng).valid);
    EXPECT_EQ(hero.level, 99);
}

TEST(AdventureHeroEstimation, SkillFormulas)
{
    AdventureWorld world;
    auto* offense = world.skill("offense", Handler::Stat, {"h.primary.ad:incAtt(skillLevel + 1)", "h.rngParams:incMorale(1)"});
    auto* luck    = world.skill("luck", Handler::Stat, {"if isSpec then h.extraMP = 100 end", "h.rngParams:incLuck(2)"});
    auto* special = world.skill("special", Handler::Special, {"error('special skills run no formula')"});
    auto* spec    = world.spec("spec.luck", LibraryHeroSpec::Type::Skill);
    spec->skillId = luck;
    world.knight.specId = spec;

    AdventureHero hero = world.hero();
    hero.secSkills     = {{offense, 2}, {special, 0}, {luck, 0}};
    hero               = estimate(world, hero);
    EXPECT_EQ(hero.estimated.primary.ad.attack, 1 + 3);
    EXPECT_EQ(hero.estimated.extraMP, 100);
    EXPECT_EQ(hero.estimated.moraleDetails.leadership, 1);
    EXPECT_EQ(hero.estimated.luckDetails.skill, 2);
    EXPECT_EQ(hero.estimated.moraleDetails.artifacts, 0);
}

TEST(AdventureHeroEstimation, ArtifactFormulasBonusesAndSpecials)
{
    AdventureWorld world;
    auto*          cloak = world.artifact(
                 "cloak", Slot::Cape, {"h.extraMPWater = (skillLevel == nil and isSpec == nil) and 7 or 0", "h.rngParams:incMorale(1)"});
    cloak->special        = LibraryArtifact::Special::FactionsAlliance;
    cloak->statBonus.ad   = {2, 3};
    cloak->noPenalty      = {RangeAttackPenalty::Distance};
    auto* fireball        = world.spell("fireball", 3, MagicSchool::Fire, 16, 1);
    cloak->spellCasts     = {SpellCastParams{fireball, 5, 1}};
    auto* machine         = world.artifact("catapultAmmo", Slot::BmShoot, {"error('war machines run no formula')"});
    machine->statBonus.ad = {50, 50};

    AdventureHero hero              = world.hero();
    hero.artifactsOn[Slot::Cape]    = cloak;
    hero.artifactsOn[Slot::BmShoot] = machine;
    hero                            = estimate(world, hero);
    const auto& e                   = hero.estimated;
    EXPECT_EQ(e.extraMPWater, 7);
    EXPECT_EQ(e.moraleDetails.artifacts, 1);
    EXPECT_EQ(e.primary.ad, (PrimaryAttackParams{3, 4}));
    EXPECT_EQ(e.noPenalty, std::set<RangeAttackPenalty>{RangeAttackPenalty::Distance});
    EXPECT_EQ(e.specials, std::set<LibraryArtifact::Special>{LibraryArtifact::Special::FactionsAlliance});
    ASSERT_EQ(e.spellCasts.size(), 1u);
    EXPECT_EQ(e.spellCasts[0].first.spell, fireball);
    EXPECT_EQ(e.spellCasts[0].second, cloak);
    EXPECT_EQ(e.artifactSlots.mainUsedSlots, SlotSet{Slot::Cape});
}

TEST(AdventureHeroEstimation, CombinedArtifactSlots)
{
    AdventureWorld world;
    auto*          helm   = world.artifact("helm", Slot::Helm, {"h.extraMP = h.extraMP + 1"});
    auto*          ring   = world.artifact("ring", Slot::Ring, {"h.extraMP = h.extraMP + 10"});
    auto*          torso  = world.artifact("torso", Slot::Torso, {"h.extraMP = h.extraMP + 100"});
    auto*          armour = world.artifact("armour", Slot::Torso, {"h.extraMP = h.extraMP + 1000"});
    armour->parts         = {torso, helm, ring};
    armour->slotsUsed     = {{Slot::Torso, 1}, {Slot::Helm, 1}, {Slot::Ring, 1}};
    helm->statBonus.magic = {2, 0};
    ring->statBonus.magic = {0, 4};
    auto* otherRing       = world.artifact("otherRing", Slot::Ring);

    struct Case {
        bool    otherRingWorn;
        SlotSet extraUsed;
        int32_t ringFree;
    };
    for (const Case& c : {Case{false, {Slot::Helm, Slot::Ring}, 1}, Case{true, {Slot::Helm, Slot::Ring1}, 0}}) {
        AdventureHero hero            = world.hero();
        hero.artifactsOn[Slot::Torso] = armour;
        if (c.otherRingWorn)
            hero.artifactsOn[Slot::Ring] = otherRing;
        hero              = estimate(world, hero);
        const auto& e     = hero.estimated;
        const auto& slots = e.artifactSlots;
        EXPECT_EQ(e.extraMP, 1111);
        EXPECT_EQ(e.primary.magic, (PrimaryMagicParams{3, 5}));
        EXPECT_EQ(slots.extraUsedSlots, c.extraUsed) << c.otherRingWorn;
        EXPECT_EQ(slots.freeCount.at(Slot::Ring), c.ringFree);
        EXPECT_FALSE(slots.freeSlots.contains(Slot::Helm));
        EXPECT_TRUE(slots.freeSlots.contains(Slot::Sword));
    }
}

TEST(AdventureHeroEstimation, TwoRingsFillBothRingSlots)
{
    AdventureWorld world;
    auto*          ringA          = world.artifact("ringA", Slot::Ring, {"h.extraMP = h.extraMP + 1"});
    auto*          ringB          = world.artifact("ringB", Slot::Ring);
    AdventureHero  hero           = world.hero();
    hero.artifactsOn[Slot::Ring]  = ringA;
    hero.artifactsOn[Slot::Ring1] = ringA; // the same artifact twice counts once
    hero                          = estimate(world, hero);
    EXPECT_EQ(hero.estimated.extraMP, 1);

    hero.artifactsOn[Slot::Ring1] = ringB;
    hero                          = estimate(world, hero);
    const auto& slots             = hero.estimated.artifactSlots;
    EXPECT_EQ(slots.freeCount.at(Slot::Ring), 0);
    EXPECT_EQ(slots.mainUsed.at(Slot::Ring), 2);
    EXPECT_FALSE(slots.freeSlots.contains(Slot::Ring));
    EXPECT_FALSE(slots.freeSlots.contains(Slot::Ring1));
    EXPECT_TRUE(slots.extraUsedSlots.empty());
}

TEST(AdventureHeroEstimation, PrimaryClamps)
{
    AdventureWorld world;
    struct Case {
        HeroPrimaryParams in;
        HeroPrimaryParams out;
    };
    for (const Case& c : {
             Case{{{120, -5}, {0, 0}}, {{99, 0}, {1, 1}}},
             Case{{{5, 6}, {200, 7}}, {{5, 6}, {99, 7}}},
         }) {
        AdventureHero hero = world.hero();
        hero.primary       = c.in;
        EXPECT_EQ(estimate(world, hero).estimated.primary, c.out);
    }

    // Caps of 0 are no caps: only the lower bounds hold.
    world.rules.limits.maxHeroAd    = {};
    world.rules.limits.maxHeroMagic = {};
    AdventureHero hero              = world.hero();
    hero.primary                    = {{120, -5}, {200, 0}};
    EXPECT_EQ(estimate(world, hero).estimated.primary, (HeroPrimaryParams{{120, 0}, {200, 1}}));
}

TEST(AdventureHeroEstimation, SpellCostsAndOrder)
{
    AdventureWorld world;
    auto*          fire   = world.spell("fire3", 3, MagicSchool::Fire, 16, 2);
    auto*          water  = world.spell("water3", 3, MagicSchool::Water, 16, 1);
    auto*          any    = world.spell("any2", 2, MagicSchool::Any, 10, 3);
    auto*          scroll = world.artifact("scroll", Slot::Misc);
    auto*          extra  = world.spell("air1", 1, MagicSchool::Air, 5, 0);
    scroll->scrollSpell   = extra;

    AdventureHero hero           = world.hero();
    hero.spellbook               = {fire, water, any};
    hero.artifactsOn[Slot::Misc] = scroll;
    auto* fireMagic              = world.skill("fireMagic", Handler::School, {"h.schoolLevels.fire = skillLevel + 1"});
    hero.secSkills               = {{fireMagic, 1}};
    const auto after             = estimate(world, hero);
    using D                      = AdventureHero::SpellDetails;
    EXPECT_EQ(after.estimated.spells, (std::vector<D>{{extra, 5, 0, 0}, {water, 16, 0, 0}, {fire, 13, 2, 0}, {any, 8, 2, 0}}));
    EXPECT_EQ(after.spellbook.size(), 3u);
}

TEST(AdventureHeroEstimation, DayIncome)
{
    AdventureWorld world;
    auto*          artifact      = world.artifact("purse", Slot::Neck, {"h.dayIncome:incById('gold', 250)"});
    AdventureHero  hero          = world.hero();
    hero.artifactsOn[Slot::Neck] = artifact;
    EXPECT_EQ(estimate(world, hero).estimated.dayIncome.data, (ResourceMap{{&world.gold, 250}}));

    auto* spec           = world.spec("spec.wood", LibraryHeroSpec::Type::Income);
    spec->dayIncome.data = {{&world.wood, 2}, {&world.gold, 100}};
    world.knight.specId  = spec;
    AdventureArmy army;
    army.hero = hero;
    AdventureEstimation(&world.db).calculateArmy(army, nullptr);
    EXPECT_EQ(army.hero.estimated.dayIncome.data, (ResourceMap{{&world.gold, 350}, {&world.wood, 2}}));
    EXPECT_EQ(army.dayIncome, army.hero.estimated.dayIncome);
}

TEST(AdventureHeroEstimation, FormulaErrorLeavesTheCall)
{
    AdventureWorld world;
    auto*          broken   = world.skill("broken", Handler::Stat, {"h.extraMP = nil + 1"});
    AdventureHero  hero     = world.hero(nullptr, 5);
    hero.secSkills          = {{broken, 0}};
    hero.recalcExpFromLevel = true;
    AdventureArmy army;
    army.hero = hero;
    try {
        AdventureEstimation(&world.db).calculateArmy(army, nullptr);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("lua: error: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(army.hero.experience, 4600);
    EXPECT_EQ(army.hero.estimated.dayIncome.data.size(), 2u);
}
