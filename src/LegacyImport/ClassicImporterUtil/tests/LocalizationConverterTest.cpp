/*
 * Feeds small text tables to the converter and compares the JSON it writes, byte for byte. Each
 * test fills an input folder, builds a converter from the add-on and the base database, in that
 * order, and runs extractSOD for the tab-separated base tables or extractHOTA for the numbered
 * add-on files. A row or file number selects a record, and the database supplies the id it is
 * stored under. Records and their fields come out sorted by name, so the expected text does not
 * follow input order.
 */
#include "LocalizationConverter.hpp"

#include "FakeGameDatabase.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"
#include "TestUtils.hpp"

#include <QTextCodec>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace Zarovia;
using namespace Zarovia::Core;
using Zarovia::Testing::FakeGameDatabase;
using Zarovia::Testing::TempDir;

namespace {

// Binary mode keeps the \r\n row ends and the encoded bytes unchanged on every platform.
void writeFile(const fs::path& path, const std::string& data)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// A missing file reads as an empty string, so a comparison fails with a visible difference instead
// of an exception.
std::string readText(const fs::path& path)
{
    std::ifstream     in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The codec name must be one Qt knows, since codecForName returns null otherwise.
std::string encode(const char* codec, const char* utf8)
{
    return QTextCodec::codecForName(codec)->fromUnicode(QString::fromUtf8(utf8)).toStdString();
}

// Base game: units 0 and 2 (1 has no record), one record of every other kind.
// The add-on database adds unit 3, artifact 1, hero 1, skill 1, an id-less faction 1 and faction 2.
struct Databases {
    LibraryUnit           pikeman, halberdier, cannon;
    LibraryArtifact       sword, ring;
    LibraryHero           orrin, tark;
    LibrarySecondarySkill archery, interference;
    LibrarySpell          bolt;
    LibraryFaction        castle, cove, ghost;
    FakeGameDatabase      sod, hota;

    // Both databases are given the addresses of the same records, so a Databases object has to
    // stay in place while a converter uses it.
    Databases()
    {
        for (FakeGameDatabase* db : {&sod, &hota}) {
            db->container<Core::LibraryUnit>().add("pikeman", &pikeman, 0);
            db->container<Core::LibraryUnit>().add("halberdier", &halberdier, 2);
            db->container<Core::LibraryArtifact>().add("sword", &sword, 0);
            db->container<Core::LibraryHero>().add("orrin", &orrin, 0);
            db->container<Core::LibrarySecondarySkill>().add("archery", &archery, 0);
            db->container<Core::LibrarySpell>().add("bolt", &bolt, 0);
            db->container<Core::LibraryFaction>().add("castle", &castle, 0);
        }
        // These indices lie past the base game's, which is what marks a record as belonging to the
        // add-on. Faction index 1 is left without an entry.
        hota.container<Core::LibraryUnit>().add("cannon", &cannon, 3);
        hota.container<Core::LibraryArtifact>().add("ring", &ring, 1);
        hota.container<Core::LibraryHero>().add("tark", &tark, 1);
        hota.container<Core::LibrarySecondarySkill>().add("interference", &interference, 1);
        hota.container<Core::LibraryFaction>().add("cove", &cove, 2);
    }
};

// The end of the expected output when only units were found: the other scopes are still written,
// with empty records, and the array is closed.
const std::string g_emptyScopes =
    R"({"records":{},"scope":"artifacts"},{"records":{},"scope":"heroes"},{"records":{},"scope":"skills"},)"
    R"({"records":{},"scope":"spells"},{"records":{},"scope":"factions"}])";

}

TEST(LocalizationConverter, DetectsCodePageOfBaseTables)
{
    struct Case {
        const char* codec;
        const char* pikeman;
        const char* plural;
        const char* locale;
    };
    // Every plural holds non-ASCII text, so a wrong code page shows up in the output even if the
    // locale is right.
    const Case cases[] = {
        {"ISO-8859-1", "Pikeman", "Pik\xc3\xa9men", "en_US"},
        {"Windows-1252", "Pikenier", "Pikeniere \xe2\x82\xac", "de_DE"},
        {"Windows-1251", "\xd0\x9a\xd0\xbe\xd0\xbf\xd0\xb5\xd0\xb9\xd1\x89\xd0\xb8\xd0\xba",
            "\xd0\x9a\xd0\xbe\xd0\xbf\xd1\x8c\xd1\x8f", "ru_RU"},
        {"GB18030", "\xe6\x9e\xaa\xe5\x85\xb5", "\xe6\x9e\xaa\xe5\x85\xb5\xe4\xbb\xac", "zh_CN"},
        // Another language keeps the default; the bytes are read as Latin-1.
        {"ISO-8859-1", "Piquier", "Piqui\xc3\xa8rs", "en_US"},
    };
    Databases db;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pikeman);
        TempDir tmp;
        // Blank rows are skipped and do not count. After two heading rows, Pikeman is unit 0,
        // "nobody" is unit 1, which has no record, and Halberdier is unit 2. Its empty plural must
        // not be written. The last line, which would be unit 3, leaves no trace in the output.
        writeFile(tmp / "in/crtraits.txt",
            "Singular\tPlural\r\n\t\r\nSingular\tPlural\r\n" + encode(c.codec, c.pikeman) + "\t" + encode(c.codec, c.plural)
                + "\r\n \t \r\nnobody\tnone\r\nHalberdier\t\r\nTrailing\tline");
        // Built anew for each case, so a language detected earlier cannot carry over.
        LocalizationConverter converter(&db.hota, &db.sod);
        converter.extractSOD(tmp / "in", tmp / "out.zrdb.json");
        const std::string loc = c.locale;
        // The first unit's cells are compared as UTF-8, whatever encoding the file had. Halberdier
        // comes first because ids are sorted.
        EXPECT_EQ(readText(tmp / "out.zrdb.json"),
            R"([{"records":{"halberdier":{"pres":{"name":{"ts":{")" + loc
                + R"(":"Halberdier"}}}},"pikeman":{"pres":{"name":{"ts":{")" + loc + R"(":")" + c.pikeman
                + R"("}},"namePlural":{"ts":{")" + loc + R"(":")" + c.plural + R"("}}}}},"scope":"units"},)" + g_emptyScopes);
    }
}

