#include "LauncherWindow.hpp"
#include "SetupWindow.hpp"
#include "SoundTestWidget.hpp"

#include "AppDataFolder.hpp"
#include "DesktopPlatform.hpp"
#include "IResourceLibrary.hpp"
#include "InstallFixtures.hpp"
#include "KnownResources.hpp"
#include "QtTestUtils.hpp"
#include "RecordingMusicBox.hpp"
#include "ToolProcess.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include <set>

namespace fs = std::filesystem;
using namespace Zarovia;
using namespace Zarovia::Testing;
using ::testing::HasSubstr;

namespace {

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// A program that appends its path, its working folder and its arguments to the record file.
void writeFakeProgram(const fs::path& path, const fs::path& record)
{
    fs::create_directories(path.parent_path());
    writeText(path, "#!/bin/sh\necho \"$0|$PWD|$*\" >> '" + record.string() + "'\n");
    fs::permissions(path, fs::perms::owner_all);
}

std::vector<std::string> recordLines(const fs::path& record)
{
    return ToolResult::lines(readFile(record));
}

bool waitForLines(const fs::path& record, size_t count)
{
    return spinUntil([&] { return recordLines(record).size() >= count; });
}

template<class T>
T* child(const QWidget& window, const char* name)
{
    return window.findChild<T*>(QString::fromLatin1(name));
}

// The text of the next message box, closed at once.
struct MessageBoxCatcher {
    QString            text;
    ModalDialogHandler handler{[this](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            text = box->text();
        dialog->reject();
    }};
};

}

TEST(Launcher, StartsEachProgramFromItsFolderAndReportsAMissingOne)
{
    TempDir    tmp;
    const auto folder = tmp / "install";
    const auto record = tmp / "started.txt";
    writeFakeProgram(folder / "SkirmishBench", record);
    // A program of the same name on the search path is never taken for a missing one.
    writeFakeProgram(tmp / "path/ScenarioStudio", tmp / "from-path.txt");
    EnvOverride path("PATH", (tmp / "path").string() + ":" + std::getenv("PATH"));

    AppDataFolder  appData;
    LauncherWindow window(q(folder));
    EXPECT_EQ(window.objectName(), "LauncherWindow");
    // Nothing is imported: the window grows below its first size for the notice.
    EXPECT_EQ(window.width(), 162);
    EXPECT_GT(window.height(), 264);
    ASSERT_NE(child<QLabel>(window, "labelNoImport"), nullptr);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    window.show();
    const struct {
        const char* button;
        const char* text;
    } buttons[] = {{"pushButtonEmulator", "Battle emulator"}, {"pushButtonConverter", "Resource converter"},
        {"pushButtonGenerator", "Map generator"}, {"pushButtonClose", "Exit"}};
    for (const auto& b : buttons)
        EXPECT_EQ(child<QPushButton>(window, b.button)->text(), b.text);

    child<QCheckBox>(window, "checkBoxEmulator")->setChecked(true); // read by nothing
    child<QPushButton>(window, "pushButtonEmulator")->click();
    child<QPushButton>(window, "pushButtonEmulator")->click();
    ASSERT_TRUE(waitForLines(record, 2));
    for (const auto& line : recordLines(record)) {
        EXPECT_THAT(line, ::testing::StartsWith((folder / "SkirmishBench").string() + "|"));
        EXPECT_TRUE(line.ends_with("|")) << "no arguments: " << line;
    }

    MessageBoxCatcher missing;
    child<QPushButton>(window, "pushButtonGenerator")->click();
    EXPECT_EQ(missing.handler.runs(), 1);
    EXPECT_EQ(missing.text, "The program " + q(folder / "ScenarioStudio") + " is missing.");
    EXPECT_FALSE(fs::exists(tmp / "from-path.txt"));
    EXPECT_TRUE(window.isVisible());

    MessageBoxCatcher noConverter;
    child<QPushButton>(window, "pushButtonConverter")->click();
    EXPECT_EQ(noConverter.text, "The program " + q(folder / "ClassicImporter") + " is missing.");

    child<QPushButton>(window, "pushButtonClose")->click();
    EXPECT_FALSE(window.isVisible());
}

