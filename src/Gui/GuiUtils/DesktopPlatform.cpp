/*
 * Finds per-user folders from environment variables and keeps registry-like values in an INI file.
 * The folder functions build on each other: homeFolder feeds xdgConfigHome, which feeds
 * appConfigFolder, where both registry functions find their store. An empty path means "not
 * available" and is passed up through that chain, so callers have to test for it. Nothing is
 * cached; each call reads the environment and files anew.
 */
#include "DesktopPlatform.hpp"

#include "PathText.hpp"

#include <QSettings>

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

namespace Zarovia {

namespace {

// The bytes are taken as UTF-8. An unset variable and an empty one both give an empty path.
std::filesystem::path envPath(const char* name)
{
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        return {};
    return std::filesystem::path(std::u8string(value.begin(), value.end()));
}

// One value of the user-dirs setting ("XDG_DESKTOP_DIR=\"$HOME/Desktop\""): a quoted path that
// starts with "$HOME/" or "/", a backslash taking the next character as it is. Empty when the
// line is not such a value; a later line of the same name wins.
std::filesystem::path userDirValue(const std::string& line, const std::string& name, const std::filesystem::path& home)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, name.size(), name) != 0)
        return {};
    // After the name only blanks may come before "=", so a longer name such as XDG_DESKTOP_DIR_OLD
    // does not match.
    at = line.find_first_not_of(" \t", at + name.size());
    if (at == std::string::npos || line[at] != '=')
        return {};
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line[at] != '"')
        return {};
    // The position may now equal the line length. The compare calls below accept that and simply
    // do not match.
    ++at;
    std::string value;
    bool        relative = false;
    if (line.compare(at, 6, "$HOME/") == 0) {
        relative = true;
        at += 6;
    } else if (line.compare(at, 5, "$HOME") == 0 && line.compare(at + 5, 1, "\"") == 0) {
        relative = true; // the folder is turned off: the home folder stands for it
        at += 5;
    } else if (line.compare(at, 1, "/") != 0) {
        return {};
    }
    bool closed = false;
    for (; at < line.size(); ++at) {
        // An escaped quote becomes part of the value instead of ending it: a\"b gives a"b. A
        // backslash at the very end of the line has nothing to escape and is taken as a character.
        if (line[at] == '\\' && at + 1 < line.size()) {
            value += line[++at];
        } else if (line[at] == '"') {
            closed = true;
            break;
        } else {
            value += line[at];
        }
    }
    if (!closed)
        return {};
    const std::filesystem::path path(std::u8string(value.begin(), value.end()));
    if (!relative)
        return path;
    if (home.empty())
        return {};
    // Joining an empty value would add a trailing separator, so "$HOME/" gives the home folder
    // itself.
    return value.empty() ? home : home / path;
}

// A registry key ("HKEY_...\SOFTWARE\X") and a value name as the key in the store.
QString registryStoreKey(QString key, const QString& valueName)
{
    // QSettings separates sections and keys by "/". The key HKEY_X\SOFTWARE\Y with the value name
    // V becomes HKEY_X/SOFTWARE/Y/V.
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key + QLatin1Char('/') + valueName;
}

bool isFolder(const std::filesystem::path& path)
{
    // With the error code, a path that can not be examined counts as no folder instead of
    // throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

}

std::filesystem::path homeFolder()
{
    return envPath("HOME");
}

std::filesystem::path xdgConfigHome()
{
    const auto config = envPath("XDG_CONFIG_HOME");
    // An empty path is not absolute, so an unset variable and a relative value both fall through
    // to the home folder.
    if (config.is_absolute())
        return config;
    const auto home = homeFolder();
    if (home.empty())
        return {};
    return home / ".config";
}

std::filesystem::path desktopFolder()
{
    const auto            home   = homeFolder();
    const auto            config = xdgConfigHome();
    std::filesystem::path found;
    if (!config.empty()) {
        // A missing file needs no check of its own: the loop then reads no line and the default
        // below applies.
        std::ifstream in(config / "user-dirs.dirs");
        for (std::string line; std::getline(in, line);)
            if (auto value = userDirValue(line, "XDG_DESKTOP_DIR", home); !value.empty())
                found = std::move(value);
    }
    if (!found.empty())
        return found;
    if (home.empty())
        return {};
    return home / "Desktop";
}

std::filesystem::path appConfigFolder()
{
    const auto config = xdgConfigHome();
    if (config.empty())
        return {};
    return config / "Zarovia";
}

std::vector<std::filesystem::path> winePrefixes()
{
    std::vector<std::filesystem::path> result;
    // Paths are compared as written, so $WINEPREFIX naming $HOME/.wine is listed once, but the
    // same folder reached through a link would be listed again.
    auto                               add = [&result](const std::filesystem::path& prefix) {
        if (isFolder(prefix) && std::find(result.begin(), result.end(), prefix) == result.end())
            result.push_back(prefix);
    };
    add(envPath("WINEPREFIX"));
    const auto home = homeFolder();
    if (!home.empty())
        add(home / ".wine");
    return result;
}

QString readRegistryValue(const QString& key, const QString& valueName)
{
    const auto folder = appConfigFolder();
    if (folder.empty())
        return {};
    const auto      iniPath = folder / "registry.ini";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(iniPath, ec))
        return {};

    const QSettings store(Gui::pathToQString(iniPath), QSettings::IniFormat);
    return store.value(registryStoreKey(key, valueName), QString()).toString();
}

bool writeRegistryValue(const QString& key, const QString& valueName, const QString& value)
{
    const auto folder = appConfigFolder();
    if (folder.empty())
        return false;
    std::error_code ec;
    // The result of the call is false when the folder already exists, so only the error code tells
    // a failure.
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return false;
    QSettings store(Gui::pathToQString(folder / "registry.ini"), QSettings::IniFormat);
    store.setValue(registryStoreKey(key, valueName), value);
    // QSettings delays its writing; the status says whether the file was written only after sync.
    store.sync();
    return store.status() == QSettings::NoError;
}

}
