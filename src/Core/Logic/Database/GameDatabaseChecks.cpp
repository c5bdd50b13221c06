#include "Database/GameDatabaseImpl.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Zarovia::Core {

namespace {

// Weighted draws take one byte: the weights of one draw sum to at most 256.
constexpr int64_t s_drawCapacity = 256;

[[noreturn]] void refuse(const std::string& message)
{
    throw std::runtime_error(message);
}

// The chance lists are indexed by the clamped value: 0 to max in the positive list, 1 to -min in
// the negative one. Empty lists are the rules model's fixed chance.
void checkRngRules(const LibraryGameRules::RngRules& rules, const std::string& name)
{
    if (rules.minEffectiveValue > rules.maxEffectiveValue)
        refuse("Game rules: " + name + ".minEffectiveValue " + std::to_string(rules.minEffectiveValue)
            + " is above maxEffectiveValue " + std::to_string(rules.maxEffectiveValue));
    if (rules.positiveChances.empty())
        return;
    auto needs = [&name](const std::vector<BonusRatio>& list, const char* member, int32_t bound, int32_t size) {
        if (size > 0 && list.size() < size_t(size))
            refuse("Game rules: " + name + "." + member + " has " + std::to_string(list.size()) + " entries, its range to "
                + std::to_string(bound) + " needs " + std::to_string(size));
    };
    needs(rules.positiveChances, "positiveChances", rules.maxEffectiveValue, rules.maxEffectiveValue + 1);
    needs(rules.negativeChances, "negativeChances", rules.minEffectiveValue, 1 - rules.minEffectiveValue);
}

void checkCap(int32_t cap, const char* name)
{
    if (cap < 0)
        refuse(std::string("Game rules: ") + name + " is " + std::to_string(cap) + "; a cap is positive, or 0 for none");
}

// Each weight of a draw is 0 or more, and all of them together fit one draw.
template<class Map, class Weight>
void checkWeights(const Map& weights, Weight weightOf, const std::string& what)
{
    int64_t sum = 0;
    for (const auto& entry : weights) {
        const int64_t weight = weightOf(entry);
        if (weight < 0)
            refuse(what + " hold the negative weight " + std::to_string(weight));
        sum += weight;
    }
    if (sum > s_drawCapacity)
        refuse(what + " sum to " + std::to_string(sum) + ", above the " + std::to_string(s_drawCapacity) + " one draw allows");
}

void checkHeroClass(const LibraryFaction& faction, const LibraryFactionHeroClass& heroClass, bool warrior)
{
    const std::string name = "Faction '" + faction.id + "', class '" + heroClass.id + "': ";
    checkWeights(
        heroClass.skills,
        [warrior](const auto& entry) {
            return int64_t(entry.second) + (warrior ? entry.first->frequencyWarrior : entry.first->frequencyMage);
        },
        name + "the secondary skill weights");
    auto value = [](const auto& entry) { return int64_t(entry.second); };
    checkWeights(heroClass.lowLevelIncrease, value, name + "the primary skill weights below level 10");
    checkWeights(heroClass.highLevelIncrease, value, name + "the primary skill weights from level 10");
}

// The generator counts creatures as value / (value * M / 10000), M the guard multiplier of the
// stack size, which is linear in the size: its smallest value is at one of the ends.
void checkUnit(const LibraryUnit& unit)
{
    const std::string name = "Unit '" + unit.id + "': ";
    if (unit.value < 0)
        refuse(name + "value " + std::to_string(unit.value) + " is negative");
    if (unit.growth < 0)
        refuse(name + "growth " + std::to_string(unit.growth) + " is negative");
    if (unit.value == 0)
        return; // counted by nobody: the generator leaves such units out
    const int64_t g1 = unit.guardMult1, g100 = unit.guardMult100;
    const int64_t smallest = std::min({99 * g1 + g100, 2 * g1 + 98 * g100, 100 * g100});
    if (int64_t(unit.value) * smallest / 10000 <= 0)
        refuse(name + "value " + std::to_string(unit.value) + " with the guard multipliers " + std::to_string(g1) + " and "
            + std::to_string(g100) + " gives a zero divisor for its creature counts");
}

}

void GameDatabase::Impl::checkContent()
{
    checkRngRules(gameRules.luck, "luck");
    checkRngRules(gameRules.morale, "morale");
    const LibraryGameRules::Limits& limits = gameRules.limits;
    checkCap(limits.maxHeroAd.attack, "limits.maxHeroAd.attack");
    checkCap(limits.maxHeroAd.defense, "limits.maxHeroAd.defense");
    checkCap(limits.maxHeroMagic.sp, "limits.maxHeroMagic.sp");
    checkCap(limits.maxHeroMagic.intelligence, "limits.maxHeroMagic.int");
    checkCap(limits.maxUnitAd.attack, "limits.maxUnitAd.attack");
    checkCap(limits.maxUnitAd.defense, "limits.maxUnitAd.defense");

    for (const LibraryFaction* faction : container<LibraryFaction>().m_records) {
        checkHeroClass(*faction, faction->warriorClass, true);
        checkHeroClass(*faction, faction->mageClass, false);
    }
    for (const LibraryUnit* unit : container<LibraryUnit>().m_records)
        checkUnit(*unit);
    // The unit speciality divides the hero's level by the unit's tier, level / 10.
    for (const LibraryHeroSpec* spec : container<LibraryHeroSpec>().m_records) {
        if (spec->type == LibraryHeroSpec::Type::Unit && spec->unitId->level < 10)
            refuse("Speciality '" + spec->id + "': unit '" + spec->unitId->id + "' has level "
                + std::to_string(spec->unitId->level) + ", the speciality bonus needs a tier (level / 10) of at least 1");
    }
}

}
