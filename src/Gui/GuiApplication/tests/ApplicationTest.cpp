/*
 * Checks the start of a GUI program: which services the options create, how load() picks a
 * database, logs and translates, and how errors end the program. Most tests prepare packs and the
 * INI file in a GuiAppFixture, call start() with a set of options, then load(), and compare the
 * services and the log lines. Smaller log levels are more severe: 2 for a fatal error, 3 for an
 * error, 4 for a warning, up to 7 for debug output. The last two tests run the style demo as a
 * separate process and judge it by its error output, files and exit code.
 */
#include "AppDataFolder.hpp"
#include "GoldenStyle.hpp"
#include "GuiAppFixture.hpp"
#include "QtTestUtils.hpp"
#include "ToolProcess.hpp"

#include "IGraphicsLibrary.hpp"
#include "IMusicBox.hpp"
#include "KnownResources.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"

#include "Database/IGameDatabase.hpp"
#include "Database/IGameDatabaseContainer.hpp"

#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStatusBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <tuple>

using namespace Zarovia;
using Gui::Application;
using Option = Gui::Application::Option;
using Testing::GuiAppFixture;
using Testing::LogLine;

namespace {

// Expected at level 2 when the default database can not be loaded either. It is matched by its
// text, so it has to stay the same as the logged message.
const std::string g_brokenLine =
    "Now application is totally broken, even default DB config is not loadable. Pls fix that dear developer.";

}

