#pragma once

#include "ZRMapUtilExport.hpp"

#include "Reflection/EnumNames.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kestrum {
class ByteOrderDataStream;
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

// Legacy bytes to UTF-8; never fails (see LegacyText).
ZRMAPUTIL_EXPORT std::string decodeLegacyBytes(std::string_view bytes, CodePage codePage);
// UTF-8 to legacy bytes. Bytes that are not UTF-8 are taken as legacy bytes already. A character
// the code page has no bytes for is refused: the runtime error quotes the text.
ZRMAPUTIL_EXPORT std::string encodeLegacyText(std::string_view text, CodePage codePage);

// The code page of a file's raw texts taken together: Windows-1252 when they are all ASCII, else the
// code page of the script that the charset detector names (Windows-1252 for any other).
ZRMAPUTIL_EXPORT CodePage detectCodePage(const std::vector<LegacyText*>& texts);

// Decodes the raw texts of one file in place with `chosen`, or with the detected code page when
// none is chosen, and returns the code page used.
ZRMAPUTIL_EXPORT CodePage decodeLegacyTexts(const std::vector<LegacyText*>& texts, std::optional<CodePage> chosen);

// Texts of a document that earlier versions wrote with legacy bytes: those that are not UTF-8 are
// decoded with `recorded`, else with the code page detected from them; returns the code page of
// the document (`recorded`, the detected one, or Windows-1252 when every text is UTF-8).
ZRMAPUTIL_EXPORT CodePage decodeRawJsonTexts(const std::vector<LegacyText*>& texts, std::optional<CodePage> recorded);

// A size prefix, then the text encoded with `codePage`.
ZRMAPUTIL_EXPORT void writeLegacyText(Kestrum::ByteOrderDataStream& stream, const LegacyText& text, CodePage codePage);

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::CodePage> {
    using E                       = Zarovia::CodePage;
    static constexpr auto s_table = makeEnumTable<E>(E::Windows1252,
        {{"Windows-1250", E::Windows1250}, {"Windows-1251", E::Windows1251}, {"Windows-1252", E::Windows1252},
            {"GB18030", E::GB18030}});
};
