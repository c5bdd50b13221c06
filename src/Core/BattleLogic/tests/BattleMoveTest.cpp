// Move plans, reachable cells, splash areas and the move-and-attack command of the battle manager.

#include "BattleTestFixture.hpp"

#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <climits>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::LogLine;
using Side   = BattleStack::Side;
using Alt    = BattlePlanAttackParams::Alteration;
using Attack = BattlePlanMove::Attack;
using AD     = BattleAttackDirection;
using Splash = LibraryUnit::Abilities::SplashAttack;
using Sight  = BattlePositionExtended::Sight;
using Peer   = BattleManagerPeer;

namespace {

// Runs the path from a requested move and attack to a plan, and from there to a command that
// changes the battle. Most tests describe both armies as lists of units on cells, let startWith
// build and start the battle, and then ask findPlanMove for a plan or doMoveAttack for the action.
// Plans are checked for validity, path, damage estimates and splash victims. Commands are checked
// for their effects and, when refused, for leaving no trace: snapshots of the stacks, recorded
// events and random draws are compared. The splash geometry is also tested alone, on positions
// that belong to no stack.
struct Placed {
    std::string    unit;
    BattlePosition cell;
    // A dead stack is still placed on its cell; its count is set to zero before the battle starts.
    bool           dead = false;
};

// Builds both armies on the given cells and starts; the first attacker stack is the fastest and
// acts first, with the given speed.
BattleManager& startWith(BattleTestFixture& f, const std::vector<Placed>& att, const std::vector<Placed>& def, int speed = 6)
{
    for (Side side : {Side::Attacker, Side::Defender}) {
        std::vector<BattleTestFixture::StackSpec> specs;
        for (const Placed& placed : side == Side::Attacker ? att : def)
            specs.push_back({placed.unit, 10});
        // The stacks get ten creatures each, which the damage and count checks further down rely
        // on.
        f.setStacks(side, specs);
    }
    BattleManager& m = f.make();
    for (Side side : {Side::Attacker, Side::Defender}) {
        const auto& list = side == Side::Attacker ? att : def;
        for (size_t i = 0; i < list.size(); ++i) {
            BattleStack& stack = f.stack(side, i);
            // The build has already put the stacks on their default cells; this replaces those
            // cells. A war machine is not in the lists and keeps its own.
            stack.pos.setMainPos(list[i].cell);
            // Speeds have to be in place before start(), which settles who acts first. With 1 for
            // the others, the first attacker leads as long as its speed is above 1.
            stack.estimatedOnStart.primary.speed = (side == Side::Attacker && i == 0) ? speed : 1;
            if (list[i].dead)
                stack.count = 0;
        }
    }
    m.start();
    return m;
}

// Works on a copy of the stack's position, so size and facing carry over and a two-cell stack
// still covers two cells at the new place. The stack itself is not moved.
BattlePositionExtended placeAt(const BattleStack& stack, BattlePosition cell)
{
    BattlePositionExtended pos = stack.pos;
    pos.setMainPos(cell);
    return pos;
}

// What a command may change, for comparing before and after a refusal.
struct StackState {
    BattlePositionExtended pos;
    int32_t                count;
    int32_t                health;
    int32_t                remainingShoots;
    bool                   hasMoved;
    // Holds the number of applied effects, not which ones they are.
    size_t                 effects;
    bool                   operator==(const StackState&) const = default;
};

// Takes dead stacks as well, in list order, so two snapshots of the same battle can be compared
// entry by entry.
std::vector<StackState> snapshot(const BattleManager& m)
{
    std::vector<StackState> result;
    for (const BattleStack* stack : m.getAllStacks(false))
        result.push_back(
            {stack->pos, stack->count, stack->health, stack->remainingShoots, stack->hasMoved, stack->appliedEffects.size()});
    return result;
}

}

