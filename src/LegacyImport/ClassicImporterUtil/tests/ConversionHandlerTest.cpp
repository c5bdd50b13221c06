/*
 * Drives ConversionHandler through its tasks and compares error texts, the nested log and the
 * files left on disk. Handler pairs a log stream with the object under test, fail() turns a thrown
 * error into a string, and untimed() blanks the timings so that whole logs can be compared. A
 * loaded archive or sprite stays in the handler between run() calls, so a save task has to follow
 * a load on the same object. The helpers removeArchiveFolder and checkFilesEqual are also called
 * directly, since their refusals and reports have exact wording. Files are built in a TempDir per
 * test.
 */
#include "ConversionHandler.hpp"

#include "Archive.hpp"
#include "ArchiveTestUtils.hpp"
#include "InstallFixtures.hpp"
#include "LegacySprite.hpp"

#include "FileIOUtils.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using namespace Zarovia;
using namespace Zarovia::Testing;
using Task = ConversionHandler::Task;

namespace {

// The log with every timing replaced by "T".
std::string untimed(const std::string& log)
{
    // Only a number in the exact form "(37 us.)" matches, and it becomes "(T us.)". The
    // parentheses and dot are escaped so that nothing else in the log, such as a path or a byte
    // count, is altered.
    return std::regex_replace(log, std::regex(R"(\(\d+ us\.\))"), "(T us.)");
}

// The members are built in declaration order: log must come before handler, because the handler is
// constructed with a reference to it and writes to it during later run() calls.
struct Handler {
    std::ostringstream log;
    ConversionHandler  handler;

    // Taking the settings by value gives the handler its own copy, so a test may change its
    // settings object afterwards and build another Handler from it.
    explicit Handler(ConversionHandler::Settings settings)
        : handler(log, std::move(settings))
    { }

    // Runs one task and returns the text of its error. Only ConverterExpection is caught, so an
    // exception of another type leaves the function and fails the test instead of passing as a
    // message.
    std::string fail(Task task)
    {
        try {
            handler.run(task, 0);
        } catch (const ConverterExpection& e) {
            return e.what();
        }
        // A marker rather than an empty string, so that success can't be confused with an error
        // that has an empty text.
        return "<no exception>";
    }
};

std::string readText(const fs::path& path)
{
    return Kestrum::readFileIntoBuffer(path);
}

}

TEST(ConversionHandler, TaskNames)
{
    // The order must follow the numeric values of Task, because the loop casts the index to the
    // enum: index 0 is "Invalid" and index 16 is "SpriteRoundTripFlat". A task inserted in the
    // middle of the enum needs its name at the same place here.
    const std::vector<std::string> names{"Invalid", "ArchiveLoadDat", "ArchiveSaveDat", "ArchiveLoadFolder", "ArchiveSaveFolder",
        "ArchiveRoundTripFolder", "ArchiveRoundTripMemory", "ArchiveRoundTripMemoryWithConvert", "SpriteLoadDef", "SpriteSaveDef",
        "SpriteLoadFlat", "SpriteSaveFlat", "SpriteLoadPng", "SpriteSavePng", "SpriteSaveUI", "SpriteRoundTripPng",
        "SpriteRoundTripFlat"};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ConversionHandler::taskToString(static_cast<Task>(i)), names[i]);
        EXPECT_EQ(ConversionHandler::stringToTask(names[i]), static_cast<Task>(i));
    }
    // Lookup is case-sensitive, and a name that isn't found gives Task::Invalid instead of an
    // exception.
    EXPECT_EQ(ConversionHandler::stringToTask("archiveloaddat"), Task::Invalid);
    EXPECT_EQ(ConversionHandler::stringToTask(""), Task::Invalid);
    // There are 17 names, so 17 is the first value past the end; the reverse lookup answers it
    // with an empty string.
    EXPECT_EQ(ConversionHandler::taskToString(static_cast<Task>(17)), "");
}

TEST(ConversionHandler, InvalidAndUnknownTasks)
{
    Handler invalid({});
    EXPECT_EQ(invalid.fail(Task::Invalid), "Exception thrown during execution of task 'Invalid': Can't execute invalid task.");
    // The "end" line is expected although the task threw, so the log stays balanced when a step
    // fails.
    EXPECT_EQ(untimed(invalid.log.str()), "start Invalid\nend Invalid (T us.)\n");

    Handler unknown({});
    // A value without a name isn't treated as Task::Invalid: it runs nothing and throws nothing.
    // Its name is empty, which leaves a trailing space after "start" and two spaces after "end" in
    // the log.
    EXPECT_EQ(unknown.fail(static_cast<Task>(99)), "<no exception>");
    EXPECT_EQ(untimed(unknown.log.str()), "start \nend  (T us.)\n");
}

