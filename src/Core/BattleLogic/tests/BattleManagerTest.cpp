// Construction, placement, lookups, listeners and the shared operations of the battle manager.

#include "BattleTestFixture.hpp"

#include "TestUtils.hpp"

#include <gtest/gtest.h>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::LogLine;
using Side = BattleStack::Side;

namespace {

// Checks what the battle manager holds from construction through the first rounds: where stacks
// land, which lookups find them, who is told of events, and how chance rolls, blocked shooters and
// neighbours are worked out. Tests fill a fixture with stacks, build the manager from it, and
// start the battle where turn state matters. Where prepared squad data must be changed by hand,
// estimate() and build() are called separately with the edit between them. Positions and counts
// are often written straight into the stacks, and some shared operations are reached through
// BattleManagerPeer.
const std::vector<BattleTestFixture::StackSpec> s_seven{{"sod.unit.pikeman", 1}, {"sod.unit.halberdier", 2},
    {"sod.unit.archer", 3}, {"sod.unit.griffin", 4}, {"sod.unit.crusader", 5}, {"sod.unit.peasant", 6}, {"sod.unit.skeleton", 7}};

}

TEST(BattleManagerPlacement, SevenAgainstSevenInSquadOrder)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, s_seven);
    f.setStacks(Side::Defender, s_seven);
    BattleManager& m = f.make();

    const auto all = m.getAllStacks(false);
    ASSERT_EQ(all.size(), 14u);
    const std::vector<int> rows{0, 2, 4, 5, 6, 8, 10};
    // Attackers fill indexes 0 to 6 and defenders 7 to 13, so i and i + 7 are the same squad slot
    // on opposite edges: slot 1 stands at (0, 2) and (14, 2).
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(all[i], &f.stack(Side::Attacker, i));
        EXPECT_EQ(all[i + 7], &f.stack(Side::Defender, i));
        EXPECT_EQ(all[i]->pos.getMainPos(), BattlePosition(0, rows[i]));
        EXPECT_EQ(all[i + 7]->pos.getMainPos(), BattlePosition(14, rows[i]));
        EXPECT_EQ(all[i]->pos.getSight(), BattlePositionExtended::Sight::tr);
        EXPECT_EQ(all[i + 7]->pos.getSight(), BattlePositionExtended::Sight::tl);
    }
    // Two-cell stacks reach toward the enemy; one-cell stacks keep a single cell.
    EXPECT_TRUE(all[3]->pos.isLarge());
    // The griffin is slot 3, in row 5. Facing right from column 0 it also covers (1, 5); its twin
    // at index 10 faces left from column 14 and covers (13, 5).
    EXPECT_EQ(all[3]->pos.getSecondaryPos(), BattlePosition(1, 5));
    EXPECT_EQ(all[10]->pos.getSecondaryPos(), BattlePosition(13, 5));
    // A one-cell stack reports its main cell as its secondary cell, not an unset position.
    EXPECT_EQ(all[0]->pos.getSecondaryPos(), BattlePosition(0, 0));
    // Construction estimates every stack.
    EXPECT_EQ(all[2]->current.primary.speed, 4);
    EXPECT_EQ(all[2]->remainingShoots, 12);
    EXPECT_EQ(all[3]->health, 25);
    // No stack has the turn until start() is called.
    EXPECT_EQ(m.getActiveStack(), nullptr);
}

