#include "Legacy/LegacyText.hpp"

#include "ByteOrderStream.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace Zarovia {

namespace {

constexpr UChar32 s_escapeBase  = 0xEF00; // U+EF00 + byte keeps a byte the code page does not carry
constexpr UChar32 s_escapeFirst = 0xEF80;
constexpr UChar32 s_escapeLast  = 0xEFFF;
constexpr UChar32 s_none        = -1;

const char* icuName(CodePage codePage)
{
    switch (codePage) {
        case CodePage::Windows1250: return "windows-1250";
        case CodePage::Windows1251: return "windows-1251";
        case CodePage::Windows1252: return "windows-1252";
        case CodePage::GB18030: return "gb18030";
    }
    return "windows-1252";
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// An ICU converter that stops at every byte or character it cannot convert, instead of
// substituting one.
ConverterPtr openConverter(CodePage codePage)
{
    UErrorCode   status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(icuName(codePage), &status));
    if (U_FAILURE(status) || !converter)
        throw std::runtime_error(std::string("No converter for the code page ") + std::string(codePageName(codePage)));
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFallback(converter.get(), false);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("No converter for the code page ") + std::string(codePageName(codePage)));
    return converter;
}

// The converter of a code page for this thread, opened on first use.
UConverter& converterFor(CodePage codePage)
{
    thread_local std::array<ConverterPtr, 4> converters;
    ConverterPtr&                            converter = converters[static_cast<size_t>(codePage)];
    if (!converter)
        converter = openConverter(codePage);
    ucnv_reset(converter.get());
    return *converter;
}

// The bytes of one character in the code page; empty when it has none.
std::string encodeChar(UConverter& converter, UChar32 c)
{
    UChar   units[2];
    int32_t length = 0;
    UBool   error  = false;
    U16_APPEND(units, length, 2, c, error);
    if (error)
        return {};
    char       out[8];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(&converter);
    const int32_t written = ucnv_fromUChars(&converter, out, sizeof(out), units, length, &status);
    if (U_FAILURE(status) || written <= 0)
        return {};
    return std::string(out, static_cast<size_t>(written));
}

// The characters of a single-byte code page for its upper half, each checked to give its byte back
// (s_none: the byte is not carried), and the way back sorted by character. Built once from ICU.
struct SingleByteTables {
    std::array<UChar32, 128>                 m_decode{};
    std::vector<std::pair<UChar32, uint8_t>> m_encode;
};

const SingleByteTables& singleByteTables(CodePage codePage)
{
    static std::array<SingleByteTables, 3> tables;
    static std::once_flag                  once[3];
    const size_t                           index = static_cast<size_t>(codePage);
    std::call_once(once[index], [&] {
        ConverterPtr      converter = openConverter(codePage);
        SingleByteTables& table     = tables[index];
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = static_cast<char>(b);
            UChar      unit[2];
            UErrorCode status = U_ZERO_ERROR;
            ucnv_reset(converter.get());
            const int32_t length = ucnv_toUChars(converter.get(), unit, 2, &byte, 1, &status);
            UChar32       c      = s_none;
            if (U_SUCCESS(status) && length == 1 && !U16_IS_SURROGATE(unit[0]))
                c = unit[0];
            // The Windows code pages define no character for the bytes that ICU takes to the C1
            // controls.
            if (c != s_none && ((c >= s_escapeFirst && c <= s_escapeLast) || (c >= 0x80 && c <= 0x9F)))
                c = s_none;
            if (c != s_none && encodeChar(*converter, c) != std::string(1, byte))
                c = s_none;
            table.m_decode[static_cast<size_t>(b - 0x80)] = c;
            if (c != s_none)
                table.m_encode.emplace_back(c, static_cast<uint8_t>(b));
        }
        std::sort(table.m_encode.begin(), table.m_encode.end());
    });
    return tables[index];
}

void appendUtf8(std::string& out, UChar32 c)
{
    char    buffer[4];
    int32_t length = 0;
    UBool   error  = false;
    U8_APPEND(buffer, length, 4, c, error);
    if (!error)
        out.append(buffer, static_cast<size_t>(length));
}

