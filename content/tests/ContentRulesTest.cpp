// Figures of the shipped databases through the rules model: a stack's attack and damage, a hero's
// level-up offers, a spell's damage and an artifact on a hero.

#include "BattleTestFixture.hpp"

#include "ContentDatabase.hpp"
#include "Rules/AdventureEstimation.hpp"
#include "Rules/GeneralEstimation.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibrarySecondarySkill.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Side = BattleStack::Side;

namespace {

// Checks the rules code against figures worked out by hand for a few records of sod_base. The
// battle test builds both sides through the fixture and estimates a hit; the level-up and artifact
// tests fill an AdventureArmy by hand and call calculateArmy, which writes the estimated values
// they then read. The spell test asks GeneralEstimation directly, with no army. Inputs have to be
// set before make() or calculateArmy(), as the estimates are derived from them.
const IGameDatabase* sod()
{
    return contentDatabase("sod_base");
}

// The skill that a weighted draw of r picks: the first entry whose running total exceeds r.
const LibrarySecondarySkill* drawn(const RecordMap<LibrarySecondarySkill, int32_t>& weights, int32_t r)
{
    int32_t total = 0;
    for (const auto& [skill, weight] : weights) {
        total += weight;
        // The strict comparison gives an entry of weight w exactly w values of r, so for r from 0
        // up an entry of weight 0 is never picked. With weights 10 and 5, r = 7 picks the 10 in
        // either order: 10 > 7 at once, or 5 is passed and 15 > 7.
        if (total > r)
            return skill;
    }
    // Reached when r is not below the sum of the weights, or the map is empty.
    return nullptr;
}

}

TEST(ContentRules, PikemanStackAttackAndDamage)
{
    BattleTestFixture f(sod());
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 10}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 10}});
    f.setHero(Side::Attacker, "sod.hero.orrin"); // attack 1
    f.make();

    // Pikeman 4/5, 1-3; the hero's attack and defense 1 each; dirt is not the castle's terrain.
    const AdventureStack::EstimatedParams& adventure = f.attAdv.squad.stacks[0].estimated;
    EXPECT_EQ(adventure.primary.ad, (PrimaryAttackParams{5, 6}));
    EXPECT_EQ(adventure.primary.dmg, (DamageDesc{1, 3}));

    // Against peasants (defense 1): 4 points more attack are +20 %.
    BattleStack& pikemen  = f.stack(Side::Attacker, 0);
    BattleStack& peasants = f.stack(Side::Defender, 0);
    EXPECT_EQ(pikemen.current.primary.ad.attack, 5);
    // Ten pikemen roll 10, 20 or 30 before bonuses; times 1.2 that is 12, 24 and 36.
    for (const auto& [mode, damage] : {std::pair{GeneralEstimation::DamageRollMode::Min, 12},
             std::pair{GeneralEstimation::DamageRollMode::Avg, 24}, std::pair{GeneralEstimation::DamageRollMode::Max, 36}}) {
        const BonusRatio base =
            GeneralEstimation::calculatePhysicalBase(pikemen.current.primary.dmg, pikemen.count, mode, *f.rng);
        // The 1/1 ratio and the absent luck roll add nothing, which leaves the attack and defense
        // difference as the bonus on the base damage.
        const DamageResult result = BattleManagerPeer::fullDamageEstimate(
            *f.manager, base, &pikemen, &peasants, true, BonusRatio(1, 1), BattleManager::LuckRoll::None);
        EXPECT_EQ(result.loss.damageTotal, damage) << int(mode);
    }
}

