#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Records/LibrarySpell.hpp"
#include "Reflection/Reflection.hpp"

#include <cstdint>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

// A selection of spells by explicit lists, levels, schools and tags.
struct ZRCORELOGIC_EXPORT SpellFilter {
    std::vector<const LibrarySpell*> onlySpells;
    std::vector<const LibrarySpell*> notSpells;
    std::vector<int32_t>             levels;
    std::vector<MagicSchool>         schools;
    std::vector<SpellTag>            tags;
    std::vector<SpellTag>            notTags;
    bool                             teachableOnly = false;
    bool                             all           = false;

    // No list has entries and both flags are false.
    bool isDefault() const;
    // Selects every spell: the all flag, or the levels 1 to 5, or the four schools.
    bool isAll() const;
    // False for a null spell and for a filter without any criterion; never fails.
    bool contains(const LibrarySpell* spell) const;
    // The spells of the list that the filter selects, in list order.
    std::vector<const LibrarySpell*> filterPossible(const std::vector<const LibrarySpell*>& spells) const;
    // Widens this filter by other.
    void merge(const SpellFilter& other);

    bool operator==(const SpellFilter&) const = default;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::SpellFilter> {
    using T = Zarovia::Core::SpellFilter;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"onlySpells", &T::onlySpells},
            Field{"notSpells", &T::notSpells},
            Field{"levels", &T::levels},
            Field{"schools", &T::schools},
            Field{"tags", &T::tags},
            Field{"notTags", &T::notTags},
            Field{"teachableOnly", &T::teachableOnly},
            Field{"all", &T::all},
        };
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::SpellFilter)
