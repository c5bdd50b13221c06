/*
 * Runs the asset conversion tool as a separate process and judges it by exit code, output streams
 * and the files it leaves. Each test works in its own temporary folder, mostly with small archives
 * and sprites built in memory, and chains several tasks in one call. Most conversions are run
 * forward and back and compared byte for byte with the input. Several messages are compared as
 * whole lines or whole output, so rewording them in the tool means changing them here too.
 */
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
    // The tool's home lies inside the temporary folder, so a log file found there can only come
    // from runs of the same test.
    return runTool(ZR_ASSET_CONVERT_TOOL, args, tmp / "home");
}

// Every conversion task, in the order the tool lists them.
const std::vector<std::string> g_conversionTasks{"ArchiveLoadDat", "ArchiveSaveDat", "ArchiveLoadFolder", "ArchiveSaveFolder",
    "ArchiveRoundTripFolder", "ArchiveRoundTripMemory", "ArchiveRoundTripMemoryWithConvert", "SpriteLoadDef", "SpriteSaveDef",
    "SpriteLoadFlat", "SpriteSaveFlat", "SpriteLoadPng", "SpriteSavePng", "SpriteSaveUI", "SpriteRoundTripPng",
    "SpriteRoundTripFlat"};

std::vector<uint8_t> sampleLod()
{
    // One packed record sits beside two plain ones, so a round trip has to keep both ways of
    // storing a record.
    return lodOf({bytesEntry("one.def", makeDefBytes(1)), bytesEntry("two.pcx", makePcxBytes(2)),
        packedEntry("three.txt", "some text, packed some text, packed")});
}

}

TEST(AssetConvertTool, BadCommandLines)
{
    // The first two cases fail while the options are parsed, before any log file exists. The
    // unknown task is noticed only after the core application has started, hence the log file in
    // the third.
    struct {
        std::vector<std::string> args;
        std::vector<std::string> errStart; // the first stderr lines
        bool                     logged;   // the core application was started
        bool                     listsTasks;
    } const cases[] = {
        {{}, {"Option 'tasks' is required.", "Converter invocation failed, correct usage is:"}, false, true},
        {{"--logging-level", "3", "--tasks", "ArchiveLoadDat"},
            {"Unknown parameter 'logging-level'", "Converter invocation failed, correct usage is:"}, false, true},
        {{"--tasks", "Nope,ArchiveLoadDat"}, {"Unknown task: Nope", "Tasks for --tasks:"}, true, true},
    };
    for (const auto& c : cases) {
        // A fresh folder per case keeps the log file of one run from counting for the next.
        TempDir    tmp;
        const auto result = convert(tmp, c.args);
        const auto err    = result.errLines();
        SCOPED_TRACE(result.err);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(hasLogFile(tmp / "home"), c.logged);
        // Stops the test when there are fewer lines than expected, before the search below.
        ASSERT_GE(err.size(), c.errStart.size());
        // Qt may warn about its runtime folder; the tool's lines come in order.
        auto it = err.begin();
        for (const auto& expected : c.errStart) {
            // rfind with position 0 tests whether the line starts with the text. Each search goes
            // on from the last hit, so other lines may stand between but the order must hold.
            it = std::find_if(it, err.end(), [&](const std::string& line) { return line.rfind(expected, 0) == 0; });
            ASSERT_NE(it, err.end()) << expected;
        }
        // The usage and the unknown name list the tasks there are.
        if (c.listsTasks) {
            EXPECT_EQ(ToolResult::listedTasks(result.err), g_conversionTasks);
            // The last task is also the last line, so nothing may be printed after the list.
            EXPECT_EQ(err.back(), "  SpriteRoundTripFlat");
        }
        if (!c.logged) {
            // The line right before the task heading must describe the tasks option, which makes
            // it the last option of the usage text.
            EXPECT_EQ(*(std::find(err.begin(), err.end(), "Tasks for --tasks:") - 1),
                "--tasks value1[,value2...] (multiple values) (REQUIRED)");
        }
    }

    // The task list is checked before anything starts: the first task that lacks a path names its
    // options; from a name that is no task on, the names are left to the run.
    TempDir tmp;
    // The input file really exists, so the sprite cases below are refused for the missing options
    // alone.
    writeBytes(tmp / "in.def", makeDefBytes(1));
    const std::string def = (tmp / "in.def").string();
    // In the second case both tasks lack a path, yet only the first is named. In the fourth,
    // SpriteSaveUI is refused before the unknown name after it matters. The last case shows that
    // all missing options of one task share one message.
    struct {
        std::vector<std::string> args;
        std::string              err;
    } const refused[] = {
        {{"--tasks", "ArchiveLoadDat"}, "ArchiveLoadDat needs --input-dat\n"},
        {{"--tasks", "ArchiveLoadDat,ArchiveSaveFolder"}, "ArchiveLoadDat needs --input-dat\n"},
        {{"--input-def", def, "--tasks", "SpriteLoadDef,SpriteSavePng"}, "SpriteSavePng needs --output-json\n"},
        {{"--input-def", def, "--tasks", "SpriteLoadDef,SpriteSaveUI,Nope"}, "SpriteSaveUI needs --output-json\n"},
        {{"--input-def", def, "--output-def", (tmp / "out.def").string(), "--tasks", "SpriteRoundTripPng"},
            "SpriteRoundTripPng needs --output-json, --input-json\n"},
    };
    for (const auto& c : refused) {
        const auto result = convert(tmp, c.args);
        EXPECT_EQ(result.exitCode, 1);
        // The whole error output is compared, so neither a usage text nor a log line may accompany
        // the refusal.
        EXPECT_EQ(result.err, c.err);
        // All cases share one home, so a log file written by any of them would also fail those
        // after it.
        EXPECT_FALSE(hasLogFile(tmp / "home"));
    }

    // Asked-for help goes to standard output with exit code 0, while the usage text after a bad
    // call goes to the error stream with code 1.
    const auto help = convert(tmp, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out, HasSubstr("--transparentKeyColor value\n"));
    EXPECT_EQ(ToolResult::listedTasks(help.out), g_conversionTasks);
}

