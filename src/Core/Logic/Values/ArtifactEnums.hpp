/*
 * Defines the numbers of artifact slots, classes and tags and ties them to the names used in text.
 * Each enumeration is paired with a table that lists its names and the fallback value, so a new
 * enumerator needs an entry there to have a name.
 */
#pragma once

#include "Reflection/EnumNames.hpp"

#include <cstdint>

namespace Zarovia::Core {

// Related slots aren't adjacent: Ring is 4 but Ring1 is 12, and Misc is 8 while Misc1 to Misc4 are
// 13 to 16. A loop over a numeric range would take in other slots.
enum class ArtifactSlotType : int32_t
{
    Sword   = 0,
    Shield  = 1,
    Helm    = 2,
    Torso   = 3,
    Ring    = 4,
    Neck    = 5,
    Boots   = 6,
    Cape    = 7,
    Misc    = 8,
    BmShoot = 9,
    BmAmmo  = 10,
    BmTent  = 11,
    Ring1   = 12,
    Misc1   = 13,
    Misc2   = 14,
    Misc3   = 15,
    Misc4   = 16,
    Invalid = 17, // fallback, has no name
    BagOnly = 18,
};

enum class ArtifactClass : int32_t
{
    Treasure = 0,
    Minor    = 1,
    Major    = 2,
    Relic    = 3,
    Unique   = 4,
    Complex  = 5,
    BM       = 6,
    Scroll   = 7,
    Special  = 8,
};

enum class ArtifactTag : int32_t
{
    Invalid = 0, // fallback, has no name
    Stats   = 1,
    Control = 2,
};

}

// Stands outside Zarovia::Core because a template can't be specialised from within an unrelated
// namespace. Invalid is passed as the fallback only and is left out of the list.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::ArtifactSlotType> {
    using E                       = Zarovia::Core::ArtifactSlotType;
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"sword", E::Sword},
            {"shield", E::Shield},
            {"helm", E::Helm},
            {"torso", E::Torso},
            {"ring", E::Ring},
            {"neck", E::Neck},
            {"boots", E::Boots},
            {"cape", E::Cape},
            {"misc", E::Misc},
            {"bmShoot", E::BmShoot},
            {"bmAmmo", E::BmAmmo},
            {"bmTent", E::BmTent},
            {"ring1", E::Ring1},
            {"misc1", E::Misc1},
            {"misc2", E::Misc2},
            {"misc3", E::Misc3},
            {"misc4", E::Misc4},
            {"bagOnly", E::BagOnly},
        });
};

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::ArtifactClass> {
    using E                       = Zarovia::Core::ArtifactClass;
    // Unlike the other two tables, the fallback here, Special, is also a listed value with a name
    // of its own.
    static constexpr auto s_table = makeEnumTable<E>(E::Special,
        {
            {"treasure", E::Treasure},
            {"minor", E::Minor},
            {"major", E::Major},
            {"relic", E::Relic},
            {"unique", E::Unique},
            {"complex", E::Complex},
            {"bm", E::BM},
            {"scroll", E::Scroll},
            {"special", E::Special},
        });
};

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::ArtifactTag> {
    using E                       = Zarovia::Core::ArtifactTag;
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"stats", E::Stats},
            {"control", E::Control},
        });
};
