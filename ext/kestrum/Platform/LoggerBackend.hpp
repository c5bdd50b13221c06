#pragma once

#include "ChronoPoint.hpp"
#include "Logger.hpp"

namespace Kestrum {

// Five-character printed name of a level, "?????" outside 0..7.
KESTRUMPLATFORM_EXPORT const char* loggerLevelName(int level) noexcept;

// Decorates each line with the optional level name, time of day and elapsed time.
class KESTRUMPLATFORM_EXPORT AbstractLoggerBackend : public ILoggerBackend {
public:
    AbstractLoggerBackend(int level, bool printLevel, bool printDate, bool printElapsed, bool appendNewLine);

    bool IsLogLevelEnabled(int level) const override { return level <= m_level; }
    void FlushMessage(const std::string& message, int level) const override;

protected:
    virtual void FlushMessageInternal(const std::string& line, int level) const = 0;

    ChronoPoint m_start;
    int         m_level;
    bool        m_printLevel;
    bool        m_printDate;
    bool        m_printElapsed;
    bool        m_appendNewLine;
};

class KESTRUMPLATFORM_EXPORT LoggerBackendConsole : public AbstractLoggerBackend {
public:
    // target: 0 standard output, 1 standard error, 2 C formatted standard output.
    explicit LoggerBackendConsole(int level = 5, int target = 0);

protected:
    void FlushMessageInternal(const std::string& line, int level) const override;

private:
    int m_target;
};

}
