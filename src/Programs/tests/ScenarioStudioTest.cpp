/*
 * Tests the map tool window by finding its child widgets by object name, setting or clicking them,
 * and comparing the widgets, the stored settings and the written maps with what is expected. The
 * fixture owns a temporary environment and one window at a time. Settings and registry values have
 * to be in place before open(), because the window loads them while it is built, and destroying it
 * writes its fields back. Generation runs inside the click on the button, so its results can be
 * checked on the next line. The plain tests need no window: they check the build id, the template
 * listing and the program started as a process.
 */
#include "BuildId.hpp"
#include "MapToolWindow.hpp"
#include "TemplateDifficultyWidget.hpp"
#include "TemplatePlayerWidget.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "ContentDatabase.hpp"
#include "DesktopPlatform.hpp"
#include "LibraryMetaTypes.hpp"
#include "ProviderTestServices.hpp"
#include "QtTestUtils.hpp"
#include "TestUtils.hpp"
#include "ToolProcess.hpp"

#include "MapEditorWidget.hpp"
#include "SpriteMap.hpp"

#include "Converter/MapConverter.hpp"
#include "Model/ZRRngTemplate.hpp"
#include "RandomGeneratorFactory.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "PropertyTree.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace Zarovia;
using namespace Zarovia::Testing;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Searches the whole tree below the widget by object name. A wrong name is reported but does not
// stop the test: the caller gets null and will dereference it, so the printed name is the clue to
// the crash that follows.
template<class T>
T* child(const QWidget& widget, const char* name)
{
    T* result = widget.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(result, nullptr) << name;
    return result;
}

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// The same content databases are handed to the window in open(), which is why the tests can
// compare a record from here with one from a widget by pointer.
const Core::IGameDatabase* sod()
{
    return contentDatabase("sod_base");
}

// Declared without a body, so that asking for a record type that has no specialization below fails
// at link time instead of at run time.
template<class R>
const R* rec(const std::string& id);
template<>
const Core::LibraryFaction* rec(const std::string& id)
{
    return sod()->factions()->find(id);
}
template<>
const Core::LibraryHero* rec(const std::string& id)
{
    return sod()->heroes()->find(id);
}

// The map tool over the shipped sod_base with its registry store, application data and settings in
// temporary folders, and no legacy installation to be found.
class ScenarioStudio : public ::testing::Test {
protected:
    // The old window is destroyed before the new one is built. Were the pointer merely assigned,
    // the new window would load first and the old one would store its fields afterwards, so a
    // restart would not see the last values.
    void open()
    {
        window.reset();
        window = std::make_unique<MapToolWindow>(contentDatabases().container.get(), &rngFactory,
            provider.services.graphics.get(), provider.get(), &provider.services.settings);
    }
    void close() { window.reset(); }

    fs::path settingsPath() const { return provider.services.settings.jsonSettingsPath("rngUserSettings"); }
    // Closes the window first, which would store its own settings.
    void storeSettings(const std::string& json)
    {
        close();
        Kestrum::writeFileFromBuffer(settingsPath(), json);
    }
    // Reads the file on disk, not the window: edits in the controls show up here only after
    // saveUserSettings() or a generation has written them.
    Kestrum::PropertyTree storedSettings() const
    {
        return Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(settingsPath()));
    }

    // Dereferences the window, so open() has to run first.
    template<class T>
    T* get(const char* name) const
    {
        return child<T>(*window, name);
    }

    // Rows have no meta-object of their own.
    TemplatePlayerWidget* playerRow(const char* name) const { return static_cast<TemplatePlayerWidget*>(get<QFrame>(name)); }

    // Selects the shipped template and a 72 x 72 map.
    void chooseTemplate(const QString& name)
    {
        // The assertion below leaves only this helper, not the test that called it; after an
        // unknown name the test goes on with the template and size that were selected before.
        auto*     templates = get<QComboBox>("comboBoxTemplateSelect");
        const int row       = templates->findText(name);
        ASSERT_GE(row, 0) << name.toStdString();
        templates->setCurrentIndex(row);
        // The sizes are multiples of 36 from row 0 on, so row 1 is 36 * 2 = 72.
        get<QComboBox>("comboBoxMapSize")->setCurrentIndex(1);
    }

    // The order of the members matters. The folder comes first because the overrides name paths in
    // it, and the environment is set before the provider is constructed. Destruction runs
    // backwards: the window goes while the provider and the factory it points to are still alive,
    // and the folder goes last.
    TempDir     tmp;
    EnvOverride home{"HOME", (tmp / "home").string()};
    EnvOverride config{"XDG_CONFIG_HOME", (tmp / "config").string()};
    // The default output folder is derived from this one: the maps are expected in
    // "data/Zarovia/Maps" below the temporary folder.
    EnvOverride data{"LOCALAPPDATA", (tmp / "data").string()};
    // The fixture never creates "none", so both this variable and the one below point at a folder
    // that does not exist.
    EnvOverride heroesRoot{"ZAROVIA_HEROES_ROOT", (tmp / "none").string()};
    EnvOverride wine{"WINEPREFIX", (tmp / "none").string()};

    ProviderTestServices           provider;
    Core::RandomGeneratorFactory   rngFactory;
    // Null until a test calls open(); the fixture does not open it by itself, so that a test can
    // first store settings or registry values.
    std::unique_ptr<MapToolWindow> window;
};

