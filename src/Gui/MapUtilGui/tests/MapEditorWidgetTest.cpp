/*
 * Drives a whole MapEditorWidget over generated maps and checks what its child widgets, view
 * settings, log lines and written files show. The map files are made once per process and shared,
 * while each test has its own EditorRig with its own services and editor. Tests reach the inner
 * widgets by type, text or first row, act on them, and read the result back through the editor.
 * The editor reads its settings document when built and writes it when destroyed, so the order of
 * those two steps matters in the settings test.
 */
#include "MapEditorWidget.hpp"
#include "MapSideWidgets.hpp"
#include "SpriteMap.hpp"
#include "SpriteMapBuilder.hpp"
#include "ViewSettings.hpp"

#include "GuiTestServices.hpp"
#include "QtTestUtils.hpp"
#include "ShippedTemplate.hpp"
#include "TestUtils.hpp"

#include "Model/ZRMap.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsItem>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>
#include <string>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

// Maps generated once per process from a shipped template on sod_base: one level (native and h3m)
// and two levels (native).
struct GeneratedMaps {
    // The maps are copied into dir because both runs are local and end with this constructor. Only
    // the first run passes true to generate, and only its h3m file is copied.
    GeneratedMaps()
    {
        ShippedTemplateRun surface(shippedTemplate("2sm2a"), 72);
        surface.generate(7, true);
        std::filesystem::copy_file(surface.mapPath, oneLevel);
        std::filesystem::copy_file(surface.h3mPath, legacy);
        ShippedTemplateRun both(shippedTemplateAtDepth("2sm2a", 2), 72);
        both.generate(7);
        std::filesystem::copy_file(both.mapPath, twoLevels);
    }

    // Must stay the first member: the paths below are initialized from it, and members are
    // initialized in the order of their declaration.
    TempDir               dir;
    std::filesystem::path oneLevel  = dir / "one.json";
    std::filesystem::path legacy    = dir / "one.h3m";
    std::filesystem::path twoLevels = dir / "two.json";
};

// Built on the first call and kept until the process ends, so only the first test to ask pays for
// the generation. The three files are shared: a test may add files to dir under other names, but
// must not change these or create absent.json, which tests use as a missing file.
const GeneratedMaps& generatedMaps()
{
    static const GeneratedMaps maps;
    return maps;
}

// One editor with everything it points to. Passing false leaves editor null until make(), for
// tests that prepare the settings document first; the helpers that look into the editor need it
// built.
struct EditorRig {
    explicit EditorRig(bool build = true)
    {
        if (build)
            make();
    }

    // The assignment destroys an old editor only after the new one is built. A test that wants the
    // new editor to read what the old one wrote must therefore reset editor first.
    void make()
    {
        editor = std::make_unique<MapEditorWidget>(
            content.container.get(), &rngFactory, services.graphics.get(), nullptr, &services.settings, nullptr);
    }

    // Finds a box by its exact label and returns null if there is none, so a changed label shows
    // up here as a null pointer.
    QCheckBox* box(const QString& text) const
    {
        for (QCheckBox* check : editor->findChildren<QCheckBox*>())
            if (check->text() == text)
                return check;
        return nullptr;
    }

    // The visible sprite-map items of the scene.
    int visibleItems() const
    {
        // items() lists hidden items too, so visibility has to be tested for each one. The tests
        // expect 0 before a load and 1 after it, for maps of one and of two levels alike.
        int count = 0;
        for (QGraphicsItem* item : editor->findChild<QGraphicsView*>()->scene()->items())
            count += item->isVisible() ? 1 : 0;
        return count;
    }

    // With overlays false, the items drawn over an object to show what it holds are not counted.
    size_t itemCount(bool overlays = true) const
    {
        size_t count = 0;
        for (const SpriteMap::Plane& plane : editor->spriteMap().m_planes)
            for (const auto& [priority, rows] : plane.m_items)
                for (const auto& [y, subs] : rows)
                    for (const auto& [sub, columns] : subs)
                        for (const auto& [x, items] : columns)
                            for (const SpriteMap::Item& item : items)
                                count += overlays || !item.m_overlayOnly;
        // Adds a bool: with overlays true each item counts 1, otherwise only an item without
        // m_overlayOnly does.
        return count;
    }

