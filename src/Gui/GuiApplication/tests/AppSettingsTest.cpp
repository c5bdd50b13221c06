/*
 * Checks the way of the application settings from the INI file into memory, through the settings
 * dialog, and back to the file. Each test builds its own GuiAppFixture and prepares stored values
 * before start(), because the settings read and write the INI file at construction, without a
 * load(). Dialog tests go through runSettingsDialog(), which returns only when its handler has
 * accepted, rejected or closed the dialog, so the lines after it see the final data. Widgets are
 * looked up by object name, which makes those names part of what is tested.
 */
#include "GuiAppFixture.hpp"
#include "QtTestUtils.hpp"
#include "TreeBuilders.hpp"

#include "PropertyTree.hpp"

#include <QtCore/QLocale>
#include <QtCore/QStringListModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace Zarovia;
using Gui::IAppSettings;
using Testing::GuiAppFixture;
using Testing::ModalDialogHandler;

namespace {

// Searches all descendants of the dialog for a widget that has both the type W and the object
// name. A miss is recorded with the name and null is returned; ASSERT_NE can not be used here, as
// it needs a function returning void.
template<class W>
W* child(QDialog* dialog, const char* name)
{
    auto* widget = dialog->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Opens the settings dialog and hands it to the handler, which closes it.
void runSettingsDialog(IAppSettings& settings, const std::function<void(QDialog*)>& handler)
{
    // The handler must exist before the editor opens, because showSettingsEditor() does not return
    // until the dialog is closed. One run proves that a dialog came up, and only one.
    ModalDialogHandler modal(handler);
    settings.showSettingsEditor(nullptr);
    EXPECT_EQ(modal.runs(), 1);
}

}

TEST(AppSettings, FirstStartWritesTheSeventeenKeysWithTheSystemLocale)
{
    GuiAppFixture                   fixture;
    IAppSettings&                   settings = *fixture.start({}).getAppSettings();
    // A default-constructed set supplies the expected volume, so a changed default needs no edit
    // for that check; the literals below pin the other defaults.
    const IAppSettings::AllSettings defaults;
    EXPECT_EQ(settings.sound().musicVolumePercent, defaults.sound.musicVolumePercent);
    EXPECT_EQ(settings.battle().shiftSpeedupPercent, 50);
    EXPECT_EQ(settings.global().databaseIdList, "hota_base");
    EXPECT_EQ(settings.global().localeId, QLocale::system().name());

    // Written at construction, before any load.
    QSettings ini(QString::fromStdString(fixture.iniPath().string()), QSettings::IniFormat);
    // The list comparison is ordered; QSettings returns the groups sorted by name.
    EXPECT_EQ(ini.childGroups(), QStringList({"battle", "global", "sound", "ui"}));
    // Adds up the keys of the four groups. A new stored setting changes the sum, so the 17 has to
    // follow it.
    int keys = 0;
    for (const QString& group : ini.childGroups()) {
        ini.beginGroup(group);
        keys += int(ini.childKeys().size());
        ini.endGroup();
    }
    EXPECT_EQ(keys, 17);
    EXPECT_EQ(ini.value("battle/shiftSpeedupPercent").toInt(), 50);
    // The commas must come back inside one string. QSettings reads an unquoted comma in an INI
    // value as a list separator, and toString() of a list with several entries is empty.
    EXPECT_EQ(ini.value("global/resourcesList").toString(), "sod_res,hd_res,hota_res");
    EXPECT_EQ(ini.value("global/localeId").toString(), QLocale::system().name());
    // The locale list is filled in by a load with the Qt resources and is never meant to reach the
    // file.
    EXPECT_FALSE(ini.contains("global/localeList"));
}

TEST(AppSettings, StoredValuesAreTakenAsStoredAndMissingKeysKeepTheirDefaults)
{
    GuiAppFixture fixture;
    // Each entry tries another conversion: a real bool, a number beyond the dialog's range, text
    // where a number is expected, and a bool written as text. Loading does not clamp, so 500 stays
    // 500; "abc" converts to 0, and the text "false" converts to false.
    fixture.writeIni({{"battle/displayGrid", false}, {"sound/musicVolumePercent", 500}, {"global/logLevel", "abc"},
        {"global/localeId", "de_DE"}, {"ui/clampAbsMoraleLuck", "false"}});
    const IAppSettings& settings = *fixture.start({}).getAppSettings();
    EXPECT_FALSE(settings.battle().displayGrid);
    EXPECT_EQ(settings.sound().musicVolumePercent, 500);
    EXPECT_EQ(settings.global().logLevel, 0);
    EXPECT_EQ(settings.global().localeId, "de_DE");
    EXPECT_FALSE(settings.ui().clampAbsMoraleLuck);
    // None of these three keys is in the file, so the built-in defaults must show through, even in
    // groups where other keys were stored.
    EXPECT_TRUE(settings.battle().counterDamageHint);
    EXPECT_EQ(settings.sound().effectsVolumePercent, 20);
    EXPECT_EQ(settings.battle().walkTimePercent, 100);
}

TEST(AppSettings, JsonSettingsFilesByPlainKey)
{
    GuiAppFixture fixture;
    IAppSettings& settings = *fixture.start({}).getAppSettings();
    EXPECT_EQ(settings.jsonSettingsPath("rngUserSettings"), fixture.appData.folder() / "rngUserSettings.json");
    // A file that does not exist yet gives a null tree, the same answer as an unreadable one
    // further down, so a caller needs only one check.
    EXPECT_TRUE(settings.loadJsonSettings("rngUserSettings").isNull());

    using namespace Testing;
    // Mixes a 64-bit number with a list nested in a map, so the round trip checks that types and
    // structure survive, not just text.
    const PropertyTree tree = M({{"seed", S(int64_t(42))}, {"sizes", L({S("S"), S("XL")})}});
    settings.saveJsonSettings(tree, "rngUserSettings");
    EXPECT_EQ(settings.loadJsonSettings("rngUserSettings"), tree);
    std::ofstream(settings.jsonSettingsPath("broken"), std::ios::binary) << "{ not json";
    EXPECT_TRUE(settings.loadJsonSettings("broken").isNull());

    LogCapture log;
    // Keys that could lead out of the folder or into a subfolder are refused, with either kind of
    // slash. "a..b" has no slash at all and shows that two dots in a row are enough for a refusal.
    // For a refused key the path is empty, saving writes nothing and loading gives a null tree.
    for (const std::string key : {"", "../outside", "sub/key", "sub\\key", "..", "a..b"}) {
        EXPECT_TRUE(settings.jsonSettingsPath(key).empty()) << key;
        settings.saveJsonSettings(tree, key);
        EXPECT_TRUE(settings.loadJsonSettings(key).isNull()) << key;
        EXPECT_TRUE(log.contains(3, "Settings key '" + key + "' is not a plain file name")) << key;
    }
    // This is where "../outside" would have landed had the key simply been appended to the folder.
    EXPECT_FALSE(std::filesystem::exists(fixture.appData.folder().parent_path() / "outside.json"));

    // A write that fails is reported.
    std::filesystem::create_directories(settings.jsonSettingsPath("taken"));
    // A folder already holds the name taken.json, so no file can be written there. Unlike removed
    // write permissions, this also stops a privileged user.
    settings.saveJsonSettings(tree, "taken");
    EXPECT_TRUE(log.contains(3, "Failed to write settings file '" + settings.jsonSettingsPath("taken").string() + "'"));
}

TEST(AppSettings, AFailedIniWriteIsReported)
{
    GuiAppFixture fixture;
    std::filesystem::create_directories(fixture.iniPath()); // a folder where the file should be
    // The capture has to start before start(), because the failing write happens while the
    // settings are constructed.
    Testing::LogCapture log;
    fixture.start({});
    EXPECT_TRUE(log.contains(3, "Failed to write settings file '" + fixture.iniPath().string() + "'"));
}

TEST(SettingsWidget, ShowsStoredValuesClampedAndAcceptCopiesThemOnce)
{
    GuiAppFixture fixture;
    // All three values are ones the dialog can not show: 500 is above the volume's maximum of 100,
    // 0 is below the lowest log level of 1, and the locale is not offered.
    fixture.writeIni({{"sound/musicVolumePercent", 500}, {"global/logLevel", 0}, {"global/localeId", "xx_XX"}});
    Gui::Application& app      = fixture.start({});
    IAppSettings&     settings = *app.getAppSettings();
    // The interface is not used as a QObject directly, so the cast crosses over to the QObject
    // side of the same object. The metacast then checks that Qt finds the interface by its name
    // and gives back the same address.
    auto*             object   = dynamic_cast<QObject*>(&settings);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->qt_metacast("IAppSettings"), &settings);
    // The signals are connected by their text, as the test knows only the interface. A renamed
    // signal is therefore not noticed by the compiler, only by the counts below.
    QSignalSpy music(object, SIGNAL(setMusicVolume(int)));
    QSignalSpy effects(object, SIGNAL(setEffectsVolume(int)));