TEST(ScenarioStudioBuildId, DayBeforeMonthThenTimeAndRevision)
{
    // The compiler's date macro pads a one-digit day with a space, hence the two spaces. The parts
    // are reordered to year, day, month: "Jan  3 2024" becomes 2024, 03, 01, with the day's blank
    // turned into a zero.
    EXPECT_EQ(makeBuildId("Jan  3 2024", "00:44:57", "abc1234"), "20240301.004457.abc1234");
    EXPECT_EQ(makeBuildId("Dec 25 2023", "23:05:09", "0000000"), "20232512.230509.0000000");
    // The id of the running build differs from build to build, so only its shape can be checked:
    // eight digits, six digits and seven hexadecimal digits.
    EXPECT_THAT(currentBuildId().toStdString(), ::testing::MatchesRegex("[0-9]{8}\\.[0-9]{6}\\.[0-9a-f]{7}"));
}

TEST(ScenarioStudioTemplates, RegularFilesByNameAsTheirStems)
{
    // The files are created out of order, so the sorted result has to come from the listing. Only
    // the last extension is cut: "a.b.json" is listed as "a.b", and "noext" stays whole.
    TempDir dir;
    for (const char* name : {"b.json", "a.b.json", "noext"})
        Kestrum::writeFileFromBuffer(dir / name, "{}");
    // A folder with a fitting name: it must be left out for what it is, which keeps the count at
    // three.
    fs::create_directories(dir / "folder.json");
    const auto listed = MapToolWindow::listTemplates(dir.path());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], std::pair(QString("a.b"), q(dir / "a.b.json")));
    EXPECT_EQ(listed[1].first, "b");
    EXPECT_EQ(listed[2].first, "noext");
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(MapToolWindow::listTemplates(dir / "missing").empty());
}

TEST_F(ScenarioStudio, FirstStartShowsDefaultsAndKeepsWindowValues)
{
    open();
    EXPECT_EQ(get<QLineEdit>("mapFilename")->text(), "Zarovia_generated");
    EXPECT_EQ(get<QLineEdit>("mapGamename")->text(), "Zarovia Generated");
    EXPECT_TRUE(get<QCheckBox>("checkBoxGenerateSeed")->isChecked());
    EXPECT_FALSE(get<QCheckBox>("checkBoxIncrementSeed")->isChecked());
    // No particular seed can be expected here, so the test only asks that the text is an unsigned
    // 64-bit number; an empty field would leave the flag false.
    bool seeded = false;
    get<QLineEdit>("lineEditSeed")->text().toULongLong(&seeded);
    EXPECT_TRUE(seeded);
    EXPECT_EQ(get<QLineEdit>("heroes3Path")->text(), "");
    EXPECT_EQ(get<QLabel>("labelVersion")->text(), "Version: 1.1.0");
    EXPECT_THAT(get<QLabel>("labelBuildId")->text().toStdString(), StartsWith("Build id: "));
    EXPECT_EQ(window->windowTitle(), "Random map generator - v. 1.1.0");
    EXPECT_FALSE(get<QCheckBox>("checkBoxShowSeed")->isChecked());
    EXPECT_THAT(get<QCheckBox>("checkBoxShowSeed")->text().toStdString(), HasSubstr("(no secure)"));

    auto* sizes = get<QComboBox>("comboBoxMapSize");
    ASSERT_EQ(sizes->count(), 7);
    // Row 0 is 36, row 3 is 144 and row 6 is 252; the other tests rely on this mapping when they
    // choose a size by its row.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(sizes->itemData(i, Qt::UserRole).toInt(), 36 * (i + 1));
    EXPECT_EQ(sizes->currentIndex(), 3); // the default 144
    auto* stages = get<QComboBox>("comboBoxStageDebug");
    ASSERT_EQ(stages->count(), 14);
    EXPECT_EQ(stages->itemText(0), "--show debug--");

    // Red and blue take part when the document names no player.
    for (const char* row : {"playerWidgetRed", "playerWidgetBlue", "playerWidgetTan", "playerWidgetPink"}) {
        auto*      rowWidget = playerRow(row);
        // True for the red and for the blue row, the two that are enabled by default; tan and pink
        // must be off.
        const bool red       = std::string(row) == "playerWidgetRed" || std::string(row) == "playerWidgetBlue";
        EXPECT_EQ(rowWidget->getPlayerSettings().m_enabled, red) << row;
    }

    // Every shipped template is listed by its stem with its full path.
    auto*     templates = get<QComboBox>("comboBoxTemplateSelect");
    // findText() answers -1 for a missing text, which the assertion catches before the row is
    // used.
    const int row       = templates->findText("2sm4d_3");
    ASSERT_GE(row, 0);
    const fs::path path = templates->itemData(row, Qt::UserRole).toString().toStdString();
    EXPECT_EQ(path.filename(), "2sm4d_3.json");
    EXPECT_TRUE(fs::is_regular_file(path));

    // Values come back on the next start; an incremented empty seed starts at 1.
    get<QCheckBox>("checkBoxIncrementSeed")->setChecked(true);
    get<QCheckBox>("checkBoxGenerateSeed")->setChecked(false);
    get<QLineEdit>("mapFilename")->setText("kept");
    get<QLineEdit>("lineEditSeed")->setText("");
    // Nothing is saved by hand here: destroying the window is what stores the fields that the next
    // window shows.
    close();
    open();
    EXPECT_EQ(get<QLineEdit>("mapFilename")->text(), "kept");
    EXPECT_TRUE(get<QCheckBox>("checkBoxIncrementSeed")->isChecked());
    EXPECT_FALSE(get<QCheckBox>("checkBoxGenerateSeed")->isChecked());
    EXPECT_EQ(get<QLineEdit>("lineEditSeed")->text(), "1");
    // With incrementing on and generating off, the button adds one to the seed shown, 1 to 2,
    // instead of choosing an unrelated one.
    get<QPushButton>("pushButtonNewSeed")->click();
    EXPECT_EQ(get<QLineEdit>("lineEditSeed")->text(), "2");
}

