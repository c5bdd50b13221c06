/*
 * Implements a main window that shows a map, lets the user inspect and filter it, and converts it
 * between two file formats. A loaded file becomes a map model, from which a sprite map is built;
 * one scene item for each level then draws that sprite map. The items, the minimap and the
 * inspector hold pointers into the window's private state, so sprite map and settings are replaced
 * in place and the scene is emptied before the sprite map changes. Changes to paint settings need
 * only a repaint, while render settings take effect when the sprite map is built again. The same
 * state also serves a path without dialogs that renders each level straight into image files.
 */
#include "MapEditorWidget.hpp"

#include "MapScene.hpp"
#include "MapSideWidgets.hpp"
#include "SpriteMap.hpp"
#include "SpriteMapBuilder.hpp"
#include "SpriteMapPainter.hpp"
#include "ViewSettings.hpp"
#include "ViewSettingsWidget.hpp"

#include "IAppSettings.hpp"
#include "ImageFile.hpp"
#include "TickTimer.hpp"

#include "Converter/MapConverter.hpp"
#include "Model/ZRMap.hpp"

#include "Logger.hpp"
#include "PropertyTree.hpp"

#include <QtCore/QCoreApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QVBoxLayout>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Zarovia {

namespace {

// Names the settings document for both reading and writing, so the two must keep using the same
// constant.
const char* const s_settingsName = "mapEditor";

// Lets the free functions and lambdas here look up strings under the class's translation context.
QString text(const char* source)
{
    return QCoreApplication::translate("MapEditorWidget", source);
}

// Paths travel through this code as UTF-8 in std::string. Going through u8string makes the path
// constructor decode them as UTF-8; a plain std::string would be read in the platform's narrow
// encoding, which on Windows can garble names outside ASCII.
std::filesystem::path utf8Path(const std::string& path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// An earlier image at the path stays whole when the write fails.
void saveImage(const QImage& image, const std::string& path, const char* what)
{
    // Whatever the writer reports is replaced by a message that says which image failed and where
    // it was to go, as the caller only logs the text.
    try {
        Gui::writeImageFile(image, utf8Path(path));
    } catch (const std::exception&) {
        throw std::runtime_error(std::string("Failed to save the ") + what + " image to: " + path);
    }
}

QString qtPath(const std::string& path)
{
    return QString::fromUtf8(path.data(), static_cast<int>(path.size()));
}

// The size bounded by the screen's free area, less room for the window's frame.
QSize fittedToScreen(const QScreen* screen, QSize size)
{
    // With no screen known the wished size is kept. Otherwise each side is limited on its own:
    // 1000 x 800 on a free area of 1024 x 768 is held against 1008 x 720 and gives 1000 x 720.
    if (!screen)
        return size;
    const QSize frame(16, 48);
    return size.boundedTo(screen->availableGeometry().size() - frame);
}

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The filter box: its first row stands for entry 0 (no filter); the other rows name their entries.
template<class Namer>
QComboBox* filterBox(const QString& first, const std::vector<SpriteMap::FilterCategory>& categories, Namer&& nameOf)
{
    // Created without a parent; the constructor puts it into a layout of the central widget, which
    // then owns it.
    auto* box = new QComboBox;
    box->addItem(first);
    // Each category gets exactly one row, even one that ends up with a blank name, because the
    // change handlers use the row number as the index into the same category list.
    for (size_t i = 1; i < categories.size(); ++i) {
        const SpriteMap::FilterCategory& category = categories[i];
        QString                          name     = QString::fromStdString(category.m_name);
        // A category without a name of its own borrows the name of its first value.
        if (name.isEmpty() && !category.m_values.empty())
            name = nameOf(*category.m_values.begin());
        box->addItem(name);
    }
    return box;
}

}

// The window's state. Its address stays the same for the window's life, which the pointers handed
// to widgets and scene items depend on.
struct MapEditorWidget::Impl {
    // These five are borrowed from the caller and never deleted here, so they must stay valid
    // while the window uses them. The application settings may be null; then nothing is loaded or
    // saved.
    const Core::IGameDatabaseContainer*  m_databases      = nullptr;
    const Core::IRandomGeneratorFactory* m_rngFactory     = nullptr;
    const Gui::IGraphicsLibrary*         m_graphics       = nullptr;
    const Gui::LibraryModelsProvider*    m_modelsProvider = nullptr;
    Gui::IAppSettings*                   m_appSettings    = nullptr;

