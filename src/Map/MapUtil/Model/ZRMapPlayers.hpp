/*
 * Holds the value records for players, heroes, towns, timed events and the win and loss conditions
 * of a map, plus the stored names of their enumerations. Heroes, towns and hero placeholders build
 * on the common object part; the others stand alone. A hero's details sit in a nested data record,
 * whose army leads to the database record from which the hero's object definition name is derived.
 * Values that refer to the database are pointers that start null, while other references are kept
 * as raw numbers.
 */
#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRMapObjects.hpp"
#include "Model/ZRPos.hpp"

#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureSquad.hpp"
#include "Database/IGameDatabase.hpp"
#include "Values/ResourceAmount.hpp"
#include "Records/Reward.hpp"
#include "Values/UnitWithCount.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Zarovia {

// Setup of one player slot. The flags are independent of each other, and a default slot can be
// played by neither a human nor the computer.
struct ZRPlayer {
    // NONE is -1, so these values cannot be used directly as array indexes.
    enum class AiTactic : int32_t
    {
        NONE     = -1,
        RANDOM   = 0,
        WARRIOR  = 1,
        BUILDER  = 2,
        EXPLORER = 3,
    };
    // Pairs a hero record with a name; the record is null until it is assigned, while the name may
    // already be filled.
    struct HeroName {
        std::string               m_name;
        Core::LibraryHeroConstPtr m_hero = nullptr;

        bool operator==(const HeroName&) const = default;
    };

    bool                                      m_humanPossible          = false;
    bool                                      m_aiPossible             = false;
    bool                                      m_hasRandomHero          = false;
    bool                                      m_generateHeroAtMainTown = false;
    bool                                      m_isFactionRandom        = false;
    // An untouched player has RANDOM (0), but an unknown stored name reads as NONE (-1).
    AiTactic                                  m_aiTactic               = AiTactic::RANDOM;
    std::vector<Core::LibraryFactionConstPtr> m_startingFactions;
    // -1 stands for no team, because 0 is a usable team number.
    int32_t                                   m_team                     = -1;
    uint8_t                                   m_unused1                  = 0;
    uint8_t                                   m_placeholder              = 0;
    uint8_t                                   m_generatedHeroTownFaction = 0;
    // The unset marker is 255 because the field is an unsigned byte; the portraits in ZRHeroData
    // and ZRDisposedHero are signed and start at -1 instead. Converting between them has to
    // translate the marker.
    uint8_t                                   m_mainCustomHeroPortrait   = 255;
    std::string                               m_mainCustomHeroName;
    std::vector<HeroName>                     m_heroesNames;

    bool operator==(const ZRPlayer&) const = default;
};

// Each flag tells whether its part was given. The flags are not derived from the values, so code
// that fills in a name or an army must set the flag as well.
struct ZRHeroData {
    bool                m_hasExp        = false;
    bool                m_hasSecSkills  = false;
    bool                m_hasPrimSkills = false;
    bool                m_hasCustomBio  = false;
    bool                m_hasSpells     = false;
    bool                m_hasArmy       = false;
    bool                m_hasArts       = false;
    bool                m_hasName       = false;
    bool                m_hasPortrait   = false;
    std::string         m_bio;
    std::string         m_name;
    // Portrait and sex use -1 for unset, so 0 is a real value for both.
    int32_t             m_portrait = -1;
    int32_t             m_sex      = -1;
    // Its hero.library is the database record that ZRHero::findDefId reads. For a hero that is
    // neither prisoner nor random, a null record there makes the lookup throw.
    Core::AdventureArmy m_army;

    // The one spell of a legacy map's hero spell byte when the database has no spell of that id.
    int32_t m_legacySpellId = -1;
};

// A hero standing on the map; of the base only pos, order and defIndex are stored.
struct ZRMAPUTIL_EXPORT ZRHero : ZRCommonObject {
    Core::LibraryPlayerConstPtr m_player = nullptr;
    bool                        m_isMain = false;
    ZRHeroData                  m_data;
    // -1 marks no patrol radius, which differs from a radius of 0.
    int32_t                     m_patrolRadius     = -1;
    // For the definition name, m_isPrison is looked at first, then m_isRandom. m_isCamp matters
    // only together with m_isPrison; on its own it changes nothing there.
    bool                        m_isRandom         = false;
    bool                        m_isPrison         = false;
    bool                        m_isCamp           = false;
    bool                        m_groupedFormation = false;
    uint32_t                    m_questIdentifier  = 0;
    // Both start at 1, unlike the unknown fields of the event records below, which start at 0.
    uint32_t                    m_unknown1         = 1;
    uint32_t                    m_unknown2         = 1;

    // Name of the object definition that shows the hero; a plain hero needs its record and faction.
    // Empty where the hero's class has no sprite for it.
    std::string findDefId(bool onWater) const;
    // findDefId, with an error where the class has no sprite.
    std::string getDefId(bool onWater) const;
};