    // The path comes from the same settings object the editor is given, so a test can write the
    // document before make() and read it after the editor is gone.
    std::filesystem::path document() const { return services.settings.jsonSettingsPath("mapEditor"); }

    ContentDatabases                 content;
    Core::RandomGeneratorFactory     rngFactory;
    GuiTestServices                  services;
    // Declared last so that it is destroyed first: the editor holds pointers to the members above
    // and still uses the settings in its destructor.
    std::unique_ptr<MapEditorWidget> editor;
};

}

// The order of the loads matters: a good one sets the state that the failing ones must leave
// alone, then the legacy form and a strict build follow.
TEST(MapEditorWidget, LoadsNativeAndLegacyMapsAndKeepsTheShownMapWhenALoadFails)
{
    const GeneratedMaps& maps = generatedMaps();
    EditorRig            rig;
    LogCapture           log;
    EXPECT_EQ(rig.visibleItems(), 0);

    // The second argument asks for a strict build, the third for a silent load that logs its error
    // instead of opening a box.
    ASSERT_TRUE(rig.editor->load(maps.oneLevel.string(), false, true));
    const SpriteMap& sprites = rig.editor->spriteMap();
    EXPECT_EQ(sprites.m_width, 72);
    EXPECT_EQ(sprites.m_depth, 1);
    EXPECT_FALSE(rig.editor->map().m_objects.m_banks.empty());
    // Kept to compare after the failed loads. The map has 72 * 72 = 5184 tiles, and more items
    // than that means that something stands on the terrain.
    const size_t items = rig.itemCount();
    EXPECT_GT(items, size_t(72 * 72));
    EXPECT_EQ(rig.visibleItems(), 1);

    // The generation layers of the objects, sorted, after the box's first row.
    auto* genLayers = rig.editor->findChildren<QComboBox*>().back();
    ASSERT_EQ(genLayers->itemText(0), "-- select gen layer --");
    // The set gives sorted names without duplicates and the vector gives them an index. Row 0 of
    // the box is the prompt, so layers[i] belongs in row i + 1.
    const std::set<std::string>    found = generationLayers(rig.editor->map());
    const std::vector<std::string> layers(found.begin(), found.end());
    ASSERT_FALSE(layers.empty());
    ASSERT_EQ(genLayers->count(), int(layers.size()) + 1);
    for (size_t i = 0; i < layers.size(); ++i)
        EXPECT_EQ(genLayers->itemData(int(i) + 1).toString().toStdString(), layers[i]);
    genLayers->setCurrentIndex(1);
    EXPECT_EQ(rig.editor->viewSettings().m_paintSettings.m_genLayerFilter, layers[0]);

    // The extension test is exact: ".H3M" is read as native JSON and fails; so does a broken file.
    // The shown map stays.
    const std::filesystem::path upper = maps.dir / "copy.H3M";
    // The directory lives as long as the process, so without overwrite_existing a repeated run of
    // this test would throw on the copy left by the first.
    std::filesystem::copy_file(maps.legacy, upper, std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path broken = maps.dir / "broken.json";
    Kestrum::writeFileFromBuffer(broken, "{\"tileMap\": ");
    // Three ways to fail: h3m bytes read as JSON, JSON cut off in the middle, and a file that does
    // not exist.
    for (const auto& path : {upper, broken, maps.dir / "absent.json"}) {
        // Cleared in each round so that the check below can not pass on a line left by the round
        // before.
        log.clear();
        EXPECT_FALSE(rig.editor->load(path.string(), false, true)) << path;
        EXPECT_FALSE(log.upTo(3).empty()) << path; // the load's error (and the JSON reader's own)
        EXPECT_EQ(rig.editor->spriteMap().m_width, 72);
        EXPECT_EQ(rig.itemCount(), items);
        EXPECT_EQ(rig.visibleItems(), 1);
    }

    // A load that is not silent shows the error in a box instead.
    QString title;
    {
        // The box is modal and would hold up the test, so the handler notes its title and rejects
        // it. It must exist before load is called, as load returns only once the box is closed.
        ModalDialogHandler handler([&](QDialog* dialog) {
            title = dialog->windowTitle();
            dialog->reject();
        });
        EXPECT_FALSE(rig.editor->load(broken.string(), false, false));
    }
    EXPECT_EQ(title, "Error occured");

    ASSERT_TRUE(rig.editor->load(maps.legacy.string(), false, true));
    EXPECT_EQ(rig.editor->spriteMap().m_width, 72);
    EXPECT_GT(rig.itemCount(), size_t(72 * 72));

    // Strict builds refuse the missing sprites of the test pack.
    log.clear();
    // The same file loaded at the top of this test, so only the strict flag can make it fail.
    EXPECT_FALSE(rig.editor->load(maps.oneLevel.string(), true, true));
    ASSERT_EQ(log.upTo(3).size(), 1u);
    EXPECT_NE(log.upTo(3)[0].text.find("Some sprites are missing"), std::string::npos);
}

// One editor goes through several loads, so the state left by one map is there when the next
// arrives.
TEST(MapEditorWidget, UndergroundBoxChoosesTheLevelAndANewMapShowsTheSurface)
{
    const GeneratedMaps& maps = generatedMaps();
    EditorRig            rig;
    QCheckBox*           underground = rig.box("Underground");
    ASSERT_NE(underground, nullptr);
    auto* minimap = rig.editor->findChild<MiniMapWidget*>();
    ASSERT_NE(minimap, nullptr);
    EXPECT_FALSE(underground->isEnabled()); // no map yet

    // Each load shows the surface with the box unticked; the box is off on a map of one level,
    // and a tick on it changes nothing there.
    struct Step {
        const std::filesystem::path* map;
        bool                         twoLevels;
    };
    // Each round ends with a click, so after the first one the next load starts underground. The
    // second load must untick the box for a map that also has two levels, the third must leave a
    // level that its map does not have, and the fourth must enable the box again.
    for (const Step& step :
        {Step{&maps.twoLevels, true}, Step{&maps.twoLevels, true}, Step{&maps.oneLevel, false}, Step{&maps.twoLevels, true}}) {
        const std::string name = step.map->filename().string();
        ASSERT_TRUE(rig.editor->load(step.map->string(), false, true)) << name;
        EXPECT_EQ(rig.editor->spriteMap().m_depth, step.twoLevels ? 2 : 1) << name;
        EXPECT_FALSE(underground->isChecked()) << name;
        EXPECT_EQ(underground->isEnabled(), step.twoLevels) << name;
        EXPECT_EQ(underground->toolTip().toStdString(), step.twoLevels ? "" : "This map has one level") << name;
        EXPECT_EQ(rig.editor->currentDepth(), 0) << name;
        EXPECT_EQ(minimap->depth(), 0) << name;
        EXPECT_EQ(rig.visibleItems(), 1) << name;
        // click() does nothing on a disabled button, so on the one-level map every value below
        // stays as it was after the load.
        underground->click();
        EXPECT_EQ(underground->isChecked(), step.twoLevels) << name;
        EXPECT_EQ(rig.editor->currentDepth(), step.twoLevels ? 1 : 0) << name;
        EXPECT_EQ(minimap->depth(), step.twoLevels ? 1 : 0) << name;
        EXPECT_EQ(rig.visibleItems(), 1) << name;
    }

    // The filter boxes copy their category into the paint settings.
    auto boxes = rig.editor->findChildren<QComboBox*>();
    boxes.removeAll(nullptr);
    QComboBox* layerBox = nullptr;
    QComboBox* attrBox  = nullptr;
    // The boxes are told apart by the prompt in their first row; a box with another prompt leaves
    // its pointer null and fails the check below.
    for (QComboBox* box : boxes) {
        if (box->itemText(0) == "- select layer filter -")
            layerBox = box;
        if (box->itemText(0) == "- select attr filter -")
            attrBox = box;
    }
    ASSERT_TRUE(layerBox && attrBox);
    EXPECT_EQ(layerBox->count(), 21);
    EXPECT_EQ(layerBox->itemText(20), "Any pickable");
    EXPECT_EQ(attrBox->count(), 20);
    // One row can stand for several values: row 20 sets three layers at once, and row 16 of the
    // other box three attributes. Row 0 is the prompt and empties the set, which means no filter.
    layerBox->setCurrentIndex(20);
    EXPECT_EQ(rig.editor->viewSettings().m_paintSettings.m_layerFilter, (std::set<int>{4, 5, 10}));
    attrBox->setCurrentIndex(16);
    EXPECT_EQ(rig.editor->viewSettings().m_paintSettings.m_attrFilter, (std::set<int>{1, 2, 3}));
    layerBox->setCurrentIndex(0);
    EXPECT_TRUE(rig.editor->viewSettings().m_paintSettings.m_layerFilter.empty());
}

// A click anywhere on a town selects it; the window keeps its size however full the inspector gets,
// and it fits the screen (a 1366 x 768 one too, with room for its frame).
TEST(MapEditorWidget, AClickOnAFootprintShowsItsObjectAndTheWindowKeepsItsSize)
{
    const GeneratedMaps& maps = generatedMaps();
    EditorRig            rig;
    ASSERT_TRUE(rig.editor->load(maps.oneLevel.string(), false, true));
    rig.editor->show();
    // The size is read only after the window is exposed, when the layout has given it its real
    // size; a size read earlier could differ for reasons other than the inspector.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.editor.get()));
    const QSize shown     = rig.editor->size();
    const QRect available = rig.editor->screen()->availableGeometry();
    EXPECT_LE(shown.height(), available.height());
    // Leaves 1350 x 720. boundedTo takes the smaller value of each side, so the hint equals its
    // bounded form only if both sides fit: a hint of 1400 x 700 would become 1350 x 700 and fail.
    const QSize laptop(1366 - 16, 768 - 48);
    EXPECT_EQ(rig.editor->minimumSizeHint().boundedTo(laptop), rig.editor->minimumSizeHint());

    // A blocked cell of a town other than the town's own tile.
    const SpriteMap::Item* town = nullptr;
    for (const auto& [priority, rows] : rig.editor->spriteMap().m_planes[0].m_items)
        for (const auto& [y, subs] : rows)
            for (const auto& [sub, columns] : subs)
                for (const auto& [x, items] : columns)
                    for (const SpriteMap::Item& item : items)
                        if (!town && item.m_layer == SpriteMap::Town)
                            town = &item;
    ASSERT_NE(town, nullptr);
    // Skips the offset (0, 0), the town's own tile, because a click there would not show that the
    // rest of the footprint selects the town too.
    const auto offset = std::find_if(
        town->m_mask.blocked.begin(), town->m_mask.blocked.end(), [](const auto& cell) { return cell.x != 0 || cell.y != 0; });
    ASSERT_NE(offset, town->m_mask.blocked.end());
    const int     tile = rig.editor->viewSettings().m_paintSettings.m_tileSize;
    // Adding 0.5 aims at the middle of the cell, away from its borders. With m_x 10, an offset of
    // 1 and tiles of 32 the x is 11.5 * 32 = 368.
    const QPointF cell((town->m_x + offset->x + 0.5) * tile, (town->m_y + offset->y + 0.5) * tile);

    auto* view      = rig.editor->findChild<QGraphicsView*>();
    auto* inspector = rig.editor->findChild<InspectorWidget*>();
    ASSERT_TRUE(view && inspector);
    // Scrolling comes first: mapFromScene depends on the scroll position, and the click must land
    // inside the viewport.
    view->centerOn(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(cell));
    QStringList titles;
    for (auto* label : inspector->findChildren<QLabel*>())
        titles << label->text();
    EXPECT_TRUE(titles.contains("Town")) << titles.join(",").toStdString();
    // Layout changes caused by the new inspector contents are posted as events, so they have to
    // run before the size is compared, or growth would go unseen.
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.editor->size(), shown);
}

