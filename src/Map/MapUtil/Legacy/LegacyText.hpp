#pragma once

#include "ZRMapUtilExport.hpp"

#include "Reflection/EnumNames.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kestrum {
class ByteOrderDataStream;
class PropertyTree;
}

namespace Zarovia {

// The code pages of the legacy editions' texts.
enum class CodePage : uint8_t
{
    Windows1250, // Central European: Polish, Czech, ...
    Windows1251, // Cyrillic
    Windows1252, // Western European; the code page of a file whose texts are all ASCII
    GB18030,     // Chinese
};

// A text of a legacy file: UTF-8 once the file is read, legacy bytes only in the binary form. The
// binary reader of a record reads its texts raw and decodes them together (decodeLegacyTexts), its
// writer encodes each one with the record's code page (writeLegacyText).
//
// Bytes that do not come back through the code page (a byte it has no character for, a cut
// multi-byte sequence, a sequence that decodes into the block below) are kept as the characters
// U+EF80-U+EFFF, U+EF00 + the byte, so that a text goes back byte for byte.
struct LegacyText : std::string {
    using std::string::string;
    LegacyText() = default;
    LegacyText(const std::string& text)
        : std::string(text)
    { }
    LegacyText(std::string&& text)
        : std::string(std::move(text))
    { }

    bool operator==(const LegacyText&) const = default;
};

// "Windows-1250", "Windows-1251", "Windows-1252", "GB18030".
ZRMAPUTIL_EXPORT std::string_view codePageName(CodePage codePage);
// The code page of a name of codePageName (letter case aside); none for another name.
ZRMAPUTIL_EXPORT std::optional<CodePage> codePageFromName(std::string_view name);
// The code page a native map records: Windows-1252 when none is; another name is refused.
ZRMAPUTIL_EXPORT CodePage legacyCodePage(std::string_view recorded);

ZRMAPUTIL_EXPORT bool isAsciiText(std::string_view text);
ZRMAPUTIL_EXPORT bool isUtf8Text(std::string_view text);
// The character of well-formed UTF-8 at `at`, with `at` advanced past it; -1, with `at` advanced by
// one byte, where the bytes there are no character (a byte that starts none, a cut or overlong
// sequence, a surrogate). The one UTF-8 decoder of the legacy texts.
ZRMAPUTIL_EXPORT int32_t nextUtf8Char(std::string_view text, size_t& at);

// The characters of the bytes 0x80-0xFF in a single-byte code page; -1 where it has none.
ZRMAPUTIL_EXPORT const std::array<int32_t, 128>& singleByteChars(CodePage codePage);

// Legacy bytes to UTF-8; never fails (see LegacyText).
ZRMAPUTIL_EXPORT std::string decodeLegacyBytes(std::string_view bytes, CodePage codePage);
// The same, adding to `bad` the bad characters that choosing the code page counts in the bytes (see
// TextProbers.hpp): so the decoding of a file's texts checks them in the code page chosen.
std::string decodeLegacyBytes(std::string_view bytes, CodePage codePage, size_t& bad);
// The bytes a UTF-8 text is written as in the code page, where they read back as the same text;
// none where the code page has not one of its characters or the bytes would read otherwise (what
// writeLegacyText refuses).
std::optional<std::string> bytesReadingBack(std::string_view text, CodePage codePage);
// UTF-8 to legacy bytes. Bytes that are not UTF-8 are taken as legacy bytes already. A character
// the code page has no bytes for is refused: the runtime error quotes the text.
// writeLegacyText checks, beyond this, that the bytes read back as the text.
ZRMAPUTIL_EXPORT std::string encodeLegacyText(std::string_view text, CodePage codePage);

// The code page chosen for a file's texts, and the one that reads them about as well when the
// choice is unsure (the texts are few, or two code pages make text of them alike).
struct CodePageGuess {
    CodePage                codePage = CodePage::Windows1252;
    std::optional<CodePage> rival;

    bool operator==(const CodePageGuess&) const = default;
};

// The code page a JSON document records as "codePage" (letter case aside); none when it records
// none. Any other name is refused, naming the key and the four names.
ZRMAPUTIL_EXPORT std::optional<CodePage> recordedCodePage(const Kestrum::PropertyTree& document);

// The refusal of a text that would not read back the same from a legacy file: the text's address
// lets the writer of the record name its field.
struct LegacyTextError : std::runtime_error {
    LegacyTextError(const LegacyText* text, const std::string& what)
        : std::runtime_error(what)
        , m_text(text)
    { }
    const LegacyText* m_text;
};

// Runs `write`; a text it refuses comes out as a runtime error naming the text by `keyOf(text)`.
template<class Write, class KeyOf>
void writeNamingTexts(Write&& write, KeyOf&& keyOf)
{
    try {
        write();
    } catch (const LegacyTextError& e) {
        throw std::runtime_error("Key '" + std::string(keyOf(e.m_text)) + "': " + e.what());
    }
}

// A size prefix, then the text encoded with `codePage`. A text whose bytes would not read back as
// the same text (a character the code page lacks, an escape of a byte that would join the bytes
// beside it or that the code page reads as a character, bytes that are not UTF-8) is refused with a
// LegacyTextError.
ZRMAPUTIL_EXPORT void writeLegacyText(Kestrum::ByteOrderDataStream& stream, const LegacyText& text, CodePage codePage);

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::CodePage> {
    using E                       = Zarovia::CodePage;
    static constexpr auto s_table = makeEnumTable<E>(E::Windows1252,
        {{"Windows-1250", E::Windows1250}, {"Windows-1251", E::Windows1251}, {"Windows-1252", E::Windows1252},
            {"GB18030", E::GB18030}});
};
