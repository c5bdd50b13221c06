#pragma once

#include "Database/GameDatabaseContainer.hpp"
#include "Database/IGameDatabase.hpp"
#include "IResourceLibrary.hpp"
#include "ResourceLibraryFactory.hpp"

#include <memory>
#include <stdexcept>
#include <string>

namespace Zarovia::Testing {

// The fixture pack under tests/data, loaded through the resource library and the database container.
struct FixtureDatabase {
    FixtureDatabase()
        : library(loadLibrary())
    {
        container = std::make_unique<Core::GameDatabaseContainer>(library.get());
        database  = container->getDatabase({"fixture"});
    }

    // The resource library over the fixture pack alone.
    static std::shared_ptr<const Core::IResourceLibrary> loadLibrary()
    {
        Core::ResourceLibraryFactory factory;
        factory.scanForMods(std::string(ZR_TEST_DATA_DIR) + "/gameResources");
        return factory.create({"fixture"});
    }

    std::shared_ptr<const Core::IResourceLibrary> library;
    std::unique_ptr<Core::GameDatabaseContainer>  container;
    const Core::IGameDatabase*                    database = nullptr;
};

// One fixture database per process, for tests that only read it.
inline const Core::IGameDatabase* fixtureDatabase()
{
    static const FixtureDatabase fixture;
    if (!fixture.database)
        throw std::runtime_error("fixture database does not load");
    return fixture.database;
}

}