TEST(ConversionHandler, PathChecksNameTheTask)
{
    TempDir tmp;
    Handler empty({});
    // With default settings the path is empty, and the message names the settings member that has
    // to be filled in, unlike the case of a missing file below, where the path itself is shown.
    EXPECT_EQ(empty.fail(Task::ArchiveLoadDat),
        "Exception thrown during execution of task 'ArchiveLoadDat': Path 'm_inputs.m_datFile' is empty");
    EXPECT_EQ(empty.fail(Task::ArchiveSaveFolder),
        "Exception thrown during execution of task 'ArchiveSaveFolder': Path 'm_outputs.m_folder' is empty");

    ConversionHandler::Settings settings;
    settings.m_inputs.m_defFile = tmp / "missing.def";
    Handler missing(settings);
    // The round trip runs SpriteLoadDef as an inner step, and the error carries the name of that
    // inner task, not of the task that was asked for.
    EXPECT_EQ(missing.fail(Task::SpriteRoundTripPng),
        "Exception thrown during execution of task 'SpriteLoadDef': Path '" + (tmp / "missing.def").string() + "' is not exist!");

    // SpriteSaveUI has no path check: the failure comes from the sprite itself.
    Handler ui({});
    EXPECT_EQ(ui.fail(Task::SpriteSaveUI).find("is empty"), std::string::npos);
}

TEST(ConversionHandler, ArchiveLoadDatLogAndReadError)
{
    TempDir tmp;
    writeBytes(tmp / "a.lod", lodOf({plainEntry("one.txt", "1"), plainEntry("two.txt", "22")}));
    ConversionHandler::Settings settings;
    settings.m_inputs.m_datFile = tmp / "a.lod";
    Handler load(settings);
    load.handler.run(Task::ArchiveLoadDat, 0);
    // The size is read back from the file because the log prints the byte count, and the fixture's
    // length isn't fixed here.
    const std::string size = std::to_string(fs::file_size(tmp / "a.lod"));
    // Nested steps are indented by two spaces per level: the task at none, its three steps at two,
    // and a message inside a step at four. A new step in the load path changes this text.
    EXPECT_EQ(untimed(load.log.str()),
        "start ArchiveLoadDat\n"
        "  start readBinaryBufferData\n"
        "    Read "
            + size + " bytes from: " + (tmp / "a.lod").string()
            + "\n"
              "  end readBinaryBufferData (T us.)\n"
              "  start binaryDeserializeArchive\n"
              "  end binaryDeserializeArchive (T us.)\n"
              "  start convertArchiveFromBinary\n"
              "  end convertArchiveFromBinary (T us.)\n"
              "end ArchiveLoadDat (T us.)\n");
    // Two entries were packed, so two records must come out.
    ASSERT_EQ(load.handler.archive().m_records.size(), 2u);

    // A truncated table: the reader's message with the offset, wrapped once with the step's name.
    auto bytes = lodOf({plainEntry("one.txt", "1")});
    bytes.resize(40);
    writeBytes(tmp / "bad.lod", bytes);
    settings.m_inputs.m_datFile = tmp / "bad.lod";
    Handler           bad(settings);
    // The round trip starts by loading, so the broken file stops it in the deserializing step. The
    // search from position 0 with rfind is a "starts with" test, which proves that the outer
    // task's name isn't put in front as well.
    const std::string error = bad.fail(Task::ArchiveRoundTripMemory);
    EXPECT_EQ(error.rfind("Exception thrown during execution of task 'binaryDeserializeArchive': ", 0), 0u) << error;
    EXPECT_NE(error.find(", offset="), std::string::npos) << error;
    // The outer task closes its log section too while the exception passes through it.
    EXPECT_NE(bad.log.str().find("end ArchiveRoundTripMemory"), std::string::npos);
}

