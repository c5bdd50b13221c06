#pragma once

#include "KestrumPlatformExport.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Kestrum {

class PropertyTree;

// Compact JSON text into one growing buffer: the bytes of the RapidJSON writer (no spaces; in
// strings '"', '\\' and control characters escaped, the short forms for \b \t \n \f \r, the
// others as \u00XX; other bytes as they are). It writes whole trees and the values of writers
// that emit their text directly.
class KESTRUMPLATFORM_EXPORT JsonTextWriter {
public:
    // Where a writer with a sink hands its text, in parts of about the buffer's size.
    using Sink = void (*)(void* context, const char* data, std::size_t size);

    JsonTextWriter() = default;
    // The text goes to `sink` whenever the buffer of `bufferSize` bytes is full, and at flush().
    JsonTextWriter(Sink sink, void* context, std::size_t bufferSize = 256 * 1024);
    JsonTextWriter(const JsonTextWriter&)            = delete;
    JsonTextWriter& operator=(const JsonTextWriter&) = delete;
    ~JsonTextWriter();

    void putChar(char c)
    {
        *reserve(1) = c;
        ++m_size;
    }
    void put(const char* text, std::size_t length)
    {
        std::memcpy(reserve(length), text, length);
        m_size += length;
    }
    // A key whose text needs no escape, with its colon.
    void putPlainKey(std::string_view key)
    {
        char* out = reserve(key.size() + 3);
        out[0]    = '"';
        std::memcpy(out + 1, key.data(), key.size());
        out[key.size() + 1] = '"';
        out[key.size() + 2] = ':';
        m_size += key.size() + 3;
    }
    void writeNull() { put("null", 4); }
    void writeBool(bool value)
    {
        if (value)
            put("true", 4);
        else
            put("false", 5);
    }
    void writeInt(int64_t value)
    {
        char* out = reserve(24);
        // Most numbers of the map formats have one or two digits.
        if (static_cast<uint64_t>(value) < 100) {
            if (value < 10) {
                out[0] = static_cast<char>('0' + value);
                ++m_size;
            } else {
                out[0] = static_cast<char>('0' + value / 10);
                out[1] = static_cast<char>('0' + value % 10);
                m_size += 2;
            }
            return;
        }
        m_size += static_cast<std::size_t>(std::to_chars(out, out + 24, value).ptr - out);
    }
    // False for a text longer than the RapidJSON writer took (32-bit lengths).
    bool writeString(std::string_view text);
    // False for a NaN or infinite double or an over-long string inside.
    bool writeTree(const PropertyTree& tree);

    // The text so far; the writer starts afresh.
    std::string take();
    // A writer with a sink hands it the text so far.
    void flush();

private:
    Sink  m_sink        = nullptr;
    void* m_sinkContext = nullptr;

    // A buffer of the C allocator: it grows without filling the new room and, once large, without
    // copying (the pages are remapped).
    char*       m_data     = nullptr;
    std::size_t m_size     = 0;
    std::size_t m_capacity = 0;

    char* reserve(std::size_t count)
    {
        if (count > m_capacity - m_size) [[unlikely]]
            grow(count);
        return m_data + m_size;
    }
    void grow(std::size_t count);
};

}
