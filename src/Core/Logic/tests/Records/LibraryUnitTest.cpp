/*
 * Checks the reading of unit records, from the defaults of an empty object to nested abilities
 * with links, ratios and lists. The fixture registers a spell and a unit in a fake database, since
 * a unit can link to both. Trees go through its read helper when a record is expected and through
 * readError when the text of a failure is. Particular to units are the army speed that follows the
 * speed, and the traits that can be given as a list of names or as an object.
 */
#include "Records/LibraryUnit.hpp"

#include "RecordTestUtils.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Zarovia::Testing::FakeGameDatabase;
using Abilities = LibraryUnit::Abilities;

namespace {

const BonusRatio s_one{1, 1};

// The read helpers pass this database along, so "bolt" and "imp" are the ids that resolve in these
// tests. Any other non-empty id used as a link has to fail.
struct UnitRead : ::testing::Test {
    FakeGameDatabase db;
    LibrarySpell     bolt;
    LibraryUnit      imp;

    UnitRead()
    {
        bolt.id = "bolt";
        db.container<LibrarySpell>().add("bolt", &bolt);
        imp.id = "imp";
        db.container<LibraryUnit>().add("imp", &imp);
    }

    LibraryUnit read(const PropertyTree& tree) { return readFresh<LibraryUnit>(tree, &db); }
    std::string readError(const PropertyTree& tree) { return Zarovia::Testing::readError<LibraryUnit>(tree, &db); }
};

}

TEST_F(UnitRead, EmptyObjectGivesDefaults)
{
    const LibraryUnit unit = read(M({}));
    EXPECT_EQ(unit.legacyId, -1);
    EXPECT_EQ(unit.guardMult1, 100);
    EXPECT_EQ(unit.guardMult100, 100);
    EXPECT_EQ(unit.traits, LibraryUnit::Traits{});
    EXPECT_EQ(unit.primary, UnitPrimaryParams{});

    const Abilities& a = unit.abilities;
    EXPECT_EQ(a.type, Abilities::Type::Living);
    EXPECT_EQ(a.nonLivingType, Abilities::NonLivingType::None);
    EXPECT_EQ(a.retaliations, 1);
    EXPECT_EQ(a.minimalMoraleLevel, -99);
    EXPECT_EQ(a.minimalLuckLevel, -99);
    EXPECT_TRUE(a.immuneBreakable);
    // These ratios start at 1/1. The bonus of extraDamage starts at 0/1 and is therefore checked
    // apart from them.
    for (const BonusRatio* ratio : {&a.reduceTargetDefense, &a.reduceAttackerAttack, &a.vulnerableBonus, &a.magicOppSuccessChance,
             &a.magicOppSuccessChanceNeighbours, &a.magicReduce.all, &a.magicReduce.water, &a.squadBonus.rngMult.luckNegative,
             &a.opponentBonus.rngMult.moralePositive}) {
        EXPECT_EQ(ratio->num(), 1);
        EXPECT_EQ(ratio->denom(), 1);
    }
    EXPECT_EQ(a.extraDamage.bonus.num(), 0);
    EXPECT_EQ(a.extraDamage.bonus.denom(), 1);
    EXPECT_EQ(a.fixedCast.params.sp, 1);
    EXPECT_EQ(a.fixedCast.count, 0);
    EXPECT_EQ(unit.pres, LibraryUnit::Presentation{});
    EXPECT_TRUE(unit.objectDefs.m.empty());
    // An empty abilities object has to give the same result as no abilities key.
    EXPECT_EQ(read(M({{"abilities", M({})}})).abilities, Abilities{});
}

TEST_F(UnitRead, ArmySpeedFallsBackToSpeed)
{
    struct Case {
        PropertyTree tree;
        int32_t      speed;
        int32_t      armySpeed;
    };
    // An absent armySpeed takes the value of speed, so 7 gives 7 and 7. An explicit 5 wins over
    // the speed of 7. With no primary object both are 0.
    const Case cases[] = {
        {M({{"primary", M({{"speed", S(7)}})}}), 7, 7},
        {M({{"primary", M({{"speed", S(7)}, {"armySpeed", S(5)}})}}), 7, 5},
        {M({}), 0, 0},
    };
    for (const auto& c : cases) {
        const LibraryUnit unit = read(c.tree);
        EXPECT_EQ(unit.primary.speed, c.speed);
        EXPECT_EQ(unit.primary.armySpeed, c.armySpeed);
    }
}