TEST(GuiApplication, OptionSetsWithoutTheGraphicsLibraryAreRefused)
{
    // One fixture serves all cases, which also shows that a refused start leaves nothing behind
    // that would block the valid one at the end.
    GuiAppFixture fixture;
    struct {
        std::set<Option> options;
        const char*      message;
    } const refused[] = {
        {{Option::CursorLibrary}, "Gui::Application: the cursor library needs the graphics library option"},
        {{Option::ModelsProvider, Option::MusicBox}, "Gui::Application: the models provider needs the graphics library option"},
    };
    for (const auto& c : refused) {
        // Reaching ADD_FAILURE means that nothing was thrown. An exception of another type is not
        // caught here and fails the test through the test framework.
        try {
            fixture.start(c.options);
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    EXPECT_NO_THROW(fixture.start({Option::GraphicsLibrary, Option::CursorLibrary, Option::ModelsProvider}));
}

TEST(GuiApplication, BrokenDatabaseListFallsBackToTheDefaultForThisRunOnly)
{
    // The message prints the configured ids separated by spaces, with empty ones kept:
    // "fixture,,broken_id" is split into three ids, and the empty middle one leaves two spaces in
    // a row. A single unusable id is enough to drop the whole list in favour of the default.
    struct {
        const char* list;
        std::string line;
    } const cases[] = {
        {"broken_id", "Failed to load database with config:broken_id , resetting to default."},
        {"", "Failed to load database with config: , resetting to default."},
        {"fixture,,broken_id", "Failed to load database with config:fixture  broken_id , resetting to default."},
    };
    for (const auto& c : cases) {
        // Every case needs a fixture of its own, as the list is read at the start and a second
        // load() of the same application would change nothing.
        GuiAppFixture fixture;
        fixture.writeIni({{"global/databaseIdList", c.list}});
        Application& app = fixture.start({});
        ASSERT_TRUE(app.load()) << c.list;
        EXPECT_TRUE(fixture.appData.logged(3, c.line)) << c.list;
        ASSERT_NE(app.getGameDatabase(), nullptr);
        // Comparing the pointers works because the container hands out the same database object
        // for the same list of ids.
        EXPECT_EQ(app.getGameDatabase(), fixture.core.getDatabaseContainer()->getDatabase(std::vector<std::string>{"hota_base"}));
        // The user's list stays, in memory and in the file after the run.
        EXPECT_EQ(app.getAppSettings()->global().databaseIdList, c.list);
        // The application has to end first, so that anything it writes on the way out is in the
        // file before the list is read back.
        fixture.stop();
        EXPECT_EQ(fixture.readIni("global/databaseIdList").toString(), c.list);
    }
}

TEST(GuiApplication, ConfiguredDatabaseIsUsed)
{
    GuiAppFixture fixture;
    fixture.appData.addFixturePack();
    fixture.writeIni({{"global/databaseIdList", "fixture"}});
    Application& app = fixture.start({});
    ASSERT_TRUE(app.load());
    EXPECT_EQ(app.getGameDatabase(), fixture.core.getDatabaseContainer()->getDatabase(std::vector<std::string>{"fixture"}));
    // Nothing at level 3 or below may be logged, so neither a fallback to the default nor any
    // other error went by unseen.
    for (const LogLine& line : fixture.appData.logLines())
        EXPECT_GT(line.level, 3) << line.text;
}

TEST(GuiApplication, WithoutAnyDatabaseLoadFails)
{
    GuiAppFixture fixture;
    // With this switched off even the default hota_base is not found, so the configured load and
    // the fallback both fail. Each leaves its own line, at level 3 and at level 2, and load()
    // returns false with no database set.
    fixture.core.setLoadAppBinMods(false);
    Application& app = fixture.start({});
    EXPECT_FALSE(app.load());
    EXPECT_EQ(app.getGameDatabase(), nullptr);
    EXPECT_TRUE(fixture.appData.logged(3, "Failed to load database with config:hota_base , resetting to default."));
    EXPECT_TRUE(fixture.appData.logged(2, g_brokenLine));
}

TEST(GuiApplication, LoadLogsTheStartAndRoutesQtMessages)
{
    // The start line has level 5, so it shows only if the effective level is at least 5. A load
    // level of -1 leaves the settings' level in force; 7 overrides it. The text names the
    // settings' level in either case: with 4 and 7 the line appears and still says 4.
    struct {
        int  settingsLevel;
        int  loadLevel;
        bool startLine;
    } const cases[] = {{4, -1, false}, {4, 7, true}, {6, -1, true}};
    for (const auto& c : cases) {
        GuiAppFixture fixture;
        fixture.appData.addFixturePack();
        fixture.writeIni({{"global/logLevel", c.settingsLevel}, {"global/databaseIdList", "fixture"}});
        ASSERT_TRUE(fixture.start({}).load(c.loadLevel));
        const auto lines = fixture.appData.logLines();
        EXPECT_EQ(fixture.appData.logged(5, "Application started. Log level is " + std::to_string(c.settingsLevel)), c.startLine)
            << c.settingsLevel << " " << c.loadLevel;
        for (const LogLine& line : lines)
            EXPECT_EQ(line.text.find("checking Qt logs"), std::string::npos) << line.text;
    }

    // Routed from the construction on, before the Qt application is made and before the load.
    GuiAppFixture       fixture;
    // Must be in place before start(), since the comparison below covers every line from there on:
    // the start itself may log nothing.
    Testing::LogCapture early;
    fixture.start({});
    QMessageLogger(nullptr, 0, nullptr).warning("before the load");
    EXPECT_EQ(early.lines(), (std::vector<LogLine>{{4, "QT:before the load(:0)"}}));

    fixture.appData.addFixturePack();
    fixture.writeIni({{"global/databaseIdList", "fixture"}});
    ASSERT_TRUE(fixture.app->load(7));
    // A fresh capture after the load keeps the load's own lines out of the exact comparison at the
    // end.
    Testing::LogCapture  log;
    const QMessageLogger qt(nullptr, 0, nullptr);
    // The text goes through "%s" and holds Cyrillic and an umlaut, so a conversion that loses
    // non-ASCII characters would show.
    qt.warning("%s", "Привет, Zürich");
    qt.critical("critical");
    qt.info("info");
    qt.debug("debug");
    QMessageLogger("file.cpp", 12, nullptr).warning("with context");
    // Qt's notice of a missing runtime folder setting is no warning; its other runtime folder
    // warnings are.
    qt.warning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
    qt.warning("QStandardPaths: wrong permissions on runtime directory /run/user/0, 0755 instead of 0700");
    // The whole list is compared, which fixes order, levels and texts, and rules out extra lines.
    // Qt's warning maps to 4, critical to 3, info to 6 and debug to 7.
    EXPECT_EQ(log.lines(),
        (std::vector<LogLine>{{4, "QT:Привет, Zürich(:0)"}, {3, "QT:critical(:0)"}, {6, "QT:info(:0)"}, {7, "QT:debug(:0)"},
            {4, "QT:with context(file.cpp:12)"},
            {7, "QT:QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'(:0)"},
            {4, "QT:QStandardPaths: wrong permissions on runtime directory /run/user/0, 0755 instead of 0700(:0)"}}));
}

TEST(GuiApplication, ResourcesAndTranslationsWithoutOtherServices)
{
    GuiAppFixture fixture;
    fixture.appData.addFixturePack();
    fixture.writeIni({{"global/databaseIdList", "fixture"}, {"global/localeId", "ru_RU"}});
    // The second argument names the program, and the name of its translation file is built from
    // it. No such file exists for this name, which brings out the message checked further down.
    // The services left out of the options must stay null.
    Application& app = fixture.start({Option::QtResources, Option::GraphicsLibrary}, "NoSuchProgram");
    ASSERT_TRUE(app.load());
    EXPECT_NE(app.getGraphicsLibrary(), nullptr);
    EXPECT_EQ(app.getCursorLibrary(), nullptr);
    EXPECT_EQ(app.getMusicBox(), nullptr);
    EXPECT_EQ(app.getModelsProvider(), nullptr);
    EXPECT_TRUE(QFile::exists(":/Application/back_brown.png"));
    EXPECT_TRUE(QFile::exists(":/Translations/ZaroviaCore_zh_CN.qm"));
    // The locale from the settings is published as a property of the Qt application, where code
    // without access to the settings can read it.
    EXPECT_EQ(qApp->property("currentLocale").toString(), "ru_RU");
    const QStringList locales{"en_US", "ru_RU", "pl_PL", "de_DE", "zh_CN"};
    // The list of offered locales is filled during the load and its order is part of the check.
    EXPECT_EQ(app.getAppSettings()->global().localeList, locales);
    // The core translations exist; a program without its own only gets the message.
    EXPECT_TRUE(fixture.appData.logged(4, "load failed::/Translations/NoSuchProgram_ru_RU.qm"));
    EXPECT_FALSE(fixture.appData.logged(4, "load failed::/Translations/ZaroviaCore_ru_RU.qm"));

    // A second load changes nothing.
    const Gui::IGraphicsLibrary* graphics = app.getGraphicsLibrary();
    const Core::IGameDatabase*   database = app.getGameDatabase();
    ASSERT_TRUE(app.load());
    EXPECT_EQ(app.getGraphicsLibrary(), graphics);
    EXPECT_EQ(app.getGameDatabase(), database);
    EXPECT_EQ(app.getAppSettings()->global().localeList, locales);
    EXPECT_TRUE(fixture.appData.logged(4, "Application::load - already loaded"));
}

// The C locale of a bare environment has no translations to load and is not warned about.
TEST(GuiApplication, TheCLocaleLoadsNoTranslation)
{
    GuiAppFixture fixture;
    fixture.appData.addFixturePack();
    fixture.writeIni({{"global/databaseIdList", "fixture"}, {"global/localeId", "C"}});
    ASSERT_TRUE(fixture.start({Option::QtResources}, "NoSuchProgram").load());
    EXPECT_EQ(qApp->property("currentLocale").toString(), "C");
    // Looks for the prefix alone, so a failed load of either the program's or the core's
    // translation would be caught.
    for (const LogLine& line : fixture.appData.logLines())
        EXPECT_FALSE(line.text.starts_with("load failed:")) << line.text;
}

TEST(GuiApplication, EveryServiceAndTheStyleOverTheFixtureDatabase)
{
    GuiAppFixture fixture;
    fixture.appData.addFixturePack();
    fixture.writeIni({{"global/databaseIdList", "fixture"}, {"sound/musicVolumePercent", 30}});
    // All options at once; the graphics library has to be among them, since the cursor library and
    // the models provider are refused without it.
    Application& app = fixture.start({Option::QtResources, Option::GraphicsLibrary, Option::MusicBox, Option::CursorLibrary,
        Option::ModelsProvider, Option::AppStyle});
    ASSERT_TRUE(app.load());
    ASSERT_NE(app.getModelsProvider(), nullptr);
    EXPECT_EQ(app.getModelsProvider()->database(), app.getGameDatabase());
    // One row for each record of the database, so the model neither filters nor adds entries.
    EXPECT_EQ(app.getModelsProvider()->units()->rowCount(), int(app.getGameDatabase()->units()->records().size()));
    EXPECT_NE(app.getCursorLibrary(), nullptr);
    ASSERT_NE(app.getMusicBox(), nullptr);
    // The stored 30 has to arrive at the music box during the load, without a settings dialog.
    EXPECT_EQ(app.getMusicBox()->getMusicVolume(), 30);
    EXPECT_EQ(QApplication::style()->objectName(), "ZaroviaGolden");
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), QColor(250, 228, 150));

    // An accepted settings dialog reaches the music box at once.
    Testing::ModalDialogHandler modal([](QDialog* dialog) {
        dialog->findChild<QSpinBox*>("spinBoxMusicVolume")->setValue(45);
        dialog->findChild<QSpinBox*>("spinBoxEffectsVolume")->setValue(55);
        dialog->accept();
    });
    app.getAppSettings()->showSettingsEditor(nullptr);
    // Both volumes were changed in the dialog and reach the music box through the signals sent on
    // accept, with no second load in between.
    EXPECT_EQ(app.getMusicBox()->getMusicVolume(), 45);
    EXPECT_EQ(app.getMusicBox()->getEffectsVolume(), 55);

    // The style belongs to the whole process, so it is set back for the tests that run after this
    // one.
    QApplication::setStyle("Fusion");
}

