#include "MediaConversion.hpp"

#include "Logger.hpp"

#include <QProcess>

#include <atomic>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

namespace Zarovia {

namespace {

QString toQString(const std::filesystem::path& path)
{
    const auto u8 = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(u8.data()), int(u8.size()));
}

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

    bool ok = runFfmpeg(makeArguments(toQString(absSource), toQString(tmp)), nullptr, timeoutMs);
    if (ok) {
        std::filesystem::rename(tmp, absTarget, ec);
        ok = !ec;
        if (!ok)
            Kestrum::Logger(3) << "Failed to rename " << toQString(tmp).toStdString() << " to "
                               << toQString(absTarget).toStdString() << ": " << ec.message();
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

bool convertVideo(const std::filesystem::path& source, const std::filesystem::path& target, int timeoutMs)
{
    return convert(source, target, timeoutMs, videoConversionArguments);
}

}