TEST_F(ScenarioStudio, OutputPathsStayInTheOutputFolder)
{
    // Stored names with a separator or ".." are not taken.
    ASSERT_TRUE(writeRegistryValue("HKEY_CURRENT_USER\\SOFTWARE\\Zarovia", "mapFilename", "../../evil"));
    ASSERT_TRUE(writeRegistryValue("HKEY_CURRENT_USER\\SOFTWARE\\Zarovia", "mapGamename", "a/b"));
    // Both values are already in the registry store when the window is built; each is replaced by
    // its default, not trimmed to its last part.
    open();
    EXPECT_EQ(get<QLineEdit>("mapFilename")->text(), "Zarovia_generated");
    EXPECT_EQ(get<QLineEdit>("mapGamename")->text(), "Zarovia Generated");

    // Without an installation both maps go to "Maps" in the application data, an absolute path.
    auto* zr  = get<QLineEdit>("zrMapPath");
    auto* h3m = get<QLineEdit>("h3mMapPath");
    EXPECT_EQ(zr->text(), q(tmp / "data/Zarovia/Maps/Zarovia_generated.json"));
    EXPECT_EQ(h3m->text(), q(tmp / "data/Zarovia/Maps/Zarovia_generated.h3m"));

    // Typing the name updates both; a hand-edited installation waits for the next name change.
    get<QLineEdit>("heroes3Path")->setText(q(tmp / "game"));
    // Still the old folder: changing the installation's path does not recompute the outputs, while
    // the name change below recomputes both with the new folder.
    EXPECT_EQ(zr->text(), q(tmp / "data/Zarovia/Maps/Zarovia_generated.json"));
    get<QLineEdit>("mapFilename")->setText("next");
    EXPECT_EQ(zr->text(), q(tmp / "game/Maps/next.json"));
    EXPECT_EQ(h3m->text(), q(tmp / "game/Maps/next.h3m"));

    // The field refuses what would leave the folder.
    auto* name = get<QLineEdit>("mapFilename");
    // Typed keys are added to the text already there, so the field is emptied first. Keys are used
    // because setText() would bypass a check on what the user types. Of "../x/y.z" the dots and
    // slashes are refused one by one and x, y and z remain.
    name->clear();
    QTest::keyClicks(name, "../x/y.z");
    EXPECT_EQ(name->text(), "xyz");
}

