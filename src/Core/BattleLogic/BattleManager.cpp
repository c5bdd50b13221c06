/*
 * Runs a turn-based battle between two armies: it places their stacks, orders turns, hands control
 * to one active stack at a time and reports events to listeners. The constructor fills m_all and
 * computes starting stats, then start() opens the first round. From there updateState() is the
 * hub: it rebuilds m_alive and m_turnQueue, detects the end, opens further rounds and picks
 * m_current. Commands such as doWait() and doGuard() open a CommandFrame, which withdraws control,
 * change the active stack, and call finish(), which goes back through updateState() before control
 * returns.
 */
#include "BattleManager.hpp"

#include "AI.hpp"
#include "Rules/AdventureSquad.hpp"
#include "Rules/AdventureStack.hpp"
#include "Battle/BattleEstimation.hpp"
#include "Battle/BattleFieldPreset.hpp"
#include "IRandomGenerator.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Logger.hpp"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace Zarovia::Core {

namespace {

using Side = BattleStack::Side;

// Calls the operation on every listener in order, over a copy of the list, so that a listener
// added or removed meanwhile takes effect from the next notification.
template<class... Params, class... Args>
void deliver(const std::vector<IBattleNotify*>& listeners, void (IBattleNotify::*operation)(Params...), const Args&... args)
{
    // A listener removed during the pass is still called from this copy, so it has to stay alive
    // until the running notification has ended.
    const std::vector<IBattleNotify*> list = listeners;
    for (IBattleNotify* notify : list)
        (notify->*operation)(args...);
}

// Sort key for the turn order, smaller first. speedOrder is the negated speed, so speeds 7 and 4
// give -7 and -4 and the faster stack leads. On equal speed, sameSpeedOrder comes before side, so
// two stacks per side at one speed alternate: the first of each side, then the second of each.
auto turnKey(const BattleStack* stack)
{
    return std::make_tuple(stack->speedOrder, stack->sameSpeedOrder, static_cast<int32_t>(stack->side));
}

}

// ---------------------------------------------------------------------------------------------
// Notification fan-out

BattleManager::BattleNotifyEach::~BattleNotifyEach() = default;

// The manager talks to a single notify object, and these overrides pass the call on to the
// registered listeners. Nothing is caught here, so an exception from one listener keeps the later
// ones from hearing the event and travels up into the running command.
void BattleManager::BattleNotifyEach::beforeMove(const BattleStack* stack, const BattlePositionPath& path)
{
    deliver(m_list, &IBattleNotify::beforeMove, stack, path);
}

void BattleManager::BattleNotifyEach::beforeAttackMelee(
    const BattleStack* stack, const AffectedPhysical& affected, bool isRetaliation)
{
    deliver(m_list, &IBattleNotify::beforeAttackMelee, stack, affected, isRetaliation);
}

void BattleManager::BattleNotifyEach::beforeAttackRanged(const BattleStack* stack, const AffectedPhysical& affected)
{
    deliver(m_list, &IBattleNotify::beforeAttackRanged, stack, affected);
}

void BattleManager::BattleNotifyEach::beforeWait(const BattleStack* stack)
{
    deliver(m_list, &IBattleNotify::beforeWait, stack);
}

void BattleManager::BattleNotifyEach::beforeGuard(const BattleStack* stack, int32_t defenceBonus)
{
    deliver(m_list, &IBattleNotify::beforeGuard, stack, defenceBonus);
}

void BattleManager::BattleNotifyEach::onStackUnderEffect(const BattleStack* stack, Effect effect)
{
    deliver(m_list, &IBattleNotify::onStackUnderEffect, stack, effect);
}

void BattleManager::BattleNotifyEach::onCast(const Caster& caster, const AffectedMagic& affected, LibrarySpellConstPtr spell)
{
    deliver(m_list, &IBattleNotify::onCast, caster, affected, spell);
}

void BattleManager::BattleNotifyEach::onSummon(const Caster& caster, LibrarySpellConstPtr spell, const BattleStack* stack)
{
    deliver(m_list, &IBattleNotify::onSummon, caster, spell, stack);
}

