// Strikes, retaliation, the damage formula, luck and losses of the battle manager.

#include "BattleTestFixture.hpp"

#include <gtest/gtest.h>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Side     = BattleStack::Side;
using LuckRoll = BattleManager::LuckRoll;
using Peer     = BattleManagerPeer;

namespace {

// Sets the parameters every recalculation starts from, so that they hold through the battle.
void setStats(BattleStack& stack, int attack, int defense, DamageDesc dmg, int maxHealth, int speed)
{
    // Written to the starting parameters and not to current, which the next recalculation
    // overwrites. The new values take effect only after that recalculation.
    UnitPrimaryParams& primary = stack.estimatedOnStart.primary;
    primary.ad                 = {attack, defense};
    primary.dmg                = dmg;
    primary.maxHealth          = maxHealth;
    primary.speed              = speed;
    // The hit points of the top creature are kept apart from the parameters. Left alone, they
    // would still hold the old unit's health, which may not fit the new maximum.
    stack.health               = maxHealth;
}

// Keeps the melee strikes with their main damage.
class MeleeRecorder : public BattleNotifyEmpty {
public:
    // A retaliation is an entry of its own, with the retaliating stack as its attacker. The damage
    // is a copy and stays as it was when the stacks change later.
    struct Strike {
        const BattleStack* attacker      = nullptr;
        bool               isRetaliation = false;
        DamageResult       damage;
    };
    std::vector<Strike> strikes;

    void beforeAttackMelee(const BattleStack* stack, const AffectedPhysical& affected, bool isRetaliation) override
    {
        // Called before the strike, with its damage already worked out. Only the main target is
        // kept; other affected stacks are left out.
        strikes.push_back({stack, isRetaliation, affected.mainTarget.damage});
    }
};

}