// The inspector shows a cell of the map it was clicked on: a load empties it.
TEST(MapEditorWidget, ALoadEmptiesTheInspector)
{
    const GeneratedMaps& maps = generatedMaps();
    EditorRig            rig;
    ASSERT_TRUE(rig.editor->load(maps.twoLevels.string(), false, true));
    rig.editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.editor.get()));
    auto* view      = rig.editor->findChild<QGraphicsView*>();
    auto* inspector = rig.editor->findChild<InspectorWidget*>();
    ASSERT_TRUE(view && inspector);
    const int tile  = rig.editor->viewSettings().m_paintSettings.m_tileSize;
    // Clicks the middle of tile (5, 6), at scene point (176, 208) for tiles of 32. The tile size
    // is read once, so the lambda expects it to stay the same over the loads.
    auto      click = [&] {
        const QPointF cell(5.5 * tile, 6.5 * tile);
        view->centerOn(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(cell));
    };
    // Collects the inspector's line edits in child order. The first one holds the position, and an
    // empty list means that no cell is shown.
    auto values = [&] {
        QStringList texts;
        for (auto* edit : inspector->findChildren<QLineEdit*>())
            texts << edit->text();
        return texts;
    };

    click();
    ASSERT_FALSE(values().isEmpty());
    EXPECT_EQ(values().front(), "(5, 6, 0)");
    // Each round starts with a cell shown, left by the click before it. The list must be empty
    // right after the load and filled by a new click, which shows that the inspector still works;
    // the level is 0 each time because a load returns to the surface.
    for (const auto& path : {maps.oneLevel, maps.legacy, maps.twoLevels}) {
        ASSERT_TRUE(rig.editor->load(path.string(), false, true)) << path;
        EXPECT_TRUE(values().isEmpty()) << path << ": " << values().join(",").toStdString();
        click();
        ASSERT_FALSE(values().isEmpty()) << path;
        EXPECT_EQ(values().front(), "(5, 6, 0)") << path;
    }

    // A load that fails keeps the map, and the inspector with it.
    const QStringList shown = values();
    LogCapture        log;
    EXPECT_FALSE(rig.editor->load((maps.dir / "absent.json").string(), false, true));
    EXPECT_EQ(values(), shown);
}

