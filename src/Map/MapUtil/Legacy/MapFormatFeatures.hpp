#pragma once

#include "ZRMapUtilExport.hpp"

#include <cstdint>
#include <string>

namespace Zarovia {

enum class MapFormat : int32_t; // Model/ZRMap.hpp

// What a legacy map's format tag and HotA version imply for its binary layout: list lengths,
// id widths and which optional fields are present. A default set has every count 0, every
// switch off and the widths 2.
struct ZRMAPUTIL_EXPORT MapFormatFeatures {
    // Counts. Where the layout stores a list's count (the sized switches below), the count is the one
    // a new map is written with; a map read takes its stored count.
    int32_t m_factionsCount        = 0; // bits of a player's allowed factions
    int32_t m_artifactsCount       = 0; // allowed artifacts
    int32_t m_heroesCount          = 0; // allowed heroes, custom hero data and its extension
    int32_t m_spellsCount          = 0; // every spell flag list
    int32_t m_primarySkillsCount   = 0; // every primary skill block
    int32_t m_terrainTypesCount    = 0; // terrain flags of an object def
    int32_t m_resourcesCount       = 0; // every resource amount block
    int32_t m_playersCount         = 0; // players; every per-player flag list
    int32_t m_armySlotsCount       = 0; // stacks of every army
    int32_t m_secondarySkillsCount = 0; // every secondary skill flag list

    bool m_hasQuestIdentifier = false; // heroes, towns and monsters start with a quest id

    // Byte widths.
    uint64_t m_stackCountSize = 2;
    uint64_t m_creatureIdSize = 2;
    uint64_t m_artifactIdSize = 2;

    // Presence switches: the named part is in the stream when set.
    bool m_heroExpFlag              = false; // presence byte before a hero's experience
    bool m_heroBioAndSex            = false;
    bool m_heroSpellBits            = false; // spells flag and spell bits
    bool m_heroSpellByte            = false; // one spell byte instead of the bits
    bool m_heroPrimarySkills        = false;
    bool m_heroExtra                = false; // trailing unknown1, unknown2 of a hero
    bool m_placeholderArmy          = false; // power rank, army and bag of a hero placeholder
    bool m_townObligatorySpells     = false;
    bool m_townSpellResearch        = false;
    bool m_townAlignment            = false;
    bool m_townBuildingExtra        = false;
    bool m_artifactPickupConditions = false;
    bool m_rewardExtra              = false;
    bool m_monsterAggression        = false;
    bool m_monsterQuantity          = false;
    bool m_creatureBankContent      = false;
    bool m_visitableRewards         = false;
    bool m_mineGuards               = false;
    bool m_seerHutFullQuest         = false; // full quest and reward instead of one artifact
    bool m_seerHutQuestLists        = false; // sized one-time and recurring entry lists
    bool m_witchHutSkills           = false;
    bool m_garisonRemovableUnits    = false;
    bool m_artSetMisc5              = false;
    bool m_eventHumanActivate       = false;
    bool m_townEventHumanAffected   = false;
    bool m_globalEventExtra         = false; // four trailing values of a global event
    bool m_townEventExtra           = false;
    bool m_playerUnused1            = false;
    bool m_playerGeneratedHero      = false; // generateHeroAtMainTown, generatedHeroTownFaction
    bool m_playerHeroesNames        = false; // placeholder byte and heroesNames
    bool m_levelLimit               = false;
    bool m_placeholderHeroes        = false;
    bool m_disposedHeroes           = false;
    bool m_allowedHeroesSized       = false;
    bool m_allowedArtifacts         = false;
    bool m_allowedArtifactsSized    = false;
    bool m_allowedSpells            = false;
    bool m_allowedSecSkills         = false;
    bool m_customHeroData           = false;
    bool m_customHeroDataSized      = false;
    bool m_customHeroDataExt        = false;
    bool m_globalEventHumanAffected = false;
    bool m_hotaHeader               = false;

    MapFormatFeatures() = default;
    // `hotaVersion` is ver1 of the HotA block; it matters only for HOTA1, HOTA2 and HOTA3.
    MapFormatFeatures(MapFormat format, int hotaVersion);

    // Whether the HotA version block follows the format tag: the HotA tags and VCMI, not WOG.
    static bool hasHotaVersion(MapFormat format);

    // The highest HotA version (ver1) whose layout the map codecs know.
    static constexpr uint32_t s_maxHotaVersion = 7;
    // Empty where the codecs take a map of this format and HotA version, else the message that says
    // why not: the HotA tags take the versions up to s_maxHotaVersion, the other formats any.
    static std::string unsupportedHotaVersion(MapFormat format, uint32_t hotaVersion);

    bool operator==(const MapFormatFeatures&) const = default;
};

}
