/*
 * Encodes images and pixmaps through one shared template into a memory buffer, and turns to the
 * disk only once the encoding has succeeded.
 */
#include "ImageFile.hpp"

#include "FileIOUtils.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPixmap>

#include <stdexcept>
#include <string>

namespace Zarovia::Gui {

namespace {

template<class Picture>
void writePicture(const Picture& picture, const std::filesystem::path& path, const char* format)
{
    QByteArray bytes;
    QBuffer    buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null picture throws here too, with the same message as a failed encoding, before the file
    // at the path is touched.
    if (picture.isNull() || !picture.save(&buffer, format))
        throw std::runtime_error("Failed to encode the image for: " + Kestrum::pathToUtf8(path));
    Kestrum::writeFileFromBuffer(path, std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}

void writeImageFile(const QImage& image, const std::filesystem::path& path, const char* format)
{
    writePicture(image, path, format);
}

void writeImageFile(const QPixmap& pixmap, const std::filesystem::path& path, const char* format)
{
    writePicture(pixmap, path, format);
}

}