TEST_F(ScenarioStudio, StoredSettingsShowInTheTabs)
{
    struct Case {
        const char* json;
        int         sizeIndex;
    };
    // 100 is not one of the offered sizes; it lies between 72 in row 1 and 108 in row 2 and is
    // shown as 108. The others are exact multiples of 36: 144 is row 3, 36 is row 0 and 252 is row
    // 6.
    for (const Case& c : {Case{R"({"mapSize": 100})", 2}, Case{R"({"mapSize": 144})", 3}, Case{R"({"mapSize": 36})", 0},
             Case{R"({"mapSize": 252})", 6}}) {
        // This closes the window of the previous case before it writes, so that window's own size
        // can not replace the one under test.
        storeSettings(c.json);
        open();
        EXPECT_EQ(get<QComboBox>("comboBoxMapSize")->currentIndex(), c.sizeIndex) << c.json;
    }

    storeSettings(R"({"players": {"sod.player.tan": {"enabled": true, "team": 2, "startingHeroGen": "Sometimes",
        "faction": "sod.faction.rampart", "extraHeroGen": "FixedAny", "extraHero": "sod.hero.orrin"}},
        "difficulty": {"minArmyPercent": 50}, "difficultyScale": 130, "innerRoad": "None", "hasUnderground": true})");
    open();
    // The document names only the inner road. The main and border roads therefore show their
    // defaults, and row 3 of the main road is Cobblestone.
    EXPECT_EQ(get<QComboBox>("comboBoxRoadsMain")->currentIndex(), 3);
    EXPECT_EQ(get<QComboBox>("comboBoxRoadsInner")->currentIndex(), 0);
    EXPECT_EQ(get<QComboBox>("comboBoxRoadsBorder")->currentIndex(), 1);
    EXPECT_TRUE(get<QCheckBox>("checkBoxUnderground")->isChecked());
    EXPECT_EQ(get<SliderSpinWidget>("sliderMinArmy")->getValue(), 50);
    // Collected from the row's controls, so this checks that the stored player reached the widgets
    // and can be read back out of them.
    const ZRRngUserPlayerSettings tan = playerRow("playerWidgetTan")->getPlayerSettings();
    EXPECT_TRUE(tan.m_enabled);
    EXPECT_EQ(tan.m_team, 2);
    EXPECT_EQ(tan.m_faction, rec<Core::LibraryFaction>("sod.faction.rampart"));
    EXPECT_EQ(tan.m_startingHeroGen, ZRRngHeroGeneration::RandomStartingFaction); // an unknown name
    EXPECT_EQ(tan.m_extraHeroGen, ZRRngHeroGeneration::FixedAny);
    EXPECT_EQ(tan.m_extraHero, rec<Core::LibraryHero>("sod.hero.orrin"));
    // With a player enabled, red and blue are left as stored.
    EXPECT_FALSE(playerRow("playerWidgetRed")->getPlayerSettings().m_enabled);

    // What no control edits survives a save; the players are written by id.
    ASSERT_TRUE(window->saveUserSettings());
    const Kestrum::PropertyTree saved = storedSettings();
    EXPECT_EQ(saved["difficultyScale"].getScalar().toInt(), 130);
    // Only the one percentage that was stored comes back; the sliders left at their default add
    // nothing to the object.
    EXPECT_EQ(saved["difficulty"], Kestrum::readJsonFromBuffer(R"({"minArmyPercent": 50})"));
    EXPECT_EQ(saved["players"]["sod.player.tan"]["faction"].getScalar().toString(), "sod.faction.rampart");
    EXPECT_EQ(saved["innerRoad"].getScalar().toString(), "None");
    // The box shows a default that the document never held, and saving must not turn it into a
    // stored value.
    EXPECT_FALSE(saved.contains("defaultRoad"));
}

TEST_F(ScenarioStudio, StoredEntriesTheDatabaseLacksAreDroppedWithALogLine)
{
    storeSettings(R"({"players": {"hota.player.nobody": {"enabled": true}, "sod.player.green": {"enabled": true,
        "faction": "hota.faction.cove", "startingHeroGen": "FixedAny", "startingHero": "hota.hero.nobody"}},
        "defaultRoad": "Asphalt", "borderRoad": "Gravel", "mapSize": 900, "difficultyScale": 80})");
    // The capture has to exist before the window opens, since the messages are logged while the
    // settings load.
    LogCapture log;
    open();
    EXPECT_TRUE(log.contains(4, "player 'hota.player.nobody' is not in the game database; dropped"));
    EXPECT_TRUE(log.contains(4, "\"faction\" 'hota.faction.cove' of player 'sod.player.green'"));
    EXPECT_TRUE(log.contains(4, "\"startingHero\" 'hota.hero.nobody'"));
    EXPECT_TRUE(log.contains(4, "\"defaultRoad\" is not a road name"));
    EXPECT_TRUE(log.contains(4, "\"mapSize\" is not a size"));

    // The readable rest is kept.
    const ZRRngUserSettings& settings = window->userSettings();
    EXPECT_EQ(settings.m_difficultyScale, 80);
    EXPECT_EQ(settings.m_borderRoad, RoadType::Gravel);
    EXPECT_EQ(settings.m_defaultRoad, RoadType::Cobblestone);
    EXPECT_EQ(settings.m_mapSize, 144);
    const ZRRngUserPlayerSettings green = playerRow("playerWidgetGreen")->getPlayerSettings();
    EXPECT_TRUE(green.m_enabled);
    // Only the reference is lost: the player stays enabled and keeps the "FixedAny" policy,
    // although the faction and the hero it named are gone.
    EXPECT_EQ(green.m_faction, nullptr);
    EXPECT_EQ(green.m_startingHeroGen, ZRRngHeroGeneration::FixedAny);
    EXPECT_EQ(get<QComboBox>("comboBoxRoadsMain")->currentIndex(), 3);

    // A document that is not an object leaves the defaults.
    storeSettings("[1, 2]");
    open();
    // 100 is the default; the 80 of the document before must not linger.
    EXPECT_EQ(window->userSettings().m_difficultyScale, 100);
}