TEST_F(UnitRead, TraitsForms)
{
    LibraryUnit::Traits flyLarge;
    flyLarge.fly   = true;
    flyLarge.large = true;
    struct Case {
        const char*         name;
        PropertyTree        traits;
        LibraryUnit::Traits expected;
    };
    // Both forms lead to the same flags. In the object form a number works as a flag, so large = 1
    // is true. An unknown name or a number in the list sets nothing and does not fail.
    const Case cases[] = {
        {"list of names", L({S("fly"), S("large")}), flyLarge},
        {"object", M({{"fly", S(true)}, {"large", S(1)}, {"ranged", S(false)}}), flyLarge},
        {"unknown name", L({S("swim")}), {}},
        {"number element", L({S(1)}), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(M({{"traits", c.traits}})).traits, c.expected) << c.name;

    // A map inside the list fails as soon as its name is needed. Bare text is not taken as a list
    // of one name: it is read as a map and fails there.
    EXPECT_EQ(readError(M({{"traits", L({M({})})}})), "Invalid variant access, scalar expected");
    EXPECT_EQ(readError(M({{"traits", S("fly")}})), "Invalid variant access, map expected");
}

TEST_F(UnitRead, EnumNames)
{
    // Each enum has its own fallback: "dragon" gives Invalid, "Fire" gives None because of its
    // capital, and "far" gives Melee. That is why noPenalty ends with Melee twice, as a vector
    // keeps duplicates.
    const LibraryUnit unit = read(M({{"abilities",
        M({{"type", S("dragon")}, {"splash", S("ranged")}, {"attackWithElement", S("Fire")},
            {"vulnerableAgainstElement", S("undead")}, {"nonLivingType", S("golem")},
            {"noPenalty", L({S("melee"), S("blocked"), S("far")})}})}}));
    EXPECT_EQ(unit.abilities.type, Abilities::Type::Invalid);
    EXPECT_EQ(int(unit.abilities.type), 5);
    EXPECT_EQ(unit.abilities.splash, Abilities::SplashAttack::Ranged);
    EXPECT_EQ(unit.abilities.attackWithElement, Abilities::AttackWithElement::None);
    EXPECT_EQ(unit.abilities.vulnerableAgainstElement, Abilities::AttackWithElement::Undead);
    EXPECT_EQ(unit.abilities.nonLivingType, Abilities::NonLivingType::Golem);
    EXPECT_EQ(unit.abilities.noPenalty,
        (std::vector<RangeAttackPenalty>{RangeAttackPenalty::Melee, RangeAttackPenalty::Blocked, RangeAttackPenalty::Melee}));
}

TEST_F(UnitRead, CastsOnHitAndLinks)
{
    // Two values are changed on the way in: retaliations drops the fraction of 2.9 and becomes 2,
    // and upgrades stays empty because a single id is not a list, even though "imp" is registered.
    const LibraryUnit unit =
        read(M({{"abilities",
                    M({{"castsOnHit", L({M({{"params", M({{"spell", S("bolt")}})}, {"chance", S("1/5")}})})},
                        {"extraDamage", M({{"enemies", L({S("imp")})}, {"bonus", S("1/2")}})}, {"retaliations", S(2.9)}})},
            {"upgrades", S("imp")}, {"cost", M({{"data", M({})}})},
            {"pres", M({{"name", M({{"ts", M({{"en_US", S("Imp")}})}})}, {"soundHasShoot", S(true)}})}}));
    ASSERT_EQ(unit.abilities.castsOnHit.size(), 1u);
    // The tree gives this element only a spell and a chance; melee, ranged, sp and level come from
    // the defaults of the element's own types.
    const Abilities::CastOnHit& cast = unit.abilities.castsOnHit[0];
    EXPECT_TRUE(cast.melee);
    EXPECT_TRUE(cast.ranged);
    EXPECT_EQ(cast.params.spell, &bolt);
    EXPECT_EQ(cast.params.sp, 1);
    EXPECT_EQ(cast.params.level, 0);
    EXPECT_EQ(cast.chance.num(), 1);
    EXPECT_EQ(cast.chance.denom(), 5);
    EXPECT_EQ(unit.abilities.extraDamage.enemies, (std::vector<LibraryUnitConstPtr>{&imp}));
    EXPECT_EQ(unit.abilities.retaliations, 2);
    EXPECT_TRUE(unit.upgrades.empty());
    EXPECT_EQ(unit.pres.name.ts.at("en_US"), "Imp");
    EXPECT_TRUE(unit.pres.soundHasShoot);

    // The unknown id sits deep inside a list element, and its message arrives unchanged. Below,
    // "bolt" is a known spell, but an element of castsOnHit has to be a map.
    EXPECT_EQ(readError(M({{"abilities", M({{"castsOnHit", L({M({{"params", M({{"spell", S("ghost")}})}})})}})}})),
        "Invalid object key 'ghost' in the link.");
    EXPECT_EQ(readError(M({{"abilities", M({{"castsOnHit", L({S("bolt")})}})}})), "Invalid variant access, map expected");
    EXPECT_EQ(readError(M({{"abilities", S(3)}})), "Invalid variant access, map expected");
}
