// The adventure replay file: its compact form, round trips over the fixture database, and load
// and save failures.

#include "FixtureDatabase.hpp"
#include "Battle/AdventureReplayData.hpp"

#include "FileIOUtils.hpp"
#include "Database/GameDatabaseContainer.hpp"
#include "IResourceLibrary.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"
#include "ResourceLibraryFactory.hpp"
#include "TestUtils.hpp"

#include "Reflection/CoreJson.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

using namespace Zarovia::Core;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::TempDir;

namespace {

using EventType = BattleReplayData::EventType;

// Holds one fixture database for the whole suite, while each test gets its own dir, because gtest
// builds a new fixture object per test. Tests build a record with filled() or write JSON text with
// file(), pass it through save and load, and compare the outcome with stored() or with the raw
// text.
class AdventureReplayDataTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The log capture ends with this function, so
    // it covers only the loading of the database.
    static void SetUpTestSuite()
    {
        LogCapture log;
        s_database = Zarovia::Testing::fixtureDatabase();
    }

    // A fatal failure here makes gtest skip the test body, so the tests can use db() without
    // checking it for null.
    void SetUp() override { ASSERT_NE(s_database, nullptr); }

    static const IGameDatabase* db() { return s_database; }

    std::string           text(const std::string& name) const { return Kestrum::readFileIntoBuffer(dir / name); }
    // Returns the path so that the call can stand directly inside load(...).
    std::filesystem::path file(const std::string& name, const std::string& content) const
    {
        Kestrum::writeFileFromBuffer(dir / name, content);
        return dir / name;
    }

    // The stored members of an army, as written.
    static Kestrum::PropertyTree stored(const AdventureArmy& army)
    {
        // Armies are compared through this tree. Members that the writer leaves out, such as those
        // still at their defaults, don't appear in it, so equal trees prove only that the stored
        // part is equal.
        Kestrum::PropertyTree tree;
        Zarovia::CoreJson::Writer{.resetTarget = true, .omitDefaults = true}.writeStruct(army, tree);
        return tree;
    }

    // A record with values away from the defaults in many members, so that one lost on the way
    // through the file shows up as a difference. The defender has stacks but no hero record, which
    // covers an army with a default hero too.
    AdventureReplayData filled() const
    {
        AdventureReplayData data;
        // The largest unsigned 64-bit value, which the file holds as -1: the same bits read as a
        // signed number. It has to come back as UINT64_MAX.
        data.seed            = UINT64_MAX;
        data.terrain         = db()->terrains()->find("sod.terrain.grass");
        data.field.field     = {15, 11};
        data.field.layout    = BattleFieldPreset::Layout::Ruins;
        data.field.obstacles = {{3, 4}, {7, 1}};

        AdventureHero& hero                       = data.att.hero;
        hero.library                              = db()->heroes()->find("sod.hero.valeska");
        hero.primary.ad                           = {2, 3};
        hero.artifactsOn[ArtifactSlotType::Sword] = db()->artifacts()->find("sod.artifact.centaurAxe");
        hero.artifactsBagList                     = {db()->artifacts()->find("sod.artifact.centaurAxe")};
        hero.secSkills                            = {{db()->secSkills()->find("sod.skill.wisdom"), 1}};
        hero.spellbook        = {db()->spells()->find("sod.spell.haste"), db()->spells()->find("sod.spell.magicArrow")};
        hero.hasSpellBook     = true;
        // Above 2,147,483,647, the limit of a signed 32-bit number, so the round trip fails if the
        // value is narrowed to one.
        hero.experience       = 3'000'000'000;
        hero.newBornHero      = false;
        data.att.squad.stacks = {AdventureStack(db()->units()->find("sod.unit.pikeman"), 20)};
        data.att.squad.useCompactFormation = true;
        data.def.squad.stacks              = {AdventureStack(db()->units()->find("sod.unit.halberdier"), 7),
                         AdventureStack(db()->units()->find("sod.unit.peasant"), 100)};

        // An event record has room for a move, an attack and a cast at once, and type tells them
        // apart. This one carries both a destination and an attack; the cast below fills only its
        // own part.
        BattleReplayData::EventRecord move{.type = EventType::move};
        move.move.target.setMainPos({4, 4});
        move.attack.target = {5, 4};
        move.attack.dir    = BattleAttackDirection::L;
        BattleReplayData::EventRecord cast{.type = EventType::cast};
        cast.cast.spell      = db()->spells()->find("sod.spell.meteor");
        cast.cast.target     = {8, 8};
        cast.cast.isHeroCast = true;
        // The order matters to the tests: wait stands at index 0 and guard at index 3, and both
        // are looked up by position after a second load.
        data.bat.records     = {{.type = EventType::wait}, move, cast, {.type = EventType::guard}};

        // Set so that the round trip can show it being dropped: 2 goes in, and 0 is expected after
        // loading.
        data.mapBankVariant = 2;
        return data;
    }

