/*
 * Builds small armies out of a fixture world, runs AdventureEstimation over them and checks the
 * estimates it writes back into the hero, the squad and the stacks. Each test owns its
 * AdventureWorld and edits units, artifacts and limits through pointers before the calculation, so
 * changes never leak between tests. An army holds its own copy of the hero but only pointers to
 * units. After armyOf, hero changes must therefore go through army.hero, while an edit to a unit
 * reaches armies that already exist.
 */
#include "AdventureEstimationFixture.hpp"

#include "Values/RuleMapOps.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Zarovia::Core;
using Zarovia::Testing::AdventureWorld;
using Slot = ArtifactSlotType;
using NL   = LibraryUnit::Abilities::NonLivingType;

namespace {

// Stacks keep the order of the given units, ten creatures in each, so tests can find a unit's
// estimate by its position. Without a hero argument the army gets a default-constructed one.
AdventureArmy armyOf(std::vector<const LibraryUnit*> units, const AdventureHero& hero = {})
{
    AdventureArmy army;
    army.hero = hero;
    for (const LibraryUnit* unit : units)
        army.squad.stacks.emplace_back(unit, 10);
    return army;
}

} // namespace

// With n factions the expected bonus is 2 - n and extraFactions is n - 1, so three factions give
// -1 and 2. An empty squad gives 2 and 0, which means extraFactions must not drop to -1.
TEST(AdventureArmyEstimation, FactionsMorale)
{
    AdventureWorld world;
    auto*          c        = world.unit("c", &world.castle);
    auto*          c2       = world.unit("c2", &world.castle);
    auto*          t        = world.unit("t", &world.tower);
    auto*          d        = world.unit("d", &world.dungeon);
    auto*          n        = world.unit("n", &world.necro);
    auto*          alliance = world.artifact("alliance", Slot::Neck);
    // Marking the artifact changes nothing by itself; it counts in the cases where the hero wears
    // it.
    alliance->special       = LibraryArtifact::Special::FactionsAlliance;

    struct Case {
        std::vector<const LibraryUnit*> units;
        bool                            withAlliance;
        int32_t                         factionsBonus;
        int32_t                         extraFactions;
    };
    // The alliance lowers castle, tower and dungeon from three factions to two, turning -1 into 0.
    // Dungeon with necro still counts as two, so the artifact must not simply take one faction off
    // any mix.
    const std::vector<Case> cases{
        {{c, c2}, false, 1, 0},
        {{c, t}, false, 0, 1},
        {{c, t, d}, false, -1, 2},
        {{c, t, d}, true, 0, 1},
        {{d, n}, true, 0, 1},
        {{}, false, 2, 0},
    };
    for (const Case& k : cases) {
        AdventureHero hero;
        if (k.withAlliance) {
            hero                         = world.hero();
            hero.artifactsOn[Slot::Neck] = alliance;
        }
        AdventureArmy army = armyOf(k.units, hero);
        AdventureEstimation(&world.db).calculateArmy(army, nullptr);
        const auto& q = army.squad.estimated;
        EXPECT_EQ(q.moraleDetails.factionsBonus, k.factionsBonus) << k.units.size() << k.withAlliance;
        EXPECT_EQ(q.moraleDetails.extraFactions, k.extraFactions) << k.units.size() << k.withAlliance;
        // Neither the units nor the hero add morale here, so the total has to equal the faction
        // bonus, for the squad and for its stacks alike.
        EXPECT_EQ(q.rngParams.morale, k.factionsBonus) << k.units.size() << k.withAlliance;
        for (const AdventureStack& stack : army.squad.stacks)
            EXPECT_EQ(stack.estimated.rngParams.morale, k.factionsBonus);
    }
}

// A stack without a unit must be passed over rather than dereferenced. With no usable stack both
// speeds are 0, and the hero still gets 1300 points, the same amount MovePoints expects for speed
// 0.
TEST(AdventureArmyEstimation, EmptySquadMovesSlowest)
{
    AdventureWorld world;
    AdventureArmy  army = armyOf({}, world.hero());
    army.squad.stacks.emplace_back(nullptr, 5); // not valid
    AdventureEstimation(&world.db).calculateArmy(army, nullptr);
    EXPECT_EQ(army.squad.estimated.armySpeed, 0);
    EXPECT_EQ(army.squad.estimated.maxBattleSpeed, 0);
    EXPECT_EQ(army.hero.estimated.nextDayMovePoints, 1300);
    EXPECT_EQ(army.hero.movePointsRemain, 1300);
    EXPECT_EQ(army.hero.mana, 10);
    EXPECT_FALSE(army.hero.newBornHero);
}