// The base is truncated and raised to at least 1, then multiplied by the attack or defence ratio,
// luck, the melee half for shooters and the given factor. The product is truncated and again
// raised to at least 1.
TEST(BattleDamage, FormulaTable)
{
    BattleTestFixture f;
    // Slot 0 holds the melee stack and slot 1 the shooter; a row picks its attacker by that index.
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 10}, {"sod.unit.archer", 10}});
    f.setStacks(Side::Defender, {{"sod.unit.pikeman", 10}});
    BattleManager& m = f.make();
    // The table's percentages follow from these rules, so the test stops if they differ. At the
    // caps, 60 / 20 = 3 adds 300 percent and 28 / 40 = 7/10 takes 70 percent away.
    ASSERT_EQ(f.rules()->physicalConst.maxEffectiveAttack, 60);
    ASSERT_EQ(f.rules()->physicalConst.attackValue, BonusRatio(1, 20));
    ASSERT_EQ(f.rules()->physicalConst.maxEffectiveDefense, 28);
    ASSERT_EQ(f.rules()->physicalConst.defenseValue, BonusRatio(1, 40));

    // topHealth belongs to the one creature in front, the others being at full health: count 10,
    // maxHealth 10 and topHealth 4 make 9 * 10 + 4 = 94 hit points. baseRoll is the base after
    // truncation, and percent is everything multiplied onto it.
    struct Case {
        const char* name;
        bool        shooter;
        bool        meleeExempt;
        BonusRatio  base;
        int         attack;
        int         defense;
        int         count;
        int         maxHealth;
        int         topHealth;
        bool        melee;
        BonusRatio  factor;
        LuckRoll    luck;
        int         damage;
        int         baseRoll;
        int         percent;
        int         deaths;
        int         remainCount;
        int         remainTop; // -1: not checked (nothing remains)
    };
    const BonusRatio one(1, 1);
    // Losses come from total hit points. Of 100, 7 damage leaves 93: ten creatures, the top one
    // with 3. 30 damage leaves 70: seven creatures with the top one at a full 10, not eight with
    // 0. Of 94, 93 damage leaves a single creature with 1. In the row for "damage never below 1",
    // 30 percent of 1 would truncate to 0, so the damage is raised while the percent stays 30.
    const Case       cases[] = {
              {"attack 10 against defence 10", false, false, BonusRatio(7), 10, 10, 10, 10, 10, true, one, LuckRoll::None, 7, 7, 100, 0,
                  10, 3},
              {"base truncated", false, false, BonusRatio(15, 2), 10, 10, 10, 10, 10, true, one, LuckRoll::None, 7, 7, 100, 0, 10, 3},
              {"tiny base gives 1", false, false, BonusRatio(1, 3), 10, 10, 10, 10, 10, true, one, LuckRoll::None, 1, 1, 100, 0, 10, 9},
              {"difference 100 gives AB 3", false, false, BonusRatio(10), 110, 10, 10, 10, 10, true, one, LuckRoll::None, 40, 10, 400,
                  4, 6, 10},
              {"AB capped at 60 points", false, false, BonusRatio(10), 200, 10, 10, 10, 10, true, one, LuckRoll::None, 40, 10, 400, 4,
                  6, 10},
              {"difference -40 gives DB 7/10", false, false, BonusRatio(100), 10, 50, 10, 10, 10, true, one, LuckRoll::None, 30, 100,
                  30, 3, 7, 10},
              {"DB capped at 28 points", false, false, BonusRatio(100), 10, 90, 10, 10, 10, true, one, LuckRoll::None, 30, 100, 30, 3,
                  7, 10},
              {"damage never below 1", false, false, BonusRatio(1), 10, 50, 10, 10, 10, true, one, LuckRoll::None, 1, 1, 30, 0, 10, 9},
              {"good luck doubles", false, false, BonusRatio(10), 10, 10, 10, 10, 10, true, one, LuckRoll::Good, 20, 10, 200, 2, 8, 10},
              {"bad luck halves", false, false, BonusRatio(10), 10, 10, 10, 10, 10, true, one, LuckRoll::Bad, 5, 10, 50, 0, 10, 5},
              {"factor 1/2", false, false, BonusRatio(10), 10, 10, 10, 10, 10, true, BonusRatio(1, 2), LuckRoll::None, 5, 10, 50, 0, 10,
                  5},
              {"94 hit points take 94", false, false, BonusRatio(94), 10, 10, 10, 10, 4, true, one, LuckRoll::None, 94, 94, 100, 10, 0,
                  -1},
              {"94 hit points take 93", false, false, BonusRatio(93), 10, 10, 10, 10, 4, true, one, LuckRoll::None, 93, 93, 100, 9, 1,
                  1},
              {"damage beyond the hit points is kept", false, false, BonusRatio(500), 10, 10, 10, 10, 10, true, one, LuckRoll::None,
                  500, 500, 100, 10, 0, -1},
              {"shooter in melee halves", true, false, BonusRatio(10), 10, 10, 10, 10, 10, true, one, LuckRoll::None, 5, 10, 50, 0, 10,
                  5},
              {"shooter shooting", true, false, BonusRatio(10), 10, 10, 10, 10, 10, false, one, LuckRoll::None, 10, 10, 100, 1, 9, 10},
              {"shooter with the melee exemption", true, true, BonusRatio(10), 10, 10, 10, 10, 10, true, one, LuckRoll::None, 10, 10,
                  100, 1, 9, 10},
              {"shot at divisor 2", true, false, BonusRatio(10), 10, 10, 10, 10, 10, false, BonusRatio(1, 2), LuckRoll::None, 5, 10, 50,
                  0, 10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleStack& attacker = f.stack(Side::Attacker, c.shooter ? 1 : 0);
        BattleStack& target   = f.stack(Side::Defender, 0);
        // The exemptions sit in the hero's squad and not in the battle stack, so they outlive a
        // row. Without clearing them, every shooter row after the exempt one would lose its melee
        // half.
        f.attAdv.squad.stacks[1].estimated.noPenalty.clear();
        if (c.meleeExempt)
            f.attAdv.squad.stacks[1].estimated.noPenalty.insert(RangeAttackPenalty::Melee);
        // Set directly in current, because nothing recalculates before the estimate. The stacks
        // are shared by all rows, so each row writes every value it depends on.
        attacker.current.primary.ad.attack = c.attack;
        target.current.primary.ad.defense  = c.defense;
        target.current.primary.maxHealth   = c.maxHealth;
        target.count                       = c.count;
        target.health                      = c.topHealth;

        const DamageResult result = Peer::fullDamageEstimate(m, c.base, &attacker, &target, c.melee, c.factor, c.luck);
        EXPECT_EQ(result.loss.damageTotal, c.damage);
        EXPECT_EQ(result.damageBaseRoll, c.baseRoll);
        EXPECT_EQ(result.damagePercent, c.percent);
        EXPECT_EQ(result.loss.deaths, c.deaths);
        EXPECT_EQ(result.loss.remainCount, c.remainCount);
        if (c.remainTop >= 0)
            EXPECT_EQ(result.loss.remainTopStackHealth, c.remainTop);
        EXPECT_FALSE(result.loss.permanentDeath);
    }

    // Additive and multiplying ratios: x 3/2 for the attack ratio, x 3/4 for the defence ratio.
    BattleStack& attacker              = f.stack(Side::Attacker, 0);
    BattleStack& target                = f.stack(Side::Defender, 0);
    // Equal attack and defence cancel out, so only the two ratios below act on the base.
    attacker.current.primary.ad.attack = 10;
    target.current.primary.ad.defense  = 10;
    target.count                       = 10;
    attacker.current.meleeAttack       = BonusRatio(1, 2);
    target.current.meleeDefense        = BonusRatio(1, 4);
    // 16 * 3/2 * 3/4 = 18: the attacker's 1/2 is added to 1, and the target's 1/4 is taken from 1.
    EXPECT_EQ(
        Peer::fullDamageEstimate(m, BonusRatio(16), &attacker, &target, true, BonusRatio(1, 1), LuckRoll::None).loss.damageTotal,
        18);
    // The ranged ratios leave a melee strike alone.
    attacker.current.meleeAttack  = {};
    // Both melee ratios are cleared first; a defence ratio left at 1/4 would turn the expected 16
    // into 12.
    target.current.meleeDefense   = {};
    attacker.current.rangedAttack = BonusRatio(1, 2);
    EXPECT_EQ(
        Peer::fullDamageEstimate(m, BonusRatio(16), &attacker, &target, true, BonusRatio(1, 1), LuckRoll::None).loss.damageTotal,
        16);
}

