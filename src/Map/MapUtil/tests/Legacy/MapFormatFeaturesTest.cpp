/*
 * Checks which counts, field sizes and optional parts MapFormatFeatures yields for a map format
 * tag and version. Two tables hold the expectations: one row per constructor call with its
 * numbers, and one string of flags per boolean member. They meet only through the Column value
 * stored in the row, which picks the character to read from each string. Beyond the tables, the
 * tests cover the default-constructed set, tags that must give equal sets, and the static query
 * that takes a tag alone.
 */
#include "Legacy/MapFormatFeatures.hpp"

#include "Model/ZRMap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace Zarovia;

namespace {

using F = MapFormatFeatures;

// Columns of the switch table: which edition group a (format, version) pair falls into.
enum Column
{
    // The enumerators count from 0 and serve as indexes into the flag strings, so their order must
    // match the character order there. A column inserted in the middle shifts the meaning of every
    // string after that place.
    ColROE,
    ColAB,
    ColSOD,
    ColHota,     // HotA tags from version 1 to 4, except HOTA3 from version 3; VCMI always
    ColHota3New, // HOTA3 with version 3 or 4
    ColFactory,  // HOTA1, HOTA2 from version 5
    ColFactory3, // HOTA3 from version 5
    ColHotaV0,   // HotA tags at version 0: the hota column without the town's spell research
};

// The pointer to member lets one loop read any switch from any feature set; the name serves only
// the failure message.
struct Switch {
    bool F::*   member;
    const char* name;
    // Needs eight characters, in Column order. With seven, index 7 would read the terminating
    // null, which is not '1', and the switch would silently be expected off.
    const char* columns; // one '1' or '0' per column
};

// Read a string from left to right as ColROE to ColHotaV0. "00001010" is on at indexes 4 and 6,
// the two HOTA3 columns from version 3 up. A boolean member without an entry here is not checked
// by the loops over this table.
const Switch s_switches[] = {
    {&F::m_heroExpFlag, "heroExpFlag", "00111111"},
    {&F::m_heroBioAndSex, "heroBioAndSex", "01111111"},
    {&F::m_heroSpellBits, "heroSpellBits", "00111111"},
    {&F::m_heroSpellByte, "heroSpellByte", "01000000"},
    {&F::m_heroPrimarySkills, "heroPrimarySkills", "00111111"},
    {&F::m_heroExtra, "heroExtra", "00000110"},
    {&F::m_placeholderArmy, "placeholderArmy", "00000110"},
    {&F::m_townObligatorySpells, "townObligatorySpells", "01111111"},
    {&F::m_townSpellResearch, "townSpellResearch", "00011110"},
    {&F::m_townAlignment, "townAlignment", "00111111"},
    {&F::m_townBuildingExtra, "townBuildingExtra", "00000110"},
    {&F::m_artifactPickupConditions, "artifactPickupConditions", "00000110"},
    {&F::m_rewardExtra, "rewardExtra", "00000110"},
    {&F::m_monsterAggression, "monsterAggression", "00001010"},
    {&F::m_monsterQuantity, "monsterQuantity", "00000110"},
    {&F::m_creatureBankContent, "creatureBankContent", "00001010"},
    {&F::m_visitableRewards, "visitableRewards", "00000110"},
    {&F::m_mineGuards, "mineGuards", "00000110"},
    {&F::m_seerHutFullQuest, "seerHutFullQuest", "01111111"},
    {&F::m_seerHutQuestLists, "seerHutQuestLists", "00001010"},
    {&F::m_witchHutSkills, "witchHutSkills", "01111111"},
    {&F::m_garisonRemovableUnits, "garisonRemovableUnits", "01111111"},
    {&F::m_artSetMisc5, "artSetMisc5", "00111111"},
    {&F::m_eventHumanActivate, "eventHumanActivate", "00001010"},
    {&F::m_townEventHumanAffected, "townEventHumanAffected", "00111111"},
    {&F::m_globalEventExtra, "globalEventExtra", "00000110"},
    {&F::m_townEventExtra, "townEventExtra", "00000110"},
    {&F::m_playerUnused1, "playerUnused1", "00111111"},
    {&F::m_playerGeneratedHero, "playerGeneratedHero", "01111111"},
    {&F::m_playerHeroesNames, "playerHeroesNames", "01111111"},
    {&F::m_levelLimit, "levelLimit", "01111111"},
    {&F::m_placeholderHeroes, "placeholderHeroes", "01111111"},
    {&F::m_disposedHeroes, "disposedHeroes", "00111111"},
    {&F::m_allowedHeroesSized, "allowedHeroesSized", "00011111"},
    {&F::m_allowedArtifacts, "allowedArtifacts", "01111111"},
    {&F::m_allowedArtifactsSized, "allowedArtifactsSized", "00011111"},
    {&F::m_allowedSpells, "allowedSpells", "00111111"},
    {&F::m_allowedSecSkills, "allowedSecSkills", "00111111"},
    {&F::m_customHeroData, "customHeroData", "00111111"},
    {&F::m_customHeroDataSized, "customHeroDataSized", "00011111"},
    {&F::m_customHeroDataExt, "customHeroDataExt", "00000110"},
    {&F::m_globalEventHumanAffected, "globalEventHumanAffected", "00111111"},
    {&F::m_hotaHeader, "hotaHeader", "00011111"},
    {&F::m_hasQuestIdentifier, "hasQuestIdentifier", "01111111"},
};

// The HOTA3 rows stand on both sides of each change: the artifact count goes from 161 at version 0
// to 163 at 1, 165 at 3 and 166 at 5.
struct Row {
    MapFormat format;
    int       version;
    // Assigned by hand, not computed from format and version. Rows such as HC 7 and WOG 5 point to
    // ColSOD and so also prove that their version changes nothing.
    Column    column;
    // factions, artifacts, heroes, terrains, secondary skills; spells 70, primary skills 4,
    // resources 7, players 8 and army slots 7 everywhere
    int32_t  factions, artifacts, heroes, terrains, secSkills;
    // Expected values of the three size members. Only ROE has ids narrower than its stack count, 1
    // against 2; elsewhere the three agree, at 4 in the two factory columns and 2 in the others.
    uint64_t stackCount, creatureId, artifactId;
};

// The value table per format tag and HotA version.
const Row s_rows[] = {
    {MapFormat::ROE, 0, ColROE, 8, 128, 128, 10, 28, 2, 1, 1},
    {MapFormat::AB, 0, ColAB, 9, 129, 156, 10, 28, 2, 2, 2},
    {MapFormat::SOD, 0, ColSOD, 9, 141, 156, 10, 28, 2, 2, 2},
    {MapFormat::HC, 7, ColSOD, 9, 141, 156, 10, 28, 2, 2, 2},
    {MapFormat::HOTA1, 0, ColHotaV0, 10, 165, 179, 12, 29, 2, 2, 2},
    {MapFormat::HOTA1, 4, ColHota, 10, 165, 179, 12, 29, 2, 2, 2},
    {MapFormat::HOTA2, 3, ColHota, 10, 165, 179, 12, 29, 2, 2, 2},
    {MapFormat::HOTA3, 0, ColHotaV0, 10, 161, 178, 12, 29, 2, 2, 2},
    {MapFormat::HOTA3, 1, ColHota, 10, 163, 178, 12, 29, 2, 2, 2},
    {MapFormat::HOTA3, 2, ColHota, 10, 163, 178, 12, 29, 2, 2, 2},
    {MapFormat::HOTA3, 3, ColHota3New, 10, 165, 179, 12, 29, 2, 2, 2},
    {MapFormat::HOTA3, 4, ColHota3New, 10, 165, 179, 12, 29, 2, 2, 2},
    {MapFormat::HOTA1, 5, ColFactory, 11, 166, 198, 12, 29, 4, 4, 4},
    {MapFormat::HOTA2, 9, ColFactory, 11, 166, 198, 12, 29, 4, 4, 4},
    {MapFormat::HOTA3, 5, ColFactory3, 11, 166, 198, 12, 29, 4, 4, 4},
    {MapFormat::HOTA3, 8, ColFactory3, 11, 166, 198, 12, 29, 4, 4, 4},
    {MapFormat::WOG, 0, ColSOD, 9, 141, 156, 10, 28, 2, 2, 2},
    {MapFormat::WOG, 5, ColSOD, 9, 141, 156, 10, 28, 2, 2, 2},
    {MapFormat::VCMI, 2, ColHota, 10, 165, 179, 12, 29, 2, 2, 2},
    {MapFormat::VCMI, 5, ColHota, 10, 165, 179, 12, 29, 2, 2, 2},
};

// The version is part of the name because one tag fills several rows.
std::string rowName(const Row& row)
{
    return "format " + std::to_string(static_cast<int>(row.format)) + " version " + std::to_string(row.version);
}

}

