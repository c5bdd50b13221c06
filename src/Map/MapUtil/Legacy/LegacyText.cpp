#include "Legacy/LegacyText.hpp"

#include "Legacy/Gb18030.hpp"
#include "Legacy/TextProbers.hpp"

#include "ByteOrderStream.hpp"
#include "PropertyTree.hpp"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace Zarovia {

namespace {

using Char32 = int32_t;

constexpr Char32 s_escapeBase  = 0xEF00; // U+EF00 + byte keeps a byte the code page does not carry
constexpr Char32 s_escapeFirst = 0xEF80;
constexpr Char32 s_escapeLast  = 0xEFFF;
constexpr Char32 s_none        = -1;

bool isEscape(Char32 c)
{
    return c >= s_escapeFirst && c <= s_escapeLast;
}

// The C library's name of a code page.
const char* iconvName(CodePage codePage)
{
    switch (codePage) {
        case CodePage::Windows1250: return "CP1250";
        case CodePage::Windows1251: return "CP1251";
        case CodePage::Windows1252: return "CP1252";
        case CodePage::GB18030: return "GB18030";
    }
    return "CP1252";
}

// One character as UTF-32 in the machine's byte order: the conversions go a character at a time, so
// that a byte or character the code page does not carry stops only itself.
constexpr const char* s_utf32 = "UTF-32LE";

char32_t fromUtf32(const unsigned char* bytes)
{
    return char32_t(bytes[0]) | char32_t(bytes[1]) << 8 | char32_t(bytes[2]) << 16 | char32_t(bytes[3]) << 24;
}

struct Iconv {
    iconv_t m_handle = reinterpret_cast<iconv_t>(-1);

    Iconv(const char* to, const char* from)
        : m_handle(iconv_open(to, from))
    {
        if (m_handle == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("No conversion from ") + from + " to " + to);
    }
    Iconv(const Iconv&)            = delete;
    Iconv& operator=(const Iconv&) = delete;
    ~Iconv() { iconv_close(m_handle); }

    // Converts from the start of `in` into `out` (its size is what may be written); returns the
    // bytes of `in` taken and sets `written`. Nothing taken: the start cannot be converted.
    size_t convert(std::string_view in, char* out, size_t outSize, size_t& written)
    {
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        char*  inAt    = const_cast<char*>(in.data());
        size_t inLeft  = in.size();
        char*  outAt   = out;
        size_t outLeft = outSize;
        iconv(m_handle, &inAt, &inLeft, &outAt, &outLeft);
        written = outSize - outLeft;
        return in.size() - inLeft;
    }
};

// The conversions of a code page for this thread, opened on first use.
struct CodePageConverters {
    Iconv m_decode;
    Iconv m_encode;

