/*
 * Loads the fixture pack from disk through the resource library and checks that the resulting
 * database is complete and correctly linked. The factory scans the test data folder, the library
 * it creates feeds a GameDatabaseContainer, and the database for the same id is then probed kind
 * by kind. Logging is captured from before the container exists, so a load that succeeds with
 * complaints still fails. Changing records in the pack can mean changing the counts and values
 * expected here.
 */
#include "GameDatabaseContainer.hpp"

#include "LibraryArtifact.hpp"
#include "LibraryFaction.hpp"
#include "LibraryGameRules.hpp"
#include "LibraryHero.hpp"
#include "LibraryObjectDef.hpp"
#include "LibraryMapBank.hpp"
#include "LibraryResource.hpp"
#include "LibrarySecondarySkill.hpp"
#include "LibrarySpell.hpp"
#include "LibraryUnit.hpp"
#include "LogCapture.hpp"

#include "IResourceLibrary.hpp"
#include "ResourceLibraryFactory.hpp"

#include <gtest/gtest.h>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

// The small database pack under tests/data that other tests load.
TEST(FixtureDatabase, LoadsWithEveryBuiltKind)
{
    ResourceLibraryFactory factory;
    factory.scanForMods(std::string(ZR_TEST_DATA_DIR) + "/gameResources");
    // Declared before the container, which is given the raw pointer, so the library is destroyed
    // after it.
    const auto library = factory.create({"fixture"});

    LogCapture            log;
    GameDatabaseContainer container(library.get());
    const IGameDatabase*  database = container.getDatabase({"fixture"});
    ASSERT_NE(database, nullptr);
    // Lower numbers are more severe, so this demands that nothing worse than the level 7 parse
    // reports was logged.
    EXPECT_EQ(log.upTo(6), std::vector<LogLine>{});
    // The whole log is compared in order, so an extra, missing or reordered segment fails just
    // like a wrong record count.
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{7, "Database segment JSON parsing finished 'fixture_core', total records:29"},
                                                 {7, "Database segment JSON parsing finished 'fixture_units', total records:8"},
                                                 {7, "Database segment JSON parsing finished 'fixture_extra', total records:2"}}));

    // Compact unit records, with the optional segment's changes merged over them.
    const LibraryUnit* pikeman    = database->units()->find("sod.unit.pikeman");
    const LibraryUnit* halberdier = database->units()->find("sod.unit.halberdier");
    ASSERT_NE(pikeman, nullptr);
    ASSERT_NE(halberdier, nullptr);
    EXPECT_EQ(pikeman->primary.dmg.max, 3);
    EXPECT_EQ(pikeman->primary.maxHealth, 10);
    // The upgrade must be the very object that find returns, which shows that the link was
    // resolved to a pointer into this database.
    EXPECT_EQ(pikeman->upgrades, std::vector<const LibraryUnit*>{halberdier});
    EXPECT_EQ(halberdier->level, 2);
    EXPECT_EQ(halberdier->primary.speed, 5);
    EXPECT_EQ(halberdier->primary.dmg.min, 2);
    EXPECT_EQ(halberdier->factionId, database->factions()->find("sod.faction.castle"));

    const LibraryHero* valeska = database->heroes()->find("sod.hero.valeska");
    ASSERT_NE(valeska, nullptr);
    EXPECT_EQ(valeska->specId, database->heroSpecs()->find("sod.spec.pikeman"));

    // The id is streamed into the failure message because the three lookups share one expectation.
    for (const char* id : {"hero", "heroboat", "ava0001"})
        EXPECT_NE(database->objectDefs()->find(id), nullptr) << id;
    const LibraryResource* gold = database->resources()->find("gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->objectDefs.m.at(""), database->objectDefs()->find("avtgold0"));
    const LibrarySpell* meteor = database->spells()->find("sod.spell.meteor");
    ASSERT_NE(meteor, nullptr);
    EXPECT_EQ(meteor->level, 4);
    EXPECT_EQ(meteor->school, MagicSchool::Earth);
    EXPECT_EQ(meteor->pres.configOrder, 1);
    EXPECT_EQ(database->secSkills()->legacyOrderedIds().at(7), "sod.skill.wisdom");
    EXPECT_EQ(database->artifacts()->find("sod.artifact.centaurAxe")->value, 2000);
    EXPECT_NE(database->mapBanks()->find("sod.mapBank.crypt"), nullptr);
    EXPECT_EQ(database->terrains()->legacyOrderedIds().at(8), "sod.terrain.water");
    EXPECT_EQ(database->gameRules()->limits.maxUnitAd.attack, 60);
    EXPECT_EQ(database->gameRules()->luck.positiveChances.size(), 3u);
}