// The log names the army of the stack that does not fit; construction goes on without it.
TEST(BattleManagerPlacement, NonFittingStacksOfEitherArmy)
{
    {
        BattleTestFixture f;
        f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 3}, {"sod.unit.halberdier", 4}});
        f.setStacks(Side::Defender, {{"sod.unit.peasant", 1}});
        f.estimate();
        // The edit has to come after estimate(), which prepares the squad, and before build(),
        // which places it. Two stacks have the valid indexes 0 and 1.
        f.attAdv.squad.stacks[1].validIndex = 2; // beyond the two cells of a two-stack layout
        // Capturing begins before the build because the removal is logged during construction.
        LogCapture     log;
        BattleManager& m = f.build();
        EXPECT_EQ(log.upTo(4), (std::vector<LogLine>{{4, "Removing non-fitting stacksod.unit.halberdier from attacker army"}}));
        // A removed stack gets count zero and an unset cell, but its object stays in the list.
        // That is why three stacks are still returned below.
        EXPECT_EQ(f.stack(Side::Attacker, 1).count, 0);
        EXPECT_TRUE(f.stack(Side::Attacker, 1).pos.getMainPos().isUnset());
        EXPECT_EQ(m.getAllStacks(false).size(), 3u);
    }

    BattleTestFixture f;
    f.preset.layout = FieldLayout::Spit; // four defender cells
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 3}});
    f.setStacks(Side::Defender,
        {{"sod.unit.peasant", 1}, {"sod.unit.peasant", 2}, {"sod.unit.peasant", 3}, {"sod.unit.peasant", 4},
            {"sod.unit.troll", 5}});
    LogCapture     log;
    BattleManager& m = f.make();

    EXPECT_EQ(log.upTo(4), (std::vector<LogLine>{{4, "Removing non-fitting stacksod.unit.troll from defender army"}}));
    // Five stacks compete for four cells: slots 0 to 3 are placed, and slot 4, the troll, is left
    // over.
    BattleStack& troll = f.stack(Side::Defender, 4);
    EXPECT_EQ(troll.count, 0);
    EXPECT_TRUE(troll.pos.getMainPos().isUnset());
    EXPECT_TRUE(troll.pos.getSecondaryPos().isUnset());
    EXPECT_EQ(m.getAllStacks(false).size(), 6u);
    m.start();
    // The unfiltered list has 1 + 5 stacks; the living one drops the troll and leaves 1 + 4.
    const auto alive = m.getAllStacks(true);
    EXPECT_EQ(alive.size(), 5u);
    EXPECT_EQ(std::count(alive.begin(), alive.end(), &troll), 0);
    // The troll's own position is unset too, so simply comparing positions would match it. An
    // unset cell must find nothing, even when dead stacks are included.
    EXPECT_EQ(m.findStack(BattlePosition(), false), nullptr);
}

// Only the shooting machine has a cell; it follows its army's squad in the stack list.
TEST(BattleManagerPlacement, WarMachinesFollowTheirSquad)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 3}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 3}});
    f.setWarMachine(Side::Attacker, "sod.unit.ballista");
    f.setWarMachine(Side::Defender, "sod.unit.ammoCart");
    LogCapture     log;
    BattleManager& m = f.make();

    // The list runs pikeman, ballista, peasant, ammo cart, so the defender's squad begins after
    // the attacker's machine.
    const auto all = m.getAllStacks(false);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1], f.att->warMachine.get());
    EXPECT_EQ(all[3], f.def->warMachine.get());
    EXPECT_EQ(all[1]->pos.getMainPos(), BattlePosition(0, 3));
    EXPECT_EQ(all[1]->count, 1);
    // The ammo cart is emptied like a squad stack that does not fit, yet it keeps its entry at
    // index 3.
    EXPECT_EQ(all[3]->count, 0);
    EXPECT_EQ(log.upTo(4), (std::vector<LogLine>{{4, "Removing non-fitting stacksod.unit.ammoCart from defender army"}}));

    m.start();
    // The machine neither moves nor strikes in melee, but shoots.
    EXPECT_FALSE(all[1]->current.canMove);
    EXPECT_TRUE(all[1]->current.canAttackRanged);
}

TEST(BattleManagerLookups, HeroBySidePosition)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 3}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 3}});
    f.setHero(Side::Defender, "sod.hero.orrin");
    BattleManager& m = f.make();

    EXPECT_EQ(m.getHero(Side::Attacker), nullptr);
    EXPECT_EQ(m.getHero(Side::Defender), &f.def->hero);
    // A side value outside the enum is treated as the defender: 7 is not Attacker, so the
    // defender's hero comes back and not null.
    EXPECT_EQ(m.getHero(static_cast<Side>(7)), &f.def->hero);
}