namespace {

// A launcher over a fake converter that records its arguments, prints what the importer prints
// (with lines of its log among them), runs the extra commands and ends with the given code; no
// installation to be found but the one given.
struct ConverterFixture {
    TempDir       tmp;
    fs::path      folder = tmp / "install";
    fs::path      record = tmp / "started.txt";
    AppDataFolder appData;
    EnvOverride   home{"HOME", (tmp / "home").string()};
    EnvOverride   config{"XDG_CONFIG_HOME", (tmp / "config").string()};
    EnvOverride   wine{"WINEPREFIX", (tmp / "none").string()};
    EnvOverride   root;

    explicit ConverterFixture(const fs::path& gameRoot, int exitCode = 0, const std::string& extra = "")
        : root("ZAROVIA_HEROES_ROOT", gameRoot.string())
    {
        fs::create_directories(folder);
        writeText(folder / "ClassicImporter",
            "#!/bin/sh\necho \"$*\" >> '" + record.string() + "'\n"
                + "echo 'NOTIC [0.001250] Resource index is created, requested order: <>, resulting order: <bundled >' >&2\n"
                + "echo 'SoD detected:1'\necho '[1 / 2]'\necho 'bad.def ERROR: broken' >&2\n"
                + "echo 'INFO  [12.500000] CoreApplication::load - end' >&2\nprintf '[2 / 2]\\n'\n" + extra + "\nexit "
                + std::to_string(exitCode) + "\n");
        fs::permissions(folder / "ClassicImporter", fs::perms::owner_all);
    }

    QDialog* run(LauncherWindow& window) const
    {
        child<QPushButton>(window, "pushButtonConverter")->click();
        return window.findChild<QDialog*>("ImportDialog");
    }

    std::string arguments(const fs::path& gameRoot) const
    {
        return "--heroesRoot " + gameRoot.string() + " --archiveExtractRoot " + (appData.folder() / "Archives").string()
            + " --mainExtractRoot " + (appData.folder() / "Resources").string();
    }
};

QString statusWhenDone(QDialog* dialog)
{
    auto* status = child<QLabel>(*dialog, "labelStatus");
    auto* button = child<QPushButton>(*dialog, "pushButtonStop");
    spinUntil([&] { return button->text() == "Close"; });
    return status->text();
}

}

TEST(Launcher, ResourceConverterImportsTheFoundInstallationIntoTheUsersFolders)
{
    TempDir game;
    fs::create_directories(game / "Data");
    // The game's pictures as an import writes them: a sprite for every entry of the tables.
    TempDir              pictures;
    const KnownResources tables = KnownResources::besideProgram();
    for (const KnownResource& entry : tables.all())
        writeText(pictures / ("sod_res.zrmod/" + entry.destinationSubdir + "/" + entry.newId + ".zrsprite.json"), "{}");

    // A finished run that wrote the pictures ends the notice when its window closes; one that
    // wrote few of them says so, and the notice stays.
    const struct {
        bool        writesPictures;
        const char* status;
    } runs[] = {
        {true, "\nFinished. The programs show the imported pictures from their next start."},
        {false,
            "\nFinished, but the installation held few of the game's pictures: the programs keep showing placeholders "
            "for the others."},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.status);
        ConverterFixture f(game.path(), 0,
            run.writesPictures ? "mkdir -p \"$6\" && cp -r '" + pictures.path().string() + "/.' \"$6\"" : std::string());
        LauncherWindow   window(q(f.folder));
        window.show();
        ASSERT_NE(child<QLabel>(window, "labelNoImport"), nullptr);
        QDialog* dialog = f.run(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_THAT(child<QLabel>(*dialog, "labelStatus")->text().toStdString(), HasSubstr(game.path().string()));
        EXPECT_TRUE(statusWhenDone(dialog).endsWith(run.status)) << child<QLabel>(*dialog, "labelStatus")->text().toStdString();
        ASSERT_TRUE(waitForLines(f.record, 1));
        EXPECT_EQ(recordLines(f.record), std::vector<std::string>{f.arguments(game.path())});
        // Messages and errors in the log, progress only in the status line, the importer's own log
        // nowhere. Standard output and standard error are two pipes, read as their data comes: the
        // order of their lines between them is the reading's, not the converter's.
        QStringList log = child<QPlainTextEdit>(*dialog, "textLog")->toPlainText().split('\n');
        log.sort();
        EXPECT_EQ(log, QStringList({"SoD detected:1", "bad.def ERROR: broken"}));
        child<QPushButton>(*dialog, "pushButtonStop")->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(child<QLabel>(window, "labelNoImport")->isVisible(), !run.writesPictures);
    }

    // A failing run says so, and a stopped one.
    ConverterFixture failing(game.path(), 3);
    LauncherWindow   second(q(failing.folder));
    EXPECT_TRUE(statusWhenDone(failing.run(second)).endsWith("\nThe converter failed (exit code 3): bad.def ERROR: broken"));
    ConverterFixture slow(game.path(), 0, "exec sleep 60");
    LauncherWindow   third(q(slow.folder));
    QDialog*         running = slow.run(third);
    auto*            status  = child<QLabel>(*running, "labelStatus");
    ASSERT_TRUE(spinUntil([&] { return status->text().endsWith("2 of 2 done"); }));
    EXPECT_EQ(child<QPushButton>(*running, "pushButtonStop")->text(), "Stop");
    child<QPushButton>(*running, "pushButtonStop")->click();
    EXPECT_TRUE(statusWhenDone(running).endsWith("\nThe converter was stopped before it finished. Start it again to go on."));
}

