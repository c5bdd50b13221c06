/*
 * Holds per-school spell damage ratios and the field tables that let reflection read and write
 * them by key. Both structs share the same five members but start from different values:
 * MagicIncrease leaves them to BonusRatio's own default, while MagicReduce starts each at 1/1, the
 * factor that changes nothing. The reader and writer code is instantiated in RulesReflection.cpp,
 * which the extern lines at the end refer to.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Values/BonusRatio.hpp"

namespace Zarovia::Core {

// Bonuses to spell damage by school (all: every school).
struct MagicIncrease {
    BonusRatio all;
    BonusRatio air;
    BonusRatio earth;
    BonusRatio fire;
    BonusRatio water;

    bool operator==(const MagicIncrease&) const = default;
};

// Multipliers of the spell damage received, by school.
struct MagicReduce {
    BonusRatio all{1, 1};
    BonusRatio air{1, 1};
    BonusRatio earth{1, 1};
    BonusRatio fire{1, 1};
    BonusRatio water{1, 1};

    bool operator==(const MagicReduce&) const = default;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::MagicIncrease> {
    using T = Zarovia::Core::MagicIncrease;
    // The inner alias hides the outer T, so the member pointers depend on Self and are resolved
    // when fields() is instantiated.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"all", &T::all},
            Field{"air", &T::air},
            Field{"earth", &T::earth},
            Field{"fire", &T::fire},
            Field{"water", &T::water},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::MagicReduce> {
    using T = Zarovia::Core::MagicReduce;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"all", &T::all},
            Field{"air", &T::air},
            Field{"earth", &T::earth},
            Field{"fire", &T::fire},
            Field{"water", &T::water},
        };
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::MagicIncrease)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::MagicReduce)