TEST(BattleManagerLookups, FindStackOnBothCellsAndLivingFirst)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.cavalier", 2}, {"sod.unit.pikeman", 5}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 3}, {"sod.unit.peasant", 4}});
    BattleManager& m = f.make();
    m.start();

    BattleStack& cavalier = f.stack(Side::Attacker, 0);
    BattleStack& pikeman  = f.stack(Side::Attacker, 1);
    BattleStack& peasant  = f.stack(Side::Defender, 1);
    EXPECT_EQ(m.findStack(cavalier.pos.getMainPos(), true), &cavalier);
    // The cavalier stands at the left edge facing right, so (1, 2) is its second cell, and a
    // lookup there gives the same stack as one on its main cell.
    EXPECT_EQ(m.findStack(BattlePosition(1, 2), true), &cavalier);
    EXPECT_EQ(m.findStack(BattlePosition(1, 8), true), nullptr) << "a one-cell stack has no second cell";

    // The second peasant dies where it stands, and the pikeman then stands on that cell.
    const BattlePosition cell = peasant.pos.getMainPos();
    peasant.count             = 0;
    pikeman.pos.setMainPos(cell);
    ASSERT_TRUE(m.doGuard());
    // Passing true restricts the search to living stacks. Passing false admits dead ones, but a
    // living stack on the same cell still wins.
    EXPECT_EQ(m.findStack(cell, true), &pikeman);
    EXPECT_EQ(m.findStack(cell, false), &pikeman);
    // No command runs after this move, and the lookups see it at once because they go by the
    // current positions. The cell is left with the dead peasant alone.
    pikeman.pos.setMainPos({7, 7});
    EXPECT_EQ(m.findStack(cell, true), nullptr);
    EXPECT_EQ(m.findStack(cell, false), &peasant);
}

TEST(BattleManagerNotify, ListenersInOrderTwiceAndRemoved)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 3}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 3}});
    BattleManager& m = f.make();

    std::vector<std::string> order;
    // Writes its name into a vector shared by the listeners, so the order of calls across them can
    // be compared.
    struct Named : BattleNotifyEmpty {
        std::vector<std::string>* out = nullptr;
        std::string               name;
        void                      onStartRound(int32_t) override { out->push_back(name); }
    };
    Named a, b;
    a.out  = &order;
    a.name = "a";
    b.out  = &order;
    b.name = "b";
    m.addNotify(&a);
    m.addNotify(&b);
    // Registering the same listener again adds a second entry at the end; it neither replaces nor
    // moves the first.
    m.addNotify(&a);
    m.start();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a"}));

    order.clear();
    // One call drops both entries of this listener, as the final order without any "a" shows.
    m.removeNotify(&a);
    m.removeNotify(&a); // unknown by now: ignored
    // With two living stacks, two guards use up round 1. The start of round 2 then calls the
    // remaining listener.
    ASSERT_TRUE(m.doGuard());
    ASSERT_TRUE(m.doGuard()); // the round ends
    EXPECT_EQ(order, (std::vector<std::string>{"b"}));
}

// Delivery goes over a copy of the list: changes made by a listener count from the next event.
TEST(BattleManagerNotify, ListenersChangedDuringDelivery)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 3}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 3}});
    BattleManager& m = f.make();

    NotifyRecorder late;
    NotifyRecorder victim;
    // Edits the listener list from inside the round event, then takes itself off so that the edits
    // are not repeated in a later round.
    struct Changer : BattleNotifyEmpty {
        BattleManager* manager = nullptr;
        IBattleNotify* add     = nullptr;
        IBattleNotify* remove  = nullptr;
        void           onStartRound(int32_t) override
        {
            manager->addNotify(add);
            manager->removeNotify(remove);
            manager->removeNotify(this);
        }
    } changer;
    changer.manager = &m;
    changer.add     = &late;
    changer.remove  = &victim;
    // The changer is registered ahead of the victim so that the removal happens before the
    // victim's turn in the same delivery. The other way round, the victim would have had its event
    // already and the check would prove nothing.
    m.addNotify(&changer);
    m.addNotify(&victim);
    m.start();

    // The victim gets the event being delivered and nothing afterwards. The late listener misses
    // that round event and begins with the next one.
    EXPECT_EQ(victim.events, (std::vector<std::string>{"onStartRound 1"}));
    EXPECT_EQ(late.events, (std::vector<std::string>{"onStateChanged", "onStateChanged", "onControlAvailableChanged 1"}));
}