TEST(AssetConvertTool, ArchiveRoundTripThroughAFolder)
{
    TempDir tmp;
    writeBytes(tmp / "in.lod", sampleLod());

    // The tasks run in the order given within one process: the archive loaded by the first is what
    // the second saves.
    auto unpack = convert(tmp,
        {"--input-dat", (tmp / "in.lod").string(), "--output-folder", (tmp / "folder").string(), "--tasks",
            "ArchiveLoadDat,ArchiveSaveFolder"});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    EXPECT_TRUE(fs::is_regular_file(tmp / "folder/archive_index.zr.json"));

    const auto pack = convert(tmp,
        {"--input-folder", (tmp / "folder").string(), "--output-dat", (tmp / "out.lod").string(), "--tasks",
            "ArchiveLoadFolder,ArchiveSaveDat"});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    // Equal bytes mean that the folder keeps everything needed to rebuild the archive, including
    // which record was packed.
    EXPECT_EQ(readFile(tmp / "out.lod"), readFile(tmp / "in.lod"));

    // A folder that holds an archive is emptied and written anew.
    writeText(tmp / "folder/stale.txt", "old");
    // The same folder is used again, now with a stray file beside the archive's own. The third
    // task checks the archive through that folder, with its own output file.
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
    // This is the text that sampleLod handed to packedEntry, so the file must hold it unpacked.
    EXPECT_EQ(readFile(tmp / "plain/three.txt"), "some text, packed some text, packed");
}