    explicit CodePageConverters(CodePage codePage)
        : m_decode(s_utf32, iconvName(codePage))
        , m_encode(iconvName(codePage), s_utf32)
    { }
};

// The bytes of one character in the code page; empty when it has none.
std::string encodeChar(CodePageConverters& converters, Char32 c)
{
    const unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
        static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
    char                out[8];
    size_t              written = 0;
    const size_t        taken =
        converters.m_encode.convert(std::string_view(reinterpret_cast<const char*>(in), sizeof(in)), out, sizeof(out), written);
    if (taken != sizeof(in) || written == 0)
        return {};
    return std::string(out, written);
}

// UTF-8 of one character; none for a surrogate or a value past U+10FFFF.
void appendUtf8(std::string& out, Char32 c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF)
            return;
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The character of well-formed UTF-8 at `at` (advanced past it), or s_none with `at` advanced by
// one byte: a byte that starts no character, a cut or overlong sequence, a surrogate.
Char32 nextUtf8(std::string_view text, size_t& at)
{
    const auto lead = static_cast<uint8_t>(text[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    size_t length = 0;
    Char32 c      = 0;
    Char32 least  = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        ++at;
        return s_none;
    }
    if (at + length > text.size()) {
        ++at;
        return s_none;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return s_none;
        }
        c = c << 6 | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++at;
        return s_none;
    }
    at += length;
    return c;
}

// A character of two bytes at `at` (U+0080 to U+07FF, most letters of the legacy code pages),
// read without the general reading, `at` moved past it; else none, and `at` unmoved.
[[gnu::always_inline]] inline Char32 twoByteUtf8(std::string_view text, size_t& at)
{
    const auto lead = static_cast<uint8_t>(text[at]);
    if (lead < 0xC2 || lead > 0xDF || at + 1 >= text.size() || (static_cast<uint8_t>(text[at + 1]) & 0xC0) != 0x80)
        return s_none;
    const Char32 c = static_cast<Char32>((lead & 0x1F) << 6 | (static_cast<uint8_t>(text[at + 1]) & 0x3F));
    at += 2;
    return c;
}

void appendEscape(std::string& out, uint8_t byte)
{
    appendUtf8(out, s_escapeBase + byte);
}

std::vector<unsigned char> toUtf32(const std::vector<Char32>& chars)
{
    std::vector<unsigned char> bytes(chars.size() * 4);
    for (size_t i = 0; i < chars.size(); ++i) {
        const auto c = static_cast<uint32_t>(chars[i]);
        bytes[i * 4] = static_cast<unsigned char>(c), bytes[i * 4 + 1] = static_cast<unsigned char>(c >> 8);
        bytes[i * 4 + 2] = static_cast<unsigned char>(c >> 16), bytes[i * 4 + 3] = static_cast<unsigned char>(c >> 24);
    }
    return bytes;
}

// The characters of a single-byte code page for its upper half, each checked to give its byte back
// (s_none: the byte is not carried), and the way back sorted by character. Built once from the C
// library's conversion.
struct SingleByteTables {
    std::array<Char32, 128>                 m_decode{};
    std::vector<std::pair<Char32, uint8_t>> m_encode;
    // The byte of each character below U+0800 (two bytes of UTF-8 at most), 0 where there is none:
    // the letters of all three code pages, looked up without a search.
    std::array<uint8_t, 0x800> m_encodeShort{};
    // The UTF-8 of each byte's character, or of its escape: at most three bytes, then the length.
    std::array<std::array<char, 4>, 128> m_utf8{};
};

const SingleByteTables& singleByteTables(CodePage codePage)
{
    static std::array<SingleByteTables, 3> tables;
    static std::once_flag                  once[3];
    // Made once: each text read asks for its table, and the flag answers without a call_once.
    static std::atomic<bool> made[3];
    const size_t             index = static_cast<size_t>(codePage);
    if (made[index].load(std::memory_order_acquire))
        return tables[index];
    std::call_once(once[index], [&] {
        CodePageConverters converters(codePage);
        SingleByteTables&  table = tables[index];
        // The upper half in as few conversions as its undefined bytes allow, each byte a character.
        std::string upper;
        for (int b = 0x80; b < 0x100; ++b)
            upper.push_back(static_cast<char>(b));
        std::array<Char32, 128> chars;
        chars.fill(s_none);
        for (size_t at = 0; at < upper.size();) {
            unsigned char out[128 * 4];
            size_t        written = 0;
            const size_t  taken   = converters.m_decode.convert(
                   std::string_view(upper).substr(at), reinterpret_cast<char*>(out), sizeof(out), written);
            if (written == taken * 4) {
                for (size_t i = 0; i < taken; ++i)
                    chars[at + i] = static_cast<Char32>(fromUtf32(out + i * 4));
            }
            at += taken + 1;
        }
        // The code pages define no character for the bytes that a conversion may take to the C1
        // controls.
        std::vector<Char32> kept;
        std::string         keptBytes;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (chars[i] != s_none && (isEscape(chars[i]) || (chars[i] >= 0x80 && chars[i] <= 0x9F)))
                chars[i] = s_none;
            if (chars[i] != s_none)
                kept.push_back(chars[i]), keptBytes.push_back(upper[i]);
        }
        // Each character gives its byte back: checked for all at once, else one at a time.
        const std::vector<unsigned char> wide = toUtf32(kept);
        std::string                      back(keptBytes.size() * 4 + 4, '\0');
        size_t                           backWritten = 0;
        const bool                       allBack =
            converters.m_encode.convert(
                std::string_view(reinterpret_cast<const char*>(wide.data()), wide.size()), back.data(), back.size(), backWritten)
                == wide.size()
            && std::string_view(back.data(), backWritten) == keptBytes;
        for (size_t i = 0; i < chars.size(); ++i) {
            Char32 c = chars[i];
            if (c != s_none && !allBack && encodeChar(converters, c) != upper.substr(i, 1))
                c = s_none;
            table.m_decode[i] = c;
            if (c != s_none)
                table.m_encode.emplace_back(c, static_cast<uint8_t>(0x80 + i));
            std::string utf8;
            appendUtf8(utf8, c == s_none ? s_escapeBase + static_cast<Char32>(0x80 + i) : c);
            std::copy(utf8.begin(), utf8.end(), table.m_utf8[i].begin());
            table.m_utf8[i][3] = static_cast<char>(utf8.size());
        }
        std::sort(table.m_encode.begin(), table.m_encode.end());
        for (const auto& [c, b] : table.m_encode)
            if (c >= 0 && c < 0x800)
                table.m_encodeShort[static_cast<size_t>(c)] = b;
        made[index].store(true, std::memory_order_release);
    });
    return tables[index];
}

