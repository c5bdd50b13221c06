/*
 * Works out the battle values of heroes and stacks in layers. The adventure estimates are combined
 * with the opponent's effects and the shared environment into estimatedOnStart, which stays fixed,
 * and current is rebuilt from it whenever guard, casts, shots or spell effects change. The
 * environment has to be calculated before the armies, since it filters their spells and scales
 * their luck and morale. Spell effects and target filters are Lua lines taken from the spell
 * records, run in a state made for that one calculation.
 */
#include "Battle/BattleEstimation.hpp"

#include "Rules/AdventureArmy.hpp"
#include "Rules/GeneralEstimation.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibrarySpell.hpp"
#include "Lua/LuaBinder.hpp"
#include "Lua/LuaState.hpp"

#include <algorithm>
#include <set>
#include <vector>

namespace Zarovia::Core {

namespace {

using Element = LibraryUnit::Abilities::AttackWithElement;

// The registered names are what a spell's calc lines can use on "u", so a new parameter that
// scripts should change has to be added here. The static local builds the description once.
const Lua::TypeInfo& battleUnitParamsType()
{
    using P                         = BattleStack::EstimatedParams;
    static const Lua::TypeInfo info = Lua::UserType<P>("BattleUnitEstimatedParams")
                                          .field("primary", &P::primary)
                                          .field("rng", &P::rng)
                                          .field("adMelee", &P::adMelee)
                                          .field("adRanged", &P::adRanged)
                                          .field("meleeAttack", &P::meleeAttack)
                                          .field("rangedAttack", &P::rangedAttack)
                                          .field("meleeDefense", &P::meleeDefense)
                                          .field("rangedDefense", &P::rangedDefense)
                                          .field("magicReduce", &P::magicReduce)
                                          .field("maxRetaliations", &P::maxRetaliations)
                                          .field("canCast", &P::canCast)
                                          .field("canMove", &P::canMove)
                                          .field("canAttackMelee", &P::canAttackMelee)
                                          .field("canAttackRanged", &P::canAttackRanged)
                                          .build();
    return info;
}

bool hasSpecial(const BattleHero& hero, LibraryArtifact::Special special)
{
    // The adventure pointer stays null for a side without a hero, which therefore has no specials.
    return hero.adventure && hero.adventure->estimated.specials.contains(special);
}

bool endsByTime(LibrarySpellConstPtr spell)
{
    return spell
        && std::find(spell->endConditions.begin(), spell->endConditions.end(), LibrarySpell::EndCondition::Time)
        != spell->endConditions.end();
}

// Breaking immunities does not remove them all: the unbreakable ones still hold.
const SpellFilter& immunitiesInForce(const BattleStack::EstimatedParams& params, bool broken)
{
    return broken ? params.unbreakableImmunities : params.immunities;
}

}

void BattleEstimation::bindTypes(Lua::State& state)
{
    GeneralEstimation::bindTypes(state);
    state.bind(battleUnitParamsType());
}

// Adds to the environment it is given, so it needs a fresh one for each battle; a second call
// would multiply the chance factors again. A special of either hero sets permanentDeath for both
// sides.
void BattleEstimation::calculateEnvironmentOnBattleStart(
    BattleEnvironment& environment, const BattleArmy& attacker, const BattleArmy& defender) const
{
    for (const BattleArmy* army : {&attacker, &defender}) {
        if (!army->hero.isPresent())
            continue;
        const AdventureHero::EstimatedParams& estimated = army->hero.adventure->estimated;
        environment.forbidSpells.merge(estimated.forbidSpells);
        environment.rngMult *= estimated.rngMult;
        if (estimated.specials.contains(LibraryArtifact::Special::PermanentDeath))
            environment.permanentDeath = true;
    }
}

void BattleEstimation::calculateArmyOnBattleStart(
    BattleArmy& army, const BattleArmy& opponent, const BattleEnvironment& environment) const
{
    if (army.hero.isPresent())
        calculateHeroStatsStartBattle(army.hero, *army.squad, opponent, environment);
    // Summoned stacks are not covered here; they get their start values one at a time through
    // calculateArmySummon.
    for (BattleStack& stack : army.squad->stacks)
        calculateUnitStatsStartBattle(stack, opponent, environment);
    if (army.warMachine)
        calculateUnitStatsStartBattle(*army.warMachine, opponent, environment);
}

void BattleEstimation::calculateHeroStatsStartBattle(
    BattleHero& hero, const BattleSquad& squad, const BattleArmy& opponent, const BattleEnvironment& environment) const
{
    const AdventureHero& source = *hero.adventure;
    hero.mana                   = source.mana;
    hero.primary                = source.estimated.primary;
    if (opponent.hero.isPresent()) {
        // The opponent's share is taken off as a fraction, cut to a whole number and held at 1 or
        // more: 5 reduced by 1/2 gives 2.5 and so 2, and a full reduction still leaves 1.
        const BonusRatio sp(hero.primary.magic.sp, 1);
        const BonusRatio reduced = sp + -(sp * opponent.hero.adventure->estimated.spReduceOpp);
        const int64_t    value   = truncated(reduced);
        hero.primary.magic.sp    = value <= 0 ? 1 : static_cast<int32_t>(value);
    }
    hero.rng = squad.adventure->estimated.rngParams;

    const int32_t ownCost      = squad.adventure->estimated.manaCost;
    const int32_t opponentCost = opponent.squad->adventure->estimated.manaCostOpp;
    hero.castableSpells.clear();
    // Taken by value, so the battle price does not leak into the adventure hero's own spell list.
    for (AdventureHero::SpellDetails details : source.estimated.spells) {
        if (environment.forbidSpells.contains(details.spell))
            continue;
        // A free spell stays free even if the opponent raises costs. Others stop at 0: a cost of 5
        // with -2 from the own squad and +1 from the opponent gives 4, and with -7 and +1 it gives
        // 0.
        if (details.manaCost != 0)
            details.manaCost = std::max(0, details.manaCost + ownCost + opponentCost);
        hero.castableSpells.push_back(details);
    }
}

void BattleEstimation::calculateUnitStatsStartBattle(
    BattleStack& stack, const BattleArmy& opponent, const BattleEnvironment& environment) const
{
    const AdventureStack::EstimatedParams& source = stack.adventure->estimated;
    BattleStack::EstimatedParams&          start  = stack.estimatedOnStart;

    // Clears castsOnHit as well, which is filled by appending below and would otherwise grow with
    // a repeated call.
    start                       = {};
    start.maxRetaliations       = stack.library->abilities.retaliations;
    start.primary               = source.primary;
    start.rng                   = source.rngParams;
    start.rngMult               = source.rngMult;
    start.hasMorale             = source.hasMorale;
    start.magicReduce           = source.magicReduce;
    start.magicOppSuccessChance = source.magicOppSuccessChance;
    start.immunities            = source.immunities;
    start.unbreakableImmunities = source.unbreakableImmunities;
    start.immunitiesBrokenBad   = source.immunitiesBrokenBad;
    start.immunitiesBrokenGood  = source.immunitiesBrokenGood;

    // The opponent's artifact opens the stack to bad spells only; the flag for good ones keeps the
    // stack's own value.
    if (hasSpecial(opponent.hero, LibraryArtifact::Special::BreakImmunities))
        start.immunitiesBrokenBad = true;

    for (const auto& cast : source.castsOnHit) {
        if (!environment.forbidSpells.contains(cast.params.spell))
            start.castsOnHit.push_back(cast);
    }
    if (!environment.forbidSpells.contains(source.fixedCast.params.spell))
        start.fixedCast = source.fixedCast;

    const AdventureSquad::EstimatedParams& opponentSquad = opponent.squad->adventure->estimated;
    start.rng.luck += opponentSquad.rngParamsOpp.luck;
    start.rng.morale += opponentSquad.rngParamsOpp.morale;
    start.rngMult *= opponentSquad.rngMultOpp;
    start.rngMult *= environment.rngMult;

    // Comes after the opponent's share is added, which would otherwise give morale to a stack that
    // has none.
    if (!start.hasMorale)
        start.rng.morale = 0;

    const LibraryUnit::Traits& traits = stack.library->traits;
    start.meleeAttacks                = 1;
    start.rangedAttacks               = traits.ranged ? 1 : 0;
    // The double attack goes to one kind only: a shooter gets 2 ranged attacks and keeps 1 in
    // melee, any other unit gets 2 in melee.
    if (traits.dblAttack) {
        if (traits.ranged)
            start.rangedAttacks = 2;
        else
            start.meleeAttacks = 2;
    }

    // Fills current, from which the full health and the shots are taken next.
    calculateUnitStats(stack);

    stack.health               = stack.current.primary.maxHealth;
    stack.remainingShoots      = stack.current.primary.shoots;
    stack.roundDamageRoll      = -1;
    stack.roundDamageRollCount = 0;
    stack.hasMoved             = false;
    stack.hasWaited            = false;
    stack.hadGoodMorale        = false;
    stack.hadBadMorale         = false;
    stack.retaliationsDone     = 0;
    stack.guardBonus           = 0;
}

void BattleEstimation::calculateArmyOnRoundStart(BattleArmy& army) const
{
    std::vector<BattleStack*> stacks;
    for (BattleStack& stack : army.squad->stacks)
        stacks.push_back(&stack);
    for (BattleStack& stack : army.summoned)
        stacks.push_back(&stack);
    if (army.warMachine)
        stacks.push_back(army.warMachine.get());

    for (BattleStack* stack : stacks) {
        // Dead stacks are left alone, so the rounds of their effects do not run down either.
        if (stack->count <= 0)
            continue;
        stack->roundDamageRoll      = -1;
        stack->roundDamageRollCount = 0;
        stack->hasMoved             = false;
        stack->hasWaited            = false;
        stack->hadGoodMorale        = false;
        stack->hadBadMorale         = false;
        stack->retaliationsDone     = 0;
        stack->guardBonus           = 0;
        for (BattleStack::AppliedEffect& effect : stack->appliedEffects) {
            // Counts down before the recalculation, which drops effects at 0: an effect with 1
            // round left ends in this same call.
            if (endsByTime(effect.params.spell))
                --effect.roundsLeft;
        }
        calculateUnitStats(*stack);
    }
    if (army.hero.isPresent())
        army.hero.hasCastThisRound = false;
}

void BattleEstimation::calculateArmySummon(
    const BattleArmy& army, const BattleArmy& opponent, const BattleEnvironment& environment, BattleStack& stack) const
{
    // A summoned stack starts with full health and shots like the others. Its adventure stack must
    // be set, because the estimates are read from there.
    calculateUnitStatsStartBattle(stack, opponent, environment);
}

void BattleEstimation::calculateUnitStats(BattleStack& stack) const
{
    // A dead stack keeps its last values and its effects, so neither may be taken as up to date.
    if (stack.count <= 0)
        return;
    BattleStack::EstimatedParams& current = stack.current;
    // Starting over from the fixed values keeps bonuses from adding up when this runs many times
    // in a battle.
    current                               = stack.estimatedOnStart;
    if (current.fixedCast.count > 0)
        current.fixedCast.count -= stack.castsDone;

    // A stack with a bmArtifact neither moves nor strikes in melee, but it can still act by
    // shooting or casting.
    current.canMove         = stack.library->bmArtifact == nullptr;
    current.canAttackMelee  = stack.library->bmArtifact == nullptr;
    current.canCast         = current.fixedCast.count > 0;
    current.canAttackRanged = stack.library->traits.ranged && stack.remainingShoots > 0;

    // Expired effects and effects that no time ends go; then a newer effect cancels an older one of
    // the same spell and every older one whose spell it counters.
    std::vector<BattleStack::AppliedEffect> kept;
    for (const BattleStack::AppliedEffect& effect : stack.appliedEffects) {
        if (endsByTime(effect.params.spell) && effect.roundsLeft > 0)
            kept.push_back(effect);
    }
    std::set<LibrarySpellConstPtr> seen;
    std::vector<bool>              retain(kept.size(), false);
    // Runs from the newest effect to the oldest, so seen holds the spells of newer effects that
    // stay. With two spells that list each other as counters, applied as A, B, A, the last A
    // stays, B is countered and the first A is a repeat. A dropped effect never enters seen and so
    // cancels nothing itself.
    for (size_t i = kept.size(); i-- > 0;) {
        LibrarySpellConstPtr spell     = kept[i].params.spell;
        bool                 countered = seen.contains(spell);
        for (LibrarySpellConstPtr counter : spell->counterSpells)
            countered = countered || seen.contains(counter);
        if (countered)
            continue;
        seen.insert(spell);
        retain[i] = true;
    }
    // Keeps the order of application, so the scripts below run from the oldest effect to the
    // newest and a later one works on the result of an earlier one.
    std::vector<BattleStack::AppliedEffect> survivors;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (retain[i])
            survivors.push_back(std::move(kept[i]));
    }
    stack.appliedEffects = std::move(survivors);