TEST_F(ScenarioStudio, PlayerRowPoliciesFollowTheHeroChoices)
{
    // A row on its own, without the window, so its boxes are looked up with child() and open() is
    // not needed.
    TemplatePlayerWidget row(provider.get(), nullptr);
    auto*                faction     = child<QComboBox>(row, "comboBoxFaction");
    auto*                policy      = child<QComboBox>(row, "comboBoxHeroMainPolicy");
    auto*                hero        = child<QComboBox>(row, "comboBoxHeroMain");
    auto*                extraPolicy = child<QComboBox>(row, "comboBoxHeroExtraPolicy");
    auto*                extraHero   = child<QComboBox>(row, "comboBoxHeroExtra");
    row.setPlayerSettings({});
    EXPECT_EQ(faction->currentIndex(), 0);
    EXPECT_EQ(faction->currentText(), "-- Any faction -- ");
    // Rows of the policy box used in this test: 1 and 2 are random policies, 3 is "Fixed - Any"
    // and 4 is "Fixed - Starting". The extra hero's box starts in row 0 instead.
    EXPECT_EQ(policy->currentIndex(), 2);
    EXPECT_EQ(hero->currentIndex(), -1);
    EXPECT_EQ(extraPolicy->currentIndex(), 0);
    EXPECT_EQ(hero->count(), static_cast<int>(sod()->heroes()->records().size()));

    // Choosing a hero under a random policy fixes it; a random policy clears the hero.
    extraHero->setCurrentIndex(4);
    EXPECT_EQ(extraPolicy->currentIndex(), 3);
    extraPolicy->setCurrentIndex(1);
    EXPECT_EQ(extraHero->currentIndex(), -1);
    // "Fixed - Any" without a hero takes the first; "Fixed - Starting" lists the faction's heroes.
    policy->setCurrentIndex(3);
    EXPECT_EQ(hero->currentIndex(), 0);
    const auto* rampart = rec<Core::LibraryFaction>("sod.faction.rampart");
    ASSERT_NE(rampart, nullptr);
    ASSERT_NE(rec<Core::LibraryFaction>("sod.faction.neutral"), nullptr);
    // Checked now although it is used at the end: with a null hero the later check that a stored
    // hero is not shown would pass without testing anything.
    ASSERT_NE(rec<Core::LibraryHero>("sod.hero.orrin"), nullptr);
    // The row is found by the record behind it, since the position and the displayed name of a
    // faction are not fixed here.
    for (int i = 0; i < faction->count(); ++i)
        if (Gui::recordOf<Core::LibraryFaction>(faction->itemData(i, Gui::SourceRecordRole)) == rampart)
            faction->setCurrentIndex(i);
    // Under "Fixed - Any" the faction does not narrow the heroes; the list shrinks only when the
    // policy changes to row 4 below.
    EXPECT_EQ(hero->count(), static_cast<int>(sod()->heroes()->records().size()));
    policy->setCurrentIndex(4);
    ASSERT_GT(hero->count(), 0);
    EXPECT_LT(hero->count(), static_cast<int>(sod()->heroes()->records().size()));
    // A shorter list alone would not prove the filter, so each remaining hero's faction is
    // compared with the chosen one.
    for (int i = 0; i < hero->count(); ++i)
        EXPECT_EQ(Gui::recordOf<Core::LibraryHero>(hero->itemData(i, Gui::SourceRecordRole))->factionId, rampart);
    const ZRRngUserPlayerSettings fixed = row.getPlayerSettings();
    EXPECT_EQ(fixed.m_faction, rampart);
    EXPECT_EQ(fixed.m_startingHeroGen, ZRRngHeroGeneration::FixedStarting);
    ASSERT_NE(fixed.m_startingHero, nullptr);
    EXPECT_EQ(fixed.m_startingHero->factionId, rampart);

    // A stored hero under a random policy is not shown and is saved as null; an unknown faction
    // leaves the faction as it is.
    ZRRngUserPlayerSettings stored;
    stored.m_startingHero    = rec<Core::LibraryHero>("sod.hero.orrin");
    stored.m_startingHeroGen = ZRRngHeroGeneration::RandomAnyFaction;
    // The record exists in the database, but for the row it is the unknown faction, so the rampart
    // chosen earlier must still be there at the end.
    stored.m_faction         = rec<Core::LibraryFaction>("sod.faction.neutral");
    row.setPlayerSettings(stored);
    EXPECT_EQ(hero->currentIndex(), -1);
    EXPECT_EQ(policy->currentIndex(), 1);
    EXPECT_EQ(row.getPlayerSettings().m_startingHero, nullptr);
    EXPECT_EQ(row.getPlayerSettings().m_faction, rampart);
}

