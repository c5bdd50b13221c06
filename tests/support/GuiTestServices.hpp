#pragma once

// The GUI services a widget or model under test needs, over test data: a graphics library over a
// synthetic sprite pack, a recording music box and a temporary settings store. Part of the GUI
// test harness; link ZRGuiResource and ZRSoundPlayer.

#include "GraphicsLibrary.hpp"
#include "RecordingMusicBox.hpp"
#include "SpritePack.hpp"
#include "TestAppSettings.hpp"

#include <memory>

namespace Zarovia::Testing {

struct GuiTestServices {
    GuiTestServices() { reload(); }

    // A new graphics library over the pack as it is now; call it after adding sprites.
    void reload()
    {
        graphics.reset();
        resources = pack.library();
        graphics  = std::make_unique<Gui::GraphicsLibrary>(resources.get());
    }

    SpritePack                               pack;
    std::shared_ptr<CountingResourceLibrary> resources;
    std::unique_ptr<Gui::GraphicsLibrary>    graphics; // goes before the resources it reads
    RecordingMusicBox                        musicBox;
    TestAppSettings                          settings;
};

}
