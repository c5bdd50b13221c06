/*
 * Unpacks the game archives in parallel, converts their files and the loose HD files into resource
 * packs, and reports failures as one exception at the end. run first fills the archive jobs, then
 * walks the records twice, media before the rest, and processFile turns each accepted file into a
 * queued task. The queueing is done by one thread; the tasks later run on several workers and
 * share RunState, whose failure counters are atomic and whose pending sounds sit behind a mutex.
 * Joined sprites and translations come last, since they need the converted sprites or the unpacked
 * folders.
 */
#include "Archive.hpp"
#include "ConversionHandler.hpp"
#include "GameExtract.hpp"
#include "GameExtractConcat.hpp"
#include "KnownResources.hpp"
#include "LocalizationConverter.hpp"
#include "MediaConversion.hpp"
#include "PathUtils.hpp"
#include "TaskQueueWatcher.hpp"

#include "Database/IGameDatabaseContainer.hpp"
#include "Logger.hpp"
#include "ParallelExecutor.hpp"
#include "ScopeTimer.hpp"
#include "TaskQueue.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Zarovia {

namespace {

using Kestrum::PropertyTree;

// ASCII letters lowered, the first "." replaced by "_".
std::string archiveIdOf(const std::string& fileName)
{
    // "H3bitmap.lod" becomes "h3bitmap_lod", and a second dot would stay. run later looks up
    // folders such as "hota_dat" by these ids, so a change here must be matched there.
    std::string id = fileName;
    for (char& c : id) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    if (const auto dot = id.find('.'); dot != std::string::npos)
        id[dot] = '_';
    return id;
}

// A temporary name beside the target, unique to this process.
std::filesystem::path temporarySibling(const std::filesystem::path& target, const char* tag)
{
    // With tag "tmp" and process id 4242, "h3bitmap_lod" gives "h3bitmap_lod.tmp4242". Staying in
    // the same parent folder lets commitFolder swap by plain renames instead of copying.
    auto result = target;
    result += std::string(".") + tag + std::to_string(::getpid());
    return result;
}

void removeQuietly(const std::filesystem::path& path)
{
    // A missing path is no error for remove_all, and other errors are dropped, so this can be
    // called both before a folder is written and from a catch block.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

// The freshly written folder takes the place of the target; an older archive folder there is
// replaced, anything else at the target is refused.
void commitFolder(const std::filesystem::path& written, const std::filesystem::path& target)
{
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as existing and takes the
    // checked path below instead of being replaced by the rename.
    if (!std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
        std::filesystem::rename(written, target);
        return;
    }
    // The index file marks a folder as an unpacked archive. Requiring it keeps a wrongly set
    // extract root from replacing a user's unrelated folder, and a link to a folder is refused as
    // well.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(target))
        || !std::filesystem::is_regular_file(target / Archive::s_indexFileName))
        throw std::runtime_error("'" + pathToUtf8(target) + "' exists and is not an archive folder");
    // The old folder has to step aside first, because a directory cannot be renamed onto one that
    // still has content. It is deleted last, after the new folder is in place. A leftover of the
    // same name is cleared beforehand for the same reason.
    const auto old = temporarySibling(target, "old");
    removeQuietly(old);
    std::filesystem::rename(target, old);
    std::filesystem::rename(written, target);
    removeQuietly(old);
}

void moveVariant(PropertyTree& description, const std::string& key, const std::string& suffix, bool apply)
{
    const std::string variant = key + suffix;
    if (!description.contains(variant))
        return;
    // With apply set, the variant overwrites the plain key: for key "pad" and suffix "_hota",
    // "pad_hota" becomes "pad". The variant is erased in either case, so code that reads the
    // description later needs to know the plain keys alone.
    if (apply)
        description[key] = description[variant];
    description.getMap().erase(variant);
}

bool isSpriteExtension(const std::string& ext)
{
    // The comparison is byte for byte, with the dot and in lower case. An extension that matches
    // neither here nor the media ones in processFile yields no task.
    return ext == ".def" || ext == ".d32" || ext == ".pcx" || ext == ".p32" || ext == ".bmp";
}

// Regular files directly in the folder, by name.
std::vector<std::filesystem::path> regularFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The error code form makes an entry that cannot be queried count as not regular, so it is
        // left out. Opening the folder itself still throws when that fails.
        std::error_code ec;
        if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    }
    // Directory iteration has no defined order. Sorting makes it repeatable which of two files
    // with the same target comes first and therefore wins in processFile.
    std::sort(files.begin(), files.end());
    return files;
}

}