// An event inside a town, stored in ZRTown::m_events. By default it affects humans and not the
// computer.
struct ZRTownEvent {
    std::string           m_name;
    std::string           m_message;
    Core::ResourceAmount  m_resources;
    // One raw byte, whereas ZRGlobalMapEvent keeps a list of player records; the two cannot be
    // copied into each other directly.
    uint8_t               m_players          = 0;
    bool                  m_humanAffected    = true;
    bool                  m_computerAffected = false;
    // The first occurrence has 16 bits and holds up to 65535, the next one has 8 bits and holds up
    // to 255. A longer interval would be cut: 300 becomes 44.
    uint16_t              m_firstOccurence   = 0;
    uint8_t               m_nextOccurence    = 0;
    std::vector<uint8_t>  m_buildings;
    std::vector<uint16_t> m_creaturesAmounts;
    uint32_t              m_unknown1 = 0;
    uint32_t              m_unknown2 = 0;
    uint32_t              m_unknown3 = 0;
    uint32_t              m_unknown4 = 0;

    bool operator==(const ZRTownEvent&) const = default;
};

// Declares no comparison of its own. The inherited one looks at the common fields only, so it does
// not tell whether two towns have the same buildings, events or garrison.
struct ZRTown : ZRCommonObject {
    Core::LibraryPlayerConstPtr                m_player             = nullptr;
    bool                                       m_isMain             = false;
    // Null until a faction record is assigned, so code that needs the faction must check it first.
    Core::LibraryFactionConstPtr               m_factionId          = nullptr;
    bool                                       m_hasFort            = false;
    uint32_t                                   m_questIdentifier    = 0;
    bool                                       m_spellResearch      = true;
    // These flags are separate from the lists and the name they describe: an empty m_buildings
    // with m_hasCustomBuildings set is not the same as an untouched town.
    bool                                       m_hasCustomBuildings = false;
    bool                                       m_hasGarison         = false;
    bool                                       m_hasName            = false;
    bool                                       m_randomTown         = false;
    bool                                       m_groupedFormation   = false;
    // -1 marks no alignment, leaving 0 as a usable value.
    int32_t                                    m_alignment          = -1;
    std::string                                m_name;
    // Built and forbidden buildings are separate lists of records; nothing here stops one building
    // from appearing in both.
    std::vector<Core::LibraryBuildingConstPtr> m_buildings;
    std::vector<Core::LibraryBuildingConstPtr> m_forbiddenBuildings;
    std::vector<ZRTownEvent>                   m_events;
    std::vector<uint8_t>                       m_somethingBuildingRelated;
    Core::LibraryObjectDefConstPtr             m_randomId = nullptr;
    // Both spell lists are raw bytes and not spell records, so they need decoding before they can
    // be matched with the database.
    std::vector<uint8_t>                       m_obligatorySpells;
    std::vector<uint8_t>                       m_possibleSpells;
    Core::AdventureSquad                       m_garison;
    // Groups of random units, held beside the fixed squad in m_garison; filling one leaves the
    // other as it was.
    std::vector<Core::RandomUnitGroup>         m_garisonRmg;
};

// The counterpart of ZRTownEvent for the whole map, with the same timing fields but without
// buildings and creatures.
struct ZRGlobalMapEvent {
    std::string                              m_name;
    std::string                              m_message;
    Core::ResourceAmount                     m_resources;
    std::vector<Core::LibraryPlayerConstPtr> m_players;
    bool                                     m_humanAffected    = true;
    bool                                     m_computerAffected = false;
    uint16_t                                 m_firstOccurence   = 0;
    uint8_t                                  m_nextOccurence    = 0;
    uint32_t                                 m_unknown1         = 0;
    uint32_t                                 m_unknown2         = 0;
    uint32_t                                 m_unknown3         = 0;
    // Only 16 bits wide, unlike the three before it and unlike the field of the same name in
    // ZRTownEvent.
    uint16_t                                 m_unknown4         = 0;

    bool operator==(const ZRGlobalMapEvent&) const = default;
};

// The hero is given by the raw bytes m_hero and m_powerRank instead of a record. Both start at 0,
// so the default alone does not show whether they were set.
struct ZRHeroPlaceholder : ZRCommonObject {
    Core::LibraryPlayerConstPtr                m_player    = nullptr;
    uint8_t                                    m_hero      = 0;
    uint8_t                                    m_powerRank = 0;
    bool                                       m_hasArmy   = false;
    Core::AdventureSquad                       m_garison;
    std::vector<Core::LibraryArtifactConstPtr> m_bagSlots;
};

// A hero with its own portrait, name and list of players. The order of m_players counts in the
// comparison.
struct ZRDisposedHero {
    Core::LibraryHeroConstPtr                m_heroId   = nullptr;
    int32_t                                  m_portrait = -1;
    std::string                              m_name;
    std::vector<Core::LibraryPlayerConstPtr> m_players;

    bool operator==(const ZRDisposedHero&) const = default;
};

struct ZRRumor {
    std::string m_name;
    std::string m_text;

    bool operator==(const ZRRumor&) const = default;
};

