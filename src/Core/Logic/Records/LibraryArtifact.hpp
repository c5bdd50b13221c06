/*
 * Holds one artifact as plain data and describes to the reflection code how its members map to
 * text keys. The enum tables give the text names of enum values, and each MetaInfo lists key and
 * member-pointer pairs for one struct. Members missing from those lists are not filled through
 * them: the id, the scroll spell and the values derived at the build come from other steps. Links
 * to spells, units and other artifacts are plain pointers that own nothing, so those records must
 * outlive this one.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Values/ArtifactEnums.hpp"
#include "Reflection/EnumNames.hpp"
#include "Values/HeroPrimaryParams.hpp"
#include "Records/LibraryFwd.hpp"
#include "Values/RecordIdOrder.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryUnit.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/SpellCastParams.hpp"
#include "Records/SpellFilter.hpp"
#include "Values/TranslationMap.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

struct LibraryArtifact {
    // Each value needs a matching row in the EnumNames table below, since the text name is not
    // derived from the enumerator. For example, the text "alwaysFly" stands for AlwaysFly, which
    // is 3.
    enum class Special : int32_t
    {
        None               = 0,
        NeutralDiplomacy   = 1,
        FactionsAlliance   = 2,
        AlwaysFly          = 3,
        AlwaysWaterWalk    = 4,
        ResurrectFangarms  = 5,
        ExtendedNecromancy = 6,
        DragonsBuffs       = 7,
        DisableSurrender   = 8,
        NoDamageWhirl      = 9,
        NoTerrainPenalty   = 10,
        BreakImmunities    = 11,
        PermanentDeath     = 12,
    };

    // Special is both the value 0 and the starting value of Presentation::orderCategory, so an
    // artifact whose category is not set counts as Special.
    enum class OrderCategory : int32_t
    {
        Special = 0,
        Stats   = 1,
        Skills  = 2,
        Magic   = 3,
        Income  = 4,
        Misc    = 5,
        Complex = 6,
        Scrolls = 7,
    };

    struct Presentation {
        OrderCategory  orderCategory = OrderCategory::Special;
        int32_t        orderGroup    = 0;
        int32_t        order         = 0;
        std::string    iconStash;
        std::string    iconBonus;
        TranslationMap name;
        TranslationMap descr;

        // Compares all members, so a new one joins the comparison by itself, but it still has to
        // be added by hand to the field list below.
        bool operator==(const Presentation&) const = default;
    };

    // Not in the field list, so a key named "id" inside the record's own data has no member to go
    // to.
    std::string                         id;
    HeroPrimaryParams                   statBonus;
    std::vector<std::string>            calc;
    ArtifactSlotType                    slot          = ArtifactSlotType::Sword;
    ArtifactClass                       artifactClass = ArtifactClass::Special;
    Special                             special       = Special::None;
    std::string                         untranslatedName;
    // Starts at -1 so that an unset value differs from a real 0; cost, value and guard below start
    // the same way.
    int32_t                             legacyId = -1;
    std::vector<ArtifactTag>            tags;
    int32_t                             cost        = -1;
    int32_t                             value       = -1;
    int32_t                             guard       = -1;
    // Also absent from the field list, and null for an ordinary artifact, so test it before use.
    const LibrarySpell*                 scrollSpell = nullptr; // set for generated scrolls only
    SpellFilter                         provideSpells;
    SpellFilter                         protectSpells;
    SpellFilter                         forbidSpells;
    std::vector<SpellCastParams>        spellCasts;
    std::vector<RangeAttackPenalty>     noPenalty;
    RecordSet<LibrarySpell>             providedSpells; // derived at the build
    // Links to the component artifacts, read from the data; empty when the artifact lists none.
    std::vector<const LibraryArtifact*> parts;
    const LibraryUnit*                  bmUnit = nullptr;
    std::map<ArtifactSlotType, int32_t> slotsUsed;                    // derived at the build
    // The link in the other direction from parts. It is a single pointer, so an artifact can
    // record one whole at most, and it stays null when there is none.
    const LibraryArtifact*              partOf             = nullptr; // derived at the build
    bool                                isWaterContent     = false;
    bool                                isEnabledByDefault = true;
    ObjectDefMappings                   objectDefs;
    Presentation                        pres;
};

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::LibraryArtifact::Special> {
    using E                       = Zarovia::Core::LibraryArtifact::Special;
    // None is passed apart from the rows and also has its own row, so "none" can be written out in
    // the data.
    static constexpr auto s_table = makeEnumTable<E>(E::None,
        {
            {"none", E::None},
            {"neutralDiplomacy", E::NeutralDiplomacy},
            {"factionsAlliance", E::FactionsAlliance},
            {"alwaysFly", E::AlwaysFly},
            {"alwaysWaterWalk", E::AlwaysWaterWalk},
            {"resurrectFangarms", E::ResurrectFangarms},
            {"extendedNecromancy", E::ExtendedNecromancy},
            {"dragonsBuffs", E::DragonsBuffs},
            {"disableSurrender", E::DisableSurrender},
            {"noDamageWhirl", E::NoDamageWhirl},
            {"noTerrainPenalty", E::NoTerrainPenalty},
            {"breakImmunities", E::BreakImmunities},
            {"permanentDeath", E::PermanentDeath},
        });
};

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::LibraryArtifact::OrderCategory> {
    using E                       = Zarovia::Core::LibraryArtifact::OrderCategory;
    // The rows pair text with enumerators, not with positions, so reordering them does not change
    // which value a name stands for.
    static constexpr auto s_table = makeEnumTable<E>(E::Special,
        {
            {"special", E::Special},
            {"stats", E::Stats},
            {"skills", E::Skills},
            {"magic", E::Magic},
            {"income", E::Income},
            {"misc", E::Misc},
            {"complex", E::Complex},
            {"scrolls", E::Scrolls},
        });
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryArtifact::Presentation> {
    using T = Zarovia::Core::LibraryArtifact::Presentation;
    // The keys are listed in a different order from the members. That is harmless to the mapping,
    // because each Field carries its own member pointer.
    static constexpr std::tuple s_fields{
        Field{"iconStash", &T::iconStash},
        Field{"iconBonus", &T::iconBonus},
        Field{"order", &T::order},
        Field{"orderGroup", &T::orderGroup},
        Field{"orderCategory", &T::orderCategory},
        Field{"name", &T::name},
        Field{"descr", &T::descr},
    };
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::LibraryArtifact> {
    using T = Zarovia::Core::LibraryArtifact;
    // Keys usually equal the member names, but "class" maps to artifactClass because class is a
    // C++ keyword. The members id, scrollSpell, providedSpells, slotsUsed and partOf are left out
    // on purpose of this mapping: adding one would let the data set a value that other code
    // provides.
    static constexpr std::tuple s_fields{
        Field{"slot", &T::slot},
        Field{"class", &T::artifactClass},
        Field{"special", &T::special},
        Field{"statBonus", &T::statBonus},
        Field{"calc", &T::calc},
        Field{"untranslatedName", &T::untranslatedName},
        Field{"legacyId", &T::legacyId},
        Field{"tags", &T::tags},
        Field{"cost", &T::cost},
        Field{"value", &T::value},
        Field{"guard", &T::guard},
        Field{"provideSpells", &T::provideSpells},
        Field{"protectSpells", &T::protectSpells},
        Field{"forbidSpells", &T::forbidSpells},
        Field{"spellCasts", &T::spellCasts},
        Field{"parts", &T::parts},
        Field{"noPenalty", &T::noPenalty},
        Field{"bmUnit", &T::bmUnit},
        Field{"isWaterContent", &T::isWaterContent},
        Field{"isEnabledByDefault", &T::isEnabledByDefault},
        Field{"pres", &T::pres},
        Field{"objectDefs", &T::objectDefs},
    };
};

// Stays after the specializations above, because C++ requires an explicit specialization to be
// declared before the first use that would instantiate the template. Its counterpart is the
// INSTANTIATE line in LibraryArtifactReflection.cpp.
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryArtifact)
