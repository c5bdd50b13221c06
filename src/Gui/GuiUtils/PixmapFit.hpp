#pragma once

#include "ZRGuiUtilsExport.hpp"

#include <QtCore/QSize>
#include <QtGui/QPixmap>

namespace Zarovia::Gui {

// Shrinks a picture into the size, keeping its aspect ratio; a null picture, an invalid size or
// a picture that already fits comes back unchanged. Pixelated pictures repeat their pixels
// (scalePixmapNearest), others are scaled with Qt's fast transformation.
ZRGUIUTILS_EXPORT QPixmap fitPixmap(const QPixmap& pixmap, QSize size, bool pixelated);

// The picture scaled by k with nearest-neighbour sampling, as 32-bit RGBA; null for k <= 0.
ZRGUIUTILS_EXPORT QPixmap scalePixmapNearest(const QPixmap& pixmap, double k);

}