TEST(ConversionHandler, ArchiveRoundTrips)
{
    TempDir tmp;
    writeBytes(tmp / "a.lod", buildArchive(standardLod()));
    writeBytes(tmp / "s.snd", buildArchive(standardSnd()));
    for (const char* name : {"a.lod", "s.snd"}) {
        // Two archives times three tasks give six runs. Each builds new settings and a new
        // Handler, so no archive loaded by an earlier run can hide a failed load.
        for (Task task : {Task::ArchiveRoundTripMemory, Task::ArchiveRoundTripMemoryWithConvert, Task::ArchiveRoundTripFolder}) {
            ConversionHandler::Settings settings;
            settings.m_inputs.m_datFile  = tmp / name;
            settings.m_outputs.m_datFile = tmp / (std::string("out_") + name);
            settings.m_outputs.m_folder  = tmp / (std::string("folder_") + name);
            Handler run(settings);
            EXPECT_EQ(run.fail(task), "<no exception>") << run.log.str();
            EXPECT_NE(run.log.str().find("Round-trip binary result: PASSED\n"), std::string::npos);
            // Compares the bytes once more in the test itself, so the result doesn't rest on the
            // PASSED line that the handler writes about its own work.
            EXPECT_EQ(readText(tmp / name), readText(tmp / (std::string("out_") + name)));
            // The folder round trip reads back what it has just written, and for that it sets its
            // input folder to the output folder. The settings passed in had left the input folder
            // empty.
            if (task == Task::ArchiveRoundTripFolder)
                EXPECT_EQ(run.handler.settings().m_inputs.m_folder, settings.m_outputs.m_folder);
        }
    }
}

TEST(ConversionHandler, ArchiveSaveFolderForceAndCleanup)
{
    TempDir tmp;
    writeBytes(tmp / "a.lod", lodOf({plainEntry("one.txt", "new one"), plainEntry("two.txt", "new two")}));
    const fs::path folder = tmp / "a_lod";
    // Each call loads the archive into a new handler and then writes it to the same folder, so the
    // calls differ only in the two flags and in what the folder already holds.
    auto           save   = [&](bool force, bool cleanup) {
        ConversionHandler::Settings settings;
        settings.m_inputs.m_datFile = tmp / "a.lod";
        settings.m_outputs.m_folder = folder;
        settings.m_force            = force;
        settings.m_cleanupFolder    = cleanup;
        Handler run(settings);
        run.handler.run(Task::ArchiveLoadDat, 0);
        run.handler.run(Task::ArchiveSaveFolder, 0);
    };
    // The first save fills a folder that doesn't exist yet. The edit and the extra file that
    // follow make it visible whether a later save kept, overwrote or removed something.
    save(false, false);
    writeText(folder / "one.txt", "edited");
    writeText(folder / "stale.txt", "stale");

    save(false, false); // existing files stay
    EXPECT_EQ(readText(folder / "one.txt"), "edited");
    save(true, false); // overwritten, nothing removed
    EXPECT_EQ(readText(folder / "one.txt"), "new one");
    EXPECT_TRUE(fs::exists(folder / "stale.txt"));
    save(false, true); // removed first
    EXPECT_FALSE(fs::exists(folder / "stale.txt"));
    // With the folder emptied first there is nothing left to keep, so the files are written again
    // although force is off.
    EXPECT_EQ(readText(folder / "two.txt"), "new two");
}

TEST(ConversionHandler, CleanupRemovesOnlyArchiveFolders)
{
    TempDir tmp;
    writeText(tmp / "notes/keep.txt", "x");
    writeText(tmp / "file.txt", "x");
    // The home folder gets an index file on purpose: it would pass as an archive folder, so the
    // refusal can come only from the rule about the home folder.
    writeText(tmp / "home/archive_index.zr.json", "{}");
    fs::create_directories(tmp / "empty");

    const char*       oldHome   = std::getenv("HOME");
    // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", (tmp / "home").c_str(), 1);
    // An empty error text marks a folder that is accepted without an exception; this covers an
    // empty folder and one that doesn't exist.
    struct {
        fs::path    folder;
        std::string error;
    } const cases[] = {
        {tmp / "notes", "it holds no archive_index.zr.json"},
        {tmp / "file.txt", "it is not a folder"},
        {tmp / "home", "it is the home folder"},
        {"/", "it is a root folder"},
        {tmp / "empty", ""},
        {tmp / "missing", ""},
    };
    for (const auto& c : cases) {
        const std::string error = errorOf([&] { removeArchiveFolder(c.folder); });
        if (c.error.empty())
            EXPECT_EQ(error, "<no exception>");
        else
            EXPECT_EQ(error, "Refusing to remove folder '" + c.folder.string() + "': " + c.error);
    }
    // HOME is restored before the checks on the files, and a variable that was unset is unset
    // again rather than set to an empty string.
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_TRUE(fs::exists(tmp / "notes/keep.txt"));
    EXPECT_TRUE(fs::exists(tmp / "home/archive_index.zr.json"));
    // The empty folder was accepted without an error, yet it's still there afterwards.
    EXPECT_TRUE(fs::exists(tmp / "empty"));

    // Through the handler: the refusal names the step and nothing is written.
    writeBytes(tmp / "a.lod", lodOf({plainEntry("one.txt", "1")}));
    ConversionHandler::Settings settings;
    settings.m_inputs.m_datFile = tmp / "a.lod";
    settings.m_outputs.m_folder = tmp / "notes";
    settings.m_cleanupFolder    = true;
    Handler run(settings);
    // The load has to succeed first, so that the failure below belongs to the cleanup inside the
    // save and not to a missing archive.
    run.handler.run(Task::ArchiveLoadDat, 0);
    EXPECT_EQ(
        run.fail(Task::ArchiveSaveFolder).rfind("Exception thrown during execution of task 'writeArchiveToFolder': Refusing", 0),
        0u);
    EXPECT_FALSE(fs::exists(tmp / "notes/one.txt"));
}