std::string decodeSingleByte(std::string_view bytes, CodePage codePage)
{
    const SingleByteTables& table = singleByteTables(codePage);
    std::string             out(bytes.size() * 3, '\0');
    char*                   at = out.data();
    for (const char ch : bytes) {
        const auto byte = static_cast<uint8_t>(ch);
        if (byte < 0x80) {
            *at++ = ch;
            continue;
        }
        const std::array<char, 4>& utf8 = table.m_utf8[byte - 0x80];
        at[0] = utf8[0], at[1] = utf8[1], at[2] = utf8[2];
        at += utf8[3];
    }
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
}

// The escapes of a text read in a single-byte code page: one for each byte it has no character for.
// Their UTF-8 (EE BE 80 to EE BF BF) is found far faster than each byte is looked up as it is read.
size_t escapesIn(std::string_view utf8)
{
    size_t count = 0;
    for (const char *at = utf8.data(), *end = utf8.data() + utf8.size();
         (at = static_cast<const char*>(std::memchr(at, '\xEE', static_cast<size_t>(end - at)))) != nullptr; ++at) {
        if (end - at >= 3 && (static_cast<uint8_t>(at[1]) & 0xFE) == 0xBE)
            ++count;
    }
    return count;
}

// GB18030 by its table: a sequence that is no character, or one whose character does not give its
// bytes back or falls into the escape block, keeps its first byte as an escape and reading goes on
// after it.
//
// Adds the bad characters to `bad` where it is given, as choosing counts them: a sequence that is no
// character where one begins, one cut by the end as one and the last.
std::string decodeGb18030(std::string_view bytes, size_t* bad)
{
    const Gb18030Table& table = Gb18030Table::get();
    std::string         out;
    out.reserve(bytes.size() * 3 / 2 + 4);
    size_t next = bad ? 0 : bytes.size(); // where the next sequence begins, as choosing reads them
    for (size_t at = 0; at < bytes.size();) {
        if (static_cast<uint8_t>(bytes[at]) < 0x80) {
            out.push_back(bytes[at++]);
            continue;
        }
        const Gb18030Table::Sequence sequence = table.at(bytes, at);
        if (at >= next) {
            if (sequence.length > 0)
                next = at + sequence.length;
            else
                ++*bad, next = sequence.cut ? bytes.size() : at + 1;
        }
        if (sequence.length > 0 && !isEscape(sequence.c) && table.givesBack(sequence, bytes, at)) {
            appendUtf8(out, sequence.c);
            at += sequence.length;
        } else {
            appendEscape(out, static_cast<uint8_t>(bytes[at]));
            ++at;
        }
    }
    return out;
}