    SceneView*          m_view        = nullptr;
    MapScene*           m_scene       = nullptr;
    ScaleWidget*        m_scale       = nullptr;
    MiniMapWidget*      m_minimap     = nullptr;
    ViewSettingsWidget* m_panel       = nullptr;
    InspectorWidget*    m_inspector   = nullptr;
    QCheckBox*          m_underground = nullptr;
    QComboBox*          m_genLayers   = nullptr;
    Gui::TickTimer*     m_timer       = nullptr;

    // The model as loaded, kept so that it can be saved or drawn again with other render settings.
    ZRMap                       m_map;
    // Read through pointers by the scene items, the minimap and the inspector; assign to it, but
    // do not move it elsewhere.
    SpriteMap                   m_spriteMap;
    ViewSettings                m_settings;
    std::vector<SpriteMapItem*> m_items; // owned by the scene
    // Index of the level on display: 0 for the surface, 1 for the underground.
    int                         m_depth = 0;
};

MapEditorWidget::MapEditorWidget(const Core::IGameDatabaseContainer* databaseContainer,
    const Core::IRandomGeneratorFactory* rngFactory, const Gui::IGraphicsLibrary* graphicsLibrary,
    const Gui::LibraryModelsProvider* modelsProvider, Gui::IAppSettings* appSettings, QWidget* parent)
    : QMainWindow(parent)
    , m_impl(std::make_unique<Impl>())
{
    Impl& d            = *m_impl;
    d.m_databases      = databaseContainer;
    d.m_rngFactory     = rngFactory;
    d.m_graphics       = graphicsLibrary;
    d.m_modelsProvider = modelsProvider;
    d.m_appSettings    = appSettings;
    setCentralWidget(new QWidget);
    // Runs before the widgets exist, so they are created on settings that are already filled in.
    // The panel pointer is still null here, which tells the loader to skip refreshing the
    // interface.
    loadUserSettings();

    // One paint settings object is shared by the scale box, the minimap, the scene, the view and
    // the items, so a change made in one place is seen by the others at their next repaint.
    SpritePaintSettings* paint = &d.m_settings.m_paintSettings;
    d.m_scale                  = new ScaleWidget(paint, this);
    d.m_minimap                = new MiniMapWidget(paint, &d.m_spriteMap, this);
    d.m_panel                  = new ViewSettingsWidget(&d.m_settings, this);
    d.m_inspector              = new InspectorWidget(&d.m_spriteMap, this);
    d.m_underground            = new QCheckBox(text("Underground"), this);
    auto* minimap              = new QCheckBox(text("Minimap"), this);
    auto* display              = new QCheckBox(text("Display settings"), this);
    auto* inspector            = new QCheckBox(text("Inspector"), this);
    for (QCheckBox* box : {minimap, display, inspector})
        box->setChecked(true);
    QComboBox* layers = filterBox(text("- select layer filter -"), SpriteMap::layerCategories(), SpriteMap::layerToString);
    QComboBox* attrs  = filterBox(text("- select attr filter -"), SpriteMap::attrCategories(),
         [](int attr) { return QString::fromStdString(ZRScoreSettings::attrToString(static_cast<Core::ScoreAttr>(attr))); });
    d.m_genLayers     = new QComboBox(this);
    d.m_genLayers->addItem(text("-- select gen layer --"));

    resetUndergroundBox();
    // Listens to clicked and not to toggled: clicked comes from the user alone, so
    // resetUndergroundBox can uncheck the box without starting a level change.
    connect(d.m_underground, &QCheckBox::clicked, this, [this](bool checked) {
        m_impl->m_depth = checked ? 1 : 0;
        showCurrentItem();
    });
    connect(minimap, &QCheckBox::clicked, d.m_minimap, &QWidget::setVisible);
    connect(display, &QCheckBox::clicked, d.m_panel, &QWidget::setVisible);
    connect(inspector, &QCheckBox::clicked, d.m_inspector, &QWidget::setVisible);
    connect(layers, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        const auto& categories                           = SpriteMap::layerCategories();
        // Row 0 selects entry 0, the one without a filter. An index outside the list, such as -1
        // when nothing is selected, gives an empty set.
        m_impl->m_settings.m_paintSettings.m_layerFilter = index >= 0 && static_cast<size_t>(index) < categories.size()
            ? categories[static_cast<size_t>(index)].m_values
            : std::set<int>{};
        updateAll();
    });
    connect(attrs, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        const auto& categories                          = SpriteMap::attrCategories();
        m_impl->m_settings.m_paintSettings.m_attrFilter = index >= 0 && static_cast<size_t>(index) < categories.size()
            ? categories[static_cast<size_t>(index)].m_values
            : std::set<int>{};
        updateAll();
    });
    connect(d.m_genLayers, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // The filter comes from the row's data and not its text. The placeholder row carries no
        // data, so choosing it gives an empty string.
        m_impl->m_settings.m_paintSettings.m_genLayerFilter = utf8(m_impl->m_genLayers->currentData().toString());
        updateAll();
    });

    auto* mainLayout = new QVBoxLayout(centralWidget());
    auto* top        = new QHBoxLayout;
    auto* mainRow    = new QHBoxLayout;
    auto* right      = new QVBoxLayout;
    right->setSpacing(15);
    top->addWidget(d.m_underground);
    top->addWidget(d.m_scale);
    top->addWidget(minimap);
    top->addWidget(display);
    top->addWidget(inspector);
    top->addWidget(layers);
    top->addWidget(attrs);
    top->addWidget(d.m_genLayers);
    top->addStretch();
    mainLayout->addLayout(top, 0);
    mainLayout->addLayout(mainRow, 1);
    d.m_scene = new MapScene(paint, this);
    d.m_view  = new SceneView(paint, this);
    d.m_view->setScene(d.m_scene);
    d.m_view->setMinimumSize(320, 320);
    mainRow->addWidget(d.m_view, 1);
    mainRow->addLayout(right);
    right->addWidget(d.m_minimap);
    right->addWidget(d.m_panel);
    right->addWidget(d.m_inspector, 1);
    right->addStretch();

    connect(d.m_panel, &IEditor::dataChanged, this, [this] { updateAll(); });
    connect(d.m_scale, &ScaleWidget::scaleChanged, d.m_view, &SceneView::applyScale);
    connect(d.m_view, &SceneView::scaleChangeRequested, d.m_scale, &ScaleWidget::stepScale);
    // Both this handler and the one for presses stay connected, and the setting is read at each
    // event. Switching between the two ways of inspecting therefore needs no reconnecting, and
    // just one of them answers at a time.
    connect(d.m_scene, &MapScene::cellHover, this, [this](int x, int y, int depth) {
        if (m_impl->m_settings.m_inspectByHover)
            m_impl->m_inspector->showCell(x, y, depth);
    });
    connect(d.m_scene, &MapScene::cellPress, this, [this](int x, int y, int depth) {
        if (!m_impl->m_settings.m_inspectByHover)
            m_impl->m_inspector->showCell(x, y, depth);
    });
    connect(d.m_view, &SceneView::updateVisible, d.m_minimap, &MiniMapWidget::setVisibleRect);
    // The point is used as a fraction of the scene: x = 0.5 in a scene 2304 wide centres the view
    // on 1152.
    connect(d.m_minimap, &MiniMapWidget::minimapDrag, this, [this](QPointF point) {
        const QRectF scene = m_impl->m_scene->sceneRect();
        m_impl->m_view->centerOn(scene.width() * point.x(), scene.height() * point.y());
    });
    // Applied once by hand, because the connections above pass on only the changes made from now
    // on.
    d.m_view->applyScale();

    QMenu* file = menuBar()->addMenu(text("File"));
    connect(file->addAction(text("Load H3M/ZR...")), &QAction::triggered, this, [this] { loadDialog(); });
    connect(file->addAction(text("Save H3M...")), &QAction::triggered, this, [this] { saveH3MDialog(); });
    connect(file->addAction(text("Save ZR...")), &QAction::triggered, this, [this] { saveZRDialog(); });
    connect(file->addAction(text("Screenshot as png...")), &QAction::triggered, this, [this] { saveScreenshot(); });

    resize(fittedToScreen(screen(), QSize(1000, 800)));
    d.m_timer = new Gui::TickTimer(this);
    // Hidden levels receive the elapsed time too, not just the one on display.
    connect(d.m_timer, &Gui::TickTimer::tick, this, [this](uint32_t elapsed) {
        for (SpriteMapItem* item : m_impl->m_items)
            item->tick(static_cast<int>(elapsed));
    });
    setWindowIcon(QIcon(QStringLiteral(":/Application/Logo/64_map.png")));
}

