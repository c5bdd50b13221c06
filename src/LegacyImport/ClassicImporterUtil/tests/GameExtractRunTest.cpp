/*
 * Runs whole extractions on small installations built on the fly, and checks the messages, errors,
 * progress and files they produce. ExtractRun probes a folder, runs the extraction and records all
 * that was reported; the tests then compare those records with the listings of the "archives" and
 * "packs" folders. Running again over the same output shows what is skipped, retried or forced.
 * Further tests take single parts on their own: the queueing of one file, the joining of sprites
 * and the progress watcher.
 */
#include "GameExtract.hpp"
#include "GameExtractConcat.hpp"
#include "InstallFixtures.hpp"
#include "KnownResources.hpp"
#include "SpriteTestUtils.hpp"
#include "TaskQueueWatcher.hpp"

#include "ParallelExecutor.hpp"
#include "Sprite.hpp"
#include "TaskQueue.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace fs = std::filesystem;
using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

using Progress = std::vector<std::pair<int, int>>;

// Writes both JSON tables below the temporary folder before loading them, so each test states its
// own renames and post-processing. "{}" stands for a table without entries.
KnownResources tables(const TempDir& tmp, const std::string& resources, const std::string& postProcess)
{
    writeText(tmp / "tables/knownResources.json", resources);
    writeText(tmp / "tables/knownResourcesPostProcess.json", postProcess);
    return KnownResources(tmp / "tables/knownResources.json", tmp / "tables/knownResourcesPostProcess.json");
}

// Everything one run reported.
struct ExtractRun {
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    Progress                 progress;
    std::string              failure;
    std::mutex               mutex;
    LogCapture               logs; // ffmpeg's complaints about the broken fixtures

    // Does the whole run in the constructor: set the callbacks, probe, run. An exception from
    // run() ends up in failure, and an empty failure therefore means success.
    ExtractRun(const fs::path& root, const fs::path& out, const KnownResources& known, bool force = false, bool noFfmpeg = false)
    {
        GameExtract extract(nullptr, {root, out / "archives", out / "packs", force});
        extract.setMessageCallback(
            [this](const std::string& text, bool heading) { messages.push_back((heading ? "# " : "") + text); });
        extract.setErrorCallback([this](const std::string& text) {
            // Conversions run on three workers and may fail at the same moment, so the list of
            // errors needs the lock.
            std::lock_guard lock(mutex);
            errors.push_back(text);
        });
        extract.setProgressCallback([this](int done, int total) { progress.push_back({done, total}); });
        extract.setWorkerCount(3);
        auto sources = extract.probe();
        // Clearing the path after the probe has the effect of a machine without ffmpeg, without
        // touching PATH.
        if (noFfmpeg)
            sources.ffmpegPath.clear();
        // Drops what probe() said, so that index 0 is the first message of run().
        messages.clear();
        try {
            extract.run(sources, known);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }

    // Progress comes in two phases, first archives and then conversion jobs. This skips the first
    // phase; with 4 archives it drops (0,4) to (3,4). At least that many entries must have been
    // recorded, or the start would lie past the end.
    Progress jobProgress(size_t archives) const { return Progress(progress.begin() + long(archives), progress.end()); }
};

// Both ends are included: sequence(0, 3, 4) gives (0,4), (1,4), (2,4), (3,4).
Progress sequence(int from, int to, int total)
{
    Progress result;
    for (int i = from; i <= to; ++i)
        result.push_back({i, total});
    return result;
}

// Files below the folder, relative, in order.
std::vector<std::string> listing(const fs::path& folder)
{
    std::vector<std::string> result;
    // A folder that doesn't exist counts as empty; the iterator below would throw on it.
    if (!fs::exists(folder))
        return result;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            result.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(result.begin(), result.end());
    return result;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Base edition, an AB archive, a sound, HD data and music; "dup.def" in two archives of one edition.
void buildInstallation(const fs::path& root)
{
    // abonly.def is there to show that an AB archive is unpacked but its content isn't converted.
    writeBytes(root / "Data/H3ab_spr.lod", lodOf({bytesEntry("abonly.def", makeDefBytes(9))}));
    writeBytes(
        root / "Data/h3bitmap.lod", lodOf({bytesEntry("dup.def", makeDefBytes(1)), bytesEntry("known.pcx", makePcxBytes(2))}));
    // This dup.def is built with other arguments than the one in h3bitmap.lod, so the finished
    // sprite shows which of the two was used.
    writeBytes(root / "Data/H3sprite.lod",
        lodOf({bytesEntry("spr_a.def", makeDefBytes(3)), bytesEntry("spr_b.def", makeDefBytes(4, 8)),
            bytesEntry("dup.def", makeDefBytes(5, 10)), bytesEntry("readme.txt", {'x'}),
            bytesEntry("hidden.def", makeDefBytes(6))}));
    // The record has no extension; it is expected on disk as beep.wav.
    writeBytes(root / "Data/Heroes3.snd", sndOf({bytesEntry("beep", makeWavBytes())}));
    writeBytes(root / "_HD3_Data/Common/hdpic.pcx", makePcxBytes(7));
    writeBytes(root / "_HD3_Data/Common/HDUPPER.PCX", makePcxBytes(8));
    writeText(root / "MP3/theme.mp3", "mp3");
}

// Gives a resource its new name and its folder: "known" becomes Interface/Main/renamed. A name
// without an entry goes to the folder Unknown.
const char* const g_resources   = R"({"known": ["renamed", "Interface/Main"]})";
// Leaves out hidden and joins spr_a and spr_b, which share the id "joined". With frames set to
// false their sheets are stacked into one picture.
const char* const g_postProcess = R"({
    "hidden": {"skip": true},
    "spr_a": {"concat": {"id": "joined", "frames": false}},
    "spr_b": {"concat": {"id": "joined", "frames": false}}
})";

}

