/*
 * Buffers a log message in a string stream and hands the text to one process-wide backend when the
 * Logger object dies. The level is tested once, at construction; a refused level leaves the stream
 * null, and the later steps then do nothing. The backend holder is never null, so it is used
 * without a check.
 */
#include "Logger.hpp"

#include "LoggerBackend.hpp"

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace Kestrum {

namespace {

std::unique_ptr<ILoggerBackend>& backendHolder()
{
    // A function-local static is built on first use, so static initializers elsewhere can log
    // before this file's have run.
    static std::unique_ptr<ILoggerBackend> backend = std::make_unique<LoggerBackendConsole>(LogLevel::Notice, 0);
    return backend;
}

// Installs the console backend when the library is loaded.
[[maybe_unused]] const bool g_backendReady = (backendHolder(), true);

}

Logger::Logger(int level)
    : m_level(level)
{
    if (backendHolder()->IsLogLevelEnabled(level))
        m_stream = new std::ostringstream;
}

Logger::Logger(const std::string& prefix, int level)
    : Logger(level)
{
    if (m_stream && !prefix.empty())
        *m_stream << "{" << prefix << "} ";
}

Logger::~Logger()
{
    if (!m_stream)
        return;
    // An exception leaving a destructor would end the program, so failures go to stderr and the
    // delete below still runs.
    try {
        backendHolder()->FlushMessage(static_cast<std::ostringstream*>(m_stream)->str(), m_level);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Log message lost: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Log message lost.\n");
    }
    delete static_cast<std::ostringstream*>(m_stream);
}

Logger& Logger::operator<<(const Binary& binary)
{
    if (!m_stream)
        return *this;
    std::ostream& os = *m_stream;
    os << "[" << binary.size << "] ";
    os << std::hex << std::setfill('0');
    auto printByte = [&os](uint8_t byte) { os << std::setw(2) << unsigned(byte) << ' '; };
    if (binary.maxPrint >= binary.size) {
        for (size_t i = 0; i < binary.size; ++i)
            printByte(binary.data[i]);
    } else {
        // With 10 bytes and maxPrint 5, half is 2: the first two and the last two bytes are
        // printed around the dots.
        const size_t half = binary.maxPrint / 2;
        if (half == 0) {
            os << "... ";
        } else {
            for (size_t i = 0; i < half; ++i)
                printByte(binary.data[i]);
            os << "... ";
            for (size_t i = binary.size - half; i < binary.size; ++i)
                printByte(binary.data[i]);
        }
    }
    os << std::dec;
    return *this;
}

bool Logger::IsLogLevelEnabled(int level)
{
    return backendHolder()->IsLogLevelEnabled(level);
}

void Logger::SetLoggerBackend(std::unique_ptr<ILoggerBackend>&& backend)
{
    auto& holder = backendHolder();
    // An empty pointer is ignored, which keeps the holder usable. The assignment below destroys
    // the old backend, so no other thread may be logging meanwhile.
    if (!backend || &backend == &holder)
        return;
    holder = std::move(backend);
}

}
