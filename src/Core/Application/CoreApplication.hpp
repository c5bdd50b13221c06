#pragma once

#include "AppLocations.hpp"
#include "ZRCoreApplicationExport.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Zarovia::Core {

class IResourceLibrary;
class IRandomGeneratorFactory;
class IGameDatabaseContainer;

// The frame every program working with game content starts with: its folders, the file logger
// and the shared services of the game content, built by `load`.
class ZRCOREAPPLICATION_EXPORT CoreApplication {
public:
    explicit CoreApplication(std::string appName = "");
    CoreApplication(const CoreApplication& other);
    ~CoreApplication();

    static const char* getAppFolder();

    const Kestrum::AppLocations& getLocations() const { return m_locations; }

    // Null before `load`.
    const IResourceLibrary*        getResourceLibrary() const { return m_resourceLibrary.get(); }
    const IRandomGeneratorFactory* getRandomGeneratorFactory() const { return m_randomGeneratorFactory.get(); }
    const IGameDatabaseContainer*  getDatabaseContainer() const { return m_databaseContainer.get(); }

    // Scan "gameResources" beside the executable (on by default).
    void setLoadAppBinMods(bool enabled) { m_loadAppBinMods = enabled; }
    // The per-user packs: "Resources" in the application-data folder, where the importer writes.
    static std::filesystem::path getUserResourcesDir();
    // Scan the per-user packs (off by default; the GUI application turns it on).
    void setLoadUserMods(bool enabled) { m_loadUserMods = enabled; }
    // The pack order requested from the resource library.
    void setLoadUserModSequence(std::vector<std::string> modIds) { m_modsOrder = std::move(modIds); }

    // Installs the rotating file backend in the "Logs" folder as the process-wide logger backend.
    void initLogger(int level) const;

    // Builds the resource library, the random generator factory and the database container,
    // replacing any built before. Always true; failures of the steps pass through as exceptions.
    bool load();

private:
    // Declared so that the container, which points at the library, is released first.
    std::shared_ptr<const IResourceLibrary>  m_resourceLibrary;
    std::shared_ptr<IRandomGeneratorFactory> m_randomGeneratorFactory;
    std::shared_ptr<IGameDatabaseContainer>  m_databaseContainer;

    Kestrum::AppLocations m_locations;

    bool                     m_loadAppBinMods = true;
    bool                     m_loadUserMods   = false;
    std::vector<std::string> m_modsOrder;
};

}
