#pragma once

#include "ZaroviaVersion.hpp"

#include <QtWidgets/QFrame>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

class MapEditorWidget;
struct ZRRngUserSettings;

// The random map tool: a template, the players, difficulty, size, roads and seed, the generator run
// that writes a native map and an h3m map, and the map view over the result. Window values live in
// the registry store, the generator settings in the settings document "rngUserSettings". The
// services are not owned and must outlive the window.
class MapToolWindow : public QFrame {
    Q_OBJECT
public:
    MapToolWindow(const Core::IGameDatabaseContainer* databaseContainer, const Core::IRandomGeneratorFactory* rngFactory,
        const Gui::IGraphicsLibrary* graphicsLibrary, const Gui::LibraryModelsProvider* modelsProvider,
        Gui::IAppSettings* appSettings, QWidget* parent = nullptr);
    // Stores the window values and the generator settings.
    ~MapToolWindow() override;

    // The templates of a folder: each regular file directly in it, by name, as its stem and its
    // full path; an unreadable folder gives none.
    static std::vector<std::pair<QString, QString>> listTemplates(const std::filesystem::path& folder);

    // Both map paths in the output folder: the installation's "Maps", or "Maps" in the
    // application-data folder while no installation is set.
    void updateOutputPaths();
    // A random seed, or the shown one plus 1 when incrementing.
    void generateNewSeed();
    // Generates the selected template and writes both maps; the "Extra" tab gets the log.
    void generateMap();

    // Reads the settings document into the tabs; entries the database lacks are dropped with a
    // log line.
    void loadUserSettings();
    // Stores the tabs into the settings document; false when it could not be written.
    bool saveUserSettings();

    const ZRRngUserSettings& userSettings() const { return *m_userSettings; }
    MapEditorWidget*         mapEditor() const { return m_mapEditor; }

private:
    struct Form;

    void chooseInstallation();
    void showMapEditor();

    std::unique_ptr<Form>                m_form;
    const Core::IGameDatabaseContainer*  m_databaseContainer;
    const Core::IRandomGeneratorFactory* m_rngFactory;
    const Gui::IGraphicsLibrary*         m_graphicsLibrary;
    const Gui::LibraryModelsProvider*    m_modelsProvider;
    Gui::IAppSettings*                   m_appSettings;
    std::unique_ptr<ZRRngUserSettings>   m_userSettings;
    std::string                          m_userSettingsJson; // as last saved
    QString                              m_version = QString::fromLatin1(kVersionText);
    QString                              m_buildId;
    MapEditorWidget*                     m_mapEditor = nullptr;
};

}