// With no installation found the converter asks for its folder, starting in the home folder. The
// question is the folder dialog, whose cancel starts nothing; the folder of an answer is imported.
// The answer is the test's own: the dialog's accept depends on when it has read the folder, and
// may open a message box of its own.
TEST(Launcher, ResourceConverterAsksForTheInstallationWhenNoneIsFound)
{
    ConverterFixture f({});
    TempDir          chosen;
    LauncherWindow   window(q(f.folder));
    window.show();
    {
        ModalDialogHandler cancel([](QDialog* dialog) {
            EXPECT_NE(qobject_cast<QFileDialog*>(dialog), nullptr) << ModalDialogHandler::describe(dialog).toStdString();
            EXPECT_EQ(dialog->windowTitle(), "Folder of the game installation");
            dialog->reject();
        });
        EXPECT_EQ(f.run(window), nullptr);
        EXPECT_EQ(cancel.runs(), 1);
        EXPECT_EQ(cancel.leftOpen(), QStringList());
    }
    QStringList asked;
    window.setFolderQuestion([&](QWidget* parent, const QString& title, const QString& start) {
        EXPECT_EQ(parent, &window);
        asked.append(title + "|" + start);
        return q(chosen.path());
    });
    QDialog* dialog = f.run(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(asked, QStringList{"Folder of the game installation|" + QDir::homePath()});
    statusWhenDone(dialog);
    ASSERT_TRUE(waitForLines(f.record, 1));
    EXPECT_EQ(recordLines(f.record), std::vector<std::string>{f.arguments(chosen.path())});
}

namespace {

// A program folder with a fake launcher and the marker, a desktop and a config home of its own.
struct SetupFixture {
    TempDir     tmp;
    fs::path    source  = tmp / "unpacked/Zarovia";
    fs::path    desktop = tmp / "Desktop";
    fs::path    record  = tmp / "launched.txt";
    EnvOverride config{"XDG_CONFIG_HOME", (tmp / "config").string()};

    SetupFixture()
    {
        writeFakeProgram(source / "Launcher", record);
        writeText(source / "need_cleanup.txt", "");
        writeText(source / "gameResources/pack.txt", "data");
        fs::create_directories(desktop);
    }

    InstallRequest request(const fs::path& root, bool shortcut = true, bool launcher = true) const
    {
        return {source, q(root), desktop, shortcut, launcher};
    }
    QString stored() const { return readRegistryValue(s_registryKey, s_registryValue); }
};

}

TEST(Setup, InstallsInPlaceOrByACopyAndStoresTheRootLast)
{
    {
        // A fresh home has no desktop folder yet; the installed tree has the launcher's icon.
        SetupFixture f;
        fs::remove_all(f.desktop);
        const auto icon = f.tmp / "share/icons/hicolor/64x64/apps/zarovia-launcher.png";
        writeText(icon, "png");
        EXPECT_EQ(install(f.request(f.source)), QStringList());
        EXPECT_FALSE(fs::exists(f.source / "need_cleanup.txt"));
        EXPECT_EQ(f.stored(), q(f.source));
        const std::string link = readFile(f.desktop / "Zarovia.desktop");
        EXPECT_THAT(link, HasSubstr("Exec=" + (f.source / "Launcher").string() + " --shortcut\n"));
        EXPECT_THAT(link, HasSubstr("Path=" + f.source.string() + "\n"));
        EXPECT_THAT(link, HasSubstr("Icon=" + icon.string() + "\n"));
        ASSERT_TRUE(waitForLines(f.record, 1));
        EXPECT_EQ(recordLines(f.record)[0], (f.source / "Launcher").string() + "|" + f.source.string() + "|--post-install");
    }
    // Another folder gets a full copy, the marker included; on this file system a folder that only
    // differs in letter case is another folder. Nothing but the copy without the two choices.
    for (const char* rootName : {"opt/Zarovia", "unpacked/ZAROVIA"}) {
        SetupFixture f;
        const auto   root = f.tmp / rootName;
        fs::create_directories(root);
        writeText(root / "gameResources/pack.txt", "old");
        EXPECT_EQ(install(f.request(root, false, false)), QStringList()) << rootName;
        EXPECT_EQ(snapshot(root), snapshot(f.source)) << rootName;
        EXPECT_TRUE(fs::exists(f.source / "need_cleanup.txt"));
        EXPECT_EQ(f.stored(), q(root));
        EXPECT_FALSE(fs::exists(f.desktop / "Zarovia.desktop"));
        EXPECT_FALSE(fs::exists(f.record));
    }
    // The launcher starts from the copy.
    SetupFixture f;
    EXPECT_EQ(install(f.request(f.tmp / "home/Zarovia", false, true)), QStringList());
    ASSERT_TRUE(waitForLines(f.record, 1));
    EXPECT_EQ(recordLines(f.record)[0],
        (f.tmp / "home/Zarovia/Launcher").string() + "|" + (f.tmp / "home/Zarovia").string() + "|--post-install");
}

TEST(Setup, RefusesBadRootsAndReportsEveryFailure)
{
    SetupFixture f;
    writeText(f.tmp / "file", "");
    const struct {
        QString root;
        QString problem;
    } refused[] = {
        {QString(), "No installation root is given."},
        {"relative/Zarovia", "The installation root \"relative/Zarovia\" is not an absolute path."},
        {q(f.source / "sub/Zarovia"),
            "The installation root \"" + q(f.source / "sub/Zarovia") + "\" lies inside the folder Setup runs from, \""
                + q(f.source) + "\"; choose a folder outside it."},
        {q(f.tmp / "file/Zarovia"), "Copying \"" + q(f.source) + "\" to \"" + q(f.tmp / "file/Zarovia") + "\" failed: "},
    };
    for (const auto& c : refused) {
        InstallRequest request = f.request({});
        request.root           = c.root;
        const auto problems    = install(request);
        ASSERT_EQ(problems.size(), 1) << c.root.toStdString();
        EXPECT_TRUE(problems[0].startsWith(c.problem)) << problems[0].toStdString();
        EXPECT_TRUE(f.stored().isEmpty());
        EXPECT_FALSE(fs::exists(f.desktop / "Zarovia.desktop"));
    }
    EXPECT_FALSE(fs::exists(f.source / "sub"));
    EXPECT_TRUE(fs::exists(f.source / "need_cleanup.txt"));

    // After the copy the root is stored; a desktop that can not be made and a missing launcher are
    // each reported. Without an installed icon the shortcut names the theme's.
    fs::remove(f.source / "Launcher");
    const auto root       = f.tmp / "opt/Zarovia";
    auto       request    = f.request(root);
    request.desktopFolder = f.tmp / "file/Desktop";
    const auto problems   = install(request);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].startsWith("Can not create the desktop folder \"" + q(f.tmp / "file/Desktop") + "\": "))
        << problems[0].toStdString();
    EXPECT_EQ(problems[1], "The launcher \"" + q(root / "Launcher") + "\" is missing.");
    EXPECT_EQ(f.stored(), q(root));
    EXPECT_EQ(install(f.request(root, true, false)), QStringList());
    EXPECT_THAT(readFile(f.desktop / "Zarovia.desktop"), HasSubstr("Icon=zarovia-launcher\n"));
}

