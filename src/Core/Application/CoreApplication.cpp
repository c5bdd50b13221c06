#include "CoreApplication.hpp"

#include "Database/GameDatabaseContainer.hpp"
#include "IResourceLibrary.hpp"
#include "Logger.hpp"
#include "LoggerBackendFiles.hpp"
#include "Profiler.hpp"
#include "RandomGeneratorFactory.hpp"
#include "ResourceLibraryFactory.hpp"

#include <system_error>

namespace Zarovia::Core {

namespace fs = std::filesystem;

namespace {

// The factory skips a missing root silently. A missing root beside the binaries usually means a
// broken installation and is warned about; a missing per-user root only means that nothing was
// imported yet.
void scanRoot(ResourceLibraryFactory& factory, const fs::path& root, bool perUser)
{
    std::error_code ec;
    if (!fs::is_directory(fs::status(root, ec))) {
        if (perUser)
            Kestrum::Logger(Kestrum::LogLevel::Notice)
                << "CoreApplication::load - no imported resource packs, the folder '" << root.string() << "' does not exist";
        else
            Kestrum::Logger(Kestrum::LogLevel::Warning)
                << "CoreApplication::load - resource pack folder '" << root.string() << "' does not exist";
    }
    factory.scanForMods(root);
}

}

CoreApplication::CoreApplication(std::string appName)
    : m_locations(getAppFolder(), std::move(appName))
{ }

CoreApplication::CoreApplication(const CoreApplication& other) = default;

CoreApplication::~CoreApplication() = default;

const char* CoreApplication::getAppFolder()
{
    return "Zarovia";
}

fs::path CoreApplication::getUserResourcesDir()
{
    return Kestrum::AppLocations(getAppFolder(), "").getAppdataDir() / "Resources";
}

void CoreApplication::initLogger(int level) const
{
    const fs::path logFolder = m_locations.getAppdataDir() / "Logs";
    Kestrum::Logger::SetLoggerBackend(std::make_unique<Kestrum::LoggerBackendFiles>(level,
        /*copyToStderr*/ true,
        /*printLevel*/ true,
        /*printDate*/ false,
        /*printElapsed*/ true,
        /*maxFiles*/ 10,
        /*maxMessages*/ 50000, logFolder));
}

bool CoreApplication::load()
{
    Kestrum::Logger(Kestrum::LogLevel::Info) << "CoreApplication::load - start";
    Kestrum::ProfilerScope scope("CoreApplication::load", true);

    ResourceLibraryFactory factory;
    {
        Kestrum::ProfilerScope searchScope("ResourceLibrary search", true);
        if (m_loadUserMods)
            scanRoot(factory, getUserResourcesDir(), true);
        if (m_loadAppBinMods)
            scanRoot(factory, m_locations.getBinDir() / "gameResources", false);
    }
    // The new services are built aside and stored together, the container before the library it
    // points to, so a failure on the way leaves the previous services whole.
    std::shared_ptr<const IResourceLibrary> resourceLibrary;
    {
        Kestrum::ProfilerScope libraryScope("ResourceLibrary load", true);
        // `create` indexes the files of the registered packs before it builds the library.
        resourceLibrary = factory.create(m_modsOrder);
    }

    auto randomGeneratorFactory = std::make_shared<RandomGeneratorFactory>();

    std::shared_ptr<GameDatabaseContainer> databaseContainer;
    {
        Kestrum::ProfilerScope databaseScope("GameDatabaseContainer load", true);
        databaseContainer = std::make_shared<GameDatabaseContainer>(resourceLibrary.get());
    }

    m_databaseContainer      = std::move(databaseContainer);
    m_randomGeneratorFactory = std::move(randomGeneratorFactory);
    m_resourceLibrary        = std::move(resourceLibrary);

    Kestrum::Logger(Kestrum::LogLevel::Info) << "CoreApplication::load - end";
    return true;
}

}