// Covers both forms of the divisor: one takes the two stacks and measures by itself, the other
// takes distance and obstacle as given.
TEST(BattleDamage, RangedDivisors)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.archer", 10}});
    f.setStacks(Side::Defender, {{"sod.unit.pikeman", 10}});
    f.estimate();
    BattleManager& m       = f.build();
    BattleStack&   archer  = f.stack(Side::Attacker, 0);
    BattleStack&   target  = f.stack(Side::Defender, 0);
    // Must be a reference: the divisor reads the squad's own set, so changes to a copy would have
    // no effect.
    auto&          exempts = f.attAdv.squad.stacks[0].estimated.noPenalty;
    archer.pos.setMainPos({0, 5});

    // A distance of 10 is the last without a penalty; at 11 the damage is divided by 2.
    target.pos.setMainPos({10, 5});
    EXPECT_EQ(Peer::rangedDenom(m, &archer, &target), 1);
    target.pos.setMainPos({11, 5});
    EXPECT_EQ(Peer::rangedDenom(m, &archer, &target), 2);
    exempts.insert(RangeAttackPenalty::Distance);
    EXPECT_EQ(Peer::rangedDenom(m, &archer, &target), 1);
    exempts.clear();

    struct Case {
        int     distance;
        bool    obstacle;
        bool    exemptObstacle;
        int64_t denom;
    };
    // The two penalties multiply: 11 steps with an obstacle give 2 * 2 = 4. An exemption lifts
    // only its own penalty, so being exempt from the obstacle still leaves 2 for the distance.
    for (const Case& c : {Case{10, false, false, 1}, Case{11, false, false, 2}, Case{3, true, false, 2}, Case{11, true, false, 4},
             Case{11, true, true, 2}}) {
        SCOPED_TRACE(c.distance);
        exempts.clear();
        if (c.exemptObstacle)
            exempts.insert(RangeAttackPenalty::Obstacle);
        EXPECT_EQ(Peer::rangedDenom(m, &archer, c.distance, c.obstacle), c.denom);
    }
}