    // Added before the scripts run, so a spell that scales defense also scales the guard bonus.
    current.primary.ad.defense += stack.guardBonus;

    Lua::State state;
    bindTypes(state);
    Lua::setGlobal(state, "u", current);
    bool good = false;
    bool bad  = false;
    for (const BattleStack::AppliedEffect& effect : stack.appliedEffects) {
        const LibrarySpell& spell = *effect.params.spell;
        // Effects of another kind stay on the stack and keep their rounds, but run no lines and
        // set neither flag.
        if (spell.qualify != LibrarySpell::Qualify::Good && spell.qualify != LibrarySpell::Qualify::Bad)
            continue;
        (spell.qualify == LibrarySpell::Qualify::Good ? good : bad) = true;
        Lua::setGlobal(state, "level", effect.params.level);
        // A heroSpecLevel of -1 means no speciality. The script still receives -1 as heroLevel, so
        // it has to test isSpec first.
        Lua::setGlobal(state, "isSpec", effect.params.heroSpecLevel != -1);
        Lua::setGlobal(state, "unitLevel", stack.library->level / 10);
        Lua::setGlobal(state, "heroLevel", effect.params.heroSpecLevel);
        GeneralEstimation::runLines(state, spell.calc);
    }
    current = Lua::getGlobal<BattleStack::EstimatedParams>(state, "u");

