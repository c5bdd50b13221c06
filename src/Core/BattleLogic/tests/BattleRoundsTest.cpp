// Rounds, turn order, the active stack, wait and guard, and the end of a battle.

#include "BattleTestFixture.hpp"

#include "TestUtils.hpp"

#include <gtest/gtest.h>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Side   = BattleStack::Side;
using Events = std::vector<std::string>;

namespace {

// Lets every active stack guard, count times, and gives the stacks in acting order.
std::vector<const BattleStack*> guardAll(BattleManager& m, int count)
{
    // The active stack is read before the guard, because a successful guard hands the turn on. The
    // count runs across round ends, so six guards with three stacks cover two rounds. Once the
    // battle is over, getActiveStack() gives nullptr and that goes into the list too.
    std::vector<const BattleStack*> order;
    for (int i = 0; i < count; ++i) {
        order.push_back(m.getActiveStack());
        // EXPECT rather than ASSERT: a fatal GoogleTest assertion returns without a value, which
        // does not compile in a function that returns a vector. After a refused guard the loop
        // goes on, so the same stack may turn up twice in the result.
        EXPECT_TRUE(m.doGuard());
    }
    return order;
}

}

// Two rounds with speeds 7, 6 and 6. The crusaders tie, so the side decides between them, and the
// second round must repeat the order of the first.
TEST(BattleTurnOrder, FasterFirstThenAttackerAtEqualSpeed)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.crusader", 2}, {"sod.unit.cavalier", 2}});
    f.setStacks(Side::Defender, {{"sod.unit.crusader", 2}});
    BattleManager& m = f.make();
    m.start();

    const BattleStack* crusaderA = &f.stack(Side::Attacker, 0);
    const BattleStack* cavalier  = &f.stack(Side::Attacker, 1);
    const BattleStack* crusaderD = &f.stack(Side::Defender, 0);
    EXPECT_EQ(cavalier->current.primary.speed, 7);
    EXPECT_EQ(crusaderA->current.primary.speed, 6);
    // The comparison is by address, so it tells the two crusader stacks apart although they are
    // the same unit. The extra parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(guardAll(m, 6), (std::vector<const BattleStack*>{cavalier, crusaderA, crusaderD, cavalier, crusaderA, crusaderD}));
}

// Equal-speed stacks of the two sides alternate, attacker first, in squad order on each side.
TEST(BattleTurnOrder, EqualSpeedStacksAlternate)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.halberdier", 2}, {"sod.unit.halberdier", 3}});
    f.setStacks(Side::Defender, {{"sod.unit.halberdier", 4}});
    BattleManager& m = f.make();
    m.start();

    const BattleStack* first  = &f.stack(Side::Attacker, 0);
    const BattleStack* second = &f.stack(Side::Attacker, 1);
    const BattleStack* def    = &f.stack(Side::Defender, 0);
    // The tie-break value counts within a side, not over the whole field: the attacker's second
    // halberdier has 1, the defender's first has 0. Ordering by this value and then by side gives
    // first (0, attacker), def (0, defender), second (1, attacker).
    EXPECT_EQ(second->sameSpeedOrder, 1);
    EXPECT_EQ(def->sameSpeedOrder, 0);
    EXPECT_EQ(first->speedOrder, -5);
    EXPECT_EQ(guardAll(m, 3), (std::vector<const BattleStack*>{first, def, second}));
}