// Every strike of a stack in one round scales the first roll to the stack's present count.
TEST(BattleStrikes, LaterStrikesReuseTheRoundRoll)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 10}});
    // Large enough to outlast both strikes, which take 30 and 15 hit points out of 1000.
    f.setStacks(Side::Defender, {{"sod.unit.pikeman", 100}});
    BattleManager& m        = f.make();
    BattleStack&   attacker = f.stack(Side::Attacker, 0);
    BattleStack&   target   = f.stack(Side::Defender, 0);
    setStats(attacker, 10, 10, {1, 3}, 10, 4);
    setStats(target, 10, 10, {1, 3}, 10, 4);
    // The battle is not started here, so the new values have to be brought into current by hand
    // before the strikes.
    Peer::recalcStack(m, &attacker);
    Peer::recalcStack(m, &target);
    MeleeRecorder recorder;
    m.addNotify(&recorder);

    // First strike: ten draws of the spread, each giving its highest value.
    Peer::makeMelee(m, &attacker, &target, false);
    // A spread of 1 to 3 is drawn as a fixed 1 plus 0 to 2 for each creature. Ten draws at their
    // highest give 10 * 1 + 10 * 2 = 30.
    EXPECT_EQ(f.scripted->calls, (std::vector<std::string>{"genSumSmall 10 2"}));
    ASSERT_EQ(recorder.strikes.size(), 1u);
    EXPECT_EQ(recorder.strikes[0].damage.damageBaseRoll, 30);
    // The roll is stored with the count it was made for, since a later strike needs both to scale
    // it.
    EXPECT_EQ(attacker.roundDamageRoll, 30);
    EXPECT_EQ(attacker.roundDamageRollCount, 10);

    // Half of the stack is left: the next strike draws nothing and has half the base.
    attacker.count = 5;
    // The script's record of calls keeps growing, so it is emptied to show that the second strike
    // adds nothing.
    f.scripted->calls.clear();
    Peer::makeMelee(m, &attacker, &target, false);
    EXPECT_TRUE(f.scripted->calls.empty());
    ASSERT_EQ(recorder.strikes.size(), 2u);
    // 30 * 5 / 10 = 15.
    EXPECT_EQ(recorder.strikes[1].damage.damageBaseRoll, 15);
    EXPECT_EQ(recorder.strikes[1].damage.loss.damageTotal, 15);
    // The stored pair is scaled along with the stack, so a further strike would start from 15 for
    // 5 creatures, still 3 for each.
    EXPECT_EQ(attacker.roundDamageRoll, 15);
    EXPECT_EQ(attacker.roundDamageRollCount, 5);
    // The recorder is a local object, so it is taken off the manager before it goes out of scope.
    m.removeNotify(&recorder);
}