TEST(MapFormatFeatures, DefaultSet)
{
    // A const object without an initializer compiles only if the class gives its members defaults
    // itself.
    const F features;
    EXPECT_EQ(features.m_heroesCount, 0);
    EXPECT_EQ(features.m_armySlotsCount, 0);
    // The sizes start at 2, unlike the counts, which start at 0.
    EXPECT_EQ(features.m_stackCountSize, 2u);
    EXPECT_EQ(features.m_creatureIdSize, 2u);
    EXPECT_EQ(features.m_artifactIdSize, 2u);
    for (const auto& s : s_switches)
        EXPECT_FALSE(features.*s.member) << s.name;
}

TEST(MapFormatFeatures, TablePerFormatAndVersion)
{
    for (const auto& row : s_rows) {
        const F f(row.format, row.version);
        SCOPED_TRACE(rowName(row));
        EXPECT_EQ(f.m_factionsCount, row.factions);
        EXPECT_EQ(f.m_artifactsCount, row.artifacts);
        EXPECT_EQ(f.m_heroesCount, row.heroes);
        EXPECT_EQ(f.m_terrainTypesCount, row.terrains);
        EXPECT_EQ(f.m_secondarySkillsCount, row.secSkills);
        EXPECT_EQ(f.m_spellsCount, 70);
        EXPECT_EQ(f.m_primarySkillsCount, 4);
        EXPECT_EQ(f.m_resourcesCount, 7);
        EXPECT_EQ(f.m_playersCount, 8);
        EXPECT_EQ(f.m_armySlotsCount, 7);
        EXPECT_EQ(f.m_stackCountSize, row.stackCount);
        EXPECT_EQ(f.m_creatureIdSize, row.creatureId);
        EXPECT_EQ(f.m_artifactIdSize, row.artifactId);
        // For HOTA1 version 0 the column is 7, so "00011110" expects townSpellResearch off;
        // version 4 uses index 3 and expects it on. EXPECT lets the loop go on, so one run reports
        // every wrong switch of a row.
        for (const auto& s : s_switches)
            EXPECT_EQ(f.*s.member, s.columns[row.column] == '1') << s.name;
    }
}

