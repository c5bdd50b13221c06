/*
 * Plans and carries out spells, for heroes and for casting stacks. findPlanCast changes nothing
 * and works out area, targets and losses; doCast builds that plan afresh, refuses an invalid one,
 * pays for the cast and then applies the planned losses as they stand. Resistance and the cell of
 * a summoned stack are left to chance and settled during execution, so a plan shows what happens
 * if no target resists. Summons branch off to doSummon, which adds a new stack to the army of the
 * side in turn.
 */
#include "BattleManager.hpp"

#include "Rules/AdventureHero.hpp"
#include "Rules/AdventureStack.hpp"
#include "Battle/BattleEstimation.hpp"
#include "Rules/GeneralEstimation.hpp"
#include "IRandomGenerator.hpp"
#include "Records/LibraryHero.hpp"
#include "Logger.hpp"

#include <algorithm>
#include <climits>
#include <map>
#include <stdexcept>

namespace Zarovia::Core {

namespace {

using Side  = BattleStack::Side;
using Range = LibrarySpell::Range;

// Adds the general bonus to that of the spell's school: 1/10 for all and 1/5 for fire give 3/10. A
// spell of any school takes the best of the four.
BonusRatio schoolIncrease(const MagicIncrease& increase, MagicSchool school)
{
    switch (school) {
        case MagicSchool::Any: return increase.all + std::max({increase.air, increase.earth, increase.fire, increase.water});
        case MagicSchool::Air: return increase.all + increase.air;
        case MagicSchool::Earth: return increase.all + increase.earth;
        case MagicSchool::Fire: return increase.all + increase.fire;
        case MagicSchool::Water: return increase.all + increase.water;
    }
    return BonusRatio(0, 1);
}

// These are factors on the damage, so 1 means no protection: 4/5 for all and 1/2 for fire leave
// 2/5. For a spell of any school the largest factor counts, which is the weakest of the four
// protections.
BonusRatio schoolReduce(const MagicReduce& reduce, MagicSchool school)
{
    switch (school) {
        case MagicSchool::Any: return reduce.all * std::max({reduce.air, reduce.earth, reduce.fire, reduce.water});
        case MagicSchool::Air: return reduce.all * reduce.air;
        case MagicSchool::Earth: return reduce.all * reduce.earth;
        case MagicSchool::Fire: return reduce.all * reduce.fire;
        case MagicSchool::Water: return reduce.all * reduce.water;
    }
    return BonusRatio(1, 1);
}

// The result points into the hero's own list and must not be kept after that list changes.
const AdventureHero::SpellDetails* findCastable(const BattleHero& hero, LibrarySpellConstPtr spell)
{
    if (!spell)
        return nullptr;
    for (const AdventureHero::SpellDetails& details : hero.castableSpells) {
        if (details.spell == spell)
            return &details;
    }
    return nullptr;
}

bool isChain(Range range)
{
    return range == Range::Chain4 || range == Range::Chain5;
}

}

// ---------------------------------------------------------------------------------------------
// Plans

BattlePlanCast BattleManager::findPlanCast(const BattlePlanCastParams& castParams) const
{
    // Every early return hands back a plan whose isValid was not set; it is assigned in the summon
    // branch and at the very end. Callers must test it, because a refused plan may already name
    // its spell and hold an area.
    BattlePlanCast plan;
    plan.target = castParams.target;
    if (!m_field.isValid(castParams.target))
        return plan;

    BonusRatio increase(0, 1);
    Range      range = Range::Single;
    if (castParams.isHeroCast) {
        const BattleHero* hero = currentHero();
        if (!hero)
            return plan;
        plan.spell                                 = castParams.spell;
        const AdventureHero::SpellDetails* details = findCastable(*hero, castParams.spell);
        // A cost equal to the remaining mana is affordable. Past this line the spell is known to
        // be non-null, since findCastable refuses null.
        if (!details || details->manaCost > hero->mana)
            return plan;

        const LibrarySpell&                   spell     = *castParams.spell;
        const AdventureHero::EstimatedParams& estimated = hero->adventure->estimated;
        const int32_t                         level     = schoolLevelFor(estimated.schoolLevels, spell.school);
        increase                                        = schoolIncrease(estimated.magicIncrease, spell.school);
        // A level outside the spell's table leaves the range at a single cell.
        if (level >= 0 && static_cast<size_t>(level) < spell.rangeByLevel.size())
            range = spell.rangeByLevel[level];

        const LibraryHero* heroRecord = hero->adventure->library;
        const bool         isSpec     = heroRecord && heroRecord->specId && heroRecord->specId->spellId == castParams.spell;

        plan.cast               = {};
        plan.cast.spell         = castParams.spell;
        plan.cast.sp            = hero->primary.magic.sp;
        plan.cast.level         = level;
        plan.cast.extraRounds   = estimated.extraRounds;
        // The hero's level is passed on only if the hero specialises in exactly this spell; -1
        // marks every other case.
        plan.cast.heroSpecLevel = isSpec ? hero->adventure->level : -1;
        plan.cast.spPerUnit     = false;
    } else if (castParams.isUnitCast) {
        const BattleStack* stack = getActiveStack();
        // A stack casts from its own fixedCast, so castParams.spell is not looked at. Range and
        // increase keep their starting values: one cell and no bonus.
        if (!stack || stack->current.fixedCast.count < 1)
            return {};
        plan.cast = stack->current.fixedCast.params;
        // The stack's size becomes its spell power, so 12 creatures cast with 12.
        if (plan.cast.spPerUnit)
            plan.cast.sp = stack->count;
        plan.spell = plan.cast.spell;
    } else {
        return {};
    }
    if (!plan.spell)
        return plan;

    const LibrarySpell&     spell = *plan.spell;
    const Side              side  = getCurrentSide();
    const BattleEstimation  estimation(m_rules);
    const GeneralEstimation general(m_rules);

    // The order of this list matters: a target's place in it is handed to spellBaseDamage as the
    // index.
    std::vector<BattleStack*> candidates;
    if (isChain(range)) {
        const size_t maxTargets = range == Range::Chain4 ? 4 : 5;
        // Candidates by their main cells, which living stacks never share.
        std::map<BattlePosition, BattleStack*> remaining;
        for (BattleStack* stack : m_alive)
            remaining.emplace(stack->pos.getMainPos(), stack);

        BattleStack* first = nullptr;
        // The aimed cell may be either half of a large stack, while the map is keyed by main
        // cells, so a plain lookup would miss the second half.
        for (const auto& [cell, stack] : remaining) {
            if (cell == castParams.target || (stack->pos.isLarge() && stack->pos.getSecondaryPos() == castParams.target)) {
                first = stack;
                break;
            }
        }
        if (!first || !estimation.checkSpellTarget(*first, plan.spell))
            return plan;
        // Reached stacks leave the map, so the chain cannot strike the same stack twice.
        remaining.erase(first->pos.getMainPos());
        candidates.push_back(first);

        BattlePosition current = first->pos.getMainPos();
        // Jumps from stack to stack until the limit is reached or nobody is left. Distance is
        // measured from the stack reached last, not from the first target.
        while (!remaining.empty() && candidates.size() < maxTargets) {
            BattlePositionSet cells;
            for (const auto& entry : remaining)
                cells.insert(entry.first);
            const BattlePositionSet closest = m_field.closestTo(current, cells);
            if (closest.empty())
                break;
            // When several stacks are equally close, the first in the set's order is taken,
            // without a random draw.
            current           = *closest.begin();
            const auto   it   = remaining.find(current);
            BattleStack* next = it == remaining.end() ? nullptr : it->second;
            if (!next)
                break;
            remaining.erase(it);
            // A stack the spell cannot affect takes no place in the count, yet the chain still
            // continues from its cell.
            if (estimation.checkSpellTarget(*next, plan.spell))
                candidates.push_back(next);
        }
        for (const BattleStack* stack : candidates) {
            plan.area.insert(stack->pos.getMainPos());
            plan.area.insert(stack->pos.getSecondaryPos());
        }
    } else if (spell.type == LibrarySpell::Type::Summon) {
        if (!spell.summonUnit)
            return plan;
        // The area lists the cells where the new stack may appear; doSummon draws one of them. The
        // aimed cell plays no part beyond having to be on the field. Without a free cell the plan
        // is invalid.
        plan.area    = getSummonArea(side, spell.summonUnit->traits.large);
        plan.isValid = !plan.area.empty();
        plan.summonCount =
            std::max(1, general.spellBaseDamage(spell.summonUnit->level / 10, plan.cast, 0, castParams.isUnitCast));
        return plan;
    } else {
        plan.area            = getSpellArea(castParams.target, range);
        // Dead stacks are looked up for rising spells alone.
        const bool onlyAlive = spell.type != LibrarySpell::Type::Rising;
        for (const BattlePosition& cell : plan.area) {
            BattleStack* stack = findStack(cell, onlyAlive);
            // A large stack is found once for each of its cells inside the area, so repeats are
            // dropped here; otherwise it would be hit twice.
            if (!stack || std::find(candidates.begin(), candidates.end(), stack) != candidates.end())
                continue;
            // Good spells reach the caster's side and bad ones the opponent. With neither mark, an
            // offensive spell spares its own side unless it is indistinctive.
            if (spell.qualify == LibrarySpell::Qualify::Good) {
                if (stack->side != side)
                    continue;
            } else if (spell.qualify == LibrarySpell::Qualify::Bad) {
                if (stack->side == side)
                    continue;
            } else if (spell.type == LibrarySpell::Type::Offensive && !spell.indistinctive && stack->side == side) {
                continue;
            }
            if (!estimation.checkSpellTarget(*stack, plan.spell))
                continue;
            candidates.push_back(stack);
        }
    }

    for (BattleStack* stack : candidates) {
        const int              index = static_cast<int>(plan.targets.size());
        BattlePlanCast::Target target;
        target.stack         = stack;
        target.successChance = BonusRatio(1, 1);
        target.damageFactor  = BonusRatio(1, 1);
        // Only hostile spells can be resisted; all others keep a chance of exactly 1, for which
        // doCast makes no roll.
        if (spell.type == LibrarySpell::Type::Offensive
            || (spell.type == LibrarySpell::Type::Temp && spell.qualify == LibrarySpell::Qualify::Bad))
            target.successChance = stack->current.magicOppSuccessChance;

        if (spell.type == LibrarySpell::Type::Offensive) {
            const int baseDamage =
                std::max(1, general.spellBaseDamage(stack->library->level / 10, plan.cast, index, castParams.isUnitCast));
            // Both bonuses are taken from the base and added, then the protection multiplies the
            // sum. Base 40 with an increase of 1/4 gives 50, a vulnerability of 1/2 adds 20, and a
            // protection factor of 1/2 leaves 35, so damageFactor is 35/40 = 7/8.
            const BonusRatio base(baseDamage, 1);
            BonusRatio       damage = base + base * increase;

            const LibraryUnit::Abilities& abilities = stack->library->abilities;
            if (!abilities.vulnerable.isDefault() && abilities.vulnerable.contains(plan.spell))
                damage += base * abilities.vulnerableBonus;
            damage *= schoolReduce(stack->current.magicReduce, spell.school);

            // Even strong protection leaves 1 point of damage.
            const int64_t points = std::clamp<int64_t>(truncated(damage), 1, INT32_MAX);
            target.loss          = damageLoss(stack, static_cast<int>(points));
            target.damageFactor  = damage * BonusRatio(1, baseDamage);
            plan.totalDamage += target.loss.damageTotal;
            plan.totalDeaths += target.loss.deaths;
        } else if (spell.type == LibrarySpell::Type::Rising) {
            const int healing =
                std::max(1, general.spellBaseDamage(stack->library->level / 10, plan.cast, index, castParams.isUnitCast));
            target.loss = risingLoss(stack, healing);
            // Only a spell that brings back at least one whole creature takes this stack.
            if (healing < stack->current.primary.maxHealth || target.loss.deaths >= 0)
                continue;
            // Healing is booked as negative damage and returned creatures as negative deaths:
            // three brought back add -3.
            plan.totalDamage += -healing;
            plan.totalDeaths += target.loss.deaths;
        }
        plan.targets.push_back(target);
    }
    // A cast that would reach nobody is invalid, so doCast refuses it before mana is spent.
    plan.isValid = !plan.targets.empty();
    return plan;
}

// ---------------------------------------------------------------------------------------------
// Areas

BattlePositionSet BattleManager::getSpellArea(BattlePosition center, LibrarySpell::Range range) const
{
    // Ranges without a case of their own, the chains among them, stay at the centre cell.
    BattlePositionSet area{center};
    switch (range) {
        case Range::R1:
        case Range::R1NoCenter: area = m_field.getFloodFillFrom(center, 1); break;
        case Range::R2: area = m_field.getFloodFillFrom(center, 2); break;
        case Range::R3: area = m_field.getFloodFillFrom(center, 3); break;
        case Range::All: area.merge(m_field.getAllPositions()); break;
        default: break;
    }
    // Obstacle cells are taken out last, even if the centre is one, so the result can be empty.
    for (const BattlePosition& obstacle : m_obstacles)
        area.erase(obstacle);
    if (range == Range::R1NoCenter)
        area.erase(center);
    return area;
}

// Searches column by column from the side's own edge inwards and stops at the first column with a
// free cell. If column 0 is full, an attacker's summons appear in column 1. After seven full
// columns the area stays empty and the summon is invalid.
BattlePositionSet BattleManager::getSummonArea(BattleStack::Side side, bool large) const
{
    const bool              defender = side == Side::Defender;
    const BattlePositionSet blocked  = getObstaclePositions(nullptr, defender, large);
    BattlePositionSet       area;
    for (int step = 0; step < 7 && area.empty(); ++step) {
        const int32_t x = defender ? m_field.w - 1 - step : step;
        if (x < 0 || x >= m_field.w)
            break;
        for (int32_t y = 0; y < m_field.h; ++y) {
            const BattlePosition cell{x, y};
            if (!blocked.contains(cell))
                area.insert(cell);
        }
    }
    return area;
}

// ---------------------------------------------------------------------------------------------
// Losses

DamageResult::Loss BattleManager::damageLoss(const BattleStack* stack, int damage) const
{
    // A maximum health of zero would divide by zero below, so it counts as 1.
    const int64_t maxHealth = std::max<int64_t>(1, stack->current.primary.maxHealth);
    const int64_t remaining = int64_t(stack->count - 1) * maxHealth + stack->health - damage;
    // Rounds up so that a wounded creature still counts. Three creatures of 20 health with the top
    // one at 5 hold 45; 30 damage leaves 15, which is 14 / 20 + 1 = 1 creature at 15 health and 2
    // deaths.
    const int64_t remain    = remaining <= 0 ? 0 : (remaining - 1) / maxHealth + 1;

    DamageResult::Loss loss;
    loss.damageTotal          = damage;
    // damageTotal is the full damage, even where it exceeds the health the stack had left.
    loss.deaths               = static_cast<int32_t>(stack->count - remain);
    loss.remainCount          = static_cast<int32_t>(remain);
    loss.remainTopStackHealth = static_cast<int32_t>(remaining - (remain - 1) * maxHealth);
    loss.permanentDeath       = m_env.permanentDeath;
    return loss;
}

// Expresses healing as a loss with negative figures, so applyLoss can write it like damage. With
// 10 health each, an adventure count of 5 and 2 creatures left, the top one at 4, the stack holds
// 14; healing 25 makes 39, which is 4 creatures with the top one at 9, and deaths is -2.
DamageResult::Loss BattleManager::risingLoss(const BattleStack* stack, int healing) const
{
    const int64_t maxHealth  = std::max<int64_t>(1, stack->current.primary.maxHealth);
    const int64_t startCount = stack->adventure ? stack->adventure->count : stack->count;
    // A dead stack starts from zero, whatever its health field says.
    const int64_t current    = stack->count <= 0 ? 0 : int64_t(stack->count - 1) * maxHealth + stack->health;
    // The cap keeps a stack from growing beyond its adventure count: healing 50 in the example
    // above stops at 50 health, 5 full creatures.
    const int64_t total      = std::min(current + healing, maxHealth * startCount);

    DamageResult::Loss loss;
    loss.damageTotal = -healing;
    if (total > 0) {
        loss.remainCount          = static_cast<int32_t>((total - 1) / maxHealth + 1);
        loss.remainTopStackHealth = static_cast<int32_t>((total - 1) % maxHealth + 1);
    }
    // Healing below one creature's health reports no return at all, and findPlanCast then leaves
    // the stack out.
    loss.deaths         = healing < maxHealth ? 0 : stack->count - loss.remainCount;
    loss.permanentDeath = false;
    return loss;
}

// Returns true when the target resists. The chance of success is raised to at least 1/100, so no
// target is wholly immune through resistance alone.
bool BattleManager::checkResist(BonusRatio successChance)
{
    const BonusRatio floor(1, 100);
    if (successChance < floor)
        successChance = floor;
    return !checkRngRoll(successChance);
}

// ---------------------------------------------------------------------------------------------
// Casting

bool BattleManager::doCast(BattlePlanCastParams castParams)
{
    // Commands come from views, the AI and replay files: anything not valid now is refused
    // before a change or a notification.
    if (!isCommandAllowed())
        return false;
    const Side side = getCurrentSide();
    // A hero casts only when the available actions offer it: once a round, from a spell book.
    if (castParams.isHeroCast) {
        const BattleHero* hero = getHeroMutable(side);
        if (!hero || hero->hasCastThisRound || !hero->adventure->hasSpellBook)
            return false;
    }

    // Planned again from the parameters instead of taken from the caller, so mana, targets and
    // losses match the present state of the battle.
    const BattlePlanCast plan = findPlanCast(castParams);
    if (!plan.spell || !plan.isValid)
        return false;
    const LibrarySpell& spell = *plan.spell;
    // Refused here because doSummon calls the source, and calling an empty std::function throws.
    // At this point no mana has been spent and control has not been withdrawn.
    if (spell.type == LibrarySpell::Type::Summon && !m_adventureStackSource)
        return false;

    Kestrum::Logger(Kestrum::LogLevel::Info) << "doCast " << spell.id;
    // From here on the command counts as accepted. Should something below throw, the frame's
    // destructor gives control back.
    CommandFrame frame(*this);

    IBattleNotify::Caster caster;
    if (castParams.isHeroCast) {
        BattleHero* hero = getHeroMutable(side);
        // The lookup succeeds because the plan already found the spell in this hero's list. The
        // mana is spent even if every target resists.
        hero->mana -= findCastable(*hero, plan.spell)->manaCost;
        hero->hasCastThisRound = true;
        caster.hero            = hero;
    } else {
        caster.stack        = m_current;
        m_current->hasMoved = true;
        m_current->castsDone += 1;
    }

    IBattleNotify::AffectedMagic affected;
    const BonusRatio             certain(1, 1);
    switch (spell.type) {
        case LibrarySpell::Type::Temp:
        case LibrarySpell::Type::Offensive:
        case LibrarySpell::Type::Rising:
            for (const BattlePlanCast::Target& target : plan.targets) {
                BattleStack* stack = findStackNonConst(target.stack);
                if (!stack)
                    continue;
                // Rising spells skip the resistance roll, and so does a target whose chance is
                // exactly 1. Rolls happen in the order of the plan's targets, which keeps the
                // sequence of draws reproducible.
                if (spell.type != LibrarySpell::Type::Rising && !(target.successChance == certain)
                    && checkResist(target.successChance)) {
                    m_notify->onStackUnderEffect(stack, IBattleNotify::Effect::Resist);
                    continue;
                }
                if (spell.type == LibrarySpell::Type::Temp) {
                    // The second value is the spell power plus the caster's extra rounds.
                    stack->appliedEffects.push_back({plan.cast, plan.cast.sp + plan.cast.extraRounds});
                    affected.targets.push_back({stack, {}});
                    recalcStack(stack);
                } else {
                    affected.targets.push_back({stack, target.loss});
                    // Uses the loss from the plan without computing it again. Passing false means
                    // that offensive and rising spells alike end the effects a hit cancels.
                    applyLoss(stack, target.loss, false);
                }
            }
            break;
        case LibrarySpell::Type::Summon: doSummon(plan, caster); break;
        default: break;
    }

    affected.mainPosition = castParams.target;
    affected.area.assign(plan.area.begin(), plan.area.end());
    // Unlike the attack notifications, this one goes out after the stacks have changed. If all
    // targets resisted there is no onCast, only the resist effects; a summon has announced itself
    // through onSummon.
    if (!affected.targets.empty() && spell.type != LibrarySpell::Type::Summon)
        m_notify->onCast(caster, affected, plan.spell);

    // A unit cast ends the stack's turn; a hero cast leaves it to the active stack.
    if (castParams.isHeroCast) {
        // The hero's spell may have destroyed the very stack whose turn it is. It is then dropped
        // here, because finish(false) does not release it.
        if (m_current && m_current->count > 0)
            recalcStack(m_current);
        else
            m_current = nullptr;
        frame.finish(false);
    } else {
        frame.finish(true);
    }
    return true;
}

// Needs a plan with at least one cell, which isValid guarantees for summons; with none, size() - 1
// would wrap around.
BattleStack* BattleManager::doSummon(const BattlePlanCast& plan, const IBattleNotify::Caster& caster)
{
    const LibraryUnitConstPtr         unit = plan.spell->summonUnit;
    const std::vector<BattlePosition> cells(plan.area.begin(), plan.area.end());
    const uint64_t                    drawn = m_rng->gen(cells.size() - 1);
    // The index is capped at the last cell, so a larger draw cannot read past the end.
    const BattlePosition              cell  = cells[std::min<uint64_t>(drawn, cells.size() - 1)];

    const Side            side      = getCurrentSide();
    const AdventureStack* adventure = m_adventureStackSource(side, unit, plan.summonCount);
    // By now the cast has been paid for, so this is an exception and not a refusal; the frame in
    // doCast restores control.
    if (!adventure)
        throw std::runtime_error("no adventure stack for the summoned unit '" + unit->id + "'");

    BattleArmy&  army  = armyOf(side);
    BattleStack& stack = army.summoned.emplace_back(adventure, getHeroMutable(side), side);
    stack.pos.setMainPos(cell);
    // m_all keeps the address of the element inside army.summoned, so that container must not move
    // its elements while the battle runs.
    m_all.push_back(&stack);

    BattleEstimation(m_rules).calculateArmySummon(army, opponentOf(side), m_env, stack);
    stack.pos.setLarge(unit->traits.large);
    // Summoned stacks face the opposing side: tl for the defender, tr for the attacker.
    stack.pos.setSight(side == Side::Defender ? BattlePositionExtended::Sight::tl : BattlePositionExtended::Sight::tr);
    // Runs once cell, size and facing are set, and before listeners are handed the new stack.
    recalcStack(&stack);

    m_notify->onSummon(caster, plan.spell, &stack);
    return &stack;
}

}
