/*
 * Shrinks pictures, fits text into rectangles and combines the two for tiles that stand in for
 * missing pictures. Text fitting is a search: font sizes are measured from large to small until
 * one fits, and drawFittedText falls back to breaking words when that search fails.
 */
#include "PixmapFit.hpp"

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace Zarovia::Gui {

QPixmap fitPixmap(const QPixmap& pixmap, QSize size, bool pixelated)
{
    if (pixmap.isNull() || !size.isValid() || (pixmap.width() <= size.width() && pixmap.height() <= size.height()))
        return pixmap;
    if (pixelated) {
        // The tighter side decides: 100x50 into 20x20 gives ratios 5 and 2.5, so k is 0.2 and the
        // result 20x10.
        const double ratio = std::max(double(pixmap.width()) / size.width(), double(pixmap.height()) / size.height());
        return scalePixmapNearest(pixmap, 1.0 / ratio);
    }
    return QPixmap::fromImage(pixmap.toImage().scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation));
}

namespace {

constexpr int s_smallestPixels = 6;

bool textFits(const QFont& font, QSize area, const QString& text, int flags)
{
    // With wrapping on, the text breaks at the area's width and grows in height; a single word
    // that is too long makes the width exceed the area instead, so it is rejected.
    const QRect needed = QFontMetrics(font).boundingRect(QRect(QPoint(0, 0), area), flags, text);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

}

std::optional<QFont> fontForWholeWords(const QFont& font, QSize area, const QString& text, int maxPixels, bool wrap)
{
    const int flags = Qt::AlignCenter | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    QFont     candidate(font);
    for (int pixels = maxPixels; pixels >= s_smallestPixels; --pixels) {
        candidate.setPixelSize(pixels);
        // Stretch varies inside the size loop, so 12 pixels at 75 percent is preferred to 11
        // pixels at full width.
        for (const int stretch : {100, 87, 75}) {
            candidate.setStretch(stretch);
            if (textFits(candidate, area, text, flags))
                return candidate;
        }
    }
    return std::nullopt;
}

void drawFittedText(QPainter& painter, const QRect& area, const QString& text, int maxPixels)
{
    int                  flags = Qt::AlignCenter | Qt::TextWordWrap;
    std::optional<QFont> font  = fontForWholeWords(painter.font(), area.size(), text, maxPixels, true);
    if (!font) {
        flags = Qt::AlignCenter | Qt::TextWrapAnywhere;
        font  = painter.font();
        // Has no end condition of its own: at 6 pixels it stops even if the text is still too big,
        // and the clip below cuts the rest.
        for (int pixels = maxPixels;; --pixels) {
            font->setPixelSize(pixels);
            if (pixels <= s_smallestPixels || textFits(*font, area.size(), text, flags))
                break;
        }
    }
    painter.save();
    painter.setFont(*font);
    // Intersecting keeps a clip the caller has already set; save and restore give back the
    // caller's font and clip.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.drawText(area, flags, text);
    painter.restore();
}

QPixmap pictureOrName(const QPixmap& picture, const QString& name, QSize size)
{
    if (!picture.isNull() || !size.isValid() || size.isEmpty())
        return picture;
    QPixmap tile(size);
    tile.fill(QColor(40, 30, 20));
    QPainter painter(&tile);
    painter.setPen(QColor(0xED, 0xD5, 0x7A));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the -1.
    painter.drawRect(tile.rect().adjusted(0, 0, -1, -1));
    drawFittedText(painter, tile.rect().adjusted(2, 1, -2, -1), name, std::clamp(size.height() / 3, 7, 13));
    return tile;
}

QPixmap scalePixmapNearest(const QPixmap& pixmap, double k)
{
    // Written as a negation so that NaN is refused as well.
    if (pixmap.isNull() || !(k > 0))
        return QPixmap();
    const int width  = int(std::lround(pixmap.width() * k));
    const int height = int(std::lround(pixmap.height() * k));
    if (width <= 0 || height <= 0)
        return QPixmap();
    const QImage source = pixmap.toImage().convertToFormat(QImage::Format_RGBA8888);
    QImage       result(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        // Truncation picks the source row: at k = 2, rows 0 and 1 both read source row 0.
        const int sourceY = std::min(int(y / k), source.height() - 1);
        for (int x = 0; x < width; ++x) {
            const int sourceX = std::min(int(x / k), source.width() - 1);
            result.setPixel(x, y, source.pixel(sourceX, sourceY));
        }
    }
    return QPixmap::fromImage(result);
}

}
