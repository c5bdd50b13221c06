/*
 * Fixes the default values of the shared preferences and checks the settings object that GUI tests
 * use in place of the real one. The second test makes its calls through the interface and uses the
 * concrete object to reach the folder, the data and the count of editor runs.
 */
#include "IAppSettings.hpp"

#include "TestAppSettings.hpp"
#include "TreeBuilders.hpp"

#include <QtCore/QSettings>

#include <gtest/gtest.h>

#include <fstream>

using Zarovia::Gui::IAppSettings;
using Zarovia::Testing::TestAppSettings;

// The values come from the member initialisers alone; localeId has none, and a null QString
// compares equal to "".
TEST(IAppSettings, DefaultsOfTheFourGroups)
{
    const IAppSettings::AllSettings settings;
    EXPECT_EQ(settings.sound.musicVolumePercent, 20);
    EXPECT_EQ(settings.sound.effectsVolumePercent, 20);
    EXPECT_EQ(settings.battle.walkTimePercent, 100);
    EXPECT_EQ(settings.battle.otherTimePercent, 100);
    EXPECT_EQ(settings.battle.shiftSpeedupPercent, 50);
    EXPECT_TRUE(settings.battle.displayGrid);
    EXPECT_FALSE(settings.battle.displayPath);
    EXPECT_FALSE(settings.battle.logMoves);
    EXPECT_TRUE(settings.battle.retaliationHint);
    EXPECT_TRUE(settings.battle.massDamageHint);
    EXPECT_TRUE(settings.battle.counterDamageHint);
    EXPECT_EQ(settings.global.logLevel, 6);
    EXPECT_EQ(settings.global.localeId, "");
    EXPECT_TRUE(settings.global.localeList.isEmpty());
    EXPECT_EQ(settings.global.databaseIdList, "hota_base");
    EXPECT_EQ(settings.global.resourcesList, "sod_res,hd_res,hota_res");
    EXPECT_TRUE(settings.ui.displayAbsMoraleLuck);
    EXPECT_TRUE(settings.ui.clampAbsMoraleLuck);
}

// The harness's store, which GUI tests hand out as the settings.
TEST(IAppSettings, TestStoreKeepsJsonFilesAndAnIniStoreInItsFolder)
{
    TestAppSettings settings;
    IAppSettings&   appSettings = settings;
    EXPECT_EQ(appSettings.jsonSettingsPath("rngUserSettings"), settings.folder() / "rngUserSettings.json");
    // Nothing has been saved under this key yet, so the tree is null.
    EXPECT_TRUE(appSettings.loadJsonSettings("rngUserSettings").isNull());

    using namespace Zarovia::Testing;
    const PropertyTree tree = M({{"seed", S(int64_t(42))}, {"sizes", L({S("S"), S("XL")})}});
    appSettings.saveJsonSettings(tree, "rngUserSettings");
    EXPECT_EQ(appSettings.loadJsonSettings("rngUserSettings"), tree);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load.
    std::ofstream(appSettings.jsonSettingsPath("broken"), std::ios::binary) << "{ not json";
    EXPECT_TRUE(appSettings.loadJsonSettings("broken").isNull());

    // A change of the data must show through the interface at the next call.
    settings.m_data.battle.displayGrid = false;
    EXPECT_FALSE(appSettings.battle().displayGrid);
    appSettings.settingsStore().setValue("group/key", 5);
    // QSettings delays its writes; without this the file might not exist yet.
    appSettings.settingsStore().sync();
    EXPECT_TRUE(std::filesystem::exists(settings.folder() / "AppConfig.ini"));
    appSettings.showSettingsEditor(nullptr);
    EXPECT_EQ(settings.m_editorRuns, 1);
}
