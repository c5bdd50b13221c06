/*
 * Pins the numbers that GeneralEstimation yields: experience thresholds, luck and morale chances,
 * physical base damage, and spell damage computed by Lua lines. Rules come from a small table
 * built in code and rolls from a fake generator with a fixed answer, so each expected value can be
 * worked out by hand. The last part binds C++ parameter structs into a Lua state by reference,
 * runs formula lines on them and then reads the changes back from the C++ side. Script failures
 * are checked by the prefix of their message.
 */
#include "Rules/GeneralEstimation.hpp"

#include "Values/HeroPrimaryParams.hpp"
#include "IRandomGenerator.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySpell.hpp"
#include "Lua/LuaBinder.hpp"
#include "Values/MagicParams.hpp"
#include "Values/ResourceAmount.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia::Core;
using Mode = GeneralEstimation::DamageRollMode;

namespace {

// Records the small-sum draws and answers each with a fixed sum.
class FakeRandom final : public IRandomGenerator {
public:
    // The default sum of 0 serves the cases that expect no draw, where the answer is not used.
    explicit FakeRandom(uint64_t sum = 0)
        : m_sum(sum)
    { }

    struct Draw {
        uint64_t count;
        uint8_t  max;
    };
    // Public, so that a test can check how often the code rolled and with which bounds.
    std::vector<Draw> draws;