void BattleManager::BattleNotifyEach::onPositionReset(const BattleStack* stack)
{
    deliver(m_list, &IBattleNotify::onPositionReset, stack);
}

void BattleManager::BattleNotifyEach::onStartRound(int32_t round)
{
    deliver(m_list, &IBattleNotify::onStartRound, round);
}

void BattleManager::BattleNotifyEach::onBattleFinished(BattleResult result)
{
    deliver(m_list, &IBattleNotify::onBattleFinished, result);
}

void BattleManager::BattleNotifyEach::onStateChanged()
{
    deliver(m_list, &IBattleNotify::onStateChanged);
}

void BattleManager::BattleNotifyEach::onControlAvailableChanged(bool controlAvailable)
{
    deliver(m_list, &IBattleNotify::onControlAvailableChanged, controlAvailable);
}

// ---------------------------------------------------------------------------------------------
// Command frame

BattleManager::CommandFrame::CommandFrame(BattleManager& manager)
    : m_manager(manager)
{
    // With the flag down, isCommandAllowed() refuses a command that a listener tries to issue from
    // inside a notification, so commands cannot nest.
    m_manager.m_controlAvailable = false;
    m_manager.m_notify->onControlAvailableChanged(false);
}

BattleManager::CommandFrame::~CommandFrame()
{
    if (m_done)
        return;
    // An exception left the command: control goes back all the same.
    try {
        // A throwing listener must not let an exception escape here: leaving a destructor during
        // unwinding would terminate the program. The flag is set before the call, so control is
        // back even if the notification fails.
        m_manager.m_controlAvailable = !m_manager.m_finished;
        m_manager.m_notify->onControlAvailableChanged(!m_manager.m_finished);
    } catch (...) { }
}

// Closes a command that ran to its end. With releaseCurrent the active stack is dropped and
// updateState() picks the next one; without it the same stack stays active and only the lists and
// stats are refreshed.
void BattleManager::CommandFrame::finish(bool releaseCurrent)
{
    if (releaseCurrent)
        m_manager.m_current = nullptr;
    m_manager.updateState();
    // Set after updateState(), so that an exception thrown there still leaves the destructor to
    // return control, but before the last notification, so that a listener throwing from it does
    // not cause a second one.
    m_done                       = true;
    m_manager.m_controlAvailable = !m_manager.m_finished;
    m_manager.m_notify->onControlAvailableChanged(!m_manager.m_finished);
}

// ---------------------------------------------------------------------------------------------
// Construction

BattleManager::BattleManager(BattleArmy& attacker, BattleArmy& defender, const BattleFieldPreset& preset,
    std::shared_ptr<IRandomGenerator> rng, LibraryGameRulesConstPtr rules, AdventureStackSource adventureStackSource)
    : m_att(attacker)
    , m_def(defender)
    , m_obstacles(preset.obstacles)
    , m_field(preset.field)
    , m_notify(std::make_unique<BattleNotifyEach>())
    , m_rng(std::move(rng))
    , m_rules(rules)
    , m_adventureStackSource(std::move(adventureStackSource))
{
    // Both checks come before the armies are touched, so a failed construction leaves their
    // positions and counts as they were.
    if (!m_rng)
        throw std::invalid_argument("battle manager needs a random generator");
    if (!m_rules)
        throw std::invalid_argument("battle manager needs the game rules");

    // The order matters: makePositions() fills m_all, and initialParams() walks that list to set
    // size and facing.
    makePositions(preset);
    initialParams();
}

BattleManager::~BattleManager() = default;

// A stack without a cell is kept but emptied: with count 0 it stays in m_all, yet updateState()
// leaves it out of m_alive, so it gets no turn and does not count for its side.
void BattleManager::placeStack(BattleStack& stack, BattlePosition cell, const char* armyName)
{
    if (cell.isUnset()) {
        stack.count = 0;
        Kestrum::Logger(Kestrum::LogLevel::Warning)
            << "Removing non-fitting stack" << (stack.library ? stack.library->id : std::string()) << " from " << armyName
            << " army";
    }
    stack.pos.setMainPos(cell);
}

