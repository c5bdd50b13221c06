#pragma once

// The rich-text layouts of the hero widgets, filled with QString::arg.

#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QString>

namespace Zarovia::Gui {

// A gold caption (%1) with its value paragraph (%2) close under it.
ZRGUIWIDGETS_EXPORT extern const QString captionTextTemplate;
// A grey group header.
ZRGUIWIDGETS_EXPORT extern const QString greyTextTemplate;
// A gold sub-header or row caption.
ZRGUIWIDGETS_EXPORT extern const QString goldTextTemplate;
// Two close lines: a skill's mastery (%1) over its name (%2).
ZRGUIWIDGETS_EXPORT extern const QString twoLineTemplate;

}