// A waiting stack goes behind every stack that has not waited; waiting stacks act slowest first.
TEST(BattleTurnOrder, WaitingStacksActLastSlowestFirst)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.cavalier", 2}, {"sod.unit.pikeman", 5}});
    f.setStacks(Side::Defender, {{"sod.unit.halberdier", 4}, {"sod.unit.peasant", 9}});
    BattleManager& m = f.make();
    m.start();

    const BattleStack* cavalier   = &f.stack(Side::Attacker, 0);
    const BattleStack* pikeman    = &f.stack(Side::Attacker, 1);
    const BattleStack* halberdier = &f.stack(Side::Defender, 0);
    const BattleStack* peasant    = &f.stack(Side::Defender, 1);

    // Both waits must be given in this order, as each applies to whatever stack is active. The
    // cavalier steps back first, then the halberdier, which leaves the pikeman and the peasant as
    // the stacks that have not waited.
    ASSERT_EQ(m.getActiveStack(), cavalier);
    ASSERT_TRUE(m.doWait());
    ASSERT_EQ(m.getActiveStack(), halberdier);
    ASSERT_TRUE(m.doWait());
    // After the two stacks that did not wait, the halberdier returns ahead of the faster cavalier.
    // Three guards stop just before the cavalier's second turn, which the checks below need.
    EXPECT_EQ(guardAll(m, 3), (std::vector<const BattleStack*>{pikeman, peasant, halberdier}));

    // A stack waits once a round.
    ASSERT_EQ(m.getActiveStack(), cavalier);
    EXPECT_FALSE(m.getAvailableActions().wait);
    // The recorder joins here, so its list holds just what the refused wait would send. An empty
    // list and an unchanged active stack together show that the refusal had no visible effect.
    NotifyRecorder recorder;
    m.addNotify(&recorder);
    EXPECT_FALSE(m.doWait());
    EXPECT_EQ(recorder.events, Events{});
    EXPECT_EQ(m.getActiveStack(), cavalier);
    m.removeNotify(&recorder);

    // The next round starts afresh.
    EXPECT_EQ(guardAll(m, 2), (std::vector<const BattleStack*>{cavalier, cavalier}));
    EXPECT_TRUE(m.getAvailableActions().wait);
}

// Among waiting stacks the side tie-break is reversed as well. Both halberdiers wait, the defender
// comes back first, then the attacker. The third guard already belongs to round 2, where the
// attacker leads again.
TEST(BattleTurnOrder, WaitingAtEqualSpeedDefenderFirst)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.halberdier", 2}});
    f.setStacks(Side::Defender, {{"sod.unit.halberdier", 4}});
    BattleManager& m = f.make();
    m.start();

    const BattleStack* att = &f.stack(Side::Attacker, 0);
    const BattleStack* def = &f.stack(Side::Defender, 0);
    ASSERT_TRUE(m.doWait());
    ASSERT_TRUE(m.doWait());
    EXPECT_EQ(guardAll(m, 3), (std::vector<const BattleStack*>{def, att, att}));
}

// Undead in a squad of two factions leave the living at morale -1: a chance of 1/12 of losing the turn.
TEST(BattleMorale, BadMoraleLosesTheTurnAndWaitRollsAgain)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 10}, {"sod.unit.skeleton", 10}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 3}});
    BattleManager& m       = f.make();
    BattleStack*   pikeman = &f.stack(Side::Attacker, 0);
    ASSERT_EQ(pikeman->current.rng.morale, -1);
    ASSERT_EQ(pikeman->current.moraleChance, BonusRatio(1, 12));
    EXPECT_EQ(f.stack(Side::Attacker, 1).current.rng.morale, 0) << "the undead have no morale";

    // The first roll fails; the pikeman waits and is rolled again when it comes back.
    f.scripted->script = {11, 0};
    m.start();
    ASSERT_EQ(m.getActiveStack(), pikeman);
    ASSERT_TRUE(m.doWait());
    ASSERT_TRUE(m.doGuard()); // skeleton
    NotifyRecorder recorder;
    // Listening starts right before the peasant's guard, so the list below covers a single
    // command: the guard, the pikeman's lost turn and the opening of round 2. It has three
    // onStateChanged, where a round change without a lost turn has two.
    m.addNotify(&recorder);
    ASSERT_TRUE(m.doGuard()); // peasant
    EXPECT_EQ(recorder.events,
        (Events{"onControlAvailableChanged 0", "beforeGuard sod.unit.peasant 1",
            "onStackUnderEffect sod.unit.pikeman 1", // it loses its turn, the round ends
            "onStartRound 2", "onStateChanged", "onStateChanged", "onStateChanged", "onControlAvailableChanged 1"}));
    // The new round gives a new roll, which fails on the unscripted draw.
    EXPECT_EQ(f.scripted->calls, (Events{"genSmall 11", "genSmall 11", "genSmall 11"}));
    EXPECT_EQ(m.getActiveStack(), pikeman);
    // The mark of the lost turn must not outlive its round, and the roll of round 2 did not set it
    // again.
    EXPECT_FALSE(pikeman->hadBadMorale);
    m.removeNotify(&recorder);
}