void BattleManager::makePositions(const BattleFieldPreset& preset)
{
    // Attackers enter m_all before defenders, and a war machine after the stacks of its army.
    // updateState() keeps this order in m_alive, where it decides who goes first among stacks of
    // one side with equal speed.
    for (BattleArmy* army : {&m_att, &m_def}) {
        const bool  attacking = army->side == Side::Attacker;
        const char* armyName  = army == &m_att ? "attacker" : "defender";
        const int   count     = static_cast<int>(army->squad->stacks.size());
        const bool  compact   = army->squad->adventure && army->squad->adventure->useCompactFormation;
        for (BattleStack& stack : army->squad->stacks) {
            // Points into the army's own storage for the whole battle, so the stacks must not be
            // moved or destroyed while the manager lives.
            m_all.push_back(&stack);
            const int index = stack.adventure ? stack.adventure->validIndex : 0;
            placeStack(stack, preset.calcPosition(attacking, index, count, compact), armyName);
        }
        if (army->warMachine) {
            BattleStack& machine = *army->warMachine;
            m_all.push_back(&machine);
            BattlePosition cell;
            if (machine.library && machine.library->bmArtifact)
                cell = preset.calcBM(attacking, machine.library->bmArtifact->slot);
            placeStack(machine, cell, armyName);
        }
    }
}

void BattleManager::initialParams()
{
    const BattleEstimation estimation(m_rules);
    // The environment is worked out first because both army calculations take it as input.
    estimation.calculateEnvironmentOnBattleStart(m_env, m_att, m_def);
    estimation.calculateArmyOnBattleStart(m_def, m_att, m_env);
    estimation.calculateArmyOnBattleStart(m_att, m_def, m_env);

    for (BattleStack* stack : m_all) {
        stack->pos.setLarge(stack->library && stack->library->traits.large);
        stack->pos.setSight(
            stack->side == Side::Attacker ? BattlePositionExtended::Sight::tr : BattlePositionExtended::Sight::tl);
    }
}

// ---------------------------------------------------------------------------------------------
// Read operations and lookups

std::vector<BattleStack*> BattleManager::getAllStacks(bool alive) const
{
    // The living list dates from the last updateState(): it is empty before start(), and a stack
    // that has just dropped to zero remains in it until the next update.
    return alive ? m_alive : m_all;
}

std::vector<BattlePosition> BattleManager::getObstacles() const
{
    return m_obstacles;
}

BattleHero* BattleManager::getHero(BattleStack::Side side) const
{
    return getHeroMutable(side);
}

BattleStack::Side BattleManager::getCurrentSide() const
{
    // Without an active stack this falls back to the attacker, so currentHero() then gives the
    // attacker's hero. Check m_current first where the difference matters.
    return m_current ? m_current->side : Side::Attacker;
}

BattleStack* BattleManager::getActiveStack() const
{
    return m_current;
}

BattleStack* BattleManager::findStack(BattlePosition pos, bool onlyAlive) const
{
    // A dead stack keeps its position, so a living one may stand on the same cell. The living one
    // is looked up first, and the dead one is returned only when the cell has no other occupant.
    if (!onlyAlive) {
        if (BattleStack* alive = static_cast<const IBattleView*>(this)->findStack(pos, true))
            return alive;
    }
    return findStackNonConst(pos, onlyAlive);
}

BattleStack* BattleManager::findStackNonConst(BattlePosition pos, bool onlyAlive) const
{
    // Stacks that did not fit have no cell; an unset cell finds nothing.
    if (pos.isUnset())
        return nullptr;
    for (BattleStack* stack : onlyAlive ? m_alive : m_all) {
        if (stack->pos.getMainPos() == pos || (stack->pos.isLarge() && stack->pos.getSecondaryPos() == pos))
            return stack;
    }
    return nullptr;
}

