/*
 * Plays the active stack of a battle, at most one command per step. `runSteps` repeats `step`
 * until the battle ends or its limit is used up; `step` rebuilds the per-turn members from the
 * view and then takes the first course that applies: shoot, strike in melee, wait, walk closer,
 * guard. Strikes are compared by `planValue`, which turns the view's forecast of a plan into one
 * number. The view answers questions about the battle, and decisions go out through the control.
 */
#include "AI.hpp"

#include "Battle/BattleStack.hpp"
#include "Battle/IBattleControl.hpp"
#include "Battle/IBattleView.hpp"
#include "Records/LibraryUnit.hpp"
#include "Logger.hpp"

#include <climits>
#include <span>

namespace Zarovia::Core {

namespace {

using AD  = BattleAttackDirection;
using Sub = BattlePositionExtended::Sub;

// One melee strike: the direction and whether it hits the enemy's right-hand cell.
struct StrikePair {
    BattleAttackDirection dir;
    bool                  right;
};

// The order of rows matters in each table: the choices below replace the best option only when
// another is strictly better, so among full ties the earlier row wins.
constexpr StrikePair s_smallVsSmall[] = {
    {AD::TR, true},
    {AD::R, true},
    {AD::BR, true},
    {AD::BL, true},
    {AD::L, true},
    {AD::TL, true},
};
// R against the right-hand cell and L against the left-hand cell are absent, because the attacker
// would have to stand on the enemy's other cell.
constexpr StrikePair s_smallVsLarge[] = {
    {AD::TR, true},
    {AD::L, true},
    {AD::BR, true},
    {AD::BL, true},
    {AD::TL, true},
    {AD::TR, false},
    {AD::BR, false},
    {AD::BL, false},
    {AD::R, false},
    {AD::TL, false},
};
// A two-cell attacker also strikes along T and B, which the tables for one-cell attackers do not
// have.
constexpr StrikePair s_largeVsSmall[] = {
    {AD::TR, true},
    {AD::R, true},
    {AD::BR, true},
    {AD::BL, true},
    {AD::L, true},
    {AD::TL, true},
    {AD::B, true},
    {AD::T, true},
};
constexpr StrikePair s_largeVsLarge[] = {
    {AD::TR, true},
    {AD::L, true},
    {AD::BR, true},
    {AD::BL, true},
    {AD::TL, true},
    {AD::B, true},
    {AD::T, true},
    {AD::TR, false},
    {AD::BR, false},
    {AD::BL, false},
    {AD::R, false},
    {AD::TL, false},
    {AD::B, false},
    {AD::T, false},
};

std::span<const StrikePair> strikeTable(bool activeLarge, bool enemyLarge)
{
    // The arrays differ in length. Without the explicit conversions, `?:` would reduce them to
    // plain pointers and lose their sizes.
    if (activeLarge)
        return enemyLarge ? std::span<const StrikePair>(s_largeVsLarge) : std::span<const StrikePair>(s_largeVsSmall);
    return enemyLarge ? std::span<const StrikePair>(s_smallVsLarge) : std::span<const StrikePair>(s_smallVsSmall);
}

// The Sub that names the enemy's right-hand (or left-hand) cell.
Sub subFor(const BattlePositionExtended& enemy, bool right)
{
    // For an enemy with sight `tr` the right-hand cell is Secondary and the left-hand one Main;
    // for the other sight it is the reverse. Asking for the right-hand cell of an enemy not facing
    // `tr` compares true with false and gives Main.
    const bool facesRight = enemy.getSight() == BattlePositionExtended::Sight::tr;
    return (right == facesRight) ? Sub::Secondary : Sub::Main;
}

bool isLarge(const BattleStack* stack)
{
    // A stack without a library record counts as one-cell.
    return stack->library && stack->library->traits.large;
}

const std::string& unitId(const BattleStack* stack)
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string s_none;
    return stack->library ? stack->library->id : s_none;
}

int64_t unitValue(const BattleStack* stack)
{
    // With value 0 a stack without a library record adds nothing to a plan, whatever its losses.
    return stack->library ? stack->library->value : 0;
}

int distanceIn(const std::unordered_map<BattlePosition, int>& distances, BattlePosition cell)
{
    // -1 marks a cell that cannot be reached; `prepReachable` tests for it.
    auto it = distances.find(cell);
    return it == distances.end() ? -1 : it->second;
}

// Kill and damage parts of one stack's loss. A stack without health gives no damage part.
void addLoss(int64_t& kill, int64_t& damage, const BattleStack* stack, const DamageResult::Loss& loss, int64_t killWeight,
    int64_t damageWeight)
{
    if (!stack)
        return;
    const int64_t value = unitValue(stack);
    kill += int64_t(loss.deaths) * killWeight * value;
    const int64_t health = stack->current.primary.maxHealth;
    // Damage is priced as a share of the unit's value: 25 damage with weight 1 to a unit of value
    // 80 and health 10 gives 25 * 80 / 10 = 200. Multiplying first keeps the fraction that an
    // early integer division would lose.
    if (health != 0)
        damage += int64_t(loss.damageTotal) * damageWeight * value / health;
}

}