    TempDir dir;

    static inline const IGameDatabase* s_database = nullptr;
};

TEST_F(AdventureReplayDataTest, DefaultRecordIsSavedCompactly)
{
    // Pins the exact text, so a change to member order, spacing or the omission of defaults fails
    // here. A null terrain is written as an empty string and an empty command list as null, while
    // the hero and field objects stay even when they are empty.
    ASSERT_TRUE(AdventureReplayData().save(dir / "default.json"));
    EXPECT_EQ(text("default.json"),
        R"({"adv":{"att":{"hero":{}},"def":{"hero":{}},"field":{"field":{}},"seed":0,"terrain":""},"bat":{"records":null}})");

    AdventureReplayData back;
    // The way back has to undo those two forms: null gives no records, and the empty string gives
    // a null terrain.
    ASSERT_TRUE(back.load(dir / "default.json", db()));
    EXPECT_TRUE(back.bat.records.empty());
    EXPECT_EQ(back.seed, 0u);
    EXPECT_EQ(back.terrain, nullptr);
    EXPECT_EQ(back.field, BattleFieldPreset());
    EXPECT_EQ(stored(back.att), stored(AdventureArmy()));
}

TEST_F(AdventureReplayDataTest, SaveAndLoadGiveTheSameBattle)
{
    const AdventureReplayData data = filled();
    ASSERT_TRUE(data.save(dir / "replay.json"));
    EXPECT_NE(text("replay.json").find(R"("seed":-1,)"), std::string::npos);

    AdventureReplayData back;
    ASSERT_TRUE(back.load(dir / "replay.json", db()));
    EXPECT_EQ(back.seed, UINT64_MAX);
    // Comparing pointers is enough here, since both sides look the record up in the same database.
    EXPECT_EQ(back.terrain, data.terrain);
    EXPECT_EQ(back.field, data.field);
    EXPECT_EQ(back.bat, data.bat);
    EXPECT_EQ(back.att.squad, data.att.squad);
    EXPECT_EQ(back.def.squad, data.def.squad);
    EXPECT_EQ(back.att.hero.spellbook, data.att.hero.spellbook);
    EXPECT_EQ(back.att.hero.experience, 3'000'000'000);
    EXPECT_EQ(stored(back.att), stored(data.att));
    EXPECT_EQ(stored(back.def), stored(data.def));
    // An empty squad is not stored, but a non-empty one keeps its formation flag; the bank is not stored.
    EXPECT_TRUE(back.att.squad.useCompactFormation);
    EXPECT_EQ(back.mapBank, nullptr);
    EXPECT_EQ(back.mapBankVariant, 0);

    // Loading again appends the commands a second time.
    ASSERT_TRUE(back.load(dir / "replay.json", db()));
    // Four records from each load make eight, so index 4 is the wait of the second load and index
    // 7 its guard. Whoever reuses a record for another file has to clear bat.records first.
    ASSERT_EQ(back.bat.records.size(), 8u);
    EXPECT_EQ(back.bat.records[4], data.bat.records[0]);
    EXPECT_EQ(back.bat.records[7], data.bat.records[3]);

    // Copies and moves carry everything.
    AdventureReplayData copy = back;
    // After the move below, copy is not read again; the checks look only at its new owner.
    EXPECT_EQ(copy.bat, back.bat);
    AdventureReplayData moved = std::move(copy);
    EXPECT_EQ(moved.bat.records.size(), 8u);
    EXPECT_EQ(moved.terrain, data.terrain);
}

// Covers two kinds of failure that callers must handle separately. A file that can't be read or
// isn't JSON makes load return false, with an optional reason, and leaves the record as it was.
// JSON with the wrong structure makes it throw std::runtime_error, and by then some records may
// already have been added.
TEST_F(AdventureReplayDataTest, LoadFailures)
{
    const std::string valid =
        R"({"adv":{"att":{"hero":{}},"def":{"hero":{}},"field":{"field":{}},"seed":5,"terrain":"sod.terrain.grass"},)"
        R"("bat":{"records":[{"type":"wait","move":{},"attack":{},"cast":{}}]}})";
    // Used again by all the checks up to the byte-order mark, so a failed load that left something
    // behind would show in the later ones.
    AdventureReplayData data;

    // File and syntax failures return false with the reason and change nothing.
    std::string reason;
    EXPECT_FALSE(data.load(dir / "missing.json", db(), &reason));
    EXPECT_EQ(reason, "The file cannot be read.");
    {
        // The capture covers only the two syntax failures, which are expected to leave a log line;
        // nothing is asked of the log for the missing file.
        LogCapture log;
        EXPECT_FALSE(data.load(file("number.json", "5"), db(), &reason));
        EXPECT_EQ(reason, "It is no JSON text: Expect either an object or array at root (at byte 0)");
        // The text is seven bytes long, so byte 7 in the reason is its end, where a value should
        // have followed.
        EXPECT_FALSE(data.load(file("broken.json", "{\"adv\":"), db(), &reason));
        EXPECT_EQ(reason, "It is no JSON text: Invalid value. (at byte 7)");
        EXPECT_TRUE(log.contains(3, "("));
    }
    EXPECT_TRUE(data.bat.records.empty());
    EXPECT_EQ(data.seed, 0u);

    // A byte-order mark is skipped.
    ASSERT_TRUE(data.load(file("bom.json", "\xEF\xBB\xBF" + valid), db()));
    EXPECT_EQ(data.seed, 5u);
    EXPECT_EQ(data.terrain, db()->terrains()->find("sod.terrain.grass"));
    // Exactly one record, which also confirms that the failed loads before it added none.
    ASSERT_EQ(data.bat.records.size(), 1u);
    EXPECT_EQ(data.bat.records[0].type, EventType::wait);

    // A structure error names the member and what is missing or wrong in it.
    const std::string adv = R"("adv":{"att":{},"def":{},"field":{},"seed":0,"terrain":""})";
    struct Case {
        const char* name;
        std::string content;
        std::string error;
        size_t      records; // in a fresh record after the failure
    };
    // The counts show the order in which load works. Records are read before adv is looked at, so
    // "no adv" leaves both of them. A record is also added before its content is read: an unknown
    // type in the second leaves 2, and a lone record that is a number leaves 1. Within adv the
    // seed comes early, as "no seed" also lacks field, att and def, yet only the seed is reported.
    // After an exception the record is therefore partly filled and shouldn't be played.
    const std::vector<Case> cases{
        {"array", "[]", "The top level is a list, not an object", 0},
        {"no adv", R"({"bat":{"records":[{"type":"guard"},{"type":"wait"}]}})", "The member \"adv\" is missing", 2},
        {"no bat", "{" + adv + "}", "The member \"bat\" is missing", 0},
        {"bat not an object", R"({"bat":[],)" + adv + "}", "The member \"bat\" is a list, not an object", 0},
        {"no records", R"({"bat":{},)" + adv + "}", "The member \"bat.records\" is missing", 0},
        {"unknown type", R"({"bat":{"records":[{"type":"guard"},{"type":"jump"}]}})",
            "The member \"bat.records[1]\" could not be read: Invalid event type \"jump\" in the replay record, expected one "
            "of \"guard\", \"wait\", \"move\", \"cast\"",
            2},
        {"record not a map", R"({"bat":{"records":[5]}})", "The member \"bat.records[0]\" is a number, not an object", 1},
        {"no seed", R"({"bat":{"records":null},"adv":{"terrain":""}})", "The member \"adv.seed\" is missing", 0},
        {"seed not a scalar", R"({"bat":{"records":null},"adv":{"seed":[]}})", "The member \"adv.seed\" is a list, not a value",
            0},
        {"no att", R"({"bat":{"records":null},"adv":{"seed":1,"terrain":"","field":{},"def":{}}})",
            "The member \"adv.att\" is missing", 0},
        {"def not an object", R"({"bat":{"records":null},"adv":{"seed":1,"terrain":"","field":{},"att":{},"def":"x"}})",
            "The member \"adv.def\" is a text, not an object", 0},
        {"bad link", R"({"bat":{"records":[{"type":"cast","cast":{"spell":"sod.spell.none"}}]}})",
            "The member \"bat.records[0]\" could not be read: Invalid object key 'sod.spell.none' in the link.", 1},
        {"bad link in an army",
            R"({"bat":{"records":null},"adv":{"seed":1,"terrain":"","field":{},"att":{"squad":{"stacks":[{"id":"sod.unit.none","n":1}]}},"def":{}}})",
            "The member \"adv.att\" could not be read: Invalid object key 'sod.unit.none' in the link.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so that the count starts from zero and isn't raised by the
        // case before.
        AdventureReplayData fresh;
        try {
            fresh.load(file("case.json", c.content), db());
            // Reached whenever load returns at all, so a plain false counts as a failure here just
            // as true does.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            // The expected side is a std::string, so this compares the text and not two pointers.
            EXPECT_EQ(error.what(), c.error);
        }
        EXPECT_EQ(fresh.bat.records.size(), c.records);
    }

    // Records that are not a list, and a terrain that names nothing, are no errors.
    for (const char* terrain : {"", "sod.terrain.lava"}) {
        std::string content = valid;
        // 17 is the length of "sod.terrain.grass". The next line cuts from "[{" through "}]" and
        // puts 7 there, giving "records":7. Both edits rely on the exact spelling of valid, so a
        // change to that text has to keep these markers.
        content.replace(content.find("sod.terrain.grass"), 17, terrain);
        content.replace(content.find("[{"), content.find("}]") + 2 - content.find("[{"), "7");
        AdventureReplayData other;
        // Set to a real terrain beforehand, so that the null expected below proves that load
        // clears the old value and doesn't just leave it alone.
        other.terrain = db()->terrains()->find("sod.terrain.dirt");
        ASSERT_TRUE(other.load(file("other.json", content), db())) << content;
        EXPECT_EQ(other.terrain, nullptr);
        EXPECT_TRUE(other.bat.records.empty());
    }

    // A record loaded without "type" keeps the default, no command (the player refuses it).
    AdventureReplayData untyped;
    ASSERT_TRUE(untyped.load(
        file("untyped.json", R"({"bat":{"records":[{}]},"adv":{"att":{},"def":{},"field":{},"seed":0,"terrain":""}})"), db()));
    // The record is added although its object is empty, so move, attack and cast may be missing as
    // well as the type.
    ASSERT_EQ(untyped.bat.records.size(), 1u);
    EXPECT_EQ(untyped.bat.records[0].type, static_cast<EventType>(4));
}

TEST_F(AdventureReplayDataTest, SaveFailures)
{
    // A missing parent folder is reported by the return value, without an exception, and save must
    // not create the folder on the way.
    EXPECT_FALSE(filled().save(dir / "no-such-folder" / "replay.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
}

}