    // The seed calls are harmless no-ops, while each draw other than genSumSmall reports a
    // failure. A change to another kind of draw therefore shows up in the tests.
    void                  setSeed(uint64_t) override { }
    uint64_t              getSeed() const override { return 0; }
    void                  makeNewSeed() override { }
    std::vector<uint64_t> reservedList() override { return {}; }
    void                  reservedHook() override { }
    uint64_t              gen(uint64_t) override { return fail(); }
    uint64_t              genSum(uint64_t) override { return fail(); }
    std::vector<uint64_t> genSequence(uint64_t, uint64_t) override { return {fail()}; }
    uint8_t               genSmall(uint8_t) override { return uint8_t(fail()); }
    // The answer ignores count and max, so a case has to pick a sum that such a roll could give,
    // such as 37 for ten draws up to 200.
    uint64_t              genSumSmall(uint64_t count, uint8_t max) override
    {
        draws.push_back({count, max});
        return m_sum;
    }
    std::vector<uint8_t> genSequenceSmall(uint64_t, uint8_t) override { return {uint8_t(fail())}; }

private:
    // ADD_FAILURE marks the test as failed without leaving it, so a value still has to be returned
    // to the caller.
    uint64_t fail()
    {
        ADD_FAILURE() << "unexpected draw";
        return 0;
    }
    uint64_t m_sum;
};

// The chance lists are indexed by the size of the value, and entry 0 of the positive list serves
// the value 0. Luck runs from -3 to 3 and morale from -1 to 1, so one value can be clamped for
// morale and not for luck.
LibraryGameRules sampleRules()
{
    LibraryGameRules rules;
    rules.luck.positiveChances     = {BonusRatio(1, 100), BonusRatio(1, 24), BonusRatio(1, 12), BonusRatio(1, 8)};
    rules.luck.negativeChances     = {BonusRatio(0, 1), BonusRatio(1, 12), BonusRatio(1, 6), BonusRatio(1, 4)};
    rules.luck.maxEffectiveValue   = 3;
    rules.luck.minEffectiveValue   = -3;
    rules.morale.positiveChances   = {BonusRatio(1, 50), BonusRatio(1, 20)};
    rules.morale.negativeChances   = {BonusRatio(0, 1), BonusRatio(1, 10)};
    rules.morale.maxEffectiveValue = 1;
    rules.morale.minEffectiveValue = -1;
    return rules;
}

// Other exception types are not caught and fail the test by escaping. The text "no error" lacks
// the prefix the callers look for, so a script that runs through also fails their check.
std::string errorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(GeneralEstimation, ExperienceTable)
{
    // Levels 0 and 1 both need no experience, and 99 is the last level of the table.
    const std::vector<std::pair<int, int64_t>> levels = {
        {0, 0},
        {1, 0},
        {2, 1000},
        {13, 24320},
        {14, 29184},
        {15, 35020},
        {16, 42024},
        {20, 87138},
        {99, 156860774590},
    };
    for (const auto& [level, exp] : levels)
        EXPECT_EQ(GeneralEstimation::getExperienceForLevel(level), exp) << "level " << level;
    // Past the last level the lookup throws instead of returning the last threshold.
    EXPECT_THROW(GeneralEstimation::getExperienceForLevel(100), std::out_of_range);
    // Level 75 is the last whose threshold fits in 32 bits, so experience has to be carried as a
    // 64-bit number.
    EXPECT_LE(GeneralEstimation::getExperienceForLevel(75), INT32_MAX);
    EXPECT_GT(GeneralEstimation::getExperienceForLevel(76), INT32_MAX);

    // A threshold belongs to the level it opens: 24319 is still level 12 and 24320 is level 13.
    // Negative experience gives level 1, and anything past the last threshold stays at 99.
    const std::vector<std::pair<int64_t, int>> experiences = {
        {-5, 1},
        {0, 1},
        {999, 1},
        {1000, 2},
        {24319, 12},
        {24320, 13},
        {29183, 13},
        {156860774589, 98},
        {156860774590, 99},
        {1000000000000, 99},
    };
    for (const auto& [exp, level] : experiences)
        EXPECT_EQ(GeneralEstimation::getLevelByExperience(exp), level) << "experience " << exp;
}

TEST(GeneralEstimation, LuckAndMoraleChancesAreClampedAndMultiplied)
{
    const LibraryGameRules  rules = sampleRules();
    const GeneralEstimation estimation(&rules);
    RngChanceMultiplier     mult;
    mult.luckPositive   = BonusRatio(2, 1);
    mult.luckNegative   = BonusRatio(1, 2);
    mult.moralePositive = BonusRatio(3, 2);
    mult.moraleNegative = BonusRatio(2, 1);

    struct Case {
        int        value;
        BonusRatio luck;
        BonusRatio morale;
    };
    // For 2, luck takes 1/12 times 2 = 1/6, while morale is clamped to 1 and takes 1/20 times 3/2
    // = 3/40. For -9, luck is clamped to -3 and gives 1/4 times 1/2 = 1/8. The value 0 uses the
    // positive list and its multiplier.
    const std::vector<Case> cases = {
        {0, BonusRatio(1, 50), BonusRatio(3, 100)},
        {2, BonusRatio(1, 6), BonusRatio(3, 40)},
        {9, BonusRatio(1, 4), BonusRatio(3, 40)},
        {-1, BonusRatio(1, 24), BonusRatio(1, 5)},
        {-9, BonusRatio(1, 8), BonusRatio(1, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(estimation.estimateLuckRoll(c.value, mult), c.luck);
        EXPECT_EQ(estimation.estimateMoraleRoll(c.value, mult), c.morale);
    }
    // A default multiplier leaves the chance from the table unchanged.
    EXPECT_EQ(estimation.estimateLuckRoll(1, RngChanceMultiplier{}), BonusRatio(1, 24));

    // With no positive chances the result is a flat 1/10, even for -3, whose negative list is
    // still filled. The multiplier is not applied, as luck would otherwise give 1/5 for 3.
    LibraryGameRules empty = rules;
    empty.luck.positiveChances.clear();
    empty.morale.positiveChances.clear();
    const GeneralEstimation fallback(&empty);
    for (int value : {-3, 0, 3, 50}) {
        EXPECT_EQ(fallback.estimateLuckRoll(value, mult), BonusRatio(1, 10));
        EXPECT_EQ(fallback.estimateMoraleRoll(value, mult), BonusRatio(1, 10));
    }
}

TEST(GeneralEstimation, ChanceListShorterThanTheRangeFailsCleanly)
{
    LibraryGameRules rules       = sampleRules();
    // The range now allows 5, but the list ends at index 3, so the lookup has to throw rather than
    // read past the end.
    rules.luck.maxEffectiveValue = 5;
    const GeneralEstimation estimation(&rules);
    EXPECT_THROW(estimation.estimateLuckRoll(5, RngChanceMultiplier{}), std::out_of_range);
}

TEST(GeneralEstimation, PhysicalBaseModes)
{
    struct Case {
        DamageDesc damage;
        int        count;
        Mode       mode;
        int64_t    result;
    };
    // A half is rounded down, also below zero: {2, 3} with 3 units is 7.5 and gives 7, {-3, 2}
    // with 3 units is -1.5 and gives -2. With equal bounds the random mode has nothing to roll.
    const std::vector<Case> cases = {
        {{4, 4}, 7, Mode::Random, 28},
        {{4, 4}, 7, Mode::Max, 28},
        {{4, 4}, 7, Mode::Avg, 28},
        {{2, 5}, 4, Mode::Min, 8},
        {{2, 5}, 4, Mode::Max, 20},
        {{2, 3}, 3, Mode::Avg, 7},
        {{2, 5}, 3, Mode::Avg, 10},
        {{-3, 2}, 3, Mode::Avg, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        FakeRandom rng;
        EXPECT_EQ(GeneralEstimation::calculatePhysicalBase(c.damage, c.count, c.mode, rng), BonusRatio(c.result));
        // None of these cases may touch the generator, since an extra draw would shift the results
        // of later rolls.
        EXPECT_TRUE(rng.draws.empty());
    }
}

TEST(GeneralEstimation, RandomPhysicalBaseDrawsAtMostTenTimes)
{
    struct Case {
        int      count;
        Mode     mode;
        uint64_t sum;
        uint64_t draws;
        int64_t  result;
    };
    // Up to ten units roll one by one, and the minimum is added per unit: 9 + 4 * 10 = 49. A
    // larger stack rolls ten times and scales the sum by count / 10.
    const std::vector<Case> cases = {
        {4, Mode::Random, 9, 4, 9 + 4 * 10}, {10, Mode::Random, 37, 10, 37 + 100},
        {25, Mode::Random, 37, 10, 92 + 250},                    // 25 * 37 / 10 truncated
        {2000000, Mode::Random, 2000, 10, 400000000 + 20000000}, // 32-bit products would overflow
        {25, static_cast<Mode>(7), 37, 10, 92 + 250},            // an unknown mode rolls at random
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        FakeRandom rng(c.sum);
        EXPECT_EQ(GeneralEstimation::calculatePhysicalBase({10, 210}, c.count, c.mode, rng), BonusRatio(c.result));
        // ASSERT stops the test here if nothing was drawn, because the next lines index the first
        // entry.
        ASSERT_EQ(rng.draws.size(), 1u);
        EXPECT_EQ(rng.draws[0].count, c.draws);
        // The roll covers the span above the minimum, 210 - 10 = 200.
        EXPECT_EQ(rng.draws[0].max, 200);
    }
}

TEST(GeneralEstimation, SpellBaseDamageRunsTheCalcLines)
{
    const LibraryGameRules  rules = sampleRules();
    const GeneralEstimation estimation(&rules);
    struct Case {
        std::vector<std::string> calc;
        int                      result;
    };
    // The result is the global "damage" after the last line, or 0 if it is unset or not a number.
    // Halves round away from zero, numeric strings are converted, and (1 << 32) + 5 keeps its low
    // 32 bits, 5. The lines of one spell share their globals, so k = 6 from the first gives 6 * 7
    // = 42 in the second. In 304 the unit level 3 comes from the first argument and the index 4
    // from the third.
    const std::vector<Case> cases = {
        {{}, 0},
        {{"x = 1"}, 0},
        {{"damage = 7.5"}, 8},
        {{"damage = -7.5"}, -8},
        {{"damage = 7.49"}, 7},
        {{"damage = '12.5'"}, 13},
        {{"damage = 'many'"}, 0},
        {{"damage = (1 << 32) + 5"}, 5},
        {{"damage = spellPower * 10 + level"}, 52},
        {{"k = spellPower + 1", "damage = k * (isSpec and heroLevel or 0)"}, 42},
        {{"damage = isUnitCast and unitLevel * 100 + index or -1"}, 304},
        {{"damage = math.floor(spellPower / 2)"}, 2},
    };
    LibrarySpell    spell;
    SpellCastParams cast;
    cast.spell         = &spell;
    cast.sp            = 5;
    cast.level         = 2;
    cast.heroSpecLevel = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calc.empty() ? std::string() : c.calc.back());
        spell.calc = c.calc;
        EXPECT_EQ(estimation.spellBaseDamage(3, cast, 4, true), c.result);
    }

    // A specialisation level of -1 makes isSpec false, yet heroLevel still reaches the script as
    // -1.
    cast.heroSpecLevel = -1;
    spell.calc         = {"damage = isSpec and 1 or heroLevel"};
    EXPECT_EQ(estimation.spellBaseDamage(3, cast, 0, false), -1);
    // A cast without a spell deals 0 and runs no script.
    cast.spell = nullptr;
    EXPECT_EQ(estimation.spellBaseDamage(3, cast, 0, false), 0);
}

TEST(GeneralEstimation, ScriptFailuresLeaveAsLuaErrors)
{
    const LibraryGameRules  rules = sampleRules();
    const GeneralEstimation estimation(&rules);
    LibrarySpell            spell;
    SpellCastParams         cast;
    cast.spell = &spell;
    for (const std::vector<std::string>& calc : std::vector<std::vector<std::string>>{
             {"print('hello')"}, {"damage = 1", "damage = = 2"}, {"damage = tostring(1)"}, {"damage = string.rep('a', 2)"}}) {
        SCOPED_TRACE(calc.back());
        // These scripts call functions that the environment does not offer, except for the second,
        // whose first line is valid and whose second is a syntax error.
        spell.calc              = calc;
        const std::string error = errorOf([&] { estimation.spellBaseDamage(1, cast, 0, false); });
        EXPECT_EQ(error.rfind("lua: error: ", 0), 0u) << error;
    }
}

TEST(GeneralEstimation, FormulaEnvironmentNamesAndReferences)
{
    HeroPrimaryParams   hero;
    UnitPrimaryParams   unit;
    RngChanceMultiplier mult;
    MagicReduce         reduce;
    MagicIncrease       increase;
    MagicSchoolLevels   schools;
    PrimaryRngParams    rng;
    LibraryResource     gold;
    gold.id = "gold";
    ResourceAmount income;
    income.data[&gold] = 100;

    // Declared after the bound objects and so destroyed before them, which keeps the references in
    // the state valid for its whole life.
    Lua::State state;
    GeneralEstimation::bindTypes(state);
    Lua::setGlobalRef(state, "h", hero);
    Lua::setGlobalRef(state, "u", unit);
    Lua::setGlobalRef(state, "m", mult);
    Lua::setGlobalRef(state, "mr", reduce);
    Lua::setGlobalRef(state, "mi", increase);
    Lua::setGlobalRef(state, "s", schools);
    Lua::setGlobalRef(state, "rng", rng);
    Lua::setGlobalRef(state, "income", income);
    GeneralEstimation::runLines(state,
        {
            "h.ad:incAtt(2) h.ad:incDef(3) h.magic:incSP(4) h.magic:incInt(5) h:incAll(1)",
            "h.ad:incAll(10) h.magic:incAll(20) h.magic.int = h.magic.int + h.magic.sp",
            "u.ad.att = 6 u.ad.def = u.ad.att + 1 u.dmg.min = 2 u.dmg.max = 5 u.maxHealth = 30 u.speed = 9",
            "m.luckPositive:mult(1, 2) m.moraleNegative:add(1, 3) m.luckNegative:set(6, -4)",
            "mr.fire:mult(1, 2) mi.all:add(1, 10) mi.water:set(-6, -4)",
            "s.fire = 3 s.air = s.fire + 1",
            "rng:incLuck(1) rng:incMorale(2) rng:incAll(3)",
            "income:incById('gold', 5) income:incById('wood', 7)",
            "r1 = m.luckNegative:num() * 10 + m.luckNegative:denom()",
            "r2 = (m.luckPositive < m.moraleNegative and m.luckPositive <= m.luckPositive "
            "and m.moralePositive == m.moralePositive and not (m.moraleNegative <= m.luckPositive)) and 1 or 0",
            "r3 = CType.Living + CType.NonLiving * 10 + CType.SiegeMachine * 100 + CType.ArrowTower * 1000 "
            "+ CType.Wall * 10000 + CType.Unknown * 100000",
            "r4 = NLType.None + NLType.Undead * 10 + NLType.Golem * 100 + NLType.Gargoyle * 1000 "
            "+ NLType.Elemental * 10000 + NLType.BattleMachine * 100000",
            "r5 = (h.ad == h.ad and h ~= u) and 1 or 0",
        });

    EXPECT_EQ(hero.ad, (PrimaryAttackParams{13, 14}));
    // The steps for the second number are 5, then +1 and +20 = 26, and last the script adds the
    // first number, 25.
    EXPECT_EQ(hero.magic, (PrimaryMagicParams{25, 26 + 25}));
    EXPECT_EQ(unit.ad, (PrimaryAttackParams{6, 7}));
    EXPECT_EQ(unit.dmg, (DamageDesc{2, 5}));
    EXPECT_EQ(unit.maxHealth, 30);
    EXPECT_EQ(unit.speed, 9);
    EXPECT_EQ(mult.luckPositive, BonusRatio(1, 2));
    EXPECT_EQ(mult.moraleNegative, BonusRatio(4, 3));
    // Fractions are reduced but a lone minus stays in the denominator: 6/-4 becomes 3/-2, while
    // -6/-4 becomes 3/2. That makes r1 equal to 3 * 10 - 2 = 28.
    EXPECT_EQ(mult.luckNegative.num(), 3);
    EXPECT_EQ(mult.luckNegative.denom(), -2);
    EXPECT_EQ(reduce.fire, BonusRatio(1, 2));
    EXPECT_EQ(increase.all, BonusRatio(1, 10));
    EXPECT_EQ(increase.water.num(), 3);
    EXPECT_EQ(increase.water.denom(), 2);
    EXPECT_EQ(schools, (MagicSchoolLevels{4, 0, 3, 0}));
    EXPECT_EQ(rng, (PrimaryRngParams{4, 5}));
    // The size is checked before the lookup by key. The unknown id 'wood' must add no entry and
    // raise no error.
    EXPECT_EQ(income.data.size(), 1u);
    EXPECT_EQ(income.data[&gold], 105);
    EXPECT_EQ(Lua::getGlobal<int64_t>(state, "r1"), 28);
    EXPECT_EQ(Lua::getGlobal<int64_t>(state, "r2"), 1);
    // Each enumerator is weighted by its own power of ten, so 543210 proves the values 0 to 5 in a
    // single comparison.
    EXPECT_EQ(Lua::getGlobal<int64_t>(state, "r3"), 543210);
    EXPECT_EQ(Lua::getGlobal<int64_t>(state, "r4"), 543210);
    EXPECT_EQ(Lua::getGlobal<int64_t>(state, "r5"), 1);

    // Adventure-only members stay hidden, and the enumerations are read-only.
    for (const char* line : {"u.armySpeed = 1", "r = u.shoots + 1", "CType.Living = 3", "r = io.write"}) {
        SCOPED_TRACE(line);
        const std::string error = errorOf([&] { state.run(line); });
        EXPECT_EQ(error.rfind("lua: error: ", 0), 0u) << error;
    }
    // The rejected assignment must not have reached the C++ object.
    EXPECT_EQ(unit.armySpeed, 0);
}
