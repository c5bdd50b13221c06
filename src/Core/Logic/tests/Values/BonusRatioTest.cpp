/*
 * Pins down how a ratio is normalised, compared, applied to a number and read from or written to
 * property trees, then how the structs made of ratios use their defaults. Most checks run as
 * tables of input and expected result. The text form passes through fromText and is normalised,
 * while the object form keeps its numbers as given. Reader tests fill the target with odd values
 * first, so a member that was skipped differs from one that was reset to its default.
 */
#include "Values/BonusRatio.hpp"
#include "Values/MagicParams.hpp"
#include "Values/RngChanceMultiplier.hpp"

#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Kestrum::Reflection::PropertyTreeReader;
using Kestrum::Reflection::PropertyTreeWriter;

namespace {

struct Raw {
    int64_t num;
    int64_t denom;
};

// Starts from 7/3, which no text case expects, so a read that left the target untouched would show
// up in the result.
BonusRatio fromText(const char* text)
{
    BonusRatio         ratio(7, 3);
    PropertyTreeReader reader{.fillDefaults = true};
    reader.readStruct(S(text), ratio);
    return ratio;
}

}

TEST(BonusRatio, NormalizeReducesAndMovesOnlyDoubleNegativeSigns)
{
    struct Case {
        Raw in;
        Raw out;
    };
    // Both parts are divided by their greatest common divisor: 12/18 has 6 and gives 2/3. A single
    // minus sign stays where it was, so 2/-4 becomes 1/-2. A zero on one side still reduces (3/0
    // to 1/0), but 0/0 has a divisor of zero and must be left alone.
    const Case cases[] = {
        {{2, 4}, {1, 2}},
        {{-2, -4}, {1, 2}},
        {{2, -4}, {1, -2}},
        {{-2, 4}, {-1, 2}},
        {{3, -6}, {1, -2}},
        {{0, 5}, {0, 1}},
        {{0, -5}, {0, -1}},
        {{3, 0}, {1, 0}},
        {{-3, 0}, {-1, 0}},
        {{7, 7}, {1, 1}},
        {{12, 18}, {2, 3}},
        {{1, 1}, {1, 1}},
        {{-9, 1}, {-9, 1}},
        {{1024, 4096}, {1, 4}},
        {{0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        BonusRatio ratio;
        ratio.set(c.in.num, c.in.denom); // the constructor and set both normalise
        EXPECT_EQ(ratio.num(), c.out.num) << c.in.num << "/" << c.in.denom;
        EXPECT_EQ(ratio.denom(), c.out.denom) << c.in.num << "/" << c.in.denom;
    }
}

TEST(BonusRatio, ArithmeticAndComparisons)
{
    EXPECT_EQ(BonusRatio(1, 2) + BonusRatio(1, 3), BonusRatio(5, 6));
    EXPECT_EQ((BonusRatio(1, 2) + BonusRatio(1, 2)).denom(), 1);
    EXPECT_EQ(BonusRatio(2, 3) * BonusRatio(3, 4), BonusRatio(1, 2));
    EXPECT_EQ((-BonusRatio(1, 2)).num(), -1);
    EXPECT_EQ((-BonusRatio(1, -2)).num(), 1); // -1/-2 becomes 1/2
    EXPECT_EQ((-BonusRatio(1, -2)).denom(), 2);

    BonusRatio r(1, 2);
    r += BonusRatio(1, 4);
    EXPECT_EQ(r, BonusRatio(3, 4));
    // 3/4 times 2/1 is 6/4, so the compound operator has to reduce its result to 3/2.
    r *= BonusRatio(2, 1);
    EXPECT_EQ(r.num(), 3);
    EXPECT_EQ(r.denom(), 2);

    EXPECT_TRUE(BonusRatio(1, -2) < BonusRatio(0, 1));
    EXPECT_TRUE(BonusRatio(1, 2) == BonusRatio(2, 4));
    // The stored parts differ, 1/-2 against -1/2, so equality has to go by value and not by
    // member.
    EXPECT_TRUE(BonusRatio(1, -2) == BonusRatio(-1, 2));
    EXPECT_TRUE(BonusRatio(1, 3) <= BonusRatio(1, 3));
    EXPECT_FALSE(BonusRatio(1, 2) <= BonusRatio(1, 3));
    // Multiplying crosswise as stored would ask whether 3 < 2 and say no. A negative denominator
    // turns the comparison round, and the operator has to allow for that.
    EXPECT_TRUE(BonusRatio(-1, 2) < BonusRatio(1, -3)); // -1/2 < -1/3
    EXPECT_EQ(BonusRatio(), BonusRatio(0, 1));
    EXPECT_EQ(BonusRatio(4), BonusRatio(8, 2));
}

TEST(BonusRatio, ZeroDenominatorsCompareWithoutDividing)
{
    // Text without a slash reads as 0/0.
    const BonusRatio zeroZero = fromText("5");
    ASSERT_EQ(zeroZero.denom(), 0);
    // A bare cross product would compare 0*1 with 1*0 and call these equal, so a zero denominator
    // needs its own rule.
    EXPECT_FALSE(zeroZero == BonusRatio(1, 1));
    EXPECT_TRUE(zeroZero == fromText("x"));
    EXPECT_NE(BonusRatio(1, 0), BonusRatio(0, 1));
}

TEST(BonusRatio, ApplyBonus)
{
    struct Case {
        int32_t    value;
        BonusRatio ratio;
        int64_t    expected;
    };
    // The bonus is added before the division, and the quotient is cut towards zero: 7 with -1/2 is
    // 7*(2-1)/2 = 3, whereas cutting the bonus alone would give 7-3 = 4. The last case doubles the
    // largest int32_t, so the result must be 64 bits wide.
    const Case cases[] = {
        {10, BonusRatio(1, 2), 15},
        {5, BonusRatio(1, 3), 6},
        {-5, BonusRatio(1, 3), -6},
        {7, BonusRatio(-1, 2), 3},
        {10, BonusRatio(-1, 3), 6},
        {7, BonusRatio(1, -2), 3},
        {0, BonusRatio(9, 4), 0},
        {3, BonusRatio(0, 1), 3},
        {2147483647, BonusRatio(1, 1), 4294967294},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applyBonus(c.value, c.ratio), c.expected) << c.value << " " << c.ratio.num() << "/" << c.ratio.denom();
}

TEST(BonusRatio, ReadTextAndObjectForms)
{
    struct Case {
        const char* text;
        Raw         expected;
    };
    // An empty numerator counts as 0, so "/5" is 0/5 and reduces to 0/1. Spaces before a number
    // and characters after it are ignored, as is anything from a second slash on. A zero or
    // missing denominator gives 0/0, even where the constructor would keep 1/0.
    const Case texts[] = {
        {"3/6", {1, 2}},
        {"-2/-4", {1, 2}},
        {"/5", {0, 1}},
        {"5", {0, 0}},
        {"5/0", {0, 0}},
        {"", {0, 0}},
        {" 4/ 8x", {1, 2}},
        {"a/b", {0, 0}},
        {"6/-4", {3, -2}},
        {"1/2/3", {1, 2}},
    };
    for (const auto& c : texts) {
        const BonusRatio ratio = fromText(c.text);
        EXPECT_EQ(ratio.num(), c.expected.num) << c.text;
        EXPECT_EQ(ratio.denom(), c.expected.denom) << c.text;
    }

    PropertyTreeReader reader{.fillDefaults = true};
    BonusRatio         ratio;
    reader.readStruct(M({{"num", S(3)}, {"denom", S(6)}}), ratio);
    EXPECT_EQ(ratio.num(), 3); // the object form is not normalised
    EXPECT_EQ(ratio.denom(), 6);

    reader.readStruct(M({{"num", S(3)}}), ratio);
    EXPECT_EQ(ratio.denom(), 0); // the reflected default is 0/0

    // Without fillDefaults a missing key leaves the member as it was, so the 3 of 1/3 survives
    // beside the new 2.
    PropertyTreeReader keep;
    ratio = BonusRatio(1, 3);
    keep.readStruct(M({{"num", S(2)}}), ratio);
    EXPECT_EQ(ratio.num(), 2);
    EXPECT_EQ(ratio.denom(), 3);

    // Only text scalars take the compact route; a number or a bool is refused like a list or a
    // null tree.
    for (const PropertyTree& bad : {S(5), S(true), L({}), PropertyTree()}) {
        try {
            reader.readStruct(bad, ratio);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid variant access, map expected");
        }
    }
}

TEST(BonusRatio, RatioStructsReadAndWriteAgainstTheirDefaults)
{
    PropertyTreeReader reader{.fillDefaults = true};
    MagicReduce        reduce;
    // Set to something other than the default, so the check below proves that a missing key
    // overwrites it.
    reduce.fire = BonusRatio(1, 4);
    reader.readStruct(M({{"air", S("1/2")}, {"water", M({{"num", S(2)}, {"denom", S(3)}})}}), reduce);
    EXPECT_EQ(reduce.all, BonusRatio(1, 1));
    EXPECT_EQ(reduce.fire, BonusRatio(1, 1)); // missing: from the default instance
    EXPECT_EQ(reduce.air, BonusRatio(1, 2));
    EXPECT_EQ(reduce.water, BonusRatio(2, 3));

    // Members equal to the default instance are left out, here all and fire. The ratio read from
    // "1/2" is written back in object form.
    PropertyTreeWriter writer{.resetTarget = true, .omitDefaults = true};
    PropertyTree       node;
    writer.writeStruct(reduce, node);
    EXPECT_EQ(node, M({{"air", M({{"num", S(1)}, {"denom", S(2)}})}, {"water", M({{"num", S(2)}, {"denom", S(3)}})}}));

    MagicIncrease increase;
    increase.all = BonusRatio(0, 1);
    node         = PropertyTree();
    writer.writeStruct(increase, node);
    EXPECT_EQ(node, M({}));

    MagicReduce back;
    back.air = BonusRatio(5, 7);
    reader.readStruct(M({{"air", M({{"num", S(1)}, {"denom", S(2)}})}, {"water", M({{"num", S(2)}, {"denom", S(3)}})}}), back);
    EXPECT_EQ(back, reduce);
}

TEST(RngChanceMultiplier, MultipliesMemberwiseAndDefaultIsNeutral)
{
    RngChanceMultiplier m;
    m.moralePositive                 = BonusRatio(3, 2);
    m.luckNegative                   = BonusRatio(1, 2);
    const RngChanceMultiplier before = m;
    m *= RngChanceMultiplier();
    EXPECT_EQ(m, before);

    RngChanceMultiplier other;
    other.moralePositive = BonusRatio(2, 3);
    other.luckPositive   = BonusRatio(2, 1);
    // The product is taken member by member: moralePositive is 3/2 * 2/3 = 1/1, and luckNegative
    // meets the neutral 1/1 and keeps 1/2.
    m *= other;
    EXPECT_EQ(m.moralePositive, BonusRatio(1, 1));
    EXPECT_EQ(m.moraleNegative, BonusRatio(1, 1));
    EXPECT_EQ(m.luckPositive, BonusRatio(2, 1));
    EXPECT_EQ(m.luckNegative, BonusRatio(1, 2));
    EXPECT_FALSE(m == before);
}
