/*
 * Builds small bitmaps in memory and turns results into forms that tests can compare. A bitmap
 * comes out either as an RGBA pixmap or as rows of palette indexes, with the fields set by hand so
 * that size, format and compression agree with the pixels.
 */
#pragma once

#include "Bitmap.hpp"
#include "LegacySprite.hpp"

#include "PropertyTree.hpp"

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <functional>

namespace Zarovia::Testing {

// A bitmap in the image form, each pixel given by the callback.
inline Bitmap imageBitmap(int w, int h, const std::function<QColor(int, int)>& color)
{
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, color(x, y));
    Bitmap bitmap;
    bitmap.m_compression         = Bitmap::Compression::None;
    bitmap.m_compressionOriginal = Bitmap::Compression::None;
    bitmap.m_pixFormat           = Bitmap::PixFormat::RGBA;
    bitmap.m_width               = static_cast<uint32_t>(w);
    bitmap.m_height              = static_cast<uint32_t>(h);
    // QPixmap needs a running QGuiApplication, so a test that calls this must have one.
    bitmap.m_pixmap              = std::make_shared<QPixmap>(QPixmap::fromImage(image, Qt::NoFormatConversion));
    return bitmap;
}

inline Bitmap solidBitmap(int w, int h, QColor color)
{
    return imageBitmap(w, h, [color](int, int) { return color; });
}

// A paletted bitmap in the row state: one palette index per pixel.
inline Bitmap indexedBitmap(const std::vector<std::vector<uint8_t>>& values, Bitmap::Compression original)
{
    Bitmap bitmap;
    bitmap.m_compression         = Bitmap::Compression::None;
    bitmap.m_compressionOriginal = original;
    bitmap.m_pixFormat           = Bitmap::PixFormat::Gray;
    bitmap.m_height              = static_cast<uint32_t>(values.size());
    // The first row sets the width, so the rows must be equally long; no rows at all give a 0 x 0
    // bitmap.
    bitmap.m_width               = values.empty() ? 0 : static_cast<uint32_t>(values[0].size());
    for (const auto& row : values) {
        PixelRow pixels;
        // The index goes into the fourth member of Pixel and the other three stay 0.
        for (uint8_t v : row)
            pixels.push_back(Pixel{0, 0, 0, v});
        bitmap.m_rows.push_back(pixels);
    }
    return bitmap;
}

inline QImage rgba(const QPixmap& pixmap)
{
    // One fixed format makes pixelColor comparisons independent of the format the pixmap uses
    // itself.
    return pixmap.toImage().convertToFormat(QImage::Format_RGBA8888);
}

inline Kestrum::PropertyTree spriteJson(const LegacySprite& sprite)
{
    Kestrum::PropertyTree tree;
    sprite.toJson(tree);
    return tree;
}

}