// Turns a const pointer, as handed out to listeners, into the manager's own mutable one by looking
// it up in m_all. Null or a pointer from elsewhere gives null, so this also serves as a membership
// check.
BattleStack* BattleManager::findStackNonConst(const BattleStack* stack) const
{
    if (!stack)
        return nullptr;
    const auto it = std::find(m_all.begin(), m_all.end(), stack);
    return it == m_all.end() ? nullptr : *it;
}

BattleArmy& BattleManager::armyOf(BattleStack::Side side) const
{
    return side == Side::Attacker ? m_att : m_def;
}

BattleArmy& BattleManager::opponentOf(BattleStack::Side side) const
{
    return side == Side::Attacker ? m_def : m_att;
}

BattleHero* BattleManager::getHeroMutable(BattleStack::Side side) const
{
    BattleArmy& army = armyOf(side);
    return army.hero.isPresent() ? &army.hero : nullptr;
}

BattleHero* BattleManager::currentHero()
{
    return getHeroMutable(getCurrentSide());
}

const BattleHero* BattleManager::currentHero() const
{
    return getHeroMutable(getCurrentSide());
}

bool BattleManager::canMoveOrAttack(const BattleStack* stack) const
{
    return stack && stack->count > 0;
}

bool BattleManager::isCommandAllowed() const
{
    // The count is tested as well because m_current may have lost its last unit since it was
    // chosen.
    return m_controlAvailable && !m_finished && m_current && findStackNonConst(m_current) && m_current->count > 0;
}

bool BattleManager::isFinished() const
{
    return m_finished;
}

void BattleManager::addNotify(IBattleNotify* notify)
{
    // Null is ignored, but duplicates are not: a listener added twice is called twice, and
    // removeNotify() drops both entries at once.
    if (notify)
        m_notify->m_list.push_back(notify);
}

void BattleManager::removeNotify(IBattleNotify* notify)
{
    auto& list = m_notify->m_list;
    list.erase(std::remove(list.begin(), list.end(), notify), list.end());
}

std::unique_ptr<IAI> BattleManager::makeAI(const IAI::AIParams& params, IBattleControl& control)
{
    return std::make_unique<AI>(params, control, *this, m_field);
}

// ---------------------------------------------------------------------------------------------
// Shared operations

bool BattleManager::checkRngRoll(BonusRatio chance)
{
    int64_t num = chance.num();
    int64_t den = chance.denom();
    // Moves the sign to the numerator so that the comparisons below hold: -1/-4 becomes 1/4, and
    // 1/-4 becomes -1/4, which fails.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Impossible and certain chances return without drawing, so they do not advance the random
    // sequence. A positive numerator over zero counts as certain.
    if (num <= 0)
        return false;
    if (den == 0 || num >= den)
        return true;
    // The generator is given den - 1 as its bound, and the roll succeeds when the draw is below
    // num. For 3/8 it is called with 7, and draws 0, 1 and 2 succeed. The small generator takes a
    // uint8_t, which the limit of 128 keeps in range.
    const uint64_t draw = den < 128 ? m_rng->genSmall(static_cast<uint8_t>(den - 1)) : m_rng->gen(static_cast<uint64_t>(den - 1));
    return draw < static_cast<uint64_t>(num);
}

// Recomputes the stack's stats, then marks its shooting as blocked if a living enemy stands next
// to it. The stats come first because the flag is part of the same current values. Neighbours are
// found through m_alive, so that list must be up to date.
void BattleManager::recalcStack(BattleStack* stack)
{
    BattleEstimation(m_rules).calculateUnitStats(*stack);

    const bool exempt = stack->adventure && stack->adventure->estimated.noPenalty.contains(RangeAttackPenalty::Blocked);
    if (exempt)
        return;
    for (const BattleStack* neighbour : findNeighboursOf(stack)) {
        if (neighbour->side != stack->side) {
            stack->current.rangedBlocked = true;
            break;
        }
    }
}

std::vector<const BattleStack*> BattleManager::findNeighboursOf(const BattleStack* stack) const
{
    std::vector<const BattleStack*> result;
    for (BattleStack* neighbour : findMutableNeighboursOf(stack))
        result.push_back(neighbour);
    return result;
}