// Good morale is rolled by move-and-attack; it gives the stack another turn once a round.
TEST(BattleMorale, GoodMoraleOnceARound)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.angel", 1}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 3}});
    BattleManager& m = f.make();
    m.start();
    BattleStack* angel = &f.stack(Side::Attacker, 0);
    // The bonus ratio for morale 2 is 1/12, the same as for morale -1 in the test above, so one
    // scripted 0 is enough for a hit.
    ASSERT_EQ(angel->current.rng.morale, 2); // one faction, and the angel's own bonus
    ASSERT_EQ(angel->current.moraleChance, BonusRatio(1, 12));

    NotifyRecorder recorder;
    m.addNotify(&recorder);
    f.scripted->script = {0};
    // The helper is called directly through the peer, without a real move or attack, so hasMoved
    // is set by hand to put the angel in the state of a stack that has used its turn. Clearing
    // that flag is how good morale grants the extra turn.
    angel->hasMoved    = true;
    BattleManagerPeer::applyGoodMorale(m, angel);
    EXPECT_TRUE(angel->hadGoodMorale);
    EXPECT_FALSE(angel->hasMoved);
    // The same state again, but now hadGoodMorale is set. The second call must leave hasMoved
    // alone and not even draw a number, which the single genSmall entry below confirms. That entry
    // also shows that start() took no draw for good morale.
    angel->hasMoved = true;
    BattleManagerPeer::applyGoodMorale(m, angel);
    EXPECT_TRUE(angel->hasMoved);
    EXPECT_EQ(f.scripted->calls, Events{"genSmall 11"});
    EXPECT_EQ(recorder.events, Events{"onStackUnderEffect sod.unit.angel 0"});
    m.removeNotify(&recorder);
}

// Healing belongs to the moment a stack becomes active, so it happens inside start() for the first
// stack, after the round is announced and before the state changes.
TEST(BattleActiveStack, RegenerationHealsTheTopCreature)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.troll", 4}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 3}});
    BattleManager& m     = f.make();
    BattleStack&   troll = f.stack(Side::Attacker, 0);
    // The wound is set after make() has built the stacks and before start(). Any later and the
    // troll's first activation would already be past.
    troll.health         = 5;

    NotifyRecorder recorder;
    m.addNotify(&recorder);
    m.start();
    EXPECT_EQ(troll.health, 40);
    EXPECT_EQ(recorder.events,
        (Events{"onStartRound 1", "onStackUnderEffect sod.unit.troll 5", "onStateChanged", "onStateChanged",
            "onControlAvailableChanged 1"}));

    // At full health nothing happens.
    recorder.events.clear();
    // The troll and the peasant guard, which opens round 2 and makes the troll active a second
    // time, now with 40 health. The count looks for the healing event alone, so the other events
    // of these two commands do not matter.
    ASSERT_TRUE(m.doGuard());
    ASSERT_TRUE(m.doGuard());
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "onStackUnderEffect sod.unit.troll 5"), 0);
}

