/*
 * Plans and carries out the current stack's move and strike on the battlefield. findPlanMove
 * changes nothing in the battle: it checks the target, picks melee or ranged, estimates damage and
 * splash, and finds a walking path. doMoveAttack runs that same planner, then applies the plan to
 * m_current and notifies m_notify, so what a caller previews and what gets executed follow one set
 * of rules. Reachability comes from a path finder built afresh from the current stacks and
 * obstacles, with the space a two-cell stack needs folded into the blocked cells.
 */
#include "BattleManager.hpp"

#include "Battle/BattleEstimation.hpp"
#include "Logger.hpp"

#include <algorithm>

namespace Zarovia::Core {

namespace {

using Splash = LibraryUnit::Abilities::SplashAttack;
using Sight  = BattlePositionExtended::Sight;
using AD     = BattleAttackDirection;
using D      = BattleDirection;

// Lists the kinds that getSplashExtraTargets has a branch for. Ranged splash is left out because
// findPlanMove works out its cells from the target instead of from the attacker.
bool isMeleeSplash(Splash kind)
{
    return kind == Splash::Dragon || kind == Splash::Neighbours || kind == Splash::Sides;
}

// Compares by numeric value, so it depends on the enum keeping every strike direction between TR
// and B in declaration order.
bool isStrikeDirection(AD dir)
{
    return static_cast<int32_t>(dir) >= static_cast<int32_t>(AD::TR) && static_cast<int32_t>(dir) <= static_cast<int32_t>(AD::B);
}

// For a two-cell stack with sight tr the second cell lies to the right of the main one, so a
// strike to the right starts there. In the other cases the main cell is already the rightmost.
BattlePosition rightCell(const BattlePositionExtended& pos)
{
    return pos.isLarge() && pos.getSight() == Sight::tr ? pos.getSecondaryPos() : pos.getMainPos();
}

BattlePosition leftCell(const BattlePositionExtended& pos)
{
    return pos.isLarge() && pos.getSight() == Sight::tl ? pos.getSecondaryPos() : pos.getMainPos();
}

BattlePosition tailCell(const BattlePositionExtended& pos)
{
    return pos.isLarge() ? pos.getSecondaryPos() : pos.getMainPos();
}

}

BattlePositionSet BattleManager::findAvailable(const BattleStack* stack) const
{
    if (!stack || !stack->current.canMove)
        return {};
    return setupFinder(stack).findAvailable(stack->current.primary.speed);
}

// Unlike findAvailable, this ignores canMove, so a stack that may not move still gets distances.
std::unordered_map<BattlePosition, int> BattleManager::findDistances(const BattleStack* stack, int limit) const
{
    if (!stack)
        return {};
    return setupFinder(stack).findDistances(limit);
}

// The plan is filled in step by step, and isValid is set only in the movement part at the end. An
// early return therefore hands back a partly filled plan, so callers that mean to act on it must
// check isValid first.
BattlePlanMove BattleManager::findPlanMove(
    const BattlePlanMoveParams& moveParams, const BattlePlanAttackParams& attackParams) const
{
    using Alt    = BattlePlanAttackParams::Alteration;
    using Attack = BattlePlanMove::Attack;

    BattlePlanMove plan;
    BattleStack*   a = m_current;
    if (!a || m_finished)
        return plan;
    plan.from       = a->pos;
    plan.moveTo     = moveParams.target;
    plan.freeAttack = attackParams.alt == Alt::freeAttack;

    // Target.
    const bool hasTarget = !attackParams.target.isUnset();
    if (hasTarget && !m_field.isValid(attackParams.target))
        return plan;
    BattleStack* t = hasTarget ? findStackNonConst(attackParams.target, true) : nullptr;
    if (t && t->side == a->side)
        return plan;
    // A target cell with no stack and no free attack leaves this false, and the plan becomes a
    // plain move. doMoveAttack refuses that case before it gets here.
    const bool attacking = t || plan.freeAttack;
    // A free attack aims at a cell of the field.
    if (!t && plan.freeAttack && !hasTarget)
        return plan;

    if (attacking) {
        plan.attackMode      = Attack::Melee;
        plan.attackTarget    = attackParams.target;
        plan.attackDirection = attackParams.dir;
        // Shooting takes priority over melee unless the caller forces melee. The requested
        // destination is then replaced by the current position, so a shooter never walks.
        if (attackParams.alt != Alt::forceMelee && a->current.canAttackRanged && !a->current.rangedBlocked) {
            plan.moveTo      = plan.from;
            plan.attackMode  = Attack::Ranged;
            plan.rangedDenom = t ? rangedDenom(a, t) : rangedDenom(a, attackParams.target);
        } else {
            // Free attacks stop here, so past this line a melee plan always has a non-null t. The
            // dereferences of t below and in the retaliation splash rely on that.
            if (plan.freeAttack || !a->current.canAttackMelee || !isStrikeDirection(attackParams.dir))
                return plan;
            const auto sub = attackParams.target != t->pos.getMainPos() ? BattlePositionExtended::Sub::Secondary
                                                                        : BattlePositionExtended::Sub::Main;
            // The requested destination must be exactly the position the field suggests for
            // hitting that cell of the target from that direction; otherwise the plan is refused.
            if (m_field.suggestPositionForAttack(a->pos, t->pos, sub, attackParams.dir) != plan.moveTo)
                return plan;
        }

        plan.attacker = a;
        plan.target   = t;
        if (t) {
            plan.mainDamage        = estimateDamage(a, t, plan.attackMode, plan.rangedDenom);
            plan.retaliationDamage = estimateRetaliationDamage(a, t, plan.attackMode, plan.mainDamage);
        }

        // A two-cell stack can cover two splash cells. This check keeps it from being listed, and
        // its damage counted, twice.
        const auto listed = [](const BattlePlanMove::AffectedList& list, const BattleStack* stack) {
            return std::any_of(list.begin(), list.end(), [stack](const auto& entry) { return entry.first == stack; });
        };
        const LibraryUnit::Abilities& ua = a->library->abilities;
        if (plan.attackMode == Attack::Melee && isMeleeSplash(ua.splash)) {
            // Splash is measured from the destination, since the strike happens after the walk.
            // The attacker still stands on its old cell while planning, so the loop has to skip it
            // explicitly; t is skipped because mainDamage already covers it.
            plan.splashCells = getSplashExtraTargets(ua.splash, plan.moveTo, plan.attackDirection);
            for (const BattlePosition& cell : plan.splashCells) {
                BattleStack* s = findStackNonConst(cell, true);
                if (!s || s == a || s == t || listed(plan.extraAffected, s) || (!ua.splashFriendlyFire && s->side == a->side))
                    continue;
                plan.extraAffected.emplace_back(s, estimateDamage(a, s, Attack::Melee, 1));
            }
        }
        if (plan.attackMode == Attack::Melee && plan.retaliationDamage.valid && isMeleeSplash(t->library->abilities.splash)) {
            const LibraryUnit::Abilities& ut = t->library->abilities;
            // The retaliation goes the opposite way, from the target's position back towards the
            // attacker. Friendly fire is judged by the target's side here, and the attacker is
            // skipped because retaliationDamage covers it.
            plan.retaliationSplashCells = getSplashExtraTargets(ut.splash, t->pos, attackDirectionInverse(plan.attackDirection));
            for (const BattlePosition& cell : plan.retaliationSplashCells) {
                BattleStack* s = findStackNonConst(cell, true);
                if (!s || s == a || s == t || listed(plan.extraAffectedRetaliation, s)
                    || (!ut.splashFriendlyFire && s->side == t->side))
                    continue;
                plan.extraAffectedRetaliation.emplace_back(s, estimateDamage(t, s, Attack::Melee, 1));
            }
        }
        if (plan.attackMode == Attack::Ranged && ua.splash == Splash::Ranged) {
            plan.splashCells = m_field.getAdjacentSet(attackParams.target);
            plan.splashCells.insert(attackParams.target);
            const BattleEstimation estimation(m_rules);
            for (const BattlePosition& cell : plan.splashCells) {
                BattleStack* s = findStackNonConst(cell, true);
                if (!s || s == a || s == t || listed(plan.extraAffected, s) || (!ua.splashFriendlyFire && s->side == a->side))
                    continue;
                if (!estimation.checkAttackElementPossibility(*s, ua.splashElement))
                    continue;
                // Each splashed stack uses the denominator worked out for the main target, not one
                // for its own distance.
                plan.extraAffected.emplace_back(s, estimateDamage(a, s, Attack::Ranged, plan.rangedDenom));
            }
        }
    }

    // Movement.
    if (!m_field.isValid(plan.moveTo.getMainPos()) || !m_field.isValid(plan.moveTo.getSecondaryPos()))
        return plan;
    // Estimate-only plans leave before isValid is set, so their damage figures are usable but the
    // flag says nothing about reachability.
    if (moveParams.estimateOnly)
        return plan;
    // This comes before the canMove check, so a stack that cannot move can still shoot or strike
    // from where it stands. The empty walkPath is valid in this case only.
    if (plan.moveTo == a->pos) {
        plan.isValid = true;
        return plan;
    }
    if (!a->current.canMove)
        return plan;
    // Only the main cell is routed; room for a second cell is already accounted for by the
    // obstacles. An empty path means the destination cannot be reached.
    plan.walkPath = setupFinder(a).fromStartTo(plan.moveTo.getMainPos(), moveParams.ignoreSpeed ? -1 : a->current.primary.speed);
    plan.isValid  = !plan.walkPath.empty();
    return plan;
}

DamageResult BattleManager::estimateAvgDamageFromOpponentAfterMove(const BattleStack* stack, BattlePosition pos) const
{
    return {};
}

bool BattleManager::doMoveAttack(BattlePlanMoveParams moveParams, BattlePlanAttackParams attackParams)
{
    if (!isCommandAllowed())
        return false;
    // These two options are for planning only: a real move must respect speed and needs a fully
    // checked plan.
    if (moveParams.ignoreSpeed || moveParams.estimateOnly)
        return false;
    BattleStack* stack = m_current;

    Kestrum::Logger(Kestrum::LogLevel::Info)
        << "doMoveAttack " << stack->library->id << " from " << stack->pos.getMainPos() << " to "
        << moveParams.target.getMainPos() << ", hit direction " << static_cast<int32_t>(attackParams.dir);

    // An attack aimed at a stack needs that stack alive; only a free attack strikes an empty cell.
    if (!attackParams.target.isUnset() && attackParams.alt != BattlePlanAttackParams::Alteration::freeAttack
        && !findStackNonConst(attackParams.target, true))
        return false;

    const BattlePlanMove plan = findPlanMove(moveParams, attackParams);
    if (!plan.isValid)
        return false;

    // Opened only after the plan is accepted, so a refused command returns without starting a
    // frame.
    CommandFrame frame(*this);
    if (!plan.walkPath.empty())
        m_notify->beforeMove(stack, plan.walkPath);

    // The secondary cell follows from the stack's own sight and size.
    stack->pos.setMainPos(plan.moveTo.getMainPos());
    stack->hasMoved = true;

    // The strikes come after the position change because the plan was computed from the
    // destination. The target is looked up again and may be null when a free attack hits an empty
    // cell.
    if (plan.attackMode != BattlePlanMove::Attack::No)
        resolveStrikes(stack, findStackNonConst(plan.attackTarget, true), plan);

    m_notify->onPositionReset(stack);
    applyGoodMorale(stack);
    frame.finish();
    return true;
}

// Obstacles and the pass-through setting must be in place before the flood fill, which starts from
// the stack's main cell. Nothing is cached here, so each call reflects current positions.
BattleFieldPathFinder BattleManager::setupFinder(const BattleStack* stack) const
{
    const LibraryUnit::Traits& traits = stack->library->traits;
    BattleFieldPathFinder      finder(m_field);
    finder.setGoThroughObstacles(traits.fly || traits.teleport);
    finder.setObstacles(getObstaclePositions(stack, stack->side == BattleStack::Side::Defender, traits.large));
    finder.floodFill(stack->pos.getMainPos());
    return finder;
}

BattlePositionSet BattleManager::getObstaclePositions(const BattleStack* stack, bool defenderSide, bool large) const
{
    BattlePositionSet result(m_obstacles.begin(), m_obstacles.end());
    for (const BattleStack* other : m_all) {
        // The stack's own cells must stay free, or a two-cell stack could not shift by one cell.
        // Stacks with no units left block nothing.
        if (other == stack || other->count <= 0)
            continue;
        result.insert(other->pos.getMainPos());
        if (other->pos.isLarge())
            result.insert(other->pos.getSecondaryPos());
    }
    if (!large)
        return result;

    // The main cell of a two-cell stack may not stand where its second cell would land on a
    // taken cell or leave the field. Cells off the field have nothing beside them to block.
    const int32_t     shift = defenderSide ? 1 : -1;
    // Collected separately so that shifted cells are not shifted again. For an attacker, a taken
    // cell (5,3) also blocks (4,3), because the second cell would land on (5,3); for a defender it
    // blocks (6,3).
    BattlePositionSet shifted;
    for (const BattlePosition& cell : result) {
        if (m_field.isValid(cell))
            shifted.insert({cell.x + shift, cell.y});
    }
    result.merge(shifted);
    const int32_t edge = defenderSide ? 0 : m_field.w - 1;
    for (int32_t y = 0; y < m_field.h; ++y)
        result.insert({edge, y});
    return result;
}

BattlePositionSet BattleManager::getSplashExtraTargets(
    LibraryUnit::Abilities::SplashAttack kind, BattlePositionExtended attacker, BattleAttackDirection dir) const
{
    BattlePositionSet result;
    const auto        add = [&](BattlePosition cell) {
        if (m_field.isValid(cell))
            result.insert(cell);
    };
    const bool tr = attacker.getSight() == Sight::tr;

    if (kind == Splash::Neighbours)
        return m_field.getAdjacentSet(attacker);

    // Adds neighbours of the striking cell that flank the struck one: a strike to R adds TR and
    // BR. T and B add a single cell, and None leaves dirs empty, so nothing is added.
    if (kind == Splash::Sides) {
        BattlePosition cell;
        std::vector<D> dirs;
        switch (dir) {
            case AD::TR: cell = rightCell(attacker), dirs = {D::TL, D::R}; break;
            case AD::R: cell = rightCell(attacker), dirs = {D::BR, D::TR}; break;
            case AD::BR: cell = rightCell(attacker), dirs = {D::BL, D::R}; break;
            case AD::BL: cell = leftCell(attacker), dirs = {D::BR, D::L}; break;
            case AD::L: cell = leftCell(attacker), dirs = {D::BL, D::TL}; break;
            case AD::TL: cell = leftCell(attacker), dirs = {D::TR, D::L}; break;
            case AD::T: cell = tailCell(attacker), dirs = {tr ? D::TR : D::TL}; break;
            case AD::B: cell = tailCell(attacker), dirs = {tr ? D::BR : D::BL}; break;
            case AD::None: break;
        }
        for (D direction : dirs)
            add(BattleFieldGeometry::neighbour(cell, direction));
        return result;
    }

    if (kind == Splash::Dragon) {
        BattlePosition cell;
        D              direction = D::TR;
        switch (dir) {
            case AD::TR:
            case AD::R:
            // The cast requires both direction enums to give these six directions the same values.
            case AD::BR: cell = rightCell(attacker), direction = static_cast<D>(dir); break;
            case AD::BL:
            case AD::L:
            case AD::TL: cell = leftCell(attacker), direction = static_cast<D>(dir); break;
            // With sight tr the second cell is on the right, so its TL neighbour is the cell above
            // both halves, and another step in TL reaches the one behind it.
            case AD::T: cell = tailCell(attacker), direction = tr ? D::TL : D::TR; break;
            case AD::B: cell = tailCell(attacker), direction = tr ? D::BL : D::BR; break;
            case AD::None: return result;
        }
        // The first step lands on the struck cell, the second on the cell behind it. From (5,3)
        // striking R, that is (6,3) and then (7,3); only the last is added, if it is on the field.
        add(BattleFieldGeometry::neighbour(BattleFieldGeometry::neighbour(cell, direction), direction));
        return result;
    }
    return result;
}

}
