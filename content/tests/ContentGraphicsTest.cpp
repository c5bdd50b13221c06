// The pictures the shipped records name, against the known-resources tables the importer ships:
// every id a record names is a file the import puts under that id, post-processed as its drawing
// needs, and the ids follow the graphics tables.

#include "FactsTable.hpp"

#include "ContentDatabase.hpp"
#include "KnownResources.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Core;
using namespace Zarovia::Testing;

namespace {

// Picture names are gathered from all the records of a database, cut down to the resource they
// belong to and looked up in the importer's tables. The tables are read once, on the first call,
// and shared by the tests; the folder is declared first because the table is built from it.
// namedPictures() collects the names for the first test, the second looks at how sprites and tile
// sheets are post-processed, and the third compares names with the graphics table and with fixed
// values.
const KnownResources& shipped()
{
    static const std::filesystem::path dir = std::filesystem::path(ZR_KNOWN_RESOURCES_DIR);
    static const KnownResources        table(dir / "knownResources.json", dir / "knownResourcesPostProcess.json");
    return table;
}

// What a record names: a sprite id, or a frame key "id:group:frame".
struct Named {
    // Serves only the failure messages, to tell which record holds a wrong name.
    std::string record;
    std::string value;
};

void collect(std::vector<Named>& out, const std::string& record, const std::string& value)
{
    // An empty value means that the record names no picture and is passed over, so a picture that
    // is missing from a record goes unnoticed here. The battle sprites, which every unit needs,
    // are asked for in the test of their drawing.
    if (!value.empty())
        out.push_back({record, value});
}

std::vector<Named> namedPictures(const IGameDatabase& database)
{
    // A picture shared by several records is listed once for each of them, so the size of the list
    // is the number of uses and not of different pictures.
    std::vector<Named> out;
    for (const LibraryUnit* unit : database.units()->records()) {
        for (const std::string* value :
            {&unit->pres.spriteBattle, &unit->pres.spriteProjectile, &unit->pres.portrait, &unit->pres.portraitSM})
            collect(out, unit->id, *value);
    }
    for (const LibraryHero* hero : database.heroes()->records()) {
        collect(out, hero->id, hero->pres.portrait);
        collect(out, hero->id, hero->pres.portraitSmall);
    }
    for (const LibraryHeroSpec* spec : database.heroSpecs()->records())
        collect(out, spec->id, spec->pres.icon);
    for (const LibraryFaction* faction : database.factions()->records()) {
        collect(out, faction->id, faction->pres.unitBackground);
        // A class without battle sprites adds nothing, since collect() drops its empty names.
        for (const LibraryFactionHeroClass* heroClass : {&faction->warriorClass, &faction->mageClass}) {
            collect(out, heroClass->id, heroClass->pres.battleSpriteMale);
            collect(out, heroClass->id, heroClass->pres.battleSpriteFemale);
        }
    }
    for (const LibraryArtifact* artifact : database.artifacts()->records()) {
        collect(out, artifact->id, artifact->pres.iconStash);
        collect(out, artifact->id, artifact->pres.iconBonus);
    }
    for (const LibrarySpell* spell : database.spells()->records()) {
        for (const std::string* value : {&spell->pres.iconBonus, &spell->pres.iconInt, &spell->pres.iconTrans,
                 &spell->pres.iconScroll, &spell->pres.animation, &spell->pres.bottomAnimation, &spell->pres.projectile})
            collect(out, spell->id, *value);
    }
    for (const LibrarySecondarySkill* skill : database.secSkills()->records()) {
        // Each mastery has icons of its own, in three sizes.
        for (const auto& level : skill->pres.levels) {
            collect(out, skill->id, level.iconSmall);
            collect(out, skill->id, level.iconMedium);
            collect(out, skill->id, level.iconLarge);
        }
    }
    for (const LibraryResource* resource : database.resources()->records()) {
        collect(out, resource->id, resource->pres.icon);
        collect(out, resource->id, resource->pres.iconLarge);
        collect(out, resource->id, resource->pres.iconTrade);
    }
    for (const LibraryTerrain* terrain : database.terrains()->records()) {
        collect(out, terrain->id, terrain->pres.defFile);
        // A terrain may have several battle backgrounds, and each one becomes an entry.
        for (const std::string& background : terrain->pres.backgroundsBattle)
            collect(out, terrain->id, background);
    }
    return out;
}

std::string lower(std::string text)
{
    // The parameter is an unsigned char because tolower is undefined for the negative values a
    // plain char may have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}

TEST(ContentGraphics, EveryPictureARecordNamesIsAKnownResourceOfThatId)
{
    for (const char* id : {"sod_base", "hota_base", "hota_factory"}) {
        SCOPED_TRACE(id);
        const std::vector<Named> named = namedPictures(*contentDatabase(id));
        // Guards the loop below, which would pass without checking anything if the records named
        // no pictures.
        EXPECT_GT(named.size(), 1000u);
        for (const Named& n : named) {
            // Cuts a frame key down to its sheet: artifact:0:7 gives artifact. A plain sprite id
            // such as c13spf has no colon, find() then gives npos, and substr keeps the whole
            // text.
            const std::string    resource = n.value.substr(0, n.value.find(':'));
            const KnownResource* known    = shipped().find(resource);
            // Ends the whole test at the first unknown name, as the lines after it read the entry;
            // later names and databases are then not looked at.
            ASSERT_NE(known, nullptr) << n.record << " names " << n.value;
            EXPECT_EQ(known->newId, resource) << n.record;
            EXPECT_FALSE(known->destinationSubdir.empty()) << n.record;
        }
    }
}

// The drawing of each kind: battle units shifted by their width, tile sheets one group per tile.
TEST(ContentGraphics, BattleSpritesAndTileSheetsArePostProcessedForTheirDrawing)
{
    const IGameDatabase* sod = contentDatabase("sod_base");
    for (const LibraryUnit* unit : sod->units()->records()) {
        SCOPED_TRACE(unit->id);
        // Units of every kind need a battle sprite, and the lookup of the next line has to have a
        // name to go by.
        ASSERT_FALSE(unit->pres.spriteBattle.empty());
        const auto post = shipped().findPP(unit->pres.spriteBattle);
        ASSERT_TRUE(post.contains("battle_unit"));
        // An entry without wide counts as narrow, so only sprites of large units have to carry it.
        // The key is asked for before its value is read.
        const bool wide = post["battle_unit"].contains("wide") && post["battle_unit"]["wide"].getScalar().toBool();
        EXPECT_EQ(wide, unit->traits.large);
    }
    for (const LibraryTerrain* terrain : sod->terrains()->records()) {
        SCOPED_TRACE(terrain->id);
        EXPECT_TRUE(shipped().findPP(terrain->pres.defFile).contains("transpose"));
        EXPECT_EQ(shipped().find(terrain->pres.defFile)->destinationSubdir, "Terrains");
    }
    // The road and river sheets the map view draws the same way.
    for (const char* sheet : {"clrrvr", "icyrvr", "mudrvr", "lavrvr", "dirtrd", "gravrd", "cobbrd"})
        EXPECT_TRUE(shipped().findPP(sheet).contains("transpose")) << sheet;
    // Portraits and icons are frames of their shared sheets, not converted on their own.
    EXPECT_FALSE(shipped().findPP("cprsmall").isMap());
}

// A row of each graphics table against the record it shows.
TEST(ContentGraphics, RecordsNameTheTablesFiles)
{
    const IGameDatabase* sod = contentDatabase("sod_base");
    const FactsTable     units("graphics/units_graphics");
    for (size_t r = 0; r < units.size(); ++r) {
        // The tables hold bare keys, so the prefix of the SoD records is put in front.
        const LibraryUnit* unit = sod->units()->find("sod.unit." + units.cell(r, "key"));
        // The table may have rows of units that sod_base does not hold; they are skipped, not
        // failed.
        if (!unit)
            continue;
        // The table gives a file name in whatever case, the record a lower-case id without the
        // extension. A cell reading ABC.DEF becomes abc.def and matches the id abc with .def
        // added.
        const std::string battle = lower(units.cell(r, "battle_def"));
        EXPECT_EQ(unit->pres.spriteBattle + ".def", battle) << unit->id;
        // Small portraits are frames of one shared sheet, always in group 0: a cell of 5 stands
        // for cprsmall:0:5. The large ones work the same way with twcrport and a frame column of
        // their own.
        EXPECT_EQ(unit->pres.portraitSM, "cprsmall:0:" + units.cell(r, "portrait_small_frame")) << unit->id;
        EXPECT_EQ(unit->pres.portrait, "twcrport:0:" + units.cell(r, "portrait_large_frame")) << unit->id;
    }
    const auto* orrin = sod->heroes()->find("sod.hero.orrin");
    EXPECT_EQ(orrin->pres.portrait, "hpl000kn:0:0");
    EXPECT_EQ(orrin->pres.portraitSmall, "hps000kn:0:0");
    EXPECT_EQ(orrin->specId->pres.icon, "un44:0:0");
    EXPECT_EQ(sod->factions()->find("sod.faction.castle")->warriorClass.pres.battleSpriteFemale, "ch01");
    EXPECT_EQ(sod->artifacts()->find("sod.artifact.centaurs_axe")->pres.iconStash, "artifact:0:7");
    const auto* bolt = sod->spells()->find("sod.spell.lightning_bolt");
    // The two icon sheets do not number the spells alike: lightning bolt is frame 17 in spells but
    // 18 in spellint, so a frame cannot be carried over from one to the other.
    EXPECT_EQ(bolt->pres.iconTrans, "spells:0:17");
    EXPECT_EQ(bolt->pres.iconInt, "spellint:0:18");
    EXPECT_EQ(bolt->pres.animation, "c03spa1");
    EXPECT_EQ(bolt->pres.bottomAnimation, "c03spa0");
    const auto* fireball = sod->spells()->find("sod.spell.fireball");
    EXPECT_EQ(fireball->pres.animation, "c13spf");
    EXPECT_TRUE(fireball->pres.animationOnMainPos);
    // Index 2 is the last of the three masteries, which are counted from 0.
    EXPECT_EQ(sod->secSkills()->find("sod.skill.archery")->pres.levels[2].iconLarge, "secsk82:0:8");
    EXPECT_EQ(sod->resources()->find("gold")->pres.iconLarge, "resour82:0:6");
    EXPECT_EQ(sod->terrains()->find("sod.terrain.grass")->pres.defFile, "grastl");
}
