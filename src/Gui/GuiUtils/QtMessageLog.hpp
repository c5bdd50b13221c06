#pragma once

#include "ZRGuiUtilsExport.hpp"

namespace Zarovia::Gui {

// Qt's own messages go into the program's log as "QT:" lines, at the level of their kind. Qt's
// notice that XDG_RUNTIME_DIR is unset (it then makes a folder of its own) says nothing wrong
// and goes to the debug level. Installed before the Qt application is made, so that the messages
// of its start are routed too.
ZRGUIUTILS_EXPORT void installQtMessageLog();

}
