#pragma once

#include "ZRGuiApplicationExport.hpp"

#include <QtCore/QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

class QLabel;
class QWidget;

namespace Zarovia::Core {
class CoreApplication;
class IGameDatabase;
}

namespace Zarovia::Sound {
class IMusicBox;
class MusicBox;
}

namespace Zarovia::Gui {

class CursorLibrary;
class GraphicsLibrary;
class IAppSettings;
class ICursorLibrary;
class IGraphicsLibrary;
class LibraryModelsProvider;

// The frame of every GUI program, over the core application: the settings, the logger and Qt's
// messages, the compiled resource bundles, translations, the game database and the GUI services.
// Order of use: core application, this, QApplication, load(), the main window; destroy the
// QApplication first, then this, then the core application.
class ZRGUIAPPLICATION_EXPORT Application {
public:
    enum class Option
    {
        QtResources,     // resource bundles, locales and translators
        GraphicsLibrary, // over the core application's resource library
        MusicBox,        // volumes from the settings, following the settings dialog
        CursorLibrary,   // needs GraphicsLibrary
        ModelsProvider,  // needs GraphicsLibrary
        AppStyle,        // the golden style and its palette
    };

    // Every option.
    Application(Core::CoreApplication* coreApp, std::string name);
    // Reads the settings from AppConfig.ini in the application-data folder and writes them back at
    // once (a missing locale becomes the system's). Turns on the core application's scan of the
    // per-user packs, where the importer writes. Throws std::invalid_argument for an option
    // set that names the cursor library or the models provider without the graphics library.
    Application(Core::CoreApplication* coreApp, std::set<Option> options, const std::string& name);
    // Writes the settings.
    ~Application();

    Application(const Application&)            = delete;
    Application& operator=(const Application&) = delete;

    // Needs the QApplication. -1 takes the log level from the settings. False when no game
    // database loads, not even the default "hota_base" that stands in for a configured list that
    // fails (for this run only; the settings keep the list). After a successful load, a second
    // call changes nothing and returns true. Exceptions of the core application pass through.
    bool load(int logLevel = -1);

    IAppSettings* getAppSettings();
    // Null before a successful load.
    const Core::IGameDatabase* getGameDatabase() const { return m_gameDatabase; }
    // Null when their option is not set.
    const IGraphicsLibrary*      getGraphicsLibrary() const;
    const ICursorLibrary*        getCursorLibrary() const;
    Sound::IMusicBox*            getMusicBox() const;
    const LibraryModelsProvider* getModelsProvider() const;

private:
    void releaseServices();

    struct Impl;
    std::unique_ptr<Impl>                  m_impl;
    std::set<Option>                       m_options;
    const Core::IGameDatabase*             m_gameDatabase = nullptr;
    std::shared_ptr<Sound::MusicBox>       m_musicBox;
    std::shared_ptr<GraphicsLibrary>       m_graphicsLibrary;
    std::shared_ptr<CursorLibrary>         m_cursorLibrary;
    std::shared_ptr<LibraryModelsProvider> m_modelsProvider;
};

// Runs a GUI program's start and event loop and returns its exit code. An exception that leaves
// `body` (a failing load, a refused option set) is written to standard error and logged at level
// 2, and the result is 1.
ZRGUIAPPLICATION_EXPORT int runGuiProgram(const std::function<int()>& body);

// The load of a program that can do nothing without the game content: `load` with the log level,
// and when it fails a std::runtime_error whose message tells the user so (runGuiProgram then
// writes it and ends with 1).
ZRGUIAPPLICATION_EXPORT void loadContentOrThrow(Application& app, int logLevel = -1);

// Whether the per-user "Resources" folder, where the importer writes, holds the legacy pictures the
// programs draw: of each kind of the known-resources tables beside the program at least half (see
// holdsImportedPictures of the importer's library). False when the tables can not be read.
ZRGUIAPPLICATION_EXPORT bool hasImportedPictures();

// The line a program shows until the pictures are imported: where the pictures and sounds come
// from, and where the README that tells how is (beside the program, "README.md", which leads to
// the installed one; "README" when there is none).
ZRGUIAPPLICATION_EXPORT QString noImportNotice();

// Until the pictures are imported, the notice as one line in the window, logged once: in the status
// bar of a main window, else at the end of its box or grid layout. The label ("labelNoImport"), or
// null when the pictures are imported or the window has no such place.
ZRGUIAPPLICATION_EXPORT QLabel* addNoImportNotice(QWidget* window);

}
