/*
 * Drives the AI against a scripted battle and checks which commands it sends. A test fills the
 * view with stacks, distances and allowed actions, may install a planner that answers plan
 * requests, then builds an AI with makeAI and calls step or runSteps. The AI reads the view and
 * sends its choice to the control; both fakes record what they are given, and the checks read
 * those records and the captured log. A recorded command changes nothing in the battle by itself,
 * so a test that needs a change makes it by hand or through afterCommand. view.active has to be
 * set before openField, and the planner from scoreBy reads it again on each request.
 */
#include "AI.hpp"

#include "Battle/BattleStack.hpp"
#include "Battle/IBattleControl.hpp"
#include "Battle/IBattleView.hpp"
#include "Records/LibraryUnit.hpp"
#include "TestUtils.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <regex>
#include <sstream>

using namespace Zarovia::Core;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::LogLine;

namespace {

using D     = BattleAttackDirection;
using Sight = BattlePositionExtended::Sight;
using Side  = BattleStack::Side;

// Kept in the order of the requests. The flags in move tell the kinds apart: estimateOnly marks a
// strike estimate, ignoreSpeed a walk of any length, and neither flag a plain move.
struct PlanCall {
    BattlePlanMoveParams   move;
    BattlePlanAttackParams attack;
};

// A scripted battle: the test sets stacks, actions and distances, and answers plans with a callback.
class FakeView : public IBattleView {
public:
    // Not owned; in the fixture the pointers lead into m_stacks. The order counts: getAllStacks
    // keeps it, and tests that add the active stack first find the first enemy at stacks[1].
    std::vector<BattleStack*>               stacks;
    // Null stands for a battle in which no stack has the turn.
    BattleStack*                            active  = nullptr;
    // Moving and melee are allowed by default and shooting is not, so a shooter test has to switch
    // rangeAttack on.
    AvailableActions                        actions = strikingStack();
    // A cell that is absent cannot be reached at all, whatever the limit. The map serves any stack
    // asked about, because findDistances ignores its stack argument.
    std::unordered_map<BattlePosition, int> distances; // without limit; limited maps are cut from it
    bool                                    finished = false;

    // May stay empty: findPlanMove then answers with a default plan, which is enough for tests
    // that look only at the requests.
    std::function<BattlePlanMove(const BattlePlanMoveParams&, const BattlePlanAttackParams&)> planner;
    // Mutable because the view's queries are const but still have to leave a record.
    mutable std::vector<PlanCall>                                                             planCalls;
    // One entry for each findDistances call, so the list shows both how often and in which order
    // the AI asked for limited and unlimited maps.
    mutable std::vector<int>                                                                  distanceLimits;

    // Static so that it can serve as the initializer of the actions member.
    static AvailableActions strikingStack()
    {
        AvailableActions result;
        result.move        = true;
        result.meleeAttack = true;
        return result;
    }

    AvailableActions          getAvailableActions() const override { return actions; }
    // The order of stacks is kept after filtering, which is what lets a test predict the order of
    // options and how ties between them end.
    std::vector<BattleStack*> getAllStacks(bool onlyAlive) const override
    {
        std::vector<BattleStack*> result;
        for (BattleStack* stack : stacks)
            if (!onlyAlive || stack->isAlive())
                result.push_back(stack);
        return result;
    }
    std::vector<BattlePosition>             getObstacles() const override { return {}; }
    BattleHero*                             getHero(Side) const override { return nullptr; }
    // Without an active stack there is no side to read, so the attacker is given instead of
    // following a null pointer.
    Side                                    getCurrentSide() const override { return active ? active->side : Side::Attacker; }
    BattleStack*                            getActiveStack() const override { return active; }
    BattleStack*                            findStack(BattlePosition, bool) const override { return nullptr; }
    BattlePositionSet                       findAvailable(const BattleStack*) const override { return {}; }
    // A negative limit returns the full map. Otherwise a distance equal to the limit still counts
    // as reachable: with distances 0, 1 and 2 and limit 1, the first two cells remain.
    std::unordered_map<BattlePosition, int> findDistances(const BattleStack*, int limit) const override
    {
        distanceLimits.push_back(limit);
        std::unordered_map<BattlePosition, int> result;
        for (const auto& [cell, distance] : distances)
            if (limit < 0 || distance <= limit)
                result.emplace(cell, distance);
        return result;
    }
    // The request is stored before the planner runs, so it is on record even when no planner is
    // set or the plan comes back not valid.
    BattlePlanMove findPlanMove(const BattlePlanMoveParams& move, const BattlePlanAttackParams& attack) const override
    {
        planCalls.push_back({move, attack});
        return planner ? planner(move, attack) : BattlePlanMove{};
    }
    BattlePlanCast findPlanCast(const BattlePlanCastParams&) const override { return {}; }
    DamageResult   estimateAvgDamageFromOpponentAfterMove(const BattleStack*, BattlePosition) const override { return {}; }
    void           addNotify(IBattleNotify*) override { }
    void           removeNotify(IBattleNotify*) override { }
    bool           isFinished() const override { return finished; }
};

// Only MoveAttack carries real move and attack values; for the other kinds both stay at their
// defaults and should not be checked.
struct Command {
    enum Kind
    {
        Guard,
        Wait,
        MoveAttack,
        Cast
    } kind = Guard;
    BattlePlanMoveParams   move;
    BattlePlanAttackParams attack;
};

class FakeControl : public IBattleControl {
public:
    std::vector<Command>  commands;
    // The answer given to every command. False plays a manager that refuses, and the command is
    // recorded all the same.
    bool                  accept = true;
    // Runs inside the command, after it is stored and before the AI gets its answer, so a change
    // made here is already in place when the AI looks at the battle again.
    std::function<void()> afterCommand;

