// The databases the programs ship: they load through the core application without a warning, and
// they hold a record for every row of the facts tables that belongs to them.

#include "FactsTable.hpp"

#include "ContentDatabase.hpp"
#include "CoreApplication.hpp"
#include "Database/IGameDatabase.hpp"
#include "Database/IGameDatabaseContainer.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

namespace {

// The facts tables are turned into expected numbers of records, which are then compared with what
// each database really holds. belongs() decides whether a row counts for a database, expected()
// applies it table by table, and the tests walk s_databases to check one database after the other.
// Apart from the counts, one test loads everything through the application and watches the log,
// and another pins single figures, above all those in which the three databases differ. For the
// rows that belongs() judges, each value here takes in what the one before it has and adds to it.
enum class Db
{
    Sod,
    Hota,
    Factory,
};

// The same database is reached in two ways: contentDatabase() takes the id, the application's
// container takes the legacy kind.
const struct {
    Db          db;
    const char* id;
    int         legacyKind;
} s_databases[] = {{Db::Sod, "sod_base", 1}, {Db::Hota, "hota_base", 2}, {Db::Factory, "hota_factory", 3}};

// Whether a row of a table that mixes editions belongs to the database: HotA rows from hota_base
// on, Factory ones only in hota_factory.
bool belongs(Db db, const std::string& edition, const std::string& faction)
{
    // Rows of any other edition count for all three databases.
    if (edition != "hota")
        return true;
    if (db == Db::Sod)
        return false;
    // A HotA row of the faction cove counts in hota_base and hota_factory, one of the faction
    // factory in hota_factory only. An empty faction, which the skills and terrains pass, is not
    // factory either and so counts in both.
    return db == Db::Factory || faction != "factory";
}

struct Expected {
    // teachable is not a kind of record: it is the number of spell scrolls expected among the
    // artifacts.
    size_t factions, units, heroes, specialities, classes, skills, spells, teachable, artifacts, resources, players, terrains;
};

Expected expected(Db db)
{
    const FactsTable factions("factions"), units("units"), heroes("heroes"), classes("hero_classes"), skills("skills"),
        spells("spells"), artifacts("artifacts"), resources("resources"), players("players"), terrains("terrains");
    Expected e{};
    // The war machines' faction of special alignment is the one record no table row gives.
    e.factions     = 1 + factions.count([&](size_t r) {
        // In this table the row's own key is the faction that belongs() has to judge.
        const std::string& key = factions.cell(r, "key");
        return belongs(db, factions.cell(r, "edition"), key);
    });
    e.units        = units.count([&](size_t r) { return belongs(db, units.cell(r, "edition"), units.cell(r, "faction")); });
    e.heroes       = heroes.count([&](size_t r) { return belongs(db, heroes.cell(r, "edition"), heroes.cell(r, "faction")); });
    // Every hero is expected to have one speciality record of its own, so no table is read for
    // them.
    e.specialities = e.heroes;
    e.classes      = classes.count([&](size_t r) { return belongs(db, classes.cell(r, "edition"), classes.cell(r, "faction")); });
    e.skills       = skills.count([&](size_t r) { return belongs(db, skills.cell(r, "edition"), ""); });
    // HotA rows of spells and artifacts with a base key change a SoD record.
    e.spells = spells.count(
        [&](size_t r) { return spells.cell(r, "kind") != "creature_ability" && spells.cell(r, "base_key").empty(); });
    // The filter of the spell count with the teachable flag added. Neither of the two looks at the
    // edition, so both figures are the same for all three databases.
    e.teachable = spells.count([&](size_t r) {
        return spells.cell(r, "kind") != "creature_ability" && spells.cell(r, "base_key").empty()
            && spells.cell(r, "teachable") == "1";
    });
    // Gathered in a pass of its own before the count, because a SoD row may stand above the HotA
    // row that takes its id. The ids are compared as text, not as numbers.
    std::set<std::string> hotaIds;
    for (size_t r = 0; r < artifacts.size(); ++r)
        if (artifacts.cell(r, "edition") == "hota" && artifacts.cell(r, "base_key").empty())
            hotaIds.insert(artifacts.cell(r, "legacy_id"));
    // Outside sod_base a new HotA artifact with a reused id leaves the total as it was: it adds 1
    // for its own row and takes away the SoD row with the same id.
    e.artifacts = artifacts.count([&](size_t r) {
        if (!artifacts.cell(r, "base_key").empty())
            return false;
        if (artifacts.cell(r, "edition") == "hota")
            return db != Db::Sod;
        // HotA reuses the legacy ids of three unused SoD artifacts.
        return db == Db::Sod || !hotaIds.contains(artifacts.cell(r, "legacy_id"));
    });
    e.resources = resources.size();
    e.players   = players.size();
    e.terrains  = terrains.count([&](size_t r) { return belongs(db, terrains.cell(r, "edition"), ""); });
    return e;
}


}