TEST(GameExtractRun, ExtractsAnInstallationAndRepeatsOnlyWhatIsMissing)
{
    TempDir tmp;
    buildInstallation(tmp / "game");
    const auto known = tables(tmp, g_resources, g_postProcess);

    ExtractRun first(tmp / "game", tmp / "out", known);
    EXPECT_EQ(first.failure, "");
    EXPECT_EQ(first.errors, std::vector<std::string>{});
    // Message 6 contains a measured time, so it is compared with itself here and its beginning is
    // checked separately. at() throws if fewer messages came, instead of reading past the end.
    EXPECT_EQ(first.messages,
        (std::vector<std::string>{"# Extracting game archives...",
            "Prepare extraction of archives, from " + (tmp / "game").string() + "\n    to " + (tmp / "out/archives").string(),
            "- h3ab_spr_lod : not exists, EXTRACTING from H3ab_spr.lod",
            "- h3bitmap_lod : not exists, EXTRACTING from h3bitmap.lod",
            "- h3sprite_lod : not exists, EXTRACTING from H3sprite.lod",
            "- heroes3_snd : not exists, EXTRACTING from Heroes3.snd", first.messages.at(6), "# Converting data...",
            "h3ab_spr_lod convert...", "h3bitmap_lod convert...", "h3sprite_lod convert...", "heroes3_snd convert..."}));
    EXPECT_EQ(first.messages.at(6).rfind("archives loaded in ", 0), 0u);

    // dup.def twice, hidden.def skipped, readme.txt and the capital extension not converted.
    const int jobs = 6;
    // The six jobs are dup, known, spr_a, spr_b, beep and hdpic. The four further entries come
    // from the four archives.
    EXPECT_EQ(first.progress.size(), 4u + jobs);
    // Archives are reported when they start, from 0 to 3 of 4, and jobs when they are taken, from
    // 1 to 6 of 6. Neither the joined sprite nor the copied music adds a step.
    EXPECT_EQ(Progress(first.progress.begin(), first.progress.begin() + 4), sequence(0, 3, 4));
    EXPECT_EQ(first.jobProgress(4), sequence(1, jobs, jobs));

    const auto archives = listing(tmp / "out/archives");
    EXPECT_TRUE(contains(archives, "h3sprite_lod/archive_index.zr.json"));
    EXPECT_TRUE(contains(archives, "h3sprite_lod/spr_a.def"));
    EXPECT_TRUE(contains(archives, "h3ab_spr_lod/abonly.def"));
    EXPECT_TRUE(contains(archives, "heroes3_snd/beep.wav"));
    // A leftover ".tmp" name would mean that something was written under a temporary name and
    // never moved to its final one.
    for (const auto& name : archives)
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

    const auto packs = listing(tmp / "out/packs");
    for (const char* expected : {"sod_res.zrmod/Unknown/spr_a.zrsprite.json", "sod_res.zrmod/Unknown/spr_b.zrsprite.json",
             "sod_res.zrmod/Unknown/dup.zrsprite.json", "sod_res.zrmod/Interface/Main/renamed.zrsprite.json",
             "sod_res.zrmod/Unknown/joined.zrsprite.json", "sod_res.zrmod/Unknown/beep.wav", "sod_res.zrmod/theme.mp3",
             "hd_res.zrmod/Unknown/hdpic.zrsprite.json"})
        EXPECT_TRUE(contains(packs, expected)) << expected;
    for (const auto& name : packs) {
        EXPECT_EQ(name.find("hidden"), std::string::npos) << name;
        EXPECT_EQ(name.find("abonly"), std::string::npos) << name;
        EXPECT_EQ(name.find("HDUPPER"), std::string::npos) << name;
        EXPECT_EQ(name.find("readme"), std::string::npos) << name;
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }

    // The first source of dup.def (h3bitmap.lod) made the target.
    Gui::Sprite dup;
    dup.load(tmp / "out/packs/sod_res.zrmod/Unknown/dup.zrsprite.json");
    EXPECT_EQ(dup.m_boundarySize, QSize(16, 16));
    // Stacked: the sheet of spr_a over that of spr_b.
    Gui::Sprite joined, a, b;
    joined.load(tmp / "out/packs/sod_res.zrmod/Unknown/joined.zrsprite.json");
    a.load(tmp / "out/packs/sod_res.zrmod/Unknown/spr_a.zrsprite.json");
    b.load(tmp / "out/packs/sod_res.zrmod/Unknown/spr_b.zrsprite.json");
    // Stacking takes the larger width and the sum of the heights.
    EXPECT_EQ(joined.m_bitmap.size(),
        QSize(std::max(a.m_bitmap.width(), b.m_bitmap.width()), a.m_bitmap.height() + b.m_bitmap.height()));
    EXPECT_EQ(rgba(joined.m_bitmap).copy(0, 0, a.m_bitmap.width(), a.m_bitmap.height()), rgba(a.m_bitmap));

    // Nothing has changed, so the archives are skipped and no job is queued: the progress consists
    // of the archive phase alone.
    ExtractRun second(tmp / "game", tmp / "out", known);
    EXPECT_EQ(second.failure, "");
    EXPECT_EQ(second.progress, sequence(0, 3, 4));
    EXPECT_EQ(second.messages.at(2), "- h3ab_spr_lod : exists, SKIPPING");
    EXPECT_EQ(listing(tmp / "out/packs"), packs);

    ExtractRun forced(tmp / "game", tmp / "out", known, true);
    EXPECT_EQ(forced.failure, "");
    EXPECT_EQ(forced.messages.at(2), "- h3ab_spr_lod : exists, but forcing re-EXTRACT from H3ab_spr.lod");
    // Force applies to the archives. The targets in the packs exist already, so even here no
    // conversion job follows.
    EXPECT_EQ(forced.progress, sequence(0, 3, 4));
    EXPECT_EQ(listing(tmp / "out/archives"), archives);
}