TEST(LocalizationConverter, BaseTablesOfEveryKind)
{
    Databases db;
    TempDir   tmp;
    writeFile(tmp / "in/crtraits.txt", "h\r\nh\r\nPikeman\tPikemen\r\n");
    // The bare \n inside the description does not end the row; only \r\n does.
    writeFile(tmp / "in/artraits.txt", "h\r\nh\r\nSword\t5\tA blade\nof steel\r\n");
    writeFile(tmp / "in/hotraits.txt", "h\r\nh\r\nOrrin\r\n");
    // No heading rows here, unlike the other tables: the first line already belongs to hero 0.
    writeFile(tmp / "in/herobios.txt", "A knight.\r\n");
    // A short row: only the cells present are written.
    writeFile(tmp / "in/sstraits.txt", "h\r\nh\r\nArchery\tBasic\r\n");
    // The "Section" row gives no spell, so Bolt is still spell 0. Its cells 3 to 6, counted from
    // 0, are the normal, basic, advanced and expert texts; the "1" and "last" are not used.
    writeFile(tmp / "in/sptraits.txt", "Name\tShort\tx\tx\tx\tx\tx\r\nSection\t\r\nBolt\tBolt!\t1\tN\tB\tA\tE\tlast\r\n");
    writeFile(tmp / "in/hctraits.txt", "h\r\nh\r\nKnight\r\n");

    LocalizationConverter converter(&db.hota, &db.sod);
    converter.extractSOD(tmp / "in", tmp / "out.json");
    // In a raw string the two backslashes are literal. The line break is thus stored as a
    // backslash followed by "n", and JSON escapes that backslash once more.
    EXPECT_EQ(readText(tmp / "out.json"),
        R"([{"records":{"pikeman":{"pres":{"name":{"ts":{"en_US":"Pikeman"}},"namePlural":{"ts":{"en_US":"Pikemen"}}}}},"scope":"units"},)"
        R"({"records":{"sword":{"pres":{"descr":{"ts":{"en_US":"A blade\\nof steel"}},"name":{"ts":{"en_US":"Sword"}}}}},"scope":"artifacts"},)"
        R"({"records":{"orrin":{"pres":{"bio":{"ts":{"en_US":"A knight."}},"name":{"ts":{"en_US":"Orrin"}}}}},"scope":"heroes"},)"
        R"({"records":{"archery":{"pres":{"descrBasic":{"ts":{"en_US":"Basic"}},"name":{"ts":{"en_US":"Archery"}}}}},"scope":"skills"},)"
        R"({"records":{"bolt":{"pres":{"descrAdvanced":{"ts":{"en_US":"A"}},"descrBasic":{"ts":{"en_US":"B"}},"descrExpert":{"ts":{"en_US":"E"}},)"
        R"("descrNormal":{"ts":{"en_US":"N"}},"name":{"ts":{"en_US":"Bolt"}},"shortName":{"ts":{"en_US":"Bolt!"}}}}},"scope":"spells"},)"
        R"({"records":{"castle":{"warriorClass":{"pres":{"name":{"ts":{"en_US":"Knight"}}}}}},"scope":"factions"}])");
}

