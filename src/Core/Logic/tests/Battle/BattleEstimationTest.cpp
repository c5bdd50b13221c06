// Battle-time parameters of stacks: effect expiry, countering, capabilities and spell targets.

#include "Rules/AdventureArmy.hpp"
#include "Battle/BattleEstimation.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibrarySpell.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarovia::Core;

namespace {

// Pass a list without Time to get a spell whose effect calculateUnitStats drops. Keep the returned
// spell in a variable, because effects and counter lists hold its address and the checks compare
// by it.
LibrarySpell makeSpell(LibrarySpell::Qualify qualify, std::vector<std::string> calc,
    std::vector<LibrarySpell::EndCondition> ends = {LibrarySpell::EndCondition::Time})
{
    LibrarySpell spell;
    spell.qualify       = qualify;
    spell.calc          = std::move(calc);
    spell.endConditions = std::move(ends);
    return spell;
}

// The caps must be set, as a cap of 0 counts as none. With 20 for both values an attack of 50
// comes out as 20.
LibraryGameRules makeRules()
{
    LibraryGameRules rules;
    rules.limits.maxUnitAd = {20, 20};
    return rules;
}

// Member order matters: adventure takes the address of unit and stack that of adventure, and
// members are initialised in declaration order. The links also mean that a copied Fixture would
// still point into its source.
struct Fixture {
    LibraryGameRules rules = makeRules();
    LibraryUnit      unit;
    AdventureStack   adventure{&unit, 10};
    BattleStack      stack{&adventure, nullptr, BattleStack::Side::Attacker};