// A folder made by hand packs into a LOD the tool reads again; a folder it can not pack is refused
// with what is missing, and no file is written.
TEST(AssetConvertTool, PacksAHandMadeFolderOrRefusesIt)
{
    TempDir tmp;
    // The two raw strings join into one JSON text. It gives no lodHeader, which the byte check
    // further down relies on.
    writeText(tmp / "made/archive_index.zr.json",
        R"({"format": "LOD", "records": [{"basename": "one", "originalBasename": "one", "extWithDot": ".txt",)"
        R"( "originalExtWithDot": ".txt"}]})");
    writeText(tmp / "made/one.txt", "hand made");
    const auto pack = convert(tmp,
        {"--input-folder", (tmp / "made").string(), "--output-dat", (tmp / "made.lod").string(), "--tasks",
            "ArchiveLoadFolder,ArchiveSaveDat"});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    const auto unpack = convert(tmp,
        {"--input-dat", (tmp / "made.lod").string(), "--output-folder", (tmp / "back").string(), "--tasks",
            "ArchiveLoadDat,ArchiveSaveFolder"});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    EXPECT_EQ(readFile(tmp / "back/one.txt"), "hand made");
    // Without a lodHeader in the index, the 80 bytes from offset 12 are written as zeros.
    EXPECT_EQ(readFile(tmp / "made.lod").substr(12, 80), std::string(80, '\0'));

    // Records that give only their folder names are stored under those names.
    writeText(tmp / "bare/archive_index.zr.json",
        R"({"format": "LOD", "records": [{"basename": "one", "extWithDot": ".txt"}, {"basename": "twelve_chars"}]})");
    writeText(tmp / "bare/one.txt", "first");
    // The second record has no extension in the index, so its file is looked up by the bare name,
    // here 12 characters long.
    writeText(tmp / "bare/twelve_chars", "second");
    const auto bare = convert(tmp,
        {"--input-folder", (tmp / "bare").string(), "--output-dat", (tmp / "bare.lod").string(), "--tasks",
            "ArchiveLoadFolder,ArchiveSaveDat"});
    ASSERT_EQ(bare.exitCode, 0) << bare.err;
    const auto bareBack = convert(tmp,
        {"--input-dat", (tmp / "bare.lod").string(), "--output-folder", (tmp / "bareBack").string(), "--tasks",
            "ArchiveLoadDat,ArchiveSaveFolder"});
    ASSERT_EQ(bareBack.exitCode, 0) << bareBack.err;
    EXPECT_EQ(readFile(tmp / "bareBack/one.txt"), "first");
    EXPECT_EQ(readFile(tmp / "bareBack/twelve_chars"), "second");

    // Only the second record is too long: 13 characters plus the 4 of ".txt" make 17, one more
    // than the 16 bytes of the field. The message counts records from 0 and so calls it #1.
    writeText(tmp / "long/archive_index.zr.json",
        R"({"format": "LOD", "records": [{"basename": "one", "extWithDot": ".txt"}, {"basename": "thirteen_char", "extWithDot": ".txt"}]})");
    writeText(tmp / "long/one.txt", "first");
    writeText(tmp / "long/thirteen_char.txt", "second");
    writeText(tmp / "plain/one.txt", "no index");
    // The index and the record's file are both there, so the header of 1 byte instead of 80 is the
    // only reason to refuse.
    writeText(tmp / "short/archive_index.zr.json", R"({"format": "LOD", "lodHeader": [1], "records": [{"basename": "x"}]})");
    writeText(tmp / "short/x", "x");
    // The folder without an index fails while being read. The other two are read without complaint
    // and fail in the second task, when the archive is turned into bytes.
    struct {
        std::string folder;
        std::string message;
    } const refused[] = {
        {"plain",
            "Exception thrown during execution of task 'readArchiveFromFolder': Failed to read file: "
                + (tmp / "plain/archive_index.zr.json").string()
                + "; an archive folder holds the index archive_index.zr.json, which gives the archive's format and lists its "
                  "records, beside one file per record, as ArchiveSaveFolder writes it"},
        {"short",
            "Exception thrown during execution of task 'convertArchiveToBinary': LOD header must hold 80 bytes, the archive has "
            "1"},
        {"long",
            "Exception thrown during execution of task 'convertArchiveToBinary': Record #1 'thirteen_char.txt': the name does "
            "not "
            "fit the 16 bytes of a table entry's name field"},
    };
    for (const auto& c : refused) {
        const auto result = convert(tmp,
            {"--input-folder", (tmp / c.folder).string(), "--output-dat", (tmp / (c.folder + ".lod")).string(), "--tasks",
                "ArchiveLoadFolder,ArchiveSaveDat"});
        EXPECT_EQ(result.exitCode, 1) << c.folder;
        // Contains compares whole lines, so the message must stand alone on its line while other
        // output may surround it.
        EXPECT_THAT(result.errLines(), ::testing::Contains(c.message)) << result.err;
        // A refusal must not leave an output file behind, not even an empty or partial one.
        EXPECT_FALSE(fs::exists(tmp / (c.folder + ".lod")));
    }
}