// Squad morale is 1 for a single faction, plus 2 from the living unit's squad bonus, minus 1 for
// the undead, giving 2. The four stacks then take that value differently according to their kind.
TEST(AdventureArmyEstimation, UndeadAndUnaffectedStacks)
{
    AdventureWorld world;
    auto*          living               = world.unit("living", &world.necro);
    auto*          undead               = world.unit("undead", &world.necro);
    undead->abilities.type              = LibraryUnit::Abilities::Type::NonLiving;
    undead->abilities.nonLivingType     = NL::Undead;
    auto* golem                         = world.unit("golem", &world.necro);
    golem->abilities.type               = LibraryUnit::Abilities::Type::NonLiving;
    golem->abilities.nonLivingType      = NL::Golem;
    // The golem ends at 1 instead of the squad's 2, which is this minimum and not the shared
    // morale.
    golem->abilities.minimalMoraleLevel = 1;
    auto* gargoyle                      = world.unit("gargoyle", &world.necro);
    gargoyle->abilities.type            = LibraryUnit::Abilities::Type::NonLiving;
    gargoyle->abilities.nonLivingType   = NL::Gargoyle;
    living->abilities.squadBonus.morale = 2;

    AdventureArmy army = armyOf({living, undead, golem, gargoyle});
    AdventureEstimation(&world.db).calculateArmy(army, nullptr);
    const auto& q = army.squad.estimated;
    EXPECT_EQ(q.moraleDetails.undead, -1);
    EXPECT_EQ(q.rngParams.morale, 1 + 2 - 1);
    const auto& s = army.squad.stacks;
    EXPECT_TRUE(s[0].estimated.hasMorale);
    EXPECT_EQ(s[0].estimated.rngParams.morale, 2);
    EXPECT_FALSE(s[1].estimated.hasMorale);
    EXPECT_EQ(s[1].estimated.rngParams.morale, 0);
    EXPECT_TRUE(s[1].estimated.moraleDetails.unaffected);
    EXPECT_EQ(s[2].estimated.rngParams.morale, 1);
    // Being non-living is not enough to lose morale: the gargoyle takes the full squad value of 2,
    // just like the living unit.
    EXPECT_TRUE(s[3].estimated.hasMorale);
    EXPECT_EQ(s[3].estimated.rngParams.morale, 2);
    EXPECT_EQ(s[3].estimated.moraleDetails.chance, BonusRatio(1, 12));
}

// A unit and its upgrade count as one line for the bonuses they share. Two luck multipliers of 2
// stay 2 instead of becoming 4, and incomes of 2 and 3 gold give 3, not 5. A bonus that just one
// of them has still counts.
TEST(AdventureArmyEstimation, UpgradeLinesAndWeekIncome)
{
    AdventureWorld world;
    auto*          base                                  = world.unit("base", &world.castle);
    auto*          upg                                   = world.unit("upg", &world.castle);
    // This link is what makes the two units one line.
    upg->baseUpgrade                                     = base;
    base->abilities.squadBonus.rngMult.luckPositive      = BonusRatio(2, 1);
    upg->abilities.squadBonus.rngMult.luckPositive       = BonusRatio(2, 1);
    base->abilities.opponentBonus.rngMult.moraleNegative = BonusRatio(3, 1);
    base->abilities.weekIncome.data                      = {{&world.gold, 2}};
    upg->abilities.weekIncome.data                       = {{&world.gold, 3}};
    upg->abilities.opponentBonus.luck                    = -1;
    upg->abilities.squadBonus.manaCost                   = -2;

    AdventureArmy army = armyOf({base, upg});
    AdventureEstimation(&world.db).calculateArmy(army, &world.snow);
    const auto& q = army.squad.estimated;
    EXPECT_EQ(q.rngMult.luckPositive, BonusRatio(2, 1));
    EXPECT_EQ(q.rngMultOpp.moraleNegative, BonusRatio(3, 1));
    // Opponent bonuses land in the separate Opp fields, apart from the squad's own values.
    EXPECT_EQ(q.rngParamsOpp.luck, -1);
    EXPECT_EQ(q.manaCost, -2);
    // Income does not scale with stack size: ten upgraded units still bring 3 gold.
    EXPECT_EQ(army.weekIncome.data, (ResourceMap{{&world.gold, 3}}));
}