// One archive's way through run. The worker that takes the job writes failed and error, and run
// reads them after the executor is done, so they need no lock. log is declared before handler and
// so is destroyed after it, which matters because the handler is constructed on that stream.
struct GameExtract::ArchiveJob {
    std::ostringstream                 log;
    std::unique_ptr<ConversionHandler> handler;
    std::filesystem::path              sourcePath;
    std::filesystem::path              extractFolder;
    std::string                        fileName;
    std::string                        archiveId;
    std::string                        modName;
    bool                               needsExtract = false;
    bool                               isSoD        = false;
    bool                               isHotA       = false;
    bool                               isHD         = false;
    bool                               failed       = false;
    std::string                        error;
};

struct GameExtract::RunState {
    // These three are raised by tasks on several workers at once and must stay atomic. The two
    // plain counters and queuedTargets below are changed by the queueing thread alone.
    std::atomic<int>                spriteFailures{0};
    std::atomic<int>                soundFailures{0};
    std::atomic<int>                videoFailures{0};
    int                             archiveFailures = 0;
    int                             skippedMedia    = 0; // sounds and videos not queued for want of ffmpeg
    std::set<std::filesystem::path> queuedTargets;
    // While run queues the sounds and videos, their jobs are held here, to be queued once all are
    // known: the videos by the size of their source, largest first, so that the longest
    // conversions start first, then the sounds.
    struct HeldJob {
        std::uintmax_t        size = 0;
        std::function<void()> job;
    };
    bool                 holdMedia = false;
    std::vector<HeldJob> heldMedia;
    // Sounds queued and not yet taken: each sound task converts the next ones together, up to
    // soundsPerRun of them, set once all are queued.
    size_t                                                              soundsPerRun = 16;
    std::mutex                                                          soundMutex;
    std::deque<std::pair<std::filesystem::path, std::filesystem::path>> pendingSounds;

    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> takeSounds(size_t count)
    {
        // Cutting the batch out under the lock gives each pending sound to exactly one task. The
        // count is capped at what is left, so a late task gets an empty batch rather than an
        // error.
        std::lock_guard lock(soundMutex);
        count = std::min(count, pendingSounds.size());
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> batch(
            std::make_move_iterator(pendingSounds.begin()), std::make_move_iterator(pendingSounds.begin() + count));
        pendingSounds.erase(pendingSounds.begin(), pendingSounds.begin() + count);
        return batch;
    }
};

namespace {

// Sounds per ffmpeg run. Starting ffmpeg costs far more than converting a sound (it loads some
// two hundred libraries), so a run takes an even share of the sounds per worker, but at least 16
// and at most 64, which keeps each run's open files and command line small.
size_t soundsPerRun(size_t sounds, unsigned workers)
{
    constexpr size_t least = 16, most = 64;
    // Zero workers count as one to keep the division valid. The share is rounded up and then
    // clamped: 300 sounds on 8 workers give 307 / 8 = 38, 1000 give 125 and are cut to 64, and 40
    // give 5 and are raised to 16.
    const size_t     split = std::max(1u, workers);
    const size_t     even  = (sounds + split - 1) / split;
    return std::clamp(even, least, most);
}

}

