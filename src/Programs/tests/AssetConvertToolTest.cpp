#include "InstallFixtures.hpp"
#include "ToolProcess.hpp"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

namespace fs = std::filesystem;
using namespace Zarovia::Testing;
using ::testing::HasSubstr;

namespace {

ToolResult convert(const TempDir& tmp, const std::vector<std::string>& args)
{
    return runTool(ZR_ASSET_CONVERT_TOOL, args, tmp / "home");
}

std::vector<uint8_t> sampleLod()
{
    return lodOf({bytesEntry("one.def", makeDefBytes(1)), bytesEntry("two.pcx", makePcxBytes(2)),
        packedEntry("three.txt", "some text, packed some text, packed")});
}

}

TEST(AssetConvertTool, BadCommandLines)
{
    struct {
        std::vector<std::string> args;
        std::vector<std::string> errStart; // the first stderr lines
        bool                     logged;   // the core application was started
    } const cases[] = {
        {{}, {"Option 'tasks' is required.", "Converter invocation failed, correct usage is:"}, false},
        {{"--logging-level", "3", "--tasks", "ArchiveLoadDat"},
            {"Unknown parameter 'logging-level'", "Converter invocation failed, correct usage is:"}, false},
        {{"--tasks", "ArchiveLoadDat"}, {"start ArchiveLoadDat", "end ArchiveLoadDat"}, true},
        {{"--tasks", "Nope,ArchiveLoadDat"}, {"Unknown task: Nope"}, true},
    };
    for (const auto& c : cases) {
        TempDir    tmp;
        const auto result = convert(tmp, c.args);
        const auto err    = result.errLines();
        SCOPED_TRACE(result.err);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(hasLogFile(tmp / "home"), c.logged);
        ASSERT_GE(err.size(), c.errStart.size());
        // Qt may warn about its runtime folder; the tool's lines come in order.
        auto it = err.begin();
        for (const auto& expected : c.errStart) {
            it = std::find_if(it, err.end(), [&](const std::string& line) { return line.rfind(expected, 0) == 0; });
            ASSERT_NE(it, err.end()) << expected;
        }
        if (!c.logged) {
            EXPECT_EQ(err.back(), "--tasks value1[,value2...] (multiple values) (REQUIRED)");
        }
    }

    TempDir    tmp;
    const auto missing = convert(tmp, {"--tasks", "ArchiveLoadDat,ArchiveSaveFolder"});
    EXPECT_THAT(missing.err,
        HasSubstr("\nException thrown during execution of task 'ArchiveLoadDat': Path 'm_inputs.m_datFile' is empty\n"));
    EXPECT_THAT(missing.err, ::testing::Not(HasSubstr("start ArchiveSaveFolder")));

    const auto help = convert(tmp, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out, HasSubstr("--transparentKeyColor value\n"));
}

TEST(AssetConvertTool, ArchiveRoundTripThroughAFolder)
{
    TempDir tmp;
    writeBytes(tmp / "in.lod", sampleLod());

    auto unpack = convert(tmp,
        {"--input-dat", (tmp / "in.lod").string(), "--output-folder", (tmp / "folder").string(), "--tasks",
            "ArchiveLoadDat,ArchiveSaveFolder"});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    EXPECT_TRUE(fs::is_regular_file(tmp / "folder/archive_index.zr.json"));

    const auto pack = convert(tmp,
        {"--input-folder", (tmp / "folder").string(), "--output-dat", (tmp / "out.lod").string(), "--tasks",
            "ArchiveLoadFolder,ArchiveSaveDat"});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    EXPECT_EQ(readFile(tmp / "out.lod"), readFile(tmp / "in.lod"));

    // A folder that holds an archive is emptied and written anew.
    writeText(tmp / "folder/stale.txt", "old");
    unpack = convert(tmp,
        {"--input-dat", (tmp / "in.lod").string(), "--output-folder", (tmp / "folder").string(), "--output-dat",
            (tmp / "rt.lod").string(), "--cleanupFolder", "1", "--tasks",
            "ArchiveLoadDat,ArchiveSaveFolder,ArchiveRoundTripFolder"});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    EXPECT_FALSE(fs::exists(tmp / "folder/stale.txt"));
    EXPECT_THAT(unpack.err, HasSubstr("Round-trip binary result: PASSED"));

    // "uncompress" writes the packed record as its plain text.
    unpack = convert(tmp,
        {"--input-dat", (tmp / "in.lod").string(), "--output-folder", (tmp / "plain").string(), "--uncompress", "1", "--tasks",
            "ArchiveLoadDat,ArchiveSaveFolder"});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    EXPECT_EQ(readFile(tmp / "plain/three.txt"), "some text, packed some text, packed");
}

