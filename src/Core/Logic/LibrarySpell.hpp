/*
 * Defines the spell record and its two enumerations, together with compile-time tables that pair
 * each enumerator with its text name. The tables specialize EnumNames, which lets generic
 * reflection code look them up by type. An enumerator added to an enumeration needs an entry in
 * its table too, or it has no name.
 */
#pragma once

#include "EnumNames.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Zarovia::Core {

enum class MagicSchool : int32_t
{
    Any   = 0,
    Air   = 1,
    Earth = 2,
    Fire  = 3,
    Water = 4,
};

enum class SpellTag : int32_t
{
    Mind      = 0,
    Vision    = 1,
    Ice       = 2,
    Lightning = 3,
    AirElem   = 4,
    FireElem  = 5,
    Control   = 6,
    Offensive = 7,
};

// Spell record. Only the members that spell filters and links use are here so far; the rest of
// the record is completed together with its reader.
struct LibrarySpell {
    std::string           id;
    // A default-constructed spell is teachable, has school Any, carries no tags and is at level 0.
    bool                  isTeachable = true;
    MagicSchool           school      = MagicSchool::Any;
    // A spell can carry several tags at once, but it has exactly one school.
    std::vector<SpellTag> tags;
    int32_t               level = 0;
};

}

// The specialization has to be declared before anything uses EnumNames for this type, hence its
// place beside the enumeration.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::MagicSchool> {
    using E = Zarovia::Core::MagicSchool;
    // Entries are matched by enumerator, not by position: "earth" precedes "air" here although Air
    // is 1 and Earth is 2.
    static constexpr auto s_table = makeEnumTable<E>(E::Any,
                                                     {
                                                         {"any", E::Any},
                                                         {"earth", E::Earth},
                                                         {"air", E::Air},
                                                         {"water", E::Water},
                                                         {"fire", E::Fire},
                                                     });
};

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::SpellTag> {
    using E = Zarovia::Core::SpellTag;
    static constexpr auto s_table = makeEnumTable<E>(E::Mind,
                                                     {
                                                         {"mind", E::Mind},
                                                         {"vision", E::Vision},
                                                         {"ice", E::Ice},
                                                         {"lightning", E::Lightning},
                                                         {"airElem", E::AirElem},
                                                         {"fireElem", E::FireElem},
                                                         {"control", E::Control},
                                                         {"offensive", E::Offensive},
                                                     });
};