GameExtract::GameExtract(const Core::IGameDatabaseContainer* databaseContainer, Settings settings)
    : m_databaseContainer(databaseContainer)
    , m_settings(std::move(settings))
{ }

GameExtract::~GameExtract() = default;

void GameExtract::run(const DetectedSources& sources) const
{
    // Checked here as well as in the overload below, so that the resource tables are not read from
    // disk when there is nothing to import.
    if (!sources.hasSoD && !sources.hasHotA)
        return;
    run(sources, KnownResources::besideProgram());
}

void GameExtract::run(const DetectedSources& sources, const KnownResources& knownResources) const
{
    if (!sources.hasSoD && !sources.hasHotA)
        return;
    // A fresh state per run resets the counters and the claimed targets. The tasks hold references
    // into it, so it must not be replaced while a queue is being worked off.
    m_runState      = std::make_unique<RunState>();
    RunState& state = *m_runState;

    std::vector<std::unique_ptr<ArchiveJob>> jobs;
    if (auto it = sources.sources.find(SourceKind::ArchiveFile); it != sources.sources.end()) {
        // One job per archive source, in the same order, so that index i means the same archive in
        // both lists below. Each job is on the heap and keeps its address for the tasks that refer
        // to it.
        for (size_t i = 0; i < it->second.size(); ++i)
            jobs.push_back(std::make_unique<ArchiveJob>());
    }
    Kestrum::ScopeTimer timer;

    sendMessage("Extracting game archives...", true);
    sendMessage("Prepare extraction of archives, from " + pathToUtf8(sources.gameRoot) + "\n    to "
            + pathToUtf8(m_settings.archiveExtractRoot),
        false);

    bool anySoD = false, anyHotA = false;
    for (size_t i = 0; i < jobs.size(); ++i) {
        ArchiveJob&   job    = *jobs[i];
        const Source& source = sources.sources.at(SourceKind::ArchiveFile)[i];
        job.sourcePath       = source.path;
        job.fileName         = pathToUtf8(source.path.filename());
        job.archiveId        = archiveIdOf(job.fileName);
        job.extractFolder    = m_settings.archiveExtractRoot / job.archiveId;
        job.isSoD            = source.isSoD;
        job.isHotA           = source.isHotA;
        job.isHD             = source.isHD;
        // Later checks override earlier ones, so a source flagged both SoD and HotA goes into the
        // HotA pack. With no flag set the name stays empty, and the archive is unpacked but not
        // converted.
        if (job.isSoD)
            job.modName = "sod_res.zrmod";
        if (job.isHotA)
            job.modName = "hota_res.zrmod";
        if (job.isHD)
            job.modName = "hd_res.zrmod";
        anySoD  = anySoD || job.isSoD;
        anyHotA = anyHotA || job.isHotA;

        if (!std::filesystem::exists(job.extractFolder)) {
            job.needsExtract = true;
            sendMessage("- " + job.archiveId + " : not exists, EXTRACTING from " + job.fileName, false);
        } else if (m_settings.force) {
            job.needsExtract = true;
            sendMessage("- " + job.archiveId + " : exists, but forcing re-EXTRACT from " + job.fileName, false);
        } else {
            sendMessage("- " + job.archiveId + " : exists, SKIPPING", false);
        }

        // The archive is unpacked into a temporary folder that takes the place of the target only
        // when complete, so an interrupted or failed unpacking is done again by the next run.
        ConversionHandler::Settings settings;
        settings.m_inputs.m_datFile = job.sourcePath;
        settings.m_inputs.m_folder  = job.extractFolder;
        // The output is the temporary folder when unpacking and the existing folder otherwise. The
        // task reads this path back as "written", which is why its clean-up has to depend on
        // needsExtract.
        settings.m_outputs.m_folder = job.needsExtract ? temporarySibling(job.extractFolder, "tmp") : job.extractFolder;
        settings.m_force            = true;
        settings.m_uncompress       = true;
        job.handler                 = std::make_unique<ConversionHandler>(job.log, std::move(settings));
    }

    // The archives are unpacked side by side; their failures are reported afterwards, in order.
    const unsigned workers = m_workers ? m_workers : std::max(1u, std::thread::hardware_concurrency());
    {
        Kestrum::TaskQueue archiveQueue;
        for (const auto& jobPtr : jobs) {
            // The capture binds to the job itself and not to the loop variable, which is gone by
            // the time the task runs. The jobs vector outlives the queue.
            archiveQueue.addTask([&job = *jobPtr] {
                const auto written = job.handler->settings().m_outputs.m_folder;
                try {
                    if (job.needsExtract) {
                        // A folder of this name may remain from an interrupted process that had
                        // the same id, and its files must not mix with the new ones.
                        removeQuietly(written);
                        job.handler->run(ConversionHandler::Task::ArchiveLoadDat, 0);
                        job.handler->run(ConversionHandler::Task::ArchiveSaveFolder, 0);
                        commitFolder(written, job.extractFolder);
                    } else {
                        job.handler->run(ConversionHandler::Task::ArchiveLoadFolder, 0);
                    }
                } catch (const std::exception& e) {
                    // When an existing folder was merely being loaded, "written" is that very
                    // folder, and removing it would delete a finished extraction because of a read
                    // error.
                    if (job.needsExtract)
                        removeQuietly(written);
                    // The exception ends here, so one bad archive does not stop the others. The
                    // flag keeps its records out of the conversion further down.
                    job.failed = true;
                    job.error  = job.fileName + " ERROR: " + e.what() + "\n" + job.log.str();
                }
            });
        }
        // More workers than archives would idle, so 8 workers and 3 archives give 3. The inner
        // maximum keeps one worker when there are no archives at all.
        Kestrum::ParallelExecutor executor(std::min<size_t>(workers, std::max<size_t>(1, jobs.size())));
        // Progress counts the archives started: (0, n) as the first begins.
        std::function<void(int, int)> onStarted;
        if (m_onProgress)
            onStarted = [this](int taken, int total) { m_onProgress(taken - 1, total); };
        Kestrum::TaskQueueWatcher watcher(&archiveQueue, onStarted);
        watcher.runAndReport([&] { executor.execQueue(archiveQueue); });
    }
    for (const auto& jobPtr : jobs) {
        if (jobPtr->failed) {
            ++state.archiveFailures;
            sendError(jobPtr->error);
        }
    }

    sendMessage("archives loaded in " + std::to_string(timer.elapsedUS()) + " us.", false);
    sendMessage("Converting data...", true);

    Kestrum::TaskQueue queue;
    // Sprite tasks add to this object by reference while the queue runs, so it has to live until
    // the executor is finished.
    ConcatProcessor    concat;
    const bool         hasFfmpeg = !sources.ffmpegPath.empty();

    // Sounds and videos are queued first: each waits on an ffmpeg process, and started early they
    // overlap with the sprite work instead of trailing it; the largest videos go first of all. A
    // target's first source still wins: the targets are claimed in source order, and media and
    // sprite targets never coincide.
    const auto isMedia = [](const std::string& ext) { return ext == ".wav" || ext == ".bik" || ext == ".smk"; };
    // Clears the flag even when processFile throws, for example because a folder cannot be
    // created. A flag left set would make later media jobs pile up in heldMedia without reaching a
    // queue.
    struct HoldMedia {
        RunState& state;
        explicit HoldMedia(RunState& held)
            : state(held)
        {
            state.holdMedia = true;
        }
        ~HoldMedia() { state.holdMedia = false; }
    };
    // Both passes visit the same records in the same order and differ in the kind they accept. The
    // convert message is sent in the second pass alone, so it appears once per archive.
    for (const bool media : {true, false}) {
        std::optional<HoldMedia> hold;
        if (media)
            hold.emplace(state);
        for (const auto& jobPtr : jobs) {
            const ArchiveJob& job = *jobPtr;
            if (!media)
                sendMessage(job.archiveId + " convert...", false);
            if (job.modName.empty() || job.failed)
                continue;
            const auto     packFolder = m_settings.mainExtractRoot / job.modName;
            const Archive& archive    = job.handler->archive();
            const auto     owners     = archive.folderFileOwners();
            for (size_t i = 0; i < archive.m_records.size(); ++i) {
                const Archive::Record& record = archive.m_records[i];
                // A record whose file a later one wrote is converted as that one.
                if (owners[i] != i || isMedia(record.m_extWithDot) != media)
                    continue;
                processFile(queue, knownResources, record.m_basename, record.m_extWithDot, job.extractFolder / record.fullName(),
                    packFolder, hasFfmpeg, concat, job.isSoD, job.isHotA);
            }
        }
        if (auto it = sources.sources.find(SourceKind::HdDataFolder); it != sources.sources.end()) {
            const auto packFolder = m_settings.mainExtractRoot / "hd_res.zrmod";
            for (const Source& source : it->second) {
                for (const auto& file : regularFiles(source.path)) {
                    const std::string ext = pathToUtf8(file.extension());
                    if (isMedia(ext) != media)
                        continue;
                    // Loose HD files come after the archives, so an archive's file wins when both
                    // lead to one target. Both game flags are false, which drops the "_sod" and
                    // "_hota" variants of a description.
                    processFile(
                        queue, knownResources, pathToUtf8(file.stem()), ext, file, packFolder, hasFfmpeg, concat, false, false);
                }
            }
        }
        if (media) {
            hold.reset();
            // Sounds are held with size 0 and so fall behind the videos: sizes 0, 5, 900, 0 become
            // 900, 5, 0, 0. The stable sort keeps equal sizes in the order they were claimed.
            std::stable_sort(state.heldMedia.begin(), state.heldMedia.end(),
                [](const RunState::HeldJob& a, const RunState::HeldJob& b) { return a.size > b.size; });
            for (RunState::HeldJob& held : state.heldMedia)
                queue.addTask(std::move(held.job));
            state.heldMedia.clear();
        }
    }
    if (auto it = sources.sources.find(SourceKind::MusicFolder); it != sources.sources.end()) {
        for (const Source& source : it->second)
            copyMusic(source.path, m_settings.mainExtractRoot / "sod_res.zrmod");
    }

    // Set before the workers start, so neither the size nor the field needs the lock here. Tasks
    // read the value when they run, not when they are queued.
    state.soundsPerRun = soundsPerRun(state.pendingSounds.size(), workers);
    {
        Kestrum::ParallelExecutor executor(workers);
        Kestrum::TaskQueueWatcher watcher(&queue, m_onProgress);
        watcher.runAndReport([&] { executor.execQueue(queue); });
        Kestrum::Logger(Kestrum::LogLevel::Info) << "Loop finished, taskQueueSize:" << queue.queueSize();
    }

    // Must wait until the executor block has ended, because a sprite still being converted could
    // add another part.
    concat.run();

    // A translation file that cannot be written is one more failure: the run still ends with its summary.
    int  translationFailures = 0;
    // Each step is caught on its own, so a failed SoD translation does not keep the HotA ones from
    // being written.
    auto translate           = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            ++translationFailures;
            sendError(" ERROR: " + std::string(e.what()));
        }
    };
    // Without a container both databases are null, and the converter is constructed with null
    // pointers.
    const Core::IGameDatabase* hotaDatabase = m_databaseContainer ? m_databaseContainer->getDatabase(2) : nullptr;
    const Core::IGameDatabase* sodDatabase  = m_databaseContainer ? m_databaseContainer->getDatabase(1) : nullptr;
    LocalizationConverter      localization(hotaDatabase, sodDatabase);
    const auto&                archiveRoot = m_settings.archiveExtractRoot;
    const auto&                mainRoot    = m_settings.mainExtractRoot;
    if (anySoD)
        translate([&] {
            localization.extractSOD(archiveRoot / "h3bitmap_lod", mainRoot / "sod_res.zrmod" / "sod_tr_update.zrdb.json");
        });
    if (anyHotA) {
        translate([&] {
            localization.extractHOTA(archiveRoot / "hota_dat", mainRoot / "hota_res.zrmod" / "hota_tr_update.zrdb.json");
        });
        // The language archive is optional, so its folder is checked first; otherwise an
        // installation without it could be counted as a translation failure.
        if (std::filesystem::exists(archiveRoot / "hota_lng_lod"))
            translate([&] {
                localization.extractSOD(
                    archiveRoot / "hota_lng_lod", mainRoot / "hota_res.zrmod" / "hota_trlng_update.zrdb.json");
            });
    }

    // Media left out for want of ffmpeg are reported in a message but are not counted as failures,
    // so they do not make the run throw.
    if (!hasFfmpeg && state.skippedMedia > 0) {
        sendMessage("ffmpeg could not be run: " + std::to_string(state.skippedMedia)
                + " sound and video files were not converted (no sound and no video converted).",
            false);
    }
    const int failures =
        state.archiveFailures + state.spriteFailures + state.soundFailures + state.videoFailures + translationFailures;
    // Thrown after the remaining work is done, so whatever was converted stays on disk. One
    // archive and two sprite failures, for example, are reported as 3 with the split per kind.
    if (failures > 0) {
        throw std::runtime_error("Extraction finished with " + std::to_string(failures)
            + " failures: " + std::to_string(state.archiveFailures) + " archive, " + std::to_string(state.spriteFailures.load())
            + " sprite, " + std::to_string(state.soundFailures.load()) + " sound, " + std::to_string(state.videoFailures.load())
            + " video, " + std::to_string(translationFailures) + " translation");
    }
}

