#pragma once

#include "KestrumPlatformExport.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Kestrum {

// The process-wide sink of log messages.
class KESTRUMPLATFORM_EXPORT ILoggerBackend {
public:
    virtual ~ILoggerBackend()                                              = default;
    virtual bool IsLogLevelEnabled(int level) const                        = 0;
    virtual void FlushMessage(const std::string& message, int level) const = 0;
};

// Message levels, most severe first. The logger and its backends take them as int.
namespace LogLevel {
inline constexpr int Emergency = 0;
inline constexpr int Alert     = 1;
inline constexpr int Critical  = 2;
inline constexpr int Error     = 3;
inline constexpr int Warning   = 4;
inline constexpr int Notice    = 5;
inline constexpr int Info      = 6;
inline constexpr int Debug     = 7;
}

// One log message: collects text and hands it to the backend when destroyed.
// Levels 0 (most severe) to 7; a message whose level is refused allocates nothing.
class KESTRUMPLATFORM_EXPORT Logger {
public:
    struct Binary {
        const uint8_t* data     = nullptr;
        size_t         size     = 0;
        size_t         maxPrint = 0;
    };

    explicit Logger(int level = 7);
    Logger(const std::string& prefix, int level);
    ~Logger();

    Logger(const Logger&)            = delete;
    Logger& operator=(const Logger&) = delete;

    explicit operator bool() const noexcept { return m_stream != nullptr; }

    Logger& operator<<(const char* text)
    {
        if (m_stream)
            *m_stream << text;
        return *this;
    }
    Logger& operator<<(const Binary& binary);

    template<class T>
    Logger& operator<<(const T& value)
    {
        if (m_stream)
            *m_stream << value;
        return *this;
    }
    template<class T, class A>
    Logger& operator<<(const std::vector<T, A>& values)
    {
        if (m_stream) {
            for (const auto& value : values)
                *this << value << " ";
        }
        return *this;
    }

    static bool IsLogLevelEnabled(int level);
    // Replaces the process-wide backend; the previous one is destroyed. Must not be empty.
    static void SetLoggerBackend(std::unique_ptr<ILoggerBackend>&& backend);

private:
    std::ostream* m_stream = nullptr; // owned; created only when the level is enabled
    int           m_level  = 7;
};

}