// The private state is destroyed before the QWidget base deletes the child objects, so whatever
// reads it during ticks or painting has to be removed by hand. The timer goes first so that no
// tick can reach a deleted item, and the item list is emptied because clearing the scene deletes
// what it points to.
MapEditorWidget::~MapEditorWidget()
{
    saveUserSettings();
    // The items and the timer go before the records they read.
    delete m_impl->m_timer;
    m_impl->m_scene->clear();
    m_impl->m_items.clear();
}

// Loads and shows a map, returning false on failure. The extension alone picks the format: exactly
// ".h3m" is read as H3M, anything else as ZR. Exceptions derived from std::exception end here, as
// a log entry when silent and otherwise as a message box that waits for the user.
bool MapEditorWidget::load(const std::string& path, bool strict, bool silent)
{
    Impl& d = *m_impl;
    try {
        const std::filesystem::path file       = utf8Path(path);
        const bool                  legacy     = file.extension() == ".h3m";
        // Stored in the settings and not just passed on, so a later updateMap builds with the same
        // strictness.
        d.m_settings.m_renderSettings.m_strict = strict;

        // The converter needs a stream for its report; the text is dropped when this function
        // returns.
        std::ostringstream     log;
        MapConverter::Settings settings;
        if (legacy)
            settings.m_inputs.m_h3m.m_binary = file;
        else
            settings.m_inputs.m_zrMap = file;
        MapConverter converter(log, d.m_databases, d.m_rngFactory, settings);
        converter.run(legacy ? MapConverter::Task::LoadH3M : MapConverter::Task::LoadZR, 0);
        // Built before anything is replaced, so a map that can not be drawn leaves the shown one.
        SpriteMap spriteMap = buildSpriteMap(d.m_settings.m_renderSettings, converter.m_map, d.m_graphics);

        d.m_map = std::move(converter.m_map);
        // Clearing the box and adding the placeholder both change the current index, so the
        // connected handler resets the layer filter to empty. A filter chosen for the previous map
        // does not carry over to a map that may lack that layer.
        d.m_genLayers->clear();
        d.m_genLayers->addItem(text("-- select gen layer --"));
        for (const std::string& layer : generationLayers(d.m_map))
            d.m_genLayers->addItem(QString::fromStdString(layer), QString::fromStdString(layer));
        showSpriteMap(std::move(spriteMap));
        return true;
    } catch (const std::exception& e) {
        if (silent)
            Kestrum::Logger(Kestrum::LogLevel::Error) << e.what();
        else
            showError(e.what());
        return false;
    }
}

