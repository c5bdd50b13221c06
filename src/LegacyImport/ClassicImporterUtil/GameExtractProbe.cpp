/*
 * Works out what a legacy installation offers for import and carries messages to the caller. probe
 * settles on a root folder, matches its entries without regard to ASCII case and fills a
 * DetectedSources, returning early with whatever is known so far when the root or its data folder
 * is lacking. nothingToImport later reads the same result and words the reason when neither base
 * game nor HotA was found. sendError and sendMessage share one mutex, so worker threads never run
 * two of these callbacks at once.
 */
#include "GameExtract.hpp"

#include "LegacyInstallFinder.hpp"
#include "MediaConversion.hpp"
#include "PathUtils.hpp"

#include <QString>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <system_error>

namespace Zarovia {

namespace fs = std::filesystem;

namespace {

// The archives of each edition, looked for in the "Data" folder; HotA's "hota.dat" in the root.
const std::initializer_list<const char*> s_abArchives{"h3ab_spr.lod", "h3ab_ahd.vid", "h3ab_ahd.snd", "h3ab_bmp.lod"};
const std::initializer_list<const char*> s_sodArchives{"h3bitmap.lod", "h3sprite.lod", "video.vid", "heroes3.snd"};
const std::initializer_list<const char*> s_hotaArchives{"hota.snd", "hota.lod", "hota_lng.lod", "hota.vid"};
const char* const                        s_hotaRootFile = "hota.dat";

std::string nameList(std::initializer_list<const char*> names)
{
    std::string text;
    for (const char* name : names)
        text += (text.empty() ? "" : ", ") + std::string(name);
    return text;
}

// Changes only the bytes A to Z, so the result does not depend on the locale and the bytes of
// multi-byte UTF-8 characters stay intact.
std::string asciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

}

// The setters take no lock, and the senders test the callback before locking, so callbacks have to
// be in place before other threads can send.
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
    // The lock is held while the callback runs, and the mutex is not recursive: a callback must
    // not call sendError or sendMessage on the same object.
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
    // An empty path means the parent was not found; iterating over it would throw, as it does for
    // a folder that cannot be opened.
    if (folder.empty())
        return {};
    // Sorted, so that the first match does not depend on the file system's order.
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());

    for (const auto& path : entries) {
        // status follows symbolic links, so a link to a folder or file counts as its target, while
        // a dangling link is passed over.
        const auto status = std::filesystem::status(path);
        const bool isDir  = std::filesystem::is_directory(status);
        if (!isDir && !std::filesystem::is_regular_file(status))
            continue;
        // Only the entry's name is lowered, so lowerName must already be in lower case:
        // "H3Bitmap.LOD" matches "h3bitmap.lod", but no entry could match "H3bitmap.lod".
        if (asciiLower(pathToUtf8(path.filename())) != lowerName)
            continue;
        if (isDir)
            return path;
        std::error_code ec;
        const auto      size = std::filesystem::file_size(path, ec);
        // An empty or unreadable file does not end the search; another entry that differs only in
        // case can still match.
        if (!ec && size != 0)
            return path;
    }
    return {};
}

GameExtract::DetectedSources GameExtract::probe() const
{
    DetectedSources result;
    // A configured root takes precedence; the installation finder is asked only when none is set.
    const auto      root = m_settings.heroesRoot.empty() ? findHeroes3Installation(true) : m_settings.heroesRoot;
    if (root.empty())
        return result;
    // Recorded before the folder is checked, so that nothingToImport can tell a bad path from no
    // installation found at all.
    result.gameRoot = root;

    std::error_code ec;
    const auto      status = std::filesystem::status(root, ec);
    if (ec || !std::filesystem::is_directory(status))
        return result;

    sendMessage("Probing path:" + pathToUtf8(root), false);

    const auto data  = findChildCaseInsensitive(root, "data");
    const auto music = findChildCaseInsensitive(root, "mp3");
    const auto hd    = findChildCaseInsensitive(root, "_hd3_data");
    if (data.empty())
        return result;

    // The reference stays valid while other kinds are added, since std::map does not move its
    // elements; it must not be used after the erase below.
    auto& archives = result.sources[SourceKind::ArchiveFile];
    auto  probe    = [&](const std::filesystem::path& folder, std::initializer_list<const char*> names, bool isSoD, bool isHotA,
                     bool& flag) {
        // Archives are listed in the order of the names, not of the folder, and a single hit is
        // enough to set the edition's flag.
        for (const char* name : names) {
            const auto found = findChildCaseInsensitive(folder, name);
            if (found.empty())
                continue;
            archives.push_back({found, isSoD, isHotA, false});
            flag = true;
        }
    };
    probe(data, s_abArchives, false, false, result.hasAB);
    probe(data, s_sodArchives, true, false, result.hasSoD);
    probe(data, s_hotaArchives, false, true, result.hasHotA);
    probe(root, {s_hotaRootFile}, false, true, result.hasHotA);
    // The lookup above created the entry; dropping it when empty means a kind listed in sources
    // has at least one source.
    if (archives.empty())
        result.sources.erase(SourceKind::ArchiveFile);

    if (!hd.empty() && std::filesystem::exists(hd / "Common")) {
        result.hasHD = true;
        auto& hdList = result.sources[SourceKind::HdDataFolder];
        // "Fix.Cosmetic" lies inside "Common" but is listed as a source of its own, after its
        // parent.
        hdList.push_back({hd / "Common", false, false, true});
        if (std::filesystem::exists(hd / "Common" / "Fix.Cosmetic"))
            hdList.push_back({hd / "Common" / "Fix.Cosmetic", false, false, true});
    }
    if (!music.empty())
        result.sources[SourceKind::MusicFolder].push_back({music, true, false, false});

    QString program;
    // On failure ffmpegPath stays empty and the probe still succeeds, since the other sources do
    // not depend on it.
    if (runFfmpeg({QStringLiteral("-version")}, &program))
        result.ffmpegPath = std::filesystem::path(program.toStdString());
    else
        sendMessage("ffmpeg could not be run: no sound and no video will be converted.", false);

    return result;
}

std::string GameExtract::nothingToImport(const DetectedSources& sources)
{
    // The AB and HD flags do not count here: neither is enough for an import without the base game
    // or HotA.
    if (sources.hasSoD || sources.hasHotA)
        return {};
    const std::string lookedFor = "a folder \"Data\" holding the archives of the base game (" + nameList(s_sodArchives)
        + ") or of HotA (" + nameList(s_hotaArchives) + ", or \"" + s_hotaRootFile + "\" beside \"Data\")";
    if (sources.gameRoot.empty())
        return "No installation of the legacy game was found (looked for " + lookedFor
            + " in the configured and the usual install folders); give its folder with --heroesRoot.";
    const std::string     folder = "'" + pathToUtf8(sources.gameRoot) + "'";
    std::error_code       ec;
    // The result holds only the path, so the folder is looked up again to choose the wording; the
    // error code overload keeps a failed lookup from throwing.
    const fs::file_status status = fs::status(sources.gameRoot, ec);
    if (!fs::exists(status))
        return "The folder " + folder + " does not exist; nothing was imported.";
    if (!fs::is_directory(status))
        return "The path " + folder + " is no folder; nothing was imported.";
    std::string text = "No installation of the legacy game in " + folder + ": looked for " + lookedFor + ".";
    // Explains the case where archives were found and yet nothing is imported, which would
    // otherwise look like a contradiction.
    if (sources.hasAB)
        text += " Only the archives of the AB add-on are there; they are imported with the base game.";
    return text + " Nothing was imported.";
}

}
