/*
 * Checks what building a GameDatabase makes of the loaded records: their sort order, generated
 * hero object defs and scroll artifacts, derived values, links between records, and the errors
 * that stop a build. Tables are written as JSON fragments, which build wraps with game rules and
 * hands to the constructor. Successful builds are read back through the database's containers,
 * while failing input goes through buildError, which turns the exception into its text. Many
 * expectations depend on sorted positions, so adding a record to a table can shift values checked
 * further down.
 */
#include "Database/GameDatabase.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"
#include "TestUtils.hpp"

#include "JsonUtils.hpp"

#include <gtest/gtest.h>

using namespace Zarovia::Core;
using Kestrum::PropertyTree;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::LogLine;

namespace {

// Game rules and the hero object def templates, plus the given tables.
GameDatabase build(const std::string& tables)
{
    // Stays in scope while the return expression builds the database, so log lines of the build go
    // to the capture.
    LogCapture quiet;
    // The comma after the rules is fixed, so tables must hold at least one member, written without
    // outer braces.
    return GameDatabase(Kestrum::readJsonFromBuffer(R"({"gameRules": {"": {}}, )" + tables + "}"));
}

// Parsing also happens inside the try block, so a std::exception from a malformed fragment comes
// back as text just like one from the build. An empty result means that the build succeeded.
std::string buildError(const std::string& tables)
{
    try {
        build(tables);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// A null record becomes the text null, so a broken list shows up as a readable mismatch instead of
// a crash.
template<class T>
std::vector<std::string> idsOf(const std::vector<const T*>& records)
{
    std::vector<std::string> ids;
    for (const T* record : records)
        ids.push_back(record ? record->id : "null");
    return ids;
}

// Class sprite names of a faction's own, so that its generated hero object def ids are new.
std::string sprites(const std::string& id)
{
    // For id a the sprites are am, af, awm and awf, which lead to the defs ame, afe, awme, awfe,
    // amb and awmb. Ids used together must differ, and one must not be another plus w: a and aw
    // would both produce awm.
    return R"("mageClass": {"pres": {"adventureSpriteMale": ")" + id + R"(m", "adventureSpriteFemale": ")" + id
        + R"(f"}}, "warriorClass": {"pres": {"adventureSpriteMale": ")" + id + R"(wm", "adventureSpriteFemale": ")" + id
        + R"(wf"}})";
}

// The legacy ids 0 and 1 show which template a generated def was copied from, and subId 5 shows
// whether the copy received its own value. Generated scroll artifacts link to ava0001.
const std::string templates =
    R"("objectDefs": {"hero": {"legacyId": 0, "subId": 5}, "heroboat": {"legacyId": 1}, "ava0001": {}})";

}