// Each side's hero casts its artifacts' spells when the first stack of that side becomes active.
TEST(BattleActiveStack, BattleStartCastsOncePerSide)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.archer", 4}, {"sod.unit.griffin", 4}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 9}});
    f.setHero(Side::Attacker, "sod.hero.orrin", {"sod.artifact.blessRing"});
    f.setHero(Side::Defender, "sod.hero.valeska", {"sod.artifact.weaknessCape"});
    BattleManager& m      = f.make();
    BattleStack&   archer = f.stack(Side::Attacker, 0);
    // The attack value is taken before start(), because the bless is cast within start() and
    // already raises it by 1.
    const int32_t  attack = archer.current.primary.ad.attack;

    NotifyRecorder recorder;
    m.addNotify(&recorder);
    m.start();
    // The griffin is the first active stack, yet the bless goes to both stacks of the side in one
    // onCast. The cast falls between the start of the round and the return of control, so no
    // command can come before it.
    EXPECT_EQ(recorder.events,
        (Events{"onStartRound 1", "onCast sod.spell.bless sod.unit.archer sod.unit.griffin", "onStateChanged", "onStateChanged",
            "onStateChanged", "onControlAvailableChanged 1"}));
    ASSERT_EQ(archer.appliedEffects.size(), 1u);
    EXPECT_EQ(archer.appliedEffects[0].roundsLeft, 3);
    EXPECT_EQ(archer.appliedEffects[0].params.spell, f.spell("sod.spell.bless"));
    EXPECT_EQ(archer.appliedEffects[0].params.artifact, f.artifact("sod.artifact.blessRing"));
    EXPECT_EQ(archer.current.primary.ad.attack, attack + 1);
    EXPECT_TRUE(f.stack(Side::Defender, 0).appliedEffects.empty());

    // The defender's hero casts at its own first turn, at the attacker's stacks.
    recorder.events.clear();
    // The griffin and then the archer guard, which brings up the peasant and with it the
    // defender's first turn. The weakness is therefore cast during the archer's guard, after
    // beforeGuard and before control returns.
    ASSERT_TRUE(m.doGuard());
    ASSERT_TRUE(m.doGuard());
    EXPECT_EQ(recorder.events,
        (Events{"onControlAvailableChanged 0", "beforeGuard sod.unit.griffin 1", "onStateChanged", "onStateChanged",
            "onControlAvailableChanged 1", "onControlAvailableChanged 0", "beforeGuard sod.unit.archer 1",
            "onCast sod.spell.weakness sod.unit.archer sod.unit.griffin", "onStateChanged", "onStateChanged", "onStateChanged",
            "onControlAvailableChanged 1"}));
    // The weakness is added beside the bless; it does not replace it.
    EXPECT_EQ(archer.appliedEffects.size(), 2u);

    // Never again.
    recorder.events.clear();
    // Six guards with three stacks make both sides active again more than once, so a cast tied to
    // every activation or every round would show up here.
    guardAll(m, 6);
    for (const std::string& event : recorder.events)
        EXPECT_EQ(event.find("onCast"), std::string::npos) << event;
    m.removeNotify(&recorder);
}

// Pins the full order of events. A command withdraws control first, then announces itself, then
// reports the new state, and gives control back last. start() has no withdrawal at its head, since
// control had not been given yet. A listener can rely on control being off whenever a before-event
// arrives.
TEST(BattleCommands, StartWaitGuardNotificationSequence)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 4}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 9}});
    BattleManager& m = f.make();
    NotifyRecorder recorder;
    m.addNotify(&recorder);

    m.start();
    EXPECT_TRUE(m.doWait());
    EXPECT_TRUE(m.doGuard());
    EXPECT_TRUE(m.doGuard());
    EXPECT_EQ(recorder.events,
        (Events{
            "onStartRound 1",
            "onStateChanged",
            "onStateChanged",
            "onControlAvailableChanged 1",
            // the pikeman waits, the peasant is active
            "onControlAvailableChanged 0",
            "beforeWait sod.unit.pikeman",
            "onStateChanged",
            "onStateChanged",
            "onControlAvailableChanged 1",
            // the peasant guards, the waiting pikeman is active
            "onControlAvailableChanged 0",
            "beforeGuard sod.unit.peasant 1",
            "onStateChanged",
            "onStateChanged",
            "onControlAvailableChanged 1",
            // the pikeman guards; round 2 begins with it
            "onControlAvailableChanged 0",
            "beforeGuard sod.unit.pikeman 1",
            "onStartRound 2",
            "onStateChanged",
            "onStateChanged",
            "onControlAvailableChanged 1",
        }));
}

