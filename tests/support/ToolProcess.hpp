#pragma once

// Runs a built program as a process in a temporary home, so its settings and log land there.

#include "TestUtils.hpp"

#include <QProcess>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QStringList>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace Zarovia::Testing {

struct ToolResult {
    int         exitCode = -1;
    std::string out;
    std::string err;

    std::vector<std::string> outLines() const { return lines(out); }
    std::vector<std::string> errLines() const { return lines(err); }

    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> result;
        std::istringstream       in(text);
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }

    // The names a console tool lists under "Tasks for --tasks:" in the text; empty when it lists none.
    static std::vector<std::string> listedTasks(const std::string& text)
    {
        const auto               all = lines(text);
        std::vector<std::string> names;
        auto                     it = std::find(all.begin(), all.end(), "Tasks for --tasks:");
        if (it == all.end())
            return names;
        for (++it; it != all.end() && it->starts_with("  "); ++it)
            names.push_back(it->substr(2));
        return names;
    }
};

// How a tool run sees Qt's platform: told to use the offscreen one, or with no display, no
// Wayland and no platform set at all, as in a terminal over SSH.
enum class ToolDisplay
{
    Offscreen,
    None,
};

// The environment of a tool run: the home and the application data (XDG_DATA_HOME = home/data,
// no LOCALAPPDATA) in the given folder, Qt without a display.
inline QProcessEnvironment toolEnvironment(const std::filesystem::path& home, ToolDisplay display = ToolDisplay::Offscreen)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove("LOCALAPPDATA");
    env.insert("HOME", QString::fromStdString(home.string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
    if (display == ToolDisplay::Offscreen) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(name);
    }
    return env;
}

inline void startTool(QProcess& process, const std::string& program, const std::vector<std::string>& args,
    const std::filesystem::path& home, ToolDisplay display = ToolDisplay::Offscreen)
{
    QStringList arguments;
    for (const auto& arg : args)
        arguments << QString::fromStdString(arg);
    process.setProcessEnvironment(toolEnvironment(home, display));
    process.start(QString::fromStdString(program), arguments);
}

inline ToolResult runTool(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& home,
    ToolDisplay display = ToolDisplay::Offscreen)
{
    QProcess process;
    startTool(process, program, args, home, display);
    ToolResult result;
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out      = process.readAllStandardOutput().toStdString();
    result.err      = process.readAllStandardError().toStdString();
    return result;
}

// Runs a program that does not end by itself (a GUI program) until its standard error holds the
// text, then ends it. The exit code is -1 when it had to be ended, else the program's own.
inline ToolResult runToolUntil(
    const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& home, const std::string& text)
{
    QProcess process;
    startTool(process, program, args, home);
    ToolResult result;
    if (!process.waitForStarted())
        return result;
    for (int waited = 0; waited < 120000 && result.err.find(text) == std::string::npos; waited += 100) {
        if (process.state() == QProcess::NotRunning)
            break;
        process.waitForReadyRead(100);
        result.err += process.readAllStandardError().toStdString();
    }
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    result.err += process.readAllStandardError().toStdString();
    result.out      = process.readAllStandardOutput().toStdString();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// Runs the tool with standard output on a pseudo-terminal; standard error is discarded.
inline ToolResult runToolOnTerminal(
    const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& home)
{
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    const std::string homeEnv = "HOME=" + home.string(), dataEnv = "XDG_DATA_HOME=" + (home / "data").string();
    ToolResult        result;
    int               master = -1;
    const pid_t       pid    = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        return result;
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& arg : argStore)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::unsetenv("LOCALAPPDATA");
        ::putenv(const_cast<char*>(homeEnv.c_str()));
        ::putenv(const_cast<char*>(dataEnv.c_str()));
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0)
            ::dup2(null, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        result.out.append(buffer, static_cast<size_t>(n));
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files below the folder with their contents, relative, in order.
inline std::vector<std::pair<std::string, std::string>> snapshot(const std::filesystem::path& folder)
{
    std::vector<std::pair<std::string, std::string>> result;
    if (!std::filesystem::exists(folder))
        return result;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            result.emplace_back(std::filesystem::relative(entry.path(), folder).generic_string(), readFile(entry.path()));
    std::sort(result.begin(), result.end());
    return result;
}

inline bool hasLogFile(const std::filesystem::path& home)
{
    const auto logs = home / "data/Zarovia/Logs";
    return std::filesystem::exists(logs) && !std::filesystem::is_empty(logs);
}

}
