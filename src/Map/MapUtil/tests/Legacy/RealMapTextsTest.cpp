#include "Legacy/TextReading.hpp"

#include "RealMapTexts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