    bool doGuard() override { return record({Command::Guard, {}, {}}); }
    bool doWait() override { return record({Command::Wait, {}, {}}); }
    bool doMoveAttack(BattlePlanMoveParams move, BattlePlanAttackParams attack) override
    {
        return record({Command::MoveAttack, move, attack});
    }
    // The cast parameters are dropped; only the fact that a cast was sent is kept.
    bool doCast(BattlePlanCastParams) override { return record({Command::Cast, {}, {}}); }

private:
    // All four commands pass through here, so they share one list and its order is the order of
    // sending.
    bool record(Command command)
    {
        commands.push_back(command);
        if (afterCommand)
            afterCommand();
        return accept;
    }
};

// For a two-cell place the sight decides on which side of the main cell the second one lies:
// facing tr, main (5, 5) has its second cell at (6, 5); facing tl, main (8, 5) has it at (7, 5).
BattlePositionExtended place(int x, int y, bool large = false, Sight sight = Sight::tr)
{
    BattlePositionExtended pos;
    pos.setLarge(large);
    pos.setSight(sight);
    pos.setMainPos({x, y});
    return pos;
}

// Fills only the average roll and marks the estimate valid. A remain of 0 means that the stack is
// wiped out, which the score rewards separately: with value 100, one death gives 1000 if some
// remain and 3000 if none do.
DamageEstimate loss(int32_t deaths, int32_t damage, int32_t remain)
{
    DamageEstimate estimate;
    estimate.valid                    = true;
    estimate.avgRoll.loss.deaths      = deaths;
    estimate.avgRoll.loss.damageTotal = damage;
    estimate.avgRoll.loss.remainCount = remain;
    return estimate;
}

// Takes the text from the position's own stream operator, so an expected log line does not have to
// spell out its format.
std::string cellText(BattlePosition cell)
{
    std::ostringstream out;
    out << cell;
    return out.str();
}

// Holds the whole scripted battle for one test. Each test gets a fresh fixture, so records and
// stacks never carry over from one test to the next, only between the cases inside one.
class AITest : public ::testing::Test {
protected:
    // Given to the AI and also used to work out expected places, so those checks are about which
    // cell and direction the AI chose, not about the field's geometry.
    static constexpr BattleFieldGeometry s_field{15, 11};

    // A unit and a stack of it; both live as long as the fixture.
    BattleStack* addStack(const std::string& id, Side side, BattlePositionExtended pos, int32_t speed = 5, int32_t value = 100,
        int32_t health = 10, bool large = false)
    {
        // The unit is made first because the stack points to it. Every stack gets a unit of its
        // own, so value and size can differ even between stacks with the same id.
        LibraryUnit& unit  = m_units.emplace_back();
        unit.id            = id;
        unit.value         = value;
        unit.traits.large  = large;
        BattleStack& stack = m_stacks.emplace_back();
        stack.library      = &unit;
        stack.side         = side;
        stack.count        = 10;
        // The large argument overrides the size inside pos, which keeps the unit's trait and the
        // position in agreement. A two-cell stack therefore needs large = true here as well; a
        // place built large is not enough.
        pos.setLarge(large);
        stack.pos                       = pos;
        // Written straight to the current parameters, since nothing in these tests recalculates
        // them.
        stack.current.primary.speed     = speed;
        stack.current.primary.maxHealth = health;
        view.stacks.push_back(&stack);
        return &stack;
    }

    // Distances as on an open field from the active stack's main cell.
    void openField()
    {
        // Needs view.active, which is followed without a check. Distances are straight hex
        // distances for every cell of the field, so other stacks block nothing and stacks added
        // later do not change the map.
        view.distances.clear();
        const BattlePosition start = view.active->pos.getMainPos();
        for (const BattlePosition& cell : s_field.getAllPositions())
            view.distances[cell] = start.hexDistance(cell);
    }

    // Every estimate scores by the callback's value for the struck cell; plain moves are valid.
    void scoreBy(std::function<int32_t(const BattlePlanMoveParams&, const BattlePlanAttackParams&)> deaths)
    {
        // The callback is copied into the planner, while the active stack and the target are
        // looked up at each request. Stacks moved or added after this call are therefore seen.
        view.planner = [this, deaths](const BattlePlanMoveParams& move, const BattlePlanAttackParams& attack) {
            BattlePlanMove plan;
            // Only a plain move is valid. Estimates and walks that ignore speed come back not
            // valid although their damage or path is filled, so the AI has to use them without
            // asking for validity.
            plan.isValid    = !move.estimateOnly && !move.ignoreSpeed;
            plan.attacker   = view.active;
            plan.target     = view.findStackAt(attack.target);
            // Five creatures always remain, so the wipe-out multiplier stays out of the score.
            // With a unit value of 100 each death is worth 1 * 10 * 100 = 1000.
            plan.mainDamage = loss(deaths(move, attack), 0, 5);
            // A walk along the row of the active stack toward the requested place.
            if (move.ignoreSpeed) {
                // The start cell is not part of the path and the row never changes. From (0, 5) to
                // x = 3 the path is (1, 5), (2, 5), (3, 5); a target in the same column gives an
                // empty path.
                const BattlePosition from = view.active->pos.getMainPos();
                const int32_t        to   = move.target.getMainPos().x;
                for (int32_t x = from.x; x != to;) {
                    x += to > x ? 1 : -1;
                    plan.walkPath.push_back({x, from.y});
                }
            }
            return plan;
        };
    }

