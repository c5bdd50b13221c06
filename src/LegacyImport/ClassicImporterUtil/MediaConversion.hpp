#pragma once

#include "ZRClassicImporterUtilExport.hpp"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <utility>
#include <vector>

namespace Zarovia {

// How long ffmpeg may take to start, and then to finish.
constexpr int g_ffmpegTimeoutMs = 30000;

// Runs "ffmpeg" (found on PATH) with the argument list, never through a shell. True when it
// ran to its end with exit code 0. A non-zero exit code is logged at level 3 with ffmpeg's
// standard error output; a child still running after the wait is killed.
// startedProgram, when given, receives the program name once it has started.
ZRCLASSICIMPORTERUTIL_EXPORT bool runFfmpeg(
    QStringList arguments, QString* startedProgram = nullptr, int timeoutMs = g_ffmpegTimeoutMs);

// Argument lists of the two conversions; the output format follows from the target's extension.
ZRCLASSICIMPORTERUTIL_EXPORT QStringList soundConversionArguments(const QString& source, const QString& target);
ZRCLASSICIMPORTERUTIL_EXPORT QStringList videoConversionArguments(const QString& source, const QString& target);

// Legacy sound into 16-bit PCM ".wav", legacy video into ".webp". ffmpeg writes to a temporary
// file beside the target (same extension), which is renamed to the target only on success;
// on failure or timeout it is removed, so no partial target is ever left. Both paths are
// passed absolute, so a file name can never be read as an option. True on success.
ZRCLASSICIMPORTERUTIL_EXPORT bool convertSound(
    const std::filesystem::path& source, const std::filesystem::path& target, int timeoutMs = g_ffmpegTimeoutMs);
// Several sounds in one ffmpeg run, which saves a program start for each (the bytes of each
// target are those of convertSound). When the run fails, each sound is converted on its own, so
// a bad one fails alone. The result holds each pair's success.
ZRCLASSICIMPORTERUTIL_EXPORT std::vector<bool> convertSounds(
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& sourcesAndTargets,
    int                                                                         timeoutMs = g_ffmpegTimeoutMs);
ZRCLASSICIMPORTERUTIL_EXPORT bool convertVideo(
    const std::filesystem::path& source, const std::filesystem::path& target, int timeoutMs = g_ffmpegTimeoutMs);

}
