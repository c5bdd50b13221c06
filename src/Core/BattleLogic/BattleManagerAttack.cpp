/*
 * Turns a planned move-and-attack into strikes and holds the damage formula shared by real strikes
 * and forecasts. resolveStrikes runs the melee or ranged exchange of a plan; makeMelee and
 * makeRanged roll luck, take a base roll, pass both to fullDamageEstimate, notify the listeners
 * and then write the losses through applyLoss. All losses of one strike are worked out before the
 * first is applied. The estimate methods use the same formula without luck and leave the stacks
 * unchanged. Order matters, because roundDamageRoll, retaliationsDone and retaliationPower carry
 * over from one strike to the next.
 */
#include "BattleManager.hpp"

#include "Rules/AdventureHero.hpp"
#include "Rules/AdventureStack.hpp"
#include "Battle/BattleEstimation.hpp"
#include "Rules/GeneralEstimation.hpp"
#include "IRandomGenerator.hpp"
#include "Records/LibraryGameRules.hpp"

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>

namespace Zarovia::Core {

namespace {

using Element  = LibraryUnit::Abilities::AttackWithElement;
using RollMode = GeneralEstimation::DamageRollMode;

const BonusRatio s_one(1, 1);
const BonusRatio s_half(1, 2);

// Saturates instead of wrapping, so a huge damage value ends at INT32_MAX rather than turning
// negative.
int32_t clamped32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A stack without an adventure stack has no exemptions and takes the full penalty.
bool isExempt(const BattleStack* stack, RangeAttackPenalty penalty)
{
    return stack->adventure && stack->adventure->estimated.noPenalty.contains(penalty);
}

// Gives null when the stack has no hero or the hero is not present, so callers must test the
// result before adding hero bonuses.
const AdventureHero::EstimatedParams* heroParams(const BattleStack* stack)
{
    return stack->hero && stack->hero->isPresent() ? &stack->hero->adventure->estimated : nullptr;
}

std::vector<BattlePosition> cellsOf(const BattleStack* stack)
{
    std::vector<BattlePosition> cells{stack->pos.getMainPos()};
    if (stack->pos.isLarge())
        cells.push_back(stack->pos.getSecondaryPos());
    return cells;
}

// Gives INT_MAX when either list is empty; the callers here pass at least one cell on both sides.
int smallestDistance(const std::vector<BattlePosition>& from, const std::vector<BattlePosition>& to)
{
    int best = INT_MAX;
    for (const BattlePosition& a : from)
        for (const BattlePosition& b : to)
            best = std::min(best, static_cast<int>(a.hexDistance(b)));
    return best;
}

}

// Carries out the strikes in the order the plan implies. The splash lists are fixed when the plan
// is made, so a stack in them may have died by the second strike; makeMelee and makeRanged skip
// such stacks.
void BattleManager::resolveStrikes(BattleStack* stack, BattleStack* target, const BattlePlanMove& plan)
{
    std::vector<const BattleStack*> extra;
    for (const auto& [splashed, estimate] : plan.extraAffected)
        extra.push_back(splashed);

    if (plan.attackMode == BattlePlanMove::Attack::Ranged) {
        makeRanged(stack, plan.attackTarget, target, extra, plan.rangedDenom);
        // Checked after the first shot, which has used up ammunition and recalculated the stack. A
        // target killed by the first shot ends the volley, while a shot at an empty cell has no
        // target to lose and may repeat. A value above 2 still gives two shots.
        if (stack->current.rangedAttacks >= 2 && stack->current.canAttackRanged && (!target || target->count > 0))
            makeRanged(stack, plan.attackTarget, target, extra, plan.rangedDenom);
        if (target)
            m_notify->onPositionReset(target);
        return;
    }
    if (!target)
        return;

    std::vector<const BattleStack*> retaliationExtra;
    for (const auto& [splashed, estimate] : plan.extraAffectedRetaliation)
        retaliationExtra.push_back(splashed);

    // One exchange: the strike, then the answer if the target may still give one. The answer is
    // counted before it is struck, so with maxRetaliations at 1 a double attack is answered the
    // first time and not the second.
    const auto strikeWithRetaliation = [&] {
        makeMelee(stack, target, extra, false);
        if (canRetaliate(stack, target)) {
            target->retaliationsDone += 1;
            makeMelee(target, stack, retaliationExtra, true);
        }
    };
    strikeWithRetaliation();
    // Both counts are tested because the retaliation may have wiped out the attacker just as the
    // strike may have wiped out the target.
    if (stack->current.meleeAttacks >= 2 && stack->current.canAttackMelee && stack->count > 0 && target->count > 0)
        strikeWithRetaliation();
    m_notify->onPositionReset(target);
}

// The base of a strike: the stack's roll of this round scaled to its present count, or a new roll.
static BonusRatio strikeBase(const BattleStack* attacker, IRandomGenerator& rng)
{
    // A roundDamageRoll of -1 means that nothing has been rolled yet; the count test also keeps a
    // zero out of the denominator below.
    if (attacker->roundDamageRoll == -1 || attacker->roundDamageRollCount <= 0)
        return GeneralEstimation::calculatePhysicalBase(attacker->current.primary.dmg, attacker->count, RollMode::Random, rng);
    // A roll of 30 made by 10 creatures becomes 30 * 6 / 10 = 18 once 6 are left, so losses weaken
    // the stack without a new draw.
    return BonusRatio(int64_t(attacker->roundDamageRoll) * attacker->count, attacker->roundDamageRollCount);
}

void BattleManager::makeMelee(
    BattleStack* attacker, BattleStack* target, const std::vector<const BattleStack*>& extra, bool isRetaliation)
{
    // Luck is rolled before the base damage. Both can draw from the same generator, so swapping
    // the two lines would change the outcome of a battle replayed with the same draws.
    const LuckRoll     luck        = makeLuckRoll(attacker);
    const BonusRatio   base        = strikeBase(attacker, *m_rng);
    // retaliationPower is what applyLoss left on this stack when it was hit just before; a power
    // of 1/2 halves the answer.
    const BonusRatio   factor      = isRetaliation ? attacker->current.retaliationPower : s_one;
    const DamageResult main        = fullDamageEstimate(base, attacker, target, true, factor, luck);
    // Stores the roll together with the count it belongs to, and the two must change together or
    // strikeBase would scale wrongly. The stored roll is truncated: 31 for 10 creatures gives 18.6
    // for 6, kept as 18 for 6.
    attacker->roundDamageRoll      = main.damageBaseRoll;
    attacker->roundDamageRollCount = attacker->count;

    IBattleNotify::AffectedPhysical affected;
    affected.mainTarget = {target, main};
    // Splash damage is computed here, before any loss is applied, from the same base roll but with
    // neither luck nor the retaliation factor.
    for (const BattleStack* splashed : extra) {
        BattleStack* mutableSplashed = findStackNonConst(splashed);
        if (mutableSplashed && mutableSplashed->count > 0)
            affected.extra.push_back(
                {mutableSplashed, fullDamageEstimate(base, attacker, mutableSplashed, true, s_one, LuckRoll::None)});
    }
    // Sent while the stacks still hold their counts from before the strike; listeners find the
    // coming losses in affected.
    m_notify->beforeAttackMelee(attacker, affected, isRetaliation);

    applyLoss(target, main.loss, false);
    for (const auto& entry : affected.extra)
        applyLoss(entry.stack, entry.damage.loss, false);

    // A changed power holds for one answer and is then back to full.
    if (isRetaliation)
        attacker->current.retaliationPower = s_one;
    recalcStack(attacker);

    // A destroyed target receives no on-hit spells. Splashed stacks never receive them, since the
    // loop below works on the main target alone.
    if (target->count <= 0)
        return;
    const BattleEstimation                               estimation(m_rules);
    // Taken as a copy, so the loop does not walk a list inside attacker->current while stacks are
    // recalculated and listeners run.
    const std::vector<LibraryUnit::Abilities::CastOnHit> casts = attacker->current.castsOnHit;
    for (const auto& cast : casts) {
        LibrarySpellConstPtr spell = cast.params.spell;
        // The chance is rolled last, so a spell that cannot apply to the target uses no draw from
        // the generator.
        if (!cast.melee || !spell || !estimation.checkSpellTarget(*target, spell) || !checkRngRoll(cast.chance))
            continue;
        // The second value is the spell power alone; doCast adds the caster's extra rounds to it.
        target->appliedEffects.push_back({cast.params, cast.params.sp});
        recalcStack(target);

        IBattleNotify::Caster caster;
        caster.stack = attacker;
        IBattleNotify::AffectedMagic magic;
        magic.targets.push_back({target, {}});
        m_notify->onCast(caster, magic, spell);
    }
}

// Fires one shot at a stack or, when target is null, at a bare cell, where only the splashed
// stacks take losses. There is no answer to a shot.
void BattleManager::makeRanged(
    BattleStack* attacker, BattlePosition cell, BattleStack* target, const std::vector<const BattleStack*>& extra, int64_t denom)
{
    const LuckRoll     luck = makeLuckRoll(attacker);
    const BonusRatio   base = strikeBase(attacker, *m_rng);
    // Turns the penalty denominator into a multiplier: 1 keeps the damage, 2 halves it, 4 quarters
    // it. Zero or a negative value counts as 1.
    const BonusRatio   factor(1, denom > 0 ? denom : 1);
    const DamageResult main        = target ? fullDamageEstimate(base, attacker, target, false, factor, luck) : DamageResult{};
    // Computed from base rather than read from main, because a shot at an empty cell leaves main
    // at its defaults. The expression matches the one in fullDamageEstimate.
    attacker->roundDamageRoll      = clamped32(std::max<int64_t>(1, truncated(base)));
    attacker->roundDamageRollCount = attacker->count;

    IBattleNotify::AffectedPhysical affected;
    if (target) {
        affected.mainTargetPos = target->pos;
    } else {
        affected.mainTargetPos.setSight(BattlePositionExtended::Sight::tr);
        affected.mainTargetPos.setLarge(false);
        affected.mainTargetPos.setMainPos(cell);
    }
    affected.mainTarget = {target, main};
    // Splashed stacks take the same range penalty as the main target, whatever their own distance,
    // but no luck.
    for (const BattleStack* splashed : extra) {
        BattleStack* mutableSplashed = findStackNonConst(splashed);
        if (mutableSplashed && mutableSplashed->count > 0)
            affected.extra.push_back(
                {mutableSplashed, fullDamageEstimate(base, attacker, mutableSplashed, false, factor, LuckRoll::None)});
    }
    m_notify->beforeAttackRanged(attacker, affected);

    if (target)
        applyLoss(target, main.loss, false);
    for (const auto& entry : affected.extra)
        applyLoss(entry.stack, entry.damage.loss, false);

    // Lowered for every shot, so a double shot costs two, and before recalcStack so that the
    // recalculation sees the new number.
    attacker->remainingShoots -= 1;
    recalcStack(attacker);
}

// Decides whether a melee strike is answered, for real strikes and for forecasts. Both stacks must
// be alive, so it has to be called after the strike's losses are applied.
bool BattleManager::canRetaliate(const BattleStack* attacker, const BattleStack* retaliator) const
{
    if (!attacker || !retaliator || attacker->count <= 0 || retaliator->count <= 0)
        return false;
    if (!retaliator->current.canAttackMelee || attacker->library->traits.freeAttack)
        return false;
    // A power of zero, left by an effect that ended on the hit, suppresses the answer without
    // using up a retaliation.
    if (retaliator->current.retaliationPower.num() == 0)
        return false;
    // -1 means no limit. With a limit of 2, the stack answers at 0 and 1 done and stops at 2.
    return retaliator->current.maxRetaliations == -1 || retaliator->retaliationsDone < retaliator->current.maxRetaliations;
}

// Computes damage and losses of one strike without changing a stack or drawing a number. Bonuses
// are added up in sum and reductions multiplied into mult, so two bonuses of 1/2 give double
// damage while two halvings leave a quarter.
DamageResult BattleManager::fullDamageEstimate(
    BonusRatio base, const BattleStack* attacker, const BattleStack* target, bool melee, BonusRatio factor, LuckRoll luck) const
{
    const BattleStack::EstimatedParams&    A  = attacker->current;
    const BattleStack::EstimatedParams&    T  = target->current;
    const LibraryGameRules::PhysicalConst& R  = m_rules->physicalConst;
    const LibraryUnit::Abilities&          UA = attacker->library->abilities;
    const LibraryUnit::Abilities&          UT = target->library->abilities;

    // The target's ability scales the attacker's attack, and the attacker's ability scales the
    // target's defence two lines on. Both are truncated before they are compared.
    const int64_t att = truncated(
        BonusRatio(int64_t(A.primary.ad.attack) + (melee ? A.adMelee.attack : A.adRanged.attack)) * UT.reduceAttackerAttack);
    const int64_t def = truncated(
        BonusRatio(int64_t(T.primary.ad.defense) + (melee ? T.adMelee.defense : T.adRanged.defense)) * UA.reduceTargetDefense);
    const int64_t diff = att - def;

    BonusRatio attackBonus;
    BonusRatio defenseBonus;
    // At most one of the two bonuses is set, depending on the sign of diff. The advantage is
    // capped first, so points beyond the maximum in the rules change nothing.
    if (diff > 0)
        attackBonus = BonusRatio(std::min<int64_t>(R.maxEffectiveAttack, diff)) * R.attackValue;
    if (diff < 0)
        defenseBonus = BonusRatio(std::min<int64_t>(R.maxEffectiveDefense, -diff)) * R.defenseValue;

    BonusRatio sum  = attackBonus;
    BonusRatio mult = s_one + -defenseBonus;

    // Good luck adds one whole base to the sum instead of doubling the result: with an attack
    // bonus of 1/2 the factor is 2.5, not 3. Bad luck halves everything.
    if (luck == LuckRoll::Good)
        sum += s_one;
    else if (luck == LuckRoll::Bad)
        mult *= s_half;
    mult *= factor;

    const AdventureHero::EstimatedParams* attackerHero = heroParams(attacker);
    BonusRatio                            targetDefense;
    if (melee) {
        mult *= meleeAttackFactor(attacker, target);
        if (attackerHero)
            sum += attackerHero->meleeAttack;
        sum += A.meleeAttack;
        targetDefense = T.meleeDefense;
    } else {
        if (attackerHero)
            sum += attackerHero->rangedAttack;
        sum += A.rangedAttack;
        targetDefense = T.rangedDefense;
    }
    // Unit and hero defence reduce one after the other: 1/4 from each leaves 3/4 * 3/4 = 9/16 of
    // the damage.
    mult *= s_one + -targetDefense;
    if (const AdventureHero::EstimatedParams* targetHero = heroParams(target))
        mult *= s_one + -targetHero->defense;

    if (std::find(UA.extraDamage.enemies.begin(), UA.extraDamage.enemies.end(), target->library) != UA.extraDamage.enemies.end())
        sum += UA.extraDamage.bonus;
    // The None test keeps an attacker without an element from matching a target whose
    // vulnerability is None too.
    if (UA.attackWithElement != Element::None && UA.attackWithElement == UT.vulnerableAgainstElement)
        sum += UT.vulnerableBonus;

    // Once a stack's immunities are broken, only the unbreakable ones still count against
    // elemental attacks.
    const SpellFilter& filter = T.immunitiesBrokenBad ? T.unbreakableImmunities : T.immunities;
    bool               halve  = false;
    if (UA.attackWithElement == Element::Magic) {
        halve = filter.isAll();
    } else if (UA.attackWithElement == Element::Mind) {
        using NL = LibraryUnit::Abilities::NonLivingType;
        // Several reasons can apply at once, yet the damage is halved a single time, through the
        // flag.
        halve    = filter.isAll() || std::find(filter.tags.begin(), filter.tags.end(), SpellTag::Mind) != filter.tags.end()
            || UT.nonLivingType == NL::Undead || UT.nonLivingType == NL::Golem || UT.nonLivingType == NL::Elemental;
    }
    if (halve)
        mult *= s_half;

    DamageResult result;
    result.damageBaseRoll   = clamped32(std::max<int64_t>(1, truncated(base)));
    // With base 30, an attack bonus of 1/4 and good luck, sum is 5/4 and total is 30 * 9/4 = 67.5,
    // which deals 67 damage. damagePercent uses the untruncated total and gives 225.
    const BonusRatio total  = base * (s_one + sum) * mult;
    const int64_t    damage = std::max<int64_t>(1, truncated(total));
    // Skipped for a zero base, whose inverse would have a zero denominator.
    if (base > BonusRatio(0))
        result.damagePercent = clamped32(truncated(total * BonusRatio(100) * BonusRatio(base.denom(), base.num())));

    // A unit without hit points would divide by zero; it counts as one hit point per creature.
    const int64_t health = std::max<int32_t>(1, T.primary.maxHealth);
    const int64_t count  = target->count;
    const int64_t rest   = (count - 1) * health + target->health - damage;
    // Rounds up, so a wounded top creature counts as alive. Five creatures of 10 health with the
    // top one at 4 hold 44; 20 damage leaves 24, thus (24 - 1) / 10 + 1 = 3 creatures, the top one
    // at 4, and 2 deaths. With exactly 20 left the result is 2 creatures at 10.
    const int64_t remain = rest > 0 ? (rest - 1) / health + 1 : 0;

    result.loss.damageTotal          = clamped32(damage);
    result.loss.remainCount          = clamped32(remain);
    // Has no meaning when nobody remains; applyLoss then writes 0 instead.
    result.loss.remainTopStackHealth = clamped32(rest - (remain - 1) * health);
    result.loss.deaths               = clamped32(count - remain);
    result.loss.permanentDeath       = m_env.permanentDeath;
    return result;
}

// Forecasts the lowest, average and highest damage. The base is calculated afresh for each,
// ignoring a roll the stack may already hold for this round. A null stack gives an estimate not
// marked valid.
DamageEstimate BattleManager::estimateDamage(
    const BattleStack* attacker, const BattleStack* target, BattlePlanMove::Attack mode, int64_t denom) const
{
    DamageEstimate estimate;
    if (!attacker || !target)
        return estimate;
    estimate.valid = true;
    const BonusRatio factor(1, denom > 0 ? denom : 1);
    const bool       melee = mode == BattlePlanMove::Attack::Melee;
    for (auto [roll, result] :
        {std::pair{RollMode::Min, &estimate.lowRoll}, {RollMode::Avg, &estimate.avgRoll}, {RollMode::Max, &estimate.highRoll}}) {
        const BonusRatio base =
            GeneralEstimation::calculatePhysicalBase(attacker->current.primary.dmg, attacker->count, roll, *m_rng);
        *result = fullDamageEstimate(base, attacker, target, melee, factor, LuckRoll::None);
    }
    return estimate;
}

// Forecasts the answer to a strike already estimated. If even the lowest roll destroys the target,
// nobody is left to answer and the estimate is returned unmarked.
DamageEstimate BattleManager::estimateRetaliationDamage(
    const BattleStack* attacker, const BattleStack* target, BattlePlanMove::Attack mode, const DamageEstimate& strike) const
{
    DamageEstimate estimate;
    if (!attacker || !target || mode != BattlePlanMove::Attack::Melee || strike.lowRoll.loss.remainCount <= 0
        || !canRetaliate(attacker, target))
        return estimate;
    estimate.valid = true;
    for (auto [roll, struck, result] : {std::tuple{RollMode::Min, &strike.lowRoll, &estimate.lowRoll},
             {RollMode::Avg, &strike.avgRoll, &estimate.avgRoll}, {RollMode::Max, &strike.highRoll, &estimate.highRoll}}) {
        // Pairs each retaliation roll with the same roll of the strike and counts the survivors:
        // 10 creatures that lose 4 answer with 6. The roles are swapped in the call below.
        const int        left = target->count - struck->loss.deaths;
        const BonusRatio base = GeneralEstimation::calculatePhysicalBase(target->current.primary.dmg, left, roll, *m_rng);
        *result               = fullDamageEstimate(base, target, attacker, true, s_one, LuckRoll::None);
    }
    return estimate;
}

// Halves the melee damage of ranged units unless they are exempt. It is applied inside
// fullDamageEstimate, so it covers retaliations as well.
BonusRatio BattleManager::meleeAttackFactor(const BattleStack* attacker, const BattleStack* target) const
{
    return attacker->library->traits.ranged && !isExempt(attacker, RangeAttackPenalty::Melee) ? s_half : s_one;
}

// Measures between the nearest cells, since a large stack covers two.
int64_t BattleManager::rangedDenom(const BattleStack* attacker, const BattleStack* target) const
{
    return rangedDenom(attacker, smallestDistance(cellsOf(attacker), cellsOf(target)), false);
}

int64_t BattleManager::rangedDenom(const BattleStack* attacker, BattlePosition cell) const
{
    return rangedDenom(attacker, smallestDistance(cellsOf(attacker), {cell}), false);
}

int64_t BattleManager::rangedDenom(const BattleStack* attacker, int distance, bool obstacle) const
{
    // A distance of 10 is still free of penalty, 11 is not. Both penalties together give 4, which
    // the damage code uses as a factor of 1/4.
    const int64_t far     = distance > 10 && !isExempt(attacker, RangeAttackPenalty::Distance) ? 2 : 1;
    const int64_t covered = obstacle && !isExempt(attacker, RangeAttackPenalty::Obstacle) ? 2 : 1;
    return far * covered;
}

// The sign of luck picks the kind and luckChance the odds. Zero luck returns before any roll.
// Listeners hear of the luck before they hear of the attack it belongs to.
BattleManager::LuckRoll BattleManager::makeLuckRoll(const BattleStack* stack)
{
    const int32_t luck = stack->current.rng.luck;
    if (luck == 0 || !checkRngRoll(stack->current.luckChance))
        return LuckRoll::None;
    if (luck > 0) {
        m_notify->onStackUnderEffect(stack, IBattleNotify::Effect::GoodLuck);
        return LuckRoll::Good;
    }
    m_notify->onStackUnderEffect(stack, IBattleNotify::Effect::BadLuck);
    return LuckRoll::Bad;
}

// Writes a computed loss into the stack. Unless keepEffects is set, it also ends the effects that
// a hit cancels and derives the power of the stack's next retaliation from them.
void BattleManager::applyLoss(BattleStack* stack, const DamageResult::Loss& loss, bool keepEffects)
{
    stack->count  = loss.remainCount;
    stack->health = loss.remainCount > 0 ? loss.remainTopStackHealth : 0;

    BonusRatio power = s_one;
    if (!keepEffects) {
        std::vector<BattleStack::AppliedEffect> kept;
        for (BattleStack::AppliedEffect& effect : stack->appliedEffects) {
            const LibrarySpell* spell     = effect.params.spell;
            const bool          endsOnHit = spell
                && std::find(spell->endConditions.begin(), spell->endConditions.end(), LibrarySpell::EndCondition::GetHit)
                    != spell->endConditions.end();
            // Kept effects are moved to the new list; an effect without a spell is kept as well.
            if (!endsOnHit) {
                kept.push_back(std::move(effect));
                continue;
            }
            const auto& factors = spell->retaliationWhenCancel;
            if (!factors.empty()) {
                // A level beyond the list takes its last entry.
                const size_t level =
                    static_cast<size_t>(std::clamp<int32_t>(effect.params.level, 0, int32_t(factors.size()) - 1));
                // If several effects end on the same hit, the last one with a factor list decides.
                power = factors[level];
            }
        }
        stack->appliedEffects = std::move(kept);
    }
    recalcStack(stack);
    // Written after recalcStack so that it stands whatever the recalculation puts into current. A
    // hit that ends no such effect sets the power to 1.
    if (!keepEffects)
        stack->current.retaliationPower = power;
}

}