TEST(Setup, InstallsOnlyAfterFinishInstallation)
{
    SetupFixture f;
    // The window offers the program folder, then the stored root.
    {
        SetupWindow window(q(f.source));
        EXPECT_EQ(child<QLineEdit>(window, "destPath")->text(), q(f.source));
        EXPECT_EQ(window.size(), QSize(559, 216));
    }
    const auto runWith = [&](const std::function<void(SetupWindow&)>& act) {
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* window = dynamic_cast<SetupWindow*>(top); window && window->isVisible())
                    act(*window);
        });
        return runSetup(q(f.source), f.desktop);
    };

    // A title-bar close does nothing at all.
    EXPECT_EQ(runWith([](SetupWindow& window) { window.close(); }), 0);
    EXPECT_TRUE(f.stored().isEmpty());
    EXPECT_TRUE(fs::exists(f.source / "need_cleanup.txt"));
    EXPECT_FALSE(fs::exists(f.desktop / "Zarovia.desktop"));

    const auto root = f.tmp / "opt/Zarovia";
    EXPECT_EQ(runWith([&](SetupWindow& window) {
        child<QLineEdit>(window, "destPath")->setText(q(root));
        child<QCheckBox>(window, "checkBoxStartLauncher")->setChecked(false);
        child<QPushButton>(window, "pushButtonFinish")->click();
    }),
        0);
    EXPECT_EQ(f.stored(), q(root));
    EXPECT_TRUE(fs::exists(root / "Launcher"));
    EXPECT_TRUE(fs::exists(f.desktop / "Zarovia.desktop"));
    EXPECT_FALSE(fs::exists(f.record));
    {
        SetupWindow window(q(f.source));
        EXPECT_EQ(child<QLineEdit>(window, "destPath")->text(), q(root));
    }

    // A failed installation is shown and ends with 1.
    MessageBoxCatcher shown;
    EXPECT_EQ(runWith([&](SetupWindow& window) {
        child<QLineEdit>(window, "destPath")->setText(q(f.source / "inner"));
        child<QPushButton>(window, "pushButtonFinish")->click();
    }),
        1);
    EXPECT_EQ(shown.handler.runs(), 1);
    EXPECT_THAT(shown.text.toStdString(), HasSubstr("lies inside the folder Setup runs from"));
    EXPECT_EQ(f.stored(), q(root));
}

