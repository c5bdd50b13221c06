#pragma once

#include "ZRMapUtilGuiExport.hpp"

#include <QtCore/QSize>
#include <QtWidgets/QMainWindow>

#include <memory>
#include <string>

namespace Zarovia {

namespace Core {
class IGameDatabaseContainer;
class IRandomGeneratorFactory;
}

namespace Gui {
class IAppSettings;
class IGraphicsLibrary;
class LibraryModelsProvider;
}

struct SpriteMap;
struct ViewSettings;
struct ZRMap;

// The map view window: a native or legacy map drawn from its sprites, one level at a time, with
// zoom, filters, a minimap, the display settings and an inspector; it saves the map in both forms
// and renders its levels and minimaps to images. The view settings are read from the settings
// document "mapEditor" at construction and written back at destruction.
class ZRMAPUTILGUI_EXPORT MapEditorWidget : public QMainWindow {
public:
    // One set of images of a map file; empty paths are not written.
    struct ScreenshotTask {
        std::string m_inputPath; // UTF-8
        bool        m_strict   = false;
        bool        m_silent   = true;
        bool        m_testOnly = false; // render, save nothing
        std::string m_outputSurface;
        std::string m_outputUnderground;
        std::string m_outputMiniSurface;
        std::string m_outputMiniUnderground;
        int         m_minimapSize = 144;   // side of the minimap images
        int         m_maxSize     = 32000; // widest map image; larger ones are halved until they fit
    };

    // The services are not owned and must outlive the widget; the models provider is kept unused.
    MapEditorWidget(const Core::IGameDatabaseContainer* databaseContainer, const Core::IRandomGeneratorFactory* rngFactory,
        const Gui::IGraphicsLibrary* graphicsLibrary, const Gui::LibraryModelsProvider* modelsProvider,
        Gui::IAppSettings* appSettings, QWidget* parent);
    ~MapEditorWidget() override;

    // Loads a map (".h3m" exactly: legacy, else native JSON) and shows its surface, with the
    // inspector empty. On failure the shown map stays, the error goes to a message box (or, silent,
    // to the log) and the result is false.
    bool load(const std::string& path, bool strict, bool silent);
    void loadDialog();
    void saveZRDialog();
    void saveH3MDialog();
    void saveScreenshot();
    // Writes the map as h3m (legacy) or native JSON; a failure shows a message box.
    void save(const std::string& path, bool legacy);
    // Loads the task's map and writes its images; false when the load, a render or a write fails,
    // or the maximum size is below 1.
    bool saveScreenshots(const ScreenshotTask& task);

    // The size of a map image of this size saved with that largest width: halved, each side
    // rounded, until it fits (a largest width below 1 counts as 1).
    static QSize halvedToFit(QSize size, int maxWidth);

    void loadUserSettings();
    void saveUserSettings();

    // Builds the sprite map and the scene anew from the map; throws what the builder throws, with
    // the shown map left as it was.
    void updateMap();

    const ZRMap&        map() const;
    const SpriteMap&    spriteMap() const;
    const ViewSettings& viewSettings() const;
    int                 currentDepth() const;

private:
    void showCurrentItem();
    // Unticked; off, unless the map has a second level.
    void resetUndergroundBox();
    void updateAll();
    void showSpriteMap(SpriteMap spriteMap);
    void showError(const std::string& text);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
