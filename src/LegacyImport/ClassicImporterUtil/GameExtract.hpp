#pragma once

#include "ZRClassicImporterUtilExport.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Zarovia::Core {
class IGameDatabaseContainer;
}

namespace Zarovia {

// Turns a legacy game installation into resource packs. This holds the probing of the installation.
class ZRCLASSICIMPORTERUTIL_EXPORT GameExtract {
public:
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

    // Finds the game folder (the settings, else the installation finder) and the archives,
    // data folders and music of each edition in it, and checks that ffmpeg runs.
    DetectedSources probe() const;

    // The first direct entry of folder whose name, with ASCII letters lowered, equals
    // lowerName: a folder, or a regular file that is not empty. Empty when none matches.
    static std::filesystem::path findChildCaseInsensitive(const std::filesystem::path& folder, const std::string& lowerName);

    // Copies every regular file of the music folder into the pack folder (created if missing),
    // keeping its name and extension. Existing targets are kept; a failed copy leaves no
    // target and is skipped. Each copy goes through a temporary name.
    static void copyMusic(const std::filesystem::path& musicFolder, const std::filesystem::path& packFolder);

private:
    const Core::IGameDatabaseContainer* m_databaseContainer;
    Settings                            m_settings;

    std::function<void(int, int)>                 m_onProgress;
    std::function<void(const std::string&)>       m_onError;
    std::function<void(const std::string&, bool)> m_onMessage;
    mutable std::mutex                            m_callbackMutex;
};

}
