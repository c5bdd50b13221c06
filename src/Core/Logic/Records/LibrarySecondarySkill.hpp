/*
 * Defines a secondary skill record with its look on three levels, and the tables that bind it to
 * stored data. A read starts at the table of LibrarySecondarySkill, turns the handler's name into
 * a HandlerType through EnumNames, and goes down into Presentation and its LevelPresentation
 * entries. The handler decides whether the calc lines matter, since a Special skill is applied by
 * dedicated code.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Reflection/EnumNames.hpp"
#include "Records/LibraryFwd.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/TranslationMap.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

struct LibrarySecondarySkill {
    enum class HandlerType : int32_t
    {
        Special = 0, // applied by dedicated code; its calc lines are not run
        Stat    = 1,
        School  = 2,
        Wisdom  = 3,
    };

    struct LevelPresentation {
        std::string iconSmall;
        std::string iconMedium;
        std::string iconLarge;

        bool operator==(const LevelPresentation&) const = default;
    };

    struct Presentation {
        // Basic is at index 0 and expert at index 2. The size is part of the type and the
        // descriptions are separate members, so a fourth level would need a larger array and one
        // more description.
        std::array<LevelPresentation, 3> levels; // basic, advanced, expert
        int32_t                          order = 0;
        TranslationMap                   name;
        TranslationMap                   descrBasic;
        TranslationMap                   descrAdvanced;
        TranslationMap                   descrExpert;

        bool operator==(const Presentation&) const = default;
    };

    std::string              id;
    std::string              untranslatedName;
    int32_t                  legacyId         = -1;
    int32_t                  frequencyWarrior = 0;
    int32_t                  frequencyMage    = 0;
    // Starts at -1, not 0, so a skill whose value is zero differs from one that was never given a
    // value.
    int32_t                  value            = -1;
    bool                     isTeachable      = true;
    HandlerType              handler          = HandlerType::Special;
    // Since each line is a chunk of its own, a Lua local declared in one line is not visible in
    // the next.
    std::vector<std::string> calc; // Lua lines, one chunk each
    bool                     isWaterContent     = false;
    bool                     isEnabledByDefault = true;
    Presentation             pres;
};

}

namespace Kestrum::Reflection {

template<>
struct EnumNames<Zarovia::Core::LibrarySecondarySkill::HandlerType> {
    using E                       = Zarovia::Core::LibrarySecondarySkill::HandlerType;
    // The fallback here is Stat, while a new record starts with handler Special. The two defaults
    // are set in separate places, and a change to one leaves the other as it is.
    static constexpr auto s_table = makeEnumTable<E>(E::Stat,
        {
            {"special", E::Special},
            {"stat", E::Stat},
            {"school", E::School},
            {"wisdom", E::Wisdom},
        });
};

template<>
struct MetaInfo<Zarovia::Core::LibrarySecondarySkill::LevelPresentation> {
    using T = Zarovia::Core::LibrarySecondarySkill::LevelPresentation;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"iconSmall", &T::iconSmall},
            Field{"iconMedium", &T::iconMedium},
            Field{"iconLarge", &T::iconLarge},
        };
    }
};

template<>
struct MetaInfo<Zarovia::Core::LibrarySecondarySkill::Presentation> {
    using T = Zarovia::Core::LibrarySecondarySkill::Presentation;
    // A list replaces the levels it has entries for, each read afresh; further entries are ignored.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"levels", &T::levels},
            Field{"order", &T::order},
            Field{"name", &T::name},
            Field{"descrBasic", &T::descrBasic},
            Field{"descrAdvanced", &T::descrAdvanced},
            Field{"descrExpert", &T::descrExpert},
        };
    }
};

template<>
struct MetaInfo<Zarovia::Core::LibrarySecondarySkill> {
    using T = Zarovia::Core::LibrarySecondarySkill;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The id has no entry, so walking these fields does not fill it.
        return std::tuple{
            Field{"untranslatedName", &T::untranslatedName},
            Field{"legacyId", &T::legacyId},
            Field{"frequencyWarrior", &T::frequencyWarrior},
            Field{"frequencyMage", &T::frequencyMage},
            Field{"value", &T::value},
            Field{"isTeachable", &T::isTeachable},
            Field{"handler", &T::handler},
            Field{"calc", &T::calc},
            Field{"isWaterContent", &T::isWaterContent},
            Field{"isEnabledByDefault", &T::isEnabledByDefault},
            Field{"pres", &T::pres},
        };
    }
};

}

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::LibrarySecondarySkill)
