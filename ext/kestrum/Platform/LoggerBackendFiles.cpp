/*
 * Writes log lines to files in one folder. When no file is open, FlushMessageInternal calls
 * OpenNextFile, which prunes old logs and then creates a file named after the current time. A
 * descriptor of -1 means that no file is open. FlushMessageInternal holds the mutex over the
 * descriptor, the message count and the clean-up; the private helpers take no lock themselves.
 */
#include "LoggerBackendFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace Kestrum {

namespace {

bool allDigits(const std::string& text, size_t pos, size_t count)
{
    if (pos + count > text.size())
        return false;
    return std::all_of(text.begin() + pos, text.begin() + pos + count, [](char c) { return c >= '0' && c <= '9'; });
}

bool writeAll(int fd, const std::string& data)
{
    const char* p    = data.data();
    size_t      left = data.size();
    // A write may take only part of the data, so the loop goes on from the first unwritten byte,
    // and an interrupting signal only causes a retry. On false, part of the line may already be in
    // the file.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

}

LoggerBackendFiles::LoggerBackendFiles(int level, bool copyToStderr, bool printLevel, bool printDate, bool printElapsed,
    size_t maxFiles, size_t maxMessages, std::filesystem::path folder)
    : AbstractLoggerBackend(level, printLevel, printDate, printElapsed, true)
    , m_copyToStderr(copyToStderr)
    , m_folder(std::move(folder))
    , m_maxFiles(maxFiles)
    , m_maxMessages(maxMessages)
{
    // Throws if the folder cannot be made, so construction fails. No file is opened until the
    // first message.
    std::filesystem::create_directories(m_folder);
}

LoggerBackendFiles::~LoggerBackendFiles()
{
    CloseFile();
}

// YYYYMMDD_HHMMSS.mmm.log, or YYYYMMDD_HHMMSS.mmm_N.log after a name collision.
bool LoggerBackendFiles::IsLogFileName(const std::string& name) noexcept
{
    // 23 is the shortest full name: 19 characters of stamp plus 4 of ".log".
    if (name.size() < 23 || !allDigits(name, 0, 8) || name[8] != '_' || !allDigits(name, 9, 6) || name[15] != '.'
        || !allDigits(name, 16, 3))
        return false;
    size_t pos = 19;
    if (name[pos] == '_') {
        size_t end = pos + 1;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9')
            ++end;
        // At least one digit must follow the underscore, so "20240102_030405.678_.log" is refused.
        if (end == pos + 1)
            return false;
        pos = end;
    }
    return name.compare(pos, std::string::npos, ".log") == 0;
}

void LoggerBackendFiles::FlushMessageInternal(const std::string& line, int) const
{
    std::lock_guard lock(m_mutex);
    if (m_file < 0)
        OpenNextFile();
    if (m_file < 0)
        return;

    if (m_copyToStderr)
        std::cerr << line << std::flush;

    if (!writeAll(m_file, line))
        std::cerr << "write() to file of '" << line << "' failed! \n";

    if (++m_messageCount > m_maxMessages) {
        m_messageCount = 0;
        CloseFile();
    }
}

void LoggerBackendFiles::OpenNextFile() const
{
    CloseFile();
    CleanupDir();

    std::string stamp = ChronoPoint(true).ToString(true, true);
    // A stamp such as "2024-01-02 03:04:05.678" becomes "20240102_030405.678", the form
    // IsLogFileName accepts.
    std::replace(stamp.begin(), stamp.end(), ' ', '_');
    stamp.erase(std::remove_if(stamp.begin(), stamp.end(), [](char c) { return c == '-' || c == ':'; }), stamp.end());

    // Created exclusively: a program that starts in the same millisecond gets its own file.
    std::filesystem::path path;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = attempt == 0 ? stamp + ".log" : stamp + "_" + std::to_string(attempt) + ".log";
        path                   = m_folder / name;
        m_file                 = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a name that already exists is worth another try. After other errors m_file stays
        // -1, so the next message starts over.
        if (m_file >= 0 || errno != EEXIST)
            break;
    }
    if (m_file < 0)
        std::cerr << "Failed to open:" << path << std::endl;
}

void LoggerBackendFiles::CleanupDir() const
{
    if (m_maxFiles == 0)
        return;

    // Only our own log files are counted and removed; errors skip the clean-up, never the message.
    std::vector<std::string>                  names;
    std::error_code                           ec;
    std::filesystem::directory_iterator       it(m_folder, ec);
    const std::filesystem::directory_iterator end;
    while (!ec && it != end) {
        std::error_code typeEc;
        const bool      regular = it->is_regular_file(typeEc);
        if (!typeEc && regular) {
            std::string name = it->path().filename().string();
            if (IsLogFileName(name))
                names.push_back(std::move(name));
        }
        it.increment(ec);
    }
    if (ec) {
        std::cerr << "Log clean-up of " << m_folder << " skipped: " << ec.message() << std::endl;
        return;
    }

    std::sort(names.begin(), names.end());
    // One place is left for the file about to be created: with a limit of 5 and 7 logs present, 4
    // stay and the 3 that sort first are removed.
    const size_t keep = m_maxFiles - 1;
    if (names.size() <= keep)
        return;
    const size_t removeCount = names.size() - keep;
    for (size_t i = 0; i < removeCount; ++i) {
        std::error_code removeEc;
        // A file that is already gone gives false without an error code and is not reported.
        if (!std::filesystem::remove(m_folder / names[i], removeEc) && removeEc)
            std::cerr << "Failed to remove old log " << (m_folder / names[i]) << ": " << removeEc.message() << std::endl;
    }
}

void LoggerBackendFiles::CloseFile() const
{
    if (m_file < 0)
        return;
    ::close(m_file);
    // Makes a second call harmless and tells FlushMessageInternal to open a new file.
    m_file = -1;
}

}