// Setup offers the folder it was started from as the user reached it: the links among the folders
// stay, a link to the program file leads to the program's folder, a bare name is found on the search
// path, and a path that does not lead to the running program gives the resolved folder.
TEST(Setup, OffersTheFolderAsStarted)
{
    TempDir        tmp;
    const fs::path real = tmp / "real/bin";
    writeText(real / "Setup", "");
    writeText(tmp / "other/Setup", "");
    fs::create_directory_symlink(tmp / "real", tmp / "link");
    fs::create_directories(tmp / "cmd");
    fs::create_symlink("../link/bin/Setup", tmp / "cmd/zarovia-setup");
    const QString resolved = q(fs::canonical(real));
    const struct {
        std::string started;
        std::string path; // the search path
        fs::path    offered;
    } cases[] = {
        {(tmp / "link/bin/Setup").string(), "", tmp / "link/bin"},
        {(tmp / "link/bin/../bin/./Setup").string(), "", tmp / "link/bin"},
        {(tmp / "cmd/zarovia-setup").string(), "", tmp / "link/bin"},
        {"Setup", (tmp / "none").string() + ":" + (tmp / "link/bin").string(), tmp / "link/bin"},
        {"zarovia-setup", (tmp / "cmd").string(), tmp / "link/bin"},
        {(tmp / "other/Setup").string(), "", fs::canonical(real)},
        {"Setup", (tmp / "none").string(), fs::canonical(real)},
        {"", "", fs::canonical(real)},
    };
    for (const auto& c : cases) {
        EnvOverride path{"PATH", c.path};
        EXPECT_EQ(startedFromFolder(c.started, resolved), q(c.offered)) << c.started << " on " << c.path;
    }
}