    current.hasGoodEffect = good;
    current.hasBadEffect  = bad;
    current.canAttackSplashRanged =
        current.canAttackRanged && stack.library->abilities.splash == LibraryUnit::Abilities::SplashAttack::Ranged;
    // Summed up after the scripts, since a spell can take away moving, attacking or casting.
    current.canAct = current.canMove || current.canAttackMelee || current.canAttackRanged || current.canCast;

    // Capped last, so that guard and spells together cannot pass the limit or go below 0: with a
    // limit of 50, a defense of 45 raised by 10 ends at 50.
    const PrimaryAttackParams& limit = m_rules->limits.maxUnitAd;
    current.primary.ad.attack        = capValue(current.primary.ad.attack, 0, limit.attack);
    current.primary.ad.defense       = capValue(current.primary.ad.defense, 0, limit.defense);

    // The unit's own minimum wins over penalties from spells and the opponent: luck of -2 with a
    // minimum of 1 becomes 1. It has to be set before the chances below, which are estimated from
    // these levels.
    current.rng.luck   = std::max(current.rng.luck, stack.library->abilities.minimalLuckLevel);
    current.rng.morale = std::max(current.rng.morale, stack.library->abilities.minimalMoraleLevel);

    const GeneralEstimation general(m_rules);
    current.moraleChance = general.estimateMoraleRoll(current.rng.morale, current.rngMult);
    current.luckChance   = general.estimateLuckRoll(current.rng.luck, current.rngMult);
}

