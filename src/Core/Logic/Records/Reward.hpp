/*
 * Describes what a hero can be granted and how that maps to a property tree. Reward gathers fixed
 * gains, such as resources and units, with open ones, given as RandomUnitGroup and ArtifactFilter
 * entries that describe a choice without naming the result. The MetaInfo lists tie keys to
 * members, and nothing here picks or applies a reward.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Values/ArtifactEnums.hpp"
#include "Reflection/EnumNames.hpp"
#include "Values/HeroPrimaryParams.hpp"
#include "Values/HeroSkill.hpp"
#include "Records/LibraryFwd.hpp"
#include "Values/PrimaryParams.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/ResourceAmount.hpp"
#include "Records/SpellFilter.hpp"
#include "Values/UnitWithCount.hpp"

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

// The criteria are plain data and combine only in the code that uses them. The lists are vectors,
// so two filters with the same entries in another order compare unequal.
struct ArtifactFilter {
    std::vector<const LibraryArtifact*> only;
    std::vector<const LibraryArtifact*> notArtifacts;
    std::vector<ArtifactClass>          classes;
    std::vector<ArtifactTag>            tags;
    std::vector<ArtifactTag>            notTags;
    bool                                all = false;

    bool operator==(const ArtifactFilter&) const = default;
};

struct RandomUnitGroup {
    // A set keeps the levels sorted and unique: 3, 1, 3 ends up as 1, 3, and the order in the
    // source does not affect equality.
    std::set<int32_t> levels;
    int32_t           value = 0;

    bool operator==(const RandomUnitGroup&) const = default;
};

struct Reward {
    enum class MovePointsMode : int32_t
    {
        // Lies outside the run of real modes, which starts at 0 with Give.
        Invalid   = -1,
        Give      = 0,
        Take      = 1,
        Nullify   = 2,
        Set       = 3,
        Replenish = 4,
    };

    ResourceAmount               resources;
    std::vector<UnitWithCount>   units;
    std::vector<RandomUnitGroup> randomUnits;
    std::vector<ArtifactFilter>  artifacts;
    int64_t                      exp  = 0;
    int32_t                      mana = 0;
    PrimaryRngParams             rng;
    HeroPrimaryParams            stat;
    std::vector<HeroSkill>       secSkills;
    SpellFilter                  spells;
    // Together with mp at 0 this means giving no points, so a reward without either key leaves
    // movement as it is.
    MovePointsMode               mpMode = MovePointsMode::Give;
    int32_t                      mp     = 0;

    bool operator==(const Reward&) const = default;
};

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::Reward::MovePointsMode> {
    using E                       = Zarovia::Core::Reward::MovePointsMode;
    // Invalid is both the fallback and a row of its own, so the text "Invalid" and an unlisted
    // name both give -1. The names here start with a capital, unlike those of the unit enums.
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"Invalid", E::Invalid},
            {"Give", E::Give},
            {"Take", E::Take},
            {"Nullify", E::Nullify},
            {"Set", E::Set},
            {"Replenish", E::Replenish},
        });
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::ArtifactFilter> {
    using T = Zarovia::Core::ArtifactFilter;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The key "not" cannot be a member name, since it is an operator token in C++, hence
        // notArtifacts.
        return std::tuple{
            Field{"only", &T::only},
            Field{"not", &T::notArtifacts},
            Field{"classes", &T::classes},
            Field{"tags", &T::tags},
            Field{"notTags", &T::notTags},
            Field{"all", &T::all},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::RandomUnitGroup> {
    using T = Zarovia::Core::RandomUnitGroup;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"levels", &T::levels},
            Field{"value", &T::value},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::Reward> {
    using T = Zarovia::Core::Reward;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Every member of Reward is listed, so a new one needs an entry here too.
        return std::tuple{
            Field{"resources", &T::resources},
            Field{"units", &T::units},
            Field{"randomUnits", &T::randomUnits},
            Field{"artifacts", &T::artifacts},
            Field{"exp", &T::exp},
            Field{"mana", &T::mana},
            Field{"rng", &T::rng},
            Field{"stat", &T::stat},
            Field{"secSkills", &T::secSkills},
            Field{"spells", &T::spells},
            Field{"mpMode", &T::mpMode},
            Field{"mp", &T::mp},
        };
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::ArtifactFilter)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::RandomUnitGroup)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::Reward)
