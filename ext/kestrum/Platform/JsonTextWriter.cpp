/*
 * Builds JSON text in a malloc'ed buffer that is either collected with take() or handed in parts
 * to a sink. Each writing method reserves its worst case first, writes through the raw pointer and
 * then adds what it used to m_size; grow() makes the room, by flushing if there is a sink and by
 * reallocating otherwise. writeTree recurses through a tree and uses the same value writers that
 * callers can use directly. With a sink, a last flush() is needed, because the destructor only
 * frees the buffer.
 */
#include "JsonTextWriter.hpp"

#include "DoubleText.hpp"
#include "PropertyTree.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace Kestrum {

namespace {

// The escape letter of each byte, 0 for a byte written as it is.
constexpr auto g_escapes = [] {
    std::array<char, 256> table{};
    // All control characters get the long form first; the lines below then overwrite those with a
    // short one, so the order matters.
    for (int c = 0; c < 0x20; ++c)
        table[c] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"']  = '"';
    table['\\'] = '\\';
    return table;
}();

}

JsonTextWriter::JsonTextWriter(Sink sink, void* context, std::size_t bufferSize)
    : m_sink(sink)
    , m_sinkContext(context)
    , m_capacity(std::max<std::size_t>(bufferSize, 4096))
{
    // Comes from malloc because grow() passes it to realloc and the destructor to free.
    m_data = static_cast<char*>(std::malloc(m_capacity));
    if (!m_data)
        throw std::bad_alloc();
}

JsonTextWriter::~JsonTextWriter()
{
    std::free(m_data);
}

void JsonTextWriter::flush()
{
    // Without a sink nothing happens and the text stays for take().
    if (m_sink && m_size > 0) {
        m_sink(m_sinkContext, m_data, m_size);
        m_size = 0;
    }
}

// With a sink, the full buffer is handed on and used again; it grows only for a longer piece.
void JsonTextWriter::grow(std::size_t count)
{
    if (m_sink && m_size > 0) {
        flush();
        // The flush has emptied the buffer, so a piece up to its full capacity now fits. A longer
        // one goes on to the reallocation.
        if (count <= m_capacity)
            return;
    }
    // Checked by subtraction, so that the sum below can't wrap.
    if (count > std::numeric_limits<std::size_t>::max() / 4 - m_size)
        throw std::bad_alloc();
    // Doubling keeps the number of reallocations low; the second term covers a large piece and the
    // first allocation. An empty default writer asked for 5 bytes gets 4101, and the next small
    // growth gives 8202.
    const std::size_t capacity = std::max(m_capacity * 2, m_size + count + 4096);
    char*             data     = static_cast<char*>(std::realloc(m_data, capacity));
    if (!data)
        throw std::bad_alloc();
    m_data     = data;
    m_capacity = capacity;
}

std::string JsonTextWriter::take()
{
    // m_data is null in a default writer that has written nothing. The buffer itself is kept for
    // the next text.
    std::string text(m_data ? m_data : "", m_size);
    m_size = 0;
    return text;
}

bool JsonTextWriter::writeString(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    if (text.size() > std::numeric_limits<uint32_t>::max())
        return false;
    // At most six bytes for each byte, the quotes and room for a last eight-byte store.
    char*       out   = reserve(text.size() * 6 + 10);
    char* const begin = out;
    *out++            = '"';
    const char* p     = text.data();
    const char* end   = p + text.size();
    while (p != end) {
        // Eight bytes at a time while none of them needs an escape.
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
            const uint64_t     quote = word ^ (ones * '"'), backslash = word ^ (ones * '\\');
            // Sets the top bit of a byte below 0x20, or of one the XOR made zero, meaning a quote
            // or backslash. For 0x0A, 0x0A - 0x20 gives 0xEA and the bit stays; for 0xC3, ~word
            // clears it, so UTF-8 bytes pass. A borrow can mark a neighbour wrongly, but only
            // beside a byte that is truly flagged.
            const uint64_t     flagged =
                ((word - ones * 0x20) & ~word) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash);
            if (flagged & highs)
                break;
            std::memcpy(out, &word, 8);
            out += 8;
            p += 8;
        }
        if (p == end)
            break;
        // Takes a single byte, either from a flagged word or from the last seven, then the outer
        // loop tries whole words again.
        const unsigned char c      = static_cast<unsigned char>(*p++);
        const char          escape = g_escapes[c];
        if (!escape) {
            *out++ = static_cast<char>(c);
            continue;
        }
        *out++ = '\\';
        *out++ = escape;
        if (escape == 'u') {
            *out++ = '0';
            *out++ = '0';
            *out++ = hex[c >> 4];
            *out++ = hex[c & 0xF];
        }
    }
    *out++ = '"';
    m_size += static_cast<std::size_t>(out - begin);
    return true;
}

bool JsonTextWriter::writeTree(const PropertyTree& node)
{
    // The indices are those of the variants: null, scalar, list and map here; null, bool, int,
    // double and string in the scalar. A false return does not take back the text already written,
    // so the caller has to discard it.
    switch (node.index()) {
        case 0: writeNull(); return true;
        case 1: {
            const PropertyTreeScalar& scalar = *std::get_if<1>(&node);
            switch (scalar.index()) {
                case 0: writeNull(); return true;
                case 1: writeBool(*std::get_if<1>(&scalar)); return true;
                case 2: writeInt(*std::get_if<2>(&scalar)); return true;
                case 3: {
                    const double value = *std::get_if<3>(&scalar);
                    if (!std::isfinite(value))
                        return false;
                    char* out = reserve(100);
                    // 17 significant digits bring any double back exactly, so 0.1 is written as
                    // 0.10000000000000001. The limit of 90 leaves ten of the reserved bytes for
                    // markAsDouble, whose result is taken as the new end.
                    auto  res = std::to_chars(out, out + 90, value, std::chars_format::general, 17);
                    m_size += static_cast<std::size_t>(markAsDouble(out, res.ptr) - out);
                    return true;
                }
                default: return writeString(*std::get_if<4>(&scalar));
            }
        }
        case 2: {
            putChar('[');
            bool first = true;
            for (const auto& item : *std::get_if<2>(&node)) {
                if (!first)
                    putChar(',');
                first = false;
                if (!writeTree(item))
                    return false;
            }
            putChar(']');
            return true;
        }
        default: {
            putChar('{');
            bool first = true;
            // Members come out in the map's own order.
            for (const auto& [key, value] : *std::get_if<3>(&node)) {
                if (!first)
                    putChar(',');
                first = false;
                if (!writeString(key))
                    return false;
                putChar(':');
                if (!writeTree(value))
                    return false;
            }
            putChar('}');
            return true;
        }
    }
}

}