TEST(GameExtractRun, FailuresAreReportedCountedAndRetried)
{
    TempDir        tmp;
    const fs::path root = tmp / "game";
    // Every kind of source gets one broken item next to a good picture: a five-byte .def, a folder
    // in place of an archive, a sound that isn't a WAV and a video of three bytes.
    writeBytes(root / "Data/h3bitmap.lod",
        lodOf({bytesEntry("good.pcx", makePcxBytes(1)), bytesEntry("bad.def", {'D', 'E', 'F', 0, 1})}));
    fs::create_directories(root / "Data/h3sprite.lod"); // named like an archive
    writeBytes(root / "Data/heroes3.snd", sndOf({bytesEntry("noise", {'n', 'o', 't', 'w', 'a', 'v'})}));
    writeBytes(root / "Data/video.vid", vidOf({bytesEntry("intro.bik", {'B', 'I', 'K'})}));
    const auto known = tables(tmp, "{}", "{}");

    ExtractRun first(root, tmp / "out", known);
    EXPECT_EQ(first.failure, "Extraction finished with 4 failures: 1 archive, 1 sprite, 1 sound, 1 video, 0 translation");
    ASSERT_EQ(first.errors.size(), 4u);
    // Workers finish in any order, so the errors are sorted before they are addressed by index. A
    // space sorts before letters, which puts the error that begins with " ERROR: " first.
    std::sort(first.errors.begin(), first.errors.end());
    EXPECT_EQ(first.errors[0].rfind(" ERROR: ", 0), 0u);
    EXPECT_EQ(
        first.errors[3].rfind("h3sprite.lod ERROR: Exception thrown during execution of task 'readBinaryBufferData'", 0), 0u)
        << first.errors[3];
    // The four jobs are good, bad, noise and intro. A failed job counts as done, so the progress
    // still reaches its total.
    EXPECT_EQ(first.jobProgress(4), sequence(1, 4, 4));

    // The other archives and the good file went on; failed targets are absent, nothing partial is left.
    EXPECT_EQ(listing(tmp / "out/packs"),
        (std::vector<std::string>{"sod_res.zrmod/Unknown/good.png", "sod_res.zrmod/Unknown/good.zrsprite.json"}));
    EXPECT_FALSE(fs::exists(tmp / "out/archives/h3sprite_lod"));
    for (const auto& name : listing(tmp / "out/archives"))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

    ExtractRun second(root, tmp / "out", known);
    EXPECT_EQ(second.failure, first.failure);
    // good.pcx has its target and drops out, which leaves the three failed jobs to be tried again.
    // The archive phase still has four entries.
    EXPECT_EQ(second.jobProgress(4), sequence(1, 3, 3));

    // Without ffmpeg: no sound or video job, said so, and that alone is no failure.
    fs::remove_all(root / "Data/h3sprite.lod");
    fs::remove(root / "Data/h3bitmap.lod");
    // A new output folder, so that no earlier result can explain missing jobs. Just the sound and
    // the video archive are left, one file each, which gives the 2 in the message.
    ExtractRun noFfmpeg(root, tmp / "out2", known, false, true);
    EXPECT_EQ(noFfmpeg.failure, "");
    EXPECT_TRUE(contains(noFfmpeg.messages,
        "ffmpeg could not be run: 2 sound and video files were not converted (no sound and no video converted)."));
    EXPECT_EQ(listing(tmp / "out2/packs"), std::vector<std::string>{});
}