void appendEscape(std::string& out, uint8_t byte)
{
    appendUtf8(out, s_escapeBase + byte);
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
        const UChar32 c = table.m_decode[byte - 0x80];
        if (c == s_none)
            appendEscape(out, byte);
        else
            appendUtf8(out, c);
    }
    return out;
}

// One character at a time: a sequence the converter refuses (a cut one among them) keeps its first
// byte as an escape and decoding goes on after it; a character that does not give its bytes back,
// or that falls into the escape block, does the same.
std::string decodeMultiByte(std::string_view bytes, CodePage codePage)
{
    UConverter& converter = converterFor(codePage);
    std::string out;
    out.reserve(bytes.size() * 2);
    const char*       at  = bytes.data();
    const char* const end = bytes.data() + bytes.size();
    while (at < end) {
        const auto byte = static_cast<uint8_t>(*at);
        if (byte < 0x80) {
            out.push_back(*at++);
            continue;
        }
        const char* next   = at;
        UErrorCode  status = U_ZERO_ERROR;
        ucnv_reset(&converter);
        const UChar32 c  = ucnv_getNextUChar(&converter, &next, end, &status);
        const bool    ok = U_SUCCESS(status) && next > at && !(c >= s_escapeFirst && c <= s_escapeLast)
            && encodeChar(converter, c) == std::string_view(at, static_cast<size_t>(next - at));
        if (ok) {
            appendUtf8(out, c);
            at = next;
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

[[noreturn]] void refuseChar(std::string_view text, UChar32 c, CodePage codePage)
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
    int32_t       i      = 0;
    const int32_t length = static_cast<int32_t>(text.size());
    const auto*   data   = reinterpret_cast<const uint8_t*>(text.data());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        if (c < 0)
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
    UConverter* const             converter  = singleByte ? nullptr : &converterFor(codePage);

    std::string   out;
    int32_t       i      = 0;
    const int32_t length = static_cast<int32_t>(text.size());
    const auto*   data   = reinterpret_cast<const uint8_t*>(text.data());
    while (i < length) {
        const int32_t start = i;
        UChar32       c     = 0;
        U8_NEXT(data, i, length, c);
        if (c < 0) {
            // Not UTF-8: a legacy byte as an earlier version kept it.
            out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
            continue;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c >= s_escapeFirst && c <= s_escapeLast) {
            out.push_back(static_cast<char>(c - s_escapeBase));
        } else if (singleByte) {
            const auto it = std::lower_bound(table->m_encode.begin(), table->m_encode.end(), std::pair<UChar32, uint8_t>(c, 0));
            if (it == table->m_encode.end() || it->first != c)
                refuseChar(text, c, codePage);
            out.push_back(static_cast<char>(it->second));
        } else {
            const std::string bytes = encodeChar(*converter, c);
            if (bytes.empty())
                refuseChar(text, c, codePage);
            out += bytes;
        }
    }
    return out;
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

    UErrorCode status   = U_ZERO_ERROR;
    auto       detector = std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector*)>(ucsdet_open(&status), ucsdet_close);
    if (U_FAILURE(status))
        return CodePage::Windows1252;
    ucsdet_setText(detector.get(), sample.data(), static_cast<int32_t>(sample.size()), &status);
    int32_t               found   = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &found, &status);
    if (U_FAILURE(status))
        return CodePage::Windows1252;
    // The matches come best first. A confidence of 10 or less is the detector's guess without
    // evidence (a short Latin text reads as anything then): Windows-1252, as for no match.
    constexpr int32_t s_leastConfidence = 11;
    for (int32_t i = 0; i < found; ++i) {
        UErrorCode confidenceStatus = U_ZERO_ERROR;
        if (ucsdet_getConfidence(matches[i], &confidenceStatus) < s_leastConfidence || U_FAILURE(confidenceStatus))
            continue;
        UErrorCode        nameStatus = U_ZERO_ERROR;
        const std::string name       = ucsdet_getName(matches[i], &nameStatus);
        if (U_FAILURE(nameStatus))
            continue;
        if (name == "windows-1252" || name == "ISO-8859-1")
            return CodePage::Windows1252;
        if (name == "windows-1250" || name == "ISO-8859-2")
            return CodePage::Windows1250;
        if (name == "windows-1251")
            return CodePage::Windows1251;
        if (name == "GB18030")
            return CodePage::GB18030;
    }
    return CodePage::Windows1252;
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
