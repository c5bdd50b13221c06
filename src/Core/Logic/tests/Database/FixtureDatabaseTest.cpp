/*
 * Loads the fixture pack and checks both its contents and the order of its records. The first test
 * builds a container over the pack's library, compares the log it leaves, then follows single
 * records and the pointers between them. The second test writes the ids of each listed kind into
 * one text and compares that with a golden file. A change to the pack therefore has to be matched
 * here: in the record totals, in the sampled values and in the golden file.
 */
#include "FixtureDatabase.hpp"
#include "Database/GameDatabaseContainer.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryBuilding.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryMapObstacle.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"
#include "TestUtils.hpp"

#include "IResourceLibrary.hpp"
#include "ResourceLibraryFactory.hpp"

#include "FileIOUtils.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace Zarovia::Core;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::LogLine;

// The small database pack under tests/data that other tests load.
TEST(FixtureDatabase, LoadsWithEveryBuiltKind)
{
    // Declared before the container, which gets only a raw pointer to it, so the library is
    // destroyed after its user.
    const auto library = Zarovia::Testing::FixtureDatabase::loadLibrary();

    // Has to exist before the container loads anything, or the lines compared below would be
    // missed.
    LogCapture            log;
    GameDatabaseContainer container(library.get());
    const IGameDatabase*  database = container.getDatabase({"fixture"});
    // Checked before the null test, so that a failed load shows its error messages and not just a
    // null pointer.
    EXPECT_EQ(log.upTo(6), std::vector<LogLine>{});
    ASSERT_NE(database, nullptr);
    // One line of level 7 per segment, in loading order with fixture_extra last. The totals are
    // exact: a record added to fixture_units turns its 8 into 9 and fails here.
    EXPECT_EQ(log.lines(),
        (std::vector<LogLine>{{7, "Database segment JSON parsing finished 'fixture_core', total records:29"},
            {7, "Database segment JSON parsing finished 'fixture_units', total records:8"},
            {7, "Database segment JSON parsing finished 'fixture_battle', total records:31"},
            {7, "Database segment JSON parsing finished 'fixture_rmg', total records:37"},
            {7, "Database segment JSON parsing finished 'fixture_legacy', total records:54"},
            {7, "Database segment JSON parsing finished 'fixture_extra', total records:2"}}));

    // Compact unit records, with the optional segment's changes merged over them.
    const LibraryUnit* pikeman    = database->units()->find("sod.unit.pikeman");
    const LibraryUnit* halberdier = database->units()->find("sod.unit.halberdier");
    ASSERT_NE(pikeman, nullptr);
    ASSERT_NE(halberdier, nullptr);
    EXPECT_EQ(pikeman->primary.dmg.max, 3);
    EXPECT_EQ(pikeman->primary.maxHealth, 10);
    // Upgrades are held as pointers to records. Comparing with the result of find shows that the
    // id was resolved to the record of this same database and not to a copy.
    EXPECT_EQ(pikeman->upgrades, std::vector<const LibraryUnit*>{halberdier});
    EXPECT_EQ(halberdier->level, 11);
    EXPECT_EQ(halberdier->primary.speed, 5);
    EXPECT_EQ(halberdier->primary.dmg.min, 2);
    // Despite its name this field is a pointer to the faction record, and so is specId below to
    // the speciality.
    EXPECT_EQ(halberdier->factionId, database->factions()->find("sod.faction.castle"));

    const LibraryHero* valeska = database->heroes()->find("sod.hero.valeska");
    ASSERT_NE(valeska, nullptr);
    EXPECT_EQ(valeska->specId, database->heroSpecs()->find("sod.spec.pikeman"));

    // The id is streamed into the message, since the failing line alone would not tell which of
    // the three is missing.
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
    // Positions count from 0, so this is the eighth id. If the list were shorter, at would throw
    // and fail the test instead of reading past the end.
    EXPECT_EQ(database->secSkills()->legacyOrderedIds().at(7), "sod.skill.wisdom");
    EXPECT_EQ(database->artifacts()->find("sod.artifact.centaurAxe")->value, 2000);
    EXPECT_NE(database->mapBanks()->find("sod.mapBank.crypt"), nullptr);
    EXPECT_EQ(database->terrains()->legacyOrderedIds().at(8), "sod.terrain.water");
    EXPECT_EQ(database->gameRules()->limits.maxUnitAd.attack, 60);
    EXPECT_EQ(database->gameRules()->luck.positiveChances.size(), 4u);
}

namespace {

// Writes one line per kind, such as "units: a b" for two records a and b. A kind without records
// still gets its name and colon, so an emptied list shows up as a difference.
template<class T>
void dumpIds(std::ostringstream& os, const char* kind, const IGameDatabase::ContainerInterface<T>* container)
{
    os << kind << ":";
    // Goes through records() as it comes, without sorting, because the order is the thing under
    // test.
    for (const T* record : container->records())
        os << " " << record->id;
    os << "\n";
}

}

// Guards the list orders: the ids of every kind in records() order.
TEST(FixtureDatabase, RecordOrderGolden)
{
    LogCapture           quiet;
    const IGameDatabase* db = Zarovia::Testing::fixtureDatabase();
    ASSERT_NE(db, nullptr);

    // The kinds are written in a fixed sequence that the golden file shares. A new kind, or a
    // moved line here, needs the same change there.
    std::ostringstream os;
    dumpIds(os, "artifacts", db->artifacts());
    dumpIds(os, "buildings", db->buildings());
    dumpIds(os, "dwellings", db->dwellings());
    dumpIds(os, "factions", db->factions());
    dumpIds(os, "heroes", db->heroes());
    dumpIds(os, "heroSpecs", db->heroSpecs());
    dumpIds(os, "mapBanks", db->mapBanks());
    dumpIds(os, "mapObstacles", db->mapObstacles());
    dumpIds(os, "mapVisitables", db->mapVisitables());
    dumpIds(os, "objectDefs", db->objectDefs());
    dumpIds(os, "players", db->players());
    dumpIds(os, "resources", db->resources());
    dumpIds(os, "secSkills", db->secSkills());
    dumpIds(os, "spells", db->spells());
    dumpIds(os, "terrains", db->terrains());
    dumpIds(os, "units", db->units());

    const std::string golden = Kestrum::readFileIntoBuffer(std::string(ZR_TEST_DATA_DIR) + "/fixture_record_order.txt");
    // The comparison is exact, down to spaces and line ends. On failure the whole new text is
    // printed, so it can replace the file when the new order is intended.
    EXPECT_EQ(os.str(), golden) << "new order:\n" << os.str();
}