TEST(ConversionHandler, ByteComparison)
{
    TempDir tmp;
    writeText(tmp / "in", "abcdef");
    writeText(tmp / "same", "abcdef");
    writeText(tmp / "longer", "abcdefXYZ");
    std::string many(40, 'a');
    std::string changed = many;
    // Overwrites bytes 15 to 39, the last 25 of 40, so that more bytes differ than the report
    // lists one by one.
    for (size_t i = 0; i < 25; ++i)
        changed[i + 15] = char(0x01);
    writeText(tmp / "many", many);
    writeText(tmp / "changed", changed);

    std::ostringstream passed;
    checkFilesEqual(tmp / "in", tmp / "same", passed);
    EXPECT_EQ(passed.str(), "(Input size=6, Output size=6)\nRound-trip binary result: PASSED\n");

    std::ostringstream equal;
    // The shared six bytes are equal, but the sizes 6 and 9 differ, so the common part is EQUAL
    // while the whole check still fails.
    EXPECT_EQ(errorOf([&] { checkFilesEqual(tmp / "in", tmp / "longer", equal); }), "Failed input == output");
    EXPECT_EQ(equal.str(), "(Input size=6, Output size=9)\nCommon part is: EQUAL\nRound-trip binary result: FAILED\n");

    std::ostringstream diff;
    EXPECT_EQ(errorOf([&] { checkFilesEqual(tmp / "many", tmp / "changed", diff); }), "Failed input == output");
    std::string expected = "(Input size=40, Output size=40)\n";
    // The report lists just the first ten differences, at 15 to 24, while its summary counts all
    // 25. The first line reads "difference at [15 / 0xf], in: 0x61, out: 0x01".
    for (int i = 15; i < 25; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "difference at [%d / 0x%x], in: 0x61, out: 0x01\n", i, i);
        expected += line;
    }
    expected += "Common part is: DIFFERENT (diff bytes: 25, skippedIgnored:0)\nRound-trip binary result: FAILED\n";
    EXPECT_EQ(diff.str(), expected);
}

TEST(ConversionHandler, SpriteLoadDefReadsTheMask)
{
    TempDir tmp;
    writeBytes(tmp / "a.def", makeDefBytes(1));
    // No setting names the mask: it is found because a.msk has the same stem as a.def. The first
    // byte, 2, is the width checked below, and b.def has no such neighbour.
    std::vector<uint8_t> mask{2, 3};
    for (int i = 0; i < 12; ++i)
        mask.push_back(static_cast<uint8_t>(i == 0 ? 0x81 : 0));
    writeBytes(tmp / "a.msk", mask);
    writeBytes(tmp / "b.def", makeDefBytes(2));

    for (const char* name : {"a.def", "b.def"}) {
        ConversionHandler::Settings settings;
        settings.m_inputs.m_defFile = tmp / name;
        Handler run(settings);
        run.handler.run(Task::SpriteLoadDef, 0);
        const bool withMask = std::string(name) == "a.def";
        // The log shows whether the mask step ran at all, which tells a mask that was never looked
        // for from one that was read wrongly. Without a mask the width stays 0.
        EXPECT_EQ(run.log.str().find("binaryDeserializeSpriteMsk") != std::string::npos, withMask) << run.log.str();
        EXPECT_EQ(run.handler.sprite().m_mask.m_width, withMask ? 2 : 0);
        EXPECT_EQ(run.handler.sprite().m_groups.size(), 1u);
    }
}

