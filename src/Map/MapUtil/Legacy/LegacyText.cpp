#include "Legacy/LegacyText.hpp"

#include "ByteOrderStream.hpp"

#include <uchardet.h>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>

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

CodePageConverters& convertersFor(CodePage codePage)
{
    thread_local std::array<std::unique_ptr<CodePageConverters>, 4> converters;
    auto&                                                           converter = converters[static_cast<size_t>(codePage)];
    if (!converter)
        converter = std::make_unique<CodePageConverters>(codePage);
    return *converter;
}

// The first character of `bytes` and its length in bytes; length 0: the start is no character.
std::pair<Char32, size_t> decodeChar(CodePageConverters& converters, std::string_view bytes)
{
    unsigned char out[4];
    size_t        written = 0;
    const size_t  taken   = converters.m_decode.convert(bytes, reinterpret_cast<char*>(out), sizeof(out), written);
    if (taken == 0 || written != sizeof(out))
        return {s_none, 0};
    return {static_cast<Char32>(fromUtf32(out)), taken};
}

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

void appendEscape(std::string& out, uint8_t byte)
{
    appendUtf8(out, s_escapeBase + byte);
}

// The characters of a single-byte code page for its upper half, each checked to give its byte back
// (s_none: the byte is not carried), and the way back sorted by character. Built once from the C
// library's conversion.
struct SingleByteTables {
    std::array<Char32, 128>                 m_decode{};
    std::vector<std::pair<Char32, uint8_t>> m_encode;
};

const SingleByteTables& singleByteTables(CodePage codePage)
{
    static std::array<SingleByteTables, 3> tables;
    static std::once_flag                  once[3];
    const size_t                           index = static_cast<size_t>(codePage);
    std::call_once(once[index], [&] {
        CodePageConverters converters(codePage);
        SingleByteTables&  table = tables[index];
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = static_cast<char>(b);
            Char32     c    = decodeChar(converters, std::string_view(&byte, 1)).first;
            // The code pages define no character for the bytes that a conversion may take to the C1
            // controls.
            if (c != s_none && (isEscape(c) || (c >= 0x80 && c <= 0x9F)))
                c = s_none;
            if (c != s_none && encodeChar(converters, c) != std::string(1, byte))
                c = s_none;
            table.m_decode[static_cast<size_t>(b - 0x80)] = c;
            if (c != s_none)
                table.m_encode.emplace_back(c, static_cast<uint8_t>(b));
        }
        std::sort(table.m_encode.begin(), table.m_encode.end());
    });
    return tables[index];
}

std::string decodeSingleByte(std::string_view bytes, CodePage codePage)
{
    const SingleByteTables& table = singleByteTables(codePage);
    std::string             out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto byte = static_cast<uint8_t>(ch);
        if (byte < 0x80) {
            out.push_back(ch);
            continue;
        }
        const Char32 c = table.m_decode[byte - 0x80];
        if (c == s_none)
            appendEscape(out, byte);
        else
            appendUtf8(out, c);
    }
    return out;
}

// One character at a time: a sequence the conversion refuses (a cut one among them) keeps its
// first byte as an escape and decoding goes on after it; a character that does not give its bytes
// back, or that falls into the escape block, does the same.
std::string decodeMultiByte(std::string_view bytes, CodePage codePage)
{
    CodePageConverters& converters = convertersFor(codePage);
    std::string         out;
    out.reserve(bytes.size() * 2);
    size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<uint8_t>(bytes[at]);
        if (byte < 0x80) {
            out.push_back(bytes[at++]);
            continue;
        }
        // A character of the code page is at most four bytes.
        const std::string_view rest = bytes.substr(at, 4);
        const auto [c, length]      = decodeChar(converters, rest);
        const bool ok               = length > 0 && !isEscape(c) && encodeChar(converters, c) == rest.substr(0, length);
        if (ok) {
            appendUtf8(out, c);
            at += length;
        } else {
            appendEscape(out, byte);
            ++at;
        }
    }
    return out;
}

