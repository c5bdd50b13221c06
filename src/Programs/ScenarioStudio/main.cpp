// The random map tool: edits a template's settings, generates maps and shows them in the map view.

#include "MapToolWindow.hpp"

#include "Application.hpp"
#include "CoreApplication.hpp"
#include "MemoryUtils.hpp"

#include <QtWidgets/QApplication>

using namespace Zarovia;

int main(int argc, char** argv)
{
    // Generating a map allocates and frees large blocks again and again: the heap keeps them.
    Kestrum::growHeapInLargeSteps(size_t(128) << 20, false);
    return Gui::runGuiProgram([&] {
        Core::CoreApplication core("");
        Gui::Application      app(&core, "ScenarioStudio");
        QApplication          qtApp(argc, argv);
        // Without the game content there are no players, factions or heroes to choose from.
        Gui::loadContentOrThrow(app);
        MapToolWindow window(core.getDatabaseContainer(), core.getRandomGeneratorFactory(), app.getGraphicsLibrary(),
            app.getModelsProvider(), app.getAppSettings(), nullptr);
        Gui::addNoImportNotice(&window);
        window.show();
        return qtApp.exec();
    });
}
