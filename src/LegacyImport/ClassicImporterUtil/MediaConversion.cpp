#include "MediaConversion.hpp"

#include "Logger.hpp"
#include "PathText.hpp"

#include <QProcess>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

namespace Zarovia {

namespace {


std::filesystem::path temporaryTarget(const std::filesystem::path& target)
{
    static std::atomic<unsigned> counter{0};
    std::filesystem::path        tmp = target.parent_path() / target.stem();
    tmp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    tmp += target.extension();
    return tmp;
}

template<class MakeArguments>
bool convert(const std::filesystem::path& source, const std::filesystem::path& target, int timeoutMs, MakeArguments makeArguments)
{
    std::error_code ec;
    const auto      absSource = std::filesystem::absolute(source, ec);
    if (ec)
        return false;
    const auto absTarget = std::filesystem::absolute(target, ec);
    if (ec)
        return false;
    const auto tmp = temporaryTarget(absTarget);

    bool ok = runFfmpeg(makeArguments(Gui::pathToQString(absSource), Gui::pathToQString(tmp)), nullptr, timeoutMs);
    if (ok) {
        std::filesystem::rename(tmp, absTarget, ec);
        ok = !ec;
        if (!ok)
            Kestrum::Logger(3) << "Failed to rename " << Gui::pathToQString(tmp).toStdString() << " to "
                               << Gui::pathToQString(absTarget).toStdString() << ": " << ec.message();
    }
    if (!ok)
        std::filesystem::remove(tmp, ec);
    return ok;
}

}

bool runFfmpeg(QStringList arguments, QString* startedProgram, int timeoutMs)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("ffmpeg"), arguments, QIODevice::ReadWrite);
    if (!process->waitForStarted(timeoutMs))
        return false;
    if (startedProgram)
        *startedProgram = process->program();
    process->closeWriteChannel();

    if (!process->waitForFinished(timeoutMs) || process->exitStatus() != QProcess::NormalExit) {
        process->kill();
        process->waitForFinished(timeoutMs);
        return false;
    }
    const int exitCode = process->exitCode();
    if (exitCode != 0) {
        Kestrum::Logger(3) << "Failed to execute ffmpeg: " << arguments.join(QLatin1Char(' ')).toStdString() << "\n"
                           << QString::fromLocal8Bit(process->readAllStandardError()).toStdString();
    }
    return exitCode == 0;
}

QStringList soundConversionArguments(const QString& source, const QString& target)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), target};
}

QStringList videoConversionArguments(const QString& source, const QString& target)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-threads"), QStringLiteral("1"), target};
}

bool convertSound(const std::filesystem::path& source, const std::filesystem::path& target, int timeoutMs)
{
    return convert(source, target, timeoutMs, soundConversionArguments);
}

std::vector<bool> convertSounds(
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& sourcesAndTargets, int timeoutMs)
{
    std::vector<bool> result(sourcesAndTargets.size(), false);
    if (sourcesAndTargets.size() == 1)
        result[0] = convertSound(sourcesAndTargets[0].first, sourcesAndTargets[0].second, timeoutMs);
    if (sourcesAndTargets.size() <= 1)
        return result;

    // Inputs first, then for each output its input's first audio stream with the codec of
    // soundConversionArguments.
    QStringList                        arguments{QStringLiteral("-y")};
    std::vector<std::filesystem::path> temporaries, targets;
    bool                               prepared = true;
    for (const auto& [source, target] : sourcesAndTargets) {
        std::error_code ec;
        const auto      absSource = std::filesystem::absolute(source, ec);
        const auto      absTarget = ec ? std::filesystem::path() : std::filesystem::absolute(target, ec);
        if (ec) {
            prepared = false;
            break;
        }
        arguments << QStringLiteral("-i") << Gui::pathToQString(absSource);
        targets.push_back(absTarget);
        temporaries.push_back(temporaryTarget(absTarget));
    }
    if (prepared) {
        for (size_t i = 0; i < temporaries.size(); ++i)
            arguments << QStringLiteral("-map") << QStringLiteral("%1:a:0").arg(i) << QStringLiteral("-c:a")
                      << QStringLiteral("pcm_s16le") << Gui::pathToQString(temporaries[i]);
    }
    const int batchTimeoutMs = timeoutMs > INT32_MAX / static_cast<int>(temporaries.size() + 1)
        ? INT32_MAX
        : timeoutMs * static_cast<int>(temporaries.size());
    if (prepared && runFfmpeg(arguments, nullptr, batchTimeoutMs)) {
        for (size_t i = 0; i < temporaries.size(); ++i) {
            std::error_code ec;
            std::filesystem::rename(temporaries[i], targets[i], ec);
            result[i] = !ec;
            if (ec) {
                Kestrum::Logger(3) << "Failed to rename " << Gui::pathToQString(temporaries[i]).toStdString() << " to "
                                   << Gui::pathToQString(targets[i]).toStdString() << ": " << ec.message();
                std::filesystem::remove(temporaries[i], ec);
            }
        }
        return result;
    }
    for (const auto& tmp : temporaries) {
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
    }
    for (size_t i = 0; i < sourcesAndTargets.size(); ++i)
        result[i] = convertSound(sourcesAndTargets[i].first, sourcesAndTargets[i].second, timeoutMs);
    return result;
}

bool convertVideo(const std::filesystem::path& source, const std::filesystem::path& target, int timeoutMs)
{
    return convert(source, target, timeoutMs, videoConversionArguments);
}

}