std::string quoted(std::string_view text)
{
    constexpr size_t s_shown = 60;
    std::string      shown(text.substr(0, s_shown));
    if (text.size() > s_shown) {
        // Not inside a character.
        while (!shown.empty() && (static_cast<uint8_t>(shown.back()) & 0xC0) == 0x80)
            shown.pop_back();
        if (!shown.empty() && static_cast<uint8_t>(shown.back()) >= 0xC0)
            shown.pop_back();
        shown += "...";
    }
    return "\"" + shown + "\"";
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

CodePage legacyCodePage(std::string_view recorded)
{
    if (recorded.empty())
        return CodePage::Windows1252;
    if (const auto codePage = codePageFromName(recorded))
        return *codePage;
    throw std::runtime_error(
        "Unknown code page '" + std::string(recorded) + "' (known: Windows-1250, Windows-1251, Windows-1252, GB18030)");
}

bool isAsciiText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

bool isUtf8Text(std::string_view text)
{
    if (isAsciiText(text))
        return true;
    for (size_t at = 0; at < text.size();) {
        if (nextUtf8(text, at) == s_none)
            return false;
    }
    return true;
}

std::string decodeLegacyBytes(std::string_view bytes, CodePage codePage)
{
    if (isAsciiText(bytes))
        return std::string(bytes);
    return codePage == CodePage::GB18030 ? decodeMultiByte(bytes, codePage) : decodeSingleByte(bytes, codePage);
}

std::string encodeLegacyText(std::string_view text, CodePage codePage)
{
    if (isAsciiText(text))
        return std::string(text);
    const bool                    singleByte = codePage != CodePage::GB18030;
    const SingleByteTables* const table      = singleByte ? &singleByteTables(codePage) : nullptr;
    CodePageConverters* const     converters = singleByte ? nullptr : &convertersFor(codePage);

    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        const Char32 c     = nextUtf8(text, at);
        if (c == s_none) {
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
            const std::string bytes = encodeChar(*converters, c);
            if (bytes.empty())
                refuseChar(text, c, codePage);
            out += bytes;
        }
    }
    return out;
}

namespace {

// The detector names any charset it knows; each is taken to the one of the four code pages of its
// script: the Cyrillic charsets to Windows-1251, the Central European ones to Windows-1250, the
// Chinese, Japanese and Korean ones to GB18030 (the one multi-byte code page of the editions), and
// every other, Western or not, to Windows-1252.
CodePage codePageOfCharset(std::string_view charset)
{
    static constexpr std::string_view s_cyrillic[] = {
        "WINDOWS-1251", "KOI8-R", "KOI8-U", "ISO-8859-5", "IBM866", "IBM855", "MAC-CYRILLIC"};
    static constexpr std::string_view s_centralEuropean[] = {
        "WINDOWS-1250", "ISO-8859-2", "ISO-8859-16", "MAC-CENTRALEUROPE", "IBM852"};
    static constexpr std::string_view s_eastAsian[] = {"GB18030", "GB2312", "HZ-GB-2312", "ISO-2022-CN", "BIG5", "EUC-TW",
        "X-EUC-TW", "EUC-JP", "SHIFT_JIS", "ISO-2022-JP", "EUC-KR", "UHC", "JOHAB", "ISO-2022-KR"};
    auto in = [&](const auto& names) { return std::find(std::begin(names), std::end(names), charset) != std::end(names); };
    if (in(s_cyrillic))
        return CodePage::Windows1251;
    if (in(s_centralEuropean))
        return CodePage::Windows1250;
    if (in(s_eastAsian))
        return CodePage::GB18030;
    return CodePage::Windows1252;
}

}

CodePage detectCodePage(const std::vector<LegacyText*>& texts)
{
    std::string sample;
    for (const LegacyText* text : texts) {
        if (isAsciiText(*text))
            continue;
        sample += *text;
        sample += '\n';
    }
    if (sample.empty())
        return CodePage::Windows1252;

    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0)
        return CodePage::Windows1252;
    uchardet_data_end(detector.get());
    std::string charset = uchardet_get_charset(detector.get());
    std::transform(
        charset.begin(), charset.end(), charset.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return codePageOfCharset(charset);
}

CodePage decodeLegacyTexts(const std::vector<LegacyText*>& texts, std::optional<CodePage> chosen)
{
    const CodePage codePage = chosen ? *chosen : detectCodePage(texts);
    for (LegacyText* text : texts) {
        if (!isAsciiText(*text))
            *text = decodeLegacyBytes(*text, codePage);
    }
    return codePage;
}

CodePage decodeRawJsonTexts(const std::vector<LegacyText*>& texts, std::optional<CodePage> recorded)
{
    std::vector<LegacyText*> raw;
    for (LegacyText* text : texts) {
        if (!isUtf8Text(*text))
            raw.push_back(text);
    }
    if (raw.empty())
        return recorded.value_or(CodePage::Windows1252);
    return decodeLegacyTexts(raw, recorded);
}

void writeLegacyText(Kestrum::ByteOrderDataStream& stream, const LegacyText& text, CodePage codePage)
{
    if (isAsciiText(text))
        stream.writeString(text);
    else
        stream.writeString(encodeLegacyText(text, codePage));
}

}