TEST(GameExtractRun, ForcedExtractionReplacesOnlyArchiveFolders)
{
    TempDir        tmp;
    const fs::path root = tmp / "game";
    writeBytes(root / "Data/h3bitmap.lod", lodOf({bytesEntry("a.txt", {'1'})}));
    // The folder has the name the archive would be unpacked to, but no archive index, so it counts
    // as the user's own and must survive even with force on.
    writeText(tmp / "out/archives/h3bitmap_lod/mine.txt", "user file");
    const auto known = tables(tmp, "{}", "{}");

    ExtractRun run(root, tmp / "out", known, true);
    EXPECT_EQ(run.failure, "Extraction finished with 1 failures: 1 archive, 0 sprite, 0 sound, 0 video, 0 translation");
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_NE(run.errors[0].find("exists and is not an archive folder"), std::string::npos) << run.errors[0];
    // The refusal must leave the folder as it was: the user's file stays and nothing from the
    // archive is added.
    EXPECT_EQ(listing(tmp / "out/archives"), std::vector<std::string>{"h3bitmap_lod/mine.txt"});
}

TEST(GameExtractRun, OnlyAbArchivesDoNothing)
{
    TempDir tmp;
    writeBytes(tmp / "game/Data/h3ab_bmp.lod", lodOf({bytesEntry("a.pcx", makePcxBytes(1))}));
    // The tables are written beside "out" and not in it, so the check at the end sees only what
    // the extraction created.
    ExtractRun run(tmp / "game", tmp / "out", tables(tmp, "{}", "{}"));
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.messages, std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(tmp / "out"));
}

