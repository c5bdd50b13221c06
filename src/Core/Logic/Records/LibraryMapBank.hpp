/*
 * Describes guarded map sites: a list of rewards, a list of guard variants, and the settings for
 * placing the site on a map. The nested types are stored by value in the bank, while terrains and
 * object definitions are links to other records. Three MetaInfo specializations map the bank, its
 * variants and its presentation to property trees, for reading and writing alike. The bank's list
 * refers to the types of the other two, so those come first.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Values/FieldLayout.hpp"
#include "Records/LibraryFwd.hpp"
#include "Values/RecordIdOrder.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Records/Reward.hpp"
#include "Values/TranslationMap.hpp"
#include "Values/UnitWithCount.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

struct LibraryMapBank {
    // rewardIndex is zero-based, and guards may be empty. A variant that doesn't give frequencyRel
    // starts at 300.
    struct Variant {
        std::string                name;
        int32_t                    rewardIndex = 0;
        std::vector<UnitWithCount> guards;
        int32_t                    frequencyRel = 300;

        bool operator==(const Variant&) const = default;
    };

    struct Presentation {
        int32_t        order = 0;
        TranslationMap name;

        bool operator==(const Presentation&) const = default;
    };

    std::string               id;
    std::string               untranslatedName;
    int32_t                   legacyId    = -1;
    // A bank uses the Object layout unless its data names another one.
    FieldLayout               fieldLayout = FieldLayout::Object;
    std::vector<Reward>       rewards;
    std::vector<Variant>      variants;
    // -1 lies outside every list and so means that no stack is singled out.
    int32_t                   upgradedStackIndex = -1;
    Presentation              presentationParams;
    ObjectDefMappings         objectDefs;
    bool                      isWaterContent     = false;
    bool                      isEnabledByDefault = true;
    // Two separate sets, one to override the allowed terrains and one to exclude some; both start
    // empty.
    RecordSet<LibraryTerrain> allowedTerrainsOverride;
    RecordSet<LibraryTerrain> excludeTerrains;
    // The negative start value can be told apart from a real value of 0.
    int32_t                   guardValue = -1;
    int32_t                   frequency  = 1000;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryMapBank::Variant> {
    using T = Zarovia::Core::LibraryMapBank::Variant;
    // A constant tuple is built as soon as this specialization is defined, so Variant must be
    // complete here, unlike with a fields() template.
    static constexpr std::tuple s_fields{
        Field{"name", &T::name},
        Field{"rewardIndex", &T::rewardIndex},
        Field{"guards", &T::guards},
        Field{"frequencyRel", &T::frequencyRel},
    };
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryMapBank::Presentation> {
    using T = Zarovia::Core::LibraryMapBank::Presentation;
    static constexpr std::tuple s_fields{
        Field{"order", &T::order},
        Field{"name", &T::name},
    };
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryMapBank> {
    using T = Zarovia::Core::LibraryMapBank;
    // id isn't listed, so whoever reads a bank must set it separately. The keys equal the member
    // names, and renaming a key breaks existing data.
    static constexpr std::tuple s_fields{
        Field{"objectDefs", &T::objectDefs},
        Field{"untranslatedName", &T::untranslatedName},
        Field{"legacyId", &T::legacyId},
        Field{"variants", &T::variants},
        Field{"rewards", &T::rewards},
        Field{"upgradedStackIndex", &T::upgradedStackIndex},
        Field{"presentationParams", &T::presentationParams},
        Field{"fieldLayout", &T::fieldLayout},
        Field{"isWaterContent", &T::isWaterContent},
        Field{"isEnabledByDefault", &T::isEnabledByDefault},
        Field{"allowedTerrainsOverride", &T::allowedTerrainsOverride},
        Field{"excludeTerrains", &T::excludeTerrains},
        Field{"guardValue", &T::guardValue},
        Field{"frequency", &T::frequency},
    };
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryMapBank)