// Counts taken from the first load are compared after each saved form is loaded back.
TEST(MapEditorWidget, SavesBothFormsThatLoadAgain)
{
    const GeneratedMaps& maps = generatedMaps();
    EditorRig            rig;
    ASSERT_TRUE(rig.editor->load(maps.oneLevel.string(), false, true));
    const ZRMap& map   = rig.editor->map();
    // Taken before the loads below replace the editor's map. items and drawn differ by the
    // overlay-only items, which an h3m does not bring back.
    const size_t banks = map.m_objects.m_banks.size();
    const size_t towns = map.m_towns.size();
    const size_t items = rig.itemCount();
    const size_t drawn = rig.itemCount(false);
    TempDir      folder;
    // The last argument chooses the form: false writes the native JSON, true the h3m.
    rig.editor->save((folder / "saved.json").string(), false);
    rig.editor->save((folder / "saved.h3m").string(), true);
    for (const char* name : {"saved.json", "saved.h3m"}) {
        ASSERT_TRUE(rig.editor->load((folder / name).string(), false, true)) << name;
        EXPECT_EQ(rig.editor->map().m_objects.m_banks.size(), banks) << name;
        EXPECT_EQ(rig.editor->map().m_towns.size(), towns) << name;
        // An h3m keeps no bank's contents (the game draws them), so their overlays are not there.
        EXPECT_EQ(rig.itemCount(std::string(name) == "saved.json"), std::string(name) == "saved.json" ? items : drawn) << name;
    }

    // A loaded map saved again is the same file: its roads and rivers are stored once.
    ASSERT_TRUE(rig.editor->load((folder / "saved.json").string(), false, true));
    rig.editor->save((folder / "again.json").string(), false);
    EXPECT_EQ(Kestrum::readFileIntoBuffer(folder / "again.json"), Kestrum::readFileIntoBuffer(folder / "saved.json"));

    // A save that fails shows the error and writes nothing.
    int boxes = 0;
    {
        ModalDialogHandler handler([&](QDialog* dialog) {
            boxes += dialog->windowTitle() == "Error occured" ? 1 : 0;
            dialog->reject();
        });
        // The folder does not exist and save must not create it, so the write fails and exactly
        // one error box opens.
        rig.editor->save((folder / "absent" / "saved.json").string(), false);
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "absent"));
}