// The largest videos are converted first, then the sounds; the order of the sources and of their
// records does not matter.
TEST(GameExtractRun, LargestVideosStartFirst)
{
    TempDir        tmp;
    const fs::path root = tmp / "game";
    // A picture is included to show that it is converted as usual and doesn't show up in the
    // order, since ffmpeg isn't called for it.
    writeBytes(root / "Data/h3bitmap.lod", lodOf({bytesEntry("pic.pcx", makePcxBytes(1))}));
    writeBytes(root / "Data/video.vid",
        vidOf({bytesEntry("small.bik", std::vector<uint8_t>(10, 1)), bytesEntry("large.smk", std::vector<uint8_t>(900, 2)),
            bytesEntry("middle.bik", std::vector<uint8_t>(300, 3))}));
    writeBytes(root / "Data/heroes3.snd", sndOf({bytesEntry("beep", makeWavBytes())}));
    // At 600 bytes this loose HD file lies between the 900 and the 300 of the archive's videos, so
    // the expected order holds only if both sources are sorted together.
    writeBytes(root / "_HD3_Data/Common/hdintro.bik", std::vector<uint8_t>(600, 4));
    // Notes each source it is given, by name, and writes the target.
    makeFakeFfmpeg(tmp / "bin",
        "[ \"$1\" = -version ] && exit 0\necho \"${3##*/}\" >> \"${0%/*}/order.txt\"\nfor last; do :; done\n: > \"$last\"");
    // PATH now holds just the folder of the script. That is enough because the script uses only
    // shell built-ins, and it answers "-version" with success, so probe() accepts it.
    EnvOverride path("PATH", (tmp / "bin").string());

    GameExtract extract(nullptr, {root, tmp / "out/archives", tmp / "out/packs", false});
    // With one worker the jobs run one after another, so the lines in order.txt show the order in
    // which they were queued.
    extract.setWorkerCount(1);
    extract.run(extract.probe(), tables(tmp, "{}", "{}"));
    std::ifstream            in(tmp / "bin/order.txt");
    std::vector<std::string> order;
    for (std::string line; std::getline(in, line);)
        order.push_back(line);
    // By size: 900, 600, 300, 10. The sound follows after the last video, whatever its own size.
    EXPECT_EQ(order, (std::vector<std::string>{"large.smk", "hdintro.bik", "middle.bik", "small.bik", "beep.wav"}));
    EXPECT_TRUE(fs::exists(tmp / "out/packs/hd_res.zrmod/Unknown/hdintro.webp"));
    EXPECT_TRUE(fs::exists(tmp / "out/packs/sod_res.zrmod/Unknown/large.webp"));
    EXPECT_TRUE(fs::exists(tmp / "out/packs/sod_res.zrmod/Unknown/pic.zrsprite.json"));
}