// Each case starts a fresh battle and asks for one plan. The expected mode is given for invalid
// plans too: a melee attack without a usable direction is still reported as Melee, while a target
// on the own side gives No.
TEST(BattleMovePlan, Validity)
{
    struct Case {
        const char*         name;
        std::vector<Placed> att;
        std::vector<Placed> def;
        int                 speed;
        BattlePosition      moveTo;
        BattlePosition      attackCell;
        AD                  dir;
        Alt                 alt;
        bool                ignoreSpeed;
        bool                valid;
        Attack              mode;
        size_t              path;
    };
    // An unset attack cell stands for a move without an attack.
    const BattlePosition none;
    // The direction points from attacker to target, so striking (7, 5) with R needs the attacker
    // on (6, 5). The path counts steps without the starting cell: (2, 5) to (9, 5) is 7, within
    // speed 10. From (5, 5) to (10, 5) is 5 steps, which speed 5 allows and speed 4 refuses unless
    // ignoreSpeed is set. Refused plans carry an empty path.
    const Case           cases[] = {
                  {"own-side target", {{"sod.unit.pikeman", {5, 5}}, {"sod.unit.pikeman", {6, 5}}}, {{"sod.unit.pikeman", {12, 5}}}, 6,
                      {5, 5}, {6, 5}, AD::R, Alt::none, false, false, Attack::No, 0},
                  {"free attack without shooting", {{"sod.unit.pikeman", {5, 5}}}, {{"sod.unit.pikeman", {12, 5}}}, 6, {5, 5}, {10, 5},
                      AD::None, Alt::freeAttack, false, false, Attack::Melee, 0},
                  {"blocked shooter strikes in melee", {{"sod.unit.archer", {5, 5}}}, {{"sod.unit.pikeman", {6, 5}}}, 6, {5, 5}, {6, 5},
                      AD::R, Alt::none, false, true, Attack::Melee, 0},
                  {"melee needs a direction", {{"sod.unit.archer", {5, 5}}}, {{"sod.unit.pikeman", {6, 5}}}, 6, {5, 5}, {6, 5}, AD::None,
                      Alt::none, false, false, Attack::Melee, 0},
                  {"free shooter shoots from its place", {{"sod.unit.archer", {2, 5}}}, {{"sod.unit.pikeman", {10, 5}}}, 6, {9, 5}, {10, 5},
                      AD::R, Alt::none, false, true, Attack::Ranged, 0},
                  {"forceMelee walks to strike", {{"sod.unit.archer", {2, 5}}}, {{"sod.unit.pikeman", {10, 5}}}, 10, {9, 5}, {10, 5}, AD::R,
                      Alt::forceMelee, false, true, Attack::Melee, 7},
                  {"move target not the place for the direction", {{"sod.unit.pikeman", {5, 5}}}, {{"sod.unit.pikeman", {7, 5}}}, 6, {5, 5},
                      {7, 5}, AD::R, Alt::none, false, false, Attack::Melee, 0},
                  {"the place for the direction", {{"sod.unit.pikeman", {5, 5}}}, {{"sod.unit.pikeman", {7, 5}}}, 6, {6, 5}, {7, 5}, AD::R,
                      Alt::none, false, true, Attack::Melee, 1},
                  {"an unknown direction", {{"sod.unit.pikeman", {5, 5}}}, {{"sod.unit.pikeman", {7, 5}}}, 6, {6, 5}, {7, 5},
                      static_cast<AD>(42), Alt::none, false, false, Attack::Melee, 0},
                  {"own position", {{"sod.unit.pikeman", {5, 5}}}, {{"sod.unit.pikeman", {12, 5}}}, 6, {5, 5}, none, AD::None, Alt::none,
                      false, true, Attack::No, 0},
                  {"within speed", {{"sod.unit.pikeman", {5, 5}}}, {{"sod.unit.pikeman", {12, 8}}}, 5, {10, 5}, none, AD::None, Alt::none,
                      false, true, Attack::No, 5},
                  {"beyond speed", {{"sod.unit.pikeman", {5, 5}}}, {{"sod.unit.pikeman", {12, 8}}}, 4, {10, 5}, none, AD::None, Alt::none,
                      false, false, Attack::No, 0},
                  {"beyond speed with ignoreSpeed", {{"sod.unit.pikeman", {5, 5}}}, {{"sod.unit.pikeman", {12, 8}}}, 4, {10, 5}, none,
                      AD::None, Alt::none, true, true, Attack::No, 5},
                  {"off the field", {{"sod.unit.pikeman", {13, 5}}}, {{"sod.unit.pikeman", {12, 8}}}, 6, {15, 5}, none, AD::None, Alt::none,
                      false, false, Attack::No, 0},
                  {"onto another stack", {{"sod.unit.pikeman", {5, 5}}}, {{"sod.unit.pikeman", {7, 5}}}, 6, {7, 5}, none, AD::None,
                      Alt::none, false, false, Attack::No, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleTestFixture f;
        BattleManager&    m      = startWith(f, c.att, c.def, c.speed);
        BattleStack&      active = f.stack(Side::Attacker, 0);
        ASSERT_EQ(m.getActiveStack(), &active);

        const BattlePlanMove plan = m.findPlanMove({.target = placeAt(active, c.moveTo), .ignoreSpeed = c.ignoreSpeed},
            {.target = c.attackCell, .dir = c.dir, .alt = c.alt});
        EXPECT_EQ(plan.isValid, c.valid);
        EXPECT_EQ(plan.attackMode, c.mode);
        EXPECT_EQ(plan.walkPath.size(), c.path);
        EXPECT_EQ(plan.from, active.pos);
        EXPECT_EQ(plan.freeAttack, c.alt == Alt::freeAttack);
        if (c.path > 0)
            EXPECT_EQ(plan.walkPath.back(), c.moveTo);
        // A shooter stays where it is: the requested cell (9, 5) is dropped and the plan keeps the
        // archer's own position.
        if (plan.attackMode == Attack::Ranged)
            EXPECT_EQ(plan.moveTo, active.pos);
        if (c.valid && c.mode != Attack::No) {
            EXPECT_EQ(plan.attacker, &active);
            EXPECT_EQ(plan.target, &f.stack(Side::Defender, 0));
            EXPECT_TRUE(plan.mainDamage.valid);
            // A ranged attack draws no retaliation, so that estimate is filled for melee alone.
            EXPECT_EQ(plan.retaliationDamage.valid, c.mode == Attack::Melee);
        }
        // Refused plans that still report Melee are left out here; this covers refusals with no
        // attack in them.
        if (!c.valid && c.mode == Attack::No)
            EXPECT_FALSE(plan.mainDamage.valid);
    }
}

// Estimates fill the plan without touching the battle; estimateOnly leaves the plan not valid.
TEST(BattleMovePlan, EstimatesOfAMeleePlan)
{
    BattleTestFixture f;
    BattleManager&    m          = startWith(f, {{"sod.unit.pikeman", {5, 5}}}, {{"sod.unit.pikeman", {6, 5}}});
    BattleStack&      attacker   = f.stack(Side::Attacker, 0);
    BattleStack&      target     = f.stack(Side::Defender, 0);
    // The spread of 1 to 3 makes the low and high rolls differ. The target's fixed 2 makes its
    // base damage exactly twice the number of creatures striking back.
    attacker.current.primary.dmg = {1, 3};
    target.current.primary.dmg   = {2, 2};
    const auto before            = snapshot(m);

    for (bool estimateOnly : {false, true}) {
        // The attacker already stands beside the target, so its own position serves as the move
        // target.
        const BattlePlanMove plan =
            m.findPlanMove({.target = attacker.pos, .estimateOnly = estimateOnly}, {.target = {6, 5}, .dir = AD::R});
        EXPECT_EQ(plan.isValid, !estimateOnly);
        ASSERT_TRUE(plan.mainDamage.valid);
        const DamageEstimate& main = plan.mainDamage;
        EXPECT_LE(main.lowRoll.loss.damageTotal, main.avgRoll.loss.damageTotal);
        EXPECT_LE(main.avgRoll.loss.damageTotal, main.highRoll.loss.damageTotal);
        EXPECT_LT(main.lowRoll.loss.damageTotal, main.highRoll.loss.damageTotal);
        // The retaliation comes from the creatures left after the matching roll.
        ASSERT_TRUE(plan.retaliationDamage.valid);
        // If the low roll killed 3 of the 10, the 7 left would strike back for 7 * 2 = 14. The low
        // retaliation belongs to the attacker's low roll, so it is not necessarily the smaller of
        // the two.
        EXPECT_EQ(plan.retaliationDamage.lowRoll.damageBaseRoll, (10 - main.lowRoll.loss.deaths) * 2);
        EXPECT_EQ(plan.retaliationDamage.highRoll.damageBaseRoll, (10 - main.highRoll.loss.deaths) * 2);
    }
    EXPECT_EQ(snapshot(m), before);
    // Estimating must not use up random numbers either.
    EXPECT_TRUE(f.scripted->calls.empty());
}

TEST(BattleMovePlan, TwoCellStackNearObstaclesAndEdge)
{
    BattleTestFixture f;
    f.preset.obstacles = {{8, 5}};
    // Speed 20 keeps distance from being the reason for a refusal; what remains is whether both
    // cells fit.
    BattleManager& m   = startWith(f, {{"sod.unit.cavalier", {2, 5}}}, {{"sod.unit.pikeman", {12, 5}}}, 20);
    BattleStack&   cav = f.stack(Side::Attacker, 0);
    ASSERT_TRUE(cav.pos.isLarge());

    // The set holds cells where the main cell cannot go. Facing right, the second cell is one
    // column further, so the obstacle at (8, 5) also rules out (7, 5), the pikeman at (12, 5)
    // rules out (11, 5), and column 14 is out because the second cell would leave the field. The
    // cavalier's own cells do not block it.
    const BattlePositionSet asAttacker = Peer::getObstaclePositions(m, &cav, false, true);
    for (BattlePosition cell : {BattlePosition{8, 5}, {7, 5}, {12, 5}, {11, 5}, {14, 0}, {14, 10}})
        EXPECT_TRUE(asAttacker.contains(cell)) << cell;
    for (BattlePosition cell : {BattlePosition{2, 5}, {1, 5}, {13, 5}, {9, 5}, {13, 0}})
        EXPECT_FALSE(asAttacker.contains(cell)) << cell;
    // Facing left mirrors this: the second cell lies one column lower, so (9, 5) and (13, 5) are
    // ruled out, and column 0 in place of column 14.
    const BattlePositionSet asDefender = Peer::getObstaclePositions(m, &cav, true, true);
    for (BattlePosition cell : {BattlePosition{9, 5}, {13, 5}, {0, 3}})
        EXPECT_TRUE(asDefender.contains(cell)) << cell;
    EXPECT_FALSE(asDefender.contains({7, 5}));
    // With the last argument false, neither the second cell nor the edge is considered, and just
    // the occupied cells remain.
    EXPECT_EQ(Peer::getObstaclePositions(m, &cav, false, false), (BattlePositionSet{{8, 5}, {12, 5}}));

    struct Case {
        BattlePosition main;
        bool           valid;
    };
    // On (6, 5) the cavalier covers columns 6 and 7 and fits in front of the obstacle; on (7, 5)
    // it would cover column 8. (13, 3) just fits with column 14, and (9, 5) lies behind the
    // obstacle and is reached by going round it.
    for (const Case& c : {Case{{7, 5}, false}, Case{{6, 5}, true}, Case{{11, 5}, false}, Case{{13, 3}, true},
             Case{{14, 3}, false}, Case{{9, 5}, true}}) {
        SCOPED_TRACE(::testing::PrintToString(c.main));
        EXPECT_EQ(m.findPlanMove({.target = placeAt(cav, c.main)}, {}).isValid, c.valid);
    }
}

TEST(BattleMovePlan, ReachableCells)
{
    BattleTestFixture f;
    // Set before startWith, because the build inside it has to include the machine.
    f.setWarMachine(Side::Defender, "sod.unit.ballista");
    BattleManager& m       = startWith(f, {{"sod.unit.pikeman", {5, 5}}}, {{"sod.unit.pikeman", {6, 5}}}, 2);
    BattleStack&   pikeman = f.stack(Side::Attacker, 0);

    // The two rings around a cell hold 6 + 12 = 18 cells. The enemy's cell and (7, 5) behind it
    // drop out, and the starting cell is not counted.
    const BattlePositionSet available = m.findAvailable(&pikeman);
    // Two steps around the start, less the neighbour's cell and the cell reached only through it.
    EXPECT_EQ(available.size(), 16u);
    EXPECT_FALSE(available.contains({6, 5}));
    EXPECT_FALSE(available.contains({5, 5}));
    EXPECT_FALSE(available.contains({7, 5}));
    EXPECT_TRUE(available.contains({6, 6}));
    // Passing -1 looks beyond the stack's speed of 2: the detour around the enemy to (7, 5) takes
    // 3 steps.
    EXPECT_EQ(m.findDistances(&pikeman, -1).at({7, 5}), 3);
    // A war machine does not move.
    EXPECT_TRUE(m.findAvailable(f.def->warMachine.get()).empty());
}

TEST(BattleSplash, CellsPerKindAndDirection)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 1}});
    f.setStacks(Side::Defender, {{"sod.unit.pikeman", 1}});
    // The battle is not started, since the splash calculation works from the given position and
    // direction.
    BattleManager& m = f.make();

    const auto place = [](BattlePosition main, bool large, Sight sight) {
        BattlePositionExtended pos;
        pos.setLarge(large);
        pos.setSight(sight);
        pos.setMainPos(main);
        return pos;
    };
    // Odd row: a two-cell stack facing right on (5, 5) and (6, 5).
    const BattlePositionExtended wideRight = place({5, 5}, true, Sight::tr);
    // Covers the same two cells as wideRight, with main and second cell swapped. Differing results
    // therefore come from the facing alone.
    const BattlePositionExtended wideLeft  = place({6, 5}, true, Sight::tl);
    const BattlePositionExtended single    = place({5, 5}, false, Sight::tr);
    // Fills columns 13 and 14, so anything further right is off the field.
    const BattlePositionExtended edge      = place({13, 5}, true, Sight::tr);

    struct Case {
        Splash                 kind;
        BattlePositionExtended attacker;
        AD                     dir;
        BattlePositionSet      cells;
    };
    // Directions to the right are measured from the right-hand cell, those to the left from the
    // left-hand one. Sides takes the cells around the attacker on either side of the target:
    // striking (7, 5) adds (6, 4) and (6, 6). Dragon takes the cell behind the target, here (8,
    // 5), or nothing when that is off the field. For T and B the facing matters: Sides adds one
    // cell on the second cell's side, and Dragon lands two rows away in the main cell's column.
    const Case cases[] = {
        {Splash::Sides, wideRight, AD::TR, {{5, 4}, {7, 5}}},
        {Splash::Sides, wideRight, AD::R, {{6, 4}, {6, 6}}},
        {Splash::Sides, wideRight, AD::BR, {{5, 6}, {7, 5}}},
        {Splash::Sides, wideRight, AD::BL, {{5, 6}, {4, 5}}},
        {Splash::Sides, wideRight, AD::L, {{4, 6}, {4, 4}}},
        {Splash::Sides, wideRight, AD::TL, {{5, 4}, {4, 5}}},
        {Splash::Sides, wideRight, AD::T, {{6, 4}}},
        {Splash::Sides, wideRight, AD::B, {{6, 6}}},
        {Splash::Sides, wideLeft, AD::T, {{4, 4}}},
        {Splash::Sides, wideLeft, AD::L, {{4, 6}, {4, 4}}},
        {Splash::Dragon, wideRight, AD::R, {{8, 5}}},
        {Splash::Dragon, wideRight, AD::TR, {{7, 3}}},
        {Splash::Dragon, wideRight, AD::BR, {{7, 7}}},
        {Splash::Dragon, wideRight, AD::BL, {{4, 7}}},
        {Splash::Dragon, wideRight, AD::L, {{3, 5}}},
        {Splash::Dragon, wideRight, AD::TL, {{4, 3}}},
        {Splash::Dragon, wideRight, AD::T, {{5, 3}}},
        {Splash::Dragon, wideRight, AD::B, {{5, 7}}},
        {Splash::Dragon, wideLeft, AD::L, {{3, 5}}},
        {Splash::Dragon, wideLeft, AD::R, {{8, 5}}},
        {Splash::Dragon, wideLeft, AD::T, {{6, 3}}},
        {Splash::Dragon, single, AD::R, {{7, 5}}},
        {Splash::Dragon, edge, AD::R, {}},
        {Splash::Dragon, wideRight, AD::None, {}},
        {Splash::Neighbours, single, AD::R, {{4, 4}, {5, 4}, {4, 5}, {6, 5}, {4, 6}, {5, 6}}},
        {Splash::Ranged, single, AD::R, {}},
        {Splash::None, single, AD::R, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            ::testing::Message() << "kind " << int(c.kind) << " dir " << int(c.dir) << " at " << c.attacker.getMainPos());
        EXPECT_EQ(Peer::getSplashExtraTargets(m, c.kind, c.attacker, c.dir), c.cells);
    }
    // A two-cell stack is surrounded by 8 cells: three above, three below and one at each end.
    EXPECT_EQ(Peer::getSplashExtraTargets(m, Splash::Neighbours, wideRight, AD::R).size(), 8u);
}

