#pragma once

// The models provider of a game database (by default the shipped "sod_base") over the GUI test
// services, for tests of widgets. Add sprites to services.pack, then call rebuild. Part of the GUI
// test harness; link ZRGuiGameWrappers.

#include "ContentDatabase.hpp"
#include "GuiTestServices.hpp"
#include "LibraryModelsProvider.hpp"

#include <memory>

namespace Zarovia::Testing {

struct ProviderTestServices {
    explicit ProviderTestServices(const Core::IGameDatabase* database = contentDatabase("sod_base"))
        : database(database)
    {
        rebuild();
    }

    // A new graphics library over the pack as it is now, and a new provider over it.
    void rebuild()
    {
        provider.reset();
        services.reload();
        provider = std::make_unique<Gui::LibraryModelsProvider>(
            database, &services.musicBox, services.graphics.get(), &services.settings, nullptr);
    }

    const Gui::LibraryModelsProvider* get() const { return provider.get(); }

    const Core::IGameDatabase*                  database;
    GuiTestServices                             services;
    std::unique_ptr<Gui::LibraryModelsProvider> provider; // goes before the services it reads
};

}
