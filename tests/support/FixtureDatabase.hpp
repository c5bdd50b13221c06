#pragma once

#include "Database/GameDatabaseContainer.hpp"
#include "Database/IGameDatabase.hpp"
#include "IResourceLibrary.hpp"
#include "ResourceLibraryFactory.hpp"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zarovia::Testing {

// A database loaded through the resource library and the database container; by default the
// fixture pack under tests/data.
struct FixtureDatabase {
    FixtureDatabase()
        : FixtureDatabase(std::string(ZR_TEST_DATA_DIR) + "/gameResources", {"fixture"}, {"fixture"})
    { }

    // The database of the ids over the packs below the folder, the listed ones first.
    FixtureDatabase(const std::filesystem::path& packsFolder, const std::vector<std::string>& packs,
        const std::vector<std::string>& databaseIds)
        : library(loadLibrary(packsFolder, packs))
    {
        container = std::make_unique<Core::GameDatabaseContainer>(library.get());
        database  = container->getDatabase(databaseIds);
    }

    // The resource library over the fixture pack alone.
    static std::shared_ptr<const Core::IResourceLibrary> loadLibrary()
    {
        return loadLibrary(std::string(ZR_TEST_DATA_DIR) + "/gameResources", {"fixture"});
    }

    static std::shared_ptr<const Core::IResourceLibrary> loadLibrary(
        const std::filesystem::path& packsFolder, const std::vector<std::string>& packs)
    {
        Core::ResourceLibraryFactory factory;
        factory.scanForMods(packsFolder);
        return factory.create(packs);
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