// The dragon's breath reaches the stack behind the target, but never one of its own side.
TEST(BattleSplash, DragonPlanSkipsItsOwnSide)
{
    for (bool ownBehind : {false, true}) {
        SCOPED_TRACE(ownBehind);
        BattleTestFixture   f;
        // The two-cell dragon covers (5, 5) and (6, 5), so the target at (7, 5) is adjacent and no
        // walk is needed.
        std::vector<Placed> att{{"sod.unit.redDragon", {5, 5}}};
        std::vector<Placed> def{{"sod.unit.pikeman", {7, 5}}};
        (ownBehind ? att : def).push_back({"sod.unit.peasant", {8, 5}});
        BattleManager& m      = startWith(f, att, def, 15);
        BattleStack&   dragon = f.stack(Side::Attacker, 0);

        const BattlePlanMove plan = m.findPlanMove({.target = dragon.pos}, {.target = {7, 5}, .dir = AD::R});
        ASSERT_TRUE(plan.isValid);
        // The splash cells are the same whoever stands there. Sides are told apart afterwards,
        // when the affected stacks are collected.
        EXPECT_EQ(plan.splashCells, (BattlePositionSet{{8, 5}}));
        if (ownBehind) {
            EXPECT_TRUE(plan.extraAffected.empty());
            continue;
        }
        ASSERT_EQ(plan.extraAffected.size(), 1u);
        BattleStack& behind = f.stack(Side::Defender, 1);
        EXPECT_EQ(plan.extraAffected[0].first, &behind);
        EXPECT_TRUE(plan.extraAffected[0].second.valid);

        // The command strikes both.
        ASSERT_TRUE(m.doMoveAttack({.target = dragon.pos}, {.target = {7, 5}, .dir = AD::R}));
        EXPECT_EQ(behind.count, 0);
    }
}

