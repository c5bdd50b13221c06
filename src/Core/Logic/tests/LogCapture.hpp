/*
 * Redirects the global logger into a vector for as long as a LogCapture object lives, so that
 * tests can compare what was logged. The constructor installs a backend that writes to the
 * object's own line list, and the destructor replaces it with one that has no target. The previous
 * backend is not restored.
 */
#pragma once

// Collects every message logged while it lives.

#include "Logger.hpp"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Zarovia::Testing {

struct LogLine {
    int         level;
    std::string text;
    bool        operator==(const LogLine&) const = default;
};

inline void PrintTo(const LogLine& line, std::ostream* os)
{
    *os << line.level << " " << line.text;
}

// Copying is disabled because the installed backend holds the address of this object's m_lines.
class LogCapture {
public:
    LogCapture() { Kestrum::Logger::SetLoggerBackend(std::make_unique<Backend>(&m_lines)); }
    // The new backend must not point at m_lines, which is about to be destroyed; its null target
    // makes it report each level as disabled.
    ~LogCapture() { Kestrum::Logger::SetLoggerBackend(std::make_unique<Backend>(nullptr)); }
    LogCapture(const LogCapture&)            = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return m_lines; }
    void                        clear() { m_lines.clear(); }

    // Messages of the given level or more severe.
    std::vector<LogLine> upTo(int level) const
    {
        std::vector<LogLine> result;
        for (const auto& line : m_lines)
            if (line.level <= level)
                result.push_back(line);
        return result;
    }

private:
    class Backend : public Kestrum::ILoggerBackend {
    public:
        explicit Backend(std::vector<LogLine>* out)
            : m_out(out)
        {}
        bool IsLogLevelEnabled(int) const override { return m_out != nullptr; }
        // The method is const, yet it can append because only the pointer is const here, not the
        // vector it points to.
        void FlushMessage(const std::string& message, int level) const override { m_out->push_back({level, message}); }

    private:
        std::vector<LogLine>* m_out;
    };

    std::vector<LogLine> m_lines;
};

}
