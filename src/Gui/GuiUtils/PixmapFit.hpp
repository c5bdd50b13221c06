#pragma once

#include "ZRGuiUtilsExport.hpp"

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QPixmap>

#include <optional>

class QPainter;
class QRect;

namespace Zarovia::Gui {

// Shrinks a picture into the size, keeping its aspect ratio; a null picture, an invalid size or
// a picture that already fits comes back unchanged. Pixelated pictures repeat their pixels
// (scalePixmapNearest), others are scaled with Qt's fast transformation.
ZRGUIUTILS_EXPORT QPixmap fitPixmap(const QPixmap& pixmap, QSize size, bool pixelated);

// The font in which the text fits the area without breaking a word: wrapped at word ends (when
// wrap is set, else on one line), in the largest size from maxPixels down to 6 pixels, each size
// tried at its full width first, then narrowed down to three quarters. Nothing when even the
// smallest does not fit.
ZRGUIUTILS_EXPORT std::optional<QFont> fontForWholeWords(
    const QFont& font, QSize area, const QString& text, int maxPixels, bool wrap);

// Draws the text centred in the area in the font of fontForWholeWords; only where no such font
// fits, it is wrapped anywhere in the largest font that fits, clipped at the area.
ZRGUIUTILS_EXPORT void drawFittedText(QPainter& painter, const QRect& area, const QString& text, int maxPixels);

// The picture, or where it is missing a tile of the size that names what it shows: a golden frame
// on dark brown and the name fitted as drawFittedText does. An invalid size gives the picture as it
// is.
ZRGUIUTILS_EXPORT QPixmap pictureOrName(const QPixmap& picture, const QString& name, QSize size);

// The sizes of the imported pictures, which the named tiles take.
namespace PictureSize {
inline constexpr QSize portraitLarge{58, 64}; // units and heroes
inline constexpr QSize heroSmall{48, 32};
inline constexpr QSize iconSmall{32, 32}; // unit portraits, skill and spell icons, list rows
inline constexpr QSize icon{44, 44};      // artifacts, skills, specialities
inline constexpr QSize statIcon{42, 42};  // primary stats, experience and mana, luck and morale
}

// The picture scaled by k with nearest-neighbour sampling, as 32-bit RGBA; null for k <= 0.
ZRGUIUTILS_EXPORT QPixmap scalePixmapNearest(const QPixmap& pixmap, double k);

}
