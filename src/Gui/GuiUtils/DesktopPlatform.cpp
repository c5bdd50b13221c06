#include "DesktopPlatform.hpp"

#include "PathText.hpp"

#include <QSettings>

#include <algorithm>
#include <system_error>

namespace Zarovia {

namespace {

std::filesystem::path envPath(const char* name)
{
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        return {};
    return std::filesystem::path(std::u8string(value.begin(), value.end()));
}


// A registry key ("HKEY_...\SOFTWARE\X") and a value name as the key in the store.
QString registryStoreKey(QString key, const QString& valueName)
{
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key + QLatin1Char('/') + valueName;
}

bool isFolder(const std::filesystem::path& path)
{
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
    if (config.is_absolute())
        return config;
    const auto home = homeFolder();
    if (home.empty())
        return {};
    return home / ".config";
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
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return false;
    QSettings store(Gui::pathToQString(folder / "registry.ini"), QSettings::IniFormat);
    store.setValue(registryStoreKey(key, valueName), value);
    store.sync();
    return store.status() == QSettings::NoError;
}

}