// A free attack at an empty cell hits the living enemies on it and around it, not its own side.
TEST(BattleSplash, RangedSplashAtAnEmptyCell)
{
    BattleTestFixture f;
    // Three stacks stand next to the empty cell (8, 5): a living enemy at (9, 5), a dead one at
    // (7, 5) and a friend at (8, 6). The enemy at (12, 5) is outside the splash.
    BattleManager&    m     = startWith(f, {{"sod.unit.magog", {1, 5}}, {"sod.unit.pikeman", {8, 6}}},
               {{"sod.unit.pikeman", {9, 5}}, {"sod.unit.pikeman", {12, 5}}, {"sod.unit.peasant", {7, 5}, true}});
    BattleStack&      magog = f.stack(Side::Attacker, 0);

    // The free attack is what permits a cell with nobody on it; the plan then has no main target,
    // and no direction is needed.
    const BattlePlanMove plan = m.findPlanMove({.target = magog.pos}, {.target = {8, 5}, .alt = Alt::freeAttack});
    ASSERT_TRUE(plan.isValid);
    EXPECT_EQ(plan.attackMode, Attack::Ranged);
    EXPECT_EQ(plan.target, nullptr);
    // The aimed cell belongs to the set along with its six neighbours.
    EXPECT_EQ(plan.splashCells, (BattlePositionSet{{7, 4}, {8, 4}, {7, 5}, {8, 5}, {9, 5}, {7, 6}, {8, 6}}));
    ASSERT_EQ(plan.extraAffected.size(), 1u);
    EXPECT_EQ(plan.extraAffected[0].first, &f.stack(Side::Defender, 0));

    // Read before the command, which uses up one shot however many stacks the splash hits.
    const int arrows = magog.remainingShoots;
    ASSERT_TRUE(m.doMoveAttack({.target = magog.pos}, {.target = {8, 5}, .alt = Alt::freeAttack}));
    EXPECT_LT(f.stack(Side::Defender, 0).count, 10);
    EXPECT_EQ(f.stack(Side::Attacker, 1).count, 10);
    EXPECT_EQ(magog.remainingShoots, arrows - 1);
}