TEST(GameExtractRun, ProcessFileQueuesOncePerTarget)
{
    TempDir                      tmp;
    const auto                   known = tables(tmp, R"({"known": ["renamed", "Sub"]})", R"({"skipped": {"skip": true}})");
    GameExtract                  extract(nullptr, {});
    Kestrum::TaskQueue           queue;
    GameExtract::ConcatProcessor concat;
    const fs::path               pack = tmp / "pack";
    writeText(pack / "Unknown/present.zrsprite.json", "{}");

    // The queue is never run, so its size only grows and each row builds on the rows above it. An
    // unchanged number means that the call added nothing.
    struct {
        std::string name, ext;
        bool        ffmpeg;
        size_t      queued; // queue size after the call
    } const cases[] = {
        {"known", ".def", true, 1},   // Sub/renamed
        {"known", ".pcx", true, 1},   // same target again
        {"skipped", ".def", true, 1}, // "skip"
        {"present", ".def", true, 1}, // target exists
        {"other", ".DEF", true, 1},   // extensions compare exactly
        {"other", ".txt", true, 1},
        {"sound", ".wav", false, 1}, // no ffmpeg
        {"sound", ".wav", true, 2},
        {"film", ".smk", true, 3},
        {"other", ".d32", true, 4},
    };
    for (const auto& c : cases) {
        // The second "known" row adds nothing although no file has been written yet, so targets
        // already queued are remembered apart from the check on disk.
        extract.processFile(queue, known, c.name, c.ext, tmp / "src", pack, c.ffmpeg, concat, true, false);
        EXPECT_EQ(queue.queueSize(), c.queued) << c.name << c.ext;
    }
    EXPECT_TRUE(fs::is_directory(pack / "Unknown")); // made for the sound and video targets
}

TEST(GameExtractConcat, JoinsMembersInPathOrder)
{
    TempDir tmp;
    // Makes a sprite with one picture in a single colour, so that one pixel is enough to tell
    // which member lies at a given place.
    auto    member = [](int w, int h, QColor color) {
        LegacySprite sprite;
        sprite.setSingleBitmap(solidBitmap(w, h, color));
        return sprite;
    };
    GameExtract::ConcatProcessor concat;
    // Added first, but its folder "b" sorts last, so it must end up at the bottom. Its flags also
    // differ from those of the two other members, and the group is stacked all the same.
    concat.add(member(2, 3, Qt::red), tmp / "b/z.zrsprite.json", "stack", true, true);
    concat.add(member(4, 2, Qt::green), tmp / "a/y.zrsprite.json", "stack", false, false);
    concat.add(member(3, 1, Qt::blue), tmp / "a/x.zrsprite.json", "stack", false, false);
    concat.add(member(3, 1, Qt::white), tmp / "a/x.zrsprite.json", "stack", false, false); // replaces blue
    // This group keeps its members as separate groups of the result instead of stacking them.
    concat.add(member(5, 5, Qt::red), tmp / "f/one.zrsprite.json", "frames", true, false);
    concat.add(member(5, 5, Qt::green), tmp / "f/two.zrsprite.json", "frames", true, false);
    concat.add(LegacySprite(), tmp / "f/empty.zrsprite.json", "frames", true, false); // no picture: left out
    concat.run();

    Gui::Sprite stack;
    // The result is written to the folder of the first member in path order, "a", and not to that
    // of the member added first.
    stack.load(tmp / "a/stack.zrsprite.json");
    const QImage image = rgba(stack.m_bitmap);
    // The width is the largest of 3, 4 and 2, and the height is 1 + 2 + 3 = 6. Row 0 is x, rows 1
    // and 2 are y, rows 3 to 5 are z.
    ASSERT_EQ(image.size(), QSize(4, 6));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)); // x, then y, then z
    // x is 3 wide in a sheet of 4, so column 3 of its row is transparent filling; the same holds
    // for z, which is 2 wide, at column 2.
    EXPECT_EQ(image.pixelColor(3, 0), QColor(0, 0, 0, 0));
    EXPECT_EQ(image.pixelColor(3, 1), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(1, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(2, 5), QColor(0, 0, 0, 0));
    EXPECT_EQ(stack.getGroupsCount(), 1);

    Gui::Sprite frames;
    frames.load(tmp / "f/frames.zrsprite.json");
    // Two groups, one for each member with a picture.
    EXPECT_EQ(frames.getGroupsCount(), 2);
    EXPECT_FALSE(fs::exists(tmp / "b/stack.zrsprite.json"));
}