// Reads sequences of `length` bytes each, laid end to end, with the conversion, in as few calls as the
// sequences it refuses allow: the character of each, s_none where it reads none.
std::vector<Char32> readEachSequence(Iconv& decode, std::string_view bytes, size_t length)
{
    const size_t               count = bytes.size() / length;
    std::vector<Char32>        chars(count, s_none);
    std::vector<unsigned char> out(count * 4 + 4);
    for (size_t first = 0; first < count;) {
        size_t       written = 0;
        const size_t taken =
            decode.convert(bytes.substr(first * length), reinterpret_cast<char*>(out.data()), out.size(), written);
        const size_t whole = taken / length;
        if (written == whole * 4 && taken == whole * length) {
            for (size_t i = 0; i < whole; ++i)
                chars[first + i] = static_cast<Char32>(fromUtf32(out.data() + i * 4));
            first += whole + 1; // the one after is refused, or past the end
            continue;
        }
        // Not a character a sequence: each alone.
        for (size_t i = first; i < count; ++i) {
            unsigned char one[8];
            const size_t  took =
                decode.convert(bytes.substr(i * length, length), reinterpret_cast<char*>(one), sizeof(one), written);
            if (took == length && written == 4)
                chars[i] = static_cast<Char32>(fromUtf32(one));
        }
        break;
    }
    return chars;
}

// The four-byte sequences of the Basic Multilingual Plane, from 81 30 81 30 on, and above it, from
// 90 30 81 30 on: 39,420 of the one and 1,048,576 of the other, in order.
constexpr uint32_t s_fourBytesBmp = 39420;

uint32_t fourByteLinear(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t first)
{
    return ((static_cast<uint32_t>(b1 - first) * 10 + (b2 - 0x30u)) * 126 + (b3 - 0x81u)) * 10 + (b4 - 0x30u);
}

uint32_t fourBytesAt(uint32_t linear, uint8_t first)
{
    const uint32_t b4 = linear % 10, b3 = linear / 10 % 126, b2 = linear / 1260 % 10, b1 = linear / 12600;
    return (first + b1) << 24 | (0x30 + b2) << 16 | (0x81 + b3) << 8 | (0x30 + b4);
}

}

namespace {

// The bytes of the two-byte sequences by their place in the table, the trail 0x7F standing in for
// itself as 0x40 (no character has it).
std::string gb18030Pairs()
{
    std::string pairs;
    pairs.reserve(126 * 191 * 2);
    for (uint32_t lead = 0x81; lead <= 0xFE; ++lead) {
        for (uint32_t trail = 0x40; trail <= 0xFE; ++trail)
            pairs += {static_cast<char>(lead), static_cast<char>(trail == 0x7F ? 0x40 : trail)};
    }
    return pairs;
}

}

Gb18030Table::Gb18030Table()
    : m_twoBytes(126 * 191, s_none)
{
    Iconv                     decode(s_utf32, "GB18030");
    const std::vector<Char32> chars = readEachSequence(decode, gb18030Pairs(), 2);
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i % 191 != 0x7F - 0x40)
            m_twoBytes[i] = chars[i];
    }
}

const Gb18030Table& Gb18030Table::get()
{
    static const Gb18030Table s_table;
    return s_table;
}

