#include "Legacy/TextProbers.hpp"
#include "Legacy/TextReading.hpp"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

using namespace Zarovia;

namespace {

// The C library's own reading of GB18030 bytes: their UTF-8 where it reads every byte as characters.
class CLibraryGb18030 {
public:
    CLibraryGb18030()
        : m_iconv(iconv_open("UTF-8", "GB18030"))
    { }
    ~CLibraryGb18030() { iconv_close(m_iconv); }
    CLibraryGb18030(const CLibraryGb18030&)            = delete;
    CLibraryGb18030& operator=(const CLibraryGb18030&) = delete;

    bool available() const { return m_iconv != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> read(const std::string& bytes)
    {
        iconv(m_iconv, nullptr, nullptr, nullptr, nullptr);
        char   out[64];
        char*  in      = const_cast<char*>(bytes.data());
        size_t inLeft  = bytes.size();
        char*  to      = out;
        size_t outLeft = sizeof(out);
        if (iconv(m_iconv, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return std::nullopt;
        return std::string(out, sizeof(out) - outLeft);
    }

private:
    iconv_t m_iconv;
};

// The bad characters that choosing the code page counts in one text.
size_t gb18030BadCharacters(const std::string& bytes)
{
    TextReading::Probers probers;
    probers.check(bytes, TextReading::Probers::bit(CodePage::GB18030));
    return probers.bad(CodePage::GB18030);
}

// One byte sequence as reading, writing and choosing see it, against the C library: where it reads
// a character, our reading gives that character and choosing counts no bad character; where it reads
// none, choosing counts one at least; and what we read writes back to the same bytes.
void expectAsTheCLibrary(CLibraryGb18030& library, const std::string& bytes, size_t& disagreements)
{
    const std::optional<std::string> theirs = library.read(bytes);
    const std::string                ours   = decodeLegacyBytes(bytes, CodePage::GB18030);
    const size_t                     bad    = gb18030BadCharacters(bytes);
    // U+EF80-U+EFFF, of the private use area, are what our reading keeps a byte in: a character of
    // theirs is kept as its bytes.
    const bool keptAsBytes = theirs && theirs->size() == 3 && static_cast<uint8_t>((*theirs)[0]) == 0xEE
        && (static_cast<uint8_t>((*theirs)[1]) & 0xFE) == 0xBE;
    bool agree = theirs ? (keptAsBytes || ours == *theirs) && bad == 0 : bad > 0;
    if (agree)
        agree = encodeLegacyText(ours, CodePage::GB18030) == bytes;
    if (!agree && ++disagreements <= 8) {
        std::string hex;
        for (const char b : bytes)
            hex += "0123456789ABCDEF"[static_cast<uint8_t>(b) >> 4], hex += "0123456789ABCDEF"[b & 15], hex += ' ';
        ADD_FAILURE() << hex << (theirs ? "is a character to the C library" : "is no character to the C library") << "; we read "
                      << ours << " with " << bad << " bad characters";
    }
}

}

// Every two-byte sequence, and the four-byte ones of the Basic Multilingual Plane with a part of
// each of the others' rows: the codec and the chooser see what the C library sees, the user-defined
// areas (AAA1-AFFE, F8A1-FEFE, A140-A7A0) as characters of the private use area among them.
TEST(Gb18030, ReadsWhatTheCLibraryReads)
{
    CLibraryGb18030 library;
    ASSERT_TRUE(library.available());
    size_t disagreements = 0;
    for (unsigned lead = 0; lead < 256; ++lead) {
        for (unsigned trail = 0; trail < 256; ++trail)
            expectAsTheCLibrary(library, {static_cast<char>(lead), static_cast<char>(trail)}, disagreements);
    }
    for (unsigned b1 = 0x81; b1 <= 0xFE; ++b1) {
        for (unsigned b2 = 0x30; b2 <= 0x39; ++b2) {
            for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3) {
                for (unsigned b4 = 0x30; b4 <= 0x39; ++b4) {
                    // All of 81 30 81 30 to 84 39 FE 39; one in ten of the others.
                    if (b1 > 0x84 && (b1 + b2 + b3 + b4) % 10 != 0)
                        continue;
                    expectAsTheCLibrary(library,
                        {static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3), static_cast<char>(b4)},
                        disagreements);
                }
            }
        }
    }
    EXPECT_EQ(disagreements, 0u);
}

// What choosing counts as bad in a text: a sequence that is no character; a sequence cut by the end
// of the text, whatever its length, as one; a character of the private use area as none.
TEST(Gb18030, BadCharactersOfAText)
{
    const struct {
        const char* bytes;
        size_t      bad;
    } cases[] = {
        {"\xaa\xa1", 0},             // U+E000, of the user-defined area
        {"\xc4\xa7\xbd\xe4", 0},     // 魔戒
        {"\x81\x39\xee\x39", 0},     // U+3400
        {"\xc4\xa7\x81\x39\xee", 1}, // U+3400 cut after three bytes
        {"\xc4\xa7\x81\x39", 1},     // after two
        {"\xc4\xa7\xbd", 1},         // a two-byte sequence cut
        {"\xc4 ok", 1},              // a lead byte before a space
        {"\x80 \xff", 2},            // bytes that lead no sequence
        {"\x84\x31\xa5\x30 ok", 2},  // four bytes past the plane: each lead byte in it
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.bytes);
        EXPECT_EQ(gb18030BadCharacters(entry.bytes), entry.bad);
    }
}

// A Chinese map is read as Chinese with a character of the private use area in it, or with a text
// cut inside a four-byte sequence.
TEST(Gb18030, AnOddCharacterDoesNotRuleItOut)
{
    const std::string chinese = encodeLegacyText("英雄们必须在冬天到来之前攻占北方的城堡。", CodePage::GB18030);
    for (const std::string odd : {std::string("\xaa\xa1"), std::string("\x81\x39\xee"), std::string("\x81\x39")}) {
        SCOPED_TRACE(odd);
        std::string name = encodeLegacyText("魔戒", CodePage::GB18030) + odd, description = chinese;
        EXPECT_EQ(guessCodePage(std::vector<std::string*>{&name, &description}).codePage, CodePage::GB18030);
        name = odd;
        EXPECT_EQ(guessCodePage(std::vector<std::string*>{&name, &description}).codePage, CodePage::GB18030);
    }
}