// The packs the importer writes into the user's "Resources" folder, in the settings' pack order:
// a later pack's sprite replaces an earlier one's of the same id.
TEST(GuiApplication, ImportedPacksInTheUserFolderReachTheGraphicsLibrary)
{
    GuiAppFixture fixture;
    // Writes one sprite into a pack of the user's folder: a description with a single group 2 of
    // one frame, and a red picture of the same size. The side length is the mark by which the test
    // later tells which pack a sprite came from.
    const auto    writeSprite = [&](const std::string& pack, const std::string& id, int side) {
        const auto folder = fixture.appData.folder() / "Resources" / (pack + ".zrmod") / "Units" / "Battle";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / (id + ".zrsprite.json")) << "{\"boundarySize\":{\"w\":" << side << ",\"h\":" << side
                                                        << "},\"groups\":[{\"key\":2,\"value\":{\"frames\":[{}]}}]}";
        QImage sheet(side, side, QImage::Format_RGBA8888);
        sheet.fill(Qt::red);
        ASSERT_TRUE(sheet.save(QString::fromStdString((folder / (id + ".png")).string())));
    };
    // The same id lies in two packs with different sizes, while chalbd is only in the earlier one.
    // No pack order is set in the INI file, so the default "sod_res,hd_res,hota_res" applies:
    // cpkman comes from hota_res with 20, and chalbd is still found in sod_res with 30.
    writeSprite("sod_res", "cpkman", 10);
    writeSprite("hota_res", "cpkman", 20);
    writeSprite("sod_res", "chalbd", 30);
    fixture.appData.addFixturePack();
    fixture.writeIni({{"global/databaseIdList", "fixture"}});

    Application& app = fixture.start({Option::GraphicsLibrary});
    ASSERT_TRUE(app.load());
    const struct {
        const char* id;
        int         side;
    } found[] = {{"cpkman", 20}, {"chalbd", 30}};
    for (const auto& f : found) {
        const auto sprite = app.getGraphicsLibrary()->getObjectAnimation(f.id)->get();
        ASSERT_NE(sprite, nullptr) << f.id;
        // Group 2 is the key written into the description above; the size read back from it names
        // the winning pack.
        EXPECT_EQ(sprite->getFramesForGroup(2)->m_boundarySize, QSize(f.side, f.side)) << f.id;
    }
}

