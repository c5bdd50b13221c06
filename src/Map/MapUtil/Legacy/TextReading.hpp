#pragma once

// Reading the raw texts of a legacy file: the choice of their code page, by how much each reading of
// the bytes looks like text a person wrote, and their decoding with it.

#include "Legacy/LegacyText.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zarovia {

// The code page of a file's raw texts taken together: each of the four reads them, and the one whose
// reading looks most like text a person wrote is taken; Windows-1252 when every text is ASCII or no
// reading does better.
ZRMAPUTIL_EXPORT CodePageGuess guessCodePage(const std::vector<std::string*>& texts);
ZRMAPUTIL_EXPORT CodePageGuess guessCodePage(const std::vector<LegacyText*>& texts);

// Decodes the raw texts of one file in place with `chosen`, or with the guessed code page when none
// is chosen, and returns the code page used.
ZRMAPUTIL_EXPORT CodePageGuess decodeLegacyTexts(const std::vector<LegacyText*>& texts, std::optional<CodePage> chosen);

// The texts of one of our documents (h3m JSON, campaign, saved game, native map). A document whose
// texts are all UTF-8 is UTF-8: nothing is decoded, and the code page is `recorded`, else
// Windows-1252. Versions before UTF-8 wrote the raw legacy bytes: a document with a text that is not
// UTF-8 is such a one, and its raw texts are decoded with `recorded`, else the code page guessed from
// them.
ZRMAPUTIL_EXPORT CodePageGuess decodeRawJsonTexts(const std::vector<std::string*>& texts, std::optional<CodePage> recorded);
ZRMAPUTIL_EXPORT CodePageGuess decodeRawJsonTexts(const std::vector<LegacyText*>& texts, std::optional<CodePage> recorded);

// The line the tools print when the choice was unsure; empty when it was not.
ZRMAPUTIL_EXPORT std::string unsureCodePageNote(const CodePageGuess& guess);

}

namespace Zarovia::TextReading {

// The ways raw texts may be read: the four code pages and, for documents of earlier versions whose
// strings may be either, UTF-8.
enum class Reading : uint8_t
{
    Windows1250,
    Windows1251,
    Windows1252,
    GB18030,
    Utf8,
};

constexpr Reading readingOf(CodePage codePage)
{
    return static_cast<Reading>(codePage);
}

// A reading that cannot be: a multi-byte sequence broken inside a text, a character no code page
// defines (UTF-8: not UTF-8 at all).
inline constexpr double s_ruledOut = -1e300;

// The score of reading the texts one way, the sum of what each text makes of it: words whose letters
// one language of the code page writes together add the letters' weights; words mixing scripts, with
// a case change inside, with a sign between letters or with letters no one language writes together
// take a penalty, as do undefined bytes and C1 controls; ideographs add by their frequency class,
// less where they stand beside Latin letters or repeat one character. ASCII-only words add nothing.
class Scorer {
public:
    explicit Scorer(Reading reading)
        : m_reading(reading)
    { }

    void   add(std::string_view text);
    double score() const { return m_score; }

private:
    Reading m_reading;
    double  m_score = 0;
};

double scoreReading(std::string_view text, Reading reading);

// The code page of a file's texts, judged text by text. Once the texts judged hold enough bytes and
// one code page leads by far, or once they hold many bytes, the judgement is settled and later texts
// add nothing: a file full of texts costs about as much to judge as a few of them.
class CodePageGuesser {
public:
    // Non-ASCII texts only count.
    void          add(std::string_view text);
    bool          settled() const;
    CodePageGuess guess() const;

private:
    struct Standing {
        CodePage                best = CodePage::Windows1252;
        std::optional<CodePage> rival;
        double                  margin = 0; // over the rival
        double                  lead   = 0; // over every other
    };
    Standing standing() const;
    double   scoreOf(CodePage codePage) const;

    Scorer m_scorers[4] = {
        Scorer(Reading::Windows1250), Scorer(Reading::Windows1251), Scorer(Reading::Windows1252), Scorer(Reading::GB18030)};
    bool   m_seen[128] = {};
    size_t m_bytes     = 0;
    bool   m_settled   = false;
};

// Whether two single-byte code pages read every byte of the texts alike.
bool readAlike(CodePage first, CodePage second, const bool (&seen)[128]);

}