    // The start estimates are written by hand in place of a battle start calculation, and
    // calculateUnitStats works from them: attack 5 with an effect of -2 ends as 3.
    Fixture()
    {
        unit.level                               = 30;
        stack.estimatedOnStart.primary.ad        = {5, 5};
        stack.estimatedOnStart.primary.maxHealth = 10;
    }
    // Call order is the age of the effects, the last one being the newest. The spell is held by
    // address, so it must outlive the later recalculations.
    void addEffect(const LibrarySpell& spell, int rounds)
    {
        SpellCastParams params;
        params.spell = &spell;
        stack.appliedEffects.push_back({params, rounds});
    }
};

// Each effect loses one round first: bless goes from 1 to 0 and is removed, shield from 2 to 1 and
// stays. Formulas run on what is left, so bless adds nothing to the attack.
TEST(BattleEstimationTest, EffectsExpireAtRoundStartBeforeFormulasRun)
{
    const LibrarySpell bless  = makeSpell(LibrarySpell::Qualify::Good, {"u.primary.ad:incAtt(3)"});
    const LibrarySpell shield = makeSpell(LibrarySpell::Qualify::Good, {"u.primary.ad:incDef(unitLevel)"});

    LibraryGameRules rules = makeRules();
    LibraryUnit      unit;
    unit.level = 30;
    AdventureArmy adventure;
    adventure.squad.stacks = {AdventureStack(&unit, 4)};
    BattleArmy      army(&adventure, BattleStack::Side::Attacker);
    BattleStack&    stack = army.squad->stacks[0];
    SpellCastParams params;
    params.spell = &bless;
    stack.appliedEffects.push_back({params, 1});
    params.spell = &shield;
    stack.appliedEffects.push_back({params, 2});
    // Leftovers of a previous round, set so that the checks can tell a reset from a default.
    stack.hasMoved   = true;
    stack.guardBonus = 4;

    BattleEstimation(&rules).calculateArmyOnRoundStart(army);

    ASSERT_EQ(stack.appliedEffects.size(), 1u);
    EXPECT_EQ(stack.appliedEffects[0].params.spell, &shield);
    EXPECT_EQ(stack.appliedEffects[0].roundsLeft, 1);
    EXPECT_EQ(stack.current.primary.ad.attack, 0);
    EXPECT_EQ(stack.current.primary.ad.defense, 3); // unit level 30 gives 3; the guard bonus is reset first
    EXPECT_TRUE(stack.current.hasGoodEffect);
    EXPECT_FALSE(stack.current.hasBadEffect);
    EXPECT_FALSE(stack.hasMoved);
}

// Five effects go in and two come out, in their old order. Speed is 5 - 1 = 4 and would be 6 with
// haste kept; attack is 5 - 2 = 3 and would be 1 with both curses.
TEST(BattleEstimationTest, NewerEffectsCounterOlderOnes)
{
    Fixture            f;
    LibrarySpell       haste = makeSpell(LibrarySpell::Qualify::Good, {"u.primary.speed = u.primary.speed + 2"});
    LibrarySpell       slow  = makeSpell(LibrarySpell::Qualify::Bad, {"u.primary.speed = u.primary.speed - 1"});
    const LibrarySpell curse = makeSpell(LibrarySpell::Qualify::Bad, {"u.primary.ad:incAtt(-2)"});
    const LibrarySpell untimed =
        makeSpell(LibrarySpell::Qualify::Bad, {"u.primary.ad:incAtt(-100)"}, {LibrarySpell::EndCondition::GetHit});
    // The link sits on the older spell: haste names slow, so a newer slow removes it.
    haste.counterSpells                    = {&slow};
    f.stack.estimatedOnStart.primary.speed = 5;

    f.addEffect(haste, 3);   // countered by the newer slow
    f.addEffect(curse, 3);   // replaced by the newer curse
    f.addEffect(untimed, 3); // no time limit: dropped
    f.addEffect(slow, 3);
    f.addEffect(curse, 2);
    BattleEstimation(&f.rules).calculateUnitStats(f.stack);

    ASSERT_EQ(f.stack.appliedEffects.size(), 2u);
    EXPECT_EQ(f.stack.appliedEffects[0].params.spell, &slow);
    EXPECT_EQ(f.stack.appliedEffects[1].params.spell, &curse);
    // The newer curse keeps its own 2 rounds, not the 3 of the older one. calculateUnitStats does
    // not count rounds down; the round start call does.
    EXPECT_EQ(f.stack.appliedEffects[1].roundsLeft, 2);
    EXPECT_EQ(f.stack.current.primary.speed, 4);
    EXPECT_EQ(f.stack.current.primary.ad.attack, 3);
    EXPECT_TRUE(f.stack.current.hasBadEffect);
    EXPECT_FALSE(f.stack.current.hasGoodEffect);
}

// One stack is recalculated step by step. Each pass starts again from estimatedOnStart, so the 20
// of the capped pass does not leak into the uncapped one, which gives 50.
TEST(BattleEstimationTest, CapabilitiesAndLimits)
{
    Fixture f;
    f.unit.traits.ranged    = true;
    f.unit.abilities.splash = LibraryUnit::Abilities::SplashAttack::Ranged;
    const LibraryArtifact ballista;
    f.unit.bmArtifact                   = &ballista;
    f.stack.estimatedOnStart.primary.ad = {50, -4};
    const BattleEstimation estimation(&f.rules);

    estimation.calculateUnitStats(f.stack);
    EXPECT_FALSE(f.stack.current.canMove);
    EXPECT_FALSE(f.stack.current.canAttackMelee);
    EXPECT_FALSE(f.stack.current.canAttackRanged); // no shots left
    EXPECT_FALSE(f.stack.current.canAttackSplashRanged);
    EXPECT_FALSE(f.stack.current.canAct);
    EXPECT_EQ(f.stack.current.primary.ad, (PrimaryAttackParams{20, 0}));
    // Caps of 0 are no caps.
    LibraryGameRules uncapped;
    BattleEstimation(&uncapped).calculateUnitStats(f.stack);
    // The floor at 0 holds without a cap, so -4 still becomes 0.
    EXPECT_EQ(f.stack.current.primary.ad, (PrimaryAttackParams{50, 0}));

    f.stack.remainingShoots = 2;
    estimation.calculateUnitStats(f.stack);
    EXPECT_TRUE(f.stack.current.canAttackSplashRanged);
    EXPECT_TRUE(f.stack.current.canAct);

    // Formulas run after the capabilities are set and may grant movement.
    const LibrarySpell wings = makeSpell(LibrarySpell::Qualify::Good, {"u.canMove = true"});
    // Without shots canAct can come only from the granted movement, so it must be worked out after
    // the formulas.
    f.stack.remainingShoots  = 0;
    f.addEffect(wings, 1);
    estimation.calculateUnitStats(f.stack);
    EXPECT_TRUE(f.stack.current.canMove);
    EXPECT_TRUE(f.stack.current.canAct);

    // A dead stack keeps its last values.
    f.stack.count                              = 0;
    // A probe: a recalculation would bring 99 into current, so the 10 below shows that the dead
    // stack was skipped.
    f.stack.estimatedOnStart.primary.maxHealth = 99;
    estimation.calculateUnitStats(f.stack);
    EXPECT_EQ(f.stack.current.primary.maxHealth, 10);
}

// The rules are tried one at a time: missing creatures for a rising spell, the spell's filter,
// then immunities.
TEST(BattleEstimationTest, SpellTargets)
{
    Fixture                f;
    const BattleEstimation estimation(&f.rules);
    LibrarySpell           rise = makeSpell(LibrarySpell::Qualify::Good, {});
    rise.type                   = LibrarySpell::Type::Rising;
    LibrarySpell livingOnly     = makeSpell(LibrarySpell::Qualify::Bad, {});
    livingOnly.filter           = {"result = (type == CType.Living)"};

    EXPECT_FALSE(estimation.checkSpellTarget(f.stack, &rise)); // nobody to raise at full count
    f.stack.count = 7;
    EXPECT_TRUE(estimation.checkSpellTarget(f.stack, &rise));

    EXPECT_TRUE(estimation.checkSpellTarget(f.stack, &livingOnly));
    f.unit.abilities.type = LibraryUnit::Abilities::Type::NonLiving;
    EXPECT_FALSE(estimation.checkSpellTarget(f.stack, &livingOnly));
    EXPECT_FALSE(estimation.checkAttackElementPossibility(f.stack, LibraryUnit::Abilities::AttackWithElement::Undead));

    // Written straight into current, where the check looks for immunities. The type goes back to
    // Living below so that the filter passes and the refusal has one cause.
    f.stack.current.immunities.onlySpells = {&livingOnly};
    f.unit.abilities.type                 = LibraryUnit::Abilities::Type::Living;
    EXPECT_FALSE(estimation.checkSpellTarget(f.stack, &livingOnly));
    f.stack.current.immunitiesBrokenBad = true; // broken: only the unbreakable ones hold
    EXPECT_TRUE(estimation.checkSpellTarget(f.stack, &livingOnly));
}

}

