// The post-install window: the installation root, the desktop shortcut and the launcher start.

#include "SetupWindow.hpp"

#include "DesktopPlatform.hpp"
#include "ResourceBundles.hpp"
#include "QtMessageLog.hpp"

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    Zarovia::Gui::installQtMessageLog();
    QApplication app(argc, argv);
    // The window icon; without the bundle the window has none.
    Zarovia::Gui::registerApplicationBundle(QCoreApplication::applicationDirPath());
    // The desktop of the user-dirs setting; made when missing.
    return Zarovia::runSetup(QCoreApplication::applicationDirPath(), Zarovia::desktopFolder());
}
