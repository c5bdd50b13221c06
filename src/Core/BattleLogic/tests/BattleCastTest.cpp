// Spell areas, cast plans, resistance, casting and summoning of the battle manager.

#include "BattleTestFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Side  = BattleStack::Side;
using Range = LibrarySpell::Range;

namespace {

// A battle in which a hero has a spell book; stacks are placed by hand.
class CastFixture : public BattleTestFixture {
public:
    // Keeps the order of the plan's targets, so a comparison with an expected list checks the
    // order as well as the members. Stacks are compared by address, so two stacks of the same unit
    // do not pass for each other.
    std::vector<const BattleStack*> targetsOf(const BattlePlanCast& plan) const
    {
        std::vector<const BattleStack*> result;
        for (const auto& target : plan.targets)
            result.push_back(target.stack);
        return result;
    }
};

// Builds the cells (x, 0) to (x, h - 1) and leaves out those in the given set. For example,
// column(14, 11, {{14, 3}}) gives the ten cells of column 14 other than (14, 3).
BattlePositionSet column(int32_t x, int32_t h, const BattlePositionSet& without = {})
{
    BattlePositionSet result;
    for (int32_t y = 0; y < h; ++y) {
        if (!without.contains({x, y}))
            result.insert({x, y});
    }
    return result;
}

}

// ---------------------------------------------------------------------------------------------
// Areas

TEST(BattleCastArea, SpellAreaByRange)
{
    CastFixture f;
    // The two obstacles test different things. (6, 5) lies inside the discs around (5, 5) and (7,
    // 5), while (3, 3) lies outside all the discs used here and is missed only by the whole-field
    // range.
    f.preset.obstacles = {{6, 5}, {3, 3}};
    f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 1}});
    f.setStacks(Side::Defender, {{"sod.unit.pikeman", 1}});
    BattleManager& m = f.make();

    struct Case {
        Range             range;
        BattlePosition    centre;
        // For a centre on an obstacle the set is empty too, and the size of 0 then says everything
        // about the expected area.
        BattlePositionSet cells; // empty: check the size only
        size_t            size;
    };
    // Around (5, 5) on an odd row: (5,4) (6,5) (5,6) (4,6) (4,5) (4,4); (6, 5) is an obstacle.
    const std::vector<Case> cases{
        {Range::Single, {5, 5}, {{5, 5}}, 1},
        {Range::Single, {6, 5}, {}, 0},
        {Range::Obstacle2, {5, 5}, {{5, 5}}, 1},
        {Range::Obstacle3, {5, 5}, {{5, 5}}, 1},
        {Range::Chain4, {5, 5}, {{5, 5}}, 1},
        {Range::R1, {5, 5}, {{5, 5}, {5, 4}, {5, 6}, {4, 6}, {4, 5}, {4, 4}}, 6},
        {Range::R1NoCenter, {5, 5}, {{5, 4}, {5, 6}, {4, 6}, {4, 5}, {4, 4}}, 5},
        {Range::R1NoCenter, {0, 0}, {{1, 0}, {1, 1}, {0, 1}}, 3},
        {Range::R2, {5, 5}, {}, 18},
        {Range::R3, {7, 5}, {}, 36},
        {Range::All, {5, 5}, {}, 15 * 11 - 2},
    };
    // The sizes are full discs less the blocked cell: R2 has 1 + 6 + 12 = 19 cells, less (6, 5)
    // gives 18; R3 has 37, less one gives 36. The whole field has 165 cells, less both obstacles
    // 163. Around (0, 0) only three neighbours are on the field, and as row 0 is even, the cells
    // below it are (0, 1) and (1, 1), where the odd row 5 has (4, 6) and (5, 6) below (5, 5).
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << static_cast<int>(c.range) << " at " << c.centre);
        const BattlePositionSet area = BattleManagerPeer::getSpellArea(m, c.centre, c.range);
        EXPECT_EQ(area.size(), c.size);
        if (!c.cells.empty())
            EXPECT_EQ(area, c.cells);
        EXPECT_FALSE(area.contains({6, 5}));
        EXPECT_FALSE(area.contains({3, 3}));
    }
}

