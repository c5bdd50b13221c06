/*
 * Runs the importer executable as a child process over made-up installations and judges it by exit
 * code, output streams and the files it leaves. A typical test writes archives below a TempDir,
 * calls import(), then looks into the "packs" folder where the converted mods land. Extracted
 * archives and packs stay in that TempDir between runs, so a second import() with the same TempDir
 * meets the results of the first. Several tests build on this, and their runs can't be reordered.
 */
#include "InstallFixtures.hpp"
#include "ResourceLibraryFactory.hpp"
#include "ResourceType.hpp"
#include "ToolProcess.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>

#include <regex>

namespace fs = std::filesystem;
using namespace Zarovia::Testing;
using ::testing::HasSubstr;

namespace {

// The two extract roots and the tool's home are fixed below `tmp`; just the installation folder
// varies. That is why tests can look for "archives", "packs" and "home" by name, and why repeated
// calls with one `tmp` are repeated imports of the same target.
ToolResult import(
    const TempDir& tmp, const fs::path& root, std::vector<std::string> extra = {}, ToolDisplay display = ToolDisplay::Offscreen)
{
    std::vector<std::string> args{"--heroesRoot", root.string(), "--archiveExtractRoot", (tmp / "archives").string(),
        "--mainExtractRoot", (tmp / "packs").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return runTool(ZR_CLASSIC_IMPORTER, args, tmp / "home", display);
}

// A media file from ffmpeg's own generators.
std::vector<uint8_t> generated(const fs::path& target, const QStringList& source)
{
    // ffmpeg does not create missing folders for its output file.
    std::filesystem::create_directories(target.parent_path());
    QProcess ffmpeg;
    // "-f lavfi" makes the input that follows a filter description instead of a file, so `source`
    // has to supply the "-i" itself. The + binds tighter than <<, which puts the target path last,
    // where ffmpeg expects its output.
    ffmpeg.start("ffmpeg",
        QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi"} + source << QString::fromStdString(target.string()));
    // A program that can't be started also makes waitForFinished return false. Callers get an
    // empty vector in that case and have to assert on it before they build an archive from it.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const std::string bytes = readFile(target);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Keeps the reports in the order printed. regex_match needs the whole line to fit, so "[3 / 4]" is
// taken but a message that merely contains such a count is not.
std::vector<std::string> progressLines(const ToolResult& result)
{
    std::vector<std::string> progress;
    const std::regex         pattern(R"(\[\d+ / \d+\])");
    for (const auto& line : result.outLines())
        if (std::regex_match(line, pattern))
            progress.push_back(line);
    return progress;
}

}

TEST(ClassicImporter, BadCommandLine)
{
    TempDir    tmp;
    const auto result = runTool(ZR_CLASSIC_IMPORTER, {}, tmp / "home");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    const auto err = result.errLines();
    // Has to be an ASSERT: the next check builds a range of three elements and would run past the
    // end of a shorter vector.
    ASSERT_GE(err.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(err.begin(), err.begin() + 3),
        (std::vector<std::string>{"Option 'archiveExtractRoot' is required.", "Option 'mainExtractRoot' is required.",
            "Converter invocation failed, correct usage is:"}));
    EXPECT_EQ(err.back(), "--mainExtractRoot value (REQUIRED)");
    // Wrong options are refused before a log is opened, unlike a failed search for an
    // installation, which does leave one.
    EXPECT_FALSE(hasLogFile(tmp / "home"));
}

// A folder that is missing or holds no installation of the base game or HotA fails the run with
// the folder and what was looked for, and writes nothing.
TEST(ClassicImporter, FolderWithoutAnInstallationFailsAndWritesNothing)
{
    TempDir tmp;
    fs::create_directories(tmp / "empty");
    fs::create_directories(tmp / "dataOnly/Data");
    // An archive of the add-on alone is detected, hence "AB detected:1" in its row below, yet it
    // does not make an installation.
    writeBytes(tmp / "abOnly/Data/h3ab_bmp.lod", lodOf({bytesEntry("a.pcx", makePcxBytes(1))}));
    writeText(tmp / "file", "not a folder");
    const struct {
        fs::path    root;
        std::string message;
        const char* abLine;
    } cases[] = {
        {tmp / "missing", "The folder '" + (tmp / "missing").string() + "' does not exist; nothing was imported.",
            "AB detected:0"},
        {tmp / "file", "The path '" + (tmp / "file").string() + "' is no folder; nothing was imported.", "AB detected:0"},
        {tmp / "empty", "No installation of the legacy game in '" + (tmp / "empty").string() + "': looked for a folder",
            "AB detected:0"},
        {tmp / "dataOnly", "No installation of the legacy game in '" + (tmp / "dataOnly").string() + "'", "AB detected:0"},
        {tmp / "abOnly", "Only the archives of the AB add-on are there; they are imported with the base game.", "AB detected:1"},
    };
    for (const auto& c : cases) {
        const auto result = import(tmp, c.root);
        SCOPED_TRACE(c.root.string() + ": " + result.out + result.err);
        EXPECT_EQ(result.exitCode, 1);
        const auto out = result.outLines();
        // Two opening lines plus four detection lines. With at least six, the checks from the
        // front and from the back can't overlap.
        ASSERT_GE(out.size(), 6u);
        EXPECT_EQ(out.front(), "Loading game database...");
        EXPECT_EQ(out[1], "Start game extractor module...");
        // Compared from the end, so the detection result must be the last thing on standard
        // output: the run stops right after it.
        EXPECT_EQ(std::vector<std::string>(out.end() - 4, out.end()),
            (std::vector<std::string>{"SoD detected:0", "HotA detected:0", "HD mod detected:0", c.abLine}));
        EXPECT_THAT(result.err, HasSubstr(c.message));
        // The cases share one TempDir, so a folder written by one case would also fail the cases
        // after it. Look at the first failure.
        EXPECT_FALSE(fs::exists(tmp / "archives"));
        EXPECT_FALSE(fs::exists(tmp / "packs"));
    }
    // Without --heroesRoot and nothing for the finder to find.
    {
        // Both folders are never created here. Without these overrides an installation set up on
        // the developer's own machine could be found and the run would not fail.
        EnvOverride config("XDG_CONFIG_HOME", (tmp / "config").string());
        EnvOverride wine("WINEPREFIX", (tmp / "none").string());
        EnvOverride root("ZAROVIA_HEROES_ROOT", "");
        // Calls runTool directly because import() passes --heroesRoot every time.
        const auto  result = runTool(ZR_CLASSIC_IMPORTER,
             {"--archiveExtractRoot", (tmp / "archives").string(), "--mainExtractRoot", (tmp / "packs").string()}, tmp / "home");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr("No installation of the legacy game was found (looked for a folder \"Data\""));
        EXPECT_THAT(result.err, HasSubstr("give its folder with --heroesRoot."));
        EXPECT_FALSE(fs::exists(tmp / "packs"));
    }
    // The message names the archives of both editions.
    const auto empty = import(tmp, tmp / "empty");
    for (const char* name : {"\"Data\"", "h3bitmap.lod", "heroes3.snd", "hota.lod", "hota.dat"})
        EXPECT_THAT(empty.err, HasSubstr(name));
    EXPECT_TRUE(hasLogFile(tmp / "home"));
}

TEST(ClassicImporter, ImportsAnInstallationOnce)
{
    TempDir        tmp;
    const fs::path root = tmp / "game";
    // The media are real files, since the import has to convert them: a 0.2 second tone, and 0.4
    // seconds at 5 frames per second, which is two pictures of 32 x 32.
    const auto     wav  = generated(tmp / "media/beep.wav", {"-i", "sine=frequency=440:duration=0.2"});
    const auto     avi  = generated(tmp / "media/intro.avi", {"-i", "testsrc=size=32x32:rate=5:duration=0.4"});
    ASSERT_FALSE(wav.empty());
    ASSERT_FALSE(avi.empty());
    writeBytes(
        root / "Data/h3bitmap.lod", lodOf({bytesEntry("pic.pcx", makePcxBytes(2)), bytesEntry("one.def", makeDefBytes(1))}));
    // The archive names differ in case from those the importer prints in its messages, so they
    // must be found on a case-sensitive file system too.
    writeBytes(root / "Data/H3sprite.lod", lodOf({bytesEntry("two.def", makeDefBytes(3, 8, 2))}));
    writeBytes(root / "Data/Heroes3.snd", sndOf({bytesEntry("beep", wav)}));
    // The entry is called .smk but carries the AVI bytes; intro.webp is still expected from it.
    writeBytes(root / "Data/video.vid", vidOf({bytesEntry("intro.smk", avi)}));

    const auto first = import(tmp, root);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const auto out = first.outLines();
    EXPECT_THAT(out, ::testing::Contains("SoD detected:1"));
    EXPECT_THAT(out, ::testing::Contains("- h3bitmap_lod : not exists, EXTRACTING from h3bitmap.lod"));
    // Standard output is no terminal here: every report is a line of its own, the last one complete.
    const auto progress = progressLines(first);
    ASSERT_FALSE(progress.empty());
    // Four archives were written above: two .lod, one .snd and one .vid. They hold five entries,
    // pic, one, two, beep and intro, and each gives one conversion job.
    EXPECT_EQ(progress.front(), "[0 / 4]"); // the archives
    EXPECT_EQ(progress.back(), "[5 / 5]");  // the conversion jobs
    EXPECT_EQ(first.out.find('\r'), std::string::npos);

    // Holds names and bytes, so the comparison after the second run also notices a file that was
    // written again with other content.
    const auto               packs = snapshot(tmp / "packs");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : packs)
        names.push_back(name);
    for (const char* expected : {"sod_res.zrmod/Unknown/one.zrsprite.json", "sod_res.zrmod/Unknown/two.zrsprite.json",
             "sod_res.zrmod/Unknown/pic.zrsprite.json", "sod_res.zrmod/Unknown/beep.wav", "sod_res.zrmod/Unknown/intro.webp"})
        EXPECT_THAT(names, ::testing::Contains(expected));

    // Everything is there already: archives skipped, no conversion job, the same files.
    const auto second = import(tmp, root);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_THAT(second.out, HasSubstr("- h3bitmap_lod : exists, SKIPPING\n"));
    EXPECT_THAT(second.out, ::testing::Not(HasSubstr("EXTRACTING")));
    EXPECT_EQ(snapshot(tmp / "packs"), packs);

    // On a terminal progress rewrites one line; the next message starts on a line of its own.
    const auto terminal = runToolOnTerminal(ZR_CLASSIC_IMPORTER,
        {"--heroesRoot", root.string(), "--archiveExtractRoot", (tmp / "archives").string(), "--mainExtractRoot",
            (tmp / "packs").string()},
        tmp / "home");
    EXPECT_EQ(terminal.exitCode, 0);
    EXPECT_THAT(terminal.out, HasSubstr("[0 / 4]\r[1 / 4]\r"));
    // The first "\r" ends the last report and the second belongs to the line break. Archives are
    // counted from 0, so four of them end at 3 here.
    EXPECT_THAT(terminal.out, HasSubstr("[3 / 4]\r\r\narchives loaded in ")); // the terminal turns "\n" into "\r\n"

    // "force" is on only for "1".
    EXPECT_THAT(import(tmp, root, {"--force", "true"}).out, ::testing::Not(HasSubstr("forcing")));
    EXPECT_THAT(import(tmp, root, {"--force", "1"}).out, HasSubstr("- h3bitmap_lod : exists, but forcing re-EXTRACT"));
}

TEST(ClassicImporter, FailedJobsEndWithTheirCountsAndExitOne)
{
    TempDir        tmp;
    const fs::path root = tmp / "game";
    // One good picture sits beside a sprite of five bytes and a sound that is plain letters. That
    // gives 1 sprite + 1 sound = 2 failures, and good.pcx must still be converted.
    writeBytes(root / "Data/h3bitmap.lod",
        lodOf({bytesEntry("good.pcx", makePcxBytes(1)), bytesEntry("bad.def", {'D', 'E', 'F', 0, 1})}));
    writeBytes(root / "Data/heroes3.snd", sndOf({bytesEntry("noise", {'n', 'o', 't', 'w', 'a', 'v'})}));

    const auto result = import(tmp, root);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(
        result.err, HasSubstr("\nExtraction finished with 2 failures: 0 archive, 1 sprite, 1 sound, 0 video, 0 translation\n"));
    // Each error is a whole line of its own.
    for (const auto& line : result.errLines()) {
        // Looks for a second "ERROR" from one character after the first. Finding one would mean
        // that two messages ran together on a line.
        if (line.find("ERROR") != std::string::npos) {
            EXPECT_EQ(line.find("ERROR", line.find("ERROR") + 1), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(fs::exists(tmp / "packs/sod_res.zrmod/Unknown/good.zrsprite.json"));
}

// On a machine without a display the importer still converts: Qt's images need no screen.
TEST(ClassicImporter, RunsWithoutADisplay)
{
    TempDir        tmp;
    const fs::path root = tmp / "game";
    writeBytes(
        root / "Data/h3bitmap.lod", lodOf({bytesEntry("pic.pcx", makePcxBytes(2)), bytesEntry("one.def", makeDefBytes(1))}));
    // import() defaults to the offscreen display, so None must be asked for, and the empty list is
    // there to reach that parameter.
    const auto result = import(tmp, root, {}, ToolDisplay::None);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::exists(tmp / "packs/sod_res.zrmod/Unknown/pic.zrsprite.json"));
    EXPECT_TRUE(fs::exists(tmp / "packs/sod_res.zrmod/Unknown/one.zrsprite.json"));
}

// Two entries whose names differ only in case are one file: the later one is converted, the
// clash is logged once and the rest of the archive is converted.
TEST(ClassicImporter, EntriesEqualButForCaseKeepTheLaterOne)
{
    TempDir        tmp;
    const fs::path root = tmp / "game";
    // The sizes 16 and 8 tell afterwards which entry was kept. pic.pcx lies between the two, which
    // makes them records 0 and 2.
    writeBytes(root / "Data/h3bitmap.lod",
        lodOf({bytesEntry("good.def", makeDefBytes(1, 16)), bytesEntry("pic.pcx", makePcxBytes(2)),
            bytesEntry("GOOD.DEF", makeDefBytes(3, 8))}));
    const auto result = import(tmp, root);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string clash = "are one file of the folder form; the later one is kept";
    const auto        first = result.err.find(clash);
    EXPECT_NE(first, std::string::npos) << result.err;
    // If the text was not found at all, `first` is npos and first + 1 wraps to 0; the check before
    // this one has then already reported it.
    EXPECT_EQ(result.err.find(clash, first + 1), std::string::npos) << result.err;
    EXPECT_THAT(result.err, HasSubstr("Archive record #0 'good.def' and record #2 'GOOD.DEF' are one file"));

    const fs::path unknown = tmp / "packs/sod_res.zrmod/Unknown";
    EXPECT_TRUE(fs::exists(unknown / "pic.zrsprite.json"));
    ASSERT_TRUE(fs::exists(unknown / "good.zrsprite.json"));
    // the sheet is the later entry's: two 8 x 8 frames, not two of 16 x 16
    std::vector<QSize> sheets;
    // rfind with position 0 can match only at the start, so this means "begins with good".
    for (const auto& entry : fs::directory_iterator(unknown))
        if (entry.path().extension() == ".png" && entry.path().filename().string().rfind("good", 0) == 0)
            sheets.push_back(QImage(QString::fromStdString(entry.path().string())).size());
    ASSERT_EQ(sheets.size(), 1u);
    // Two 8 x 8 frames fit into 16 x 16 side by side or stacked, while two of 16 x 16 need 32 in
    // one direction.
    EXPECT_LE(sheets[0].height(), 16);
    EXPECT_LE(sheets[0].width(), 16);
}

// A HotA archive that cannot be read is counted; the run still writes the translation file into
// the HotA pack and ends with its failure summary.
TEST(ClassicImporter, AFailedArchiveEndsWithTheSummary)
{
    TempDir        tmp;
    const fs::path root = tmp / "game";
    writeBytes(root / "Data/h3bitmap.lod", lodOf({bytesEntry("pic.pcx", makePcxBytes(2))}));
    // Twelve bytes that start like an archive but can't be read as one.
    writeBytes(root / "Data/HotA.lod", std::vector<uint8_t>{'L', 'O', 'D', 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff});
    const auto result = import(tmp, root);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("HotA.lod ERROR: "));
    EXPECT_THAT(result.err, ::testing::Not(HasSubstr("Failed to write file")));
    ASSERT_FALSE(result.errLines().empty());
    EXPECT_EQ(
        result.errLines().back(), "Extraction finished with 1 failures: 1 archive, 0 sprite, 0 sound, 0 video, 0 translation");
    EXPECT_TRUE(fs::is_regular_file(tmp / "packs/hota_res.zrmod/hota_tr_update.zrdb.json"));
    EXPECT_TRUE(fs::exists(tmp / "packs/sod_res.zrmod/Unknown/pic.zrsprite.json"));

    // a translation file that cannot be written is one more failure of the summary
    fs::remove(tmp / "packs/hota_res.zrmod/hota_tr_update.zrdb.json");
    // The file had to be removed first, as no folder can be made over it. A folder of that name
    // can't be opened for writing, and its child "taken" keeps it from being removed as an empty
    // one.
    fs::create_directories(tmp / "packs/hota_res.zrmod/hota_tr_update.zrdb.json/taken");
    const auto blocked = import(tmp, root);
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_THAT(blocked.err, HasSubstr(" ERROR: Failed to write file: "));
    ASSERT_FALSE(blocked.errLines().empty());
    // HotA.lod is still broken, so its failure counts again: 1 archive + 1 translation = 2.
    EXPECT_EQ(
        blocked.errLines().back(), "Extraction finished with 2 failures: 1 archive, 0 sprite, 0 sound, 0 video, 1 translation");
}

// Music tracks of any case are found under the lower-case ids the programs ask for.
TEST(ClassicImporter, MusicIsFoundUnderTheIdsProgramsAskFor)
{
    TempDir        tmp;
    const fs::path root = tmp / "game";
    writeBytes(root / "Data/h3bitmap.lod", lodOf({bytesEntry("pic.pcx", makePcxBytes(2))}));
    // Each track contains its own file name, so reading it back shows which file an id led to.
    for (const char* name : {"MAINMENU.MP3", "Combat01.mp3", "Win Battle.MP3", "losecombat.mp3", "ROUGH.Mp3"})
        writeText(root / "MP3" / name, name);
    const auto result = import(tmp, root);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    // The packs are read through the resource library and not by path, which checks the ids the
    // files get as well as their presence.
    Zarovia::Core::ResourceLibraryFactory factory;
    factory.scanForMods(tmp / "packs");
    const auto library = factory.create({});
    // The first element names std::pair because the list's type is deduced from it; bare braces
    // give none.
    for (const auto& [id, source] : {std::pair{"mainmenu", "MAINMENU.MP3"}, {"combat01", "Combat01.mp3"},
             {"win battle", "Win Battle.MP3"}, {"losecombat", "losecombat.mp3"}, {"rough", "ROUGH.Mp3"}}) {
        EXPECT_TRUE(library->fileExists(Zarovia::Core::ResourceType::Music, id)) << id;
        EXPECT_EQ(readFile(library->get(Zarovia::Core::ResourceType::Music, id)), source) << id;
    }
}