TEST(MapEditorWidget, ScreenshotsWriteTheLevelsAndMinimapsAndFailOnAWriteError)
{
    const GeneratedMaps& maps = generatedMaps();
    EditorRig            rig;
    LogCapture           log;
    TempDir              out;

    // The same task is changed and used again further down, so a field that is not set anew keeps
    // its value from here.
    MapEditorWidget::ScreenshotTask task;
    task.m_inputPath             = maps.twoLevels.string();
    task.m_outputSurface         = (out / "surface.png").string();
    task.m_outputUnderground     = (out / "underground.png").string();
    task.m_outputMiniSurface     = (out / "mini.png").string();
    task.m_outputMiniUnderground = (out / "miniUnder.png").string();
    task.m_minimapSize           = 50;
    // Halving stops at the first width within the limit: 2304, 1152 and 576 are above 500, so the
    // image ends at 288. The minimaps take their size from m_minimapSize alone.
    task.m_maxSize               = 500; // 72 x 32 = 2304 pixels, halved three times
    ASSERT_TRUE(rig.editor->saveScreenshots(task));
    for (const char* name : {"surface.png", "underground.png"})
        EXPECT_EQ(QImage(QString::fromStdString((out / name).string())).size(), QSize(288, 288)) << name;
    for (const char* name : {"mini.png", "miniUnder.png"})
        EXPECT_EQ(QImage(QString::fromStdString((out / name).string())).size(), QSize(50, 50)) << name;
    // The minimap draws the terrain colours: no transparent pixel on a map full of terrain.
    EXPECT_EQ(QImage(QString::fromStdString((out / "mini.png").string())).pixelColor(25, 25).alpha(), 255);
    EXPECT_TRUE(log.contains(5, "Saving map to: " + task.m_outputUnderground));

    // A one-level map writes the surface images only; a test run writes nothing.
    TempDir second;
    task.m_inputPath             = maps.oneLevel.string();
    task.m_outputSurface         = (second / "surface.png").string();
    task.m_outputUnderground     = (second / "underground.png").string();
    task.m_outputMiniSurface     = (second / "mini.png").string();
    task.m_outputMiniUnderground = (second / "miniUnder.png").string();
    // Above the full width of 2304, so the image is not halved. Both underground paths are set
    // although the map has no such level: they are skipped and the call still succeeds.
    task.m_maxSize               = 32000;
    ASSERT_TRUE(rig.editor->saveScreenshots(task));
    EXPECT_EQ(QImage(QString::fromStdString(task.m_outputSurface)).size(), QSize(72 * 32, 72 * 32));
    EXPECT_FALSE(std::filesystem::exists(task.m_outputUnderground));
    EXPECT_FALSE(std::filesystem::exists(task.m_outputMiniUnderground));
    TempDir                         third;
    // A copy, so that task stays unchanged as the base of the failing cases below.
    MapEditorWidget::ScreenshotTask testOnly = task;
    testOnly.m_testOnly                      = true;
    testOnly.m_outputSurface                 = (third / "surface.png").string();
    EXPECT_TRUE(rig.editor->saveScreenshots(testOnly));
    EXPECT_TRUE(std::filesystem::is_empty(third.path()));

    // Failures: an image that can not be written, a map that does not load, a largest width
    // below 1 (refused before anything is loaded).
    MapEditorWidget::ScreenshotTask failing = task;
    failing.m_outputSurface                 = (third / "absent" / "surface.png").string();
    EXPECT_FALSE(rig.editor->saveScreenshots(failing));
    // Starts again from task, so each case has a single wrong field and can fail for no other
    // reason.
    failing             = task;
    failing.m_inputPath = (third / "absent.json").string();
    EXPECT_FALSE(rig.editor->saveScreenshots(failing));
    for (int maxSize : {0, -5}) {
        failing           = task;
        failing.m_maxSize = maxSize;
        // Earlier calls logged their loads, so the log is cleared to make a missing "Loading "
        // line prove that this call stopped before loading.
        log.clear();
        EXPECT_FALSE(rig.editor->saveScreenshots(failing));
        EXPECT_FALSE(log.contains(5, "Loading "));
    }

    // A minimap size of 0 matters only where a minimap is saved.
    TempDir                         fourth;
    // A fresh task without minimap paths, so its size of 0 passes in a real run and in a test run.
    // Once a minimap path is set the same size is refused, with a log line and no file.
    MapEditorWidget::ScreenshotTask noMinimap;
    noMinimap.m_inputPath     = maps.oneLevel.string();
    noMinimap.m_outputSurface = (fourth / "surface.png").string();
    noMinimap.m_minimapSize   = 0;
    EXPECT_TRUE(rig.editor->saveScreenshots(noMinimap));
    EXPECT_TRUE(std::filesystem::exists(noMinimap.m_outputSurface));
    noMinimap.m_testOnly = true;
    EXPECT_TRUE(rig.editor->saveScreenshots(noMinimap));
    noMinimap.m_testOnly          = false;
    noMinimap.m_outputMiniSurface = (fourth / "mini.png").string();
    log.clear();
    EXPECT_FALSE(rig.editor->saveScreenshots(noMinimap));
    EXPECT_TRUE(log.contains(3, "Can not make a minimap of 0 pixels"));
    EXPECT_FALSE(std::filesystem::exists(noMinimap.m_outputMiniSurface));
}