// Draws the kept model again with the present render settings, without reading the file. The
// sprite map is complete before showSpriteMap starts, so an exception from the build reaches the
// caller with the old picture still in place. The display returns to the surface.
void MapEditorWidget::updateMap()
{
    showSpriteMap(buildSpriteMap(m_impl->m_settings.m_renderSettings, m_impl->m_map, m_impl->m_graphics));
}

void MapEditorWidget::showSpriteMap(SpriteMap spriteMap)
{
    Impl& d = *m_impl;
    // The old items go first because they point into the sprite map that is about to be
    // overwritten. The scene owns and deletes them, which leaves the list full of dead pointers
    // until it is cleared too.
    d.m_scene->clear();
    d.m_items.clear();
    d.m_spriteMap = std::move(spriteMap);
    for (int depth = 0; depth < d.m_spriteMap.m_depth; ++depth) {
        auto* item = new SpriteMapItem(&d.m_spriteMap, &d.m_settings.m_paintSettings, depth, 160);
        d.m_items.push_back(item);
        d.m_scene->addItem(item);
    }
    // A new map starts on the surface, whichever level was shown before. Item visibility, minimap,
    // scene and check box each keep their own idea of the level, so all of them are set here.
    d.m_depth = 0;
    for (SpriteMapItem* item : d.m_items)
        item->hide();
    if (!d.m_items.empty())
        d.m_items.front()->show();
    d.m_minimap->setDepth(0);
    d.m_scene->setDepth(0);
    resetUndergroundBox();
    // The cell shown was one of the map before.
    d.m_inspector->clear();
    // The scene is measured in unscaled pixels: 72 tiles at a tile size of 32 make 2304. The
    // product is taken in qreal, so it can not overflow an int.
    const int tile = d.m_settings.m_paintSettings.m_tileSize;
    d.m_scene->setSceneRect(0, 0, qreal(tile) * d.m_spriteMap.m_width, qreal(tile) * d.m_spriteMap.m_height);
    d.m_minimap->update();
}

