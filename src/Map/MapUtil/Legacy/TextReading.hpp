#pragma once

// Reading the raw texts of a legacy file: the choice of their code page, by how much each reading of
// the bytes looks like text a person wrote, and their decoding with it.

#include "Legacy/LegacyText.hpp"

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

// How the code page of a file's texts is judged. Each text with a byte beyond ASCII is read in each
// code page and scored as the log-likelihood of that reading being text a person wrote: in a
// single-byte code page, the words holding such a byte by how often their letters stand together in
// the words of each language written in it (tables learnt from dictionaries, LetterPairs.inc), a
// word now and then borrowed from another of its languages, the text's ASCII words saying which of
// the Latin languages it is in; signs by where they stand; in GB18030, the characters by their
// frequency class. A text is scored in the language of its code page that reads it best.
//
// Bytes no reading can be (an undefined byte, a C1 control, a broken GB18030 sequence, a four-byte
// sequence that no character has) are looked for in every text. The scores are taken on a sample:
// the texts in an order that their bytes alone decide, until one code page leads far enough, or
// until enough bytes beyond ASCII have been read; so a file of many texts, or of one huge text, costs
// about as much to judge as a few texts do, and the answer does not depend on the texts' order.
class ZRMAPUTIL_EXPORT CodePageGuesser {
public:
    // A text of the file, kept by reference until guess() when it holds a byte beyond ASCII (then
    // true); an ASCII text adds nothing.
    bool          add(std::string_view text);
    CodePageGuess guess() const;
    // The bytes the last guess() read of the texts to score them (every text's bytes are checked).
    size_t sampledBytes() const { return m_sampledBytes; }

private:
    std::vector<std::string_view> m_texts;
    mutable size_t                m_sampledBytes = 0;
};

// The code page of a file's raw texts, as guessCodePage gives it, and the texts decoded in it in
// place. Decoding counts the bad characters of the code page taken, so the guess leaves them to it
// beyond its sample; where it finds some there, the guess is taken again with every text checked.
CodePageGuess decodeGuessed(const std::vector<std::string*>& texts);

// Whether a text that is UTF-8, in a document whose other texts are raw bytes of `codePage`, is raw
// bytes too.
bool readsAsRaw(std::string_view text, CodePage codePage);

}