TEST_F(ScenarioStudio, ClearAllResetsThePlayersAndTheDifficulty)
{
    storeSettings(R"({"players": {"sod.player.teal": {"enabled": true, "team": 4}},
        "difficulty": {"minGuardsPercent": 5, "minGoldPercent": 200, "maxGoldPercent": 100}})");
    open();
    // Out of range is clamped; a minimum above its maximum ends with both at the maximum.
    EXPECT_EQ(get<SliderSpinWidget>("sliderMinGuard")->getValue(), 10);
    // The stored minimum of 200 exceeds the stored maximum of 100, and the maximum wins. A later
    // edit works differently: there the slider that is moved wins and pulls the other one along.
    EXPECT_EQ(get<SliderSpinWidget>("sliderMinGold")->getValue(), 100);
    EXPECT_EQ(get<SliderSpinWidget>("sliderMaxGold")->getValue(), 100);

    // Moving a maximum below its minimum pulls the minimum; a minimum above pushes the maximum.
    auto*      maxArmy = get<SliderSpinWidget>("sliderMaxArmy");
    auto*      minArmy = get<SliderSpinWidget>("sliderMinArmy");
    // Connected before the change. One move updates the slider, its spin box and the paired
    // minimum, and still has to be announced by this widget exactly once.
    QSignalSpy changes(maxArmy, &SliderSpinWidget::dataChanged);
    maxArmy->findChild<QSlider*>()->setValue(40);
    EXPECT_EQ(minArmy->getValue(), 40);
    EXPECT_EQ(maxArmy->findChild<QSpinBox*>()->value(), 40);
    EXPECT_EQ(changes.count(), 1);
    // 250 is above the maximum of 40 set just before, so the maximum rises to 250.
    minArmy->findChild<QSpinBox*>()->setValue(250);
    EXPECT_EQ(maxArmy->getValue(), 250);

    // Both tabs have a button with this object name, so each search starts at its own tab; a
    // search from the window would return just one of them.
    child<QPushButton>(*get<QWidget>("tabDifficultySettingsWidget"), "pushButtonReset")->click();
    child<QPushButton>(*get<QWidget>("templateSettingsWidget"), "pushButtonReset")->click();
    for (const char* name :
        {"sliderMinGuard", "sliderMaxGuard", "sliderMinArmy", "sliderMaxArmy", "sliderMinGold", "sliderMaxGold"})
        EXPECT_EQ(get<SliderSpinWidget>(name)->getValue(), 100) << name;
    EXPECT_FALSE(playerRow("playerWidgetTeal")->getPlayerSettings().m_enabled);
    EXPECT_TRUE(playerRow("playerWidgetRed")->getPlayerSettings().m_enabled);

    ASSERT_TRUE(window->saveUserSettings());
    const Kestrum::PropertyTree saved = storedSettings();
    // With all six sliders back at 100 there is nothing left to store, so the whole object is
    // missing, not written with default values.
    EXPECT_FALSE(saved.contains("difficulty"));
    // Red and blue hold only "enabled"; the other players are written as empty objects.
    EXPECT_EQ(saved["players"]["sod.player.red"], Kestrum::readJsonFromBuffer(R"({"enabled": true})"));
    EXPECT_EQ(saved["players"]["sod.player.teal"], Kestrum::readJsonFromBuffer("{}"));
}

// Players asked for that the template has no zone for are named in the status after the run.
TEST_F(ScenarioStudio, GenerateNamesThePlayersTheTemplateLeavesOut)
{
    // Teal stands before tan in the document, but the status is expected to name Tan first, so its
    // order does not follow the document's.
    storeSettings(R"({"players": {"sod.player.red": {"enabled": true}, "sod.player.blue": {"enabled": true},
        "sod.player.teal": {"enabled": true}, "sod.player.tan": {"enabled": true}}})");
    open();
    chooseTemplate("2sm2a");
    // With generating left on, the click could replace the seed, and the run would not be the one
    // for 42.
    get<QCheckBox>("checkBoxGenerateSeed")->setChecked(false);
    get<QLineEdit>("lineEditSeed")->setText("42");
    get<QPushButton>("pushButtonGenerate")->click();
    EXPECT_THAT(get<QLabel>("labelStatus")->text().toStdString(),
        ::testing::MatchesRegex("Success - [0-9]+ ms\\. - Players left out, the template has no zone for them: Tan, Teal"))
        << get<QTextEdit>("textEditLogOutput")->toPlainText().toStdString();
}