// Alignment sorts first: good, evil, neutral, independent. Within evil, goesAfterId gives a, b, c
// although the table lists them backwards. loop1 and loop2 name each other and must still appear
// once each, and x names an unknown faction without failing the build.
TEST(GameDatabasePostProcess, FactionOrderAndHeroObjectDefs)
{
    const GameDatabase database(build(templates + R"(,
        "factions": {
            "c": {"alignment": "evil", "legacyId": 4, "pres": {"goesAfterId": "b"},
                  "mageClass": {"pres": {"adventureSpriteMale": "cm", "adventureSpriteFemale": "cf"}},
                  "warriorClass": {"pres": {"adventureSpriteMale": "wm", "adventureSpriteFemale": "wf"}}},
            "b": {"alignment": "evil", "pres": {"goesAfterId": "a"}, )"
        + sprites("b") + R"(},
            "a": {"alignment": "evil", )"
        + sprites("a") + R"(},
            "d": {"alignment": "good", )"
        + sprites("d") + R"(},
            "loop2": {"alignment": "neutral", "pres": {"goesAfterId": "loop1"}, )"
        + sprites("loop2") + R"(},
            "loop1": {"alignment": "neutral", "pres": {"goesAfterId": "loop2"}, )"
        + sprites("loop1") + R"(},
            "n": {"alignment": "neutral", )"
        + sprites("n") + R"(},
            "x": {"alignment": "independent", "pres": {"goesAfterId": "nowhere"}}
        })"));
    EXPECT_EQ(idsOf(database.factions()->records()), (std::vector<std::string>{"d", "a", "b", "c", "loop1", "loop2", "n", "x"}));
    // Positions count from 0 across all alignments: d is 0, a is 1, b is 2, c is 3.
    EXPECT_EQ(database.factions()->find("c")->generatedOrder, 3);

    // Faction c (legacy id 4): mage defs get sub id 9, warrior defs 8, copied from the templates.
    const struct {
        const char* id;
        int32_t     subId;
        int32_t     legacyId;
    } expected[] = {{"cme", 9, 0}, {"cfe", 9, 0}, {"wme", 8, 0}, {"wfe", 8, 0}, {"cmb", 9, 1}, {"wmb", 8, 1}};
    // The sub id is twice the legacy id, plus 1 for the mage class: 2 * 4 + 1 = 9 and 2 * 4 = 8.
    // Ids ending in e keep legacy id 0 of hero, those ending in b legacy id 1 of heroboat.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        const LibraryObjectDef* def = database.objectDefs()->find(e.id);
        // Ends the test on a missing def, because the checks below dereference it.
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->defFile, e.id);
        EXPECT_EQ(def->subId, e.subId);
        EXPECT_EQ(def->legacyId, e.legacyId);
    }
    // Factions without a legacy id use sub id 1000.
    EXPECT_EQ(database.objectDefs()->find("ame")->subId, 1000);
    // The 3 templates plus 6 defs for each of the 7 factions with sprites make 45. A class gives
    // two e defs but one b def, from its male sprite; x has no sprites and adds none.
    EXPECT_EQ(database.objectDefs()->records().size(), 3u + 6u * 7u);

    // The faction has sprites but there is no objectDefs table to copy from, so the error names
    // both the template and the faction.
    EXPECT_EQ(buildError(R"("factions": {"f": {"alignment": "good", )" + sprites("f") + "}}"),
        "Object def 'hero' is missing; faction 'f' needs it for its hero object defs");
    // A generated id that already exists fails the build instead of making a second record of that id.
    EXPECT_EQ(buildError(templates + R"(, "factions": {"f": {"alignment": "good", )" + sprites("s")
                  + R"(}, "g": {"alignment": "good", )" + sprites("s") + "}}"),
        "Generated object def 'sme' of faction 'g' already exists");
    // Here the clash is with a loaded record: sprite fm plus e gives fme, which the table already
    // lists.
    EXPECT_EQ(
        buildError(
            R"("objectDefs": {"hero": {}, "heroboat": {}, "ava0001": {}, "fme": {}}, "factions": {"f": {"alignment": "good", )"
            + sprites("f") + "}}"),
        "Generated object def 'fme' of faction 'f' already exists");
}

// The legacy classes have one adventure sprite for both genders, some classes none, and the tables
// no boat sprite of a hero.
TEST(GameDatabasePostProcess, HeroObjectDefsFromSharedMissingSpritesAndNoBoatTemplate)
{
    // Equal male and female sprites within one class must give one def, not a clash. Faction g has
    // no sprites and is skipped, and a missing heroboat only drops the boat defs, whereas a
    // missing hero stops the build.
    const GameDatabase database(build(R"("objectDefs": {"hero": {"subId": 5}, "ava0001": {}},
        "factions": {
            "f": {"alignment": "good", "legacyId": 1,
                  "mageClass": {"pres": {"adventureSpriteMale": "m", "adventureSpriteFemale": "m"}},
                  "warriorClass": {"pres": {"adventureSpriteMale": "w", "adventureSpriteFemale": "w"}}},
            "g": {"alignment": "evil", "legacyId": 2}
        })"));
    EXPECT_EQ(idsOf(database.objectDefs()->records()), (std::vector<std::string>{"ava0001", "hero", "me", "we"}));
    // With legacy id 1 the mage class gets 2 * 1 + 1 = 3 and the warrior class 2 * 1 = 2,
    // replacing the template's 5.
    EXPECT_EQ(database.objectDefs()->find("me")->subId, 3);
    EXPECT_EQ(database.objectDefs()->find("we")->subId, 2);

    // A sprite that the other class of the faction also uses is still a clash.
    EXPECT_EQ(buildError(R"("objectDefs": {"hero": {}, "ava0001": {}}, "factions": {"f": {"alignment": "good",
        "mageClass": {"pres": {"adventureSpriteMale": "s"}}, "warriorClass": {"pres": {"adventureSpriteMale": "s"}}}})"),
        "Generated object def 'se' of faction 'f' already exists");
}