TEST(BattleStrikes, LossesAndRetaliationAfterACancelledEffect)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.halberdier", 5}});
    f.setStacks(Side::Defender, {{"sod.unit.pikeman", 10}});
    BattleManager& m        = f.make();
    BattleStack&   attacker = f.stack(Side::Attacker, 0);
    BattleStack&   target   = f.stack(Side::Defender, 0);
    // Equal minimum and maximum damage leaves nothing to chance, and equal attack and defence
    // leaves the base unchanged. Speed 6 against 4 gives the attacker the first turn.
    setStats(attacker, 10, 10, {2, 2}, 10, 6);
    setStats(target, 10, 10, {2, 2}, 10, 4);
    attacker.pos.setMainPos({5, 5});
    target.pos.setMainPos({6, 5});
    // Blinded at level 0: the strike ends it and its retaliation factor is 1/2.
    target.appliedEffects.push_back({{f.spell("sod.spell.blind"), 1, 0}, 2});
    m.start();
    ASSERT_EQ(m.getActiveStack(), &attacker);
    // The effect has to last through the start; otherwise the halved retaliation below would not
    // be tested.
    ASSERT_EQ(target.appliedEffects.size(), 1u);

    MeleeRecorder recorder;
    m.addNotify(&recorder);
    // The move ends where it begins, so the stack strikes from its place: R from (5, 5) hits (6,
    // 5).
    ASSERT_TRUE(m.doMoveAttack({.target = attacker.pos}, {.target = {6, 5}, .dir = BattleAttackDirection::R}));
    m.removeNotify(&recorder);

    ASSERT_EQ(recorder.strikes.size(), 2u);
    // 5 x 2 damage: one of ten dies.
    EXPECT_EQ(recorder.strikes[0].damage.loss.damageTotal, 10);
    // 100 - 10 = 90 hit points, exactly nine full creatures, so the next one stands at full
    // health.
    EXPECT_EQ(target.count, 9);
    EXPECT_EQ(target.health, 10);
    // 9 x 2 damage at half: 9 of the 50 hit points.
    EXPECT_TRUE(recorder.strikes[1].isRetaliation);
    // The nine survivors strike back: 9 * 2 = 18, halved to 9. Of 50 hit points 41 remain, which
    // is still five creatures with the top one at 1.
    EXPECT_EQ(recorder.strikes[1].damage.loss.damageTotal, 9);
    EXPECT_EQ(attacker.count, 5);
    EXPECT_EQ(attacker.health, 1);
    EXPECT_EQ(target.retaliationsDone, 1);
    EXPECT_TRUE(target.appliedEffects.empty());
    // The half counted for that one retaliation only; afterwards the power is whole again.
    EXPECT_EQ(target.current.retaliationPower, BonusRatio(1, 1));

    // applyLoss alone: keeping effects leaves them and the power untouched.
    target.appliedEffects.push_back({{f.spell("sod.spell.blind"), 1, 3}, 2});
    // The last argument keeps the effects. The stack takes the remaining count and health as they
    // are given: it falls from 9 to 4 although deaths is 0.
    Peer::applyLoss(m, &target, {.damageTotal = 0, .deaths = 0, .remainCount = 4, .remainTopStackHealth = 7}, true);
    EXPECT_EQ(target.count, 4);
    EXPECT_EQ(target.health, 7);
    EXPECT_EQ(target.appliedEffects.size(), 1u);
    // The same loss without keeping effects ends the blindness and sets the retaliation power of
    // its level, 1/4 at level 3 against 1/2 at level 0.
    Peer::applyLoss(m, &target, {.damageTotal = 0, .deaths = 0, .remainCount = 4, .remainTopStackHealth = 7}, false);
    EXPECT_TRUE(target.appliedEffects.empty());
    EXPECT_EQ(target.current.retaliationPower, BonusRatio(1, 4));
    // With nobody left the health is set to 0, whatever top health the loss names.
    Peer::applyLoss(m, &target, {.damageTotal = 0, .deaths = 0, .remainCount = 0, .remainTopStackHealth = 7}, false);
    EXPECT_EQ(target.count, 0);
    EXPECT_EQ(target.health, 0);
}

