/*
 * Numbers the battle-field layouts and gives each its text name, of which "std" and "obj" are
 * shorter than their enumerators. Standard serves as the table's fallback and is also a named
 * entry.
 */
#pragma once

#include "Reflection/EnumNames.hpp"

#include <cstdint>

namespace Zarovia::Core {

// Battle-field layout of a battle-field preset.
enum class FieldLayout : int32_t
{
    Standard    = 0,
    Object      = 1,
    Churchyard1 = 2,
    Churchyard2 = 3,
    Ruins       = 4,
    Spit        = 5,
};

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::FieldLayout> {
    using E                       = Zarovia::Core::FieldLayout;
    static constexpr auto s_table = makeEnumTable<E>(E::Standard,
        {
            {"std", E::Standard},
            {"obj", E::Object},
            {"churchyard1", E::Churchyard1},
            {"churchyard2", E::Churchyard2},
            {"ruins", E::Ruins},
            {"spit", E::Spit},
        });
};
