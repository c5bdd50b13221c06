/*
 * Turns a message into one decorated line: optional level name, time and elapsed time, then the
 * text and an optional newline. FlushMessage builds the line and passes it to the derived class's
 * FlushMessageInternal, which does the output. The level is not tested again here; Logger has
 * asked IsLogLevelEnabled before.
 */
#include "LoggerBackend.hpp"

#include <cstdio>
#include <iostream>

namespace Kestrum {

const char* loggerLevelName(int level) noexcept
{
    static const char* const names[] = {"EMERG", "ALERT", "CRIT ", "ERROR", "WARNI", "NOTIC", "INFO ", "DEBUG"};
    if (level < 0 || level > 7)
        return "?????";
    return names[level];
}

AbstractLoggerBackend::AbstractLoggerBackend(int level, bool printLevel, bool printDate, bool printElapsed, bool appendNewLine)
    : m_start(true)
    , m_level(level)
    , m_printLevel(printLevel)
    , m_printDate(printDate)
    , m_printElapsed(printElapsed)
    , m_appendNewLine(appendNewLine)
{ }

void AbstractLoggerBackend::FlushMessage(const std::string& message, int level) const
{
    std::string line;
    line.reserve(message.size() + 40);
    if (m_printLevel) {
        line += loggerLevelName(level);
        line += ' ';
    }
    if (m_printDate) {
        line += '[';
        line += ChronoPoint(true).ToString(true, false);
        line += "] ";
    }
    if (m_printElapsed) {
        int64_t elapsed = (ChronoPoint(true) - m_start).GetUS();
        line += '[';
        // The sign is written separately because the quotient for minus half a second is 0 and
        // would lose it, while the remainder would print a minus of its own.
        if (elapsed < 0) {
            line += '-';
            elapsed = -elapsed;
        }
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%lld.%06lld", (long long)(elapsed / ChronoPoint::ONE_SECOND),
            (long long)(elapsed % ChronoPoint::ONE_SECOND));
        line += buf;
        line += "] ";
    }
    line += message;
    if (m_appendNewLine)
        line += '\n';
    FlushMessageInternal(line, level);
}

// The base class appends no newline, since each output branch below ends the line itself.
LoggerBackendConsole::LoggerBackendConsole(int level, int target)
    : AbstractLoggerBackend(level, false, false, false, false)
    , m_target(target)
{ }

void LoggerBackendConsole::FlushMessageInternal(const std::string& line, int) const
{
    if (m_target == 2)
        std::printf("%s\n", line.c_str());
    else if (m_target == 1)
        std::cerr << line << std::endl;
    else
        std::cout << line << std::endl;
}

}
