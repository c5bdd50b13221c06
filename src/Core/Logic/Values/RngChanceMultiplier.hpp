/*
 * Groups four ratios that scale the chances of positive and negative morale and luck, and names
 * them for reflection.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Values/BonusRatio.hpp"

namespace Zarovia::Core {

// Multipliers of the morale and luck roll chances; 1/1 leaves a chance unchanged.
struct ZRCORELOGIC_EXPORT RngChanceMultiplier {
    BonusRatio moralePositive{1, 1};
    BonusRatio moraleNegative{1, 1};
    BonusRatio luckPositive{1, 1};
    BonusRatio luckNegative{1, 1};

    // Multiplies member by member and returns this object, so calls can be chained. Starting from
    // a default value, whose ratios are all 1/1, several sources can be folded in one after
    // another.
    RngChanceMultiplier& operator*=(const RngChanceMultiplier& other);
    bool                 operator==(const RngChanceMultiplier&) const = default;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::RngChanceMultiplier> {
    using T = Zarovia::Core::RngChanceMultiplier;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"moralePositive", &T::moralePositive},
            Field{"moraleNegative", &T::moraleNegative},
            Field{"luckPositive", &T::luckPositive},
            Field{"luckNegative", &T::luckNegative},
        };
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::RngChanceMultiplier)
