#include "GameExtract.hpp"

#include "LegacyInstallFinder.hpp"
#include "MediaConversion.hpp"
#include "PathUtils.hpp"

#include <QString>

#include <algorithm>

namespace Zarovia {

namespace {

std::string asciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

}

void GameExtract::setErrorCallback(std::function<void(const std::string&)> callback)
{
    m_onError = std::move(callback);
}

void GameExtract::setMessageCallback(std::function<void(const std::string&, bool)> callback)
{
    m_onMessage = std::move(callback);
}

void GameExtract::setWorkerCount(unsigned workers)
{
    m_workers = workers;
}

void GameExtract::setProgressCallback(std::function<void(int, int)> callback)
{
    m_onProgress = std::move(callback);
}

void GameExtract::sendError(const std::string& text) const
{
    if (!m_onError)
        return;
    std::lock_guard lock(m_callbackMutex);
    m_onError(text);
}

void GameExtract::sendMessage(const std::string& text, bool heading) const
{
    if (!m_onMessage)
        return;
    std::lock_guard lock(m_callbackMutex);
    m_onMessage(text, heading);
}

std::filesystem::path GameExtract::findChildCaseInsensitive(const std::filesystem::path& folder, const std::string& lowerName)
{
    if (folder.empty())
        return {};
    // Sorted, so that the first match does not depend on the file system's order.
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());

    for (const auto& path : entries) {
        const auto status = std::filesystem::status(path);
        const bool isDir  = std::filesystem::is_directory(status);
        if (!isDir && !std::filesystem::is_regular_file(status))
            continue;
        if (asciiLower(pathToUtf8(path.filename())) != lowerName)
            continue;
        if (isDir)
            return path;
        std::error_code ec;
        const auto      size = std::filesystem::file_size(path, ec);
        if (!ec && size != 0)
            return path;
    }
    return {};
}

GameExtract::DetectedSources GameExtract::probe() const
{
    DetectedSources result;
    const auto      root = m_settings.heroesRoot.empty() ? findHeroes3Installation(true) : m_settings.heroesRoot;
    if (root.empty())
        return result;
    result.gameRoot = root;

    std::error_code ec;
    const auto      status = std::filesystem::status(root, ec);
    if (ec || !std::filesystem::exists(status))
        return result;

    sendMessage("Probing path:" + pathToUtf8(root), false);

    const auto data  = findChildCaseInsensitive(root, "data");
    const auto music = findChildCaseInsensitive(root, "mp3");
    const auto hd    = findChildCaseInsensitive(root, "_hd3_data");
    if (data.empty())
        return result;

    auto& archives = result.sources[SourceKind::ArchiveFile];
    auto  probe    = [&](const std::filesystem::path& folder, std::initializer_list<const char*> names, bool isSoD, bool isHotA,
                     bool& flag) {
        for (const char* name : names) {
            const auto found = findChildCaseInsensitive(folder, name);
            if (found.empty())
                continue;
            archives.push_back({found, isSoD, isHotA, false});
            flag = true;
        }
    };
    probe(data, {"h3ab_spr.lod", "h3ab_ahd.vid", "h3ab_ahd.snd", "h3ab_bmp.lod"}, false, false, result.hasAB);
    probe(data, {"h3bitmap.lod", "h3sprite.lod", "video.vid", "heroes3.snd"}, true, false, result.hasSoD);
    probe(data, {"hota.snd", "hota.lod", "hota_lng.lod", "hota.vid"}, false, true, result.hasHotA);
    probe(root, {"hota.dat"}, false, true, result.hasHotA);
    if (archives.empty())
        result.sources.erase(SourceKind::ArchiveFile);

    if (!hd.empty() && std::filesystem::exists(hd / "Common")) {
        result.hasHD = true;
        auto& hdList = result.sources[SourceKind::HdDataFolder];
        hdList.push_back({hd / "Common", false, false, true});
        if (std::filesystem::exists(hd / "Common" / "Fix.Cosmetic"))
            hdList.push_back({hd / "Common" / "Fix.Cosmetic", false, false, true});
    }
    if (!music.empty())
        result.sources[SourceKind::MusicFolder].push_back({music, true, false, false});

    QString program;
    if (runFfmpeg({QStringLiteral("-version")}, &program))
        result.ffmpegPath = std::filesystem::path(program.toStdString());
    else
        sendMessage("ffmpeg could not be run: no sound and no video will be converted.", false);

    return result;
}

}