TEST(AssetConvertTool, RefusedCleanupLeavesTheFolderUntouched)
{
    TempDir tmp;
    writeBytes(tmp / "in.lod", sampleLod());
    writeText(tmp / "mine/notes.txt", "my notes");
    writeText(tmp / "mine/sub/more.txt", "more");
    const auto before = snapshot(tmp / "mine");

    const auto result = convert(tmp,
        {"--input-dat", (tmp / "in.lod").string(), "--output-folder", (tmp / "mine").string(), "--cleanupFolder", "1", "--tasks",
            "ArchiveLoadDat,ArchiveSaveFolder"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("Refusing to remove folder '" + (tmp / "mine").string() + "'"));
    EXPECT_EQ(snapshot(tmp / "mine"), before);

    // Only the exact "1" switches the clean-up on; without it the archive is written beside the files.
    const auto off = convert(tmp,
        {"--input-dat", (tmp / "in.lod").string(), "--output-folder", (tmp / "mine").string(), "--cleanupFolder", "yes",
            "--tasks", "ArchiveLoadDat,ArchiveSaveFolder"});
    EXPECT_EQ(off.exitCode, 0) << off.err;
    EXPECT_EQ(readFile(tmp / "mine/notes.txt"), "my notes");
    EXPECT_TRUE(fs::is_regular_file(tmp / "mine/archive_index.zr.json"));
}

TEST(AssetConvertTool, SpriteRoundTripThroughPng)
{
    TempDir tmp;
    writeBytes(tmp / "in.def", makeDefBytes(3, 16, 2));

    const auto save = convert(tmp,
        {"--input-def", (tmp / "in.def").string(), "--output-json", (tmp / "png/sprite.json").string(), "--tasks",
            "SpriteLoadDef,SpriteSavePng"});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    ASSERT_TRUE(fs::is_regular_file(tmp / "png/sprite.json"));

    const auto load = convert(tmp,
        {"--input-json", (tmp / "png/sprite.json").string(), "--output-def", (tmp / "out.def").string(), "--tasks",
            "SpriteLoadPng,SpriteSaveDef"});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(readFile(tmp / "out.def"), readFile(tmp / "in.def"));

    // The handler's own check over both forms.
    const auto check = convert(tmp,
        {"--input-def", (tmp / "in.def").string(), "--input-json", (tmp / "rt/s.json").string(), "--output-def",
            (tmp / "rt.def").string(), "--output-json", (tmp / "rt/s.sprite.json").string(), "--tasks",
            "SpriteRoundTripPng,SpriteRoundTripFlat"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

// Without a display the tool converts a real DEF (one whose frames lie at their table offsets
// only) into the native sprite.
TEST(AssetConvertTool, RunsWithoutADisplay)
{
    TempDir    tmp;
    const auto result = runTool(ZR_ASSET_CONVERT_TOOL,
        {"--input-def", (fs::path(ZR_TEST_DATA_DIR) / "graphics/CARMADL.def").string(), "--output-json",
            (tmp / "out/CARMADL.zrsprite.json").string(), "--tasks", "SpriteLoadDef,SpriteSaveUI"},
        tmp / "home", ToolDisplay::None);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_regular_file(tmp / "out/CARMADL.zrsprite.json"));
}
