// Legacy texts. Whatever the bytes, each code page reads them as UTF-8 that writes back to the same
// bytes; a text given to the writer is written only when its bytes read back as the same text; the
// code page guessed for a file's texts, in whatever order they come, gives them back too.

#include "Legacy/TextReading.hpp"

#include "FuzzSupport.hpp"

#include "ByteOrderStream.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace Zarovia;

namespace {

// The bytes a text is written as, or none where the writer refuses it.
std::optional<std::string> writtenBytes(const LegacyText& text, CodePage codePage)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    Kestrum::ByteOrderDataStream stream(buffer);
    try {
        writeLegacyText(stream, text, codePage);
    } catch (const LegacyTextError& e) {
        ZrFuzz::check(e.m_text == &text, "the refusal names the text");
        return std::nullopt;
    }
    const auto& bytes = holder.ref();
    ZrFuzz::check(bytes.size() >= 4, "a size prefix");
    return std::string(bytes.begin() + 4, bytes.end());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto        codePage = static_cast<CodePage>(data[0] % 4);
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    // Bytes read in a code page.
    const LegacyText decoded(decodeLegacyBytes(bytes, codePage));
    ZrFuzz::check(isUtf8Text(decoded), "a decoded text is UTF-8");
    ZrFuzz::check(encodeLegacyText(decoded, codePage) == bytes, "a decoded text encodes to its bytes");
    ZrFuzz::check(writtenBytes(decoded, codePage) == bytes, "a decoded text is written as its bytes");

    // The same bytes as a text to write: refused, or read back the same.
    const LegacyText text(bytes);
    if (const auto written = writtenBytes(text, codePage))
        ZrFuzz::check(
            decodeLegacyBytes(*written, codePage) == static_cast<const std::string&>(text), "a written text reads back the same");

    // The bytes as a file's texts, one a line: the guessed code page reads them and gives them back.
    std::vector<LegacyText> texts;
    size_t                  start = 0;
    for (size_t at = 0; at <= bytes.size(); ++at) {
        if (at == bytes.size() || bytes[at] == '\n') {
            texts.emplace_back(bytes.substr(start, at - start));
            start = at + 1;
        }
    }
    std::vector<LegacyText*> pointers;
    for (LegacyText& entry : texts)
        pointers.push_back(&entry);
    // The guess is the file's, not that of the order its texts come in.
    std::vector<LegacyText*> reversed(pointers.rbegin(), pointers.rend());
    const CodePageGuess      found = guessCodePage(pointers);
    ZrFuzz::check(guessCodePage(reversed) == found, "the texts in another order give the same guess");
    const CodePageGuess guess = decodeLegacyTexts(pointers, std::nullopt);
    ZrFuzz::check(guess == found, "decoding takes the guessed code page");
    ZrFuzz::check(!guess.rival || *guess.rival != guess.codePage, "a rival is another code page");
    std::string again;
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto written = writtenBytes(texts[i], guess.codePage);
        ZrFuzz::check(written.has_value(), "a guessed text is written");
        again += (i > 0 ? "\n" : "") + *written;
    }
    ZrFuzz::check(again == bytes, "the guessed texts are written as their bytes");
    return 0;
}