AI::AI(const AIParams& params, IBattleControl& control, const IBattleView& view, BattleFieldGeometry field)
    : m_params(params)
    , m_control(control)
    , m_view(view)
    , m_field(field)
{ }

AI::~AI() = default;

// Returns the steps left over: a limit of 5 and a battle that ends after 3 steps give 2. A result
// of 0 does not tell whether the battle ended on the last step or is still going.
int32_t AI::runSteps(int32_t limit)
{
    Kestrum::ProfilerDefaultContextSwitcher switcher(m_profiler);
    Kestrum::ProfilerScope                  scope("AI", true);
    // The limit is also what ends the loop when a step sends no command, as happens without an
    // active stack.
    while (!m_view.isFinished() && limit > 0) {
        --limit;
        step();
    }
    return limit;
}

std::string AI::getProfilingReport() const
{
    return m_profiler.printToStr();
}

void AI::clearProfiling()
{
    m_profiler.clearAll();
}

int64_t AI::planValue(const BattlePlanMove& plan) const
{
    const auto wipeWeight = [this](const DamageResult::Loss& loss) {
        // Losing the whole stack raises the kill weight: weight 10 with multiplier 3 counts 30 for
        // each death. Retaliation losses do not get this multiplier.
        return loss.remainCount == 0 ? m_params.killWeight * m_params.wipeOutMultiplier : m_params.killWeight;
    };

    int64_t kill   = 0;
    int64_t damage = 0;

    const DamageResult::Loss& main = plan.mainDamage.avgRoll.loss;
    addLoss(kill, damage, plan.target, main, wipeWeight(main), m_params.damageWeight);

    // The retaliation falls on the attacker. Its parts are added like the others, so they lower
    // the value only through negative weights in the parameters.
    if (plan.retaliationDamage.valid)
        addLoss(kill, damage, plan.attacker, plan.retaliationDamage.avgRoll.loss, m_params.retaliationKillWeight,
            m_params.retaliationDamageWeight);

    for (const auto& [stack, estimate] : plan.extraAffected) {
        const DamageResult::Loss& loss = estimate.avgRoll.loss;
        addLoss(kill, damage, stack, loss, wipeWeight(loss) * m_params.extraTargetWeight,
            m_params.damageWeight * m_params.extraTargetWeight);
    }
    for (const auto& [stack, estimate] : plan.extraAffectedRetaliation)
        addLoss(kill, damage, stack, estimate.avgRoll.loss, m_params.retaliationKillWeight, m_params.retaliationDamageWeight);

    // The two sums are never mixed: with kill 80 and damage 200 the value is 80, and damage
    // decides only when the kill sum is 0.
    return kill != 0 ? kill : damage;
}

int32_t AI::turnsFor(int32_t distance) const
{
    // A stack that cannot walk needs no rounds to strike where it stands and never reaches the rest.
    if (m_activeSpeed <= 0)
        return distance == 0 ? 0 : INT32_MAX;
    // Counts the full rounds of walking before the round of the strike. At speed 5, distance 5
    // gives 4 / 5 = 0, distance 6 gives 1, and distance 11 gives 2.
    return (distance - 1) / m_activeSpeed;
}