TEST(ContentDatabase, TheProgramsLoadEveryDatabaseWithoutAWarning)
{
    // The order matters: the folder and the log capture are in place before the application is
    // made, and as locals go in reverse order, the application is destroyed while both still
    // exist.
    TempDir         appData;
    EnvOverride     folder("LOCALAPPDATA", appData.path().string());
    LogCapture      log;
    CoreApplication app("ContentTest");
    ASSERT_TRUE(app.load());
    for (const auto& d : s_databases) {
        SCOPED_TRACE(d.id);
        const IGameDatabase* database = app.getDatabaseContainer()->getDatabase(d.legacyKind);
        ASSERT_NE(database, nullptr);
        EXPECT_FALSE(database->units()->records().empty());
    }
    // The message is built only when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(log.upTo(4).empty()) << log.upTo(4).front().text;
}

TEST(ContentDatabase, RecordsPerKindMatchTheTables)
{
    for (const auto& d : s_databases) {
        SCOPED_TRACE(d.id);
        const Expected       e        = expected(d.db);
        const IGameDatabase* database = contentDatabase(d.id);
        EXPECT_EQ(database->factions()->records().size(), e.factions);
        EXPECT_EQ(database->units()->records().size(), e.units);
        EXPECT_EQ(database->heroes()->records().size(), e.heroes);
        EXPECT_EQ(database->heroSpecs()->records().size(), e.specialities);
        // Hero classes are no records of their own but sit in their faction, a warrior and a mage
        // class together. Two factions with classes and one with an empty warrior id give 2 + 2 +
        // 0 = 4.
        size_t classes = 0;
        for (const LibraryFaction* faction : database->factions()->records())
            classes += faction->warriorClass.id.empty() ? 0 : 2;
        EXPECT_EQ(classes, e.classes);
        EXPECT_EQ(database->secSkills()->records().size(), e.skills);
        EXPECT_EQ(database->spells()->records().size(), e.spells);
        size_t tableArtifacts = 0, scrolls = 0;
        // The condition picks which of the two counters grows. Scrolls are counted apart because
        // they come from the teachable spells, not from rows of the artifacts table.
        for (const LibraryArtifact* artifact : database->artifacts()->records())
            (artifact->scrollSpell ? scrolls : tableArtifacts) += 1;
        EXPECT_EQ(tableArtifacts, e.artifacts);
        EXPECT_EQ(scrolls, e.teachable);
        EXPECT_EQ(database->resources()->records().size(), e.resources);
        EXPECT_EQ(database->players()->records().size(), e.players);
        EXPECT_EQ(database->terrains()->records().size(), e.terrains);
        // Every kind's legacy ids are unique.
        EXPECT_NO_THROW(database->units()->legacyOrderedRecords());
        EXPECT_NO_THROW(database->heroes()->legacyOrderedRecords());
        EXPECT_NO_THROW(database->artifacts()->legacyOrderedRecords());
        EXPECT_NO_THROW(database->spells()->legacyOrderedRecords());
    }
}