namespace {

// The environment is computed first because the army calculation receives it. Own estimates are
// then combined with the opponent's values: half the spell power is lost, and mana costs and luck
// shift.
TEST(BattleEstimationTest, BattleStartTakesAdventureEstimatesAndOpponentBonuses)
{
    LibraryGameRules  rules = makeRules();
    const LibraryHero heroRecord;
    LibraryUnit       archer;
    archer.traits.ranged    = true;
    archer.traits.dblAttack = true;
    const LibrarySpell cheap, costly, forbidden;

    AdventureArmy own;
    own.hero.library                     = &heroRecord;
    own.hero.mana                        = 12;
    own.hero.estimated.primary.magic.sp  = 5;
    own.hero.estimated.spells            = {{&cheap, 0}, {&costly, 6}, {&forbidden, 3}};
    own.squad.estimated.manaCost         = -2;
    own.squad.estimated.rngParams        = {1, 2};
    own.squad.stacks                     = {AdventureStack(&archer, 8)};
    // A reference into the vector: adding a stack after this line could leave it dangling.
    AdventureStack::EstimatedParams& est = own.squad.stacks[0].estimated;
    est.primary.maxHealth                = 10;
    est.primary.shoots                   = 12;
    est.primary.ad                       = {4, 4};
    est.rngParams                        = {1, 2};
    est.hasMorale                        = false;

    AdventureArmy enemy;
    enemy.hero.library                           = &heroRecord;
    enemy.hero.estimated.spReduceOpp             = BonusRatio(1, 2);
    enemy.hero.estimated.forbidSpells.onlySpells = {&forbidden};
    enemy.hero.estimated.specials                = {LibraryArtifact::Special::BreakImmunities};
    enemy.squad.estimated.manaCostOpp            = 1;
    enemy.squad.estimated.rngParamsOpp           = {-1, 0};

    BattleArmy             attacker(&own, BattleStack::Side::Attacker);
    BattleArmy             defender(&enemy, BattleStack::Side::Defender);
    BattleEnvironment      environment;
    const BattleEstimation estimation(&rules);
    estimation.calculateEnvironmentOnBattleStart(environment, attacker, defender);
    estimation.calculateArmyOnBattleStart(attacker, defender, environment);

    EXPECT_TRUE(environment.forbidSpells.contains(&forbidden));
    EXPECT_EQ(attacker.hero.mana, 12);
    EXPECT_EQ(attacker.hero.primary.magic.sp, 2); // 5 - 5 * 1/2, truncated
    // The hero keeps {1, 2}; the enemy's {-1, 0} shows in the stack's values instead.
    EXPECT_EQ(attacker.hero.rng, (PrimaryRngParams{1, 2}));
    ASSERT_EQ(attacker.hero.castableSpells.size(), 2u);
    // The sum used for the next spell would give 0 - 2 + 1 = -1 here.
    EXPECT_EQ(attacker.hero.castableSpells[0].manaCost, 0); // free stays free
    EXPECT_EQ(attacker.hero.castableSpells[1].manaCost, 5); // 6 - 2 + 1

    const BattleStack& stack = attacker.squad->stacks[0];
    // {1, 2} plus {-1, 0} is {0, 2}, and hasMorale = false turns the 2 into 0.
    EXPECT_EQ(stack.estimatedOnStart.rng, (PrimaryRngParams{0, 0})); // luck lowered, morale forced to 0
    EXPECT_TRUE(stack.estimatedOnStart.immunitiesBrokenBad);
    EXPECT_EQ(stack.estimatedOnStart.meleeAttacks, 1);
    // dblAttack doubles the shots of a ranged unit, not its melee strikes.
    EXPECT_EQ(stack.estimatedOnStart.rangedAttacks, 2);
    EXPECT_EQ(stack.health, 10);
    EXPECT_EQ(stack.remainingShoots, 12);
    EXPECT_EQ(stack.current.primary.ad, (PrimaryAttackParams{4, 4}));

    // The shots are counted after the first recalculation; the round start sees them.
    estimation.calculateArmyOnRoundStart(attacker);
    EXPECT_TRUE(stack.current.canAttackRanged);
}

}
