#include "Legacy/TextReading.hpp"

#include "RealMapTexts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include <locale.h>

using namespace Zarovia;

namespace {

// The texts as a code page reads them.
std::vector<std::string> readIn(const std::vector<std::string>& texts, CodePage codePage)
{
    std::vector<std::string> read;
    for (const std::string& text : texts)
        read.push_back(decodeLegacyBytes(text, codePage));
    return read;
}

// The letters of a text as UTF-8, by the C library's Unicode classes.
size_t lettersOf(const std::string& text)
{
    static const locale_t s_utf8  = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    size_t                letters = 0;
    for (size_t at = 0; at < text.size();)
        letters += iswalpha_l(static_cast<wint_t>(nextUtf8Char(text, at)), s_utf8) ? 1 : 0;
    return letters;
}

CodePageGuess guessOf(std::vector<std::string> texts)
{
    std::vector<std::string*> pointers;
    for (std::string& text : texts)
        pointers.push_back(&text);
    return guessCodePage(pointers);
}

}

// Every real map of the collection is read in the code page its author wrote in, or in one that reads
// its texts the same; in whatever order its texts come.
TEST(RealMapTexts, EveryMapReadsInTheCodePageItWasWrittenIn)
{
    const std::vector<Testing::RealMapTexts> maps = Testing::loadRealMapTexts();
    ASSERT_GT(maps.size(), 500u);
    size_t unsure = 0;
    for (const Testing::RealMapTexts& map : maps) {
        SCOPED_TRACE(map.source);
        const CodePageGuess guess = guessOf(map.texts);
        if (guess.codePage != map.codePage)
            EXPECT_EQ(readIn(map.texts, guess.codePage), readIn(map.texts, map.codePage)) << codePageName(guess.codePage);
        unsure += guess.rival ? 1 : 0;

        std::vector<std::string> shuffled(map.texts.rbegin(), map.texts.rend());
        std::rotate(shuffled.begin(), shuffled.begin() + static_cast<std::ptrdiff_t>(shuffled.size() / 3), shuffled.end());
        EXPECT_EQ(guessOf(shuffled), guess);
    }
    // A map whose only texts beyond ASCII are a sign or a letter standing alone ("=Þ") is all that
    // should leave the choice open.
    EXPECT_LT(unsure, maps.size() / 20);
    std::printf("%zu maps, %zu of them unsure\n", maps.size(), unsure);
}

// Each text of a map alone, of 8 letters or more, is read in the map's code page or the choice says
// it is unsure; and at most one in ten is unsure. Maps that mix code pages are left out, as their
// texts are not all in theirs. So are the texts that their map alone reads right: a word written in
// another code page than the rest of its map, letters chosen for their look, two Cyrillic letters
// slipped into an English sentence.
TEST(RealMapTexts, EachTextAloneIsReadRightOrSaidUnsure)
{
    const std::set<std::string> elsewhere = {
        "Lustm\xf6rder",                                      // German, in Windows-1252, in a Russian map
        "\xce\xe3\xfe motiviert seine Befreiung! Finde ihn!", // "Îãþ" and "Ïãþ" of a German map
        "Erzengel Michael, \xcf\xe3\xfes Retter!",
        "As the ruling queen of Erathy, Katreen continues war for the borders and tries to restore the world constructed by "
        "her father. However, the support \xe5 \xb8 of the people weakens as the country gets tired of constant wars.\n\n",
    };
    const std::vector<Testing::RealMapTexts> maps = Testing::loadRealMapTexts();
    ASSERT_GT(maps.size(), 500u);
    size_t texts = 0, unsure = 0;
    for (const Testing::RealMapTexts& map : maps) {
        if (map.mixed)
            continue;
        SCOPED_TRACE(map.source);
        for (const std::string& text : map.texts) {
            const std::string read = decodeLegacyBytes(text, map.codePage);
            if (lettersOf(read) < 8 || elsewhere.count(text))
                continue;
            ++texts;
            const CodePageGuess guess = guessOf({text});
            unsure += guess.rival ? 1 : 0;
            if (!guess.rival && guess.codePage != map.codePage)
                EXPECT_EQ(decodeLegacyBytes(text, guess.codePage), read) << codePageName(guess.codePage);
        }
    }
    EXPECT_GT(texts, 10000u);
    EXPECT_LE(unsure, texts / 10);
    std::printf("%zu texts, %zu of them unsure\n", texts, unsure);
}