TEST(ContentRules, OrrinLevelsUpByTheKnightsWeights)
{
    const IGameDatabase*           db     = sod();
    const LibraryHero*             orrin  = db->heroes()->find("sod.hero.orrin");
    const LibraryFactionHeroClass& knight = orrin->factionId->warriorClass;
    // The weights expected below are the Knight's, so another class ends the test here.
    ASSERT_EQ(knight.id, "sod.class.knight");

    AdventureArmy army;
    army.hero.library    = orrin;
    army.hero.level      = 1;
    // Exactly the experience level 2 needs while the level is still 1, so one level-up is due.
    army.hero.experience = GeneralEstimation::getExperienceForLevel(2);
    army.hero.primary    = {{2, 2}, {1, 1}};
    army.hero.secSkills  = orrin->secondarySkills;
    const AdventureEstimation estimation(db);
    estimation.calculateArmy(army, nullptr);
    // A reference, not a copy: the checks after the level-up read the weights through it again, so
    // they must still be those the draws used.
    const AdventureHero::EstimatedParams& h = army.hero.estimated;

    // Below level 10 the primary skill comes by the Knight's 35/45/10/10.
    using P = HeroPrimaryParamType;
    EXPECT_EQ(h.levelupPrimaryWeights,
        (std::map<P, int32_t>{{P::Attack, 35}, {P::Defense, 45}, {P::SpellPower, 10}, {P::Intelligence, 10}}));
    // Leadership and archery may be improved, every other skill learnt, each by the Knight's weight.
    const LibrarySecondarySkill* leadership = db->secSkills()->find("sod.skill.leadership");
    const LibrarySecondarySkill* archery    = db->secSkills()->find("sod.skill.archery");
    EXPECT_EQ(h.levelupUpgradeSkills.regular, (RecordMap<LibrarySecondarySkill, int32_t>{{leadership, 10}, {archery, 5}}));
    // With the two skills Orrin already has, this makes 28.
    EXPECT_EQ(h.levelupNewSkills.regular.size(), 26u);
    for (const auto& [skill, weight] : h.levelupNewSkills.regular)
        EXPECT_EQ(weight, knight.skills.at(skill)) << skill->id;
    // The loop compares with the class record only; these fixed numbers also catch a change in the
    // record itself.
    EXPECT_EQ(h.levelupNewSkills.regular.at(db->secSkills()->find("sod.skill.tactics")), 7);
    // A skill of weight 0 stays in the map and counts among the 26, though no draw can land on it.
    EXPECT_EQ(h.levelupNewSkills.regular.at(db->secSkills()->find("sod.skill.necromancy")), 0);
    EXPECT_TRUE(h.levelupNewSkills.forced.empty()); // wisdom is due only after five level-ups

    ScriptedRandomGenerator rng;
    // One value per draw, in the order upgrade, new skill, primary skill. Each genSmall argument
    // is the sum of the weights less one, so a reordered draw or a changed weight shows up in the
    // recorded calls.
    rng.script        = {7, 50, 40};
    const auto result = estimation.calculateHeroLevelUp(army.hero, rng);
    // The upgrades weigh 15, the new skills 112 - 15, the primary skills 100.
    EXPECT_EQ(rng.calls, (std::vector<std::string>{"genSmall 14", "genSmall 96", "genSmall 99"}));
    ASSERT_TRUE(result.valid);
    EXPECT_EQ(result.newLevel, 2);
    ASSERT_EQ(result.choices.size(), 2u);
    EXPECT_EQ(result.choices[0], drawn(h.levelupUpgradeSkills.regular, 7));
    EXPECT_EQ(result.choices[1], drawn(h.levelupNewSkills.regular, 50));
    // In the order of the choices: 1 goes with the skill being improved, 0 with the new one.
    EXPECT_EQ(result.choiceLevels, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(result.primarySkillUpgrade, P::Defense); // 40 falls past attack's 35
    // The level-up changes the hero passed in: defense was 2.
    EXPECT_EQ(army.hero.primary.ad.defense, 3);
}

TEST(ContentRules, MagicArrowDamageByMastery)
{
    const IGameDatabase*    db    = sod();
    const LibrarySpell*     arrow = db->spells()->find("sod.spell.magic_arrow");
    const GeneralEstimation general(db->gameRules());
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->manaCost, 5);
    EXPECT_EQ(arrow->level, 1);
    // 10 x spell power + 10/10/20/30 by mastery.
    const int32_t bonus[] = {10, 10, 20, 30};
    for (int32_t sp : {1, 3, 7}) {
        // For spell power 3 the four levels give 40, 40, 50 and 60.
        for (int32_t level = 0; level < 4; ++level) {
            SpellCastParams cast;
            cast.spell = arrow;
            cast.sp    = sp;
            cast.level = level;
            EXPECT_EQ(general.spellBaseDamage(1, cast, 0, false), 10 * sp + bonus[level]) << sp << " " << level;
        }
    }
    // Ciele's speciality: +50 %.
    SpellCastParams cast;
    cast.spell         = arrow;
    cast.sp            = 3;
    cast.level         = 3;
    cast.heroSpecLevel = 5;
    // 10 x 3 + 30 = 60, and half as much again is 90.
    EXPECT_EQ(general.spellBaseDamage(1, cast, 0, false), 90);
    // The cast above names no hero, so this ties the speciality to Ciele; comparing pointers is
    // enough, as both come from the same database.
    EXPECT_EQ(db->heroes()->find("sod.hero.ciele")->specId->spellId, arrow);
}

TEST(ContentRules, CentaursAxeOnAHero)
{
    const IGameDatabase*   db  = sod();
    const LibraryArtifact* axe = db->artifacts()->find("sod.artifact.centaurs_axe");
    ASSERT_NE(axe, nullptr);
    EXPECT_EQ(axe->slot, ArtifactSlotType::Sword);
    EXPECT_EQ(axe->cost, 2000);
    EXPECT_EQ(axe->artifactClass, ArtifactClass::Treasure);

    AdventureArmy army;
    army.hero.library = db->heroes()->find("sod.hero.orrin");
    army.hero.level   = 1;
    army.hero.primary = {{2, 2}, {1, 1}};
    army.squad.stacks.emplace_back(db->units()->find("sod.unit.pikeman"), 10);
    const AdventureEstimation estimation(db);
    estimation.calculateArmy(army, nullptr);
    // The figures without the axe, as a base for the second calculation.
    EXPECT_EQ(army.hero.estimated.primary.ad.attack, 2);
    EXPECT_EQ(army.squad.stacks[0].estimated.primary.ad.attack, 4 + 2);

    army.hero.artifactsOn[ArtifactSlotType::Sword] = axe;
    // Estimates don't follow a change of equipment by themselves. The second run must start from
    // hero.primary again: adding to the earlier estimate would give the pikemen 6 + 4 instead of 4
    // + 4.
    estimation.calculateArmy(army, nullptr);
    EXPECT_EQ(army.hero.estimated.primary.ad.attack, 2 + 2);
    EXPECT_EQ(army.squad.stacks[0].estimated.primary.ad.attack, 4 + 4);
}