TEST(LocalizationConverter, AddOnTextFilesBeyondBaseGame)
{
    Databases         db;
    TempDir           tmp;
    const std::string sep      = "\r\n=============================\r\n";
    // Joins the parts with the separator line. Empty parts matter, because a text is found by its
    // position among the sections.
    auto              sections = [&sep](std::initializer_list<std::string> parts) {
        std::string text;
        bool        first = true;
        for (const auto& part : parts) {
            text += (first ? "" : sep) + part;
            first = false;
        }
        return text;
    };
    const std::string kanone = encode("Windows-1252", "Kanone \xc3\xa4");
    // The file number is the unit index, and section 3 holds the name.
    writeFile(tmp / "in/monst3.txt", sections({"", "", "", kanone, ""}));
    writeFile(tmp / "in/monst0.txt", sections({"", "", "", "Base unit"})); // not beyond the base game
    writeFile(tmp / "in/art1.txt", sections({"", "Ring"}));                // no description section
    // Section 6 is the name and section 7 the biography.
    writeFile(tmp / "in/hero1.txt", sections({"", "", "", "", "", "", "Tark", "Bio"}));
    // Section 7 is cut at each '#', and the text before the first one is dropped. Each piece then
    // loses five characters in front and three at the end: "{b}: Basic.}}}" gives "Basic." and
    // "123456789abc" gives "6789". The last piece, "{e}", is too short to leave anything, so no
    // expert text is written.
    writeFile(tmp / "in/secskill1.txt", sections({"", "Interference", "", "", "", "", "", "x#{b}: Basic.}}}#123456789abc#{e}"}));
    writeFile(tmp / "in/class2.txt", "Ghost class"); // faction 1 has no id
    // Class files are numbered at twice the faction index: 4 / 2 selects faction 2, which is cove.
    writeFile(tmp / "in/class4.txt", "Captain");

    LocalizationConverter converter(&db.hota, &db.sod);
    converter.extractHOTA(tmp / "in", tmp / "out.json");
    // The two escaped bytes stand in an ordinary literal of their own because raw strings do not
    // process escapes. Unlike the base output, this one has no "spells" scope.
    EXPECT_EQ(readText(tmp / "out.json"),
        R"([{"records":{"cannon":{"pres":{"name":{"ts":{"de_DE":"Kanone )"
        "\xc3\xa4"
        R"("}}}}},"scope":"units"},)"
        R"({"records":{"ring":{"pres":{"name":{"ts":{"de_DE":"Ring"}}}}},"scope":"artifacts"},)"
        R"({"records":{"tark":{"pres":{"bio":{"ts":{"de_DE":"Bio"}},"name":{"ts":{"de_DE":"Tark"}}}}},"scope":"heroes"},)"
        R"({"records":{"interference":{"pres":{"descrAdvanced":{"ts":{"de_DE":"6789"}},"descrBasic":{"ts":{"de_DE":"Basic."}},)"
        R"("name":{"ts":{"de_DE":"Interference"}}}}},"scope":"skills"},)"
        R"({"records":{"cove":{"warriorClass":{"pres":{"name":{"ts":{"de_DE":"Captain"}}}}}},"scope":"factions"}])");
}

TEST(LocalizationConverter, MissingInputsWriteNothing)
{
    Databases db;
    TempDir   tmp;
    writeFile(tmp / "in/crtraits.txt", "h\r\nh\r\nPikeman\tPikemen\r\n");

    LocalizationConverter noTables(&db.hota, &db.sod);
    // The input folder does not exist. With no table found, the output file is not created at all,
    // not even with empty scopes.
    noTables.extractSOD(tmp / "empty", tmp / "a.json");
    EXPECT_FALSE(fs::exists(tmp / "a.json"));

    // Without the base database neither extraction writes a file.
    LocalizationConverter noSod(&db.hota, nullptr);
    noSod.extractSOD(tmp / "in", tmp / "b.json");
    noSod.extractHOTA(tmp / "in", tmp / "c.json");
    LocalizationConverter noHota(nullptr, &db.sod);
    noHota.extractHOTA(tmp / "in", tmp / "d.json");
    // The base tables need only the base database. This run reads the same folder as the one for
    // b.json, so it shows that the input is usable and that one table is enough.
    noHota.extractSOD(tmp / "in", tmp / "e.json");
    EXPECT_FALSE(fs::exists(tmp / "b.json"));
    EXPECT_FALSE(fs::exists(tmp / "c.json"));
    EXPECT_FALSE(fs::exists(tmp / "d.json"));
    EXPECT_TRUE(fs::exists(tmp / "e.json"));
}
