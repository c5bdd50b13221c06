/*
 * Writes different user-dirs settings into a temporary configuration folder and compares the
 * desktop folder found for each. HOME and XDG_CONFIG_HOME are overridden, so the results do not
 * depend on the account that runs the test.
 */
#include "DesktopPlatform.hpp"

#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace fs = std::filesystem;
using Zarovia::Testing::EnvOverride;
using Zarovia::Testing::TempDir;

// The desktop of the user-dirs setting, "$HOME/..." or absolute, the last line of the name winning;
// what the setting lacks or holds in another form leaves ~/Desktop.
TEST(DesktopPlatform, DesktopFolderFollowsTheUserDirsSetting)
{
    TempDir        tmp;
    EnvOverride    home("HOME", (tmp / "home").string());
    EnvOverride    config("XDG_CONFIG_HOME", (tmp / "config").string());
    const fs::path homeDir = tmp / "home";
    // The second last row joins three lines that must all be ignored: a relative path, a longer
    // variable name and a quote that is never closed.
    const struct {
        const char* setting; // nullptr: no file
        fs::path    desktop;
    } cases[] = {
        {nullptr, homeDir / "Desktop"},
        {"# xdg-user-dirs\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", homeDir / "Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", homeDir / "Schreibtisch"},
        {"  XDG_DESKTOP_DIR = \"/srv/desk top\"\nXDG_DESKTOP_DIR=\"$HOME/Later\"\n", homeDir / "Later"},
        {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", homeDir / "My \"Desk\""},
        {"XDG_DESKTOP_DIR=\"$HOME/\"\n", homeDir},
        {"XDG_DESKTOP_DIR=\"relative/Desk\"\nXDG_DESKTOP_DIRS=\"/elsewhere\"\nXDG_DESKTOP_DIR=\"/open", homeDir / "Desktop"},
        {"XDG_DESKTOP_DIR=\"/data/Рабочий стол\"\n", fs::path(u8"/data/Рабочий стол")},
    };
    for (const auto& c : cases) {
        // Removes the previous row's file, so that a row with a null setting really has none.
        fs::remove_all(tmp / "config");
        if (c.setting) {
            fs::create_directories(tmp / "config");
            std::ofstream(tmp / "config/user-dirs.dirs") << c.setting;
        }
        EXPECT_EQ(Zarovia::desktopFolder(), c.desktop) << (c.setting ? c.setting : "no setting");
    }

    // With neither a home nor a configuration folder there is nothing to build even the fallback
    // from, so the path is empty.
    EnvOverride noHome("HOME", "");
    EnvOverride noConfig("XDG_CONFIG_HOME", "");
    EXPECT_EQ(Zarovia::desktopFolder(), fs::path());
}