TEST(BattleManagerShared, CheckRngRollDraws)
{
    // The script holds the numbers the generator will hand out, and calls lists the draws
    // expected, with their upper bound.
    struct Case {
        BonusRatio               chance;
        std::vector<uint64_t>    script;
        bool                     result;
        std::vector<std::string> calls;
    };
    // A chance of n/d draws from 0 to d - 1 and succeeds when the number is below n: for 1/3 the
    // bound is 2, 0 succeeds and 1 fails. Chances of zero or less and of one or more are settled
    // without a draw. 2/6 draws like 1/3, so the lowest terms count. A denominator of 127 still
    // uses genSmall, while 128 goes over to gen.
    const std::vector<Case> cases{
        {BonusRatio(0, 1), {}, false, {}},
        {BonusRatio(1, 1), {}, true, {}},
        {BonusRatio(5, 2), {}, true, {}},
        {BonusRatio(127, 127), {}, true, {}},
        {BonusRatio(-1, 3), {}, false, {}},
        {BonusRatio(1, 3), {0}, true, {"genSmall 2"}},
        {BonusRatio(1, 3), {1}, false, {"genSmall 2"}},
        {BonusRatio(2, 6), {0}, true, {"genSmall 2"}},
        {BonusRatio(126, 127), {125}, true, {"genSmall 126"}},
        {BonusRatio(1, 128), {0}, true, {"gen 127"}},
        {BonusRatio(1, 200), {1}, false, {"gen 199"}},
    };
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 3}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 3}});
    BattleManager& m = f.make();
    for (const Case& c : cases) {
        // The generator is shared by the cases, so the recorded calls and the script are reset
        // before each one.
        f.scripted->calls.clear();
        f.scripted->script.assign(c.script.begin(), c.script.end());
        EXPECT_EQ(BattleManagerPeer::checkRngRoll(m, c.chance), c.result) << c.chance.num() << "/" << c.chance.denom();
        EXPECT_EQ(f.scripted->calls, c.calls) << c.chance.num() << "/" << c.chance.denom();
    }
}

// A shooter next to an enemy is blocked unless exempt; a friend beside it does not block it.
TEST(BattleManagerShared, RecalcMarksBlockedShooters)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.archer", 5}, {"sod.unit.archer", 5}, {"sod.unit.pikeman", 5}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 3}});
    f.estimate();
    // The exemption is written into the estimate before the build, so the stack carries it into
    // the battle.
    f.attAdv.squad.stacks[1].estimated.noPenalty.insert(RangeAttackPenalty::Blocked);
    BattleManager& m = f.build();

    BattleStack& blocked = f.stack(Side::Attacker, 0);
    BattleStack& exempt  = f.stack(Side::Attacker, 1);
    BattleStack& friendN = f.stack(Side::Attacker, 2);
    BattleStack& enemy   = f.stack(Side::Defender, 0);
    // In row 4 the enemy at column 4 touches both archers, at columns 3 and 5. The two differ just
    // in the exemption, and the friend at column 9 is out of reach.
    blocked.pos.setMainPos({3, 4});
    enemy.pos.setMainPos({4, 4});
    exempt.pos.setMainPos({5, 4});
    friendN.pos.setMainPos({9, 4});
    m.start();
    EXPECT_TRUE(blocked.current.rangedBlocked);
    EXPECT_FALSE(exempt.current.rangedBlocked);

    // Only a friend beside it now.
    enemy.pos.setMainPos({12, 9});
    friendN.pos.setMainPos({2, 4});
    // Moving stacks by hand does not refresh the blocked flag, so the recalculation is asked for
    // directly.
    BattleManagerPeer::recalcStack(m, &blocked);
    EXPECT_FALSE(blocked.current.rangedBlocked);
}

TEST(BattleManagerShared, NeighboursListTwoCellStacksPerCell)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 3}, {"sod.unit.halberdier", 3}});
    f.setStacks(Side::Defender, {{"sod.unit.cavalier", 1}});
    BattleManager& m          = f.make();
    BattleStack&   pikeman    = f.stack(Side::Attacker, 0);
    BattleStack&   halberdier = f.stack(Side::Attacker, 1);
    BattleStack&   cavalier   = f.stack(Side::Defender, 0);
    // In an even row a cell touches the same column and the next one in the rows above and below,
    // so (5, 4) borders both (5, 5) and (6, 5), the cavalier's two cells.
    pikeman.pos.setMainPos({5, 4});
    cavalier.pos.setMainPos({6, 5}); // and (5, 5)
    halberdier.pos.setMainPos({4, 4});
    m.start();

    // The cavalier appears twice, once per bordering cell. Code that acts once per neighbour has
    // to allow for such repeats.
    EXPECT_EQ(
        BattleManagerPeer::findNeighboursOf(m, &pikeman), (std::vector<const BattleStack*>{&halberdier, &cavalier, &cavalier}));
    // Seen from the cavalier, the pikeman borders both of its cells but fills one cell itself, so
    // it is listed once.
    EXPECT_EQ(BattleManagerPeer::findNeighboursOf(m, &cavalier), (std::vector<const BattleStack*>{&halberdier, &pikeman}));
}
