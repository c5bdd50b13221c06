#pragma once

#include <QtCore/QResource>
#include <QtCore/QString>

namespace Zarovia::Gui {

// The compiled resource bundle `name` ("Application", "Battle", "Translations") of the programs in
// binDir.
inline QString resourceBundlePath(const QString& binDir, const QString& name)
{
    return QString("%1/assetsCompiled/%2.rcc").arg(binDir, name);
}

// For the plain windows that start without the GUI application: its pictures (window icons) from
// the "Application" bundle. False when the bundle is missing.
inline bool registerApplicationBundle(const QString& binDir)
{
    return QResource::registerResource(resourceBundlePath(binDir, "Application"));
}

}