TEST(MapEditorWidget, ImagesAreHalvedUntilTheyFit)
{
    // A size, the largest width allowed and the size expected after the halvings.
    struct Case {
        QSize size;
        int   maxWidth;
        QSize expected;
    };
    // 100000 goes to 50000, still above 32000, and then to 25000, while a width equal to the limit
    // is left alone. 5 x 3 goes to 3 x 2, 2 x 1 and 1 x 1. Limits of 0 and -7 can never be met,
    // because 1 halves and rounds to 1 again, so the halving has to end at 1 x 1 by itself.
    const Case cases[] = {
        {{100000, 100000}, 32000, {25000, 25000}},
        {{32000, 10}, 32000, {32000, 10}},
        {{1152, 577}, 500, {288, 145}}, // 576 x 289, then 288 x 145 (each side rounded)
        {{5, 3}, 1, {1, 1}},
        {{5, 3}, 0, {1, 1}},
        {{5, 3}, -7, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapEditorWidget::halvedToFit(c.size, c.maxWidth), c.expected) << c.size.width() << " " << c.maxWidth;
}

// Three stages: no document, a document with odd but readable values, and documents that can not
// be used.
TEST(MapEditorWidget, SettingsDocumentIsReadAtConstructionAndWrittenAtDestruction)
{
    EditorRig rig(false);
    rig.make();
    EXPECT_FALSE(rig.editor->viewSettings().m_inspectByHover);
    EXPECT_TRUE(rig.editor->viewSettings().m_paintSettings.m_grid);
    rig.editor.reset();
    // The expected text is parsed and written by the same JSON functions, so the comparison does
    // not depend on spacing. With nothing changed both nested maps are empty and inspectByHover is
    // absent.
    EXPECT_EQ(Kestrum::readFileIntoBuffer(rig.document()),
        Kestrum::writeJsonToBuffer(Kestrum::readJsonFromBuffer(R"({"paintSettings": {}, "renderSettings": {}})"), true));

    // Values are converted and not refused: "yes" becomes false although the default is true, and
    // 75.9 loses its fraction instead of rounding to 76.
    Kestrum::writeFileFromBuffer(rig.document(), R"({"paintSettings": {"grid": "yes", "viewScalePercent": 75.9}})");
    rig.make();
    EXPECT_FALSE(rig.editor->viewSettings().m_paintSettings.m_grid);
    EXPECT_EQ(rig.editor->viewSettings().m_paintSettings.m_viewScalePercent, 75);
    EXPECT_FALSE(rig.box("Show grid")->isChecked());
    // A real click, so the value has to travel from the check box into the settings and from there
    // into the document.
    rig.box("Inspect by hover")->click();
    rig.editor.reset();
    // All three values differ from their defaults of true, 100 and false, which is why they are in
    // the document at all.
    const Kestrum::PropertyTree saved = Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(rig.document()));
    EXPECT_EQ(saved["paintSettings"]["grid"].getScalar().toBool(), false);
    EXPECT_EQ(saved["paintSettings"]["viewScalePercent"].getScalar().toInt(), 75);
    EXPECT_EQ(saved["inspectByHover"].getScalar().toBool(), true);

    // A malformed document gives the defaults and one log line naming it (besides the JSON
    // reader's own line on a document that does not parse).
    for (const char* text : {"{\"paintSettings\": ", R"({"paintSettings": 5, "inspectByHover": true})", "[1, 2]"}) {
        Kestrum::writeFileFromBuffer(rig.document(), text);
        // Created before make() because the document is read, and its error logged, while the
        // editor is being built.
        LogCapture log;
        rig.make();
        int named = 0;
        for (const LogLine& line : log.upTo(4))
            named += line.text.find("\"mapEditor\"") != std::string::npos ? 1 : 0;
        EXPECT_EQ(named, 1) << text;
        EXPECT_FALSE(rig.editor->viewSettings().m_inspectByHover) << text;
        EXPECT_TRUE(rig.editor->viewSettings().m_paintSettings.m_grid) << text;
        EXPECT_EQ(rig.editor->viewSettings().m_paintSettings.m_viewScalePercent, 100) << text;
        // The destructor writes the document, so the editor has to go before the next round puts
        // its own text there.
        rig.editor.reset();
    }
}