// A mark drawn over the map when it is displayed.
struct ZRDebugTile {
    // Takes the default of ZRPos itself, whereas ZRCommonObject sets -1 on each axis explicitly.
    ZRPos       m_pos;
    int32_t     m_brushColor   = 0;
    int32_t     m_brushAlpha   = 120;
    int32_t     m_brushPalette = 0;
    int32_t     m_penColor     = 0;
    int32_t     m_penAlpha     = 180;
    int32_t     m_penPalette   = 0;
    // Starts at -2, while the brush and pen colours start at 0.
    int32_t     m_textColor    = -2;
    int32_t     m_textAlpha    = 255;
    int32_t     m_textPalette  = 0;
    int32_t     m_shape        = 1;
    int32_t     m_shapeRadius  = 2;
    std::string m_text;

    bool operator==(const ZRDebugTile&) const = default;
};

// One flat record for all win conditions. m_type tells which one applies; fields of other types
// keep their values and still count in the comparison.
struct ZRVictoryCondition {
    // The values run from 0 to 12 and then jump to 255, so a table indexed by them must not be
    // sized by the number of names.
    enum class Type : int32_t
    {
        ARTIFACT       = 0,
        GATHERTROOP    = 1,
        GATHERRESOURCE = 2,
        BUILDCITY      = 3,
        BUILDGRAIL     = 4,
        BEATHERO       = 5,
        CAPTURECITY    = 6,
        BEATMONSTER    = 7,
        TAKEDWELLINGS  = 8,
        TAKEMINES      = 9,
        TRANSPORTITEM  = 10,
        DEFEATALL      = 11,
        SURVIVETIME    = 12,
        WINSTANDARD    = 255,
    };

    Type                          m_type               = Type::WINSTANDARD;
    bool                          m_allowNormalVictory = false;
    bool                          m_appliesToAI        = false;
    Core::LibraryArtifactConstPtr m_artID              = nullptr;
    Core::UnitWithCount           m_creature;
    Core::LibraryResourceConstPtr m_resourceID     = nullptr;
    uint32_t                      m_resourceAmount = 0;
    ZRPos                         m_pos;
    uint8_t                       m_hallLevel   = 0;
    uint8_t                       m_castleLevel = 0;
    uint32_t                      m_days        = 0;

    bool operator==(const ZRVictoryCondition&) const = default;
};

// Follows the pattern of ZRVictoryCondition with fewer fields.
struct ZRLossCondition {
    enum class Type : int32_t
    {
        LOSSCASTLE   = 0,
        LOSSHERO     = 1,
        TIMEEXPIRES  = 2,
        LOSSSTANDARD = 255,
    };

    Type     m_type = Type::LOSSSTANDARD;
    // Narrower than the 32-bit m_days of ZRVictoryCondition: 70000 days fit there, but stored here
    // they would wrap to 4464.
    uint16_t m_days = 0;
    ZRPos    m_pos;

    bool operator==(const ZRLossCondition&) const = default;
};

}

// The strings must stay as they are, since a stored name that matches no row reads as NONE.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRPlayer::AiTactic> {
    using E                       = Zarovia::ZRPlayer::AiTactic;
    static constexpr auto s_table = makeEnumTable<E>(E::NONE,
        {{"NONE", E::NONE}, {"RANDOM", E::RANDOM}, {"WARRIOR", E::WARRIOR}, {"BUILDER", E::BUILDER}, {"EXPLORER", E::EXPLORER}});
};

// An unknown name reads as WINSTANDARD, which is also the default of m_type, so the two cannot be
// told apart after reading.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRVictoryCondition::Type> {
    using E                       = Zarovia::ZRVictoryCondition::Type;
    static constexpr auto s_table = makeEnumTable<E>(E::WINSTANDARD,
        {
            {"ARTIFACT", E::ARTIFACT},
            {"GATHERTROOP", E::GATHERTROOP},
            {"GATHERRESOURCE", E::GATHERRESOURCE},
            {"BUILDCITY", E::BUILDCITY},
            {"BUILDGRAIL", E::BUILDGRAIL},
            {"BEATHERO", E::BEATHERO},
            {"CAPTURECITY", E::CAPTURECITY},
            {"BEATMONSTER", E::BEATMONSTER},
            {"TAKEDWELLINGS", E::TAKEDWELLINGS},
            {"TAKEMINES", E::TAKEMINES},
            {"TRANSPORTITEM", E::TRANSPORTITEM},
            {"DEFEATALL", E::DEFEATALL},
            {"SURVIVETIME", E::SURVIVETIME},
            {"WINSTANDARD", E::WINSTANDARD},
        });
};

// Falls back to LOSSSTANDARD in the same way, so an unknown name leaves the map with the default
// loss condition.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRLossCondition::Type> {
    using E                       = Zarovia::ZRLossCondition::Type;
    static constexpr auto s_table = makeEnumTable<E>(E::LOSSSTANDARD,
        {{"LOSSCASTLE", E::LOSSCASTLE}, {"LOSSHERO", E::LOSSHERO}, {"TIMEEXPIRES", E::TIMEEXPIRES},
            {"LOSSSTANDARD", E::LOSSSTANDARD}});
};