// Generates the shipped template on the bundled database through the window, as the user does.
TEST_F(ScenarioStudio, GenerateWritesBothMapsAndOnlyTheH3mCarriesTheNameEdits)
{
    open();
    chooseTemplate("2sm2a");
    get<QCheckBox>("checkBoxGenerateSeed")->setChecked(false);
    get<QLineEdit>("lineEditSeed")->setText("42");
    // Row 0 is the "--show debug--" entry, so no stage is selected.
    get<QComboBox>("comboBoxStageDebug")->setCurrentIndex(0);
    get<QPushButton>("pushButtonGenerate")->click();
    ASSERT_THAT(get<QLabel>("labelStatus")->text().toStdString(), StartsWith("Success - "))
        << get<QTextEdit>("textEditLogOutput")->toPlainText().toStdString();
    // The pattern has to match the whole text, so this also proves that no sentence about left-out
    // players follows the time.
    EXPECT_THAT(get<QLabel>("labelStatus")->text().toStdString(), ::testing::MatchesRegex("Success - [0-9]+ ms\\."));

    const fs::path zrPath  = get<QLineEdit>("zrMapPath")->text().toStdString();
    const fs::path h3mPath = get<QLineEdit>("h3mMapPath")->text().toStdString();
    ASSERT_TRUE(fs::is_regular_file(zrPath));
    ASSERT_TRUE(fs::is_regular_file(h3mPath));
    // No save was asked for: the generation itself stored the settings, including the size chosen
    // in the box.
    EXPECT_EQ(storedSettings()["mapSize"].getScalar().toInt(), 72);

    std::ostringstream     log;
    MapConverter::Settings paths;
    paths.m_inputs.m_zrMap        = zrPath;
    paths.m_inputs.m_h3m.m_binary = h3mPath;
    // A converter holds one loaded map, so each format gets its own. The native one is loaded once
    // and the reference below stays valid; the legacy one is loaded again after the second
    // generation.
    MapConverter native(log, contentDatabases().container.get(), &rngFactory, paths);
    native.run(MapConverter::Task::LoadZR, 0);
    MapConverter legacy(log, contentDatabases().container.get(), &rngFactory, paths);
    legacy.run(MapConverter::Task::LoadH3M, 0);
    const ZRMap& map = native.m_map;
    EXPECT_EQ(map.m_seed, 42u);
    EXPECT_THAT(map.m_name, ::testing::Not(HasSubstr("Zarovia Generated")));
    EXPECT_THAT(map.m_descr, ::testing::Not(HasSubstr("generatorVersion")));
    // The native map serves as the reference: the legacy name must be exactly the prefix from the
    // window followed by the native name.
    EXPECT_EQ(legacy.m_map.m_name, "Zarovia Generated - " + map.m_name);
    const std::string buildId = currentBuildId().toStdString();
    // The comparison is exact and has no seed line, because the box that shows the seed is still
    // off.
    EXPECT_EQ(legacy.m_map.m_descr, "Zarovia Generated - " + map.m_descr + "\n\ngeneratorVersion:1.1.0\nbuildId:" + buildId);

    const QString diagnostics = get<QTextEdit>("textEditDiagInfo")->toPlainText();
    EXPECT_THAT(diagnostics.toStdString(), StartsWith("version: 1.1.0\nbuildId: " + buildId + "\nseed: 42\ntemplate: "));
    EXPECT_THAT(diagnostics.toStdString(), HasSubstr("userSettings:\n{"));
    EXPECT_THAT(get<QTextEdit>("textEditLogOutput")->toPlainText().toStdString(), HasSubstr("ZRTplToZRMap"));

    // An existing map is not overwritten unless the user agrees; the seed line is shown on request.
    const auto before = fs::last_write_time(h3mPath);
    {
        // The question blocks inside click(), so the handler has to be in place beforehand to
        // answer it. A single run means that one question covers both files.
        ModalDialogHandler no([](QDialog* dialog) { dialog->reject(); });
        get<QPushButton>("pushButtonGenerate")->click();
        EXPECT_EQ(no.runs(), 1);
    }
    EXPECT_EQ(get<QLabel>("labelStatus")->text(), "Cancelled");
    EXPECT_EQ(fs::last_write_time(h3mPath), before);
    // Both edits leave a trace in the next legacy map, so the checks after it can tell the new
    // file from the old one.
    get<QCheckBox>("checkBoxShowSeed")->setChecked(true);
    get<QLineEdit>("mapGamename")->setText("Mine");
    {
        ModalDialogHandler yes([](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            // The Yes button itself is pressed, because a message box reports which button was
            // clicked; merely accepting the dialog would not name one.
            box->button(QMessageBox::Yes)->click();
        });
        get<QPushButton>("pushButtonGenerate")->click();
        EXPECT_EQ(yes.runs(), 1);
    }
    ASSERT_THAT(get<QLabel>("labelStatus")->text().toStdString(), StartsWith("Success"));
    legacy.run(MapConverter::Task::LoadH3M, 0);
    EXPECT_THAT(legacy.m_map.m_name, StartsWith("Mine - "));
    EXPECT_THAT(legacy.m_map.m_descr, HasSubstr("\nseed:42\ngeneratorVersion:1.1.0\nbuildId:"));

    // The map view opens the native map.
    get<QPushButton>("pushButtonEditMap")->click();
    EXPECT_TRUE(window->mapEditor()->isVisible());
    EXPECT_EQ(window->mapEditor()->spriteMap().m_width, 72);

    // Both windows fit a 1366 x 768 screen with room for their frames, on every tab.
    const QSize laptop(1366 - 16, 768 - 48);
    window->show();
    auto* tabs = get<QTabWidget>("tabWidget");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        EXPECT_EQ(window->minimumSizeHint().boundedTo(laptop), window->minimumSizeHint()) << tab;
    }
    EXPECT_EQ(window->mapEditor()->minimumSizeHint().boundedTo(laptop), window->mapEditor()->minimumSizeHint());
}

