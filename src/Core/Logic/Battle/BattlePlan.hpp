/*
 * Defines the values that travel into and out of battle commands. A request is built from move and
 * attack parameters, or from cast parameters, which IBattleControl accepts and the replay records
 * keep; the move and cast answers describe what such a request leads to, with cells, affected
 * stacks and losses. Damage nests in layers: a loss sits inside a result, and three results make
 * an estimate. The specializations at the end give the request types their field names for
 * reflection, while the answers have none and hold plain pointers to stacks.
 */
#pragma once

#include "Battle/BattlePosition.hpp"
#include "Values/BonusRatio.hpp"
#include "Reflection/EnumNames.hpp"
#include "Database/IGameDatabase.hpp"
#include "Values/SpellCastParams.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace Zarovia::Core {

struct BattleStack;

// What one strike or cast takes from one stack.
struct DamageResult {
    struct Loss {
        int32_t damageTotal          = 0; // not capped by the stack's hit points
        int32_t deaths               = 0;
        int32_t remainCount          = 0;
        int32_t remainTopStackHealth = 0;
        bool    permanentDeath       = false;

        bool operator==(const Loss&) const = default;
    };

    int32_t damageBaseRoll = 0;
    int32_t damagePercent  = 0;
    Loss    loss;

    bool operator==(const DamageResult&) const = default;
};

// Outcomes of the lowest, average and highest damage roll.
struct DamageEstimate {
    // Starts false, so a default object can be told from a real estimate of zero damage.
    bool         valid = false;
    DamageResult lowRoll;
    DamageResult avgRoll;
    DamageResult highRoll;

    bool operator==(const DamageEstimate&) const = default;
};

struct BattlePlanMoveParams {
    BattlePositionExtended target;
    BattlePositionExtended targetDbg; // carried along and stored in replays, never read by the engine
    // Neither this flag nor estimateOnly appears in the field list of MetaInfo below, which
    // carries only the two positions, yet operator== compares all four members.
    bool                   ignoreSpeed  = false;
    bool                   estimateOnly = false;

    bool operator==(const BattlePlanMoveParams&) const = default;
};

struct BattlePlanAttackParams {
    enum class Alteration : int32_t
    {
        none       = 0,
        forceMelee = 1, // a shooter strikes in melee
        freeAttack = 2, // a ranged splash aimed at a cell, occupied or not
    };

    // A default BattlePosition has INT_MIN in both coordinates, so leaving this member alone
    // already means a move without a strike.
    BattlePosition        target; // unset: no attack
    BattleAttackDirection dir = BattleAttackDirection::None;
    Alteration            alt = Alteration::none;

    bool operator==(const BattlePlanAttackParams&) const = default;
};

struct BattlePlanCastParams {
    BattlePosition       target;
    LibrarySpellConstPtr spell      = nullptr;
    bool                 isHeroCast = false;
    bool                 isUnitCast = false;

    bool operator==(const BattlePlanCastParams&) const = default;
};

// The answer to a move request.
struct BattlePlanMove {
    enum class Attack : int32_t
    {
        No     = 0,
        Melee  = 1,
        Ranged = 2,
    };
    using AffectedList = std::vector<std::pair<BattleStack*, DamageEstimate>>;

    // Starts false, so an answer has to be marked valid explicitly; check it before relying on the
    // other members.
    bool                   isValid    = false;
    bool                   freeAttack = false;
    Attack                 attackMode = Attack::No;
    BattlePosition         attackTarget;
    BattlePositionExtended from;
    BattlePositionExtended moveTo;
    BattlePositionPath     walkPath; // start excluded
    BattleAttackDirection  attackDirection = BattleAttackDirection::None;
    int64_t                rangedDenom     = 1;
    // Plain pointers that own nothing: the answer must not be used after the battle's stacks are
    // gone.
    BattleStack*           attacker        = nullptr;
    BattleStack*           target          = nullptr;
    DamageEstimate         mainDamage;
    DamageEstimate         retaliationDamage;
    AffectedList           extraAffected;
    AffectedList           extraAffectedRetaliation;
    // A set keeps each cell once, ordered by x and then y, so inserting a cell twice adds no
    // duplicate.
    BattlePositionSet      splashCells;
    BattlePositionSet      retaliationSplashCells;
};

// The answer to a cast request.
struct BattlePlanCast {
    struct Target {
        BattleStack*       stack = nullptr;
        DamageResult::Loss loss;
        BonusRatio         successChance;
        BonusRatio         damageFactor;
    };

    BattlePosition       target;
    LibrarySpellConstPtr spell       = nullptr;
    bool                 isValid     = false;
    int32_t              totalDamage = 0;
    int32_t              totalDeaths = 0;
    int32_t              summonCount = 0;
    BattlePositionSet    area;
    std::vector<Target>  targets;
    SpellCastParams      cast;
};

struct BattleResult {
    // The default 0 already means an attacker win, so a defender win or a battle without a winner
    // has to be written explicitly.
    int32_t winner = 0; // attacker 0, defender 1, none 2 (both sides lost their last stacks)

    bool operator==(const BattleResult&) const = default;
};

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::BattlePlanAttackParams::Alteration> {
    using E                       = Zarovia::Core::BattlePlanAttackParams::Alteration;
    // Each enumerator needs its own row here to have a name; add one when the enum grows.
    static constexpr auto s_table = makeEnumTable<E>(E::none,
        {
            {"none", E::none},
            {"forceMelee", E::forceMelee},
            {"freeAttack", E::freeAttack},
        });
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::BattlePlanMoveParams> {
    using T = Zarovia::Core::BattlePlanMoveParams;
    // Being a template on Self makes the member pointers dependent, so they are resolved only when
    // fields() is instantiated.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"target", &T::target},
            Field{"targetDbg", &T::targetDbg},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::BattlePlanAttackParams> {
    using T = Zarovia::Core::BattlePlanAttackParams;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"target", &T::target}, Field{"dir", &T::dir}, Field{"alt", &T::alt}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::BattlePlanCastParams> {
    using T = Zarovia::Core::BattlePlanCastParams;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"target", &T::target},
            Field{"spell", &T::spell},
            Field{"isHeroCast", &T::isHeroCast},
            Field{"isUnitCast", &T::isUnitCast},
        };
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::BattlePlanMoveParams)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::BattlePlanAttackParams)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::BattlePlanCastParams)
