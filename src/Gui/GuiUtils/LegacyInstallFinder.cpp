/*
 * Gathers possible game folders from every source into one list and only then tests them, so the
 * order of the push_back calls alone decides which copy wins. Sources without a value add an empty
 * path, which the final check passes over. File-system questions go through overloads that report
 * errors by code instead of throwing.
 */
#include "LegacyInstallFinder.hpp"

#include "DesktopPlatform.hpp"
#include "PathText.hpp"

#include <QSettings>
#include <QString>

#include <string>
#include <system_error>
#include <vector>

namespace Zarovia {

namespace {

struct RegistryCandidate {
    const char* key;
    const char* valueName;
};

constexpr RegistryCandidate g_hotaCandidate{
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\HotA + HD_is1", "InstallLocation"};
constexpr RegistryCandidate g_storeCandidates[] = {
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\1207658787_is1", "InstallLocation"},
    {"HKEY_LOCAL_MACHINE\\SOFTWARE\\GOG.com\\Games\\1207658787", "path"},
};

// Relative to a Wine prefix's drive_c.
constexpr const char* g_wineFolders[] = {
    "GOG Games/HoMM 3 Complete",
    "Program Files (x86)/GOG Galaxy/Games/HoMM 3 Complete",
    "Program Files/GOG Galaxy/Games/HoMM 3 Complete",
    "Program Files (x86)/3DO/Heroes 3",
    "Program Files/3DO/Heroes 3",
};

// Relative to the home folder.
constexpr const char* g_homeFolders[] = {
    "GOG Games/HoMM 3 Complete",
    "Games/HoMM 3 Complete",
};


// The error_code overload makes an unreadable or unreachable path count as absent instead of
// throwing out of the search.
bool pathExists(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool holdsDataFolder(const std::filesystem::path& root)
{
    // An empty root has to stop here: joined with "Data" it would become a relative path, looked
    // up in the working folder.
    if (root.empty() || !pathExists(root))
        return false;
    // On a case-sensitive file system these are three different entries, so each spelling is
    // tried.
    for (const char* name : {"Data", "DATA", "data"}) {
        if (pathExists(root / name))
            return true;
    }
    return false;
}

QString settingsRoot()
{
    const auto folder = appConfigFolder();
    if (folder.empty())
        return {};
    const auto      iniPath = folder / "Zarovia.ini";
    std::error_code ec;
    // Without a settings file the empty string returned here becomes an empty candidate.
    if (!std::filesystem::is_regular_file(iniPath, ec))
        return {};
    const auto      u8 = iniPath.u8string();
    const QSettings settings(QString::fromUtf8(reinterpret_cast<const char*>(u8.data()), int(u8.size())), QSettings::IniFormat);
    return settings.value(QStringLiteral("paths/heroesRoot"), QString()).toString();
}

}

std::filesystem::path findHeroes3Installation(bool withHota)
{
    std::vector<std::filesystem::path> candidates;
    candidates.push_back(Gui::qStringToPath(settingsRoot()));
    candidates.push_back(Gui::qStringToPath(QString::fromUtf8(qgetenv("ZAROVIA_HEROES_ROOT"))));

    std::vector<RegistryCandidate> registry;
    // The combined installation goes in front of the store entries, so it wins when both are
    // present.
    if (withHota)
        registry.push_back(g_hotaCandidate);
    registry.insert(registry.end(), std::begin(g_storeCandidates), std::end(g_storeCandidates));
    for (const auto& entry : registry)
        candidates.push_back(
            Gui::qStringToPath(readRegistryValue(QString::fromLatin1(entry.key), QString::fromLatin1(entry.valueName))));

    for (const auto& prefix : winePrefixes()) {
        for (const char* folder : g_wineFolders)
            candidates.push_back(prefix / "drive_c" / folder);
    }
    const auto home = homeFolder();
    if (!home.empty()) {
        for (const char* folder : g_homeFolders)
            candidates.push_back(home / folder);
    }

    for (const auto& candidate : candidates) {
        // The path is returned as its source spelled it, for example with a trailing separator,
        // not normalised.
        if (holdsDataFolder(candidate))
            return candidate;
    }
    return {};
}

}
