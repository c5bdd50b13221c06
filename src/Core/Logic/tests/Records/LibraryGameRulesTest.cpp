/*
 * Checks how a property tree becomes a LibraryGameRules record and how capValue bounds a number.
 * The tests build small trees with M, L and S, pass them through readRules with a null database,
 * and compare the fields with the defaults or with the tree's values. Absent keys take defaults
 * and a chance list given as text is passed over, while a wrong kind for a block, a ratio or a
 * number throws.
 */
#include "Records/LibraryGameRules.hpp"

#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

namespace {

LibraryGameRules readRules(const PropertyTree& node)
{
    LibraryGameRules rules;
    rules.limits.stacks = -5; // must be overwritten by the default
    readRecord(nullptr, rules, node);
    return rules;
}

// Exposes the raw numerator and denominator, so a test can tell a reduced ratio from an unreduced
// one: {1, 12} and {2, 24} are different pairs here although they are the same number.
std::vector<std::pair<int64_t, int64_t>> members(const std::vector<BonusRatio>& ratios)
{
    std::vector<std::pair<int64_t, int64_t>> result;
    for (const BonusRatio& r : ratios)
        result.emplace_back(r.num(), r.denom());
    return result;
}

}

TEST(LibraryGameRulesTest, EmptyObjectReadsDefaults)
{
    const LibraryGameRules rules = readRules(M({}));
    for (const auto* rng : {&rules.luck, &rules.morale}) {
        EXPECT_TRUE(rng->positiveChances.empty());
        EXPECT_TRUE(rng->negativeChances.empty());
        EXPECT_EQ(rng->maxEffectiveValue, 3);
        EXPECT_EQ(rng->minEffectiveValue, -3);
    }
    EXPECT_EQ(rules.physicalConst.maxEffectiveAttack, 60);
    EXPECT_EQ(rules.physicalConst.maxEffectiveDefense, 28);
    EXPECT_EQ(rules.physicalConst.attackValue.num(), 1);
    EXPECT_EQ(rules.physicalConst.attackValue.denom(), 20);
    EXPECT_EQ(rules.physicalConst.defenseValue.num(), 1);
    EXPECT_EQ(rules.physicalConst.defenseValue.denom(), 40);
    EXPECT_EQ(rules.limits.stacks, 7);
    EXPECT_EQ(rules.limits.maxHeroLevel, 75);
    EXPECT_EQ(rules.limits.maxHeroAd, PrimaryAttackParams{});
    EXPECT_EQ(rules.limits.maxHeroMagic, PrimaryMagicParams{});
    EXPECT_EQ(rules.limits.maxUnitAd, PrimaryAttackParams{});
    EXPECT_EQ(rules, LibraryGameRules{});
}

TEST(LibraryGameRulesTest, ChanceListsAndPartialBlocks)
{
    const LibraryGameRules rules = readRules(M({
        {"luck", M({{"positiveChances", L({S("0/1"), S("1/24"), S("2/24"), S("2/4"), M({{"num", S(2)}, {"denom", S(24)}})})}})},
        {"morale", M({{"negativeChances", S("1/2")}})},
        {"physicalConst", M({{"attackValue", S("1/10")}})},
        {"limits", M({{"maxUnitAd", M({{"attack", S(99)}})}, {"maxHeroMagic", M({{"int", S(30)}})}})},
    }));
    using P                      = std::pair<int64_t, int64_t>;
    // Ratios written as text come out in lowest terms, so "2/24" is {1, 12} and "2/4" is {1, 2}.
    // The num/denom object is stored as given and stays {2, 24}.
    EXPECT_EQ(members(rules.luck.positiveChances), (std::vector<P>{{0, 1}, {1, 24}, {1, 12}, {1, 2}, {2, 24}}));
    EXPECT_TRUE(rules.luck.negativeChances.empty());
    EXPECT_EQ(rules.luck.maxEffectiveValue, 3);
    EXPECT_EQ(rules.luck.minEffectiveValue, -3);
    EXPECT_TRUE(rules.morale.negativeChances.empty()); // not a list: kept

    // A block that sets one member leaves its siblings at their defaults: attackValue changes,
    // while both maxima and defenseValue do not.
    EXPECT_EQ(rules.physicalConst.attackValue, BonusRatio(1, 10));
    EXPECT_EQ(rules.physicalConst.maxEffectiveAttack, 60);
    EXPECT_EQ(rules.physicalConst.maxEffectiveDefense, 28);
    EXPECT_EQ(rules.physicalConst.defenseValue.denom(), 40);

    EXPECT_EQ(rules.limits.maxUnitAd.attack, 99);
    EXPECT_EQ(rules.limits.maxUnitAd.defense, 0);
    EXPECT_EQ(rules.limits.maxHeroMagic.intelligence, 30);
    EXPECT_EQ(rules.limits.stacks, 7);
}

TEST(LibraryGameRulesTest, WrongKindsFail)
{
    // In turn: a number in place of a block, a number in place of a ratio, and a list in place of
    // an integer.
    EXPECT_THROW(readRules(M({{"limits", S(1)}})), std::runtime_error);
    EXPECT_THROW(readRules(M({{"physicalConst", M({{"attackValue", S(5)}})}})), std::runtime_error);
    EXPECT_THROW(readRules(M({{"luck", M({{"maxEffectiveValue", L({})}})}})), std::runtime_error);
}

TEST(LibraryGameRulesTest, CapOfZeroIsNoCap)
{
    // The low bound holds whatever the cap is. With cap 99, 120 becomes 99 and -5 becomes 0; with
    // cap 0, 120 stays 120 but -5 still becomes 0.
    const struct {
        int32_t value, low, cap, expected;
    } cases[] = {
        {120, 0, 99, 99}, {-5, 0, 99, 0}, {0, 1, 99, 1}, {50, 0, 99, 50}, {120, 0, 0, 120}, {-5, 0, 0, 0},
        {0, 1, 0, 1}, // 0: no cap, only the low bound
    };
    for (const auto& c : cases)
        EXPECT_EQ(capValue(c.value, c.low, c.cap), c.expected) << c.value << " " << c.low << " " << c.cap;
}
