/*
 * Holds a faction with its two hero classes and describes how both are read from text keys. The
 * hero classes are stored by value inside the faction, while terrain, units and heroes are links
 * to other records. Reading covers just the members in the MetaInfo lists; the database build then
 * sets the generated order and the unit and hero lists, so these hold their defaults until it has
 * run.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Reflection/EnumNames.hpp"
#include "Values/HeroPrimaryParams.hpp"
#include "Records/LibraryFwd.hpp"
#include "Values/RecordIdOrder.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/TranslationMap.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

// Used as the key of the increase maps below, which therefore iterate by these numbers: Attack (0)
// comes first and Mana (5) last.
enum class HeroPrimaryParamType : int32_t
{
    Attack       = 0,
    Defense      = 1,
    SpellPower   = 2,
    Intelligence = 3,
    Experience   = 4,
    Mana         = 5,
};

// A hero class is part of its faction and not a record of its own, which is why its id appears in
// the field list.
struct LibraryFactionHeroClass {
    struct Presentation {
        std::string    battleSpriteMale;
        std::string    battleSpriteFemale;
        std::string    adventureSpriteMale;
        std::string    adventureSpriteFemale;
        std::string    adventureSpriteBoat;
        TranslationMap name;

        bool operator==(const Presentation&) const = default;
    };

    std::string                           id; // read from the data, unlike record ids
    std::string                           untranslatedName;
    HeroPrimaryParams                     startParams;
    RecordMap<LibrarySecondarySkill, int> skills;
    // A parameter may be missing from either map. Look it up with find or at, since operator[] on
    // a non-const map would insert a 0 entry.
    std::map<HeroPrimaryParamType, int>   lowLevelIncrease;
    std::map<HeroPrimaryParamType, int>   highLevelIncrease;
    Presentation                          pres;

    // Covers the id, both increase maps and the nested presentation, so two classes that differ
    // just in a sprite name are unequal.
    bool operator==(const LibraryFactionHeroClass&) const = default;
};

struct LibraryFaction {
    enum class Alignment : int32_t
    {
        Good        = 0,
        Evil        = 1,
        Neutral     = 2,
        Independent = 3,
        Special     = 4,
    };

    struct Presentation {
        std::string    unitBackground;
        // Because it is plain text, reading does not turn it into a pointer, and code that needs
        // the other faction has to look it up by this id.
        std::string    goesAfterId; // plain text, not a link
        TranslationMap name;

        bool operator==(const Presentation&) const = default;
    };

    std::string                      id;
    std::string                      untranslatedName;
    int32_t                          legacyId       = -1;
    // The member starts as Neutral, while the name table below is given Special as its separate
    // value. The two are independent, so changing one does not change the other.
    Alignment                        alignment      = Alignment::Neutral;
    int32_t                          generatedOrder = 0; // set by the database build
    // Each faction holds its own copies of both classes, so a pointer to one is valid only while
    // the faction stays in place.
    LibraryFactionHeroClass          warriorClass;
    LibraryFactionHeroClass          mageClass;
    // Null until a terrain is linked, so check it before use.
    LibraryTerrainConstPtr           nativeTerrain = nullptr;
    std::vector<LibraryUnitConstPtr> units;  // set by the database build
    std::vector<LibraryHeroConstPtr> heroes; // set by the database build
    ObjectDefMappings                objectDefs;
    Presentation                     pres;
};

}

namespace Kestrum::Reflection {

template<>
struct EnumNames<Zarovia::Core::HeroPrimaryParamType> {
    using E                       = Zarovia::Core::HeroPrimaryParamType;
    // Three of the names are shortened: "sp" is SpellPower, "int" is Intelligence and "exp" is
    // Experience. The full words have no row here.
    static constexpr auto s_table = makeEnumTable<E>(E::Attack,
        {
            {"attack", E::Attack},
            {"defense", E::Defense},
            {"sp", E::SpellPower},
            {"int", E::Intelligence},
            {"mana", E::Mana},
            {"exp", E::Experience},
        });
};

template<>
struct EnumNames<Zarovia::Core::LibraryFaction::Alignment> {
    using E                       = Zarovia::Core::LibraryFaction::Alignment;
    // Special appears twice, once as the separate argument and once as the row that lets the data
    // name it.
    static constexpr auto s_table = makeEnumTable<E>(E::Special,
        {
            {"good", E::Good},
            {"evil", E::Evil},
            {"neutral", E::Neutral},
            {"independent", E::Independent},
            {"special", E::Special},
        });
};

template<>
struct MetaInfo<Zarovia::Core::LibraryFactionHeroClass::Presentation> {
    using T = Zarovia::Core::LibraryFactionHeroClass::Presentation;
    static constexpr std::tuple s_fields{
        Field{"battleSpriteMale", &T::battleSpriteMale},
        Field{"battleSpriteFemale", &T::battleSpriteFemale},
        Field{"adventureSpriteMale", &T::adventureSpriteMale},
        Field{"adventureSpriteFemale", &T::adventureSpriteFemale},
        Field{"adventureSpriteBoat", &T::adventureSpriteBoat},
        Field{"name", &T::name},
    };
};

template<>
struct MetaInfo<Zarovia::Core::LibraryFactionHeroClass> {
    using T = Zarovia::Core::LibraryFactionHeroClass;
    // Both increase maps use HeroPrimaryParamType keys, so their entries are named by the table
    // above; for example, "sp" under lowLevelIncrease stands for SpellPower.
    static constexpr std::tuple s_fields{
        Field{"id", &T::id},
        Field{"startParams", &T::startParams},
        Field{"skills", &T::skills},
        Field{"untranslatedName", &T::untranslatedName},
        Field{"lowLevelIncrease", &T::lowLevelIncrease},
        Field{"highLevelIncrease", &T::highLevelIncrease},
        Field{"pres", &T::pres},
    };
};

template<>
struct MetaInfo<Zarovia::Core::LibraryFaction::Presentation> {
    using T = Zarovia::Core::LibraryFaction::Presentation;
    static constexpr std::tuple s_fields{
        Field{"goesAfterId", &T::goesAfterId},
        Field{"unitBackground", &T::unitBackground},
        Field{"name", &T::name},
    };
};

template<>
struct MetaInfo<Zarovia::Core::LibraryFaction> {
    using T = Zarovia::Core::LibraryFaction;
    // Leaves out id, generatedOrder, units and heroes. The two class entries are nested structs,
    // each read through the hero class list above.
    static constexpr std::tuple s_fields{
        Field{"alignment", &T::alignment},
        Field{"untranslatedName", &T::untranslatedName},
        Field{"legacyId", &T::legacyId},
        Field{"warriorClass", &T::warriorClass},
        Field{"mageClass", &T::mageClass},
        Field{"nativeTerrain", &T::nativeTerrain},
        Field{"objectDefs", &T::objectDefs},
        Field{"pres", &T::pres},
    };
};

}

// The READ form is used for both types, unlike the artifact, building and dwelling records, so
// this header declares no writer for them.
KESTRUM_REFLECTION_EXTERN_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryFactionHeroClass)
KESTRUM_REFLECTION_EXTERN_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryFaction)
