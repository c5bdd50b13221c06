// The battle emulator: two configured armies fight interactively, by the AI or from a replay.

#include "EmulatorMainWidget.hpp"

#include "Application.hpp"
#include "CoreApplication.hpp"
#include "Logger.hpp"
#include "Profiler.hpp"

#include <QtWidgets/QApplication>

#include <memory>

using namespace Zarovia;

int main(int argc, char** argv)
{
    return Gui::runGuiProgram([&] {
        Core::CoreApplication core("SkirmishBench");
        Gui::Application      app(&core, "SkirmishBench");
        QApplication          qtApp(argc, argv);
        // Without a database there is nothing to configure: stop with the reason in the log.
        Gui::loadContentOrThrow(app);
        std::unique_ptr<SkirmishBench::EmulatorMainWidget> window;
        {
            Kestrum::Logger(Kestrum::LogLevel::Info) << "Start UI construct";
            Kestrum::ProfilerScope scope("UI Construction", true);
            window = std::make_unique<SkirmishBench::EmulatorMainWidget>(app.getGraphicsLibrary(), app.getCursorLibrary(),
                app.getGameDatabase(), core.getRandomGeneratorFactory(), app.getMusicBox(), app.getAppSettings(),
                app.getModelsProvider(), nullptr);
            Gui::addNoImportNotice(window.get());
            window->showWithMusic();
            Kestrum::Logger(Kestrum::LogLevel::Info) << "End of UI construct";
        }
        const int code = qtApp.exec();
        window.reset();
        return code;
    });
}