// Installed in place through a link, the shortcut and the launcher name the root as given; a build
// tree's shortcut names the copy of the launcher's icon beside its programs.
TEST(Setup, ShortcutKeepsTheRootAsGivenAndABuildTreesIcon)
{
    SetupFixture f;
    writeText(f.source / ZR_LAUNCHER_BUILD_ICON_TEST, "png");
    fs::create_directory_symlink(f.source, f.tmp / "Zarovia");
    const fs::path given = f.tmp / "Zarovia";
    EXPECT_EQ(install(f.request(given)), QStringList());
    EXPECT_FALSE(fs::exists(f.source / "need_cleanup.txt"));
    EXPECT_EQ(f.stored(), q(given));
    const std::string link = readFile(f.desktop / "Zarovia.desktop");
    EXPECT_THAT(link, HasSubstr("Exec=" + (given / "Launcher").string() + " --shortcut\n"));
    EXPECT_THAT(link, HasSubstr("Path=" + given.string() + "\n"));
    EXPECT_THAT(link, HasSubstr("Icon=" + (given / ZR_LAUNCHER_BUILD_ICON_TEST).string() + "\n"));
    // The launcher starts by the path as given (its working folder the same folder).
    ASSERT_TRUE(waitForLines(f.record, 1));
    EXPECT_THAT(recordLines(f.record)[0], ::testing::StartsWith((given / "Launcher").string() + "|"));

    // The build tree has the icon the shortcut names.
    EXPECT_TRUE(fs::is_regular_file(fs::path(ZR_SOUND_CHECK).parent_path() / ZR_LAUNCHER_BUILD_ICON_TEST));
}

TEST(Setup, ChosenFolderBecomesItsZaroviaSubfolder)
{
    EXPECT_EQ(SetupWindow::rootForChosenFolder("/games"), "/games/Zarovia");
    EXPECT_EQ(SetupWindow::rootForChosenFolder("/games/Zarovia"), "/games/Zarovia");
    EXPECT_EQ(SetupWindow::rootForChosenFolder("/games/MyZarovia"), "/games/MyZarovia");
    EXPECT_EQ(SetupWindow::rootForChosenFolder("/games/zarovia"), "/games/zarovia/Zarovia");
}

TEST(SoundCheck, ButtonsStepThroughTheirListsAndSlidersSetTheVolumes)
{
    RecordingMusicBox box;
    box.m_musicVolume   = 40;
    box.m_effectsVolume = 70;
    SoundTestWidget window(&box);
    const auto      buttons = window.findChildren<QPushButton*>();
    const auto      sliders = window.findChildren<QSlider*>();
    ASSERT_EQ(buttons.size(), 2);
    ASSERT_EQ(sliders.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Play music");
    EXPECT_EQ(buttons[1]->text(), "Play next effect group");
    EXPECT_EQ(sliders[0]->value(), 40);
    EXPECT_EQ(sliders[1]->value(), 70);
    // The two rows line up: the sliders start and end at the same columns.
    window.show();
    EXPECT_EQ(sliders[0]->geometry().left(), sliders[1]->geometry().left());
    EXPECT_EQ(sliders[0]->geometry().right(), sliders[1]->geometry().right());

    using Music = Sound::IMusicBox::MusicSettings;
    for (int i = 0; i < 5; ++i)
        buttons[0]->click();
    ASSERT_EQ(box.m_music.size(), 5u);
    const Music::Preset presets[] = {
        Music::Preset::MainMenu, Music::Preset::Combat, Music::Preset::Win, Music::Preset::None, Music::Preset::MainMenu};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(box.m_music[i].preset, presets[i]) << i;
        EXPECT_EQ(box.m_music[i].fadeIn, 2000);
        EXPECT_EQ(box.m_music[i].loop, i != 2) << i;
    }
    EXPECT_EQ(box.m_music[3].resourceId, "rough");

    using Effect                                  = Sound::IMusicBox::EffectSettings;
    const size_t                     groupSizes[] = {1, 1, 1, 1, 1, 4, 1};
    std::vector<std::vector<Effect>> groups;
    for (size_t size : groupSizes) {
        const size_t before = box.m_effects.size();
        buttons[1]->click();
        ASSERT_EQ(box.m_effects.size(), before + size);
        groups.emplace_back(box.m_effects.begin() + static_cast<long>(before), box.m_effects.end());
    }
    EXPECT_EQ(groups[0][0].preset, Effect::Preset::Button);
    EXPECT_EQ(groups[2][0].preset, Effect::Preset::Battle);
    const Effect& cavalry = groups[3][0];
    EXPECT_EQ(cavalry.resourceId, "cavamove");
    EXPECT_TRUE(cavalry.loop);
    EXPECT_EQ(std::vector<int>({cavalry.fadeIn, cavalry.fadeOut, cavalry.duration, cavalry.delay}),
        std::vector<int>({1000, 1000, 3000, 300}));
    EXPECT_EQ(groups[4][0].resourceId, "pfndmove");
    EXPECT_EQ(std::vector<int>({groups[4][0].fadeOut, groups[4][0].duration}), std::vector<int>({0, 1000}));
    std::vector<std::string> sixth;
    for (const Effect& e : groups[5]) {
        sixth.push_back(e.resourceId);
        EXPECT_FALSE(e.loop);
        EXPECT_EQ(e.duration + e.delay + e.fadeIn + e.fadeOut, 0);
    }
    EXPECT_EQ(sixth, std::vector<std::string>({"aelmattk", "plizkill", "cavakill", "sod.spell.meteor"}));
    EXPECT_EQ(groups[6][0].preset, Effect::Preset::Button) << "wraps after the sixth";
    for (const auto& sound : box.m_prepared)
        EXPECT_EQ(sound->m_plays, 1);

    // Only a released slider sets its volume.
    sliders[0]->setValue(0);
    EXPECT_EQ(box.m_musicVolume, 40);
    emit sliders[0]->sliderReleased();
    EXPECT_EQ(box.m_musicVolume, 0);
    sliders[1]->setValue(15);
    emit sliders[1]->sliderReleased();
    EXPECT_EQ(box.m_effectsVolume, 15);
}