// Brings items, minimap and scene in line with the current level. When that level has no item,
// everything is hidden and the minimap and scene keep their former level.
void MapEditorWidget::showCurrentItem()
{
    Impl& d = *m_impl;
    for (SpriteMapItem* item : d.m_items)
        item->hide();
    if (d.m_depth >= 0 && static_cast<size_t>(d.m_depth) < d.m_items.size()) {
        d.m_items[static_cast<size_t>(d.m_depth)]->show();
        d.m_minimap->setDepth(d.m_depth);
        d.m_scene->setDepth(d.m_depth);
    }
}

// Leaves the current level alone, since setChecked emits no clicked signal; the caller has to set
// it to 0 itself. It must run after the sprite map is replaced, as it reads the number of levels
// from there. The tooltip appears for exactly one level, not for a map without levels.
void MapEditorWidget::resetUndergroundBox()
{
    QCheckBox* box = m_impl->m_underground;
    box->setChecked(false);
    box->setEnabled(m_impl->m_spriteMap.m_depth > 1);
    box->setToolTip(m_impl->m_spriteMap.m_depth == 1 ? text("This map has one level") : QString());
}

// Only asks for repainting. That is enough for filters and other paint settings, which the items
// read through their pointer; a changed render setting needs updateMap.
void MapEditorWidget::updateAll()
{
    for (SpriteMapItem* item : m_impl->m_items)
        item->update();
    m_impl->m_minimap->update();
}

// Decodes the message as UTF-8 because it may contain a file path. The box is modal, so the call
// returns only once the user has closed it.
void MapEditorWidget::showError(const std::string& message)
{
    QMessageBox::warning(this, text("Error occured"), qtPath(message), QMessageBox::Ok);
}

void MapEditorWidget::loadDialog()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("ZR or H3 map (*.json *.h3m)"));
    // A cancelled dialog gives an empty path and changes nothing.
    if (!path.isEmpty())
        load(utf8(path), false, false);
}

// Writes the loaded model, not the sprite map, so filters and other view settings have no effect
// on the file. Failures are shown to the user and not returned.
void MapEditorWidget::save(const std::string& path, bool legacy)
{
    try {
        std::ostringstream     log;
        MapConverter::Settings settings;
        if (legacy)
            settings.m_outputs.m_h3m.m_binary = utf8Path(path);
        else
            settings.m_outputs.m_zrMap = utf8Path(path);
        MapConverter converter(log, m_impl->m_databases, m_impl->m_rngFactory, settings);
        // The converter works on its own copy, so nothing it does while saving can alter the map
        // on display.
        converter.m_map = m_impl->m_map;
        converter.run(legacy ? MapConverter::Task::SaveH3M : MapConverter::Task::SaveZR, 0);
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void MapEditorWidget::saveZRDialog()
{
    std::string path = utf8(QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("ZR (*.json)")));
    if (path.empty())
        return;
    // Any name ending in ".json" is kept, so "a.json" stays as it is, while "a" becomes
    // "a.zr.json".
    if (!path.ends_with(".json"))
        path += ".zr.json";
    save(path, false);
}

void MapEditorWidget::saveH3MDialog()
{
    std::string path = utf8(QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("H3 map (*.h3m)")));
    if (path.empty())
        return;
    if (!path.ends_with(".h3m"))
        path += ".h3m";
    save(path, true);
}

