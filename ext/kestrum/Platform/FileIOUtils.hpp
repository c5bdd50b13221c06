#pragma once

#include "ByteArrayHolder.hpp"
#include "KestrumPlatformExport.hpp"

#include <filesystem>
#include <string>

namespace Kestrum {

KESTRUMPLATFORM_EXPORT std::string     readFileIntoBuffer(const std::filesystem::path& path);
KESTRUMPLATFORM_EXPORT bool            readFileIntoBufferNoexcept(const std::filesystem::path& path, std::string& out) noexcept;
KESTRUMPLATFORM_EXPORT ByteArrayHolder readFileIntoHolder(const std::filesystem::path& path);
KESTRUMPLATFORM_EXPORT bool readFileIntoHolderNoexcept(const std::filesystem::path& path, ByteArrayHolder& out) noexcept;

// Writes go to a temporary file beside the target, renamed over it on success,
// so a failed write never destroys the previous content.
KESTRUMPLATFORM_EXPORT void writeFileFromBuffer(const std::filesystem::path& path, const std::string& data);
KESTRUMPLATFORM_EXPORT bool writeFileFromBufferNoexcept(const std::filesystem::path& path, const std::string& data) noexcept;
KESTRUMPLATFORM_EXPORT void writeFileFromHolder(const std::filesystem::path& path, const ByteArrayHolder& data);
KESTRUMPLATFORM_EXPORT bool writeFileFromHolderNoexcept(const std::filesystem::path& path, const ByteArrayHolder& data) noexcept;

// Replaces `to` with a copy of `from`; nothing happens when both name the same path.
// Failures throw std::filesystem::filesystem_error for "remove" or "copy_file".
KESTRUMPLATFORM_EXPORT void safeCopy(const std::filesystem::path& from, const std::filesystem::path& to);

}