// One move-and-attack with luck on both sides, a cast on hit, retaliation and good morale.
TEST(BattleStrikes, NotificationOrderOfAMeleeWithRetaliation)
{
    BattleTestFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.halberdier", 5}});
    f.setStacks(Side::Defender, {{"sod.unit.pikeman", 10}});
    BattleManager& m        = f.make();
    BattleStack&   attacker = f.stack(Side::Attacker, 0);
    BattleStack&   target   = f.stack(Side::Defender, 0);
    setStats(attacker, 10, 10, {2, 2}, 10, 6);
    setStats(target, 10, 10, {2, 2}, 10, 4);
    // One point of luck on each side and one of morale for the attacker, so that each of the three
    // rolls really takes place.
    attacker.estimatedOnStart.rng       = {1, 1};
    attacker.estimatedOnStart.hasMorale = true;
    target.estimatedOnStart.rng.luck    = 1;
    attacker.estimatedOnStart.castsOnHit.push_back({.params = {f.spell("sod.spell.weakness"), 2, 0}});
    // Two steps short of the strike place (5, 5), which is the 2 reported by beforeMove.
    attacker.pos.setMainPos({3, 5});
    target.pos.setMainPos({6, 5});
    m.start();
    ASSERT_EQ(m.getActiveStack(), &attacker);

    // Added after the start, so the events of the start are not in the list.
    NotifyRecorder recorder;
    m.addNotify(&recorder);
    // Emptied here so that the count of calls at the end covers this one action.
    f.scripted->calls.clear();
    // Attacker's luck, retaliator's luck, good morale.
    f.scripted->script        = {0, 0, 0};
    // Copied from the present position so that size and sight stay the same and only the cell
    // changes.
    BattlePositionExtended to = attacker.pos;
    to.setMainPos({5, 5});
    ASSERT_TRUE(m.doMoveAttack({.target = to}, {.target = {6, 5}, .dir = BattleAttackDirection::R}));
    m.removeNotify(&recorder);

    // Control is taken away first and given back last, so a listener sees no open control in
    // between. Each lucky roll is reported before its strike, the cast on hit comes before the
    // retaliation, both stacks turn back only after the exchange, and morale follows at the end.
    EXPECT_EQ(recorder.events,
        (std::vector<std::string>{
            "onControlAvailableChanged 0",
            "beforeMove sod.unit.halberdier 2",
            "onStackUnderEffect sod.unit.halberdier 2",
            "beforeAttackMelee sod.unit.halberdier sod.unit.pikeman",
            "onCast sod.spell.weakness sod.unit.pikeman",
            "onStackUnderEffect sod.unit.pikeman 2",
            "beforeAttackMelee sod.unit.pikeman sod.unit.halberdier retaliation",
            "onPositionReset sod.unit.pikeman",
            "onPositionReset sod.unit.halberdier",
            "onStackUnderEffect sod.unit.halberdier 0",
            "onStateChanged",
            "onStateChanged",
            "onControlAvailableChanged 1",
        }));
    // Two luck rolls and one for morale. Damage of 2 to 2 has no spread, so the strikes themselves
    // draw nothing.
    EXPECT_EQ(f.scripted->calls.size(), 3u);
    EXPECT_EQ(attacker.pos.getMainPos(), BattlePosition(5, 5));
    EXPECT_TRUE(attacker.hadGoodMorale);
    // Good morale gives the stack another turn in the same round.
    EXPECT_EQ(m.getActiveStack(), &attacker);
    // The cast leaves its effect on the target. No new round has begun, so both of its rounds are
    // still left.
    ASSERT_EQ(target.appliedEffects.size(), 1u);
    EXPECT_EQ(target.appliedEffects[0].roundsLeft, 2);
}