TEST(ConversionHandler, SpriteRoundTripsOverAFolder)
{
    TempDir        tmp;
    const fs::path defs = tmp / "defs";
    // b.def is written before a.def although a.def must be handled first, since a directory gives
    // no order of its own. The upper-case extension, the .pcx file and the folder named sub.def
    // must all be passed over.
    writeBytes(defs / "b.def", makeDefBytes(2, 12, 2));
    writeBytes(defs / "a.def", makeDefBytes(1));
    writeBytes(defs / "UPPER.DEF", makeDefBytes(3));
    writeBytes(defs / "other.pcx", makePcxBytes(1));
    fs::create_directories(defs / "sub.def");

    for (Task task : {Task::SpriteRoundTripFlat, Task::SpriteRoundTripPng}) {
        ConversionHandler::Settings settings;
        // A folder in place of a file makes the task run once for each matching file in it.
        settings.m_inputs.m_defFile = defs;
        // Only the JSON is copied, so the images are read back from beside the output.
        const bool png                   = task == Task::SpriteRoundTripPng;
        // The PNG run uses one JSON path for both directions. The flat run uses two, so that its
        // two JSON files can be compared at the end.
        settings.m_inputs.m_pngJsonFile  = tmp / (png ? "out.json" : "in.json");
        settings.m_outputs.m_pngJsonFile = tmp / "out.json";
        settings.m_outputs.m_defFile     = tmp / "out.def";
        Handler run(settings);
        EXPECT_EQ(run.fail(task), "<no exception>") << run.log.str();
        const std::string log = run.log.str();
        EXPECT_EQ(log.rfind("start " + ConversionHandler::taskToString(task) + "\nEnable wildcard checking\nround-trip check:\""
                          + (defs / "a.def").string() + "\"\n",
                      0),
            0u)
            << log;
        const auto second = log.find("round-trip check:\"" + (defs / "b.def").string() + "\"");
        EXPECT_NE(second, std::string::npos);
        EXPECT_EQ(log.find("UPPER"), std::string::npos);
        EXPECT_EQ(log.find("other.pcx"), std::string::npos);
        EXPECT_EQ(log.find("sub.def"), std::string::npos);
        size_t passes = 0;
        // Searching on from at + 1 counts each occurrence once; two are expected, one for each
        // .def file.
        for (size_t at = log.find("PASSED"); at != std::string::npos; at = log.find("PASSED", at + 1))
            ++passes;
        EXPECT_EQ(passes, 2u);
        // The handler replaces its input path with the file in hand, so after the run the setting
        // holds the last file and no longer the folder.
        EXPECT_EQ(run.handler.settings().m_inputs.m_defFile, defs / "b.def");
        if (!png)
            EXPECT_EQ(readText(tmp / "in.json"), readText(tmp / "out.json"));
    }
}

TEST(ConversionHandler, SpriteToPngAndBack)
{
    TempDir tmp;
    writeBytes(tmp / "a.def", makeDefBytes(4, 10, 2));
    ConversionHandler::Settings settings;
    settings.m_inputs.m_defFile      = tmp / "a.def";
    settings.m_outputs.m_pngJsonFile = tmp / "png/a.json";
    // Input and output JSON are the same path, so SpriteLoadPng reads exactly what SpriteSavePng
    // wrote.
    settings.m_inputs.m_pngJsonFile  = tmp / "png/a.json";
    settings.m_outputs.m_defFile     = tmp / "back.def";
    settings.m_prettyJson            = true;
    fs::create_directories(tmp / "png");
    Handler run(settings);
    run.handler.run(Task::SpriteLoadDef, 0);
    run.handler.run(Task::SpriteSavePng, 0);
    EXPECT_NE(readText(tmp / "png/a.json").find("\n"), std::string::npos); // pretty
    // Saving as PNG leaves the sprite marked as having its pictures outside the JSON.
    EXPECT_FALSE(run.handler.sprite().m_embeddedBitmapData);
    run.handler.run(Task::SpriteLoadPng, 0);
    run.handler.run(Task::SpriteSaveDef, 0);
    // DEF to PNG and back must give the same bytes, so no step on the way may lose palette, frame
    // or layout data.
    EXPECT_EQ(readText(tmp / "a.def"), readText(tmp / "back.def"));

    settings.m_outputs.m_pngJsonFile = tmp / "ui/a.zrsprite.json";
    Handler ui(settings);
    ui.handler.run(Task::SpriteLoadDef, 0);
    ui.handler.run(Task::SpriteSaveUI, 0);
    // The test never creates the "ui" folder, so the save has to do that itself.
    EXPECT_TRUE(fs::exists(tmp / "ui/a.zrsprite.json"));
}