TEST(AssetConvertTool, RefusedCleanupLeavesTheFolderUntouched)
{
    TempDir tmp;
    writeBytes(tmp / "in.lod", sampleLod());
    writeText(tmp / "mine/notes.txt", "my notes");
    writeText(tmp / "mine/sub/more.txt", "more");
    // Taken before the run, so the comparison afterwards covers the nested file as well.
    const auto before = snapshot(tmp / "mine");

    const auto result = convert(tmp,
        {"--input-dat", (tmp / "in.lod").string(), "--output-folder", (tmp / "mine").string(), "--cleanupFolder", "1", "--tasks",
            "ArchiveLoadDat,ArchiveSaveFolder"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("Refusing to remove folder '" + (tmp / "mine").string() + "'"));
    // The refusal must come before the first write: an index or record added to the folder would
    // already break the equality.
    EXPECT_EQ(snapshot(tmp / "mine"), before);

    // Only the exact "1" switches the clean-up on; without it the archive is written beside the files.
    const auto off = convert(tmp,
        {"--input-dat", (tmp / "in.lod").string(), "--output-folder", (tmp / "mine").string(), "--cleanupFolder", "yes",
            "--tasks", "ArchiveLoadDat,ArchiveSaveFolder"});
    EXPECT_EQ(off.exitCode, 0) << off.err;
    EXPECT_EQ(readFile(tmp / "mine/notes.txt"), "my notes");
    // The snapshot above showed no index after the refused run, so this one comes from the second
    // run.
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
    // The way back reads this file, so the test stops here when it is missing.
    ASSERT_TRUE(fs::is_regular_file(tmp / "png/sprite.json"));

    const auto load = convert(tmp,
        {"--input-json", (tmp / "png/sprite.json").string(), "--output-def", (tmp / "out.def").string(), "--tasks",
            "SpriteLoadPng,SpriteSaveDef"});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    // The sprite went through PNG files between two separate runs, so all that the DEF needs must
    // be stored in them and the JSON.
    EXPECT_EQ(readFile(tmp / "out.def"), readFile(tmp / "in.def"));

    // The handler's own check over both forms.
    const auto check = convert(tmp,
        {"--input-def", (tmp / "in.def").string(), "--input-json", (tmp / "rt/s.json").string(), "--output-def",
            (tmp / "rt.def").string(), "--output-json", (tmp / "rt/s.sprite.json").string(), "--tasks",
            "SpriteRoundTripPng,SpriteRoundTripFlat"});
    // The test creates neither JSON file beforehand, although one is passed as an input; the round
    // trips have to work without them.
    EXPECT_EQ(check.exitCode, 0) << check.err;

    // A real 24-bit picture through its PNG comes back as the same file.
    const fs::path picture = fs::path(ZR_TEST_DATA_DIR) / "graphics/gem_mith.pcx";
    // The picture is a PCX, yet it goes in and out through the DEF options, which therefore have
    // to accept both formats.
    const auto     pcx     = convert(tmp,
                {"--input-def", picture.string(), "--input-json", (tmp / "pic/p.json").string(), "--output-def",
                    (tmp / "pic.pcx").string(), "--output-json", (tmp / "pic/p.sprite.json").string(), "--tasks", "SpriteRoundTripPng"});
    EXPECT_EQ(pcx.exitCode, 0) << pcx.err;
    EXPECT_THAT(pcx.err, HasSubstr("Round-trip binary result: PASSED"));
    // Comparing the files directly backs up the tool's own PASSED line with an independent check.
    EXPECT_EQ(readFile(tmp / "pic.pcx"), readFile(picture));
}

// Without a display the tool converts a real DEF (one whose frames lie at their table offsets
// only) into the native sprite.
TEST(AssetConvertTool, RunsWithoutADisplay)
{
    TempDir    tmp;
    // The tool is started directly because the convert helper has no parameter for the display
    // setting.
    const auto result = runTool(ZR_ASSET_CONVERT_TOOL,
        {"--input-def", (fs::path(ZR_TEST_DATA_DIR) / "graphics/CARMADL.def").string(), "--output-json",
            (tmp / "out/CARMADL.zrsprite.json").string(), "--tasks", "SpriteLoadDef,SpriteSaveUI"},
        tmp / "home", ToolDisplay::None);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The sprite file is checked too, so an exit code of 0 without any output does not pass.
    EXPECT_TRUE(fs::is_regular_file(tmp / "out/CARMADL.zrsprite.json"));
}
