/*
 * Defines a spell record with its enums and visual part, and the tables that bind them to stored
 * data. A read walks the field table of LibrarySpell, turns names into enum values through the
 * EnumNames tables, and fills nested values such as the Presentation. Links to other spells and to
 * a summoned unit are plain pointers to records held elsewhere. Reflection is declared for reading
 * alone, and the spell's final position in the order is set by the build instead of the data.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Values/BonusRatio.hpp"
#include "Reflection/EnumNames.hpp"
#include "Records/LibraryFwd.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/TranslationMap.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

// Any is 0 and the starting school of a record, so a spell tied to no single school is told apart
// from the four elements.
enum class MagicSchool : int32_t
{
    Any   = 0,
    Air   = 1,
    Earth = 2,
    Fire  = 3,
    Water = 4,
};

// The values count up and are not bit flags: 3 is Lightning, not Vision (1) together with Ice (2).
// A spell with several tags lists them in its tags vector.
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

struct LibrarySpell {
    enum class Type : int32_t
    {
        Temp      = 0, // a temporary effect, ended by its duration or an end condition
        Offensive = 1,
        Special   = 2,
        Summon    = 3,
        Rising    = 4,
        Adventure = 5,
    };
    enum class Qualify : int32_t
    {
        None = 0,
        Good = 1, // affects only the caster's side
        Bad  = 2, // affects only enemies
    };
    enum class TargetClass : int32_t
    {
        Units     = 0,
        Land      = 1,
        Immediate = 2,
        None      = 3,
    };
    // The numbers are labels, not radii or chain lengths: R2 is 3, R3 is 4 and Chain4 is 7. Go by
    // the enumerator, and do not compute a distance from the value.
    enum class Range : int32_t
    {
        Single     = 0,
        R1         = 1,
        R1NoCenter = 2,
        R2         = 3,
        R3         = 4,
        Obstacle2  = 5,
        Obstacle3  = 6,
        Chain4     = 7,
        Chain5     = 8,
        All        = 9,
    };
    enum class EndCondition : int32_t
    {
        Time         = 0,
        GetHit       = 1,
        MakingAttack = 2,
    };

    struct Presentation {
        std::string    iconBonus;
        std::string    iconInt;
        std::string    iconTrans;
        std::string    iconScroll;
        std::string    animation;
        std::string    sound;
        std::string    bottomAnimation;
        std::string    projectile;
        bool           bottomPosition     = false;
        bool           animationOnMainPos = false;
        TranslationMap name;
        TranslationMap shortName;
        TranslationMap descrNormal;
        TranslationMap descrBasic;
        TranslationMap descrAdvanced;
        TranslationMap descrExpert;
        int32_t        configOrder = 0;
        int32_t        order       = 0; // position in the database's spell order; set by the build

        // Compares order too, so a presentation can stop matching a freshly read copy once the
        // build has set its position.
        bool operator==(const Presentation&) const = default;
    };

    std::string                      id;
    std::string                      untranslatedName;
    int32_t                          legacyId    = -1;
    bool                             isTeachable = true;
    // Starts as Special, whereas the name table of Type falls back to Temp; the two are set in
    // separate places.
    Type                             type        = Type::Special;
    Qualify                          qualify     = Qualify::None;
    TargetClass                      targetClass = TargetClass::None;
    MagicSchool                      school      = MagicSchool::Any;
    std::vector<SpellTag>            tags;
    int32_t                          level              = 0;
    int32_t                          manaCost           = 0;
    int32_t                          value              = 0;
    bool                             indistinctive      = false;
    bool                             isWaterContent     = false;
    bool                             isEnabledByDefault = true;
    std::vector<std::string>         calc;   // Lua lines of the damage formula
    std::vector<std::string>         filter; // Lua lines of the target check
    // The type does not fix the length, so check it before using a spell level as an index.
    std::vector<Range>               rangeByLevel;
    // A list, so one spell can carry several conditions, for example Time together with GetHit; an
    // empty list names none.
    std::vector<EndCondition>        endConditions;
    // The record does not own these spells. Copying it copies the pointers, and the target records
    // must outlive it and keep their addresses; moving them to other storage would leave the
    // pointers dangling.
    std::vector<const LibrarySpell*> counterSpells;
    std::vector<BonusRatio>          retaliationWhenCancel;
    // Stays null unless a unit is linked, so test it before use. A forward declaration of
    // LibraryUnit is enough here, since the header holds a pointer and does not look inside the
    // unit.
    const LibraryUnit*               summonUnit = nullptr;
    Presentation                     pres;
};

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::MagicSchool> {
    using E                       = Zarovia::Core::MagicSchool;
    // Each name is paired with its value explicitly, so listing earth before air does not change
    // their numbers, 2 and 1.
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
    using E                       = Zarovia::Core::SpellTag;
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

namespace Kestrum::Reflection {

template<>
struct EnumNames<Zarovia::Core::LibrarySpell::Type> {
    using E                       = Zarovia::Core::LibrarySpell::Type;
    static constexpr auto s_table = makeEnumTable<E>(E::Temp,
        {
            {"temp", E::Temp},
            {"offensive", E::Offensive},
            {"special", E::Special},
            {"summon", E::Summon},
            {"rising", E::Rising},
            {"adventure", E::Adventure},
        });
};

template<>
struct EnumNames<Zarovia::Core::LibrarySpell::Qualify> {
    using E                       = Zarovia::Core::LibrarySpell::Qualify;
    // None is the fallback and has no name, so data can ask for Good or Bad by name, and a neutral
    // spell is one that names neither.
    static constexpr auto s_table = makeEnumTable<E>(E::None, {{"good", E::Good}, {"bad", E::Bad}});
};

template<>
struct EnumNames<Zarovia::Core::LibrarySpell::TargetClass> {
    using E = Zarovia::Core::LibrarySpell::TargetClass;
    // As with Qualify, None is the fallback without a name; it is also the starting value of
    // targetClass.
    static constexpr auto s_table =
        makeEnumTable<E>(E::None, {{"units", E::Units}, {"land", E::Land}, {"immediate", E::Immediate}});
};

template<>
struct EnumNames<Zarovia::Core::LibrarySpell::Range> {
    using E                       = Zarovia::Core::LibrarySpell::Range;
    static constexpr auto s_table = makeEnumTable<E>(E::Single,
        {
            {"single", E::Single},
            {"r1", E::R1},
            {"r1NoCenter", E::R1NoCenter},
            {"r2", E::R2},
            {"r3", E::R3},
            {"obstacle2", E::Obstacle2},
            {"obstacle3", E::Obstacle3},
            {"chain4", E::Chain4},
            {"chain5", E::Chain5},
            {"all", E::All},
        });
};

template<>
struct EnumNames<Zarovia::Core::LibrarySpell::EndCondition> {
    using E = Zarovia::Core::LibrarySpell::EndCondition;
    static constexpr auto s_table =
        makeEnumTable<E>(E::Time, {{"time", E::Time}, {"getHit", E::GetHit}, {"makingAttack", E::MakingAttack}});
};

template<>
struct MetaInfo<Zarovia::Core::LibrarySpell::Presentation> {
    using T = Zarovia::Core::LibrarySpell::Presentation;
    // Self repeats the outer type as a template parameter, which makes the member lookups wait
    // until fields() is instantiated.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The member order has no entry, because the build sets it; configOrder is the one that
        // comes from the data.
        return std::tuple{
            Field{"bottomAnimation", &T::bottomAnimation},
            Field{"projectile", &T::projectile},
            Field{"bottomPosition", &T::bottomPosition},
            Field{"animationOnMainPos", &T::animationOnMainPos},
            Field{"iconBonus", &T::iconBonus},
            Field{"iconInt", &T::iconInt},
            Field{"iconTrans", &T::iconTrans},
            Field{"iconScroll", &T::iconScroll},
            Field{"configOrder", &T::configOrder},
            Field{"animation", &T::animation},
            Field{"sound", &T::sound},
            Field{"name", &T::name},
            Field{"shortName", &T::shortName},
            Field{"descrNormal", &T::descrNormal},
            Field{"descrBasic", &T::descrBasic},
            Field{"descrAdvanced", &T::descrAdvanced},
            Field{"descrExpert", &T::descrExpert},
        };
    }
};

template<>
struct MetaInfo<Zarovia::Core::LibrarySpell> {
    using T = Zarovia::Core::LibrarySpell;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The id has no entry, so it is not filled by walking these fields.
        return std::tuple{
            Field{"untranslatedName", &T::untranslatedName},
            Field{"legacyId", &T::legacyId},
            Field{"isTeachable", &T::isTeachable},
            Field{"type", &T::type},
            Field{"qualify", &T::qualify},
            Field{"school", &T::school},
            Field{"tags", &T::tags},
            Field{"level", &T::level},
            Field{"manaCost", &T::manaCost},
            Field{"value", &T::value},
            Field{"indistinctive", &T::indistinctive},
            Field{"targetClass", &T::targetClass},
            Field{"counterSpells", &T::counterSpells},
            Field{"calc", &T::calc},
            Field{"filter", &T::filter},
            Field{"rangeByLevel", &T::rangeByLevel},
            Field{"endConditions", &T::endConditions},
            Field{"retaliationWhenCancel", &T::retaliationWhenCancel},
            Field{"summonUnit", &T::summonUnit},
            Field{"isWaterContent", &T::isWaterContent},
            Field{"isEnabledByDefault", &T::isEnabledByDefault},
            Field{"pres", &T::pres},
        };
    }
};

}

// Declared for reading alone: writing summonUnit needs the id of the unit, and this header does
// not need LibraryUnit to be a complete type.
KESTRUM_REFLECTION_EXTERN_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::LibrarySpell)