    runSettingsDialog(settings, [](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Settings");
        EXPECT_EQ(child<QTabWidget>(dialog, "tabWidget")->currentIndex(), 0);
        EXPECT_EQ(child<QSpinBox>(dialog, "spinBoxMusicVolume")->value(), 100);
        // One slider step stands for 5 percent, so the clamped 100 puts the slider at 100 / 5 =
        // 20.
        EXPECT_EQ(child<QSlider>(dialog, "horizontalSliderMusicVolume")->value(), 20);
        EXPECT_EQ(child<QSpinBox>(dialog, "spinBoxLogLevel")->value(), 1);
        // Built without the locale list: no current locale.
        EXPECT_EQ(child<QComboBox>(dialog, "comboBoxLocale")->currentIndex(), -1);
        EXPECT_EQ(child<QLineEdit>(dialog, "gameDatabaseList")->text(), "hota_base");
        EXPECT_TRUE(child<QCheckBox>(dialog, "checkBoxDisplayGrid")->isChecked());
        child<QCheckBox>(dialog, "checkBoxDisplayGrid")->setChecked(false);
        child<QLineEdit>(dialog, "resourcesList")->setText("hota_res,sod_res,hd_res");
        dialog->accept();
    });
    // Accepting stores what the widgets show, also for fields the user never touched: 500 becomes
    // 100, log level 0 becomes 1, and the locale without a current entry becomes empty.
    EXPECT_EQ(settings.sound().musicVolumePercent, 100);
    EXPECT_EQ(settings.global().logLevel, 1);
    EXPECT_EQ(settings.global().localeId, "");
    EXPECT_FALSE(settings.battle().displayGrid);
    EXPECT_EQ(settings.global().resourcesList, "hota_res,sod_res,hd_res");
    // ASSERT guards the at(0) below, which must not run on an empty spy. The effects volume is
    // announced too, although it kept its 20.
    ASSERT_EQ(music.count(), 1);
    EXPECT_EQ(music.at(0).at(0).toInt(), 100);
    ASSERT_EQ(effects.count(), 1);
    EXPECT_EQ(effects.at(0).at(0).toInt(), 20);
    // Written at once, before the application ends.
    EXPECT_EQ(fixture.readIni("sound/musicVolumePercent").toInt(), 100);
    EXPECT_EQ(fixture.readIni("battle/displayGrid").toBool(), false);
    EXPECT_EQ(fixture.readIni("global/resourcesList").toString(), "hota_res,sod_res,hd_res");

