#pragma once

#include "ZRClassicImporterUtilExport.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zarovia::Core {
class IGameDatabaseContainer;
}

namespace Kestrum {
class TaskQueue;
}

namespace Zarovia {

class KnownResources;

// Turns a legacy game installation into resource packs: probes it, unpacks its archives, converts
// their files in parallel, copies the music, joins the concatenated sprites and writes the
// translation files.
class ZRCLASSICIMPORTERUTIL_EXPORT GameExtract {
public:
    class ConcatProcessor; // GameExtractConcat.hpp

    struct Settings {
        std::filesystem::path heroesRoot;
        std::filesystem::path archiveExtractRoot;
        std::filesystem::path mainExtractRoot;
        bool                  force = false;
    };

    enum class SourceKind : int
    {
        ArchiveFile  = 0,
        MusicFolder  = 1,
        HdDataFolder = 2,
    };

    struct Source {
        std::filesystem::path path;
        bool                  isSoD  = false;
        bool                  isHotA = false;
        bool                  isHD   = false;
    };

    struct DetectedSources {
        std::map<SourceKind, std::vector<Source>> sources;
        std::filesystem::path                     gameRoot;
        std::filesystem::path                     ffmpegPath;
        bool                                      hasSoD  = false;
        bool                                      hasHotA = false;
        bool                                      hasAB   = false;
        bool                                      hasHD   = false;
    };

    GameExtract(const Core::IGameDatabaseContainer* databaseContainer, Settings settings);
    ~GameExtract();

    void setErrorCallback(std::function<void(const std::string&)> callback);
    void setMessageCallback(std::function<void(const std::string&, bool)> callback);
    void setProgressCallback(std::function<void(int, int)> callback);

    void sendError(const std::string& text) const;
    void sendMessage(const std::string& text, bool heading) const;

    // Workers of the conversion jobs; 0 (the default) for one per hardware thread.
    void setWorkerCount(unsigned workers);

    // Finds the game folder (the settings, else the installation finder) and the archives,
    // data folders and music of each edition in it, and checks that ffmpeg runs.
    DetectedSources probe() const;

    // Empty when the probe found the base game or HotA; otherwise why nothing can be imported:
    // the folder that was probed (or that none was found) and what was looked for in it.
    static std::string nothingToImport(const DetectedSources& sources);

    // Unpacks (or reads back) the archives of the sources and converts their files into the packs,
    // with the known-resources tables in "gameResources" beside the program. A failed archive or
    // job is reported through the error callback and counted, and the rest goes on; when any
    // failed, run throws at the end with the counts. Does nothing unless hasSoD or hasHotA.
    void run(const DetectedSources& sources) const;
    void run(const DetectedSources& sources, const KnownResources& knownResources) const;

    // Queues the conversion job of one file unless its target exists, is queued already or the
    // post-process description says "skip". Called by run on the caller's thread; run holds the
    // sound and video jobs until all are known and then queues them, the largest videos first.
    void processFile(Kestrum::TaskQueue& queue, const KnownResources& knownResources, const std::string& legacyName,
        const std::string& extWithDot, const std::filesystem::path& sourceFile, std::filesystem::path destinationFolder,
        bool hasFfmpeg, ConcatProcessor& concat, bool isSoD, bool isHotA) const;

    // The first direct entry of folder whose name, with ASCII letters lowered, equals
    // lowerName: a folder, or a regular file that is not empty. Empty when none matches.
    static std::filesystem::path findChildCaseInsensitive(const std::filesystem::path& folder, const std::string& lowerName);

    // Copies every regular file of the music folder into the pack folder (created if missing) as
    // its stem in lower case + ".mp3", the id and kind programs ask for. Existing targets are kept,
    // so of two files with one such name the first by name wins; a failed copy leaves no target
    // and is skipped. Each copy goes through a temporary name.
    static void copyMusic(const std::filesystem::path& musicFolder, const std::filesystem::path& packFolder);

private:
    struct ArchiveJob;
    struct RunState;

    const Core::IGameDatabaseContainer* m_databaseContainer;
    Settings                            m_settings;

    std::function<void(int, int)>                 m_onProgress;
    std::function<void(const std::string&)>       m_onError;
    std::function<void(const std::string&, bool)> m_onMessage;
    mutable std::mutex                            m_callbackMutex;

    unsigned                          m_workers = 0;
    mutable std::unique_ptr<RunState> m_runState; // failure counts and queued targets of the running run
};

}