void Gb18030Table::makeFourBytes() const
{
    if (m_fourBytesReady.load(std::memory_order_acquire))
        return;
    std::call_once(m_fourBytesMade, [this] {
        Iconv       decode(s_utf32, "GB18030");
        std::string sequences;
        sequences.reserve(s_fourBytesBmp * 4);
        for (uint32_t linear = 0; linear < s_fourBytesBmp; ++linear) {
            const uint32_t bytes = fourBytesAt(linear, 0x81);
            sequences += {static_cast<char>(bytes >> 24), static_cast<char>(bytes >> 16), static_cast<char>(bytes >> 8),
                static_cast<char>(bytes)};
        }
        const std::vector<Char32> chars = readEachSequence(decode, sequences, 4);
        m_fourBytes.assign(s_fourBytesBmp, 0);
        for (uint32_t linear = 0; linear < s_fourBytesBmp; ++linear) {
            if (chars[linear] > 0 && chars[linear] < 0x10000)
                m_fourBytes[linear] = static_cast<uint16_t>(chars[linear]);
        }
        m_fourBytesReady.store(true, std::memory_order_release);
    });
}

void Gb18030Table::makeWayBack() const
{
    if (m_wayBackReady.load(std::memory_order_acquire))
        return;
    makeFourBytes();
    std::call_once(m_wayBackMade, [this] {
        // Whether each two-byte character is written with its pair: all in one conversion where each
        // is, else one at a time.
        const std::string   pairs = gb18030Pairs();
        Iconv               encode("GB18030", s_utf32);
        std::vector<Char32> read;
        std::string         readPairs;
        for (size_t i = 0; i < m_twoBytes.size(); ++i) {
            if (m_twoBytes[i] >= 0)
                read.push_back(m_twoBytes[i]), readPairs += std::string_view(pairs).substr(i * 2, 2);
        }
        const std::vector<unsigned char> wide = toUtf32(read);
        std::string                      back(readPairs.size() + 8, '\0');
        size_t                           written = 0;
        const bool allBack = encode.convert(std::string_view(reinterpret_cast<const char*>(wide.data()), wide.size()),
                                 back.data(), back.size(), written)
                == wide.size()
            && std::string_view(back.data(), written) == readPairs;
        m_twoBytesBack.assign(m_twoBytes.size(), false);
        for (size_t i = 0; i < m_twoBytes.size(); ++i) {
            if (m_twoBytes[i] < 0)
                continue;
            if (allBack) {
                m_twoBytesBack[i] = true;
                continue;
            }
            const std::vector<unsigned char> one = toUtf32({m_twoBytes[i]});
            char                             out[8];
            const size_t                     taken =
                encode.convert(std::string_view(reinterpret_cast<const char*>(one.data()), 4), out, sizeof(out), written);
            m_twoBytesBack[i] = taken == 4 && std::string_view(out, written) == std::string_view(pairs).substr(i * 2, 2);
        }

        // The bytes of each character: its pair where it has one that gives it back, else its four
        // bytes.
        m_bytesOfBmp.assign(0x10000, 0);
        for (uint32_t linear = 0; linear < s_fourBytesBmp; ++linear) {
            if (m_fourBytes[linear] != 0)
                m_bytesOfBmp[m_fourBytes[linear]] = fourBytesAt(linear, 0x81);
        }
        for (size_t i = 0; i < m_twoBytes.size(); ++i) {
            if (!m_twoBytesBack[i])
                continue;
            const auto bytes = static_cast<uint32_t>((0x81 + i / 191) << 8 | (0x40 + i % 191));
            if (m_twoBytes[i] < 0x10000)
                m_bytesOfBmp[static_cast<size_t>(m_twoBytes[i])] = bytes;
            else
                m_bytesAbove.emplace_back(m_twoBytes[i], bytes);
        }
        std::sort(m_bytesAbove.begin(), m_bytesAbove.end());
        m_wayBackReady.store(true, std::memory_order_release);
    });
}

