#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Rules/AdventureStack.hpp"
#include "Values/ResourceAmount.hpp"

#include <cstdint>
#include <deque>
#include <vector>

namespace Zarovia::Core {

// The creature stacks of an army. Stacks made during a battle go to summonedStacks, which keeps
// their addresses stable while more are appended.
struct AdventureSquad {
    struct EstimatedParams {
        PrimaryRngParams    rngParams;
        int32_t             manaCost = 0;
        RngChanceMultiplier rngMult;
        PrimaryRngParams    rngParamsOpp;
        int32_t             manaCostOpp = 0;
        RngChanceMultiplier rngMultOpp;
        int32_t             armySpeed      = 0;
        int32_t             maxBattleSpeed = 0;
        MoraleDetails       moraleDetails;
        LuckDetails         luckDetails;
        ResourceAmount      weekIncome;

        bool operator==(const EstimatedParams&) const = default;
    };

    EstimatedParams             estimated;
    std::vector<AdventureStack> stacks;
    std::deque<AdventureStack>  summonedStacks;
    bool                        useCompactFormation = false;

    // Squad equality compares the stack lists alone.
    bool operator==(const AdventureSquad& other) const { return stacks == other.stacks; }
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::AdventureSquad> {
    using T = Zarovia::Core::AdventureSquad;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"stacks", &T::stacks}, Field{"useCompactFormation", &T::useCompactFormation}};
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::AdventureSquad)