TEST(AdventureArmyEstimation, HeroBonusesOnStacks)
{
    AdventureWorld world;
    auto*          machine                = world.unit("ballista", &world.castle);
    machine->primary.dmg                  = {2, 3};
    machine->bmArtifact                   = world.artifact("ballistaArt", Slot::BmShoot);
    machine->abilities.type               = LibraryUnit::Abilities::Type::Siege;
    auto* pike                            = world.unit("pike", &world.castle, 10, 4, 4);
    pike->abilities.magicOppSuccessChance = BonusRatio(1, 1);

    struct Case {
        BonusRatio resist;
        BonusRatio chance;
    };
    for (const Case& c : {Case{BonusRatio(1, 1), BonusRatio(1, 100)}, Case{BonusRatio(1, 2), BonusRatio(1, 2)}}) {
        // The denominator makes the artifact name differ between the two cases, which share one
        // world. The strings are rule lines that set the hero's bonuses.
        auto* amulet                 = world.artifact("amulet" + std::to_string(c.resist.denom()), Slot::Neck,
                            {"h.magicResistChance:set(" + std::to_string(c.resist.num()) + ", " + std::to_string(c.resist.denom()) + ")",
                                "h.unitLifeAbs = 3", "h.unitLife:set(1, 2)"});
        amulet->noPenalty            = {RangeAttackPenalty::Obstacle};
        AdventureHero hero           = world.hero();
        hero.primary.ad              = {4, 2};
        hero.artifactsOn[Slot::Neck] = amulet;
        AdventureArmy       army     = armyOf({machine, pike}, hero);
        AdventureEstimation estimation(&world.db);
        estimation.calculateArmy(army, &world.grass);
        const auto& m = army.squad.stacks[0].estimated;
        const auto& p = army.squad.stacks[1].estimated;
        // The machine's damage of 2 to 3 grows fivefold, which matches the hero's attack of 4 plus
        // one.
        EXPECT_EQ(m.primary.dmg, (DamageDesc{10, 15}));
        EXPECT_EQ(m.primary.maxHealth, 10 + 3); // not living: no ratio
        // The ratio comes before the flat bonus: 10 * 3/2 + 3 = 18, whereas adding 3 first would
        // give 19.5.
        EXPECT_EQ(p.primary.maxHealth, 15 + 3);
        // Half resistance halves the chance of 1. Full resistance leaves 1/100 rather than 0, so
        // the chance has a floor.
        EXPECT_EQ(p.magicOppSuccessChance, c.chance);
        EXPECT_EQ(p.primary.ad, (PrimaryAttackParams{4 + 1 + 4, 4 + 1 + 2})); // native terrain and hero
        EXPECT_EQ(p.primary.speed, 5);
        EXPECT_TRUE(p.noPenalty.contains(RangeAttackPenalty::Obstacle));

        // Losing the artifact removes its kind from the stack.
        army.hero.artifactsOn.erase(Slot::Neck);
        // The second run works on an army that already holds estimates, so it must rebuild them;
        // merging into the old set would keep Obstacle alive.
        estimation.calculateArmy(army, &world.grass);
        EXPECT_TRUE(army.squad.stacks[1].estimated.noPenalty.empty());
    }

    // The unit caps clamp a stack's attack and defense; caps of 0 leave them alone.
    AdventureHero hero = world.hero();
    hero.primary.ad    = {70, 0};
    // Hero attack lifts the pike to 74 and its defense stays 4, so caps of 60 and 3 cut both. No
    // terrain is passed, hence no native bonus in the uncapped result.
    for (const auto& [cap, expected] : {std::pair{PrimaryAttackParams{60, 3}, PrimaryAttackParams{60, 3}},
             std::pair{PrimaryAttackParams{}, PrimaryAttackParams{4 + 70, 4}}}) {
        world.rules.limits.maxUnitAd = cap;
        AdventureArmy army           = armyOf({pike}, hero);
        AdventureEstimation(&world.db).calculateArmy(army, nullptr);
        EXPECT_EQ(army.squad.stacks[0].estimated.primary.ad, expected);
    }
}