Gb18030Table::Sequence Gb18030Table::fourBytes(std::string_view bytes, size_t at) const
{
    const size_t left = bytes.size() - at;
    const auto   byte = [&](size_t i) { return static_cast<uint8_t>(bytes[at + i]); };
    // Cut short: none, whether the bytes there could begin a character or not.
    if (left < 4)
        return {s_none, 0, left < 3 || (byte(2) >= 0x81 && byte(2) <= 0xFE)};
    if (byte(2) < 0x81 || byte(2) > 0xFE || byte(3) < 0x30 || byte(3) > 0x39)
        return {};
    const uint8_t lead = byte(0);
    if (lead <= 0x84) {
        const uint32_t linear = fourByteLinear(lead, byte(1), byte(2), byte(3), 0x81);
        if (linear >= s_fourBytesBmp)
            return {};
        makeFourBytes();
        const uint16_t c = m_fourBytes[linear];
        return c == 0 ? Sequence{} : Sequence{c, 4, false};
    }
    if (lead >= 0x90 && lead <= 0xE3) {
        const uint32_t linear = fourByteLinear(lead, byte(1), byte(2), byte(3), 0x90);
        if (linear > 0x10FFFF - 0x10000)
            return {};
        return {static_cast<int32_t>(0x10000 + linear), 4, false};
    }
    return {};
}

bool Gb18030Table::givesBack(const Sequence& sequence, std::string_view bytes, size_t at) const
{
    if (sequence.length == 1)
        return true;
    if (sequence.length == 2) {
        makeWayBack();
        return m_twoBytesBack[twoByteIndex(static_cast<uint8_t>(bytes[at]), static_cast<uint8_t>(bytes[at + 1]))];
    }
    uint32_t own = 0;
    for (size_t i = 0; i < sequence.length; ++i)
        own = own << 8 | static_cast<uint8_t>(bytes[at + i]);
    return sequence.length == 4 && bytesOf(sequence.c) == own;
}

uint32_t Gb18030Table::bytesOf(int32_t c) const
{
    if (c < 0x80 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    makeWayBack();
    if (c < 0x10000)
        return m_bytesOfBmp[static_cast<size_t>(c)];
    const auto two = std::lower_bound(m_bytesAbove.begin(), m_bytesAbove.end(), std::pair<int32_t, uint32_t>(c, 0));
    if (two != m_bytesAbove.end() && two->first == c)
        return two->second;
    return fourBytesAt(static_cast<uint32_t>(c - 0x10000), 0x90);
}

namespace {

// The text as a message shows it: an escape, and a byte that is not UTF-8, as "\xE0".
std::string quoted(std::string_view text)
{
    constexpr size_t s_shown = 60;
    std::string      shown   = "\"";
    for (size_t at = 0; at < text.size();) {
        if (shown.size() > s_shown) {
            shown += "...";
            break;
        }
        const size_t start = at;
        const Char32 c     = nextUtf8(text, at);
        if (c == s_none || isEscape(c)) {
            const auto byte = static_cast<unsigned>(c == s_none ? static_cast<uint8_t>(text[start]) : c - s_escapeBase);
            char       code[8];
            std::snprintf(code, sizeof(code), "\\x%02X", byte);
            shown += code;
        } else {
            shown.append(text.substr(start, at - start));
        }
    }
    return shown + "\"";
}

// Whether UTF-8 holds a character of the escape block (EE BE 80 to EE BF BF).
bool holdsEscape(std::string_view utf8)
{
    return escapesIn(utf8) > 0;
}

// Where a text and its reading part, the escape that did not come back: " (the byte E0 kept as an
// escape)"; empty when the texts part elsewhere.
std::string escapeNotBack(std::string_view text, std::string_view back)
{
    size_t at = static_cast<size_t>(std::mismatch(text.begin(), text.end(), back.begin(), back.end()).first - text.begin());
    while (at > 0 && at < text.size() && (static_cast<uint8_t>(text[at]) & 0xC0) == 0x80)
        --at;
    if (at >= text.size())
        return {};
    const Char32 c = nextUtf8(text, at);
    if (!isEscape(c))
        return {};
    char byte[4];
    std::snprintf(byte, sizeof(byte), "%02X", static_cast<unsigned>(c - s_escapeBase));
    return std::string(" (the byte ") + byte + " kept as an escape)";
}

[[noreturn]] void refuseChar(std::string_view text, Char32 c, CodePage codePage)
{
    char code[16];
    std::snprintf(code, sizeof(code), "U+%04X", static_cast<unsigned>(c));
    throw std::runtime_error("The text " + quoted(text) + " holds the character " + code + ", which the code page "
        + std::string(codePageName(codePage)) + " cannot hold");
}

}

std::string_view codePageName(CodePage codePage)
{
    return Kestrum::Reflection::enumToName(codePage);
}

std::optional<CodePage> codePageFromName(std::string_view name)
{
    for (const CodePage codePage : {CodePage::Windows1250, CodePage::Windows1251, CodePage::Windows1252, CodePage::GB18030}) {
        const std::string_view known = codePageName(codePage);
        if (known.size() == name.size() && std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return codePage;
    }
    return std::nullopt;
}

namespace {

CodePage knownCodePage(std::string_view name)
{
    if (const auto codePage = codePageFromName(name))
        return *codePage;
    throw std::runtime_error(
        "Unknown code page '" + std::string(name) + "' (known: Windows-1250, Windows-1251, Windows-1252, GB18030)");
}

}

CodePage legacyCodePage(std::string_view recorded)
{
    return recorded.empty() ? CodePage::Windows1252 : knownCodePage(recorded);
}

int32_t nextUtf8Char(std::string_view text, size_t& at)
{
    return nextUtf8(text, at);
}

bool isAsciiText(std::string_view text)
{
    // Eight bytes at a time: texts are most of a map's bytes.
    size_t   at   = 0;
    uint64_t high = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof(word));
        high |= word;
    }
    for (; at < text.size(); ++at)
        high |= static_cast<uint8_t>(text[at]);
    return (high & 0x8080808080808080ull) == 0;
}