// A double shooter shoots twice, or once when its quiver empties after the first shot.
TEST(BattleStrikes, SecondShotNeedsAnArrow)
{
    for (int arrows : {1, 5}) {
        SCOPED_TRACE(arrows);
        BattleTestFixture f;
        f.setStacks(Side::Attacker, {{"sod.unit.marksman", 5}});
        f.setStacks(Side::Defender, {{"sod.unit.pikeman", 50}});
        BattleManager& m        = f.make();
        BattleStack&   shooter  = f.stack(Side::Attacker, 0);
        BattleStack&   target   = f.stack(Side::Defender, 0);
        // Set before the start, replacing the quiver the unit would otherwise bring along.
        shooter.remainingShoots = arrows;
        m.start();
        const BattlePositionExtended before = shooter.pos;
        // Total hit points of the stack: all but the top creature at full health, plus the top
        // one. A plain count could miss damage that kills nobody.
        const auto hitPoints    = [&] { return (target.count - 1) * target.current.primary.maxHealth + target.health; };
        const int  pointsBefore = hitPoints();
        ASSERT_EQ(m.getActiveStack(), &shooter);

        NotifyRecorder recorder;
        m.addNotify(&recorder);
        // An attack without a direction, from the shooter's own place, is a shot.
        ASSERT_TRUE(m.doMoveAttack({.target = shooter.pos}, {.target = target.pos.getMainPos()}));
        m.removeNotify(&recorder);
        const auto shots =
            std::count(recorder.events.begin(), recorder.events.end(), "beforeAttackRanged sod.unit.marksman sod.unit.pikeman");
        EXPECT_EQ(shots, arrows == 1 ? 1 : 2);
        // Each shot costs one arrow: 5 - 2 = 3, and a single arrow goes to 0 and no lower.
        EXPECT_EQ(shooter.remainingShoots, arrows == 1 ? 0 : 3);
        EXPECT_LT(hitPoints(), pointsBefore);
        // Compares the whole position, so the shooter must also face the same way as before.
        EXPECT_EQ(shooter.pos, before);
    }
}

// A double striker strikes again after the retaliation; the target's one retaliation is spent,
// and a target killed by the first strike neither retaliates nor is struck again.
TEST(BattleStrikes, SecondStrikeAndSpentRetaliation)
{
    struct Case {
        int                      targetCount;
        std::vector<std::string> strikes;
    };
    // With 100 pikemen the target survives, so the order is strike, retaliation, strike, and no
    // retaliation follows the second strike. A single pikeman dies at once, which ends the
    // exchange.
    const Case cases[] = {
        {100, {"sod.unit.crusader", "sod.unit.pikeman retaliation", "sod.unit.crusader"}},
        {1, {"sod.unit.crusader"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetCount);
        BattleTestFixture f;
        f.setStacks(Side::Attacker, {{"sod.unit.crusader", 10}});
        // The second stack keeps the defending side alive when the first one dies, so the exchange
        // ends because its target is dead and not because the side has no stacks left.
        f.setStacks(Side::Defender, {{"sod.unit.pikeman", c.targetCount}, {"sod.unit.pikeman", 1}});
        BattleManager& m        = f.make();
        BattleStack&   attacker = f.stack(Side::Attacker, 0);
        BattleStack&   target   = f.stack(Side::Defender, 0);
        attacker.pos.setMainPos({5, 5});
        target.pos.setMainPos({6, 5});
        m.start();
        ASSERT_EQ(m.getActiveStack(), &attacker);

        MeleeRecorder recorder;
        m.addNotify(&recorder);
        ASSERT_TRUE(m.doMoveAttack({.target = attacker.pos}, {.target = {6, 5}, .dir = BattleAttackDirection::R}));
        m.removeNotify(&recorder);
        std::vector<std::string> strikes;
        // The two units have different ids, so the text alone shows who struck and whether it was
        // a retaliation.
        for (const auto& strike : recorder.strikes)
            strikes.push_back(strike.attacker->library->id + (strike.isRetaliation ? " retaliation" : ""));
        EXPECT_EQ(strikes, c.strikes);
        // A target killed by the first strike has not used its retaliation, so its count stays at
        // 0.
        EXPECT_EQ(target.retaliationsDone, c.targetCount > 1 ? 1 : 0);
    }
}
