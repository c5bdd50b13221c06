/*
 * Supplies the shared calculations of the rules: level and experience conversion, luck and morale
 * chances, physical damage and scripted spell damage. The first three work from tables and integer
 * arithmetic. Spell damage instead runs the spell's Lua lines: a new state gets the value types
 * through bindTypes, then the inputs as globals, then the lines, and the result is read from a
 * global. The type descriptions and the experience tables are static and built once, so repeated
 * calls share them.
 */
#include "Rules/GeneralEstimation.hpp"

#include "IRandomGenerator.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySpell.hpp"
#include "Lua/LuaBinder.hpp"
#include "Values/MagicParams.hpp"
#include "Values/HeroPrimaryParams.hpp"
#include "Values/ResourceAmount.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>

namespace Zarovia::Core {

namespace {

// The experience table in both directions. expToLevel is the inverse of levelToExp, which works
// because the experience rises strictly with the level and no two levels share a key.
struct ExperienceTables {
    std::map<int, int64_t> levelToExp;
    std::map<int64_t, int> expToLevel;

    ExperienceTables()
    {
        // Starting experience of levels 1 to 13; the position in the list gives the level.
        static constexpr int64_t s_literal[] = {0, 1000, 2000, 3200, 4600, 6200, 8000, 10000, 12200, 14700, 17500, 20600, 24320};
        int                      level       = 1;
        for (int64_t exp : s_literal)
            levelToExp[level++] = exp;
        // level is 14 on entry. Each further level needs 6/5 of the one before, in integer
        // arithmetic that drops the fraction: 24320 gives 29184 for level 14, and that gives 35020
        // (from 35020.8) for level 15. Multiplying before dividing matters, since 6 / 5 alone
        // would be 1.
        for (; level <= 99; ++level)
            levelToExp[level] = levelToExp[level - 1] * 6 / 5;
        for (const auto& [lvl, exp] : levelToExp)
            expToLevel[exp] = lvl;
    }
};

const ExperienceTables& experienceTables()
{
    // A function-local static is initialized on first use, once even with several threads, so a
    // static initializer elsewhere can call in before this file's own statics are ready.
    static const ExperienceTables s_tables;
    return s_tables;
}

// Built when the library loads, so no caller waits for it later.
[[maybe_unused]] const ExperienceTables& s_tablesAtLoad = experienceTables();

// Serves any type with attack and defense members; the incAll of both the attack and the hero
// parameters goes through it.
template<class T>
void incAttDef(T& p, int32_t v)
{
    p.attack += v;
    p.defense += v;
}

const Lua::TypeInfo& magicSchoolLevelsType()
{
    // Built on the first call and shared by every state it is bound to. spellBaseDamage makes a
    // new state each time, so without the static each call would build the description again. The
    // functions below follow the same pattern.
    static const Lua::TypeInfo info = Lua::UserType<MagicSchoolLevels>("MagicSchoolLevels")
                                          .field("air", &MagicSchoolLevels::air)
                                          .field("earth", &MagicSchoolLevels::earth)
                                          .field("fire", &MagicSchoolLevels::fire)
                                          .field("water", &MagicSchoolLevels::water)
                                          .eq()
                                          .build();
    return info;
}

const Lua::TypeInfo& bonusRatioType()
{
    // Numerator and denominator are exposed as read methods, so scripts change a ratio through
    // set, add or mult with integer pairs, for example add(1, 10) for one tenth. lt and le are
    // enough for ordering, because Lua evaluates a > b as b < a.
    static const Lua::TypeInfo info =
        Lua::UserType<BonusRatio>("BonusRatio")
            .method("num", [](const BonusRatio& r) { return r.num(); })
            .method("denom", [](const BonusRatio& r) { return r.denom(); })
            .method("set", [](BonusRatio& r, int64_t num, int64_t denom) { r.set(num, denom); })
            .method("add", [](BonusRatio& r, int64_t num, int64_t denom) { r += BonusRatio(num, denom); })
            .method("mult", [](BonusRatio& r, int64_t num, int64_t denom) { r *= BonusRatio(num, denom); })
            .eq()
            .lt()
            .le()
            .build();
    return info;
}

const Lua::TypeInfo& rngParamsType()
{
    static const Lua::TypeInfo info = Lua::UserType<PrimaryRngParams>("PrimaryRngParams")
                                          .field("luck", &PrimaryRngParams::luck)
                                          .field("morale", &PrimaryRngParams::morale)
                                          .method("incLuck", [](PrimaryRngParams& p, int32_t v) { p.luck += v; })
                                          .method("incMorale", [](PrimaryRngParams& p, int32_t v) { p.morale += v; })
                                          .method("incAll",
                                              [](PrimaryRngParams& p, int32_t v) {
                                                  // One amount shifts both values; a negative one
                                                  // lowers them.
                                                  p.luck += v;
                                                  p.morale += v;
                                              })
                                          .eq()
                                          .build();
    return info;
}

const Lua::TypeInfo& rngMultType()
{
    static const Lua::TypeInfo info = Lua::UserType<RngChanceMultiplier>("RngChanceMultiplier")
                                          .field("moralePositive", &RngChanceMultiplier::moralePositive)
                                          .field("moraleNegative", &RngChanceMultiplier::moraleNegative)
                                          .field("luckPositive", &RngChanceMultiplier::luckPositive)
                                          .field("luckNegative", &RngChanceMultiplier::luckNegative)
                                          .eq()
                                          .build();
    return info;
}

const Lua::TypeInfo& attackParamsType()
{
    static const Lua::TypeInfo info = Lua::UserType<PrimaryAttackParams>("PrimaryAttackParams")
                                          .field("att", &PrimaryAttackParams::attack)
                                          .field("def", &PrimaryAttackParams::defense)
                                          .method("incAtt", [](PrimaryAttackParams& p, int32_t v) { p.attack += v; })
                                          .method("incDef", [](PrimaryAttackParams& p, int32_t v) { p.defense += v; })
                                          .method("incAll", [](PrimaryAttackParams& p, int32_t v) { incAttDef(p, v); })
                                          .eq()
                                          .build();
    return info;
}

const Lua::TypeInfo& magicParamsType()
{
    static const Lua::TypeInfo info = Lua::UserType<PrimaryMagicParams>("PrimaryMagicParams")
                                          .field("sp", &PrimaryMagicParams::sp)
                                          .field("int", &PrimaryMagicParams::intelligence)
                                          .method("incSP", [](PrimaryMagicParams& p, int32_t v) { p.sp += v; })
                                          .method("incInt", [](PrimaryMagicParams& p, int32_t v) { p.intelligence += v; })
                                          .method("incAll",
                                              [](PrimaryMagicParams& p, int32_t v) {
                                                  p.sp += v;
                                                  p.intelligence += v;
                                              })
                                          .eq()
                                          .build();
    return info;
}

const Lua::TypeInfo& damageDescType()
{
    static const Lua::TypeInfo info =
        Lua::UserType<DamageDesc>("DamageDesc").field("min", &DamageDesc::min).field("max", &DamageDesc::max).eq().build();
    return info;
}

const Lua::TypeInfo& heroPrimaryType()
{
    static const Lua::TypeInfo info = Lua::UserType<HeroPrimaryParams>("HeroPrimaryParams")
                                          .field("ad", &HeroPrimaryParams::ad)
                                          .field("magic", &HeroPrimaryParams::magic)
                                          .method("incAll",
                                              [](HeroPrimaryParams& p, int32_t v) {
                                                  // Raises all four primary parameters by the same
                                                  // amount: incAll(2) adds 2 to attack, defense, sp
                                                  // and intelligence.
                                                  incAttDef(p.ad, v);
                                                  p.magic.sp += v;
                                                  p.magic.intelligence += v;
                                              })
                                          .eq()
                                          .build();
    return info;
}

const Lua::TypeInfo& unitPrimaryType()
{
    static const Lua::TypeInfo info = Lua::UserType<UnitPrimaryParams>("UnitPrimaryParams")
                                          .field("dmg", &UnitPrimaryParams::dmg)
                                          .field("ad", &UnitPrimaryParams::ad)
                                          .field("maxHealth", &UnitPrimaryParams::maxHealth)
                                          .field("speed", &UnitPrimaryParams::speed)
                                          .build();
    return info;
}

// Registers the five ratio members that the magic types have in common. It returns the unfinished
// builder so that each caller can add to it: MagicIncrease adds equality, MagicReduce does not.
template<class T>
Lua::UserType<T> schoolRatios(const char* name)
{
    Lua::UserType<T> type(name);
    type.field("all", &T::all).field("air", &T::air).field("earth", &T::earth).field("fire", &T::fire).field("water", &T::water);
    return type;
}

const Lua::TypeInfo& magicReduceType()
{
    static const Lua::TypeInfo info = schoolRatios<MagicReduce>("MagicReduce").build();
    return info;
}

const Lua::TypeInfo& magicIncreaseType()
{
    static const Lua::TypeInfo info = schoolRatios<MagicIncrease>("MagicIncrease").eq().build();
    return info;
}

const Lua::TypeInfo& resourceAmountType()
{
    static const Lua::TypeInfo info = Lua::UserType<ResourceAmount>("ResourceAmount")
                                          .method("incById",
                                              [](ResourceAmount& amount, const std::string& id, int32_t value) {
                                                  // Changes a resource that is already an entry of the
                                                  // amount and stops at the first match. An unknown id
                                                  // changes nothing and adds no entry; entries with a
                                                  // null resource are skipped.
                                                  for (auto& [resource, count] : amount.data) {
                                                      if (resource && resource->id == id) {
                                                          count += value;
                                                          return;
                                                      }
                                                  }
                                              })
                                          .build();
    return info;
}

const Lua::Enumeration& unitTypeEnumeration()
{
    // The values scripts see are the literals written here, so they do not follow a C++
    // enumeration by themselves.
    static const Lua::Enumeration info(
        "CType", {{"Living", 0}, {"NonLiving", 1}, {"SiegeMachine", 2}, {"ArrowTower", 3}, {"Wall", 4}, {"Unknown", 5}});
    return info;
}

const Lua::Enumeration& nonLivingTypeEnumeration()
{
    static const Lua::Enumeration info(
        "NLType", {{"None", 0}, {"Undead", 1}, {"Golem", 2}, {"Gargoyle", 3}, {"Elemental", 4}, {"BattleMachine", 5}});
    return info;
}

// Looks up the chance for a luck or morale value and scales it by the multiplier of its sign.
// Negative values index negativeChances by their magnitude, so -2 reads entry 2. Zero counts as
// positive, so entry 0 of the negative list is not read.
BonusRatio estimateRoll(
    const LibraryGameRules::RngRules& rules, int value, const BonusRatio& positive, const BonusRatio& negative)
{
    // Without a positive list the answer is a flat 1/10, with neither the clamp nor a multiplier
    // applied.
    if (rules.positiveChances.empty())
        return BonusRatio(1, 10);
    // With a maximum of 3, a value of 5 is treated as 3. The inner max keeps the upper bound from
    // falling below the lower one, for which std::clamp has undefined behaviour.
    value = std::clamp(value, rules.minEffectiveValue, std::max(rules.minEffectiveValue, rules.maxEffectiveValue));
    // A list shorter than the clamped range is a broken database: at() reports it instead of reading past the end.
    const BonusRatio& chance =
        value >= 0 ? rules.positiveChances.at(size_t(value)) : rules.negativeChances.at(size_t(-int64_t(value)));
    const BonusRatio& mult = value >= 0 ? positive : negative;
    // Multiplies the fractions part by part: a chance of 1/8 with a multiplier of 2/1 gives 2 over
    // 8.
    return BonusRatio(chance.num() * mult.num(), chance.denom() * mult.denom());
}

int32_t roundedDamage(const Lua::Number& damage)
{
    if (damage.isInteger)
        return static_cast<int32_t>(damage.integer);
    const double     rounded = std::round(damage.number); // halves away from zero
    constexpr double s_limit = 9223372036854775808.0;     // 2^63
    // Written as a negated range test so that NaN, which fails every comparison, also ends here
    // and gives 0. Converting a double outside the 64-bit range to an integer would be undefined.
    if (!(rounded > -s_limit && rounded < s_limit))
        return 0;
    // Goes through 64 bits because a direct conversion from double is undefined for values beyond
    // 32 bits; the narrowing then keeps the low 32 bits.
    return static_cast<int32_t>(static_cast<int64_t>(rounded));
}

}

// Must run on a state before scripts there handle values of these types. The descriptions are
// shared, but the binding belongs to one state, so each new state needs its own call.
void GeneralEstimation::bindTypes(Lua::State& state)
{
    state.bind(magicSchoolLevelsType());
    state.bind(bonusRatioType());
    state.bind(rngParamsType());
    state.bind(rngMultType());
    state.bind(attackParamsType());
    state.bind(magicParamsType());
    state.bind(damageDescType());
    state.bind(heroPrimaryType());
    state.bind(unitPrimaryType());
    state.bind(magicReduceType());
    state.bind(magicIncreaseType());
    state.bind(resourceAmountType());
    state.bind(unitTypeEnumeration());
    state.bind(nonLivingTypeEnumeration());
}

void GeneralEstimation::runLines(Lua::State& state, const std::vector<std::string>& lines)
{
    // The lines run in order in the same state, so a later line can use globals that an earlier
    // one set.
    for (const std::string& line : lines)
        state.run(line);
}

// Gives the experience at which a level starts, the inverse of getLevelByExperience. Levels of 1
// and below need none; a level above 99 is not in the table and at() throws std::out_of_range.
int64_t GeneralEstimation::getExperienceForLevel(int level)
{
    if (level <= 1)
        return 0;
    return experienceTables().levelToExp.at(level);
}

int GeneralEstimation::getLevelByExperience(int64_t experience)
{
    if (experience <= 0)
        return 1;
    const auto& table = experienceTables().expToLevel;
    // Finds the first threshold above the experience and steps back one. For 1500 that threshold
    // is 2000 (level 3), so the result is level 2; exactly 1000 also gives level 2. Past the last
    // threshold upper_bound returns end, and the step back gives 99. The step is valid because the
    // table has key 0 and the experience here is positive.
    return std::prev(table.upper_bound(experience))->second;
}

BonusRatio GeneralEstimation::estimateLuckRoll(int luck, const RngChanceMultiplier& mult) const
{
    // Needs m_rules to be set; luck and morale share the lookup but have separate rules and
    // multipliers.
    return estimateRoll(m_rules->luck, luck, mult.luckPositive, mult.luckNegative);
}

BonusRatio GeneralEstimation::estimateMoraleRoll(int morale, const RngChanceMultiplier& mult) const
{
    return estimateRoll(m_rules->morale, morale, mult.moralePositive, mult.moraleNegative);
}

// Damage of a whole stack before modifiers: count times the minimum plus an extra part that
// depends on the mode. For 20 creatures with damage 2 to 5, Min gives 40, Max 100 and Avg 70.
BonusRatio GeneralEstimation::calculatePhysicalBase(
    const DamageDesc& damage, int count, DamageRollMode mode, IRandomGenerator& rng)
{
    // 64-bit so that large stacks cannot overflow; every result that fits 32 bits is unchanged.
    const int32_t spread = damage.max - damage.min;
    int64_t       extra  = 0;
    // The fixed modes and a zero spread leave rng alone, so they do not advance its sequence; code
    // that replays a sequence depends on this.
    if (spread == 0 || mode == DamageRollMode::Min) {
        extra = 0;
    } else if (mode == DamageRollMode::Max) {
        extra = int64_t(count) * spread;
    } else if (mode == DamageRollMode::Avg) {
        // The product is halved last, so the fraction is dropped once for the stack: one creature
        // with spread 3 gets 1 extra.
        extra = int64_t(count) * spread / 2;
    } else {
        // At most ten draws stand for the whole stack, which bounds the work for large ones. A
        // count of zero or less makes no draw.
        const int draws = std::min(count, 10);
        if (draws > 0)
            extra = static_cast<int64_t>(rng.genSumSmall(uint64_t(draws), static_cast<uint8_t>(spread)));
        // Scales the sum of ten draws to the real count: for 20 creatures a sum of 14 becomes 28.
        // Multiplying first keeps the precision for counts that are not multiples of ten.
        if (count > 10)
            extra = int64_t(count) * extra / 10;
    }
    return BonusRatio(extra + int64_t(count) * damage.min, 1);
}

// Computes the damage by running the spell's calc lines with the cast's data as globals. A missing
// spell gives 0 before any state is made.
int GeneralEstimation::spellBaseDamage(int unitLevel, const SpellCastParams& cast, int index, bool isUnitCast) const
{
    if (!cast.spell)
        return 0;
    // A new state for each call, so globals left by one spell's lines cannot affect the next.
    Lua::State state;
    bindTypes(state);
    // Preset so that lines which do not assign damage give 0.
    Lua::setGlobal(state, "damage", 0);
    Lua::setGlobal(state, "spellPower", cast.sp);
    Lua::setGlobal(state, "level", cast.level);
    // A heroSpecLevel of -1 means no specialization. heroLevel below still receives that -1, so
    // lines should test isSpec before using it.
    Lua::setGlobal(state, "isSpec", cast.heroSpecLevel != -1);
    Lua::setGlobal(state, "isUnitCast", isUnitCast);
    Lua::setGlobal(state, "unitLevel", unitLevel);
    Lua::setGlobal(state, "heroLevel", cast.heroSpecLevel);
    Lua::setGlobal(state, "index", index);
    runLines(state, cast.spell->calc);
    // Read after all lines have run, so the last assignment to damage counts.
    return roundedDamage(state.getNumber("damage"));
}

}
