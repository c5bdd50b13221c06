/*
 * Runs the finder against game folders built in a temporary directory. The fixture clears the
 * environment variables that steer the search and points the home and configuration folders into
 * that directory, so an installed game there is not picked up. Helpers fill the settings file and
 * the registry store, and the tests then add or spoil sources one at a time to see which candidate
 * wins.
 */
#include "DesktopPlatform.hpp"
#include "LegacyInstallFinder.hpp"

#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using Zarovia::findHeroes3Installation;

namespace {

// These keys have to match the finder's own table, or the entries written under them would not be
// found.
const char* const g_uninstallHota = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\HotA + HD_is1";
const char* const g_uninstallStore =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\1207658787_is1";
const char* const g_storeKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\GOG.com\\Games\\1207658787";

// Points HOME, XDG_CONFIG_HOME and WINEPREFIX into a temporary folder and puts them back afterwards.
class FinderTest : public ::testing::Test {
protected:
    // Saves each variable before removing it, with nullopt for one that was not set, since unset
    // and empty are different states to put back.
    void SetUp() override
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "WINEPREFIX", "ZAROVIA_HEROES_ROOT"}) {
            const char* value = std::getenv(name);
            m_saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
            ::unsetenv(name);
        }
        fs::create_directories(home());
        ::setenv("HOME", home().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        // With an error code a failed removal cannot throw, so the variables below are still
        // restored.
        fs::remove_all(m_dir, ec);
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    fs::path home() const { return m_dir / "home"; }

    // A game folder; with dataName empty it has no data entry.
    fs::path makeGame(const std::string& name, const std::string& dataName = "Data") const
    {
        const fs::path root = m_dir / name;
        fs::create_directories(root);
        if (!dataName.empty())
            fs::create_directories(root / dataName);
        return root;
    }

    static QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

    // Writes one value into the registry store; the QSettings object saves it when it goes out of
    // scope at the end, before the finder runs.
    void setRegistry(const char* key, const char* valueName, const fs::path& value) const
    {
        fs::create_directories(Zarovia::appConfigFolder());
        QSettings store(q(Zarovia::appConfigFolder() / "registry.ini"), QSettings::IniFormat);
        QString   k = QString::fromLatin1(key);
        // QSettings separates groups with '/', so the backslashes of the registry key are turned
        // into that form.
        k.replace('\\', '/');
        store.setValue(k + "/" + valueName, q(value));
    }
    // Writes the same file and key that the finder reads as its first source.
    void setSettingsRoot(const fs::path& value) const
    {
        fs::create_directories(Zarovia::appConfigFolder());
        QSettings settings(q(Zarovia::appConfigFolder() / "Zarovia.ini"), QSettings::IniFormat);
        settings.setValue("paths/heroesRoot", q(value));
    }

    // Process id and random number together keep simultaneous test runs out of each other's
    // folders.
    static fs::path makeTempDir()
    {
        std::random_device rd;
        const fs::path     dir =
            fs::temp_directory_path() / ("zr_finder_test_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        fs::create_directories(dir);
        return dir;
    }

    // googletest creates a new fixture object for each test, so each one starts with a folder of
    // its own.
    fs::path                                                        m_dir = makeTempDir();
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}

TEST_F(FinderTest, NothingFoundGivesEmptyPath)
{
    EXPECT_TRUE(findHeroes3Installation(true).empty());
}

// All three sources are filled first; then the settings and the environment are spoiled in turn,
// and each time the next source has to take over.
TEST_F(FinderTest, SettingsComeBeforeEnvironmentAndRegistry)
{
    const auto fromSettings = makeGame("settings");
    const auto fromEnv      = makeGame("env");
    setRegistry(g_uninstallStore, "InstallLocation", makeGame("store"));
    ::setenv("ZAROVIA_HEROES_ROOT", fromEnv.c_str(), 1);

    setSettingsRoot(fromSettings);
    EXPECT_EQ(findHeroes3Installation(true), fromSettings);

    // A settings path without a data folder is passed over.
    setSettingsRoot(makeGame("settingsNoData", ""));
    EXPECT_EQ(findHeroes3Installation(true), fromEnv);

    ::setenv("ZAROVIA_HEROES_ROOT", (m_dir / "missing").c_str(), 1);
    // The settings still name the folder without data, so both earlier sources are passed over
    // here.
    EXPECT_EQ(findHeroes3Installation(true), m_dir / "store");
}

// The three folders also spell their data entry differently, which covers each accepted spelling.
TEST_F(FinderTest, RegistryCandidatesInOrder)
{
    const auto hota  = makeGame("hota", "data");
    const auto store = makeGame("store", "DATA");
    const auto gog   = makeGame("gog");
    setRegistry(g_uninstallHota, "InstallLocation", hota);
    setRegistry(g_uninstallStore, "InstallLocation", store);
    setRegistry(g_storeKey, "path", gog);

    EXPECT_EQ(findHeroes3Installation(true), hota);
    // Without the flag the combined installation is not asked.
    EXPECT_EQ(findHeroes3Installation(false), store);

    // A folder without data, then one that is gone: both are passed over.
    setRegistry(g_uninstallHota, "InstallLocation", makeGame("hotaNoData", ""));
    setRegistry(g_uninstallStore, "InstallLocation", m_dir / "gone");
    EXPECT_EQ(findHeroes3Installation(true), gog);
}

// The data entry is only tested for existence, so a plain file is enough. The separator matters to
// the comparison: a path ending in "/" has an extra empty last element and differs from the same
// path without it.
TEST_F(FinderTest, DataFileCountsAndTrailingSeparatorStays)
{
    const fs::path root = makeGame("fileData", "");
    std::ofstream(root / "Data") << "x";
    const fs::path withSeparator = fs::path(root.string() + "/");
    setRegistry(g_storeKey, "path", withSeparator);
    EXPECT_EQ(findHeroes3Installation(false), withSeparator);
}

// Works from the weakest source to the strongest. Earlier folders stay in place, so each new
// result shows that the added source takes precedence over those before it.
TEST_F(FinderTest, WinePrefixesThenHomeFolder)
{
    fs::create_directories(home() / "Games/HoMM 3 Complete/Data");
    EXPECT_EQ(findHeroes3Installation(true), home() / "Games/HoMM 3 Complete");

    const fs::path defaultPrefixGame = home() / ".wine/drive_c/Program Files/3DO/Heroes 3";
    fs::create_directories(defaultPrefixGame / "data");
    EXPECT_EQ(findHeroes3Installation(true), defaultPrefixGame);

    // $WINEPREFIX is searched before ~/.wine.
    const fs::path prefix = m_dir / "prefix";
    fs::create_directories(prefix / "drive_c/GOG Games/HoMM 3 Complete/Data");
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
    EXPECT_EQ(findHeroes3Installation(true), prefix / "drive_c/GOG Games/HoMM 3 Complete");

    // The registry store comes before any guessed folder.
    const auto store = makeGame("store");
    setRegistry(g_storeKey, "path", store);
    EXPECT_EQ(findHeroes3Installation(true), store);
}

// The name holds two umlauts as UTF-8 bytes; they pass through the store and a QString and must
// come back as the same path.
TEST_F(FinderTest, NonAsciiFolderSurvives)
{
    const auto game = makeGame("Spiele \xc3\xa4\xc3\xb6");
    setRegistry(g_storeKey, "path", game);
    EXPECT_EQ(findHeroes3Installation(false), game);
}