TEST(BattleMoveCommand, MovesWritesTheLogLineAndEndsTheTurn)
{
    BattleTestFixture f;
    BattleManager&    m       = startWith(f, {{"sod.unit.pikeman", {3, 5}}}, {{"sod.unit.pikeman", {12, 5}}});
    BattleStack&      pikeman = f.stack(Side::Attacker, 0);

    LogCapture log;
    ASSERT_TRUE(m.doMoveAttack({.target = placeAt(pikeman, {6, 5})}, {}));
    const auto lines = log.upTo(6);
    // Searched for among the captured lines, so other messages up to this level do not matter. The
    // -1 is how a missing attack direction is printed.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                  LogLine{6, "doMoveAttack sod.unit.pikeman from (3, 5) to (6, 5), hit direction -1"}),
        lines.end());
    EXPECT_EQ(pikeman.pos.getMainPos(), BattlePosition(6, 5));
    EXPECT_TRUE(pikeman.hasMoved);
    // Moving without an attack uses up the turn as well, so the other stack becomes active.
    EXPECT_EQ(m.getActiveStack(), &f.stack(Side::Defender, 0));
}

// Commands come from replays, the AI and the view: one that does not fit the state is refused
// with nothing changed and nothing sent.
TEST(BattleMoveCommand, InvalidCommandsAreRefusedWithoutEffect)
{
    BattleTestFixture f;
    // The archer at (5, 4) and the dead peasant at (5, 6) both touch the pikeman, so distance is
    // not what gets an attack on them refused.
    BattleManager&    m       = startWith(f, {{"sod.unit.pikeman", {5, 5}}, {"sod.unit.archer", {5, 4}}},
                 {{"sod.unit.pikeman", {6, 5}}, {"sod.unit.peasant", {5, 6}, true}});
    BattleStack&      pikeman = f.stack(Side::Attacker, 0);
    ASSERT_EQ(m.getActiveStack(), &pikeman);

    const auto at = [&](int32_t x, int32_t y) {
        BattlePlanMoveParams move;
        move.target = placeAt(pikeman, {x, y});
        return move;
    };
    // Staying in place is a valid move, which leaves the attack part as the reason for refusal in
    // the cases built on it.
    const BattlePlanMoveParams own = at(5, 5);
    struct Case {
        const char*            name;
        BattlePlanMoveParams   move;
        BattlePlanAttackParams attack;
    };
    // The extreme coordinates must be turned down before they can serve as cells. The estimateOnly
    // and ignoreSpeed cases carry the same attack that succeeds at the end of the test, so the
    // flag alone causes the refusal: both belong to planning and are not accepted in a command.
    const Case cases[] = {
        {"unset move target", {}, {}},
        {"move target at INT_MIN", at(INT_MIN, 5), {}},
        {"huge move target", at(INT_MAX, INT_MAX), {}},
        {"negative move target", at(-1, 5), {}},
        {"move target below the field", at(5, 11), {}},
        {"attack target off the field", own, {.target = {99, 99}, .dir = AD::R}},
        {"attack target at INT_MAX", own, {.target = {INT_MAX, 5}, .dir = AD::R}},
        {"free attack at an unset cell", own, {.alt = Alt::freeAttack}},
        {"free attack off the field", own, {.target = {-5, 5}, .alt = Alt::freeAttack}},
        {"dead stack as target", own, {.target = {5, 6}, .dir = AD::BR}},
        {"own-side target", own, {.target = {5, 4}, .dir = AD::TR}},
        {"melee without direction", own, {.target = {6, 5}}},
        {"unknown direction", own, {.target = {6, 5}, .dir = static_cast<AD>(-7)}},
        {"estimateOnly", {.target = own.target, .estimateOnly = true}, {.target = {6, 5}, .dir = AD::R}},
        {"ignoreSpeed", {.target = own.target, .ignoreSpeed = true}, {.target = {6, 5}, .dir = AD::R}},
        {"beyond speed with ignoreSpeed", {.target = at(12, 8).target, .ignoreSpeed = true}, {}},
    };

    NotifyRecorder recorder;
    m.addNotify(&recorder);
    // Taken once for the whole loop, so a small change left behind by one case would also show in
    // those after it.
    const auto before = snapshot(m);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m.doMoveAttack(c.move, c.attack));
        EXPECT_EQ(snapshot(m), before);
        EXPECT_TRUE(recorder.events.empty());
        // A refusal must come before the first random draw, or later rolls would shift.
        EXPECT_TRUE(f.scripted->calls.empty());
        EXPECT_EQ(m.getActiveStack(), &pikeman);
    }
    // The same stack may still act.
    EXPECT_TRUE(m.doMoveAttack(own, {.target = {6, 5}, .dir = AD::R}));
    EXPECT_FALSE(recorder.events.empty());
    // The recorder is declared after the fixture and so destroyed before it; it is taken off the
    // list while it still exists.
    m.removeNotify(&recorder);
}

TEST(BattleMoveCommand, RefusedWithoutActiveStackOrAfterTheEnd)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 10}});
    f.setStacks(Side::Defender, {{"sod.unit.pikeman", 10}});
    BattleManager& m = f.make();
    NotifyRecorder recorder;
    m.addNotify(&recorder);
    const BattleStack&         pikeman = f.stack(Side::Attacker, 0);
    // The target is an ordinary cell on the field, so the refusals below come from the state of
    // the battle and not from the move.
    const BattlePlanMoveParams move{.target = placeAt(pikeman, {3, 5})};

    // Not started: no active stack.
    EXPECT_FALSE(m.doMoveAttack(move, {}));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(m.findPlanMove(move, {}).isValid);

    // Finished: the defender has no stack left.
    f.stack(Side::Defender, 0).count = 0;
    // With the defender already at zero, start() ends the battle at once.
    m.start();
    ASSERT_TRUE(m.isFinished());
    // Starting sends events of its own; they are cleared so that the check sees just what the
    // refused command sends.
    recorder.events.clear();
    const auto before = snapshot(m);
    EXPECT_FALSE(m.doMoveAttack(move, {}));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(snapshot(m), before);
    m.removeNotify(&recorder);
}