// Before an import the window says there is nothing to play yet and how to import it, and its two
// buttons are off; one of the named tracks or effects in the packs is enough to play.
TEST(SoundCheck, WithoutSoundsSaysHowToImportThemAndPlaysNothing)
{
    struct Library : Core::IResourceLibrary {
        std::set<std::pair<Core::ResourceType, std::string>> held;
        bool     hasResource(Core::ResourceType type, const std::string& id) const override { return held.count({type, id}) > 0; }
        bool     fileExists(Core::ResourceType type, const std::string& id) const override { return hasResource(type, id); }
        fs::path get(Core::ResourceType, const std::string&) const noexcept override { return {}; }
    };
    using Type = Core::ResourceType;
    const struct {
        std::vector<std::pair<Type, std::string>> held;
        bool                                      finds;
    } cases[] = {
        {{}, false},
        {{{Type::Sprite, "cavamove"}, {Type::Sound, "rough"}}, false},
        {{{Type::Music, "rough"}}, true},
        {{{Type::Sound, "sod.spell.meteor"}}, true},
    };
    for (const auto& c : cases) {
        Library library;
        library.held.insert(c.held.begin(), c.held.end());
        EXPECT_EQ(SoundTestWidget::findsSounds(library), c.finds) << c.held.size();
    }

    RecordingMusicBox box;
    SoundTestWidget   window(&box, false);
    EXPECT_EQ(window.windowTitle(), "SoundCheck");
    const auto* nothing = child<QLabel>(window, "labelNothingToPlay");
    ASSERT_NE(nothing, nullptr);
    EXPECT_THAT(nothing->text().toStdString(), HasSubstr("There is nothing to play yet"));
    EXPECT_THAT(nothing->text().toStdString(), HasSubstr("Launcher's \"Resource converter\""));
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        button->click();
    }
    EXPECT_TRUE(box.m_music.empty());
    EXPECT_TRUE(box.m_effects.empty());
    EXPECT_EQ(SoundTestWidget(&box).findChild<QLabel*>("labelNothingToPlay"), nullptr);

    // The program in a fresh home says so too.
    TempDir          home;
    const ToolResult result = runToolUntil(ZR_SOUND_CHECK, {}, home.path(), "There is nothing to play yet");
    EXPECT_THAT(result.err, HasSubstr("There is nothing to play yet: no music or sounds are imported"));
    EXPECT_EQ(result.err.find("Program stopped by an error"), std::string::npos) << result.err;
}
