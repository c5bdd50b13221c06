// A test window of the music box over the installed resource packs.

#include "SoundTestWidget.hpp"

#include "Application.hpp"
#include "CoreApplication.hpp"
#include "Logger.hpp"
#include "ResourceBundles.hpp"

#include <QtWidgets/QApplication>

using namespace Zarovia;

int main(int argc, char** argv)
{
    return Gui::runGuiProgram([&] {
        Core::CoreApplication core("");
        Gui::Application      app(&core, {Gui::Application::Option::MusicBox}, "");
        // The class of its window, as for the other programs; its texts have no translation.
        QCoreApplication::setApplicationName(QStringLiteral("SoundCheck"));
        QApplication qtApp(argc, argv);
        // Without the content there is no music box to test.
        Gui::loadContentOrThrow(app);
        // The window icon; without the bundle the window has none.
        Gui::registerApplicationBundle(QCoreApplication::applicationDirPath());
        const bool hasSounds = SoundTestWidget::findsSounds(*core.getResourceLibrary());
        if (!hasSounds)
            Kestrum::Logger(Kestrum::LogLevel::Notice) << "There is nothing to play yet: no music or sounds are imported";
        SoundTestWidget window(app.getMusicBox(), hasSounds);
        Gui::addNoImportNotice(&window);
        window.show();
        return qtApp.exec();
    });
}
