/*
 * Turns a map's format tag and HotA version into the list lengths, field widths and presence
 * switches of its binary layout. The constructor first reduces both inputs to a few conditions,
 * mostly thresholds on the numeric value of the format, then derives each member from them.
 * Nothing is read from a stream here, and the two static functions can be asked before a set is
 * built.
 */
#include "Legacy/MapFormatFeatures.hpp"

#include "Model/ZRMap.hpp"

namespace Zarovia {

// Goes by numeric order, so a format given a value above HOTA1 counts as having the block unless
// it is excluded by name, as WOG is.
bool MapFormatFeatures::hasHotaVersion(MapFormat format)
{
    return static_cast<int>(format) >= static_cast<int>(MapFormat::HOTA1) && format != MapFormat::WOG;
}

std::string MapFormatFeatures::unsupportedHotaVersion(MapFormat format, uint32_t hotaVersion)
{
    const int f = static_cast<int>(format);
    // The version is compared only for the three HotA tags; for another format the result is empty
    // whatever number is passed. Version 7 passes and 8 gives the message.
    if (f < static_cast<int>(MapFormat::HOTA1) || f > static_cast<int>(MapFormat::HOTA3) || hotaVersion <= s_maxHotaVersion)
        return {};
    return "Unsupported HotA map version:" + std::to_string(hotaVersion) + ", the supported versions are 0 to "
        + std::to_string(s_maxHotaVersion);
}

// Does not reject an unknown version: with a HotA tag, 8 gets the same layout as 5 to 7. Refusing
// it is left to unsupportedHotaVersion.
MapFormatFeatures::MapFormatFeatures(MapFormat format, int hotaVersion)
{
    const int  f        = static_cast<int>(format);
    const bool ab       = f > static_cast<int>(MapFormat::ROE);
    const bool sod      = f > static_cast<int>(MapFormat::AB);
    const bool sodLists = f > 27;
    // WOG has the SoD layout and lists throughout; its wider range of object ids needs no other.
    const bool hota    = hasHotaVersion(format);
    // Narrower than `hota`: a format that passes hasHotaVersion but lies outside this range gets
    // the HotA counts, while its version changes nothing.
    const bool hotaTag = f >= static_cast<int>(MapFormat::HOTA1) && f <= static_cast<int>(MapFormat::HOTA3);
    const bool factory = hotaTag && hotaVersion >= 5;
    // The earliest HotA maps (version 0) lack the town's spell research byte.
    const bool hotaV0   = hotaTag && hotaVersion == 0;
    const bool hota3    = format == MapFormat::HOTA3;
    const bool hota3old = hota3 && hotaVersion < 3;
    const bool hota3new = hota3 && hotaVersion >= 3;

    // Counts and widths: each edition overrides the one before.
    m_factionsCount        = 8;
    m_artifactsCount       = 128;
    m_heroesCount          = 128;
    m_spellsCount          = 70;
    m_primarySkillsCount   = 4;
    m_terrainTypesCount    = 10;
    m_resourcesCount       = 7;
    m_playersCount         = 8;
    m_armySlotsCount       = 7;
    m_secondarySkillsCount = 28;
    m_stackCountSize       = 2;
    m_creatureIdSize       = 1;
    m_artifactIdSize       = 1;
    if (ab) {
        m_factionsCount  = 9;
        m_artifactsCount = 129;
        m_heroesCount    = 156;
        m_creatureIdSize = 2;
        m_artifactIdSize = 2;
    }
    if (sodLists)
        m_artifactsCount = 141;
    if (hota) {
        m_factionsCount        = 10;
        m_artifactsCount       = 165;
        m_heroesCount          = 179;
        m_terrainTypesCount    = 12;
        m_secondarySkillsCount = 29;
    }
    // Has to follow the `hota` block, whose 165 and 179 it lowers: HOTA3 version 0 ends with 161
    // artifacts, versions 1 and 2 with 163, and versions 3 and 4 keep 165.
    if (hota3old) {
        m_artifactsCount = hotaVersion == 0 ? 161 : 163;
        m_heroesCount    = 178;
    }
    if (factory) {
        m_factionsCount  = 11;
        m_artifactsCount = 166;
        m_heroesCount    = 198;
        m_stackCountSize = 4;
        m_creatureIdSize = 4;
        m_artifactIdSize = 4;
    }

    m_hasQuestIdentifier    = ab;
    m_heroBioAndSex         = ab;
    m_townObligatorySpells  = ab;
    m_seerHutFullQuest      = ab;
    m_witchHutSkills        = ab;
    m_garisonRemovableUnits = ab;
    m_playerGeneratedHero   = ab;
    m_playerHeroesNames     = ab;
    m_levelLimit            = ab;
    m_placeholderHeroes     = ab;
    m_allowedArtifacts      = ab;

    m_heroExpFlag              = sod;
    m_heroSpellBits            = sod;
    m_heroPrimarySkills        = sod;
    m_townAlignment            = sod;
    m_artSetMisc5              = sod;
    m_townEventHumanAffected   = sod;
    m_globalEventHumanAffected = sod;

    m_playerUnused1    = sodLists;
    m_disposedHeroes   = sodLists;
    m_allowedSpells    = sodLists;
    m_allowedSecSkills = sodLists;
    m_customHeroData   = sodLists;

    // An equality, not a threshold: later formats have the spell bits instead, and ROE has
    // neither.
    m_heroSpellByte = format == MapFormat::AB;

    m_townSpellResearch     = hota && !hotaV0;
    m_allowedHeroesSized    = hota;
    m_allowedArtifactsSized = hota;
    m_customHeroDataSized   = hota;
    m_hotaHeader            = hota;

    m_heroExtra                = factory;
    m_placeholderArmy          = factory;
    m_townBuildingExtra        = factory;
    m_artifactPickupConditions = factory;
    m_rewardExtra              = factory;
    m_monsterQuantity          = factory;
    m_visitableRewards         = factory;
    m_mineGuards               = factory;
    m_globalEventExtra         = factory;
    m_townEventExtra           = factory;
    m_customHeroDataExt        = factory;

    // Starts at version 3 and only for HOTA3, so versions 3 and 4 have these four parts without
    // the `factory` ones.
    m_monsterAggression   = hota3new;
    m_creatureBankContent = hota3new;
    m_seerHutQuestLists   = hota3new;
    m_eventHumanActivate  = hota3new;
}

}