    // Accepting without a change still writes and announces.
    runSettingsDialog(settings, [](QDialog* dialog) { dialog->accept(); });
    EXPECT_EQ(music.count(), 2);
    EXPECT_EQ(effects.count(), 2);
}

TEST(SettingsWidget, CancelKeepsTheDataAndTheTabIndexPersists)
{
    GuiAppFixture fixture;
    IAppSettings& settings = *fixture.start({}).getAppSettings();
    auto*         object   = dynamic_cast<QObject*>(&settings);
    QSignalSpy    music(object, SIGNAL(setMusicVolume(int)));

    // Changes a value on several kinds of widgets and then rejects. Of all this only the tab index
    // may survive.
    runSettingsDialog(settings, [](QDialog* dialog) {
        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(2);
        child<QSpinBox>(dialog, "spinBoxMusicVolume")->setValue(70);
        child<QCheckBox>(dialog, "checkBoxLogMoves")->setChecked(true);
        child<QLineEdit>(dialog, "gameDatabaseList")->setText("sod_base");
        dialog->reject();
    });
    EXPECT_EQ(settings.sound().musicVolumePercent, 20);
    EXPECT_FALSE(settings.battle().logMoves);
    EXPECT_EQ(settings.global().databaseIdList, "hota_base");
    EXPECT_EQ(music.count(), 0);
    EXPECT_EQ(settings.settingsStore().value("SettingsWidget/tabIndex").toInt(), 2);
    // Flushes the store, so that the file is compared after everything pending, such as the tab
    // index, has been written.
    settings.settingsStore().sync();
    EXPECT_EQ(fixture.readIni("sound/musicVolumePercent").toInt(), 20);
    EXPECT_EQ(fixture.readIni("battle/logMoves").toBool(), false);

    // The next dialog opens on the remembered tab. It ends by close() this time, so the index must
    // be kept on that way out as well as on reject().
    runSettingsDialog(settings, [](QDialog* dialog) {
        EXPECT_EQ(child<QTabWidget>(dialog, "tabWidget")->currentIndex(), 2);
        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(3);
        dialog->close();
    });
    EXPECT_EQ(settings.settingsStore().value("SettingsWidget/tabIndex").toInt(), 3);
}

