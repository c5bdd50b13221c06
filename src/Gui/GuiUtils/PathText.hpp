/*
 * Converts between file-system paths and Qt strings in both directions.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <string>

namespace Zarovia::Gui {

// Paths and Qt strings meet in UTF-8, whatever the locale.
inline QString pathToQString(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size()));
}

inline std::filesystem::path qStringToPath(const QString& text)
{
    // The char8_t copy makes the path constructor read UTF-8; plain char would mean the platform's
    // narrow encoding.
    const QByteArray bytes = text.toUtf8();
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
}

}