TEST(BattleCommands, GuardBonusFromDefenceUntilTheNextRound)
{
    // The cases fit a fifth of the defence, rounded down, but at least 1: 4 / 5 gives 0 and is
    // raised to 1, 7 / 5 gives 1, 12 / 5 gives 2 and 15 / 5 gives 3.
    const std::vector<std::pair<std::string, int32_t>> cases{
        {"sod.unit.skeleton", 1}, // defence 4
        {"sod.unit.troll", 1},    // 7
        {"sod.unit.crusader", 2}, // 12
        {"sod.unit.cavalier", 3}, // 15
    };
    for (const auto& [unit, bonus] : cases) {
        BattleTestFixture f;
        f.setStacks(Side::Attacker, {{unit, 4}});
        f.setStacks(Side::Defender, {{"sod.unit.peasant", 9}});
        BattleManager& m       = f.make();
        BattleStack&   stack   = f.stack(Side::Attacker, 0);
        const int32_t  defense = stack.current.primary.ad.defense;
        NotifyRecorder recorder;
        m.addNotify(&recorder);
        m.start();
        ASSERT_EQ(m.getActiveStack(), &stack) << unit;
        ASSERT_TRUE(m.doGuard());
        // start() sends four events, at indexes 0 to 3, and the guard withdraws control at index
        // 4, so beforeGuard stands at index 5. An extra event during the start would shift this
        // index. at() throws on a list that is too short, where [] would be undefined behaviour.
        EXPECT_EQ(recorder.events.at(5), "beforeGuard " + unit + " " + std::to_string(bonus));
        EXPECT_EQ(stack.guardBonus, bonus) << unit;
        // The bonus is worked into the current defence at once, not just stored in guardBonus.
        // Both must fall back together when the round changes, or the stack would keep defence it
        // no longer has a bonus for.
        EXPECT_EQ(stack.current.primary.ad.defense, defense + bonus) << unit;
        EXPECT_TRUE(stack.hasMoved);
        ASSERT_TRUE(m.doGuard()); // the peasant; a new round
        EXPECT_EQ(stack.guardBonus, 0) << unit;
        EXPECT_EQ(stack.current.primary.ad.defense, defense) << unit;
        m.removeNotify(&recorder);
    }
}

TEST(BattleCommands, AvailableActions)
{
    struct Case {
        std::string                                     unit;
        bool                                            move, melee, range, splash;
        std::vector<BattlePlanAttackParams::Alteration> alternatives;
    };
    using Alt = BattlePlanAttackParams::Alteration;
    // The flags stand in the order move, melee, range, splash. The alternatives are compared as a
    // vector, so their order counts: for the magog, forceMelee comes before freeAttack.
    const std::vector<Case> cases{
        {"sod.unit.cavalier", true, true, false, false, {}},
        {"sod.unit.archer", true, true, true, false, {Alt::forceMelee}},
        {"sod.unit.magog", true, true, true, true, {Alt::forceMelee, Alt::freeAttack}},
    };
    for (const Case& c : cases) {
        // A fresh fixture for every case, so nothing from one battle reaches the next.
        BattleTestFixture f;
        f.setStacks(Side::Attacker, {{c.unit, 4}});
        f.setStacks(Side::Defender, {{"sod.unit.peasant", 9}});
        BattleManager& m = f.make();
        m.start();
        const IBattleView::AvailableActions a = m.getAvailableActions();
        EXPECT_EQ(a.move, c.move) << c.unit;
        EXPECT_EQ(a.meleeAttack, c.melee) << c.unit;
        EXPECT_EQ(a.rangeAttack, c.range) << c.unit;
        EXPECT_EQ(a.splashAttack, c.splash) << c.unit;
        EXPECT_EQ(a.alternatives, c.alternatives) << c.unit;
        EXPECT_TRUE(a.baseUnitActions && a.wait && a.guard) << c.unit;
        EXPECT_FALSE(a.cast || a.heroCast) << c.unit;
        EXPECT_EQ(a.unitCastSpell, nullptr);
    }

    // A hero with a spell book and a spell may cast once a round.
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.archer", 4}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 9}});
    f.setHero(Side::Attacker, "sod.hero.orrin");
    // The book and the spell must be in attAdv before make(), as the battle's own hero in f.att
    // gets its castable spells from that setup. The ASSERT below checks this first; without a
    // castable spell the later refusals would prove nothing.
    f.attAdv.hero.hasSpellBook = true;
    f.attAdv.hero.spellbook    = {f.spell("sod.spell.magicArrow")};
    BattleManager& m           = f.make();
    m.start();
    ASSERT_FALSE(f.att->hero.castableSpells.empty());
    EXPECT_TRUE(m.getAvailableActions().heroCast);
    // The flag is set by hand instead of casting. No command runs in between, so the changed
    // answer shows that getAvailableActions() looks at the hero's state when it is called.
    f.att->hero.hasCastThisRound = true;
    EXPECT_FALSE(m.getAvailableActions().heroCast);
    ASSERT_TRUE(m.doGuard());
    EXPECT_FALSE(m.getAvailableActions().heroCast) << "the defender has no hero";
}