// The speciality names the base unit, yet its upgrade profits too through baseUpgrade. Unit level
// 20 is tier 2, so hero level 12 gives 12 / 2 = 6, which yields 3 attack and 3 defense on a base
// of 8.
TEST(AdventureArmyEstimation, UnitSpeciality)
{
    AdventureWorld world;
    auto*          unit = world.unit("griffin", &world.castle, 20, 8, 6);
    auto*          upg  = world.unit("royalGriffin", &world.castle, 21, 9, 7);
    upg->baseUpgrade    = unit;
    auto* spec          = world.spec("spec.griffin", LibraryHeroSpec::Type::Unit);
    spec->unitId        = unit;
    world.knight.specId = spec;

    AdventureHero hero = world.hero(nullptr, 12);
    // Zero hero attack and defense leave the speciality as the sole source of the gains checked
    // below.
    hero.primary.ad    = {0, 0};
    AdventureArmy army = armyOf({unit, upg}, hero);
    AdventureEstimation(&world.db).calculateArmy(army, nullptr);
    const auto& e = army.squad.stacks[0].estimated.primary;
    EXPECT_EQ(e.ad, (PrimaryAttackParams{8 + 3, 8 + 3})); // m = 12 / 2 = 6
    EXPECT_EQ(e.speed, 7);
    EXPECT_EQ(e.armySpeed, 7);
    EXPECT_EQ(army.squad.stacks[1].estimated.primary.ad.attack, 9 + 3);
    // Speeds 6 and 7 each gain one. The army travels at its slowest stack's 7, while the battle
    // maximum is the fastest stack's 8.
    EXPECT_EQ(army.squad.estimated.armySpeed, 7);
    EXPECT_EQ(army.squad.estimated.maxBattleSpeed, 8);

    // A unit level below 10 gives the bonus no tier to divide by.
    unit->level = 5;
    // The army points at the same unit, so the lowered level takes effect without rebuilding it.
    // The error must name both the unit and its level.
    try {
        AdventureEstimation(&world.db).calculateArmy(army, nullptr);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("unit 'griffin' has level 5"), std::string::npos) << error.what();
    }
}

// Speed is bounded at both ends: 11 and 15 both give 2000, 0 and -2 both give 1300. At speed 3 the
// base is 1500, and the ratio applies before the flat part: 1500 * 3/2 + 7 = 2257.
TEST(AdventureArmyEstimation, MovePoints)
{
    AdventureWorld world;
    struct Case {
        int32_t     speed;
        std::string mpLine;
        int32_t     nextDay;
    };
    for (const Case& c : {Case{11, "", 2000}, Case{15, "", 2000}, Case{0, "", 1300},
             Case{3, "h.mpIncrease:set(1, 2) h.extraMP = 7", 2257}, Case{-2, "", 1300}}) {
        auto*         unit            = world.unit("u" + std::to_string(c.speed), &world.castle, 10, 1, c.speed);
        auto*         boots           = world.artifact("boots" + std::to_string(c.speed), Slot::Boots, {c.mpLine});
        AdventureHero hero            = world.hero();
        hero.artifactsOn[Slot::Boots] = boots;
        AdventureArmy army            = armyOf({unit}, hero);
        AdventureEstimation(&world.db).calculateArmy(army, nullptr);
        EXPECT_EQ(army.hero.estimated.nextDayMovePoints, c.nextDay) << c.speed;
        // Water points stay at 1500 whatever the army's speed, and the boots' land bonuses do not
        // touch them.
        EXPECT_EQ(army.hero.estimated.nextDayMovePointsWater, 1500);
    }
}

TEST(AdventureArmyEstimation, DayStartAndSummon)
{
    AdventureWorld      world;
    AdventureEstimation estimation(&world.db);
    struct Case {
        int32_t mana;
        int32_t after;
    };
    // A day restores one mana up to the maximum: 5 becomes 6 and 20 stays full. Mana already above
    // the maximum, like 25, is kept rather than cut down to 20.
    for (const Case& c : {Case{5, 6}, Case{20, 20}, Case{25, 25}}) {
        AdventureHero hero;
        // calculateDayStart reads the hero's estimates, normally left by calculateArmy, so they
        // are filled in by hand here.
        hero.estimated.maxMana           = 20;
        hero.estimated.nextDayMovePoints = 1500;
        hero.mana                        = c.mana;
        estimation.calculateDayStart(hero);
        EXPECT_EQ(hero.mana, c.after);
        EXPECT_EQ(hero.movePointsRemain, 1500);
        EXPECT_EQ(hero.thisDayMovePoints, 1500);
    }

    auto*         unit = world.unit("u", &world.castle);
    AdventureHero hero = world.hero();
    // Nonzero hero values make the comparison below meaningful, since a summon that ignored the
    // hero would otherwise match as well.
    hero.primary.ad    = {3, 3};
    AdventureArmy army = armyOf({unit}, hero);
    estimation.calculateArmy(army, nullptr);
    AdventureStack summoned(unit, 4);
    summoned.squadIndex = 9;
    // The summoned stack stays outside the squad but gets the same estimate as a regular stack of
    // its unit. Counts of 4 and 10 make no difference, and its squadIndex must survive the call.
    estimation.calculateArmySummon(army, nullptr, &summoned);
    EXPECT_EQ(summoned.estimated, army.squad.stacks[0].estimated);
    EXPECT_EQ(summoned.squadIndex, 9);
}
