/*
 * Pairs a skill record with its level and makes the pair, and lists of it, available to
 * reflection.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Reflection/Reflection.hpp"

#include <cstdint>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

// One learned secondary skill: level 0 basic, 1 advanced, 2 expert.
struct HeroSkill {
    LibrarySecondarySkillConstPtr skill = nullptr;
    // Level 0 is already basic, so only a null skill marks an entry as unset.
    int32_t                       level = 0;

    bool operator==(const HeroSkill&) const = default;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::HeroSkill> {
    using T = Zarovia::Core::HeroSkill;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The key is "skillId" although the member is named skill.
        return std::tuple{Field{"skillId", &T::skill}, Field{"level", &T::level}};
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::HeroSkill)
extern template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readList<std::vector<Zarovia::Core::HeroSkill>>(
    const Kestrum::PropertyTree&, std::vector<Zarovia::Core::HeroSkill>&) const;