void GameExtract::processFile(Kestrum::TaskQueue& queue, const KnownResources& knownResources, const std::string& legacyName,
    const std::string& extWithDot, const std::filesystem::path& sourceFile, std::filesystem::path destinationFolder,
    bool hasFfmpeg, ConcatProcessor& concat, bool isSoD, bool isHotA) const
{
    // Allows a call without a preceding run. Media jobs then go straight to the queue, because
    // holdMedia starts out false.
    if (!m_runState)
        m_runState = std::make_unique<RunState>();
    RunState& state = *m_runState;

    const KnownResource* record      = knownResources.find(legacyName);
    PropertyTree         description = knownResources.findPP(legacyName);
    if (description.contains("skip"))
        return;
    // A name missing from the tables is still converted: it keeps its legacy name and goes into
    // the "Unknown" folder of the pack.
    const std::string newName = record ? record->newId : legacyName;
    destinationFolder /= record ? std::filesystem::path(record->destinationSubdir) : std::filesystem::path("Unknown");

    // The first source of a target wins; a second one in the same run is not queued.
    const auto claim = [&state](const std::filesystem::path& target) {
        // A target left by an earlier run is kept, and the force setting is not consulted here.
        // The set is needed as well because conversion happens later: a target queued a moment ago
        // is not on disk yet.
        if (std::filesystem::exists(target))
            return false;
        return state.queuedTargets.insert(target).second;
    };

    if (isSpriteExtension(extWithDot)) {
        const auto target = destinationFolder / (newName + ".zrsprite.json");
        if (!claim(target))
            return;
        // The description is this call's own copy, so editing it leaves the tables as they are. If
        // both flags were set, the "_sod" value would be moved last and win.
        for (const char* key : {"fix_colors", "unpack", "pad"}) {
            moveVariant(description, key, "_hota", isHotA);
            moveVariant(description, key, "_sod", isSoD);
        }
        // Path and description are captured by value because the task runs after this call has
        // returned. concat and state are references and have to outlive the queue.
        queue.addTask([this, target, description, sourceFile, &concat, &state] {
            std::ostringstream          log;
            ConversionHandler::Settings settings;
            settings.m_inputs.m_defFile = sourceFile;
            // A description with "animatePalette" turns off both the sprite rows and the bitmap
            // step below; the two go together and should be changed together.
            const bool images           = !description.contains("animatePalette");
            settings.m_spriteRows       = images;
            try {
                ConversionHandler handler(log, std::move(settings));
                handler.run(ConversionHandler::Task::SpriteLoadDef, 0);
                LegacySprite& sprite = handler.sprite();
                if (images)
                    sprite.setEmbeddedBitmapData(false, true);
                sprite.saveGuiSprite(target, description);
                if (description.contains("concat")) {
                    const PropertyTree& entry  = description["concat"];
                    // "singleGroup" may be absent and then counts as false, while "id" and
                    // "frames" are expected in each "concat" entry.
                    const bool          single = entry.contains("singleGroup") && entry["singleGroup"].getScalar().toBool();
                    concat.add(sprite, target, entry["id"].getScalar().toString(), entry["frames"].getScalar().toBool(), single);
                }
            } catch (const std::exception& e) {
                // Caught inside the task so that the rest of the queue goes on. The handler's log
                // is added to the message because the exception text alone does not show which
                // steps came before.
                ++state.spriteFailures;
                sendError(" ERROR: " + std::string(e.what()) + "\n" + log.str());
            }
        });
        return;
    }

    const bool sound = extWithDot == ".wav";
    const bool video = extWithDot == ".bik" || extWithDot == ".smk";
    if (!sound && !video)
        return;
    const auto target = destinationFolder / (newName + (sound ? ".wav" : ".webp"));
    if (!hasFfmpeg) {
        // A target that is already there from an earlier run lacks nothing, so it is not counted
        // as skipped.
        if (!std::filesystem::exists(target))
            ++state.skippedMedia;
        return;
    }
    if (!claim(target))
        return;
    // Done while queueing, before a converter writes to the target. A failure here throws out of
    // processFile rather than counting as a failed conversion.
    std::filesystem::create_directories(target.parent_path());
    const auto queueMedia = [&queue, &state](std::uintmax_t size, std::function<void()> job) {
        if (state.holdMedia)
            state.heldMedia.push_back({size, std::move(job)});
        else
            queue.addTask(std::move(job));
    };
    if (sound) {
        {
            std::lock_guard lock(state.soundMutex);
            state.pendingSounds.emplace_back(sourceFile, target);
        }
        // One task per sound; a task converts the sounds still pending at its start, up to a run's
        // worth, so the tasks that find none left have nothing to do.
        queueMedia(0, [this, &state] {
            // With 40 sounds and 16 per run, the first three tasks take 16, 16 and 8, and the
            // other 37 get an empty batch. convertSounds has to return one flag per pair, in batch
            // order, for the loop below to blame the right file.
            const auto              batch = state.takeSounds(state.soundsPerRun);
            const std::vector<bool> ok    = convertSounds(batch);
            for (size_t i = 0; i < batch.size(); ++i) {
                if (!ok[i]) {
                    ++state.soundFailures;
                    sendError(" ERROR: sound conversion failed: " + pathToUtf8(batch[i].first));
                }
            }
        });
        return;
    }
    std::error_code      sizeError;
    const std::uintmax_t size = std::filesystem::file_size(sourceFile, sizeError);
    // On an error file_size returns the largest possible value, which would sort an unreadable
    // video to the very front. Using 0 puts it behind the videos of known size, and the conversion
    // itself reports the failure.
    queueMedia(sizeError ? 0 : size, [this, sourceFile, target, &state] {
        if (!convertVideo(sourceFile, target)) {
            ++state.videoFailures;
            sendError(" ERROR: video conversion failed: " + pathToUtf8(sourceFile));
        }
    });
}

}
