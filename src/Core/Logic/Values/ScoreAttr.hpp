/*
 * Defines the score attributes and the table that ties each enumerator to its text name. The
 * numbers run from 0 to 15 and are written out, so inserting an enumerator does not silently shift
 * the others.
 */
#pragma once

#include "Reflection/EnumNames.hpp"

#include <cstdint>

namespace Zarovia::Core {

// Score attribute under which map generation counts an object.
enum class ScoreAttr : int32_t
{
    Invalid        = 0,
    Army           = 1,
    ArmyDwelling   = 2,
    ArmyAux        = 3,
    ArtStat        = 4,
    ArtSupport     = 5,
    Gold           = 6,
    Resource       = 7,
    ResourceGen    = 8,
    Experience     = 9,
    Control        = 10,
    Upgrade        = 11,
    SpellOffensive = 12,
    SpellCommon    = 13,
    SpellAny       = 14,
    Support        = 15,
};

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::ScoreAttr> {
    using E                       = Zarovia::Core::ScoreAttr;
    // Each name is spelled exactly like its enumerator, and all sixteen enumerators have a row. A
    // new enumerator needs a row here as well, since nothing derives the table from the enum.
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"Invalid", E::Invalid},
            {"Army", E::Army},
            {"ArmyDwelling", E::ArmyDwelling},
            {"ArmyAux", E::ArmyAux},
            {"ArtStat", E::ArtStat},
            {"ArtSupport", E::ArtSupport},
            {"Gold", E::Gold},
            {"Resource", E::Resource},
            {"ResourceGen", E::ResourceGen},
            {"Experience", E::Experience},
            {"Control", E::Control},
            {"Upgrade", E::Upgrade},
            {"SpellOffensive", E::SpellOffensive},
            {"SpellCommon", E::SpellCommon},
            {"SpellAny", E::SpellAny},
            {"Support", E::Support},
        });
};
