/*
 * Keeps one text's translations in a map with at most one string per locale, reflected under the
 * key "ts". A text therefore looks like {"ts": {"en_US": "Gold"}} in data.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Reflection/Reflection.hpp"

#include <map>
#include <string>
#include <tuple>

namespace Zarovia::Core {

// Translations of one text, by locale name ("en_US", "ru_RU", ...).
struct TranslationMap {
    std::map<std::string, std::string> ts;

    bool operator==(const TranslationMap&) const = default;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::TranslationMap> {
    using T = Zarovia::Core::TranslationMap;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"ts", &T::ts}};
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::TranslationMap)