TEST(ContentDatabase, KnownRecordsHaveTheTablesFigures)
{
    const IGameDatabase* sod     = contentDatabase("sod_base");
    const LibraryUnit*   pikeman = sod->units()->find("sod.unit.pikeman");
    ASSERT_NE(pikeman, nullptr);
    EXPECT_EQ(pikeman->legacyId, 0);
    EXPECT_EQ(pikeman->primary.ad, (PrimaryAttackParams{4, 5}));
    EXPECT_EQ(pikeman->primary.dmg, (DamageDesc{1, 3}));
    EXPECT_EQ(pikeman->primary.maxHealth, 10);
    EXPECT_EQ(pikeman->primary.speed, 4);
    EXPECT_EQ(pikeman->growth, 14);
    EXPECT_EQ(pikeman->value, 80);
    // The tens are the tier and the last digit the upgrade step: 10 for the pikeman, 11 for the
    // halberdier it upgrades to.
    EXPECT_EQ(pikeman->level, 10);
    // Has to stop the test on failure, since the next lines index the first upgrade.
    ASSERT_EQ(pikeman->upgrades.size(), 1u);
    EXPECT_EQ(pikeman->upgrades[0]->id, "sod.unit.halberdier");
    EXPECT_EQ(pikeman->upgrades[0]->level, 11);
    EXPECT_EQ(pikeman->factionId->id, "sod.faction.castle");

    const LibraryUnit* dragon = sod->units()->find("sod.unit.black_dragon");
    ASSERT_NE(dragon, nullptr);
    EXPECT_EQ(dragon->primary.dmg, (DamageDesc{40, 50}));
    EXPECT_EQ(dragon->primary.maxHealth, 300);
    // The cost is looked up by the resource record, so the key is taken from the same database as
    // the unit. at() throws if the unit does not cost that resource at all.
    EXPECT_EQ(dragon->cost.data.at(sod->resources()->find("gold")), 4000);
    EXPECT_EQ(dragon->cost.data.at(sod->resources()->find("sod.resource.sulfur")), 2);
    EXPECT_TRUE(dragon->abilities.immunes.isAll());

    const LibraryHero* orrin = sod->heroes()->find("sod.hero.orrin");
    ASSERT_NE(orrin, nullptr);
    EXPECT_EQ(orrin->specId->skillId->id, "sod.skill.archery");
    ASSERT_EQ(orrin->startStacks.size(), 3u);
    EXPECT_EQ(orrin->startStacks[0].stackSize, (MinMax{10, 20}));

    // HotA changes and removals.
    const IGameDatabase* hota = contentDatabase("hota_base");
    // The same id is read from both databases, which shows that the HotA change does not reach the
    // SoD record while both are loaded.
    EXPECT_EQ(hota->units()->find("sod.unit.monk")->value, 582);
    EXPECT_EQ(sod->units()->find("sod.unit.monk")->value, 485);
    // The formula is compared as text, so even a change of its spacing has to be repeated here.
    EXPECT_EQ(hota->spells()->find("sod.spell.armageddon")->calc,
        (std::vector<std::string>{"damage = 40 * spellPower + ({30, 30, 60, 120})[level + 1]"}));
    EXPECT_EQ(hota->artifacts()->find("sod.artifact.diplomats_suit"), nullptr);
    ASSERT_NE(hota->artifacts()->find("hota.artifact.diplomats_cloak"), nullptr);
    // The halfling keeps its SoD id in every database; only its faction changes, and only in
    // hota_factory.
    EXPECT_EQ(hota->units()->find("sod.unit.halfling")->factionId->id, "sod.faction.neutral");
    const IGameDatabase* factory = contentDatabase("hota_factory");
    EXPECT_EQ(factory->units()->find("sod.unit.halfling")->factionId->id, "hota.faction.factory");
    EXPECT_EQ(factory->factions()->find("sod.faction.conflux")->nativeTerrain->id, "hota.terrain.highlands");
    EXPECT_EQ(sod->factions()->find("sod.faction.conflux")->nativeTerrain->id, "sod.terrain.grass");

    for (const IGameDatabase* database : {sod, hota, factory}) {
        EXPECT_EQ(database->players()->find("None")->legacyId, 255);
        EXPECT_EQ(database->gameRules()->limits.maxHeroLevel, 75);
    }
}