// Gives one entry per occupied adjacent cell, without removing repeats: a large neighbour that
// touches with both its cells is listed twice. Callers that apply something to each entry must
// allow for that.
std::vector<BattleStack*> BattleManager::findMutableNeighboursOf(const BattleStack* stack) const
{
    std::vector<BattleStack*> result;
    for (const BattlePosition& cell : m_field.getAdjacentSet(stack->pos)) {
        if (BattleStack* neighbour = findStack(cell, true))
            result.push_back(neighbour);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Rounds and turn order

void BattleManager::start()
{
    // A started battle is not started again.
    if (m_roundIndex > 0)
        return;
    // Control is granted only after the round has been set up, and not at all if updateState()
    // found a side without living stacks and ended the battle at once.
    startNewRound();
    m_controlAvailable = !m_finished;
    m_notify->onControlAvailableChanged(!m_finished);
}

void BattleManager::startNewRound()
{
    beginRound();
    updateState();
}

void BattleManager::beginRound()
{
    const BattleEstimation estimation(m_rules);
    estimation.calculateArmyOnRoundStart(m_def);
    estimation.calculateArmyOnRoundStart(m_att);
    ++m_roundIndex;
    // Assumed idle until updateState() makes some stack active. If the flag is still up when the
    // queue runs empty, nobody could act in this round.
    m_roundIdle = true;
    m_notify->onStartRound(m_roundIndex);
}

void BattleManager::finishBattle(BattleResult result)
{
    // The state is final before listeners are told, so one that queries the manager from
    // onBattleFinished sees a finished battle with no active stack.
    m_finished = true;
    m_current  = nullptr;
    m_notify->onBattleFinished(result);
}

// Brings the derived state in line with the stacks: living list, stats, turn queue, active stack.
// It must run after a change to counts, speed or the moved and waited flags. The loop repeats only
// when a round is used up and a new one begins; otherwise it ends the battle or reports the new
// state and returns.
void BattleManager::updateState()
{
    for (;;) {
        m_alive.clear();
        int attackers = 0;
        int defenders = 0;
        for (BattleStack* stack : m_all) {
            if (stack->count <= 0)
                continue;
            m_alive.push_back(stack);
            (stack->side == Side::Attacker ? attackers : defenders) += 1;
        }
        if (attackers == 0 || defenders == 0) {
            // The result is 0 when only attackers live, 1 when only defenders do, and 2 when
            // neither side has anyone left.
            finishBattle({attackers > 0 ? 0 : (defenders > 0 ? 1 : 2)});
            return;
        }

        // Needs the complete m_alive, since recalcStack() looks up neighbours in it. Counting only
        // earlier stacks compares speeds already refreshed in this pass: three attackers at speed
        // 6 get 0, 1 and 2.
        for (size_t i = 0; i < m_alive.size(); ++i) {
            BattleStack* stack = m_alive[i];
            recalcStack(stack);
            const int32_t speed = stack->current.primary.speed;
            int32_t       same  = 0;
            for (size_t j = 0; j < i; ++j)
                same += (m_alive[j]->side == stack->side && m_alive[j]->current.primary.speed == speed) ? 1 : 0;
            stack->sameSpeedOrder = same;
            stack->speedOrder     = -speed;
        }

        std::vector<BattleStack*> fresh;
        std::vector<BattleStack*> waited;
        for (BattleStack* stack : m_alive) {
            if (stack->hasMoved || !stack->current.canAct)
                continue;
            (stack->hasWaited ? waited : fresh).push_back(stack);
        }
        std::stable_sort(
            fresh.begin(), fresh.end(), [](const BattleStack* a, const BattleStack* b) { return turnKey(a) < turnKey(b); });
        // Swapping the arguments reverses the order, so among stacks that waited the slowest acts
        // first. They are appended after the fresh ones and so come last in the round.
        std::stable_sort(
            waited.begin(), waited.end(), [](const BattleStack* a, const BattleStack* b) { return turnKey(b) < turnKey(a); });
        m_turnQueue = std::move(fresh);
        m_turnQueue.insert(m_turnQueue.end(), waited.begin(), waited.end());

        if (m_turnQueue.empty()) {
            // A whole round in which no stack could act changes nothing further unless an effect
            // still runs out; without one the battle could never go on, so it ends undecided.
            if (m_roundIdle) {
                const bool effectsPending = std::any_of(
                    m_alive.begin(), m_alive.end(), [](const BattleStack* stack) { return !stack->appliedEffects.empty(); });
                if (!effectsPending) {
                    finishBattle({2});
                    return;
                }
            }
            beginRound();
            continue;
        }

        // An active stack that was not released keeps its turn, even if the rebuilt queue now
        // starts with another.
        if (!m_current) {
            m_current   = m_turnQueue.front();
            // Must be cleared before beforeCurrentActive(). If the last stack in the queue loses
            // its turn to bad morale there, the nested updateState() finds the queue empty and,
            // with the flag still up and no effects running, would end the battle undecided.
            m_roundIdle = false;
            beforeCurrentActive();
        }
        m_notify->onStateChanged();
        return;
    }
}

void BattleManager::beforeCurrentActive()
{
    if (!m_current)
        return;
    BattleStack* stack = m_current;
    if (stack->count > 0 && stack->current.canAct) {
        // A stack that loses its turn counts as moved, and the nested updateState() appoints the
        // next one. The early return also skips checkSidesFirstTurn(), so the side's opening casts
        // wait until one of its stacks really gets to act.
        if (stack->current.rng.morale < 0 && !stack->hadBadMorale && checkRngRoll(stack->current.moraleChance)) {
            stack->hasMoved     = true;
            stack->hadBadMorale = true;
            m_notify->onStackUnderEffect(stack, IBattleNotify::Effect::BadMorale);
            m_current = nullptr;
            updateState();
            return;
        }
        if (stack->adventure && stack->adventure->estimated.regenerate && stack->health < stack->current.primary.maxHealth) {
            stack->health = stack->current.primary.maxHealth;
            m_notify->onStackUnderEffect(stack, IBattleNotify::Effect::Regenerate);
        }
    }
    checkSidesFirstTurn();
    m_notify->onStateChanged();
}

void BattleManager::checkSidesFirstTurn()
{
    if (!m_current)
        return;
    const Side side = m_current->side;
    if (!m_attFirstTurnDone && side == Side::Attacker) {
        // Marked before the casts go out, so the opening casts of a side happen once per battle
        // even if its hero is absent or has none.
        m_attFirstTurnDone = true;
        beforeFirstTurn(Side::Attacker);
    }
    if (!m_defFirstTurnDone && side == Side::Defender) {
        m_defFirstTurnDone = true;
        beforeFirstTurn(Side::Defender);
    }
}

// Applies the spells granted by the hero's artifacts when the side first becomes active. Good
// spells skip the opponent, bad ones skip the side's own stacks, and other kinds may reach both.
// Stats are refreshed at once, but the turn queue is not, so a change of speed affects the order
// only from the next updateState().
void BattleManager::beforeFirstTurn(BattleStack::Side side)
{
    BattleArmy& army = armyOf(side);
    if (!army.hero.isPresent())
        return;

    const BattleEstimation estimation(m_rules);
    for (const auto& [cast, artifact] : army.hero.adventure->estimated.spellCasts) {
        LibrarySpellConstPtr spell = cast.spell;
        if (!spell)
            continue;
        IBattleNotify::AffectedMagic affected;
        for (BattleStack* stack : m_alive) {
            if (spell->qualify == LibrarySpell::Qualify::Good && stack->side != side)
                continue;
            if (spell->qualify == LibrarySpell::Qualify::Bad && stack->side == side)
                continue;
            if (!estimation.checkSpellTarget(*stack, spell))
                continue;
            BattleStack::AppliedEffect effect{cast, cast.sp};
            effect.params.artifact = artifact;
            stack->appliedEffects.push_back(effect);
            affected.targets.push_back({stack, {}});
            recalcStack(stack);
        }
        // A spell that found no valid target is not announced.
        if (!affected.targets.empty()) {
            IBattleNotify::Caster caster;
            caster.artifact = artifact;
            m_notify->onCast(caster, affected, spell);
        }
    }
    m_notify->onStateChanged();
}

// Gives a stack another turn by clearing hasMoved, so the next updateState() queues it again. It
// therefore has to run after the action has set that flag and before the update. hadGoodMorale
// stops a second extra turn while it is set.
void BattleManager::applyGoodMorale(BattleStack* stack)
{
    if (stack->count <= 0 || stack->hadGoodMorale || stack->current.rng.morale <= 0)
        return;
    if (!checkRngRoll(stack->current.moraleChance))
        return;
    stack->hadGoodMorale = true;
    stack->hasMoved      = false;
    m_notify->onStackUnderEffect(stack, IBattleNotify::Effect::GoodMorale);
}

// ---------------------------------------------------------------------------------------------
// Available actions and the simple commands

IBattleView::AvailableActions BattleManager::getAvailableActions() const
{
    AvailableActions actions;
    // Without an active stack the default actions are returned, and the code below can rely on
    // m_current.
    if (m_turnQueue.empty() || m_finished || !m_current)
        return actions;

    const BattleStack::EstimatedParams& current = m_current->current;
    actions.move                                = current.canMove;
    actions.meleeAttack                         = current.canAttackMelee;
    actions.rangeAttack                         = current.canAttackRanged && !current.rangedBlocked;
    actions.splashAttack                        = current.canAttackSplashRanged && !current.rangedBlocked;
    actions.cast                                = current.canCast;
    if (actions.cast)
        actions.unitCastSpell = current.fixedCast.params.spell;
    actions.wait            = !m_current->hasWaited;
    actions.guard           = true;
    actions.baseUnitActions = actions.move || actions.rangeAttack || actions.meleeAttack || actions.cast;

    const BattleHero* hero = currentHero();
    actions.heroCast       = hero && !hero->hasCastThisRound && hero->adventure->hasSpellBook && !hero->castableSpells.empty();

    // Forcing melee is offered only when the stack could also shoot; a blocked shooter has no such
    // choice to make.
    if (actions.rangeAttack && actions.meleeAttack)
        actions.alternatives.push_back(BattlePlanAttackParams::Alteration::forceMelee);
    if (actions.splashAttack)
        actions.alternatives.push_back(BattlePlanAttackParams::Alteration::freeAttack);
    return actions;
}

bool BattleManager::doWait()
{
    if (!isCommandAllowed())
        return false;
    // Kept in a local because finish() may clear or replace m_current.
    BattleStack* stack = m_current;
    if (stack->hasWaited)
        return false;

    Kestrum::Logger(Kestrum::LogLevel::Info) << "doWait " << stack->library->id;
    CommandFrame frame(*this);
    m_notify->beforeWait(stack);
    // hasMoved stays unset, so updateState() puts the stack among those that waited and it acts
    // later in the same round. The check above allows this once until the flag is cleared.
    stack->hasWaited = true;
    frame.finish();
    return true;
}

bool BattleManager::doGuard()
{
    if (!isCommandAllowed())
        return false;
    BattleStack* stack = m_current;

    CommandFrame frame(*this);
    Kestrum::Logger(Kestrum::LogLevel::Info) << "doGuard " << stack->library->id;
    const int32_t defense = stack->current.primary.ad.defense;
    // A fifth of the defence, rounded down, but at least 1: defence 14 gives 2, while 3 gives 1
    // instead of 0.
    const int32_t bonus   = defense < 5 ? 1 : defense / 5;
    m_notify->beforeGuard(stack, bonus);
    stack->hasMoved   = true;
    stack->guardBonus = bonus;
    // Runs after guardBonus is stored, so that the recomputed stats can take the bonus into
    // account.
    recalcStack(stack);
    frame.finish();
    return true;
}

}