TEST(TaskQueueWatcher, ReportsEveryTakenTaskOutsideTheQueueLock)
{
    Kestrum::TaskQueue queue;
    // Atomic because the tasks run on four threads.
    std::atomic<int>   ran{0};
    for (int i = 0; i < 40; ++i)
        queue.addTask([&ran] { ++ran; });
    Progress                  progress;
    Kestrum::ParallelExecutor executor(4);
    // progress has no lock of its own, so the watcher must make these calls one at a time.
    Kestrum::TaskQueueWatcher watcher(&queue, [&](int done, int total) {
        progress.push_back({done, total});
        // An upper bound and not an equality, because other workers may have taken more tasks by
        // now: after 10 reports at most 30 can remain.
        EXPECT_LE(queue.queueSize(), size_t(40 - done)); // the queue's own lock is free here
    });
    watcher.runAndReport([&] { executor.execQueue(queue); });
    EXPECT_EQ(ran, 40);
    // Every number from 1 to 40 once and in order, even when several workers take tasks at the
    // same time.
    EXPECT_EQ(progress, sequence(1, 40, 40));
}

TEST(GameExtractRun, EditionVariantsOfThePostProcessing)
{
    TempDir tmp;
    // A grey 2x2 picture, the same colour whatever the palette's byte order.
    ByteWriter pcx;
    // The header holds the pixel count 2 * 2 = 4, then the width and the height. Four pixel
    // indexes of 0 follow, then a palette of 256 * 3 = 768 bytes that are all 77, so each pixel is
    // (77, 77, 77), or #4d4d4d.
    pcx.u32(4), pcx.u32(2), pcx.u32(2);
    pcx.fill(4, 0);
    pcx.fill(768, 77);
    writeBytes(tmp / "game/Data/h3bitmap.lod", lodOf({bytesEntry("pic.pcx", pcx.bytes())}));
    writeBytes(tmp / "game/_HD3_Data/Common/pic.pcx", pcx.bytes());
    // The two keys separate the editions: #4d4d4d matches the whole picture, while #ffffff matches
    // no pixel in it.
    const auto known = tables(tmp, "{}", R"({"pic": {"fix_colors": {"key": "#ffffff"}, "fix_colors_sod": {"key": "#4d4d4d"}}})");

    ExtractRun run(tmp / "game", tmp / "out", known);
    ASSERT_EQ(run.failure, "");
    Gui::Sprite sod, hd;
    sod.load(tmp / "out/packs/sod_res.zrmod/Unknown/pic.zrsprite.json");
    hd.load(tmp / "out/packs/hd_res.zrmod/Unknown/pic.zrsprite.json");
    // A pixel that matches the key becomes black with an alpha of 1, so a changed alpha proves
    // that the "_sod" entry replaced the plain one for this pack.
    EXPECT_EQ(rgba(sod.m_bitmap).pixelColor(1, 1), QColor(0, 0, 0, 1)); // the "_sod" value
    EXPECT_EQ(rgba(hd.m_bitmap).pixelColor(1, 1), QColor(77, 77, 77));  // the plain value matched nothing
}
