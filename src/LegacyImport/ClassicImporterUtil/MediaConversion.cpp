/*
 * Converts sound and video files by running ffmpeg as a child process. A conversion makes both
 * paths absolute, picks a temporary name beside the target, builds the argument list, runs the
 * child and renames the result into place. The batch form puts many sounds into one run and falls
 * back to single conversions when that run fails. The only state shared between calls is the
 * counter behind the temporary names.
 */
#include "MediaConversion.hpp"

#include "Logger.hpp"
#include "PathText.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zarovia {

namespace {

void closeAll(std::initializer_list<int> fds)
{
    for (const int fd : fds)
        ::close(fd);
}

// The extension stays last because ffmpeg picks the output format from it. Process id and counter
// keep names apart between processes and threads: "out/a.wav" in process 4711 becomes
// "out/a.tmp4711_0.wav", then "out/a.tmp4711_1.wav". The same folder lets the later rename stay
// within one file system.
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
    // Covers a failed run and a failed rename alike. A missing file is no error here, and ok is
    // already settled, so overwriting ec does no harm.
    if (!ok)
        std::filesystem::remove(tmp, ec);
    return ok;
}

}

// The child is started as vfork starts one (posix_spawn), not as a copy of this process: after a
// copy every page this process writes faults once more, on every thread, and the workers of an
// extraction write much while ffmpeg runs. Standard input is closed at once; both outputs are read
// as they come (standard error is kept for the log), so the child never waits on a full pipe.
bool runFfmpeg(QStringList arguments, QString* startedProgram, int timeoutMs)
{
    std::vector<std::string> args{"ffmpeg"};
    for (const QString& argument : arguments)
        args.push_back(argument.toUtf8().toStdString());
    // These pointers lead into the strings of args, so args must be complete before this point and
    // stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& argument : args)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Close-on-exec keeps children started by other threads from inheriting these ends; an
    // inherited write end would hold back the end of file awaited below. The dup2 copies on 0, 1
    // and 2 do not carry the flag, so ffmpeg keeps them.
    int input[2], output[2], error[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        closeAll({input[0], input[1]});
        return false;
    }
    if (::pipe2(error, O_CLOEXEC) != 0) {
        closeAll({input[0], input[1], output[0], output[1]});
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, error[1], 2);
    pid_t     pid     = -1;
    const int spawned = ::posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write ends, or the reads below would never see end of file.
    // Closing input[1] gives the child an immediate end of input.
    closeAll({input[0], input[1], output[1], error[1]});
    if (spawned != 0) {
        closeAll({output[0], error[0]});
        return false;
    }
    if (startedProgram)
        *startedProgram = QStringLiteral("ffmpeg");

    // One deadline covers both reading the outputs and waiting for the exit; left() never goes
    // below 0, since a negative poll timeout would wait forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto left     = [&] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<int64_t>(0, ms.count()));
    };
    std::string   errorText;
    struct pollfd fds[2] = {{output[0], POLLIN, 0}, {error[0], POLLIN, 0}};
    int           open   = 2;
    bool          inTime = true;
    while (open > 0 && inTime) {
        const int ready = ::poll(fds, 2, left());
        if (ready < 0 && errno == EINTR)
            continue;
        // 0 means the time is up, a negative value a poll error; both lead to the kill below.
        if (ready <= 0) {
            inTime = false;
            break;
        }
        for (struct pollfd& fd : fds) {
            if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char          chunk[4096];
            const ssize_t got = ::read(fd.fd, chunk, sizeof(chunk));
            // Standard output is read and dropped; only standard error is kept. An interrupted
            // read leaves the pipe open for the next round.
            if (got > 0) {
                if (&fd == &fds[1])
                    errorText.append(chunk, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fd.fd);
                // poll skips negative descriptors, and so does the closing loop further down, so
                // nothing is closed twice.
                fd.fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    // Both outputs closed: the child is ending, within what is left of the wait.
    while (inTime) {
        // WNOHANG keeps the deadline in force, as a child can close its outputs and still run on.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            inTime = false;
        else if (left() == 0)
            inTime = false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (const struct pollfd& fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
    if (!inTime) {
        ::kill(pid, SIGKILL);
        // The killed child must still be reaped, or it would stay behind as a zombie.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        return false;
    }
    // A child ended by a signal has no exit code and counts as failed, without a log entry.
    if (!WIFEXITED(status))
        return false;
    const int exitCode = WEXITSTATUS(status);
    if (exitCode != 0) {
        Kestrum::Logger(3) << "Failed to execute ffmpeg: " << arguments.join(QLatin1Char(' ')).toStdString() << "\n"
                           << QString::fromLocal8Bit(errorText.data(), static_cast<int>(errorText.size())).toStdString();
    }
    return exitCode == 0;
}

// "-y" overwrites without asking; with standard input at its end, a question could not be
// answered.
QStringList soundConversionArguments(const QString& source, const QString& target)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), target};
}

// "-threads 1" stands after the input, so it applies to the output's encoder.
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
        // The second call would clear ec, so it is made only when the first succeeded.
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
        // Options count only for the output that follows them, so each repeats its codec. Two
        // sounds give "-i A -i B", then "-map 0:a:0 … tmpA" and "-map 1:a:0 … tmpB".
        for (size_t i = 0; i < temporaries.size(); ++i)
            arguments << QStringLiteral("-map") << QStringLiteral("%1:a:0").arg(i) << QStringLiteral("-c:a")
                      << QStringLiteral("pcm_s16le") << Gui::pathToQString(temporaries[i]);
    }
    // The wait grows with the batch: 10 sounds at 30000 ms get 300000 ms. The check keeps the
    // product within int, and the + 1 avoids dividing by zero when the first path already failed.
    const int batchTimeoutMs = timeoutMs > INT32_MAX / static_cast<int>(temporaries.size() + 1)
        ? INT32_MAX
        : timeoutMs * static_cast<int>(temporaries.size());
    if (prepared && runFfmpeg(arguments, nullptr, batchTimeoutMs)) {
        for (size_t i = 0; i < temporaries.size(); ++i) {
            std::error_code ec;
            std::filesystem::rename(temporaries[i], targets[i], ec);
            // A failed rename costs only this pair; it is not converted again.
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
    // Each sound gets the full timeoutMs again, on top of the time the batch took.
    for (size_t i = 0; i < sourcesAndTargets.size(); ++i)
        result[i] = convertSound(sourcesAndTargets[i].first, sourcesAndTargets[i].second, timeoutMs);
    return result;
}

bool convertVideo(const std::filesystem::path& source, const std::filesystem::path& target, int timeoutMs)
{
    return convert(source, target, timeoutMs, videoConversionArguments);
}

}
