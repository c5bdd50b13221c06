// A made-up installation holding real DEF sprites (tests/data/graphics), imported as a user does,
// then found by the graphics library of a GUI program through the ids the database records name.

#include "LauncherWindow.hpp"

#include "InstallFixtures.hpp"
#include "GuiAppFixture.hpp"
#include "QtTestUtils.hpp"
#include "ToolProcess.hpp"

#include "ConversionHandler.hpp"
#include "IGraphicsLibrary.hpp"
#include "ISprite.hpp"
#include "Sprite.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <sstream>

namespace fs = std::filesystem;
using namespace Zarovia;
using namespace Zarovia::Testing;
using ::testing::HasSubstr;

namespace {

fs::path sample(const std::string& name)
{
    return fs::path(ZR_TEST_DATA_DIR) / "graphics" / name;
}

// An archive entry of a sample file, compressed as the legacy archives keep sprites.
FixtureEntry sampleEntry(const std::string& name)
{
    return packedEntry(name, readFile(sample(name)));
}

// The base edition's sprite archive and HotA's, as a user's installation holds them.
fs::path makeInstallation(const fs::path& root)
{
    writeBytes(root / "Data" / "H3sprite.lod", lodOf({sampleEntry("CPKMAN.def"), sampleEntry("grastl.def")}));
    writeBytes(
        root / "Data" / "HotA.lod", lodOf({sampleEntry("nymph.def"), sampleEntry("CARMADL.def"), sampleEntry("AVWalmb.def")}));
    return root;
}

Gui::Sprite loadSprite(const fs::path& path)
{
    Gui::Sprite sprite;
    sprite.load(path);
    return sprite;
}

// The sample converted as it is, without the post-processing of the known resources.
Gui::Sprite plainConversion(const std::string& name, const fs::path& folder)
{
    std::ostringstream          log;
    ConversionHandler::Settings settings;
    settings.m_inputs.m_defFile = sample(name);
    ConversionHandler handler(log, std::move(settings));
    handler.run(ConversionHandler::Task::SpriteLoadDef, 0);
    handler.sprite().setEmbeddedBitmapData(false, true);
    handler.sprite().saveGuiSprite(folder / "plain.zrsprite.json", Kestrum::PropertyTree());
    return loadSprite(folder / "plain.zrsprite.json");
}

std::vector<std::string> filesBelow(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            names.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

}

TEST(ImportedPictures, TheReadmeImportFilesEachSpriteAndEveryProgramFindsItByTheRecordsIds)
{
    GuiAppFixture  fixture;
    TempDir        tmp;
    const fs::path game      = makeInstallation(tmp / "game");
    const fs::path resources = fixture.appData.folder() / "Resources";
    const auto     result    = runTool(ZR_CLASSIC_IMPORTER,
               {"--heroesRoot", game.string(), "--archiveExtractRoot", (fixture.appData.folder() / "Archives").string(),
                   "--mainExtractRoot", resources.string()},
               tmp / "home");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    // Named files go to their folders; what no record names keeps its name in "Unknown".
    EXPECT_THAT(filesBelow(resources),
        ::testing::IsSupersetOf({"sod_res.zrmod/Terrains/grastl.zrsprite.json", "sod_res.zrmod/Units/Battle/cpkman.zrsprite.json",
            "hota_res.zrmod/Unknown/avwalmb.zrsprite.json", "hota_res.zrmod/Unknown/carmadl.zrsprite.json",
            "hota_res.zrmod/Unknown/nymph.zrsprite.json"}));

    // The battle unit is shifted onto its hex: every frame moves right and up against the plain
    // conversion, the canvas and the timing of its groups are the defaults'.
    const Gui::Sprite pikeman = loadSprite(resources / "sod_res.zrmod/Units/Battle/cpkman.zrsprite.json");
    const Gui::Sprite plain   = plainConversion("CPKMAN.def", tmp.path());
    ASSERT_EQ(pikeman.m_groups.size(), plain.m_groups.size());
    ASSERT_TRUE(pikeman.m_groups.contains(2));
    EXPECT_EQ(pikeman.m_boundarySize, plain.m_boundarySize);
    for (const auto& [id, group] : pikeman.m_groups) {
        const auto& plainFrames = plain.m_groups.at(id).m_frames;
        ASSERT_EQ(group.m_frames.size(), plainFrames.size()) << id;
        for (size_t i = 0; i < plainFrames.size(); ++i)
            EXPECT_EQ(group.m_frames[i].m_padding - plainFrames[i].m_padding, QPoint(30, -10)) << id << ":" << i;
    }
    EXPECT_EQ(pikeman.m_groups.at(0).m_params.m_animationCycleDuration, 500);
    EXPECT_EQ(pikeman.m_groups.at(2).m_params.m_animationCycleDuration, 100 * int(pikeman.m_groups.at(2).m_frames.size()));

    // The tile sheet is one group per tile.
    const Gui::Sprite grass      = loadSprite(resources / "sod_res.zrmod/Terrains/grastl.zrsprite.json");
    const Gui::Sprite grassPlain = plainConversion("grastl.def", tmp.path());
    ASSERT_EQ(grassPlain.m_groups.size(), 1u);
    const size_t tiles = grassPlain.m_groups.begin()->second.m_frames.size();
    ASSERT_EQ(grass.m_groups.size(), tiles);
    for (const auto& [id, group] : grass.m_groups)
        EXPECT_EQ(group.m_frames.size(), 1u) << id;

    // A GUI program over sod_base finds both by the ids its records name.
    fixture.writeIni({{"global/databaseIdList", "sod_base"}});
    Gui::Application& app = fixture.start({Gui::Application::Option::GraphicsLibrary});
    ASSERT_TRUE(app.load());
    const Gui::IGraphicsLibrary* graphics = app.getGraphicsLibrary();
    const Core::IGameDatabase*   database = app.getGameDatabase();

    const auto* unit = database->units()->find("sod.unit.pikeman");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->pres.spriteBattle, "cpkman");
    const auto battle = graphics->getObjectAnimation(unit->pres.spriteBattle)->get();
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->getGroupsIds().size(), int(pikeman.m_groups.size()));

    const auto* terrain = database->terrains()->find("sod.terrain.grass");
    ASSERT_NE(terrain, nullptr);
    const auto tileSheet = graphics->getObjectAnimation(terrain->pres.defFile)->get();
    ASSERT_NE(tileSheet, nullptr);
    EXPECT_EQ(tileSheet->getGroupsCount(), int(tiles));
    // A tile as the map view asks for it: its view is the group.
    const QPixmap tile = graphics->getPixmapByKey({terrain->pres.defFile, terrain->pres.centerTilesOffset, 0})->get();
    EXPECT_EQ(tile.size(), QSize(32, 32));
}

