/*
 * Defines a resource record, its rarity enum and its visual part, with the tables that tie them to
 * data keys. Reading goes through the field table of LibraryResource, which reaches the rarity
 * names through EnumNames and the nested visual values through the table of Presentation. The two
 * mapping members rely on the reflection of ObjectDefMappings, which comes with the object
 * definition header.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Reflection/EnumNames.hpp"
#include "Records/LibraryFwd.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Values/TranslationMap.hpp"

#include <cstdint>
#include <string>
#include <tuple>

namespace Zarovia::Core {

struct LibraryResource {
    enum class Rarity : int32_t
    {
        Invalid = 0,
        Gold    = 1,
        Common  = 2,
        Rare    = 3,
    };

    struct Presentation {
        int32_t        orderKingdom = 0;
        int32_t        orderCommon  = 0;
        std::string    icon;
        std::string    iconLarge;
        std::string    iconTrade;
        TranslationMap name;

        bool operator==(const Presentation&) const = default;
    };

    std::string       id;
    std::string       untranslatedName;
    int32_t           legacyId = -1;
    int32_t           pileSize = 1;
    int32_t           value    = 0;
    Rarity            rarity   = Rarity::Invalid;
    // Shares its type with minesDefs, so a change to how ObjectDefMappings is read affects both
    // members.
    ObjectDefMappings objectDefs;
    ObjectDefMappings minesDefs;
    Presentation      pres;
};

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::LibraryResource::Rarity> {
    using E                       = Zarovia::Core::LibraryResource::Rarity;
    // Invalid is the fallback and also has a name of its own, so data can state it like the other
    // three.
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"Invalid", E::Invalid},
            {"Gold", E::Gold},
            {"Common", E::Common},
            {"Rare", E::Rare},
        });
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryResource::Presentation> {
    using T = Zarovia::Core::LibraryResource::Presentation;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"orderKingdom", &T::orderKingdom},
            Field{"orderCommon", &T::orderCommon},
            Field{"icon", &T::icon},
            Field{"iconLarge", &T::iconLarge},
            Field{"iconTrade", &T::iconTrade},
            Field{"name", &T::name},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryResource> {
    using T = Zarovia::Core::LibraryResource;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The id is left out; the other members of the record each have a key equal to their name.
        return std::tuple{
            Field{"untranslatedName", &T::untranslatedName},
            Field{"legacyId", &T::legacyId},
            Field{"pileSize", &T::pileSize},
            Field{"value", &T::value},
            Field{"rarity", &T::rarity},
            Field{"objectDefs", &T::objectDefs},
            Field{"minesDefs", &T::minesDefs},
            Field{"pres", &T::pres},
        };
    }
};

// Has to come after the specializations above, which must be declared before anything instantiates
// them implicitly.
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryResource)