// The notice stays until the user's packs hold the pictures the programs draw: a few files of a
// broken-off or partial import do not end it.
TEST(GuiApplication, NoImportNoticeShowsUntilThePicturesAreImported)
{
    Testing::AppDataFolder appData;
    const auto             resources   = appData.folder() / "Resources";
    // Creates only the description file, with an empty object in it. That is enough here, since
    // the test is about which entries are present and not about what they hold.
    const auto             writeSprite = [&](const KnownResource& entry) {
        const auto folder = resources / "sod_res.zrmod" / entry.destinationSubdir;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / (entry.newId + ".zrsprite.json")) << "{}";
    };
    EXPECT_FALSE(Gui::hasImportedPictures());
    const KnownResources tables = KnownResources::besideProgram();
    ASSERT_GT(tables.all().size(), 100u);
    for (size_t i = 0; i < 8; ++i)
        writeSprite(tables.all()[i * 100]);
    EXPECT_FALSE(Gui::hasImportedPictures());

    // Where a user looks: the status bar of a main window, else the end of the window's layout.
    QMainWindow main;
    QLabel*     inStatusBar = Gui::addNoImportNotice(&main);
    // ASSERT, because the following lines use the label directly. For a main window the notice
    // must sit in the status bar.
    ASSERT_NE(inStatusBar, nullptr);
    EXPECT_EQ(inStatusBar->parentWidget(), main.statusBar());
    EXPECT_EQ(inStatusBar->objectName(), "labelNoImport");
    EXPECT_TRUE(inStatusBar->text().contains("\"Resource converter\""));
    // The README beside the program leads to the one the notice names; its path may break at "/".
    const auto readme = std::filesystem::canonical(std::filesystem::path(ZR_TEST_DATA_DIR) / "../../README.md");
    // The label has zero-width spaces (U+200B) in its path, which let a long path wrap without
    // showing a gap. They are taken out before the text is compared with the plain notice.
    EXPECT_EQ(inStatusBar->text().remove(QChar(0x200b)), Gui::noImportNotice());
    EXPECT_TRUE(Gui::noImportNotice().contains(
        "(" + QString::fromStdString(readme.string()) + ", \"Importing the legacy game's pictures\")"))
        << Gui::noImportNotice().toStdString();
    QWidget box;
    auto*   rows = new QVBoxLayout(&box);
    rows->addWidget(new QLabel("content"));
    QLabel* inRows = Gui::addNoImportNotice(&box);
    ASSERT_NE(inRows, nullptr);
    // Index 0 is the content label added above, so 1 means that the notice was put at the end and
    // not in front.
    EXPECT_EQ(rows->indexOf(inRows), 1);
    QWidget grid;
    auto*   cells = new QGridLayout(&grid);
    cells->addWidget(new QLabel("a"), 0, 0);
    cells->addWidget(new QLabel("b"), 0, 1);
    QLabel* inGrid = Gui::addNoImportNotice(&grid);
    ASSERT_NE(inGrid, nullptr);
    // A grid needs a row of its own for the notice: row 0 is taken by the two labels, so it goes
    // to row 1, starts at column 0 and spans both columns. The row span is read but not compared.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    cells->getItemPosition(cells->indexOf(inGrid), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(std::make_tuple(row, column, columnSpan), std::make_tuple(1, 0, 2));
    // Without a layout there is no place for the notice. Null is returned and no label may be left
    // behind as a child, where it would lie over the window's content.
    QWidget bare;
    EXPECT_EQ(Gui::addNoImportNotice(&bare), nullptr);
    EXPECT_TRUE(bare.children().isEmpty());

    // Now every entry of the table has its file, which is what ends the notice.
    for (const KnownResource& entry : tables.all())
        writeSprite(entry);
    EXPECT_TRUE(Gui::hasImportedPictures());
    QWidget imported;
    // The layout matters: without it null would come back anyway, and the check would not show
    // that the imported pictures are the reason.
    new QVBoxLayout(&imported);
    EXPECT_EQ(Gui::addNoImportNotice(&imported), nullptr);
}

