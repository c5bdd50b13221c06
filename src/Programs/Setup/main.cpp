// The post-install window: the installation root, the desktop shortcut and the launcher start.

#include "SetupWindow.hpp"

#include "DesktopPlatform.hpp"
#include "ResourceBundles.hpp"
#include "QtMessageLog.hpp"

#include <QtWidgets/QApplication>

#include <string>

int main(int argc, char** argv)
{
    Zarovia::Gui::installQtMessageLog();
    QApplication app(argc, argv);
    // The window icon; without the bundle the window has none.
    Zarovia::Gui::registerApplicationBundle(QCoreApplication::applicationDirPath());
    // The folder as the user reached it (the program's files are found through the resolved one);
    // the desktop of the user-dirs setting, made when missing.
    const QString folder = Zarovia::startedFromFolder(argc > 0 ? argv[0] : "", QCoreApplication::applicationDirPath());
    return Zarovia::runSetup(folder, Zarovia::desktopFolder());
}
