#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Values/BonusRatio.hpp"
#include "Database/IGameDatabase.hpp"
#include "Values/PrimaryParams.hpp"
#include "Values/RngChanceMultiplier.hpp"
#include "Values/SpellCastParams.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Zarovia::Core {

class IRandomGenerator;

namespace Lua {
class State;
}

// Rules shared by the adventure and the battle estimation: the formula environment, the experience
// table, roll chances, physical base damage and spell base damage. Cheap to make; keeps no state
// beyond the rules record, which must outlive it.
class ZRCORELOGIC_EXPORT GeneralEstimation {
public:
    // How a damage range is rolled; any other value rolls at random.
    enum class DamageRollMode : int32_t
    {
        Random = 0,
        Min    = 1,
        Max    = 2,
        Avg    = 3,
    };

    explicit GeneralEstimation(LibraryGameRulesConstPtr rules)
        : m_rules(rules)
    { }

    // Registers the value types and the CType and NLType enumerations in a formula state.
    static void bindTypes(Lua::State& state);
    // Runs each line as a chunk of its own, in order, in the same state.
    static void runLines(Lua::State& state, const std::vector<std::string>& lines);

    // 0 up to level 1; levels above 99 throw std::out_of_range.
    static int64_t getExperienceForLevel(int level);
    // 1 for experience 0 or less; the highest level whose experience is at most the given one.
    static int getLevelByExperience(int64_t experience);

    BonusRatio estimateLuckRoll(int luck, const RngChanceMultiplier& mult) const;
    BonusRatio estimateMoraleRoll(int morale, const RngChanceMultiplier& mult) const;

    // Damage of count creatures before attack and defense; a random roll draws at most ten times.
    static BonusRatio calculatePhysicalBase(const DamageDesc& damage, int count, DamageRollMode mode, IRandomGenerator& rng);

    // Runs the spell's calc lines and gives "damage" rounded half away from zero; 0 without a spell.
    int spellBaseDamage(int unitLevel, const SpellCastParams& cast, int index, bool isUnitCast) const;

private:
    LibraryGameRulesConstPtr m_rules = nullptr;
};

}