TEST(GuiApplication, AnExceptionWhereTheProgramStartsEndsItWithOne)
{
    // Without an exception the program's own result is passed on unchanged.
    EXPECT_EQ(Gui::runGuiProgram([] { return 3; }), 3);

    Testing::LogCapture log;
    // Starts to collect the error output of the process; it has to be fetched again before the
    // checks, so that their own messages are not swallowed.
    testing::internal::CaptureStderr();
    const int         code = Gui::runGuiProgram([]() -> int { throw std::runtime_error("resource library broken"); });
    const std::string err  = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("Program stopped by an error: resource library broken"), std::string::npos) << err;
    // The same message must reach the log as well as the error output, so it is seen both on a
    // console and in a log file.
    EXPECT_TRUE(log.contains(2, "Program stopped by an error: resource library broken"));
}

TEST(StyleDemo, StartsAndLoadsItsWindow)
{
    Testing::TempDir  home;
    // Waits for the line that ends the load and not for the program's exit, so no exit code is
    // checked here. The temporary folder serves as home, which keeps the real settings and logs of
    // the user out of the test.
    const auto        result = Testing::runToolUntil(ZR_STYLE_DEMO, {}, home.path(), "Application::load - end");
    const std::string err    = result.err;
    EXPECT_NE(err.find("Application::load - end"), std::string::npos) << err;
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
    // The config file and the log file under the temporary home show that the program really ran
    // with that folder.
    EXPECT_TRUE(std::filesystem::exists(home.path() / "data/Zarovia/AppConfig.ini"));
    EXPECT_TRUE(Testing::hasLogFile(home.path()));
}

TEST(StyleDemo, AFailingStartIsReportedWithExitCodeOne)
{
    // The application-data folder is taken by a file, so the logger can not be set up.
    Testing::TempDir home;
    std::filesystem::create_directories(home.path() / "data");
    // A file with the name of the needed folder makes creating it fail for every user, which
    // removed permissions would not do for a privileged one.
    std::ofstream(home.path() / "data/Zarovia") << "not a folder";
    // This run ends by itself, so the plain runTool() is used and the exit code can be checked.
    const auto result = Testing::runTool(ZR_STYLE_DEMO, {}, home.path());
    EXPECT_EQ(result.exitCode, 1);
    // Only the fixed beginning is compared, as the rest is the text of the exception and may
    // differ between systems.
    EXPECT_NE(result.err.find("Program stopped by an error: "), std::string::npos) << result.err;
}