// The last stack of a side dies: the other side wins, control does not come back, commands are refused.
TEST(BattleEnd, LastStackLostEndsTheBattle)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 4}, {"sod.unit.pikeman", 5}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 9}, {"sod.unit.peasant", 3}});
    BattleManager& m = f.make();
    m.start();
    // The counts are emptied behind the manager's back, after the start. The battle does not end
    // here; the loss is noticed when the next command looks for a stack to act.
    f.stack(Side::Defender, 0).count = 0;
    f.stack(Side::Defender, 1).count = 0;
    NotifyRecorder recorder;
    m.addNotify(&recorder);
    // The guard itself is valid and returns true, although the battle ends inside it. The second
    // pikeman stack is alive and has not acted, but gets no turn. The closing control event is 0
    // where a running battle would send 1.
    ASSERT_TRUE(m.doGuard());
    EXPECT_EQ(recorder.events,
        (Events{"onControlAvailableChanged 0", "beforeGuard sod.unit.pikeman 1", "onBattleFinished 0",
            "onControlAvailableChanged 0"}));
    EXPECT_TRUE(m.isFinished());
    EXPECT_EQ(m.getActiveStack(), nullptr);
    const IBattleView::AvailableActions a = m.getAvailableActions();
    EXPECT_FALSE(a.move || a.meleeAttack || a.wait || a.guard || a.baseUnitActions);
    recorder.events.clear();
    EXPECT_FALSE(m.doGuard());
    EXPECT_FALSE(m.doWait());
    EXPECT_EQ(recorder.events, Events{});
}

// No side has a living stack left: nobody wins.
TEST(BattleEnd, BothSidesLostIsUndecided)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 4}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 9}});
    BattleManager& m                 = f.make();
    f.stack(Side::Attacker, 0).count = 0;
    f.stack(Side::Defender, 0).count = 0;
    NotifyRecorder recorder;
    m.addNotify(&recorder);
    // Both sides are emptied before the start. Round 1 is still announced, then the end follows at
    // once with result 2, where a win of the attacker gives 0.
    m.start();
    EXPECT_EQ(recorder.events, (Events{"onStartRound 1", "onBattleFinished 2", "onControlAvailableChanged 0"}));
}

// Nobody can ever act (machines that do not shoot): the battle ends undecided instead of starting
// round after round; while an effect still runs out, rounds go on until it has.
TEST(BattleEnd, NoStackCanActEndsUndecided)
{
    for (const bool withEffect : {false, true}) {
        BattleTestFixture f;
        f.setStacks(Side::Attacker, {{"sod.unit.ammoCart", 1}});
        f.setStacks(Side::Defender, {{"sod.unit.ammoCart", 1}});
        BattleManager& m = f.make();
        if (withEffect) {
            SpellCastParams bless;
            bless.spell = f.spell("sod.spell.bless");
            // The effect is put straight into the list, without a cast, and must be there before
            // start(), which runs this battle to its end. Bless does not let the cart act; it only
            // gives the rounds something to wait for.
            f.stack(Side::Attacker, 0).appliedEffects.push_back({bless, 3});
        }
        NotifyRecorder recorder;
        m.addNotify(&recorder);
        // No command is given in this test, so all rounds pass inside this call. With 3 rounds
        // left on the effect, rounds 1, 2 and 3 are started and the battle ends in place of a
        // round 4. Without the effect it ends after round 1.
        m.start();
        const Events expected = withEffect
            ? Events{"onStartRound 1", "onStartRound 2", "onStartRound 3", "onBattleFinished 2", "onControlAvailableChanged 0"}
            : Events{"onStartRound 1", "onBattleFinished 2", "onControlAvailableChanged 0"};
        EXPECT_EQ(recorder.events, expected);
        EXPECT_TRUE(m.isFinished());
        EXPECT_EQ(m.getActiveStack(), nullptr);
        EXPECT_FALSE(m.doGuard());
    }
}

