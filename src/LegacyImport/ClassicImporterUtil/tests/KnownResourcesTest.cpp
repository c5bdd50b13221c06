/*
 * Checks how the two JSON tables are loaded and queried, and how a folder of packs is judged
 * against them. Most tests write their own tables to a temporary folder, build a KnownResources
 * from the two paths and compare lookups or error texts. One test loads the tables from the build
 * folder instead, so it needs gameResources to be in place there.
 */
#include "KnownResources.hpp"

#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace Zarovia;
using Zarovia::Testing::TempDir;

namespace {

// The order of the members matters: both paths are built from tmp, so tmp has to be initialised
// first.
struct Tables {
    TempDir  tmp;
    fs::path resources = tmp / "knownResources.json";
    fs::path post      = tmp / "knownResourcesPostProcess.json";

    Tables(const std::string& resourcesJson, const std::string& postJson)
    {
        // Each stream is a temporary and closes at once, so the files are complete before a test
        // reads them.
        std::ofstream(resources) << resourcesJson;
        std::ofstream(post) << postJson;
    }
};

// Gives the exception text, or an empty string when both tables load, so success and failure can
// be compared in the same way.
std::string loadError(const std::string& resourcesJson, const std::string& postJson)
{
    Tables tables(resourcesJson, postJson);
    try {
        KnownResources known(tables.resources, tables.post);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}

TEST(KnownResources, FindsByExactName)
{
    Tables tables(R"({"Ab": ["new", "sub", "ignored"], "ab": [5, "other"], "short": ["only"]})", R"({"Ab": {"skip": true}})");
    // Held in an optional so that the original can be destroyed before its copy is used.
    std::optional<KnownResources> original(std::in_place, tables.resources, tables.post);

    const KnownResources copy = *original;
    // From here on the lookups would fail if the copy still leaned on data owned by the original.
    original.reset();

    const KnownResource* upper = copy.find("Ab");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->newId, "new");
    EXPECT_EQ(upper->destinationSubdir, "sub");
    ASSERT_NE(copy.find("ab"), nullptr);
    // The id in the table is the number 5, not a string, and reads as empty without spoiling the
    // rest of the entry.
    EXPECT_EQ(copy.find("ab")->newId, "");
    EXPECT_EQ(copy.find("ab")->destinationSubdir, "other");
    ASSERT_NE(copy.find("short"), nullptr);
    EXPECT_EQ(copy.find("short")->destinationSubdir, "");
    // "Ab" and "ab" are separate entries, and a third spelling matches neither.
    EXPECT_EQ(copy.find("AB"), nullptr);

    EXPECT_TRUE(copy.findPP("Ab").contains("skip"));
    // A name without post-processing gives a null tree that can still be asked for keys.
    EXPECT_TRUE(copy.findPP("ab").isNull());
    EXPECT_FALSE(copy.findPP("ab").contains("skip"));
}

TEST(KnownResources, BrokenFilesThrow)
{
    // Empty maps are valid. The cases below break one level at a time: the syntax, the top level,
    // an entry, then a value inside an entry.
    EXPECT_EQ(loadError("{}", "{}"), "");
    EXPECT_EQ(loadError("{", "{}"), "Failed to read JSON");
    EXPECT_EQ(loadError("[]", "{}"), "Invalid variant access, map expected");
    EXPECT_EQ(loadError(R"({"a": "x"})", "{}"), "Invalid variant access, list expected");
    EXPECT_EQ(loadError(R"({"a": [["x"], "y"]})", "{}"), "Invalid variant access, scalar expected");
    EXPECT_EQ(loadError("{}", R"({"a": []})"), "Invalid variant access, map expected");

    TempDir tmp;
    EXPECT_THROW(KnownResources(tmp / "missing.json", tmp / "missing.json"), std::runtime_error);
}

TEST(KnownResources, ShippedTablesLoad)
{
    const fs::path dir = fs::path(ZR_BIN_DIR) / "gameResources";
    EXPECT_NO_THROW(KnownResources(dir / "knownResources.json", dir / "knownResourcesPostProcess.json"));
}

// Of each kind at least half of the sprites, found by id in any pack; other files, folders that
// are no pack and other kinds' counts do not make up for a short kind.
TEST(KnownResources, ImportedPicturesNeedHalfOfEveryKind)
{
    // Two kinds of different size: half of three battle sprites means at least two, half of two
    // terrains means one.
    Tables               tables(R"({"A1": ["a1", "Units/Battle"], "A2": ["a2", "Units/Battle"], "A3": ["a3", "Units/Battle"],
                                    "B1": ["b1", "Terrains"], "B2": ["b2", "Terrains"]})",
                      "{}");
    const KnownResources known(tables.resources, tables.post);
    // The second case passes with a1 and a2 (2 of 3) plus b2 (1 of 2), although a2 lies in an
    // unexpected subfolder. The last one fails because neither the .png nor the file under "notes"
    // counts, which leaves 1 of 3.
    const struct {
        std::vector<std::string> files;
        bool                     imported;
    } cases[] = {
        {{}, false},
        {{"sod_res.zrmod/Units/Battle/a1.zrsprite.json", "hota_res.zrmod/Unknown/a2.zrsprite.json",
             "sod_res.zrmod/Terrains/b2.zrsprite.json"},
            true},
        {{"sod_res.zrmod/Units/Battle/a1.zrsprite.json", "sod_res.zrmod/Units/Battle/a2.zrsprite.json",
             "sod_res.zrmod/Units/Battle/a3.zrsprite.json"},
            false},
        {{"sod_res.zrmod/Units/Battle/a1.zrsprite.json", "sod_res.zrmod/Terrains/b1.zrsprite.json",
             "sod_res.zrmod/Terrains/b2.zrsprite.json"},
            false},
        {{"sod_res.zrmod/Units/Battle/a1.zrsprite.json", "sod_res.zrmod/Units/Battle/a2.png",
             "notes/Units/Battle/a2.zrsprite.json", "sod_res.zrmod/Terrains/b1.zrsprite.json"},
            false},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so files of an earlier case cannot add to the count.
        TempDir packs;
        for (const auto& file : c.files) {
            fs::create_directories((packs / file).parent_path());
            std::ofstream(packs / file) << "{}";
        }
        EXPECT_EQ(holdsImportedPictures(known, packs.path()), c.imported) << ::testing::PrintToString(c.files);
    }
    TempDir empty;
    // A folder that does not exist counts as not imported and must not throw.
    EXPECT_FALSE(holdsImportedPictures(known, empty / "missing"));
}