bool BattleEstimation::checkAttackElementPossibility(const BattleStack& stack, Element element) const
{
    // Fire is stopped by full immunity or by immunity to the whole school; immunity to single fire
    // spells does not count. It is treated like a bad spell when immunities are broken.
    if (element == Element::Fire) {
        const SpellFilter& filter = immunitiesInForce(stack.current, stack.current.immunitiesBrokenBad);
        return !(
            filter.isAll() || std::find(filter.schools.begin(), filter.schools.end(), MagicSchool::Fire) != filter.schools.end());
    }
    if (element == Element::Undead)
        return stack.library->abilities.type == LibraryUnit::Abilities::Type::Living;
    return true;
}

bool BattleEstimation::checkSpellTarget(const BattleStack& stack, LibrarySpellConstPtr spell) const
{
    const bool         goodSpell = spell->qualify == LibrarySpell::Qualify::Good;
    // A spell that is not good, including a neutral one, is checked against the flag for bad
    // spells.
    const SpellFilter& filter =
        immunitiesInForce(stack.current, goodSpell ? stack.current.immunitiesBrokenGood : stack.current.immunitiesBrokenBad);
    if (filter.contains(spell))
        return false;

    Lua::State state;
    bindTypes(state);
    // Preset to true, so a spell without filter lines accepts the stack and a script only has to
    // set false to refuse it.
    Lua::setGlobal(state, "result", true);
    Lua::setGlobal(state, "type", static_cast<int32_t>(stack.library->abilities.type));
    Lua::setGlobal(state, "nonLivingType", static_cast<int32_t>(stack.library->abilities.nonLivingType));
    GeneralEstimation::runLines(state, spell->filter);
    bool result = false;
    // The lambda captures nothing and gets the address of result through the void pointer. The pop
    // leaves the Lua stack as it was found.
    state.call(
        [](lua_State* L, void* p) {
            lua_getglobal(L, "result");
            *static_cast<bool*>(p) = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
        },
        &result);
    if (!result)
        return false;
    // Rising needs losses to bring back: a stack that began with 20 is a target at 15 but not at
    // 20.
    if (spell->type == LibrarySpell::Type::Rising)
        return stack.count < stack.adventure->count;
    return true;
}

}