// Saves what the scene shows, at one pixel for each scene unit. The other levels' items are
// hidden, so only the current level appears.
void MapEditorWidget::saveScreenshot()
{
    const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("Images (*.png)"));
    if (path.isEmpty())
        return;
    const QRectF scene = m_impl->m_scene->sceneRect();
    QImage       image(static_cast<int>(scene.width()), static_cast<int>(scene.height()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // file is written.
        QPainter painter(&image);
        m_impl->m_scene->render(&painter, QRectF(image.rect()), scene, Qt::KeepAspectRatio);
    }
    try {
        Gui::writeImageFile(image, utf8Path(utf8(path)));
    } catch (const std::exception&) {
        showError("Failed to save the image " + utf8(path));
    }
}

// Halves both sides until the width fits; the height is not limited. With a limit of 2000, 4608 x
// 4608 goes through 2304 to 1152. Halves round up, so 5 x 3 with a limit of 3 becomes 3 x 2.
QSize MapEditorWidget::halvedToFit(QSize size, int maxWidth)
{
    // A limit below 1 would never be reached: half of width 1 is 0.5, which rounds back to 1, and
    // the loop would not end.
    maxWidth = std::max(maxWidth, 1);
    while (size.width() > maxWidth)
        size = QSize(qRound(size.width() / 2.0), qRound(size.height() / 2.0));
    return size;
}

// Loads a map and renders its levels without the file dialogs, returning false at the first
// failure. An output with an empty path is skipped and does not count as a failure.
bool MapEditorWidget::saveScreenshots(const ScreenshotTask& task)
{
    if (task.m_maxSize < 1) {
        Kestrum::Logger(Kestrum::LogLevel::Error)
            << "The largest image width must be at least 1, got " << task.m_maxSize << "; nothing is rendered";
        return false;
    }
    Kestrum::Logger(Kestrum::LogLevel::Notice) << "Loading " << task.m_inputPath;
    if (!load(task.m_inputPath, task.m_strict, task.m_silent))
        return false;

    Impl& d = *m_impl;
    // Stops after two levels because the task has output paths for only a surface and an
    // underground.
    for (int depth = 0; depth < 2 && depth < d.m_spriteMap.m_depth; ++depth) {
        try {
            d.m_depth = depth;
            showCurrentItem();
            const QRectF scene = d.m_scene->sceneRect();
            QImage       image(static_cast<int>(scene.width()), static_cast<int>(scene.height()), QImage::Format_ARGB32);
            // QImage reports an impossible size or failed allocation by being null instead of
            // throwing, so it is turned into an error here, before anything is painted.
            if (image.isNull())
                throw std::runtime_error("Can not make an image of " + std::to_string(static_cast<int>(scene.width())) + " x "
                    + std::to_string(static_cast<int>(scene.height())) + " pixels");
            image.fill(Qt::transparent);
            // The minimap is drawn when it is saved, and in a test render when it has a size.
            const std::string& miniPath    = depth == 1 ? task.m_outputMiniUnderground : task.m_outputMiniSurface;
            // A test render with a minimap size of 144 draws the minimap though it is never saved;
            // a normal run with an empty minimap path does not draw it at all.
            const bool         drawMinimap = task.m_testOnly ? task.m_minimapSize > 0 : !miniPath.empty();
            QImage             minimap;
            if (drawMinimap) {
                minimap = QImage(task.m_minimapSize, task.m_minimapSize, QImage::Format_ARGB32);
                if (minimap.isNull())
                    throw std::runtime_error("Can not make a minimap of " + std::to_string(task.m_minimapSize) + " pixels");
                minimap.fill(Qt::transparent);
            }
            {
                // Paints directly from the sprite map and not through the scene. The block ends
                // both QPainters before the images are scaled or saved.
                SpriteMapPainter painter(&d.m_settings.m_paintSettings, depth);
                QPainter         mapPainter(&image);
                painter.paint(&mapPainter, d.m_spriteMap, 0, 0);
                if (drawMinimap) {
                    QPainter miniPainter(&minimap);
                    painter.paintMinimap(&miniPainter, d.m_spriteMap, minimap.size(), QRectF());
                }
            }
            // A test render has done its work once painting succeeded; it goes on to the next
            // level without writing files.
            if (task.m_testOnly)
                continue;
            const std::string& mapPath = depth == 1 ? task.m_outputUnderground : task.m_outputSurface;
            if (!mapPath.empty()) {
                // Only the map image is reduced; the minimap was created at its final size. The
                // target already has both sides worked out, so scaling must hit it exactly instead
                // of correcting the aspect ratio again.
                const QSize target = halvedToFit(image.size(), task.m_maxSize);
                if (target != image.size())
                    image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                Kestrum::Logger(Kestrum::LogLevel::Notice) << "Saving map to: " << mapPath;
                saveImage(image, mapPath, "map");
            }
            if (!miniPath.empty()) {
                Kestrum::Logger(Kestrum::LogLevel::Notice) << "Saving minimap to: " << miniPath;
                saveImage(minimap, miniPath, "minimap");
            }
        } catch (const std::exception& e) {
            Kestrum::Logger(Kestrum::LogLevel::Error) << e.what();
            // Later levels are not tried, but files already written for an earlier level or for
            // this one remain.
            return false;
        }
    }
    return true;
}

