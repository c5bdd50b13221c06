#pragma once

#include "ZRGuiResourceExport.hpp"

#include <filesystem>

class QImage;
class QPixmap;

namespace Zarovia::Gui {

// Encodes the picture in memory (PNG unless told otherwise) and writes it through the platform's
// file writer, so a failed write leaves an earlier file whole. Failures throw std::runtime_error
// naming the path.
ZRGUIRESOURCE_EXPORT void writeImageFile(const QImage& image, const std::filesystem::path& path, const char* format = "PNG");
ZRGUIRESOURCE_EXPORT void writeImageFile(const QPixmap& pixmap, const std::filesystem::path& path, const char* format = "PNG");

}
