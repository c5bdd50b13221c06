// A test window of the music box over the installed resource packs.

#include "SoundTestWidget.hpp"

#include "Application.hpp"
#include "CoreApplication.hpp"

#include <QtWidgets/QApplication>

using namespace Zarovia;

int main(int argc, char** argv)
{
    return Gui::runGuiProgram([&] {
        Core::CoreApplication core("");
        Gui::Application      app(&core, {Gui::Application::Option::MusicBox}, "");
        QApplication          qtApp(argc, argv);
        // Without the content there is no music box to test.
        Gui::loadContentOrThrow(app);
        SoundTestWidget window(app.getMusicBox());
        Gui::addNoImportNotice(&window);
        window.show();
        return qtApp.exec();
    });
}