TEST(ImportedPictures, TheLaunchersResourceConverterImportsTheFoundInstallationForTheOtherPrograms)
{
    AppDataFolder  appData;
    TempDir        tmp;
    const fs::path game = makeInstallation(tmp / "game");
    EnvOverride    root("ZAROVIA_HEROES_ROOT", game.string());

    LauncherWindow window(QString::fromStdString(fs::path(ZR_CLASSIC_IMPORTER).parent_path().string()));
    window.show();
    auto* notice = window.findChild<QLabel*>("labelNoImport");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    window.findChild<QPushButton*>("pushButtonConverter")->click();
    auto* dialog = window.findChild<QDialog*>("ImportDialog");
    ASSERT_NE(dialog, nullptr);
    auto* status = dialog->findChild<QLabel*>("labelStatus");
    // Five sprites are not the game's pictures, and the status says so.
    ASSERT_TRUE(spinUntil([&] { return status->text().contains("\nFinished, but"); }, 120000)) << status->text().toStdString();
    const std::string log = dialog->findChild<QPlainTextEdit*>("textLog")->toPlainText().toStdString();
    EXPECT_THAT(log, HasSubstr("SoD detected:1"));
    EXPECT_THAT(log, HasSubstr("HotA detected:1"));
    EXPECT_THAT(log, ::testing::Not(HasSubstr(" / "))); // progress stays in the status line
    // The importer's own log stays in its log file.
    EXPECT_THAT(log, ::testing::Not(HasSubstr("resulting order")));
    EXPECT_THAT(log, ::testing::Not(::testing::ContainsRegex("NOTIC \\[")));
    EXPECT_EQ(dialog->findChild<QPushButton*>("pushButtonStop")->text(), "Close");

    EXPECT_TRUE(fs::exists(appData.folder() / "Resources/sod_res.zrmod/Units/Battle/cpkman.zrsprite.json"));
    EXPECT_TRUE(fs::is_directory(appData.folder() / "Archives/h3sprite_lod"));
    // The notice stays after the converter's window closes.
    dialog->findChild<QPushButton*>("pushButtonStop")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(notice->isVisible());
}

// A folder without an installation is a failure with the importer's reason, and nothing is written.
TEST(ImportedPictures, TheLaunchersResourceConverterShowsAFolderWithoutAnInstallationAsAFailure)
{
    AppDataFolder appData;
    TempDir       tmp;
    fs::create_directories(tmp / "game/Data");
    EnvOverride root("ZAROVIA_HEROES_ROOT", (tmp / "game").string());

    LauncherWindow window(QString::fromStdString(fs::path(ZR_CLASSIC_IMPORTER).parent_path().string()));
    window.show();
    window.findChild<QPushButton*>("pushButtonConverter")->click();
    auto* dialog = window.findChild<QDialog*>("ImportDialog");
    ASSERT_NE(dialog, nullptr);
    auto* button = dialog->findChild<QPushButton*>("pushButtonStop");
    ASSERT_TRUE(spinUntil([&] { return button->text() == "Close"; }, 120000));
    const std::string status = dialog->findChild<QLabel*>("labelStatus")->text().toStdString();
    EXPECT_THAT(status,
        HasSubstr("\nThe converter failed (exit code 1): No installation of the legacy game in '" + (tmp / "game").string()
            + "': looked for"));
    EXPECT_THAT(status, ::testing::Not(HasSubstr("Finished")));
    EXPECT_FALSE(fs::exists(appData.folder() / "Resources"));
    EXPECT_FALSE(fs::exists(appData.folder() / "Archives"));
    button->click();
    EXPECT_TRUE(window.findChild<QLabel*>("labelNoImport")->isVisible());
}