void AI::step()
{
    Kestrum::ProfilerDefaultContextSwitcher switcher(m_profiler);
    Kestrum::ProfilerScope                  scope("step", true);

    // Everything about the previous stack is dropped before the first return, since the lists hold
    // pointers to stacks and their emptiness decides the course below.
    m_active      = nullptr;
    m_canShoot    = false;
    m_activeLarge = false;
    m_activeSpeed = 0;
    m_enemies.clear();
    m_meleeNow.clear();
    m_reachable.clear();
    m_distancesNow.clear();
    m_distancesAll.clear();

    m_active = m_view.getActiveStack();
    if (!m_active)
        return;
    m_activeLarge                               = isLarge(m_active);
    m_activeSpeed                               = m_active->current.primary.speed;
    const IBattleView::AvailableActions actions = m_view.getAvailableActions();
    m_canShoot                                  = actions.rangeAttack;

    for (const BattleStack* stack : m_view.getAllStacks(true)) {
        // Only the stack is known here; `prepReachable` fills in the size and `makeRanged` the
        // ranged value.
        if (stack->side != m_active->side)
            m_enemies.push_back(Enemy{stack, false, 0});
    }

    // Has to come before the shooting branch, because `makeRanged` takes the first enemy without
    // checking that there is one.
    if (m_enemies.empty()) {
        m_control.doGuard();
        return;
    }
    // A stack that can shoot does so without weighing melee at all.
    if (m_canShoot) {
        makeRanged();
        return;
    }

    // A stack that cannot strike in melee (a war machine) would only send refused strikes and
    // hold the battle still; it gets no strike options and guards.
    if (actions.meleeAttack)
        prepReachable();

    if (!m_meleeNow.empty()) {
        makeMelee();
        return;
    }

    if (!m_active->hasWaited) {
        Kestrum::ProfilerScope waitScope("prep WaitReachable", true);
        for (const AttackOption& option : m_reachable) {
            // Waits when a target slower than this stack is exactly one round of walking too far.
            // At speed 6 that means a distance of 7 to 12 and a target of speed 5 or less.
            // `hasWaited` keeps the stack from waiting again.
            if (option.turns == 1 && option.target->current.primary.speed < m_activeSpeed) {
                m_control.doWait();
                return;
            }
        }
    }

    if (makeMoveToClosest())
        return;

    // Reached when there is no place to strike from or no valid step towards one, so the turn
    // still ends with a command.
    m_control.doGuard();
}

void AI::prepReachable()
{
    Kestrum::ProfilerScope scope("prep Reachable", true);

    // Two searches: the first is bounded by this turn's speed, and the second also supplies the
    // farther cells needed for planning later turns.
    m_distancesNow = m_view.findDistances(m_active, m_activeSpeed);
    m_distancesAll = m_view.findDistances(m_active, -1);

    const BattlePositionExtended& from = m_active->pos;
    for (Enemy& enemy : m_enemies) {
        enemy.large                            = isLarge(enemy.stack);
        const BattlePositionExtended& enemyPos = enemy.stack->pos;
        for (const StrikePair& pair : strikeTable(m_activeLarge, enemy.large)) {
            const Sub                    sub    = subFor(enemyPos, pair.right);
            const BattlePosition         struck = enemyPos.getPos(sub);
            const BattlePositionExtended place  = m_field.suggestPositionForAttack(from, enemyPos, sub, pair.dir);

            int distanceNow = 0;
            int distanceAll = 0;
            // Striking from the current place costs no walking, so both distances stay 0 without a
            // lookup in the maps.
            if (place != from) {
                distanceNow = distanceIn(m_distancesNow, place.getMainPos());
                distanceAll = distanceIn(m_distancesAll, place.getMainPos());
                // Places that cannot be reached at all are dropped before the forecast is
                // requested.
                if (distanceAll == -1)
                    continue;
            }

            AttackOption option;
            option.target         = enemy.stack;
            option.move.target    = place;
            option.move.targetDbg = from;
            option.attack.target  = struck;
            option.attack.dir     = pair.dir;
            option.attack.alt     = BattlePlanAttackParams::Alteration::none;

            // The flag is set on a copy, so the move kept in the option, which `makeMelee` later
            // sends as a command, does not carry it.
            BattlePlanMoveParams estimate = option.move;
            estimate.estimateOnly         = true;
            option.value                  = planValue(m_view.findPlanMove(estimate, option.attack));

            option.distance = distanceAll;
            option.turns    = turnsFor(distanceAll);
            m_reachable.push_back(option);

            // A strike possible now enters both lists, each with its own distance; the earlier
            // push stored a copy that these changes do not touch. At speed 5 a place 7 cells away
            // is missing from the first map and goes into `m_reachable` only, with turns 1.
            if (distanceNow >= 0) {
                option.distance = distanceNow;
                option.turns    = turnsFor(distanceNow);
                m_meleeNow.push_back(option);
            }
        }
    }
}

void AI::makeMelee()
{
    Kestrum::ProfilerScope scope("make Melee", true);

    Kestrum::Logger(Kestrum::LogLevel::Debug) << "makeMeleeAttack, possibilities:";
    for (const AttackOption& option : m_meleeNow)
        Kestrum::Logger(Kestrum::LogLevel::Debug)
            << unitId(option.target) << " attack from " << option.move.target.getMainPos() << ", value=" << option.value;

    const auto stays = [this](const AttackOption& option) { return option.move.target == m_active->pos; };

    // Needs a non-empty list, which `step` checks. Options are ranked by value, then by striking
    // without moving, then by shorter distance; each `continue` keeps a later criterion from
    // overruling an earlier one.
    const AttackOption* best = &m_meleeNow.front();
    for (const AttackOption& option : m_meleeNow) {
        if (option.value != best->value) {
            if (option.value > best->value)
                best = &option;
            continue;
        }
        if (stays(option) != stays(*best)) {
            if (stays(option))
                best = &option;
            continue;
        }
        if (option.distance < best->distance)
            best = &option;
    }

    Kestrum::Logger(Kestrum::LogLevel::Debug)
        << " => " << unitId(best->target) << " attack from " << best->move.target.getMainPos() << ", value=" << best->value;

    Kestrum::ProfilerScope commandScope("doMoveAttack", true);
    m_control.doMoveAttack(best->move, best->attack);
}