// The summon area is a single column: the one nearest the side's own edge that still has a free
// place. A large stack also needs the next cell towards the enemy free, so an obstacle on (1, 2)
// removes (0, 2) for a large stack and leaves it for a small one.
TEST(BattleCastArea, SummonAreaByColumn)
{
    struct Case {
        const char*                 name;
        Side                        side;
        bool                        large;
        std::vector<BattlePosition> obstacles;
        BattlePositionSet           expected;
    };
    // The attacker's stacks stand on (0, 5) and (0, 7), a two-cell griffin of the defender on
    // (14, 3) with its second cell on (13, 3), the defender's pikeman on (13, 8).
    std::vector<BattlePosition> firstAttackerColumn;
    // Blocks columns 0 to 6 completely. The expected area is then empty although column 7 is free,
    // so the search for the attacker must stop after seven columns.
    std::vector<BattlePosition> sevenColumns;
    for (int32_t y = 0; y < 11; ++y) {
        firstAttackerColumn.push_back({0, y});
        for (int32_t x = 0; x < 7; ++x)
            sevenColumns.push_back({x, y});
        sevenColumns.push_back({14 - (y % 7), y}); // stray obstacles on the other side change nothing
    }
    const std::vector<Case> cases{
        {"attacker small", Side::Attacker, false, {{1, 2}}, column(0, 11, {{0, 5}, {0, 7}})},
        {"attacker large", Side::Attacker, true, {{1, 2}}, column(0, 11, {{0, 5}, {0, 7}, {0, 2}})},
        {"attacker first column blocked", Side::Attacker, false, firstAttackerColumn, column(1, 11)},
        {"attacker large first column blocked", Side::Attacker, true, firstAttackerColumn, column(1, 11)},
        {"defender small", Side::Defender, false, {}, column(14, 11, {{14, 3}})},
        {"defender large", Side::Defender, true, {}, column(14, 11, {{14, 3}, {14, 8}})},
        {"attacker all seven blocked", Side::Attacker, false, sevenColumns, {}},
    };
    // Obstacles go into the preset before make(), so each case builds a battle of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CastFixture f;
        f.preset.obstacles = c.obstacles;
        f.setStacks(Side::Attacker, {{"sod.unit.pikeman", 1}, {"sod.unit.halberdier", 1}});
        f.setStacks(Side::Defender, {{"sod.unit.griffin", 1}, {"sod.unit.pikeman", 1}});
        BattleManager& m = f.make();
        f.put(Side::Attacker, 0, {0, 5});
        f.put(Side::Attacker, 1, {0, 7});
        // The griffin's second cell lies towards the attacker, at x - 1. For the large defender
        // this column loses (14, 3), where the griffin stands, and (14, 8), whose second cell (13,
        // 8) belongs to the pikeman. The small defender loses (14, 3) alone.
        f.put(Side::Defender, 0, {14, 3});
        f.put(Side::Defender, 1, {13, 8});
        const BattlePositionSet area = BattleManagerPeer::getSummonArea(m, c.side, c.large);
        EXPECT_EQ(area, c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Targets

// On row 5: the attacker's crusader (0,5) and pikeman (3,5); the defender's peasant (7,5),
// halberdier (8,5), skeleton (10,5) and pikeman (12,5). The skeleton fails the spell's filter.
class ChainFixture : public CastFixture {
public:
    // Builds and starts the battle with the given air level. The stacks are put on their cells
    // before start(), and the reference returned belongs to this fixture, so the fixture must
    // outlive its use.
    BattleManager& setup(int32_t airLevel)
    {
        setCaster(Side::Attacker, {"sod.spell.chainLightning"});
        setStacks(Side::Attacker, {{"sod.unit.crusader", 1}, {"sod.unit.pikeman", 1}});
        setStacks(Side::Defender,
            {{"sod.unit.peasant", 1}, {"sod.unit.halberdier", 1}, {"sod.unit.skeleton", 1}, {"sod.unit.pikeman", 1}});
        prepare();
        // Written after prepare() and before build(), so the battle is built with the level
        // already in place. The plan must report the same number as its cast level.
        attAdv.hero.estimated.schoolLevels.air = airLevel;
        BattleManager& m                       = build();
        put(Side::Attacker, 0, {0, 5});
        put(Side::Attacker, 1, {3, 5});
        put(Side::Defender, 0, {7, 5});
        put(Side::Defender, 1, {8, 5});
        put(Side::Defender, 2, {10, 5});
        put(Side::Defender, 3, {12, 5});
        m.start();
        return m;
    }
};

// Each jump goes to the nearest fit stack not yet hit, whichever side it is on. From (3, 5) the
// crusader is 3 cells away and the peasant 4, so the chain turns back to the crusader first and
// then crosses the field to the peasant and the halberdier.
TEST(BattleCastTargets, ChainJumpsToTheNearestAndPassesOverUnfitStacks)
{
    struct Case {
        int32_t                              airLevel;
        BattlePosition                       target;
        bool                                 valid;
        std::vector<std::pair<Side, size_t>> chain;
        std::vector<int32_t>                 damage;
    };
    // Level 0 hits four stacks and level 3 hits five. Damage halves with each jump: 40, 20, 10, 5,
    // and the fifth value of 2.5 is rounded up to 3. From (12, 5) the skeleton on (10, 5) is
    // passed over, and it costs neither a jump nor a halving.
    const std::vector<Case> cases{
        {0, {12, 5}, true, {{Side::Defender, 3}, {Side::Defender, 1}, {Side::Defender, 0}, {Side::Attacker, 1}}, {40, 20, 10, 5}},
        {3, {12, 5}, true,
            {{Side::Defender, 3}, {Side::Defender, 1}, {Side::Defender, 0}, {Side::Attacker, 1}, {Side::Attacker, 0}},
            {40, 20, 10, 5, 3}},
        {0, {3, 5}, true, {{Side::Attacker, 1}, {Side::Attacker, 0}, {Side::Defender, 0}, {Side::Defender, 1}}, {40, 20, 10, 5}},
        {0, {10, 5}, false, {}, {}}, // starts on the skeleton
        {0, {11, 5}, false, {}, {}}, // starts on an empty cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "air " << c.airLevel << " at " << c.target);
        ChainFixture   f;
        BattleManager& m    = f.setup(c.airLevel);
        const auto     plan = m.findPlanCast(f.heroCast("sod.spell.chainLightning", c.target));
        EXPECT_EQ(plan.isValid, c.valid);
        // Spell and level are checked for invalid plans as well: a bad starting cell leaves a plan
        // without targets, area or damage, but with the cast itself filled in.
        EXPECT_EQ(plan.spell, f.spell("sod.spell.chainLightning"));
        EXPECT_EQ(plan.cast.level, c.airLevel);
        // Here the level is -1, while the fireball in a later test reports the hero's level
        // because that spell is the hero's own.
        EXPECT_EQ(plan.cast.heroSpecLevel, -1);
        std::vector<const BattleStack*> expected;
        BattlePositionSet               area;
        int32_t                         total = 0;
        // The area of a chain is the set of main cells of the stacks hit, not a disc around the
        // target. For an invalid case the loop does nothing, and the plan must have an empty area
        // and a total of 0.
        for (const auto& [side, index] : c.chain) {
            expected.push_back(&f.stack(side, index));
            area.insert(f.stack(side, index).pos.getMainPos());
        }
        EXPECT_EQ(f.targetsOf(plan), expected);
        EXPECT_EQ(plan.area, area);
        std::vector<int32_t> damage;
        for (const auto& target : plan.targets) {
            damage.push_back(target.loss.damageTotal);
            total += target.loss.damageTotal;
        }
        EXPECT_EQ(damage, c.damage);
        EXPECT_EQ(plan.totalDamage, total);
    }
}

// Around (7, 5): the attacker's pikeman on it and peasant on (7, 6), the defender's halberdier on
// (8, 5) and two-cell griffin on (6, 4)-(5, 4); far off, the attacker's crusader on (0, 0), who
// acts, and the defender's pikeman on (14, 10).
TEST(BattleCastTargets, SidesByQualifyInAscendingCellOrder)
{
    CastFixture f;
    f.setCaster(Side::Attacker,
        {"sod.spell.massWeakness", "sod.spell.fireball", "sod.spell.frostRing", "sod.spell.massBless", "sod.spell.armageddon"});
    f.setStacks(Side::Attacker, {{"sod.unit.crusader", 1}, {"sod.unit.pikeman", 1}, {"sod.unit.peasant", 1}});
    f.setStacks(Side::Defender, {{"sod.unit.halberdier", 1}, {"sod.unit.griffin", 1}, {"sod.unit.pikeman", 1}});
    f.prepare();
    BattleManager&     m          = f.build();
    // Pointers are kept so that the cases below can name stacks directly. They are compared with
    // those in the plan, so they must point at the battle's own stacks, not at copies.
    const BattleStack* crusader   = &f.put(Side::Attacker, 0, {0, 0});
    const BattleStack* pikeman    = &f.put(Side::Attacker, 1, {7, 5});
    const BattleStack* peasant    = &f.put(Side::Attacker, 2, {7, 6});
    const BattleStack* halberdier = &f.put(Side::Defender, 0, {8, 5});
    const BattleStack* griffin    = &f.put(Side::Defender, 1, {6, 4});
    const BattleStack* farPikeman = &f.put(Side::Defender, 2, {14, 10});
    m.start();
    ASSERT_EQ(m.getActiveStack(), crusader);
    // The target list depends on this: of the griffin's two cells, (6, 4) touches the centre (7,
    // 5), and both lie in the area of a whole-field spell, where the stack must still be listed
    // once.
    ASSERT_EQ(griffin->pos.getSecondaryPos(), BattlePosition(5, 4));

    struct Case {
        const char*                     spell;
        std::vector<const BattleStack*> targets;
    };
    // Cells are ordered by x first and then by y. That is why the peasant on (7, 6) comes before
    // the halberdier on (8, 5), though it stands one row lower. All cases use the same centre (7,
    // 5), where the attacker's pikeman stands.
    const std::vector<Case> cases{
        {"sod.spell.massWeakness", {griffin, halberdier}},               // bad: enemies only
        {"sod.spell.fireball", {griffin, pikeman, peasant, halberdier}}, // indistinctive: both sides
        {"sod.spell.frostRing", {griffin, halberdier}},                  // offensive: enemies, never the centre
        {"sod.spell.massBless", {crusader, pikeman, peasant}},           // good: own side over the field
        {"sod.spell.armageddon", {crusader, griffin, pikeman, peasant, halberdier, farPikeman}}, // a two-cell stack once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spell);
        const auto plan = m.findPlanCast(f.heroCast(c.spell, {7, 5}));
        EXPECT_TRUE(plan.isValid);
        EXPECT_EQ(f.targetsOf(plan), c.targets);
    }
    // Success chances: a bad temp spell and an offensive spell take the stack's own, others 1/1.
    f.stack(Side::Defender, 0).current.magicOppSuccessChance = BonusRatio(1, 4);
    // Index 1 is the halberdier in both plans, as the griffin's cells have the smaller x. Plans
    // are made anew for every check, so a chance changed after the start must take effect at once.
    EXPECT_EQ(m.findPlanCast(f.heroCast("sod.spell.massWeakness", {7, 5})).targets[1].successChance, BonusRatio(1, 4));
    EXPECT_EQ(m.findPlanCast(f.heroCast("sod.spell.frostRing", {7, 5})).targets[1].successChance, BonusRatio(1, 4));
    f.stack(Side::Attacker, 1).current.magicOppSuccessChance = BonusRatio(1, 4);
    // Index 1 is now the attacker's pikeman, after the crusader on (0, 0). Its own chance of 1/4
    // must not reach the plan of a good spell.
    EXPECT_EQ(m.findPlanCast(f.heroCast("sod.spell.massBless", {7, 5})).targets[1].successChance, BonusRatio(1, 1));
}

// The hero's increase for the spell's school and the stack's reductions multiply into one factor,
// which is applied to the base damage. The plan also keeps that factor, so both the factor and the
// rounded result can be checked.
TEST(BattleCastTargets, OffensiveDamageWithIncreaseAndReduction)
{
    CastFixture f;
    f.setCaster(Side::Attacker, {"sod.spell.fireball"});
    f.setStacks(Side::Attacker, {{"sod.unit.crusader", 1}});
    f.setStacks(Side::Defender, {{"sod.unit.halberdier", 5}});
    f.prepare();
    // Set between prepare() and build(), like other estimated values of the hero in these tests.
    // The huge air value would show at once if increases of different schools were mixed.
    f.attAdv.hero.estimated.magicIncrease.fire = BonusRatio(1, 2);
    f.attAdv.hero.estimated.magicIncrease.air  = BonusRatio(5, 1); // another school adds nothing
    BattleManager& m                           = f.build();
    f.put(Side::Defender, 0, {10, 5});
    m.start();
    BattleStack& halberdier = f.stack(Side::Defender, 0);

    // Base 10 + 10 x 1 = 20; +1/2 from the hero; halved by the stack's fire reduction.
    halberdier.current.magicReduce.fire = BonusRatio(1, 2);
    // The factor is (1 + 1/2) x 1/2 = 3/4, and 20 x 3/4 = 15. Five halberdiers of 10 have 50
    // health; 35 are left, which is four creatures with 5 on the top one, so one has died.
    auto plan                           = m.findPlanCast(f.heroCast("sod.spell.fireball", {10, 5}));
    ASSERT_EQ(plan.targets.size(), 1u);
    EXPECT_EQ(plan.targets[0].loss, (DamageResult::Loss{15, 1, 4, 5, false}));
    EXPECT_EQ(plan.targets[0].damageFactor, BonusRatio(3, 4));
    EXPECT_EQ(plan.totalDamage, 15);
    EXPECT_EQ(plan.totalDeaths, 1);
    EXPECT_EQ(plan.cast.sp, 1);
    EXPECT_EQ(plan.cast.level, 0);
    EXPECT_EQ(plan.cast.heroSpecLevel, 1); // the hero's own spell: the hero's level

    // A full reduction still leaves one point.
    halberdier.current.magicReduce.all = BonusRatio(0, 1);
    // The reduction is a multiplier, so 0/1 takes everything away. The minimum of one point
    // applies to the damage and not to the factor, which stays 0/1 in the plan.
    plan                               = m.findPlanCast(f.heroCast("sod.spell.fireball", {10, 5}));
    ASSERT_EQ(plan.targets.size(), 1u);
    EXPECT_EQ(plan.targets[0].loss.damageTotal, 1);
    EXPECT_EQ(plan.targets[0].loss.deaths, 0);
    EXPECT_EQ(plan.targets[0].damageFactor, BonusRatio(0, 1));
}

// Both calculations work on the stack's total health: full creatures below the top one, plus the
// top one's health. Raising is a loss with negative signs, so damage and deaths come out below
// zero.
TEST(BattleCastTargets, LossesOfDamageAndRaising)
{
    CastFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.halberdier", 5}});
    f.setStacks(Side::Defender, {{"sod.unit.pikeman", 1}});
    BattleManager& m     = f.make();
    BattleStack&   stack = f.stack(Side::Attacker, 0); // 10 health each, 5 at the start

    struct Case {
        int32_t            count;
        int32_t            health;
        // Selects the function under test; the amount is positive in either case, and the sign
        // appears only in the result.
        bool               rising;
        int                amount;
        DamageResult::Loss expected;
    };
    // Raising 3 creatures with 4 on top starts from 2 x 10 + 4 = 24 health. Adding 25 gives 49,
    // five creatures with 9 on top. Adding 100 stops at the starting five with full health, yet
    // the reported amount stays -100. Adding 5 gives 29, still three creatures. From an empty
    // stack 15 gives two creatures with 5 on top.
    const std::vector<Case> cases{
        {5, 10, false, 15, {15, 1, 4, 5, false}}, {5, 4, false, 4, {4, 1, 4, 10, false}},
        {2, 10, false, 80, {80, 2, 0, 10, false}},                                             // not capped by the stack's health
        {3, 4, true, 25, {-25, -2, 5, 9, false}}, {3, 4, true, 100, {-100, -2, 5, 10, false}}, // never above the starting count
        {3, 4, true, 5, {-5, 0, 3, 9, false}},    // less than one creature raises none
        {0, 0, true, 15, {-15, -2, 2, 5, false}}, // no creatures left: from zero health
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.health << (c.rising ? " raised by " : " hit by ") << c.amount);
        // The stack is overwritten for every case, while its starting count of 5 stays and is the
        // limit for raising.
        stack.count  = c.count;
        stack.health = c.health;
        const auto loss =
            c.rising ? BattleManagerPeer::risingLoss(m, &stack, c.amount) : BattleManagerPeer::damageLoss(m, &stack, c.amount);
        if (c.expected.remainCount == 0) {
            // The top health of a destroyed stack is not used.
            EXPECT_EQ(loss.damageTotal, c.expected.damageTotal);
            EXPECT_EQ(loss.deaths, c.expected.deaths);
            EXPECT_EQ(loss.remainCount, 0);
        } else {
            EXPECT_EQ(loss, c.expected);
        }
    }
}

// A target for raising must be an own stack with losses, and the healing must bring back at least
// one creature. Otherwise the plan is invalid, even though some health could have been restored.
TEST(BattleCastTargets, RisingNeedsOneWholeCreature)
{
    CastFixture f;
    f.setCaster(Side::Attacker, {"sod.spell.resurrection"});
    f.setStacks(
        Side::Attacker, {{"sod.unit.crusader", 1}, {"sod.unit.pikeman", 10}, {"sod.unit.peasant", 4}, {"sod.unit.angel", 2}});
    f.setStacks(Side::Defender, {{"sod.unit.pikeman", 10}});
    f.prepare();
    BattleManager& m       = f.build();
    BattleStack&   pikeman = f.put(Side::Attacker, 1, {3, 1});
    BattleStack&   peasant = f.put(Side::Attacker, 2, {3, 3});
    BattleStack&   angel   = f.put(Side::Attacker, 3, {3, 5});
    f.put(Side::Defender, 0, {10, 5});
    // Losses are written straight into the stacks before the start. The counts given to setStacks
    // remain the starting counts, so up to five pikemen, four peasants and one angel can come
    // back.
    pikeman.count  = 5;
    peasant.count  = 0;
    peasant.health = 0;
    angel.count    = 1;
    angel.health   = 100;
    m.start();

    // Healing 40 + 50 = 90.
    auto plan = m.findPlanCast(f.heroCast("sod.spell.resurrection", {3, 1}));
    ASSERT_TRUE(plan.isValid);
    // Five pikemen hold 50 health, and 50 + 90 = 140 is more than ten can hold. The result stops
    // at ten full creatures, but the damage stays at the whole -90 and not at the 50 points that
    // were really missing.
    EXPECT_EQ(plan.targets[0].loss, (DamageResult::Loss{-90, -5, 10, 10, false}));
    EXPECT_EQ(plan.totalDamage, -90);
    EXPECT_EQ(plan.totalDeaths, -5);

    plan = m.findPlanCast(f.heroCast("sod.spell.resurrection", {3, 3})); // a dead stack is found
    ASSERT_TRUE(plan.isValid);
    EXPECT_EQ(plan.targets[0].stack, &peasant);
    // All four peasants return with one health each. Again the limit is the starting count, and
    // the rest of the 90 points is lost without changing the reported amount.
    EXPECT_EQ(plan.targets[0].loss, (DamageResult::Loss{-90, -4, 4, 1, false}));

    // 90 is less than one angel, wounded or not; an enemy and a full stack are no targets.
    EXPECT_FALSE(m.findPlanCast(f.heroCast("sod.spell.resurrection", {3, 5})).isValid);
    EXPECT_FALSE(m.findPlanCast(f.heroCast("sod.spell.resurrection", {10, 5})).isValid);
    EXPECT_FALSE(m.findPlanCast(f.heroCast("sod.spell.resurrection", f.stack(Side::Attacker, 0).pos.getMainPos())).isValid);

    // Carries out the plan checked above: the dead stack gets the count and top health that the
    // plan promised. The remaining lines check the stack itself, not the plan.
    ASSERT_TRUE(m.doCast(f.heroCast("sod.spell.resurrection", {3, 3})));
    EXPECT_EQ(peasant.count, 4);
    EXPECT_EQ(peasant.health, 1);
    EXPECT_TRUE(std::find(m.getAllStacks(true).begin(), m.getAllStacks(true).end(), &peasant) != m.getAllStacks(true).end());
}

// ---------------------------------------------------------------------------------------------
// Resistance

TEST(BattleCastResist, ChanceFloorOfOneInAHundred)
{
    struct Case {
        BonusRatio               chance;
        std::deque<uint64_t>     script;
        bool                     resisted;
        std::vector<std::string> calls;
    };
    // Chances below 1/100, zero included, are raised to 1/100, so the roll is over 0 to 99, and a
    // roll of 0 lets the spell through while 1 is resisted. A chance of 1/2 rolls over 0 to 1. A
    // chance of 1/1 takes no roll at all, so it must not use up a random number.
    const std::vector<Case> cases{
        {BonusRatio(1, 200), {0}, false, {"genSmall 99"}},
        {BonusRatio(1, 200), {1}, true, {"genSmall 99"}},
        {BonusRatio(0, 1), {0}, false, {"genSmall 99"}},
        {BonusRatio(1, 2), {1}, true, {"genSmall 1"}},
        {BonusRatio(1, 1), {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chance.num() << "/" << c.chance.denom());
        CastFixture f;
        f.setStacks(Side::Attacker, {{"sod.unit.crusader", 1}});
        f.setStacks(Side::Defender, {{"sod.unit.peasant", 1}});
        BattleManager& m   = f.make();
        f.scripted->script = c.script;
        EXPECT_EQ(BattleManagerPeer::checkResist(m, c.chance), c.resisted);
        // The whole list is compared, so an extra roll fails the test as much as a wrong limit
        // does.
        EXPECT_EQ(f.scripted->calls, c.calls);
    }
}

// The fireball at a lone halberdier whose chance is 1/200: the roll at the floor decides.
TEST(BattleCastResist, ResistedTargetIsReportedAndLeftAlone)
{
    for (const bool resisted : {true, false}) {
        SCOPED_TRACE(resisted ? "resisted" : "taken");
        CastFixture f;
        f.setCaster(Side::Attacker, {"sod.spell.fireball"}, 50);
        f.setStacks(Side::Attacker, {{"sod.unit.crusader", 1}});
        f.setStacks(Side::Defender, {{"sod.unit.halberdier", 5}, {"sod.unit.peasant", 1}});
        f.prepare();
        BattleManager& m          = f.build();
        BattleStack&   halberdier = f.put(Side::Defender, 0, {10, 5});
        m.start();
        // Changed after the start on the stack's current values, which is where the cast reads the
        // chance from. At 1/200 it falls under the floor, so the scripted roll is out of 100.
        halberdier.current.magicOppSuccessChance = BonusRatio(1, 200);
        // The fireball is the hero's only spell, so it is at index 0. The cost is read here and
        // not written as a number, as it is only needed for the comparison of mana.
        const int32_t cost                       = f.att->hero.castableSpells.at(0).manaCost;

        NotifyRecorder recorder;
        m.addNotify(&recorder);
        f.scripted->script = {resisted ? 1u : 0u};
        // Forgets any rolls made up to this point, so that the list holds those of the cast alone.
        f.scripted->calls.clear();
        ASSERT_TRUE(m.doCast(f.heroCast("sod.spell.fireball", {10, 5})));

        EXPECT_EQ(f.scripted->calls, std::vector<std::string>{"genSmall 99"});
        // Resistance does not refund the cast: the mana is spent and the hero's cast for the round
        // is used in both runs.
        EXPECT_EQ(f.att->hero.mana, 50 - cost);
        EXPECT_TRUE(f.att->hero.hasCastThisRound);
        if (resisted) {
            // When the only target resists, it is reported by its own event and no cast event
            // follows. The state change and the return of control come as for any other cast.
            EXPECT_EQ(recorder.events,
                (std::vector<std::string>{"onControlAvailableChanged 0", "onStackUnderEffect sod.unit.halberdier 4",
                    "onStateChanged", "onControlAvailableChanged 1"}));
            EXPECT_EQ(halberdier.count, 5);
        } else {
            EXPECT_EQ(recorder.events,
                (std::vector<std::string>{"onControlAvailableChanged 0", "onCast sod.spell.fireball sod.unit.halberdier",
                    "onStateChanged", "onControlAvailableChanged 1"}));
            EXPECT_EQ(halberdier.count, 3); // 20 points on 5 x 10
            EXPECT_EQ(halberdier.health, 10);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Casting

namespace {

// Listens to the cast notifications with their records.
struct CastRecorder : NotifyRecorder {
    // One entry for every cast and every summon, in the order they happen.
    std::vector<Caster>        casters;
    // Filled by casts only. After a summon the entries no longer line up with those of the
    // casters, so equal indices may be compared only in tests without summons.
    std::vector<AffectedMagic> affected;

    void onCast(const Caster& caster, const AffectedMagic& record, LibrarySpellConstPtr spell) override
    {
        // The base class writes the text events. Without this call the event list would lack the
        // cast, and the checks on the order of events would fail.
        NotifyRecorder::onCast(caster, record, spell);
        casters.push_back(caster);
        affected.push_back(record);
    }
    void onSummon(const Caster& caster, LibrarySpellConstPtr spell, const BattleStack* stack) override
    {
        NotifyRecorder::onSummon(caster, spell, stack);
        casters.push_back(caster);
    }
};

}

// A hero's spell costs mana and the hero's one cast of the round, but not the turn of the acting
// stack. The test follows one spell through the effects on stacks, the record sent to listeners
// and the order of events.
TEST(BattleCastDo, HeroCastKeepsTheTurn)
{
    CastFixture f;
    f.setCaster(Side::Attacker, {"sod.spell.massBless"}, 30, 2);
    f.setStacks(Side::Attacker, {{"sod.unit.crusader", 1}, {"sod.unit.archer", 2}});
    f.setStacks(Side::Defender, {{"sod.unit.halberdier", 5}});
    f.prepare();
    // Written before build(), so that the duration of effects takes it in: power 2 and one extra
    // round make three rounds.
    f.attAdv.hero.estimated.extraRounds = 1;
    BattleManager& m                    = f.build();
    m.start();
    BattleStack& crusader = f.stack(Side::Attacker, 0);
    ASSERT_EQ(m.getActiveStack(), &crusader);

    CastRecorder recorder;
    m.addNotify(&recorder);
    ASSERT_TRUE(m.doCast(f.heroCast("sod.spell.massBless", {7, 5})));

    EXPECT_EQ(m.getActiveStack(), &crusader);
    EXPECT_FALSE(crusader.hasMoved);
    EXPECT_EQ(f.att->hero.mana, 30 - 12);
    EXPECT_TRUE(f.att->hero.hasCastThisRound);
    // Both own stacks get the effect, although the target cell (7, 5) is not theirs, as this spell
    // works over the whole field.
    for (size_t i = 0; i < 2; ++i) {
        const BattleStack& own = f.stack(Side::Attacker, i);
        ASSERT_EQ(own.appliedEffects.size(), 1u);
        EXPECT_EQ(own.appliedEffects[0].params.spell, f.spell("sod.spell.massBless"));
        EXPECT_EQ(own.appliedEffects[0].params.sp, 2);
        EXPECT_EQ(own.appliedEffects[0].roundsLeft, 3); // spell power and the extra round
    }
    // Compared with the value at the start and not with a fixed number, so the test holds whatever
    // the unit's base attack is.
    EXPECT_EQ(crusader.current.primary.ad.attack, crusader.estimatedOnStart.primary.ad.attack + 1);
    EXPECT_TRUE(f.stack(Side::Defender, 0).appliedEffects.empty());

    // One record covers the whole cast with its two targets; there is no separate notification for
    // each stack.
    ASSERT_EQ(recorder.affected.size(), 1u);
    EXPECT_EQ(recorder.casters[0].hero, &f.att->hero);
    EXPECT_EQ(recorder.casters[0].stack, nullptr);
    EXPECT_EQ(recorder.affected[0].mainPosition, BattlePosition(7, 5));
    EXPECT_EQ(recorder.affected[0].area.size(), 15u * 11u);
    // Listeners get the cells in ascending order, and the size of 15 x 11 shows that the area
    // covers every cell, not just those with targets.
    EXPECT_TRUE(std::is_sorted(recorder.affected[0].area.begin(), recorder.affected[0].area.end()));
    ASSERT_EQ(recorder.affected[0].targets.size(), 2u);
    // A spell that only gives an effect has an empty loss: no damage, no deaths.
    EXPECT_EQ(recorder.affected[0].targets[0].loss, DamageResult::Loss{});
    // Control is taken away first and given back last, so a listener sees the cast and the new
    // state while no command can be given.
    EXPECT_EQ(recorder.events,
        (std::vector<std::string>{"onControlAvailableChanged 0", "onCast sod.spell.massBless sod.unit.crusader sod.unit.archer",
            "onStateChanged", "onControlAvailableChanged 1"}));

    // The same stack goes on acting.
    EXPECT_TRUE(m.doGuard());
    EXPECT_NE(m.getActiveStack(), &crusader);
}

// A stack's own cast uses up its turn, unlike the hero's. Power and level come from the stack, and
// the caster in the record is the stack with no hero.
TEST(BattleCastDo, UnitCastEndsTheTurn)
{
    CastFixture f;
    f.setStacks(Side::Attacker, {{"sod.unit.shaman", 3}});
    f.setStacks(Side::Defender, {{"sod.unit.pikeman", 5}});
    BattleManager& m = f.make();
    m.start();
    BattleStack& shaman  = f.stack(Side::Attacker, 0);
    BattleStack& pikeman = f.stack(Side::Defender, 0);
    ASSERT_EQ(m.getActiveStack(), &shaman);
    ASSERT_TRUE(m.getAvailableActions().cast);

    // The spell stays null and the last flag asks for the acting stack's fixed cast, so the plan
    // itself must fill in the spell.
    const BattlePlanCastParams params{pikeman.pos.getMainPos(), nullptr, false, true};
    const BattlePlanCast       plan = m.findPlanCast(params);
    EXPECT_TRUE(plan.isValid);
    EXPECT_EQ(plan.spell, f.spell("sod.spell.weakness"));
    EXPECT_EQ(plan.cast.sp, 2);
    EXPECT_EQ(plan.cast.level, 2);
    // The fixed cast is single-cell and bad: the own stack is no target.
    EXPECT_FALSE(m.findPlanCast({shaman.pos.getMainPos(), nullptr, false, true}).isValid);

    CastRecorder recorder;
    m.addNotify(&recorder);
    ASSERT_TRUE(m.doCast(params));
    // The pikeman is the only other stack, so the turn passes to it. From here on a unit cast
    // means a cast by the pikeman.
    EXPECT_EQ(m.getActiveStack(), &pikeman);
    EXPECT_TRUE(shaman.hasMoved);
    EXPECT_EQ(shaman.castsDone, 1);
    EXPECT_EQ(shaman.current.fixedCast.count, 1);
    ASSERT_EQ(pikeman.appliedEffects.size(), 1u);
    // The effect lasts two rounds, the same number as the power in the plan.
    EXPECT_EQ(pikeman.appliedEffects[0].roundsLeft, 2);
    ASSERT_EQ(recorder.casters.size(), 1u);
    EXPECT_EQ(recorder.casters[0].stack, &shaman);
    EXPECT_EQ(recorder.casters[0].hero, nullptr);
    // Index 0 is the event that takes control away, so the cast is the second one.
    EXPECT_EQ(recorder.events.at(1), "onCast sod.spell.weakness sod.unit.pikeman");

    // A stack without a fixed cast gets an empty plan.
    const BattlePlanCast none = m.findPlanCast({shaman.pos.getMainPos(), nullptr, false, true});
    // The pikeman is acting now and has no fixed cast. The plan then stays wholly empty, without
    // even the target cell, unlike a plan that fails for lack of targets and still names its
    // spell.
    EXPECT_FALSE(none.isValid);
    EXPECT_TRUE(none.target.isUnset());
    EXPECT_EQ(none.spell, nullptr);
}

namespace {

// Everything a refused command must leave as it was.
struct Snapshot {
    // One entry for each stack, in the order of the battle's list: count, top health, moved flag,
    // casts done, number of effects and main cell. The dead are included, so a stack that is lost,
    // added or reordered shows up as a difference.
    std::vector<std::tuple<int32_t, int32_t, bool, int32_t, size_t, BattlePosition>> stacks;
    int32_t                                                                          mana     = 0;
    bool                                                                             hasCast  = false;
    const BattleStack*                                                               active   = nullptr;
    bool                                                                             finished = false;
    size_t                                                                           summoned = 0;

    // Copies the values, so a snapshot stays as it was while the battle goes on. It reads the
    // attacker's hero and summons only, so tests that compare snapshots let the attacker cast.
    static Snapshot of(CastFixture& f, const BattleManager& m)
    {
        Snapshot s;
        for (const BattleStack* stack : m.getAllStacks(false))
            s.stacks.emplace_back(stack->count, stack->health, stack->hasMoved, stack->castsDone, stack->appliedEffects.size(),
                stack->pos.getMainPos());
        s.mana     = f.att->hero.mana;
        s.hasCast  = f.att->hero.hasCastThisRound;
        s.active   = m.getActiveStack();
        s.finished = m.isFinished();
        // Adds the battle's summoned stacks to those of the adventure squad, so a refused summon
        // that left an entry in either list would change the sum.
        s.summoned = f.att->summoned.size() + f.attAdv.squad.summonedStacks.size();
        return s;
    }
    // Compares member by member. The active stack is compared by address, so both snapshots must
    // come from the same battle.
    bool operator==(const Snapshot&) const = default;
};

}

// A refused command changes no state, sends no event and draws no random number. The snapshot
// covers the state; events and rolls are checked beside it.
TEST(BattleCastDo, InvalidCommandsAreRefusedWithoutTrace)
{
    CastFixture f;
    // With 14 mana the bless is affordable and the fireball is not. Cases that use the bless
    // therefore fail for the reason in their name and not for lack of mana.
    f.setCaster(Side::Attacker, {"sod.spell.massBless", "sod.spell.fireball"}, 14); // 12 and 15 mana
    f.setStacks(Side::Attacker, {{"sod.unit.crusader", 1}});
    f.setStacks(Side::Defender, {{"sod.unit.halberdier", 5}});
    f.prepare();
    BattleManager& m = f.build();
    f.put(Side::Attacker, 0, {0, 5});

    CastRecorder recorder;
    m.addNotify(&recorder);
    const BattlePlanCastParams bless = f.heroCast("sod.spell.massBless", {7, 5});
    EXPECT_FALSE(m.doCast(bless)) << "before the battle starts";
    m.start();
    // The recorder was added before the start, so its events from starting the battle must go
    // before the list can be expected to stay empty.
    recorder.events.clear();

    const Snapshot before = Snapshot::of(f, m);
    f.scripted->calls.clear();

    struct Case {
        const char*          name;
        BattlePlanCastParams params;
    };
    // In the cases written out by hand the two flags select the caster: first the hero, then the
    // acting stack. With neither set there is nobody to cast.
    const std::vector<Case> cases{
        {"off the field", f.heroCast("sod.spell.massBless", {15, 5})},
        {"negative cell", f.heroCast("sod.spell.massBless", {-1, 5})},
        {"unset cell", f.heroCast("sod.spell.massBless", {})},
        {"unset spell", {{7, 5}, nullptr, true, false}},
        {"not in the book", f.heroCast("sod.spell.haste", {7, 5})},
        {"too dear", f.heroCast("sod.spell.fireball", {10, 5})},
        {"no caster", {{7, 5}, f.spell("sod.spell.massBless"), false, false}},
        {"no fixed cast", {{7, 5}, f.spell("sod.spell.massBless"), false, true}},
        {"no target", f.heroCast("sod.spell.fireball", {3, 9})},
    };
    // All cases share one battle. This works because each refusal must leave the state equal to
    // the first snapshot, which is then the starting point of the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m.doCast(c.params));
        EXPECT_FALSE(m.findPlanCast(c.params).isValid);
        EXPECT_EQ(Snapshot::of(f, m), before);
        EXPECT_TRUE(recorder.events.empty());
        // A roll made for a refused command would shift every later random result of the battle,
        // even with the visible state unchanged.
        EXPECT_TRUE(f.scripted->calls.empty());
    }

    // A hero without a spell book does not cast what it knows.
    f.attAdv.hero.hasSpellBook = false;
    // The same command was valid but for the missing book, and the snapshot does not record the
    // book, so it can still be compared with the first one.
    EXPECT_FALSE(m.doCast(bless));
    EXPECT_EQ(Snapshot::of(f, m), before);
    f.attAdv.hero.hasSpellBook = true;

    // Once per round, with mana enough for two.
    f.att->hero.mana = 100;
    ASSERT_TRUE(m.doCast(bless));
    recorder.events.clear();
    // A new snapshot is needed, as the successful cast has changed mana and effects. After it 100
    // - 12 = 88 mana are left, so the second refusal can come only from the limit of one cast per
    // round.
    const Snapshot afterCast = Snapshot::of(f, m);
    EXPECT_FALSE(m.doCast(bless));
    EXPECT_EQ(Snapshot::of(f, m), afterCast);
    EXPECT_TRUE(recorder.events.empty());
}

TEST(BattleCastDo, SummonWithoutRoomIsRefused)
{
    CastFixture f;
    f.setCaster(Side::Attacker, {"sod.spell.summonGriffins"});
    f.setStacks(Side::Attacker, {{"sod.unit.crusader", 1}});
    f.setStacks(Side::Defender, {{"sod.unit.halberdier", 5}});
    // Fills columns 0 to 6, the whole range in which the attacker's summons are placed. Columns
    // from 7 on stay free, and the crusader is moved to (8, 5), yet the summon must not move
    // there.
    for (int32_t y = 0; y < 11; ++y) {
        for (int32_t x = 0; x < 7; ++x)
            f.preset.obstacles.push_back({x, y});
    }
    f.prepare();
    BattleManager& m = f.build();
    f.put(Side::Attacker, 0, {8, 5});
    m.start();

    const BattlePlanCastParams params = f.heroCast("sod.spell.summonGriffins", {7, 5});
    EXPECT_FALSE(m.findPlanCast(params).isValid);
    const Snapshot before = Snapshot::of(f, m);
    EXPECT_FALSE(m.doCast(params));
    EXPECT_EQ(Snapshot::of(f, m), before);
    // The list with the dead included still holds the two starting stacks, so no third one was
    // created and left behind.
    EXPECT_EQ(m.getAllStacks(false).size(), 2u);
}

TEST(BattleCastDo, FinishedBattleTakesNoCast)
{
    CastFixture f;
    f.setCaster(Side::Attacker, {"sod.spell.fireball", "sod.spell.massBless"});
    f.setStacks(Side::Attacker, {{"sod.unit.crusader", 1}});
    f.setStacks(Side::Defender, {{"sod.unit.peasant", 3}});
    f.prepare();
    BattleManager& m = f.build();
    f.put(Side::Defender, 0, {10, 5});
    m.start();

    CastRecorder recorder;
    m.addNotify(&recorder);
    // The base damage of 20 is more than the three peasants can take, so the spell destroys the
    // last enemy stack and ends the battle within the cast.
    ASSERT_TRUE(m.doCast(f.heroCast("sod.spell.fireball", {10, 5})));
    EXPECT_EQ(f.stack(Side::Defender, 0).count, 0);
    EXPECT_TRUE(m.isFinished());
    // After the end, control is not given back: the closing event with 1 that follows other casts
    // must not come.
    EXPECT_EQ(recorder.events.back(), "onControlAvailableChanged 0");
    EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "onBattleFinished 0"), recorder.events.end());

    recorder.events.clear();
    // The first cast set this flag. It is cleared so that the limit of one cast per round cannot
    // be the cause of the refusal, and the finished battle must be.
    f.att->hero.hasCastThisRound = false;
    const Snapshot before        = Snapshot::of(f, m);
    EXPECT_FALSE(m.doCast(f.heroCast("sod.spell.massBless", {0, 5})));
    EXPECT_EQ(Snapshot::of(f, m), before);
    EXPECT_TRUE(recorder.events.empty());
}

// ---------------------------------------------------------------------------------------------
// Summoning

TEST(BattleCastSummon, AttackerSummonJoinsTheBattle)
{
    CastFixture f;
    f.setCaster(Side::Attacker, {"sod.spell.summonGriffins"}, 50, 2);
    f.setStacks(Side::Attacker, {{"sod.unit.crusader", 1}});
    f.setStacks(Side::Defender, {{"sod.unit.halberdier", 5}});
    f.prepare();
    BattleManager& m = f.build();
    f.put(Side::Attacker, 0, {0, 5});
    m.start();
    BattleStack& crusader = f.stack(Side::Attacker, 0);

    const BattlePlanCastParams params = f.heroCast("sod.spell.summonGriffins", {7, 5});
    const BattlePlanCast       plan   = m.findPlanCast(params);
    ASSERT_TRUE(plan.isValid);
    // Power 2 gives 2 x 2 = 4 griffins.
    EXPECT_EQ(plan.summonCount, 4); // two per spell power
    EXPECT_TRUE(plan.targets.empty());
    // The spell ignores the chosen cell (7, 5) and offers the free cells of the summon column. Ten
    // of the eleven are left, as the crusader stands on (0, 5).
    EXPECT_EQ(plan.area, column(0, 11, {{0, 5}}));

    CastRecorder recorder;
    m.addNotify(&recorder);
    // The roll is an index into the free cells in ascending order: 0 is (0, 0), 1 is (0, 1) and 2
    // is (0, 2). The limit of the roll is the last index, 10 - 1 = 9.
    f.scripted->script = {2}; // the third free cell: (0, 2)
    f.scripted->calls.clear();
    ASSERT_TRUE(m.doCast(params));
    EXPECT_EQ(f.scripted->calls, std::vector<std::string>{"gen 9"});

    const auto all = m.getAllStacks(false);
    ASSERT_EQ(all.size(), 3u);
    ASSERT_EQ(f.att->summoned.size(), 1u);
    ASSERT_EQ(f.attAdv.squad.summonedStacks.size(), 1u);
    // A summon exists twice: as a battle stack owned by the side and as an adventure stack in the
    // squad. The battle's list points to the first, and the first points to the second, so both
    // containers must keep their elements in place while the battle uses them.
    const BattleStack& griffin = f.att->summoned.front();
    EXPECT_EQ(all.back(), &griffin);
    EXPECT_EQ(griffin.adventure, &f.attAdv.squad.summonedStacks.front());
    EXPECT_EQ(griffin.library, f.unit("sod.unit.griffin"));
    EXPECT_EQ(griffin.count, 4);
    EXPECT_EQ(griffin.health, 25);
    EXPECT_EQ(griffin.side, Side::Attacker);
    EXPECT_EQ(griffin.hero, &f.att->hero);
    EXPECT_EQ(griffin.pos.getMainPos(), BattlePosition(0, 2));
    // The second cell lies towards the enemy, and the stack faces right. This is why a place is
    // offered only if the neighbouring cell is free too.
    EXPECT_EQ(griffin.pos.getSecondaryPos(), BattlePosition(1, 2));
    EXPECT_EQ(griffin.pos.getSight(), BattlePositionExtended::Sight::tr);
    EXPECT_EQ(griffin.current.primary.speed, 6);
    const auto alive = m.getAllStacks(true);
    EXPECT_NE(std::find(alive.begin(), alive.end(), &griffin), alive.end());

    // A summon has its own event in the place of the cast event; the other events are the same as
    // for any hero's cast.
    EXPECT_EQ(recorder.events,
        (std::vector<std::string>{"onControlAvailableChanged 0", "onSummon sod.spell.summonGriffins sod.unit.griffin",
            "onStateChanged", "onControlAvailableChanged 1"}));
    ASSERT_EQ(recorder.casters.size(), 1u);
    EXPECT_EQ(recorder.casters[0].hero, &f.att->hero);
    // Summoning is a hero's cast as well, so the crusader keeps its turn.
    EXPECT_EQ(m.getActiveStack(), &crusader);
}

// The defender's summon stands in the right-most column where a two-cell stack fits and takes the
// attacker's modifiers on enemies: a wraith takes one morale point.
TEST(BattleCastSummon, DefenderSummonTakesTheOpponentsModifiers)
{
    // Runs the same battle with a different attacking unit and returns the morale of the summoned
    // griffin. The result means something only beside that of another run.
    auto summonedMorale = [](const std::string& attackerUnit) {
        CastFixture f;
        f.setCaster(Side::Defender, {"sod.spell.summonGriffins"});
        f.setStacks(Side::Attacker, {{attackerUnit, 1}});
        f.setStacks(Side::Defender, {{"sod.unit.angel", 1}, {"sod.unit.halberdier", 1}});
        f.prepare();
        BattleManager& m = f.build();
        f.put(Side::Attacker, 0, {3, 3});
        f.put(Side::Defender, 0, {14, 5});
        f.put(Side::Defender, 1, {13, 7});
        m.start();
        // The angel acts first, so the cast is made while it is the defender's turn.
        EXPECT_EQ(m.getActiveStack(), &f.stack(Side::Defender, 0));

        const BattlePlanCastParams params = f.heroCast("sod.spell.summonGriffins", {7, 5});
        // (14, 5) is taken by the angel. (14, 7) is free, but the halberdier on (13, 7) stands
        // where the griffin's second cell would be.
        EXPECT_EQ(m.findPlanCast(params).area, column(14, 11, {{14, 5}, {14, 7}}));
        f.scripted->script = {0};
        EXPECT_TRUE(m.doCast(params));
        // The lambda returns a value, and the ASSERT macros of GoogleTest can be used only in
        // functions that return void, so the checks here are EXPECT.
        EXPECT_EQ(f.def->summoned.size(), 1u);
        const BattleStack& griffin = f.def->summoned.front();
        EXPECT_EQ(griffin.side, Side::Defender);
        // Roll 0 takes the first free cell of the column. Everything is mirrored for the defender:
        // the second cell is at x - 1 and the stack faces left.
        EXPECT_EQ(griffin.pos.getMainPos(), BattlePosition(14, 0));
        EXPECT_EQ(griffin.pos.getSecondaryPos(), BattlePosition(13, 0));
        EXPECT_EQ(griffin.pos.getSight(), BattlePositionExtended::Sight::tl);
        return griffin.current.rng.morale;
    };
    // The troll run is the reference. Taking the difference leaves out whatever morale the griffin
    // has for other reasons, so only the wraith's effect of one point is measured.
    EXPECT_EQ(summonedMorale("sod.unit.wraith"), summonedMorale("sod.unit.troll") - 1);
}
