#include "PixmapFit.hpp"

#include <QtGui/QImage>

#include <algorithm>
#include <cmath>

namespace Zarovia::Gui {

QPixmap fitPixmap(const QPixmap& pixmap, QSize size, bool pixelated)
{
    if (pixmap.isNull() || !size.isValid() || (pixmap.width() <= size.width() && pixmap.height() <= size.height()))
        return pixmap;
    if (pixelated) {
        const double ratio = std::max(double(pixmap.width()) / size.width(), double(pixmap.height()) / size.height());
        return scalePixmapNearest(pixmap, 1.0 / ratio);
    }
    return QPixmap::fromImage(pixmap.toImage().scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation));
}

QPixmap scalePixmapNearest(const QPixmap& pixmap, double k)
{
    if (pixmap.isNull() || !(k > 0))
        return QPixmap();
    const int width  = int(std::lround(pixmap.width() * k));
    const int height = int(std::lround(pixmap.height() * k));
    if (width <= 0 || height <= 0)
        return QPixmap();
    const QImage source = pixmap.toImage().convertToFormat(QImage::Format_RGBA8888);
    QImage       result(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        const int sourceY = std::min(int(y / k), source.height() - 1);
        for (int x = 0; x < width; ++x) {
            const int sourceX = std::min(int(x / k), source.width() - 1);
            result.setPixel(x, y, source.pixel(sourceX, sourceY));
        }
    }
    return QPixmap::fromImage(result);
}

}