// Fills the view settings from the stored document. A document that is not a JSON object leaves
// them untouched, and one that can not be read brings back the defaults.
void MapEditorWidget::loadUserSettings()
{
    Impl& d = *m_impl;
    if (!d.m_appSettings)
        return;
    const Kestrum::PropertyTree tree = d.m_appSettings->loadJsonSettings(s_settingsName);
    if (!tree.isMap()) {
        std::error_code ec;
        // A document that does not exist is normal and passes without a warning. The overload with
        // an error code keeps a failing file system check from throwing.
        if (std::filesystem::exists(d.m_appSettings->jsonSettingsPath(s_settingsName), ec))
            Kestrum::Logger(Kestrum::LogLevel::Warning)
                << "The settings document \"" << s_settingsName << "\" holds no JSON object; the settings stay as they are";
        return;
    }
    try {
        readViewSettings(tree, d.m_settings);
    } catch (const std::exception& e) {
        // Reading may have stopped halfway, so everything is reset to avoid a mixture of stored
        // and default values. Assigning in place keeps the pointers to the paint settings valid.
        d.m_settings = ViewSettings{};
        Kestrum::Logger(Kestrum::LogLevel::Warning)
            << "The settings document \"" << s_settingsName << "\" is malformed (" << e.what() << "); the defaults are used";
    }
    // The panel is null when the constructor calls this; the widgets are then created from the
    // loaded values and need no refresh.
    if (d.m_panel) {
        emit d.m_panel->needUpdateUI();
        updateAll();
    }
}

// The destructor calls this first, so changes made in the window are stored when it goes away.
void MapEditorWidget::saveUserSettings()
{
    if (m_impl->m_appSettings)
        m_impl->m_appSettings->saveJsonSettings(writeViewSettings(m_impl->m_settings), s_settingsName);
}

// The reference stays tied to this window: a later successful load replaces the contents behind
// it, so copy the map to keep it.
const ZRMap& MapEditorWidget::map() const
{
    return m_impl->m_map;
}

// Replaced in place in the same way, by updateMap as well as by a load.
const SpriteMap& MapEditorWidget::spriteMap() const
{
    return m_impl->m_spriteMap;
}

const ViewSettings& MapEditorWidget::viewSettings() const
{
    return m_impl->m_settings;
}

int MapEditorWidget::currentDepth() const
{
    return m_impl->m_depth;
}

}
