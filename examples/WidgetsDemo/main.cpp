// The game widgets over a hero of the database in use.

#include "DemoWindow.hpp"

#include "Application.hpp"
#include "CoreApplication.hpp"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

using namespace Zarovia;
using namespace Zarovia::Gui;

int main(int argc, char** argv)
{
    return runGuiProgram([&] {
        Core::CoreApplication core("WidgetsDemo");
        Application           app(&core, "WidgetsDemo");
        QApplication          qtApp(argc, argv);
        loadContentOrThrow(app);
        WidgetsDemo::DemoWindow window(app.getModelsProvider(), app.getGameDatabase());
        window.resize(1000, 720);
        addNoImportNotice(&window);
        // "--open <dialog>" opens a dialog at once: heroscreen, unitcard, spellbook or level-up.
        const QStringList arguments = QCoreApplication::arguments();
        const int         option    = int(arguments.indexOf("--open"));
        if (option > 0 && option + 1 < arguments.size())
            QTimer::singleShot(0, &window, [&window, name = arguments[option + 1]] { window.open(name); });
        window.exec();
        return 0;
    });
}