bool isUtf8Text(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        if (static_cast<uint8_t>(text[at]) < 0x80) {
            at = TextReading::nextHighByte(text, at);
            continue;
        }
        if (twoByteUtf8(text, at) == s_none && nextUtf8(text, at) == s_none)
            return false;
    }
    return true;
}

std::string decodeLegacyBytes(std::string_view bytes, CodePage codePage)
{
    if (isAsciiText(bytes))
        return std::string(bytes);
    return codePage == CodePage::GB18030 ? decodeGb18030(bytes, nullptr) : decodeSingleByte(bytes, codePage);
}

std::string decodeLegacyBytes(std::string_view bytes, CodePage codePage, size_t& bad)
{
    if (isAsciiText(bytes))
        return std::string(bytes);
    if (codePage == CodePage::GB18030)
        return decodeGb18030(bytes, &bad);
    std::string text = decodeSingleByte(bytes, codePage);
    bad += escapesIn(text);
    return text;
}

std::string encodeLegacyText(std::string_view text, CodePage codePage)
{
    if (isAsciiText(text))
        return std::string(text);
    const bool                    singleByte = codePage != CodePage::GB18030;
    const SingleByteTables* const table      = singleByte ? &singleByteTables(codePage) : nullptr;
    const Gb18030Table* const     gb18030    = singleByte ? nullptr : &Gb18030Table::get();
    std::string                   out;
    out.reserve(text.size());
    if (singleByte) {
        // A byte for each character, or for each byte that is not UTF-8: never more bytes than
        // the text's.
        out.resize(text.size());
        char* written = out.data();
        for (size_t at = 0; at < text.size();) {
            const auto lead = static_cast<uint8_t>(text[at]);
            if (lead < 0x80) {
                *written++ = text[at++];
                continue;
            }
            const size_t start = at;
            Char32       c     = twoByteUtf8(text, at);
            if (c == s_none)
                c = nextUtf8(text, at);
            if (c >= 0x80 && c < 0x800 && table->m_encodeShort[static_cast<size_t>(c)] != 0) {
                *written++ = static_cast<char>(table->m_encodeShort[static_cast<size_t>(c)]);
            } else if (c == s_none) {
                // Not UTF-8: a legacy byte as an earlier version kept it.
                *written++ = text[start];
            } else if (isEscape(c)) {
                *written++ = static_cast<char>(c - s_escapeBase);
            } else {
                const auto it =
                    std::lower_bound(table->m_encode.begin(), table->m_encode.end(), std::pair<Char32, uint8_t>(c, 0));
                if (it == table->m_encode.end() || it->first != c)
                    refuseChar(text, c, codePage);
                *written++ = static_cast<char>(it->second);
            }
        }
        out.resize(static_cast<size_t>(written - out.data()));
        return out;
    }
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        const Char32 c     = nextUtf8(text, at);
        if (singleByte && c >= 0x80 && c < 0x800 && table->m_encodeShort[static_cast<size_t>(c)] != 0) {
            out.push_back(static_cast<char>(table->m_encodeShort[static_cast<size_t>(c)]));
        } else if (c == s_none) {
            // Not UTF-8: a legacy byte as an earlier version kept it.
            out.push_back(text[start]);
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (isEscape(c)) {
            out.push_back(static_cast<char>(c - s_escapeBase));
        } else if (singleByte) {
            const auto it = std::lower_bound(table->m_encode.begin(), table->m_encode.end(), std::pair<Char32, uint8_t>(c, 0));
            if (it == table->m_encode.end() || it->first != c)
                refuseChar(text, c, codePage);
            out.push_back(static_cast<char>(it->second));
        } else {
            const uint32_t bytes = gb18030->bytesOf(c);
            if (bytes == 0)
                refuseChar(text, c, codePage);
            if (bytes > 0xFFFF)
                out += {static_cast<char>(bytes >> 24), static_cast<char>(bytes >> 16)};
            out += {static_cast<char>(bytes >> 8), static_cast<char>(bytes)};
        }
    }
    return out;
}

