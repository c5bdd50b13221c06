#pragma once

#include "Database/GameDatabaseContainer.hpp"
#include "Database/IGameDatabase.hpp"
#include "IResourceLibrary.hpp"
#include "ResourceLibraryFactory.hpp"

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
        Core::ResourceLibraryFactory factory;
        factory.scanForMods(std::string(ZR_CONTENT_PACKS_DIR));
        return factory.create({});
    }

    std::shared_ptr<const Core::IResourceLibrary> library;
    std::unique_ptr<Core::GameDatabaseContainer>  container;
};

// One shipped database per process and id ("sod_base", "hota_base", "hota_factory").
inline const Core::IGameDatabase* contentDatabase(const std::string& id)
{
    static const ContentDatabases content;
    const Core::IGameDatabase*    database = content.container->getDatabase({id});
    if (!database)
        throw std::runtime_error("shipped database '" + id + "' does not load");
    return database;
}

}