// The load-order fields keep their size hint, which holds their value and every list they offer.
TEST(SettingsWidget, TheLoadOrderFieldsShowTheirValueAndTheOfferedListsWhole)
{
    GuiAppFixture fixture;
    fixture.writeIni({{"global/resourcesList", "hota_res,sod_res,hd_res,user_res"}});
    IAppSettings& settings = *fixture.start({}).getAppSettings();
    runSettingsDialog(settings, [](QDialog* dialog) {
        // The two fields are measured on their own tab, and the event loop runs once so that
        // pending layout work has given them their final widths.
        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(2);
        QApplication::processEvents();
        for (const char* name : {"gameDatabaseList", "resourcesList"}) {
            auto*             edit = child<QLineEdit>(dialog, name);
            QStyleOptionFrame option;
            option.initFrom(edit);
            // The style tells how much of the field is left inside its frame; text margins and 4
            // more pixels come off that before the widths are compared.
            const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
            const int   room     = contents.width() - edit->textMargins().left() - edit->textMargins().right() - 4;
            // The offered lists come from the completer's model, which must be a QStringListModel.
            // The current text is added because a user's own order, like the one with user_res,
            // need not be among them.
            QStringList texts    = qobject_cast<QStringListModel*>(edit->completer()->model())->stringList();
            texts << edit->text();
            for (const QString& text : texts)
                EXPECT_LE(edit->fontMetrics().horizontalAdvance(text), room) << name << " " << text.toStdString();
        }
        EXPECT_EQ(child<QLineEdit>(dialog, "resourcesList")->text(), "hota_res,sod_res,hd_res,user_res");
        dialog->reject();
    });
}

TEST(SettingsWidget, SlidersMoveInStepsOfFive)
{
    GuiAppFixture fixture;
    IAppSettings& settings = *fixture.start({}).getAppSettings();
    runSettingsDialog(settings, [](QDialog* dialog) {
        struct {
            const char* spin;
            const char* slider;
            int         spinMaximum;
        } const pairs[] = {{"spinBoxMusicVolume", "horizontalSliderMusicVolume", 100},
            {"spinBoxEffectsVolume", "horizontalSliderEffectsVolume", 100},
            {"spinBoxShiftSpeed", "horizontalSliderShiftSpeed", 80},
            {"spinBoxBattleMovementTime", "horizontalSliderBattleMovementTime", 150},
            {"spinBoxBattleGeneralTime", "horizontalSliderBattleGeneralTime", 150}};
        // The spin box counts single units and the slider counts fives, so their maxima differ by
        // that factor: 100 gives 20, 80 gives 16, 150 gives 30. Setting 37 shows as step 7, and
        // step 9 comes back as 45, which lies within every range here.
        for (const auto& pair : pairs) {
            auto* spin   = child<QSpinBox>(dialog, pair.spin);
            auto* slider = child<QSlider>(dialog, pair.slider);
            EXPECT_EQ(spin->maximum(), pair.spinMaximum) << pair.spin;
            EXPECT_EQ(slider->maximum(), pair.spinMaximum / 5) << pair.slider;
            spin->setValue(37);
            EXPECT_EQ(slider->value(), 7) << pair.slider;
            // Imitates a drag with the mouse: press, move, release. The result is checked after
            // the release, so it holds whether the value follows during the move or at its end.
            slider->setSliderDown(true);
            slider->setSliderPosition(9);
            slider->setSliderDown(false);
            EXPECT_EQ(spin->value(), 45) << pair.spin;
        }
        dialog->reject();
    });
}