// Commands outside the command frame change nothing and send nothing.
TEST(BattleCommands, RefusedOutsideTheFrame)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 4}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 9}});
    BattleManager& m = f.make();
    NotifyRecorder recorder;
    m.addNotify(&recorder);

    // Before the start.
    EXPECT_FALSE(m.doGuard());
    EXPECT_FALSE(m.doWait());
    EXPECT_EQ(recorder.events, Events{});

    // From inside a notification, while control is withdrawn.
    m.start();
    struct Reentrant : BattleNotifyEmpty {
        BattleManager* manager = nullptr;
        // Both results begin as true, so the test also fails if beforeWait is never called. The
        // nested calls come while the outer wait is still running; they must be refused, and the
        // outer wait must still finish and pass the turn to the peasant.
        bool           guard   = true;
        bool           wait    = true;
        void           beforeWait(const BattleStack*) override
        {
            guard = manager->doGuard();
            wait  = manager->doWait();
        }
    } reentrant;
    reentrant.manager = &m;
    m.addNotify(&reentrant);
    ASSERT_TRUE(m.doWait());
    EXPECT_FALSE(reentrant.guard);
    EXPECT_FALSE(reentrant.wait);
    m.removeNotify(&reentrant);
    EXPECT_EQ(m.getActiveStack(), &f.stack(Side::Defender, 0));

    // An active stack that is no longer alive.
    f.stack(Side::Defender, 0).count = 0;
    recorder.events.clear();
    EXPECT_FALSE(m.doGuard());
    EXPECT_FALSE(m.doWait());
    EXPECT_EQ(recorder.events, Events{});
    EXPECT_FALSE(f.stack(Side::Defender, 0).hasMoved);
}

// An exception that leaves a command still gives control back.
TEST(BattleCommands, ControlComesBackAfterAnException)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 4}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 9}});
    BattleManager& m = f.make();
    m.start();
    NotifyRecorder recorder;
    struct Thrower : BattleNotifyEmpty {
        void beforeGuard(const BattleStack*, int32_t) override { throw std::runtime_error("listener failed"); }
    } thrower;
    // The recorder is added before the thrower and hears beforeGuard before the exception leaves
    // the command. In the expected list control goes from 0 back to 1 with no onStateChanged
    // between, as the guard was never completed.
    m.addNotify(&recorder);
    m.addNotify(&thrower);
    EXPECT_THROW(m.doGuard(), std::runtime_error);
    EXPECT_EQ(recorder.events,
        (Events{"onControlAvailableChanged 0", "beforeGuard sod.unit.pikeman 1", "onControlAvailableChanged 1"}));
    m.removeNotify(&thrower);
    // An accepted command proves that control is really back, beyond the notification that says
    // so.
    EXPECT_TRUE(m.doWait());
}

// The AI made by the manager plays through the same control and view.
TEST(BattleCommands, MadeAIPlaysTheActiveStack)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 4}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 9}});
    BattleManager& m = f.make();
    m.start();
    // The manager is passed to its own makeAI(), so what the AI does acts on the same battle that
    // the test looks at.
    const std::unique_ptr<IAI> ai = m.makeAI(IAI::AIParams{}, m);
    ASSERT_NE(ai, nullptr);
    const BattleStack* first = m.getActiveStack();
    ai->step();
    // Which command the AI picks is left open; one step must just end the pikeman's turn. If that
    // step were to end the battle, the active stack would be nullptr and the check would hold as
    // well.
    EXPECT_NE(m.getActiveStack(), first) << "the AI's command ended the pikeman's turn";
}
