/*
 * Small helpers shared by the archive tests: they build records that are complete in memory and
 * turn an expected exception into text that can be compared.
 */
#pragma once

#include "Archive.hpp"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zarovia::Testing {

// The message of the exception the call throws; "<no exception>" when it returns.
inline std::string errorOf(const std::function<void()>& call)
{
    // An exception not derived from std::exception passes through to the test framework.
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

inline std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The blob is marked as loaded and has no path, so writing takes these bytes and reads no file.
inline Archive::Record makeRecord(const std::string& name, const std::string& ext, const std::string& bytes)
{
    Archive::Record record;
    record.m_basename           = name;
    record.m_originalBasename   = name;
    record.m_extWithDot         = ext;
    record.m_originalExtWithDot = ext;
    record.m_blob.m_data.ref()  = bytesOf(bytes);
    record.m_blob.m_loaded      = true;
    return record;
}

// No blob is set, so by default only the text file is written.
inline Archive::HdatRecord makeHdatRecord(const std::string& name, std::vector<std::string> texts)
{
    Archive::HdatRecord record;
    record.m_basename = name;
    record.m_texts    = std::move(texts);
    return record;
}

}
