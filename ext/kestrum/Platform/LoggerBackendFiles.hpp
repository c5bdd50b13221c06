#pragma once

#include "LoggerBackend.hpp"

#include <filesystem>
#include <mutex>

namespace Kestrum {

// Writes lines into a folder of log files named after their UTC creation time
// (YYYYMMDD_HHMMSS.mmm.log), starting a new file after maxMessages messages and
// keeping at most maxFiles of its own log files (0: no limit).
class KESTRUMPLATFORM_EXPORT LoggerBackendFiles : public AbstractLoggerBackend {
public:
    LoggerBackendFiles(int level, bool copyToStderr, bool printLevel, bool printDate, bool printElapsed, size_t maxFiles,
        size_t maxMessages, std::filesystem::path folder);
    ~LoggerBackendFiles() override;

    LoggerBackendFiles(const LoggerBackendFiles&)            = delete;
    LoggerBackendFiles& operator=(const LoggerBackendFiles&) = delete;

    // True for names this backend gives its files.
    static bool IsLogFileName(const std::string& name) noexcept;

protected:
    void FlushMessageInternal(const std::string& line, int level) const override;

private:
    void OpenNextFile() const;
    void CleanupDir() const;
    void CloseFile() const;

    bool                  m_copyToStderr;
    std::filesystem::path m_folder;
    size_t                m_maxFiles;
    size_t                m_maxMessages;
    mutable int           m_file         = -1; // descriptor of the current file
    mutable size_t        m_messageCount = 0;
    mutable std::mutex    m_mutex;
};

}
