/*
 * Describes a building as a small record of names, a legacy number and display data, and maps its
 * members to text keys through two fields() functions. The id is not among the keys.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/TranslationMap.hpp"

#include <cstdint>
#include <string>
#include <tuple>

namespace Zarovia::Core {

struct LibraryBuilding {
    struct Presentation {
        // Starts at -1, so an order that was never set differs from an explicit 0.
        int32_t        order = -1;
        TranslationMap name;

        bool operator==(const Presentation&) const = default;
    };

    std::string  id;
    std::string  untranslatedName;
    int32_t      legacyId = -1;
    Presentation pres;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryBuilding::Presentation> {
    using T = Zarovia::Core::LibraryBuilding::Presentation;
    // A template on Self, so the tuple is formed when a caller instantiates the function and not
    // when this header is parsed.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"name", &T::name},
            Field{"order", &T::order},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryBuilding> {
    using T = Zarovia::Core::LibraryBuilding;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // pres is one nested field, whose own keys come from the MetaInfo above.
        return std::tuple{
            Field{"legacyId", &T::legacyId},
            Field{"untranslatedName", &T::untranslatedName},
            Field{"pres", &T::pres},
        };
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryBuilding)
