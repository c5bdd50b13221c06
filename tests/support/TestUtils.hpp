/*
 * Gives tests scoped control over process-wide state: a temporary folder, an environment variable
 * and the logger backend are each set up in a constructor and undone in the destructor. While a
 * LogCapture lives, the logger calls its Backend, which points back to the capture and appends to
 * its lines under the mutex that the query methods also lock. The benchmark helpers only read the
 * environment.
 */
#pragma once

#include "Logger.hpp"
#include "LoggerBackend.hpp"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace Zarovia::Testing {

// The benchmark smoke run (ZR_BENCH_SMOKE set) proves that every benchmark starts and runs once;
// benchmarks with large inputs take the small size then.
inline bool benchSmokeRun()
{
    // Only presence counts: a variable set to an empty value also selects the smoke run.
    return std::getenv("ZR_BENCH_SMOKE") != nullptr;
}

template<class T>
T benchSize(T full, T smoke)
{
    return benchSmokeRun() ? smoke : full;
}

// A fresh folder under the system temp dir, removed with the object.
class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        // The process id and the random number keep apart the folders of tests that run at the
        // same time.
        m_path =
            std::filesystem::temp_directory_path() / ("kestrum_test_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir()
    {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor, which would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&)            = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path        operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Sets an environment variable while it lives, then puts back what was there (or unsets it).
class EnvOverride {
public:
    EnvOverride(std::string name, const std::string& value)
        : m_name(std::move(name))
    {
        // Copied before setenv, which may invalidate the pointer from getenv. A variable that was
        // set but empty comes back empty instead of being unset.
        if (const char* old = std::getenv(m_name.c_str()))
            m_old = old;
        ::setenv(m_name.c_str(), value.c_str(), 1);
    }
    ~EnvOverride()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    EnvOverride(const EnvOverride&)            = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    std::string                m_name;
    std::optional<std::string> m_old;
};

struct LogLine {
    int         level = 0;
    std::string text;
    bool        operator==(const LogLine&) const  = default;
    auto        operator<=>(const LogLine&) const = default;
};

inline void PrintTo(const LogLine& line, std::ostream* os)
{
    *os << line.level << " " << line.text;
}

// Collects the messages logged from any thread while it lives, then puts the console backend back.
class LogCapture {
public:
    explicit LogCapture(int maxLevel = 7) { Kestrum::Logger::SetLoggerBackend(std::make_unique<Backend>(this, maxLevel)); }
    // Installs a new console backend, not the one in place before, so captures must not be nested:
    // the end of an inner one would cut off the outer.
    ~LogCapture() { Kestrum::Logger::SetLoggerBackend(std::make_unique<Kestrum::LoggerBackendConsole>()); }
    LogCapture(const LogCapture&)            = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }
    // Messages of the given level or more severe.
    std::vector<LogLine> upTo(int level) const
    {
        // Lower numbers are more severe: upTo(3) keeps levels 3 and below, in the order logged.
        std::lock_guard      lock(m_mutex);
        std::vector<LogLine> result;
        for (const auto& line : m_lines)
            if (line.level <= level)
                result.push_back(line);
        return result;
    }
    // Matches the level exactly, unlike upTo, and the part anywhere in the text.
    bool contains(int level, const std::string& part) const
    {
        std::lock_guard lock(m_mutex);
        for (const auto& line : m_lines)
            if (line.level == level && line.text.find(part) != std::string::npos)
                return true;
        return false;
    }

private:
    class Backend : public Kestrum::ILoggerBackend {
    public:
        Backend(LogCapture* owner, int maxLevel)
            : m_owner(owner)
            , m_maxLevel(maxLevel)
        { }
        // With a maxLevel of 4, level 4 is enabled and 5 is not; FlushMessage does not check the
        // level again.
        bool IsLogLevelEnabled(int level) const override { return level <= m_maxLevel; }
        void FlushMessage(const std::string& message, int level) const override
        {
            std::lock_guard lock(m_owner->m_mutex);
            m_owner->m_lines.push_back({level, message});
        }

    private:
        LogCapture* m_owner;
        int         m_maxLevel;
    };

    mutable std::mutex   m_mutex;
    std::vector<LogLine> m_lines;
};

}