void AI::makeRanged()
{
    Kestrum::ProfilerScope scope("make Ranged", true);

    Kestrum::Logger(Kestrum::LogLevel::Debug) << "makeRangedAttack, possibilities:";

    BattlePlanMoveParams move;
    // The target is the stack's own place, so it shoots without walking.
    move.target    = m_active->pos;
    move.targetDbg = m_active->pos;

    // Builds the attack both for the valuation and for the command, so the shot sent is the one
    // that was valued.
    const auto attackOn = [](const Enemy& enemy) {
        BattlePlanAttackParams attack;
        attack.target = enemy.stack->pos.getMainPos();
        attack.dir    = BattleAttackDirection::None;
        attack.alt    = BattlePlanAttackParams::Alteration::none;
        return attack;
    };

    for (Enemy& enemy : m_enemies) {
        enemy.rangedValue = planValue(m_view.findPlanMove(move, attackOn(enemy)));
        Kestrum::Logger(Kestrum::LogLevel::Debug)
            << unitId(enemy.stack) << " at " << enemy.stack->pos.getMainPos() << ", value=" << enemy.rangedValue;
    }

    const Enemy* best = &m_enemies.front();
    for (const Enemy& enemy : m_enemies) {
        // Strictly greater, so the first of equally valued enemies is shot.
        if (enemy.rangedValue > best->rangedValue)
            best = &enemy;
    }
    Kestrum::Logger(Kestrum::LogLevel::Debug)
        << " => " << unitId(best->stack) << " at " << best->stack->pos.getMainPos() << ", value=" << best->rangedValue;

    m_control.doMoveAttack(move, attackOn(*best));
}

// Returns false without having sent a command, which lets `step` guard instead.
bool AI::makeMoveToClosest()
{
    Kestrum::ProfilerScope scope("make MoveToClosest", true);

    if (m_reachable.empty())
        return false;

    Kestrum::Logger(Kestrum::LogLevel::Debug) << "makeMoveToClosestTarget, possibilities:";
    const auto logOption = [](Kestrum::Logger& log, const AttackOption& option) {
        log << unitId(option.target) << " attack from " << option.move.target.getMainPos() << ", value=" << option.value
            << ", distance=" << option.distance;
    };
    for (const AttackOption& option : m_reachable) {
        Kestrum::Logger log(Kestrum::LogLevel::Debug);
        logOption(log, option);
    }

    // Unlike in `makeMelee`, time comes first: an option with turns 1 and value 50 beats one with
    // turns 2 and value 500. Value and then distance decide between options with equal turns.
    const AttackOption* best = &m_reachable.front();
    for (const AttackOption& option : m_reachable) {
        if (option.turns != best->turns) {
            if (option.turns < best->turns)
                best = &option;
            continue;
        }
        if (option.value != best->value) {
            if (option.value > best->value)
                best = &option;
            continue;
        }
        if (option.distance < best->distance)
            best = &option;
    }
    {
        Kestrum::Logger log(Kestrum::LogLevel::Debug);
        log << " => ";
        logOption(log, *best);
    }

    const BattlePlanAttackParams noAttack;

    BattlePlanMoveParams farMove  = best->move;
    // The chosen place is beyond this turn's reach, so the speed limit is lifted to get the whole
    // path to it.
    farMove.ignoreSpeed           = true;
    const BattlePositionPath path = m_view.findPlanMove(farMove, noAttack).walkPath;

    // Goes back from the far end, so the first valid cell is the farthest one along the path. At
    // speed 5 with a path of 4 cells, 6, 5 and 4 are skipped and 3 is tried first. The index is
    // signed because the loop ends by going below 0.
    for (int64_t i = int64_t(m_activeSpeed) + 1; i >= 0; --i) {
        if (i >= int64_t(path.size()))
            continue;
        BattlePlanMoveParams move;
        move.target = m_active->pos;
        // Starts from the current position and replaces only the main cell.
        move.target.setMainPos(path[size_t(i)]);
        move.targetDbg = m_active->pos;
        // The view decides whether the stack can stop on this cell within its speed; a refused
        // cell just moves the search one cell back.
        if (m_view.findPlanMove(move, noAttack).isValid) {
            m_control.doMoveAttack(move, noAttack);
            return true;
        }
    }
    return false;
}

}
