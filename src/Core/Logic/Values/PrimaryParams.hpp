/*
 * Defines the plain number groups behind hero and unit stats, each with memberwise equality and a
 * reflection table. UnitPrimaryParams nests DamageDesc and PrimaryAttackParams, so its data form
 * is nested as well. Every number defaults to 0. A member needs an entry in its MetaInfo table to
 * take part in reading and writing, and the instantiations live in RulesReflection.cpp.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Reflection/Reflection.hpp"

#include <cstdint>
#include <tuple>

namespace Zarovia::Core {

struct PrimaryRngParams {
    int32_t luck   = 0;
    int32_t morale = 0;

    bool operator==(const PrimaryRngParams&) const = default;
};

struct PrimaryAttackParams {
    int32_t attack  = 0;
    int32_t defense = 0;

    bool operator==(const PrimaryAttackParams&) const = default;
};

struct PrimaryMagicParams {
    int32_t sp           = 0; // spell power
    int32_t intelligence = 0; // knowledge, key "int"

    bool operator==(const PrimaryMagicParams&) const = default;
};

// Same shape as MinMax, but a distinct type, so the two do not convert into each other.
struct DamageDesc {
    int32_t min = 0;
    int32_t max = 0;

    bool operator==(const DamageDesc&) const = default;
};

// dmg and ad are groups of their own; the remaining stats are single numbers beside them.
struct UnitPrimaryParams {
    DamageDesc          dmg;
    PrimaryAttackParams ad;
    int32_t             maxHealth = 0;
    int32_t             speed     = 0; // battle speed
    int32_t             armySpeed = 0; // adventure speed
    int32_t             shoots    = 0;

    bool operator==(const UnitPrimaryParams&) const = default;
};

// Hero level per magic school; member k holds school k + 1 (air 1 ... water 4).
struct MagicSchoolLevels {
    int32_t air   = 0;
    int32_t earth = 0;
    int32_t fire  = 0;
    int32_t water = 0;

    bool operator==(const MagicSchoolLevels&) const = default;
};

// The fixed underlying type makes this declaration enough to pass a school by value, so the
// enumerators are not needed here.
enum class MagicSchool : int32_t;

// The level in a spell's school; a spell of any school takes the best of the four.
ZRCORELOGIC_EXPORT int32_t schoolLevelFor(const MagicSchoolLevels& levels, MagicSchool school);

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::PrimaryRngParams> {
    using T = Zarovia::Core::PrimaryRngParams;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"luck", &T::luck}, Field{"morale", &T::morale}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::PrimaryAttackParams> {
    using T = Zarovia::Core::PrimaryAttackParams;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"attack", &T::attack}, Field{"defense", &T::defense}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::PrimaryMagicParams> {
    using T = Zarovia::Core::PrimaryMagicParams;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The key differs from the member name because int is a C++ keyword and cannot name a
        // member. Data must use "int".
        return std::tuple{Field{"sp", &T::sp}, Field{"int", &T::intelligence}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::DamageDesc> {
    using T = Zarovia::Core::DamageDesc;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"min", &T::min}, Field{"max", &T::max}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::UnitPrimaryParams> {
    using T = Zarovia::Core::UnitPrimaryParams;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The nested groups go through their own tables, which gives a form such as {"dmg":
        // {"min": 1, "max": 3}, "ad": {"attack": 4, "defense": 5}, "maxHealth": 10}.
        return std::tuple{
            Field{"dmg", &T::dmg},
            Field{"ad", &T::ad},
            Field{"maxHealth", &T::maxHealth},
            Field{"speed", &T::speed},
            Field{"armySpeed", &T::armySpeed},
            Field{"shoots", &T::shoots},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::MagicSchoolLevels> {
    using T = Zarovia::Core::MagicSchoolLevels;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Listed in the member order, which is also the order of the school numbers.
        return std::tuple{
            Field{"air", &T::air},
            Field{"earth", &T::earth},
            Field{"fire", &T::fire},
            Field{"water", &T::water},
        };
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::PrimaryRngParams)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::PrimaryAttackParams)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::PrimaryMagicParams)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::DamageDesc)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::UnitPrimaryParams)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::MagicSchoolLevels)
