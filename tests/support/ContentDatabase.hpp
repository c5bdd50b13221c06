#pragma once

#include "FixtureDatabase.hpp"

#include "Database/GameDatabaseContainer.hpp"
#include "Database/IGameDatabase.hpp"
#include "IResourceLibrary.hpp"

#include <memory>
#include <stdexcept>
#include <string>

namespace Zarovia::Testing {

// The game databases the programs ship (src/Programs/gameResources), loaded through the resource
// library and the database container.
struct ContentDatabases {
    ContentDatabases()
        : library(loadLibrary())
        , container(std::make_unique<Core::GameDatabaseContainer>(library.get()))
    { }

    static std::shared_ptr<const Core::IResourceLibrary> loadLibrary()
    {
        return FixtureDatabase::loadLibrary(std::string(ZR_CONTENT_PACKS_DIR), {});
    }

    std::shared_ptr<const Core::IResourceLibrary> library;
    std::unique_ptr<Core::GameDatabaseContainer>  container;
};

// The shipped packs, loaded once per process.
inline const ContentDatabases& contentDatabases()
{
    static const ContentDatabases content;
    return content;
}

// One shipped database per process and id ("sod_base", "hota_base", "hota_factory").
inline const Core::IGameDatabase* contentDatabase(const std::string& id)
{
    const Core::IGameDatabase* database = contentDatabases().container->getDatabase({id});
    if (!database)
        throw std::runtime_error("shipped database '" + id + "' does not load");
    return database;
}

}