// These comparisons hold only while equality ignores the tag and version a set was built from.
TEST(MapFormatFeatures, SodAndHcAreIdentical)
{
    EXPECT_EQ(F(MapFormat::SOD, 0), F(MapFormat::HC, 0));
    // The version only matters for the HotA tags.
    EXPECT_EQ(F(MapFormat::SOD, 0), F(MapFormat::SOD, 9));
    // The two versions lie on either side of 5, where the HotA tags change their values.
    EXPECT_EQ(F(MapFormat::WOG, 1), F(MapFormat::WOG, 6));
    // WOG is SoD throughout: same lists, same optional parts.
    EXPECT_EQ(F(MapFormat::WOG, 3), F(MapFormat::SOD, 0));
}

// The query needs no version, so it can be asked before one is known. VCMI answers true like the
// HotA tags, in line with its rows, whose column has hotaHeader on.
TEST(MapFormatFeatures, HotaVersionBlockFollowsTheTag)
{
    const std::pair<MapFormat, bool> cases[] = {{MapFormat::ROE, false}, {MapFormat::SOD, false}, {MapFormat::HC, false},
        {MapFormat::HOTA1, true}, {MapFormat::HOTA3, true}, {MapFormat::WOG, false}, {MapFormat::VCMI, true}};
    for (const auto& [format, block] : cases)
        EXPECT_EQ(F::hasHotaVersion(format), block) << static_cast<int>(format);
}