// Covers sorting within factions, the lists each faction keeps of its units and heroes, and the
// links along an upgrade chain. The chain u.z, u.y, u.x runs against id order, so links that
// merely followed the sorted list would be caught.
TEST(GameDatabasePostProcess, UnitsHeroesAndFactionLists)
{
    const GameDatabase database(build(templates + R"(,
        "factions": {"f1": {"alignment": "good", )"
        + sprites("f1") + R"(}, "f0": {"alignment": "good", "pres": {"goesAfterId": ""}, )" + sprites("f0")
        + R"(}, "f2": {"alignment": "evil", )" + sprites("f2") + R"(}},
        "units": {
            "u.z": {"factionId": "f0", "level": 1, "upgrades": ["u.y"]},
            "u.y": {"factionId": "f0", "level": 1, "upgrades": ["u.x"]},
            "u.x": {"factionId": "f0", "level": 2},
            "u.w": {"factionId": "f1", "level": 0},
            "u.v": {"factionId": "f2", "level": 0}
        },
        "specialities": {"s": {"type": "income"}},
        "heroes": {
            "h.mage": {"factionId": "f0", "specId": "s", "isWarrior": false, "pres": {"order": 0}},
            "h.warrior2": {"factionId": "f0", "specId": "s", "pres": {"order": 2}},
            "h.warrior1": {"factionId": "f0", "specId": "s", "pres": {"order": 2}},
            "h.other": {"factionId": "f1", "specId": "s"}
        })"));
    // Sorted by faction, then level, then id: u.y and u.z share level 1, so the id puts u.y first
    // even though it is the upgrade of u.z.
    EXPECT_EQ(idsOf(database.units()->records()), (std::vector<std::string>{"u.y", "u.z", "u.x", "u.w", "u.v"}));
    const LibraryFaction* f0 = database.factions()->find("f0");
    EXPECT_EQ(idsOf(f0->units), (std::vector<std::string>{"u.y", "u.z", "u.x"}));
    const LibraryUnit* x = database.units()->find("u.x");
    // prevUpgrade goes one step back and baseUpgrade to the start of the chain, so for u.x they
    // differ: u.y and u.z.
    EXPECT_EQ(x->prevUpgrade, database.units()->find("u.y"));
    EXPECT_EQ(x->baseUpgrade, database.units()->find("u.z"));
    // A unit outside any chain is its own base, not null.
    EXPECT_EQ(database.units()->find("u.w")->baseUpgrade, database.units()->find("u.w"));

    // Warriors come before mages within a faction, so h.mage is third despite its lower order 0.
    // The two warriors share order 2 and fall back to id.
    EXPECT_EQ(idsOf(database.heroes()->records()), (std::vector<std::string>{"h.warrior1", "h.warrior2", "h.mage", "h.other"}));
    EXPECT_EQ(idsOf(f0->heroes), (std::vector<std::string>{"h.warrior1", "h.warrior2", "h.mage"}));

    // Following a to b and back to a has no base unit to end at, so the build must stop with an
    // error instead of looping.
    EXPECT_EQ(buildError(R"("factions": {"f": {"alignment": "special"}},
                            "units": {"a": {"factionId": "f", "upgrades": ["b"]}, "b": {"factionId": "f", "upgrades": ["a"]}})"),
        "Unit upgrades form a cycle through 'a'");
}

// Artifacts depend on the spells here: scrolls are generated from them and a.combo provides spells
// by level. The expected scroll order therefore follows from the spell order checked first.
TEST(GameDatabasePostProcess, SpellsScrollsAndArtifacts)
{
    const GameDatabase database(build(templates + R"(,
        "skills": {"k2": {"pres": {"order": 1}}, "k1": {"pres": {"order": 1}}, "k0": {"pres": {"order": 0}}},
        "spells": {
            "s.fire2": {"level": 2, "school": "fire", "type": "offensive", "untranslatedName": "Fire", "pres": {"iconScroll": "scr"}},
            "s.any2": {"level": 2, "school": "any", "type": "summon"},
            "s.water1": {"level": 1, "school": "water", "type": "temp", "isTeachable": false},
            "s.air1b": {"level": 1, "school": "air", "pres": {"configOrder": 1}},
            "s.air1a": {"level": 1, "school": "air", "pres": {"configOrder": 1}}
        },
        "artifacts": {
            "a.combo": {"parts": ["a.ring", "a.ring2", "a.neck"], "provideSpells": {"levels": [2]}},
            "a.ring": {"slot": "ring", "statBonus": {"ad": {"attack": 2, "defense": 1}}},
            "a.ring2": {"slot": "ring", "cost": 0, "value": 5},
            "a.neck": {"slot": "neck", "value": 7, "guard": 1}
        })"));
    // k1 and k2 share order 1, so the id decides between them.
    EXPECT_EQ(idsOf(database.secSkills()->records()), (std::vector<std::string>{"k0", "k1", "k2"}));

    const auto& spells = database.spells()->records();
    // Level 1 comes before level 2. s.air1a and s.air1b agree in level, school and configOrder,
    // which leaves the id to separate them.
    EXPECT_EQ(idsOf(spells), (std::vector<std::string>{"s.air1a", "s.air1b", "s.water1", "s.any2", "s.fire2"}));
    // pres.order is set to the final position, so it has no gaps and can be used as an index into
    // the list.
    for (size_t i = 0; i < spells.size(); ++i)
        EXPECT_EQ(spells[i]->pres.order, int32_t(i));
    // The tag is derived from the type: offensive and summon both give Offensive, and a spell with
    // no type gets no tag.
    EXPECT_EQ(database.spells()->find("s.fire2")->tags, std::vector<SpellTag>{SpellTag::Offensive});
    EXPECT_EQ(database.spells()->find("s.any2")->tags, std::vector<SpellTag>{SpellTag::Offensive});
    EXPECT_TRUE(database.spells()->find("s.air1a")->tags.empty());

    // s.water1 is not teachable, so no scroll is generated for it. The other scrolls are named by
    // putting sod.artifact. before the spell id.
    EXPECT_EQ(database.artifacts()->find("sod.artifact.s.water1"), nullptr);
    const LibraryArtifact* scroll = database.artifacts()->find("sod.artifact.s.fire2");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->scrollSpell, database.spells()->find("s.fire2"));
    // 2000 plus the spell's position: s.fire2 is at index 4, giving 2004.
    EXPECT_EQ(scroll->pres.order, 2004);
    EXPECT_EQ(scroll->untranslatedName, "Scroll Fire");
    EXPECT_EQ(scroll->pres.iconStash, "scr");
    EXPECT_EQ(scroll->artifactClass, ArtifactClass::Scroll);
    EXPECT_EQ(scroll->slot, ArtifactSlotType::Misc);
    EXPECT_EQ(scroll->cost, 2000);
    // Scrolls keep guard 0 despite their cost, unlike a.ring below, whose guard is derived.
    EXPECT_EQ(scroll->guard, 0);
    EXPECT_EQ(scroll->objectDefs.m.at(""), database.objectDefs()->find("ava0001"));
    // The def has a single back link although several scrolls are generated. It ends at the last
    // artifact in sorted order, here the scroll of s.fire2.
    EXPECT_EQ(database.objectDefs()->find("ava0001")->mappedArtifact, database.artifacts()->records().back());

    const LibraryArtifact* ring = database.artifacts()->find("a.ring");
    // Nothing is given but the bonus, so the rest is derived: 2 attack plus 1 defense yield value
    // 3000, the cost equals the value, and the guard is twice that, 6000.
    EXPECT_EQ(ring->value, 3000);
    EXPECT_EQ(ring->cost, 3000);
    EXPECT_EQ(ring->guard, 6000);
    EXPECT_EQ(ring->tags, std::vector<ArtifactTag>{ArtifactTag::Stats});
    // An explicit 0 counts as given and is not replaced by the value 5. The same goes for the
    // guard of a.neck.
    EXPECT_EQ(database.artifacts()->find("a.ring2")->cost, 0);
    EXPECT_EQ(database.artifacts()->find("a.neck")->guard, 1);

    const LibraryArtifact* combo = database.artifacts()->find("a.combo");
    // A combined artifact takes up the slots of its parts: two rings and one neck. A single part
    // such as a.ring counts just its own slot.
    EXPECT_EQ(combo->slotsUsed, (std::map<ArtifactSlotType, int32_t>{{ArtifactSlotType::Ring, 2}, {ArtifactSlotType::Neck, 1}}));
    EXPECT_EQ(ring->partOf, combo);
    EXPECT_EQ(ring->slotsUsed, (std::map<ArtifactSlotType, int32_t>{{ArtifactSlotType::Ring, 1}}));
    // Level 2 expands to every spell of that level, of whichever school.
    EXPECT_EQ(
        combo->providedSpells, (RecordSet<LibrarySpell>{database.spells()->find("s.any2"), database.spells()->find("s.fire2")}));

    // Same special category: ordered by value, then by id.
    EXPECT_EQ(idsOf(database.artifacts()->records()),
        (std::vector<std::string>{"a.combo", "a.ring2", "a.neck", "a.ring", "sod.artifact.s.air1a", "sod.artifact.s.air1b",
            "sod.artifact.s.any2", "sod.artifact.s.fire2"}));
}

// Each case holds the least tables needed to reach one check, and the message names the table as
// scope and the offending record as context. Some cases are near misses that must build, such as
// an income speciality without a unit next to a unit speciality that needs one.
TEST(GameDatabasePostProcess, LinkChecks)
{
    const std::string faction = R"("factions": {"f": {"alignment": "special"}})";
    struct Case {
        const char* name;
        std::string tables;
        // Empty for tables that must build without an error.
        std::string error;
    };
    // The scroll cases report the generated artifact rather than the spell as context, because the
    // failing link belongs to the artifact. An artifact already using the generated id is an
    // error, not overwritten.
    const Case cases[] = {
        {"income speciality without unit", R"("specialities": {"s": {"type": "income"}})", ""},
        {"unit speciality without unit", R"("specialities": {"s": {"type": "unit"}})",
            "Link check violated, id == nullptr, scope 'specialities', context=s"},
        {"unit without faction", R"("units": {"u": {}})", "Link check violated, id == nullptr, scope 'units', context=u"},
        {"hero without speciality", faction + R"(, "heroes": {"h": {"factionId": "f"}})",
            "Link check violated, id == nullptr, scope 'heroes', context=h"},
        {"unit def variant without id", faction + R"(, "units": {"u": {"factionId": "f", "objectDefs": {"m": {"": ""}}}})",
            "Link check violated, id == nullptr, scope 'units', context=u"},
        {"substitute without target", R"("objectDefs": {"d": {"substituteKey": "k"}})",
            "Link check violated, id == nullptr, scope 'objectDefs', context=d"},
        {"substitute key empty", R"("objectDefs": {"d": {"substituteKey": ""}})", ""},
        {"scroll without ava0001", R"("spells": {"s": {}})",
            "Link check violated, id == nullptr, scope 'artifacts', context=sod.artifact.s"},
        {"scroll id taken", R"("objectDefs": {"ava0001": {}}, "artifacts": {"sod.artifact.s": {}}, "spells": {"s": {}})",
            "Generated scroll artifact 'sod.artifact.s' of spell 's' already exists"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure, since all of them share the same check.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildError(c.tables), c.error);
    }
}