const std::array<int32_t, 128>& singleByteChars(CodePage codePage)
{
    return singleByteTables(codePage).m_decode;
}

std::optional<CodePage> recordedCodePage(const Kestrum::PropertyTree& document)
{
    if (!document.isMap() || !document.contains("codePage"))
        return std::nullopt;
    const Kestrum::PropertyTree& node = document["codePage"];
    const std::string            name = node.isScalar() ? node.getScalar().toString() : std::string();
    try {
        return knownCodePage(name);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("Key 'codePage': ") + e.what());
    }
}

std::optional<std::string> bytesReadingBack(std::string_view text, CodePage codePage)
{
    std::string bytes;
    try {
        bytes = encodeLegacyText(text, codePage);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    // Every character of a code page reads back as itself; an escape may not: a byte the code page
    // reads as a character, or one that joins the bytes beside it.
    if (holdsEscape(text) && decodeLegacyBytes(bytes, codePage) != text)
        return std::nullopt;
    return bytes;
}

void writeLegacyText(Kestrum::ByteOrderDataStream& stream, const LegacyText& text, CodePage codePage)
{
    if (isAsciiText(text)) {
        stream.writeString(text);
        return;
    }
    if (!isUtf8Text(text))
        throw LegacyTextError(&text, "The text " + quoted(text) + " is not UTF-8");
    if (const std::optional<std::string> bytes = bytesReadingBack(text, codePage)) {
        stream.writeString(*bytes);
        return;
    }
    // Refused: a character the code page has not, or bytes that read otherwise.
    std::string bytes;
    try {
        bytes = encodeLegacyText(text, codePage);
    } catch (const std::runtime_error& e) {
        throw LegacyTextError(&text, e.what());
    }
    const std::string back = decodeLegacyBytes(bytes, codePage);
    throw LegacyTextError(&text,
        "The text " + quoted(text) + " would not read back the same from the code page " + std::string(codePageName(codePage))
            + escapeNotBack(text, back) + ": it would read " + quoted(back));
}

}
