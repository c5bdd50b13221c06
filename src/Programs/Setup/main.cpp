// The post-install window: the installation root, the desktop shortcut and the launcher start.

#include "SetupWindow.hpp"

#include "ResourceBundles.hpp"

#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The window icon; without the bundle the window has none.
    Zarovia::Gui::registerApplicationBundle(QCoreApplication::applicationDirPath());
    const QString    desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QByteArray utf8    = desktop.toUtf8();
    return Zarovia::runSetup(
        QCoreApplication::applicationDirPath(), std::filesystem::path(std::u8string(utf8.begin(), utf8.end())));
}
