// A test window of the music box over the installed resource packs.

#include "SoundTestWidget.hpp"

#include "Application.hpp"
#include "CoreApplication.hpp"

#include <QtWidgets/QApplication>

#include <stdexcept>

using namespace Zarovia;

int main(int argc, char** argv)
{
    return Gui::runGuiProgram([&] {
        Core::CoreApplication core("");
        Gui::Application      app(&core, {Gui::Application::Option::MusicBox}, "");
        QApplication          qtApp(argc, argv);
        // Without the content there is no music box to test.
        if (!app.load(-1) || !app.getMusicBox())
            throw std::runtime_error("The game content did not load; the log tells why");
        SoundTestWidget window(app.getMusicBox());
        window.show();
        return qtApp.exec();
    });
}