    // The AI works on the live view and control: tests change stacks, flags and callbacks after
    // this call, and the next step sees the change.
    AI makeAI() { return AI(AI::defaultParams(), control, view, s_field); }

    // Deques, because growing one at the end leaves references to its elements valid. The stacks
    // point to units and the view points to stacks; in a vector a later addStack could move them
    // and leave those pointers dangling.
    std::deque<LibraryUnit> m_units;
    std::deque<BattleStack> m_stacks;

    // Adds a lookup for the planners, which matches either cell of a two-cell stack. An unset cell
    // finds nothing, so a plain move without a strike gets a plan without a target.
    struct View : FakeView {
        BattleStack* findStackAt(BattlePosition cell) const
        {
            for (BattleStack* stack : stacks)
                if (!cell.isUnset() && (stack->pos.getMainPos() == cell || stack->pos.getSecondaryPos() == cell))
                    return stack;
            return nullptr;
        }
    } view;
    FakeControl control;
};

// runSteps returns the number of steps it did not use. There is no enemy here, so each step that
// runs sends exactly one guard.
TEST_F(AITest, RunStepsHonoursLimitAndFinish)
{
    view.active = addStack("a", Side::Attacker, place(1, 1));
    AI ai       = makeAI();

    // With no steps allowed the AI must neither command nor even ask for a plan.
    EXPECT_EQ(ai.runSteps(0), 0);
    EXPECT_TRUE(control.commands.empty());
    EXPECT_TRUE(view.planCalls.empty());

    // Refused commands leave the battle as it was: every step is used up.
    control.accept = false;
    // A refusal still costs a step. Otherwise an AI that repeats a refused command would never
    // come to the end of its limit.
    EXPECT_EQ(ai.runSteps(3), 0);
    EXPECT_EQ(control.commands.size(), 3u);

    // The battle ends with the first command: the unused steps come back.
    control.commands.clear();
    // The flag is raised while the first command is running, so the check before the second step
    // already sees it: 10 - 1 = 9 steps remain.
    control.afterCommand = [this] { view.finished = true; };
    EXPECT_EQ(ai.runSteps(10), 9);
    EXPECT_EQ(control.commands.size(), 1u);

    control.commands.clear();
    // The battle is still finished from the part above, so all 7 steps come back and no command is
    // sent.
    EXPECT_EQ(ai.runSteps(7), 7);
    EXPECT_TRUE(control.commands.empty());
}

// The expected numbers in the other tests are built on these weights. Changing killWeight from 10,
// for example, changes every "value=1000" in the log checks, so both have to be updated together.
TEST_F(AITest, DefaultParams)
{
    const IAI::AIParams params = AI::defaultParams();
    EXPECT_EQ(params.paramA, 0);
    EXPECT_EQ(params.wipeOutMultiplier, 3);
    EXPECT_EQ(params.killWeight, 10);
    EXPECT_EQ(params.damageWeight, 3);
    EXPECT_EQ(params.retaliationKillWeight, -10);
    EXPECT_EQ(params.retaliationDamageWeight, -1);
    EXPECT_EQ(params.extraTargetWeight, 2);
    EXPECT_EQ(params.paramB, 3);
}

// Checks the score arithmetic alone, on plans built by hand. Kills count as deaths * weight * unit
// value; damage counts as damage * weight * unit value / maximum health.
TEST_F(AITest, PlanScore)
{
    // Value and health differ between attacker, target and extra stack, so a term worked out with
    // the wrong stack's numbers gives a different result.
    BattleStack* attacker = addStack("a", Side::Attacker, place(1, 1), 5, 50, 20);
    BattleStack* target   = addStack("t", Side::Defender, place(5, 1), 5, 100, 30);
    BattleStack* extra    = addStack("e", Side::Defender, place(6, 1), 5, 40, 7);
    BattleStack* noHealth = addStack("z", Side::Defender, place(7, 1), 5, 40, 0);
    const AI     ai       = makeAI();

    struct Case {
        const char*                                          name;
        DamageEstimate                                       main;
        DamageEstimate                                       retaliation;
        std::vector<std::pair<BattleStack*, DamageEstimate>> extraAffected;
        std::vector<std::pair<BattleStack*, DamageEstimate>> extraRetaliation;
        int64_t                                              expected;
    };
    // Has deaths but is marked not valid. If it were counted, it would take 4 * 10 * 50 = 2000
    // from the score.
    DamageEstimate invalidButFilled = loss(4, 40, 1);
    invalidButFilled.valid          = false;
    // Damage matters only when the kill terms add up to zero. One kill with 30 damage is worth
    // 1000, not 1300; but when 1000 for a kill meets -1000 for two own losses, the damage decides:
    // 300 - 100 = 200. Each division truncates by itself, as in 7 * 50 / 20 = 17. Extra targets
    // weigh double, while losses from extra retaliation do not. A maximum health of 0 must skip
    // the term, since it is the divisor.
    const std::vector<Case> cases   = {
          {"one killed of value 100", loss(1, 30, 4), {}, {}, {}, 1000},
          {"wiped out", loss(1, 30, 0), {}, {}, {}, 3000},
          {"damage only: 25 * 3 * 100 / 30", loss(0, 25, 5), {}, {}, {}, 250},
          {"retaliation kills: 2000 - 500", loss(2, 60, 3), loss(1, 20, 9), {}, {}, 1500},
          {"retaliation not valid is ignored", loss(0, 25, 5), invalidButFilled, {}, {}, 250},
          {"retaliation damage: 250 - 7 * 50 / 20 = 250 - 17", loss(0, 25, 5), loss(0, 7, 9), {}, {}, 233},
          {"extra target wiped: 1000 + 1 * 30 * 2 * 40", loss(1, 30, 4), {}, {{extra, loss(1, 7, 0)}}, {}, 3400},
          {"extra damage: 250 + 5 * 3 * 2 * 40 / 7", loss(0, 25, 5), {}, {{extra, loss(0, 5, 3)}}, {}, 421},
          {"extra retaliation kill: 1000 - 2 * 10 * 40", loss(1, 30, 4), {}, {}, {{extra, loss(2, 14, 1)}}, 200},
          {"kills cancel out: 300 - 40 * 50 / 20", loss(1, 30, 4), loss(2, 40, 8), {}, {}, 200},
          {"negative damage truncates toward zero", loss(0, 0, 5), loss(0, 7, 9), {}, {}, -17},
          {"stack without health adds no damage", loss(0, 25, 5), {}, {{noHealth, loss(0, 5, 3)}}, {}, 250},
    };
    for (const Case& c : cases) {
        BattlePlanMove plan;
        // The main damage is priced by the target's unit and the retaliation by the attacker's, so
        // a plan needs both pointers to score.
        plan.attacker                 = attacker;
        plan.target                   = target;
        plan.mainDamage               = c.main;
        plan.retaliationDamage        = c.retaliation;
        plan.extraAffected            = c.extraAffected;
        plan.extraAffectedRetaliation = c.extraRetaliation;
        EXPECT_EQ(ai.planValue(plan), c.expected) << c.name;
    }

    // A plan that found no stacks scores nothing.
    BattlePlanMove empty;
    // Both losses are filled, yet attacker and target are null, so there is no unit value to
    // multiply by and nothing may be read through the pointers.
    empty.mainDamage        = loss(3, 30, 0);
    empty.retaliationDamage = loss(3, 30, 0);
    EXPECT_EQ(ai.planValue(empty), 0);
}

TEST_F(AITest, NoEnemyGuards)
{
    view.active = addStack("a", Side::Attacker, place(1, 1));
    addStack("friend", Side::Attacker, place(3, 1));
    BattleStack* dead = addStack("dead", Side::Defender, place(5, 1));
    // An empty stack is still on the view's list. It must not count as an enemy, and neither may
    // the friendly stack.
    dead->count       = 0;
    AI ai             = makeAI();
    ai.step();
    ASSERT_EQ(control.commands.size(), 1u);
    EXPECT_EQ(control.commands[0].kind, Command::Guard);
    EXPECT_TRUE(view.planCalls.empty());
}

// Steps without an active stack are used up although nothing is sent: none of the two come back.
TEST_F(AITest, NoActiveStackSendsNothing)
{
    addStack("a", Side::Attacker, place(1, 1));
    AI ai = makeAI();
    EXPECT_EQ(ai.runSteps(2), 0);
    EXPECT_TRUE(control.commands.empty());
}

TEST_F(AITest, ShooterShootsBestEnemyEvenWhenMeleeScoresHigher)
{
    view.active = addStack("archer", Side::Attacker, place(1, 5));
    addStack("near", Side::Defender, place(2, 5));
    addStack("far1", Side::Defender, place(10, 3));
    addStack("far2", Side::Defender, place(12, 7));
    // Moving and melee stay allowed, so shooting is the AI's own choice here and not the only
    // thing it could do.
    view.actions.rangeAttack = true;
    openField();
    // Melee strikes would kill 50; shots at the far stacks 2 each, at the near one 1.
    scoreBy([](const BattlePlanMoveParams&, const BattlePlanAttackParams& attack) {
        // Any melee option would score 50 * 1000 and win, so a shot in the result proves that
        // melee was not weighed against it.
        if (attack.dir != D::None)
            return 50;
        return attack.target == BattlePosition{2, 5} ? 1 : 2;
    });
    LogCapture log;
    AI         ai = makeAI();
    ai.step();

    ASSERT_EQ(control.commands.size(), 1u);
    const Command& c = control.commands[0];
    EXPECT_EQ(c.kind, Command::MoveAttack);
    // A shot is sent as a move to the stack's own place, with no strike direction.
    EXPECT_EQ(c.move.target, place(1, 5));
    EXPECT_EQ(c.move.targetDbg, place(1, 5));
    EXPECT_FALSE(c.move.ignoreSpeed);
    EXPECT_FALSE(c.move.estimateOnly);
    // The tie between the far stacks keeps the earlier one.
    EXPECT_EQ(c.attack.target, (BattlePosition{10, 3}));
    EXPECT_EQ(c.attack.dir, D::None);
    EXPECT_EQ(c.attack.alt, BattlePlanAttackParams::Alteration::none);
    // One request for each enemy and none for melee places. No distances are asked for either,
    // since a shooter does not need to walk.
    EXPECT_EQ(view.planCalls.size(), 3u);
    EXPECT_TRUE(view.distanceLimits.empty());

    // Options are logged in the order the stacks were added, and the last line repeats the choice.
    // The values are deaths * 10 * 100, so 1 and 2 deaths give 1000 and 2000.
    const std::vector<LogLine> expected = {
        {7, "makeRangedAttack, possibilities:"},
        {7, "near at (2, 5), value=1000"},
        {7, "far1 at (10, 3), value=2000"},
        {7, "far2 at (12, 7), value=2000"},
        {7, " => far1 at (10, 3), value=2000"},
    };
    EXPECT_EQ(log.lines(), expected);
}

// Every (direction, struck cell) pair the AI tries, in order, for each pair of sizes.
TEST_F(AITest, DirectionTables)
{
    // The expected lists fix the order too, because the order settles ties between equal strikes.
    struct Case {
        bool                                      activeLarge;
        bool                                      enemyLarge;
        Sight                                     enemySight;
        std::vector<std::pair<D, BattlePosition>> expected;
    };
    const BattlePosition r1{7, 5};
    // A two-cell enemy facing left has its right-hand cell as its main cell.
    const BattlePosition    right{8, 5}, left{7, 5};
    // A two-cell attacker can also strike along T and B, which makes 8 options instead of 6. A
    // two-cell enemy is struck at both cells, but straight only from outside: R on its right-hand
    // cell would need the attacker to stand on the left-hand one. That leaves 5 options per cell,
    // or 7 for a two-cell attacker.
    const std::vector<Case> cases = {
        {false, false, Sight::tl, {{D::TR, r1}, {D::R, r1}, {D::BR, r1}, {D::BL, r1}, {D::L, r1}, {D::TL, r1}}},
        {false, true, Sight::tl,
            {{D::TR, right}, {D::L, right}, {D::BR, right}, {D::BL, right}, {D::TL, right}, {D::TR, left}, {D::BR, left},
                {D::BL, left}, {D::R, left}, {D::TL, left}}},
        {true, false, Sight::tl,
            {{D::TR, r1}, {D::R, r1}, {D::BR, r1}, {D::BL, r1}, {D::L, r1}, {D::TL, r1}, {D::B, r1}, {D::T, r1}}},
        {true, true, Sight::tl,
            {{D::TR, right}, {D::L, right}, {D::BR, right}, {D::BL, right}, {D::TL, right}, {D::B, right}, {D::T, right},
                {D::TR, left}, {D::BR, left}, {D::BL, left}, {D::R, left}, {D::TL, left}, {D::B, left}, {D::T, left}}},
    };
    for (const Case& c : cases) {
        // The cases share one fixture. Stacks and the view's pointers to them have to go together,
        // and view.active is set again right after, before anything reads it.
        m_units.clear();
        m_stacks.clear();
        view.stacks.clear();
        view.planCalls.clear();
        control.commands.clear();
        view.active = addStack("a", Side::Attacker, place(1, 2), 5, 100, 10, c.activeLarge);
        // The enemy's main cell is (7, 5) for a one-cell enemy and (8, 5) for a two-cell one.
        addStack("e", Side::Defender, place(c.enemyLarge ? 8 : 7, 5, c.enemyLarge, c.enemySight), 5, 100, 10, c.enemyLarge);
        openField();
        AI ai = makeAI();
        ai.step();

        std::vector<std::pair<D, BattlePosition>> tried;
        // The list can also hold walk and plain move requests, which are not strikes and would
        // spoil the comparison.
        for (const PlanCall& call : view.planCalls) {
            if (!call.move.estimateOnly)
                continue;
            tried.emplace_back(call.attack.dir, call.attack.target);
            // The place asked for is the one the field suggests for the pair.
            const auto sub = call.attack.target == view.stacks[1]->pos.getMainPos() ? BattlePositionExtended::Sub::Main
                                                                                    : BattlePositionExtended::Sub::Secondary;
            // Ties the two halves of a request together: the place to stand on must belong to the
            // same struck cell and direction that the attack names.
            EXPECT_EQ(
                call.move.target, s_field.suggestPositionForAttack(view.active->pos, view.stacks[1]->pos, sub, call.attack.dir));
            // targetDbg carries where the stack stands now, not where it is going.
            EXPECT_EQ(call.move.targetDbg, view.active->pos);
            EXPECT_FALSE(call.move.ignoreSpeed);
        }
        EXPECT_EQ(tried, c.expected) << c.activeLarge << c.enemyLarge;
    }
}

// The mirror of the two-cell case in the tables: here the main cell is the left-hand one, so a
// choice made by main and second cell instead of left and right would show.
TEST_F(AITest, TwoCellEnemyFacingRightStruckStraightFromBothSides)
{
    view.active = addStack("a", Side::Attacker, place(10, 5));
    // Facing right: main (5, 5) is the left-hand cell, secondary (6, 5) the right-hand one.
    addStack("big", Side::Defender, place(5, 5, true, Sight::tr), 5, 100, 10, true);
    openField();
    // Strikes worth nothing are still requested, so the list of tried options is complete.
    scoreBy([](const BattlePlanMoveParams&, const BattlePlanAttackParams&) { return 0; });
    AI ai = makeAI();
    ai.step();

    std::vector<PlanCall> straight;
    for (const PlanCall& call : view.planCalls)
        if (call.move.estimateOnly && (call.attack.dir == D::L || call.attack.dir == D::R))
            straight.push_back(call);
    ASSERT_EQ(straight.size(), 2u);
    // The right-hand cell comes first although it is the second cell here. L hits it from its
    // right, so the attacker stands at x = 6 + 1 = 7; R hits the left-hand cell from x = 5 - 1 =
    // 4.
    EXPECT_EQ(straight[0].attack.dir, D::L);
    EXPECT_EQ(straight[0].attack.target, (BattlePosition{6, 5}));
    EXPECT_EQ(straight[0].move.target, place(7, 5));
    EXPECT_EQ(straight[1].attack.dir, D::R);
    EXPECT_EQ(straight[1].attack.target, (BattlePosition{5, 5}));
    EXPECT_EQ(straight[1].move.target, place(4, 5));
}

// Options are ranked by score, then by shorter distance, then by their order in the direction
// table. Each case leaves one more of these rules to decide.
TEST_F(AITest, MeleeChoice)
{
    // The active stack at (5, 5) stands right of the enemy at (4, 5): the L strike needs no move.
    view.active = addStack("a", Side::Attacker, place(5, 5));
    addStack("e", Side::Defender, place(4, 5));
    openField();

    struct Case {
        const char*                                                                        name;
        std::function<int32_t(const BattlePlanMoveParams&, const BattlePlanAttackParams&)> deaths;
        BattleAttackDirection                                                              expected;
    };
    // In the second case TR scores 2000 against 1000 for L. The stack has to walk for it, which
    // shows that distance never outweighs score.
    const std::vector<Case> cases = {
        {"equal scores: no movement wins", [](auto&, auto&) { return 1; }, D::L},
        {"higher score wins over staying", [](auto&, const BattlePlanAttackParams& a) { return a.dir == D::TR ? 2 : 1; }, D::TR},
        // Without the L strike, BL and TL are one step away, the rest two: BL comes first.
        {"equal scores away: smaller distance, then the earlier option",
            [](auto&, const BattlePlanAttackParams& a) { return a.dir == D::L ? 0 : 1; }, D::BL},
    };
    for (const Case& c : cases) {
        control.commands.clear();
        // Only the scoring changes between the cases. The view is kept, so its records grow from
        // case to case.
        scoreBy(c.deaths);
        AI ai = makeAI();
        ai.step();
        ASSERT_EQ(control.commands.size(), 1u) << c.name;
        const Command& command = control.commands[0];
        EXPECT_EQ(command.kind, Command::MoveAttack) << c.name;
        EXPECT_EQ(command.attack.dir, c.expected) << c.name;
        EXPECT_EQ(command.attack.target, (BattlePosition{4, 5})) << c.name;
        EXPECT_EQ(command.move.target,
            s_field.suggestPositionForAttack(
                view.active->pos, view.stacks[1]->pos, BattlePositionExtended::Sub::Main, c.expected))
            << c.name;
        // The command is the real order, so it must not carry over the estimateOnly flag of the
        // request it was chosen from.
        EXPECT_EQ(command.move.targetDbg, view.active->pos) << c.name;
        EXPECT_FALSE(command.move.estimateOnly) << c.name;
        EXPECT_FALSE(command.move.ignoreSpeed) << c.name;
    }
    // Each step asks twice: first within the speed of 5 for this round, then without limit. Three
    // cases give three such pairs, since the list is not cleared between them.
    EXPECT_EQ(view.distanceLimits, (std::vector<int>{5, -1, 5, -1, 5, -1}));
}

// With speed 1 only cells at distance 0 or 1 count for this round, and cells missing from the map
// do not count at all.
TEST_F(AITest, MeleeLogLines)
{
    view.active = addStack("a", Side::Attacker, place(5, 5), 1);
    addStack("e", Side::Defender, place(4, 5));
    // Only the current cell and (4, 4) can be reached this round; (5, 6) only later.
    view.distances = {{{5, 5}, 0}, {{4, 4}, 1}, {{5, 6}, 2}};
    // Only the strike from the present cell scores; the one from (4, 4) is worth 0.
    scoreBy([](auto&, const BattlePlanAttackParams& a) { return a.dir == D::L ? 1 : 0; });
    LogCapture log;
    AI         ai = makeAI();
    ai.step();

    // An option worth 0 is still listed, while one whose place is out of reach this round is left
    // out entirely.
    const std::vector<LogLine> expected = {
        {7, "makeMeleeAttack, possibilities:"},
        {7, "e attack from " + cellText({4, 4}) + ", value=0"},
        {7, "e attack from (5, 5), value=1000"},
        {7, " => e attack from (5, 5), value=1000"},
    };
    EXPECT_EQ(log.lines(), expected);
    ASSERT_EQ(control.commands.size(), 1u);
    EXPECT_EQ(control.commands[0].attack.dir, D::L);
}

// The active stack cannot strike this round; one enemy is one round away.
class AIWaitWalkTest : public AITest {
protected:
    // The active stack is set before openField, which measures from it. With speed 3 and an enemy
    // at (5, 5), the nearest strike place (4, 5) is 4 steps away, one more than the stack can
    // walk.
    void SetUp() override
    {
        view.active = addStack("a", Side::Attacker, place(0, 5), 3);
        openField();
        // Strikes are only estimated; every plain move is accepted.
        scoreBy([](auto&, auto&) { return 1; });
    }
};

// Waiting lets a slower enemy come closer first: the enemy's speed 2 is below 3.
TEST_F(AIWaitWalkTest, WaitsOnceForSlowerEnemy)
{
    addStack("slow", Side::Defender, place(5, 5), 2);
    AI ai = makeAI();
    ai.step();
    ASSERT_EQ(control.commands.size(), 1u);
    EXPECT_EQ(control.commands[0].kind, Command::Wait);

    // Set by hand because the fake control does not change the stack. The same AI object now
    // walks, so the decision rests on this flag.
    view.active->hasWaited = true;
    control.commands.clear();
    ai.step();
    ASSERT_EQ(control.commands.size(), 1u);
    EXPECT_EQ(control.commands[0].kind, Command::MoveAttack);
}

// Equal speed is not slower: 3 against 3 means walking at once.
TEST_F(AIWaitWalkTest, NoWaitForEnemyAsFast)
{
    addStack("quick", Side::Defender, place(5, 5), 3);
    AI ai = makeAI();
    ai.step();
    ASSERT_EQ(control.commands.size(), 1u);
    EXPECT_EQ(control.commands[0].kind, Command::MoveAttack);
}

TEST_F(AIWaitWalkTest, WalksTowardFewestTurnsThenBestScoreOnFarthestAcceptedCell)
{
    // Rules out waiting, so the step has to go on to the walk.
    view.active->hasWaited             = true;
    // With speed 4, a place 8 steps away takes two moves, so it is reached one round after this
    // one; 9 steps take three moves.
    view.active->current.primary.speed = 4;
    // "far" (9 steps and more) scores more but needs two rounds; every strike on "near" needs one.
    addStack("far", Side::Defender, place(10, 5));
    addStack("near", Side::Defender, place(7, 5));
    // Filled by the planner through the reference capture, so the walk request can be checked
    // after the step.
    BattlePlanMoveParams farRequest;
    view.planner = [&](const BattlePlanMoveParams& move, const BattlePlanAttackParams& attack) {
        BattlePlanMove plan;
        plan.target = view.findStackAt(attack.target);
        if (move.estimateOnly) {
            const bool isFar = plan.target == view.stacks[1];
            // Both the order of turns and the score are put to the test: "far" offers 5 deaths but
            // later, and among the strikes on "near" only L offers 2.
            plan.mainDamage  = loss(isFar ? 5 : (attack.dir == D::L ? 2 : 1), 0, 5);
            return plan;
        }
        if (move.ignoreSpeed) {
            // For a target at x = 8 the path runs from (1, 5) to (8, 5), so the cell at index i
            // has x = i + 1.
            farRequest = move;
            // A walk along the row toward the target; the cells beyond (2, 5) are refused.
            for (int x = 1; x < move.target.getMainPos().x + 1; ++x)
                plan.walkPath.push_back({x, 5});
            return plan;
        }
        plan.isValid = move.target.getMainPos().x <= 2;
        return plan;
    };
    LogCapture log;
    AI         ai = makeAI();
    ai.step();

    EXPECT_TRUE(farRequest.ignoreSpeed);
    EXPECT_FALSE(farRequest.estimateOnly);
    EXPECT_EQ(farRequest.target, place(8, 5)); // the L strike on "near", the best score among one-round options

    // Cells tried from index speed + 1 down until the manager accepts one.
    std::vector<int> tried;
    for (const PlanCall& call : view.planCalls)
        if (!call.move.estimateOnly && !call.move.ignoreSpeed)
            tried.push_back(call.move.target.getMainPos().x);
    // Index 4 + 1 = 5 is the cell with x = 6. The search goes back one cell at a time and stops at
    // the first valid plan, so (1, 5) is never asked for.
    EXPECT_EQ(tried, (std::vector<int>{6, 5, 4, 3, 2}));

    ASSERT_EQ(control.commands.size(), 1u);
    const Command& c = control.commands[0];
    EXPECT_EQ(c.kind, Command::MoveAttack);
    EXPECT_EQ(c.move.target, place(2, 5));
    EXPECT_EQ(c.move.targetDbg, place(0, 5));
    // The walk is sent as a move without a strike: target unset and no direction.
    EXPECT_TRUE(c.attack.target.isUnset());
    EXPECT_EQ(c.attack.dir, D::None);

    EXPECT_TRUE(log.contains(7, "makeMoveToClosestTarget, possibilities:"));
    EXPECT_TRUE(log.contains(7, "far attack from (9, 5), value=5000, distance=9"));
    EXPECT_TRUE(log.contains(7, "near attack from (6, 5), value=1000, distance=6"));
    // Of the places reached in the same round, the one 8 steps away beats the one 6 steps away,
    // because score comes before distance.
    EXPECT_TRUE(log.contains(7, "near attack from (8, 5), value=2000, distance=8"));
    const std::vector<LogLine> lines = log.lines();
    // Stops the test on an empty log, since back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (LogLine{7, " => near attack from (8, 5), value=2000, distance=8"}));
}

TEST_F(AITest, StackThatCannotStrikeGuards)
{
    // A war machine next to an enemy: no strike would be accepted, so none is tried.
    view.active = addStack("a", Side::Attacker, place(5, 5));
    addStack("e", Side::Defender, place(4, 5));
    openField();
    scoreBy([](auto&, auto&) { return 1; });
    // Shooting is off by default, so with these two switched off nothing is left but to guard,
    // although the L strike would score 1000 without a step.
    view.actions.meleeAttack = false;
    view.actions.move        = false;

    AI ai = makeAI();
    ai.step();
    ASSERT_EQ(control.commands.size(), 1u);
    EXPECT_EQ(control.commands[0].kind, Command::Guard);
    EXPECT_TRUE(view.planCalls.empty());
}

TEST_F(AIWaitWalkTest, GuardsWhenNothingReachableOrNoCellAccepted)
{
    // Waiting is ruled out, so the only way left after a failed walk is to guard.
    view.active->hasWaited = true;
    addStack("e", Side::Defender, place(8, 5));

    // No path cell is accepted.
    view.planner = [](const BattlePlanMoveParams& move, const BattlePlanAttackParams&) {
        // The path has two cells, fewer than the index 3 + 1 = 4 where the search would start, so
        // the search must begin within the path. Every plan stays not valid, so no cell is
        // accepted.
        BattlePlanMove plan;
        if (move.ignoreSpeed)
            plan.walkPath = {{1, 5}, {2, 5}};
        return plan;
    };
    AI ai = makeAI();
    ai.step();
    ASSERT_EQ(control.commands.size(), 1u);
    EXPECT_EQ(control.commands[0].kind, Command::Guard);

    // No strike place can be reached at all.
    view.distances = {{{0, 5}, 0}};
    // Only the stack's own cell is in the map now, so no strike place has a distance and there is
    // nothing to walk toward.
    control.commands.clear();
    ai.step();
    ASSERT_EQ(control.commands.size(), 1u);
    EXPECT_EQ(control.commands[0].kind, Command::Guard);
}

TEST_F(AITest, StackWithoutSpeed)
{
    // It strikes where it stands.
    view.active = addStack("a", Side::Attacker, place(5, 5), 0);
    // Both stacks have speed 0, so the enemy is not slower and waiting is no option in the second
    // part.
    addStack("next", Side::Defender, place(4, 5), 0);
    openField();
    scoreBy([](auto&, auto&) { return 1; });
    AI ai = makeAI();
    ai.step();
    ASSERT_EQ(control.commands.size(), 1u);
    EXPECT_EQ(control.commands[0].kind, Command::MoveAttack);
    EXPECT_EQ(control.commands[0].move.target, place(5, 5));
    // The stack's own cell has distance 0, which is within a limit of 0, so the strike to the left
    // is open to it.
    EXPECT_EQ(control.commands[0].attack.dir, D::L);

    // Nothing in reach: the walk toward a far enemy is left to the manager to refuse.
    view.stacks[1]->pos = place(10, 5);
    control.commands.clear();
    ai.step();
    ASSERT_EQ(control.commands.size(), 1u);
    // Only a wait is ruled out; whether the AI sends a walk or guards is left open. A speed of 0
    // must still lead to exactly one command.
    EXPECT_NE(control.commands[0].kind, Command::Wait);
}

// Every strike scores 1000, so the choice rests wholly on the rules for ties. Two separate AI
// objects must settle it alike, with nothing carried over from one to the other.
TEST_F(AITest, SameStateGivesSameCommand)
{
    view.active = addStack("a", Side::Attacker, place(3, 3));
    addStack("e1", Side::Defender, place(9, 4));
    addStack("e2", Side::Defender, place(9, 2, true, Sight::tl), 5, 100, 10, true);
    openField();
    scoreBy([](auto&, auto&) { return 1; });
    AI first = makeAI();
    first.step();
    AI second = makeAI();
    second.step();
    ASSERT_EQ(control.commands.size(), 2u);
    EXPECT_EQ(control.commands[0].move, control.commands[1].move);
    EXPECT_EQ(control.commands[0].attack, control.commands[1].attack);
}

TEST_F(AITest, ProfilingReport)
{
    view.active = addStack("a", Side::Attacker, place(5, 5));
    addStack("e", Side::Defender, place(4, 5));
    openField();
    scoreBy([](auto&, auto&) { return 1; });
    AI ai = makeAI();
    // Commands are accepted and the battle goes on, so both steps are used and each timed part of
    // a step runs twice.
    EXPECT_EQ(ai.runSteps(2), 0);

    const std::string report = ai.getProfilingReport();
    // The digits after "=" vary from run to run, so any number is accepted there; the count after
    // "#" is fixed. Nested parts are named by their whole path from the root.
    for (const char* path : {"AI=[0-9]+ #1", "AI->step=[0-9]+ #2", "AI->step->prep Reachable=[0-9]+ #2",
             "AI->step->make Melee=[0-9]+ #2", "AI->step->make Melee->doMoveAttack=[0-9]+ #2"}) {
        // The pattern must fill a whole line. Without the line start, "AI->step" could match
        // inside another entry.
        const std::regex line(std::string("(^|\n)") + path + "\n");
        EXPECT_TRUE(std::regex_search(report, line)) << path << "\n" << report;
    }
    ai.clearProfiling();
    EXPECT_EQ(ai.getProfilingReport(), "");
}

}
