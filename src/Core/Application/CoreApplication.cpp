#include "CoreApplication.hpp"

#include "GameDatabaseContainer.hpp"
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

// The factory skips a missing root silently; a root we were told to scan that is missing
// usually means a broken installation, so it is reported here.
void scanRoot(ResourceLibraryFactory& factory, const fs::path& root)
{
    std::error_code ec;
    if (!fs::is_directory(fs::status(root, ec)))
        Kestrum::Logger(4) << "CoreApplication::load - resource pack folder '" << root.string() << "' does not exist";
    factory.scanForMods(root);
}

}

CoreApplication::CoreApplication(std::string appName)
    : m_locations(getAppFolder(), std::move(appName))
{
}

CoreApplication::CoreApplication(const CoreApplication& other) = default;

CoreApplication::~CoreApplication() = default;

const char* CoreApplication::getAppFolder()
{
    return "Zarovia";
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
                                                                                    /*maxMessages*/ 50000,
                                                                                    logFolder));
}

bool CoreApplication::load()
{
    Kestrum::Logger(6) << "CoreApplication::load - start";
    Kestrum::ProfilerScope scope("CoreApplication::load", true);

    ResourceLibraryFactory factory;
    {
        Kestrum::ProfilerScope searchScope("ResourceLibrary search", true);
        if (m_loadUserMods)
            scanRoot(factory, m_locations.getAppdataDir() / "Resources");
        if (m_loadAppBinMods)
            scanRoot(factory, m_locations.getBinDir() / "gameResources");
    }
    {
        Kestrum::ProfilerScope libraryScope("ResourceLibrary load", true);
        // `create` indexes the files of the registered packs before it builds the library.
        m_resourceLibrary = factory.create(m_modsOrder);
    }

    m_randomGeneratorFactory = std::make_shared<RandomGeneratorFactory>();

    {
        Kestrum::ProfilerScope databaseScope("GameDatabaseContainer load", true);
        m_databaseContainer = std::make_shared<GameDatabaseContainer>(m_resourceLibrary.get());
    }

    Kestrum::Logger(6) << "CoreApplication::load - end";
    return true;
}

}
