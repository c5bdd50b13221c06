/*
 * Holds the tunable numbers of the game as one record: the luck and morale rolls, the attack and
 * defense constants, and the size limits. The nested groups are plain values with built-in
 * starting numbers, and a MetaInfo specialization for each one pairs its members with the keys
 * used in the property tree. The top-level MetaInfo lists the groups, so reading or writing the
 * rules descends into them. capValue is the helper that applies such limits.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Values/BonusRatio.hpp"
#include "Records/LibraryFwd.hpp"
#include "Values/PrimaryParams.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

// Holds no links to other records, so copying and comparing it involves values only.
struct LibraryGameRules {
    // One type serves both luck and morale, so the two start with the same bounds of -3 to 3 and
    // with empty chance lists.
    struct RngRules {
        std::vector<BonusRatio> positiveChances;
        std::vector<BonusRatio> negativeChances;
        int32_t                 maxEffectiveValue = 3;
        int32_t                 minEffectiveValue = -3;

        // Compares member by member, so a member added later takes part without further work.
        bool operator==(const RngRules&) const = default;
    };

    // A maximum set to 0 and passed to capValue as the cap switches that cap off; it doesn't force
    // the result to 0.
    struct PhysicalConst {
        int32_t    maxEffectiveAttack  = 60;
        int32_t    maxEffectiveDefense = 28;
        BonusRatio attackValue{1, 20};
        BonusRatio defenseValue{1, 40};

        bool operator==(const PhysicalConst&) const = default;
    };

    // The last three members have no initializer here and start with the defaults of their own
    // types.
    struct Limits {
        int32_t             stacks       = 7;
        int32_t             maxHeroLevel = 75;
        PrimaryAttackParams maxHeroAd;
        PrimaryMagicParams  maxHeroMagic;
        PrimaryAttackParams maxUnitAd;

        bool operator==(const Limits&) const = default;
    };

    RngRules      luck;
    RngRules      morale;
    PhysicalConst physicalConst;
    Limits        limits;

    bool operator==(const LibraryGameRules&) const = default;
};

// The value within [low, cap], the cap applied first. A cap of 0 is no cap: the legacy content gives
// none, and a database that leaves a cap out must not clamp every attack and defense to 0.
ZRCORELOGIC_EXPORT int32_t capValue(int32_t value, int32_t low, int32_t cap);

}

// A new member must be listed here as well, or it stays unknown to reflection and keeps its
// starting value.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryGameRules::RngRules> {
    using T = Zarovia::Core::LibraryGameRules::RngRules;
    // As a template this body is compiled only when used, and the member pointers are looked up
    // through Self at that point.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"positiveChances", &T::positiveChances},
            Field{"negativeChances", &T::negativeChances},
            Field{"maxEffectiveValue", &T::maxEffectiveValue},
            Field{"minEffectiveValue", &T::minEffectiveValue},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryGameRules::PhysicalConst> {
    using T = Zarovia::Core::LibraryGameRules::PhysicalConst;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"maxEffectiveAttack", &T::maxEffectiveAttack},
            Field{"maxEffectiveDefense", &T::maxEffectiveDefense},
            Field{"attackValue", &T::attackValue},
            Field{"defenseValue", &T::defenseValue},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryGameRules::Limits> {
    using T = Zarovia::Core::LibraryGameRules::Limits;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"stacks", &T::stacks},
            Field{"maxHeroLevel", &T::maxHeroLevel},
            Field{"maxHeroAd", &T::maxHeroAd},
            Field{"maxHeroMagic", &T::maxHeroMagic},
            Field{"maxUnitAd", &T::maxUnitAd},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryGameRules> {
    using T = Zarovia::Core::LibraryGameRules;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The keys name whole groups; their contents are described by the specializations above,
        // which must be declared before this one is used.
        return std::tuple{
            Field{"luck", &T::luck},
            Field{"morale", &T::morale},
            Field{"physicalConst", &T::physicalConst},
            Field{"limits", &T::limits},
        };
    }
};

// Pairs with the instantiation in the reflection source file, so including files needn't compile
// the reflection code again.
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryGameRules)
