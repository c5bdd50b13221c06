// The launcher of the main programs. "--shortcut" (the desktop shortcut) and "--post-install"
// (Setup) start the same window as no argument does.

#include "LauncherWindow.hpp"

#include "ResourceBundles.hpp"
#include "QtMessageLog.hpp"

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    Zarovia::Gui::installQtMessageLog();
    QApplication app(argc, argv);
    // The class of its window, which its desktop entry names, whatever path started it.
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    // The window icon; without the bundle the window has none.
    Zarovia::Gui::registerApplicationBundle(QCoreApplication::applicationDirPath());
    Zarovia::LauncherWindow window(QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