TEST_F(ScenarioStudio, FailuresFillTheDiagnosticsOrStopBeforeTheGenerator)
{
    open();
    auto* templates = get<QComboBox>("comboBoxTemplateSelect");
    // The path goes into the item's user data, where the shipped templates keep theirs, so the
    // window treats this entry like any other until the file turns out to be missing.
    templates->addItem("missing", q(tmp / "missing.json"));
    templates->setCurrentIndex(templates->count() - 1);
    QString boxText;
    {
        // Accepts whatever dialog appears, so that the click can return, and keeps the text of a
        // message box to be compared after the handler is gone.
        ModalDialogHandler handler([&](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                boxText = box->windowTitle() + "|" + box->text();
            dialog->accept();
        });
        get<QPushButton>("pushButtonGenerate")->click();
    }
    EXPECT_THAT(boxText.toStdString(), StartsWith("Error occured|Error occured during template generation. \n"));
    EXPECT_THAT(get<QLabel>("labelStatus")->text().toStdString(), ::testing::MatchesRegex("Error! - [0-9]+ ms\\."));
    EXPECT_THAT(get<QTextEdit>("textEditDiagInfo")->toPlainText().toStdString(), StartsWith("version: 1.1.0\nbuildId: "));
    EXPECT_THAT(get<QTextEdit>("textEditLogOutput")->toPlainText().toStdString(), HasSubstr("missing.json"));
    // A failed run has to leave the button usable, and the second half of the test clicks it
    // again.
    EXPECT_TRUE(get<QPushButton>("pushButtonGenerate")->isEnabled());

    // A settings file that can not be written stops the run; the generator never reads a stale one.
    get<QTextEdit>("textEditDiagInfo")->setPlainText("before");
    // A folder in place of the settings file makes writing it fail. The text "before" is a marker:
    // finding it unchanged shows that the run ended before it filled the diagnostics.
    fs::remove(settingsPath());
    fs::create_directories(settingsPath());
    get<QPushButton>("pushButtonGenerate")->click();
    EXPECT_EQ(get<QLabel>("labelStatus")->text(), "Failed to save user settings");
    EXPECT_EQ(get<QTextEdit>("textEditDiagInfo")->toPlainText(), "before");
    EXPECT_FALSE(fs::exists(get<QLineEdit>("zrMapPath")->text().toStdString()));
}

// Before the first generation there is no map to show: the window says so and opens no map view.
TEST_F(ScenarioStudio, ShowInEditorBeforeAnyMapSaysSoAndOpensNothing)
{
    open();
    const fs::path zrPath = get<QLineEdit>("zrMapPath")->text().toStdString();
    // The precondition of the test: with a map left at this path the button would have something
    // to open.
    ASSERT_FALSE(fs::exists(zrPath));
    QString boxText;
    {
        ModalDialogHandler handler([&](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                boxText = box->windowTitle() + "|" + box->text();
            dialog->accept();
        });
        get<QPushButton>("pushButtonEditMap")->click();
        EXPECT_EQ(handler.runs(), 1);
    }
    EXPECT_THAT(boxText.toStdString(), StartsWith("No generated map yet|There is no generated map \"Zarovia_generated\" yet"));
    EXPECT_THAT(boxText.toStdString(), HasSubstr(zrPath.string()));
    EXPECT_EQ(get<QLabel>("labelStatus")->text(), "No generated map yet");
    // The map view object exists even now, so the check is on its visibility and not on the
    // pointer.
    EXPECT_FALSE(window->mapEditor()->isVisible());
}

TEST(ScenarioStudioProgram, StartsOffscreenOnTheBundledDatabase)
{
    TempDir home;
    fs::create_directories(home / "data/Zarovia");
    // Written before the program starts, since it chooses the database to load: only sod_base.
    Kestrum::writeFileFromBuffer(home / "data/Zarovia/AppConfig.ini", "[global]\ndatabaseIdList=sod_base\n");
    // Reads all the logs anew on each call. The folder may not exist while the program is
    // starting; the error code turns that into an empty text instead of an exception, and the
    // caller just asks again.
    auto logText = [&] {
        std::string     text;
        std::error_code ec;
        for (fs::directory_iterator it(home / "data/Zarovia/Logs", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            text += readFile(it->path());
        return text;
    };
    QProcess process;
    startTool(process, ZR_SCENARIO_STUDIO, {}, home.path());
    ASSERT_TRUE(process.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // Ends when the load is logged, when the program exits or after 60 seconds. Waiting up to 100
    // ms for the exit doubles as the pause between two looks at the log.
    while (logText().find("Application::load - end") == std::string::npos && process.state() == QProcess::Running
        && waited.elapsed() < 60000)
        process.waitForFinished(100);
    EXPECT_THAT(logText(), HasSubstr("Application::load - end"));
    // The window is up and the event loop keeps the program running.
    process.waitForFinished(1000);
    // A program that quit right after loading would have passed the log check, so it has to
    // survive another second; its error output is printed if it did not.
    EXPECT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    // Asks the program to quit and gives it ten seconds, so that it is normally gone before its
    // home folder is removed.
    process.terminate();
    process.waitForFinished(10000);
}

}
