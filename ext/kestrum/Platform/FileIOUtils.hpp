#pragma once

#include "ByteArrayHolder.hpp"
#include "KestrumPlatformExport.hpp"

#include <filesystem>
#include <string>

namespace Kestrum {

// A path as UTF-8 text, whatever the locale: for messages, log lines and the APIs that take text.
KESTRUMPLATFORM_EXPORT std::string pathToUtf8(const std::filesystem::path& path);

KESTRUMPLATFORM_EXPORT std::string     readFileIntoBuffer(const std::filesystem::path& path);
KESTRUMPLATFORM_EXPORT bool            readFileIntoBufferNoexcept(const std::filesystem::path& path, std::string& out) noexcept;
KESTRUMPLATFORM_EXPORT ByteArrayHolder readFileIntoHolder(const std::filesystem::path& path);
KESTRUMPLATFORM_EXPORT bool readFileIntoHolderNoexcept(const std::filesystem::path& path, ByteArrayHolder& out) noexcept;

// Writes go to a temporary file beside the target, renamed over it on success,
// so a failed write never destroys the previous content.
// `targetAbsent`: the caller has just found no file at the path, so there is no mode to keep and
// the target is not looked at again.
KESTRUMPLATFORM_EXPORT void writeFileFromBuffer(
    const std::filesystem::path& path, const std::string& data, bool targetAbsent = false);
KESTRUMPLATFORM_EXPORT bool writeFileFromBufferNoexcept(const std::filesystem::path& path, const std::string& data) noexcept;
KESTRUMPLATFORM_EXPORT void writeFileFromHolder(
    const std::filesystem::path& path, const ByteArrayHolder& data, bool targetAbsent = false);
KESTRUMPLATFORM_EXPORT bool writeFileFromHolderNoexcept(const std::filesystem::path& path, const ByteArrayHolder& data) noexcept;

// The same in parts: the bytes go to the temporary file as they come, and commit() puts it in the
// target's place. A writer destroyed without commit() removes its temporary file. Failures throw
// std::runtime_error "Failed to write file: " and the path.
class KESTRUMPLATFORM_EXPORT FileWriter {
public:
    explicit FileWriter(const std::filesystem::path& path, bool targetAbsent = false);
    FileWriter(const FileWriter&)            = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    ~FileWriter();

    void write(const void* data, size_t size);
    void commit();

private:
    std::filesystem::path m_path;
    std::filesystem::path m_tmp;
    int                   m_fd           = -1;
    bool                  m_committed    = false;
    bool                  m_targetAbsent = false;
};

// Replaces `to` with a copy of `from` (made beside it, then renamed over it); nothing happens when
// both name the same path. Failures throw std::filesystem::filesystem_error for "copy_file" or
// "rename" and leave `to` as it was.
KESTRUMPLATFORM_EXPORT void safeCopy(const std::filesystem::path& from, const std::filesystem::path& to);

}
