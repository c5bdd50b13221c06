/*
 * Holds one player record of the library and the tables that reflection uses to map it to stored
 * data. Each MetaInfo specialization pairs a key with a member, and the pres field leads on to a
 * second table for the visual part. The id is in neither table, so it has to be set outside the
 * walk over the fields.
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

struct LibraryPlayer {
    struct Presentation {
        std::string    color;
        TranslationMap name;
        std::string    icon;
        int32_t        order = -1;

        bool operator==(const Presentation&) const = default;
    };

    std::string  id;
    std::string  untranslatedName;
    int32_t      legacyId   = -1;
    bool         isPlayable = true;
    Presentation pres;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryPlayer::Presentation> {
    using T = Zarovia::Core::LibraryPlayer::Presentation;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"name", &T::name},
            Field{"order", &T::order},
            Field{"icon", &T::icon},
            Field{"color", &T::color},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryPlayer> {
    using T = Zarovia::Core::LibraryPlayer;
    // A template, so the member pointers are looked up when fields() is instantiated, not when the
    // header is parsed.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"legacyId", &T::legacyId},
            Field{"isPlayable", &T::isPlayable},
            Field{"untranslatedName", &T::untranslatedName},
            Field{"pres", &T::pres},
        };
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryPlayer)
