#include "Legacy/TextReading.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Zarovia;

namespace {

// The legacy bytes of UTF-8 texts.
std::vector<std::string> legacyBytesOf(const std::vector<std::string>& texts, CodePage codePage)
{
    std::vector<std::string> bytes;
    for (const std::string& text : texts)
        bytes.push_back(encodeLegacyText(text, codePage));
    return bytes;
}

std::vector<std::string> numbered(const std::string& text, size_t count)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < count; ++i)
        texts.push_back(text + " " + std::to_string(i));
    return texts;
}

CodePageGuess sampledGuess(std::vector<std::string> texts, size_t* sampled = nullptr)
{
    TextReading::CodePageGuesser guesser;
    for (const std::string& text : texts)
        guesser.add(text);
    const CodePageGuess guess = guesser.guess();
    if (sampled)
        *sampled = guesser.sampledBytes();
    return guess;
}

// The code page the texts are decoded in, as reading a file does.
CodePageGuess decodedGuess(const std::vector<std::string>& texts)
{
    std::vector<LegacyText>  copies(texts.begin(), texts.end());
    std::vector<LegacyText*> pointers;
    for (LegacyText& text : copies)
        pointers.push_back(&text);
    return decodeLegacyTexts(pointers, std::nullopt);
}

// The file's texts with one more at the front, in the middle and at the end: the same guess each
// time, or a guess other than the ruled-out code page each time; and the texts decoded in it.
enum class Expect
{
    Chosen,
    RuledOut
};

void expectInEveryPlace(
    const std::vector<std::string>& texts, const std::string& one, CodePage codePage, Expect expect = Expect::Chosen)
{
    for (const size_t place : {size_t(0), texts.size() / 2, texts.size()}) {
        SCOPED_TRACE(place);
        std::vector<std::string> file = texts;
        file.insert(file.begin() + static_cast<std::ptrdiff_t>(place), one);
        const CodePageGuess guess = sampledGuess(file);
        if (expect == Expect::Chosen)
            EXPECT_EQ(guess.codePage, codePage);
        else
            EXPECT_NE(guess.codePage, codePage);
        EXPECT_EQ(decodedGuess(file), guess);
    }
}

const std::string g_chinese = "英雄们必须在冬天到来之前攻占北方的城堡，否则敌人的大军将会从山上下来。";

}

// Bytes that a code page cannot read count against it in whichever text they stand, however many
// texts settle the sample before them: enough of them rule it out.
TEST(TextReading, EveryTextIsChecked)
{
    const std::vector<std::string> chinese = legacyBytesOf(numbered(g_chinese, 300), CodePage::GB18030);
    ASSERT_EQ(sampledGuess(chinese).codePage, CodePage::GB18030);
    const auto repeated = [](const std::string& bytes) {
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += bytes + " ";
        return text;
    };
    // A broken sequence: a lead byte before a space.
    expectInEveryPlace(chinese, repeated("\xc4\xa7 \xc4"), CodePage::GB18030, Expect::RuledOut);

    // Four bytes are a character from 81 30 81 30 to 84 31 A4 39 and from 90 30 81 30 to E3 32 9A 35.
    const struct {
        const char* bytes;
        bool        exists;
    } fourBytes[] = {
        {"\x81\x30\x81\x30", true},
        {"\x84\x31\xa4\x39", true},
        {"\x84\x31\xa5\x30", false},
        {"\x85\x30\x81\x30", false},
        {"\x90\x30\x81\x30", true},
        {"\xe3\x32\x9a\x35", true},
        {"\xe3\x32\x9a\x36", false},
    };
    for (const auto& sequence : fourBytes) {
        SCOPED_TRACE(sequence.bytes);
        const std::string text = repeated(encodeLegacyText("魔戒", CodePage::GB18030) + sequence.bytes);
        expectInEveryPlace(chinese, text, CodePage::GB18030, sequence.exists ? Expect::Chosen : Expect::RuledOut);
    }

    // A file whose bytes beyond ASCII both Latin code pages read alike, as signs that tell no
    // language, and a Slovak name whose Ť and ť Windows-1252 has no character for.
    const std::vector<std::string> signs =
        legacyBytesOf(numbered("The tower stands 30° north of the ford, level", 300), CodePage::Windows1252);
    ASSERT_EQ(sampledGuess(signs).codePage, CodePage::Windows1252);
    expectInEveryPlace(signs, encodeLegacyText("Ťažký ťah", CodePage::Windows1250), CodePage::Windows1250);
}

// A text that tells two code pages apart counts wherever it stands among texts that both read alike:
// a Polish rumour among texts whose only byte beyond ASCII is "°", a Russian one after a long English
// description.
TEST(TextReading, TheOrderOfTheTextsChangesNothing)
{
    const std::vector<std::string> degrees =
        legacyBytesOf(numbered("The wind turns 40° at dusk; the ships sail north.", 200), CodePage::Windows1252);
    expectInEveryPlace(degrees, encodeLegacyText("Łódź, Kraków i Gdańsk", CodePage::Windows1250), CodePage::Windows1250);

    std::string description;
    while (description.size() < 4096)
        description += "The old mage keeps his tower on the hill; nobody has seen him come down for years. ";
    expectInEveryPlace({description}, encodeLegacyText("Говорят, что дракон севера спит на груде золота.", CodePage::Windows1251),
        CodePage::Windows1251);
}

// The sample is read in an order of the texts' own bytes: thirty German texts and thirty Russian ones
// give one code page whichever come first, though either half alone would settle it.
TEST(TextReading, TheSampleIsReadInAnOrderOfItsOwn)
{
    const std::vector<std::string> german = legacyBytesOf(
        numbered("Die Brücke über den Fluß führt zum Schlößchen des Königs, wo Bären hüten.", 30), CodePage::Windows1252);
    const std::vector<std::string> russian =
        legacyBytesOf(numbered("Мост через реку ведёт к замку короля, где медведи стерегут ворота.", 30), CodePage::Windows1251);
    std::vector<std::string> germanFirst = german, russianFirst = russian;
    germanFirst.insert(germanFirst.end(), russian.begin(), russian.end());
    russianFirst.insert(russianFirst.end(), german.begin(), german.end());
    EXPECT_EQ(sampledGuess(germanFirst).codePage, sampledGuess(russianFirst).codePage);
}

// The sample settles once it has read 128 bytes beyond ASCII and leads by 16 nats: Russian names
// lead at once and are read to 128 such bytes; lines of "¤", which every single-byte code page reads
// alike and GB18030 a little worse (a kana sign for "¤¤"), are read until the lead is 16.
TEST(TextReading, TheSampleSettles)
{
    size_t                         sampled = 0;
    const std::vector<std::string> names   = legacyBytesOf(numbered("Замок дракона", 200), CodePage::Windows1251);
    ASSERT_EQ(sampledGuess(names, &sampled).codePage, CodePage::Windows1251);
    EXPECT_GE(sampled, 128u + 128u / 12 * 5);
    EXPECT_LE(sampled, 400u);

    const std::vector<std::string> lines = numbered("\xa4\xa4 \xa4\xa4\xa4\xa4 \xa4\xa4\xa4\xa4", 200);
    ASSERT_EQ(sampledGuess(lines, &sampled).codePage, CodePage::Windows1252);
    const size_t texts = sampled / lines[50].size();
    EXPECT_GE(texts, 20u);
    EXPECT_LE(texts, 40u);
}

// The scores are taken on a sample: a file of many texts settles after a few, one huge text is read
// in part.
TEST(TextReading, TheSampleIsBounded)
{
    size_t sampled = 0;
    EXPECT_EQ(
        sampledGuess(
            legacyBytesOf(numbered("Герои должны захватить замок до наступления зимы.", 2000), CodePage::Windows1251), &sampled)
            .codePage,
        CodePage::Windows1251);
    EXPECT_LT(sampled, 1000u);

    std::string huge;
    while (huge.size() < 1000000)
        huge += "Don´t wait for the spring: the passes close with the first snow. ";
    EXPECT_EQ(sampledGuess({encodeLegacyText(huge, CodePage::Windows1252)}, &sampled).codePage, CodePage::Windows1252);
    EXPECT_LE(sampled, 16u * 1024);
}

// The C library's GB18030 table is that of GB18030-2022, which gives characters where the earlier
// editions had places of the private use area.
TEST(TextReading, GB18030IsTheTableOf2022)
{
    const struct {
        const char* bytes;
        const char* utf8;
    } pinned[] = {
        {"\xfe\x51", "\xf0\xa0\x82\x87"},     // U+20087
        {"\xa6\xd9", "\xef\xb8\x90"},         // U+FE10
        {"\xa8\xbc", "\xe1\xb8\xbf"},         // U+1E3F
        {"\x81\x35\xf4\x37", "\xee\x9f\x87"}, // U+E7C7
    };
    for (const auto& entry : pinned) {
        SCOPED_TRACE(entry.bytes);
        EXPECT_EQ(decodeLegacyBytes(entry.bytes, CodePage::GB18030), entry.utf8);
        EXPECT_EQ(encodeLegacyText(entry.utf8, CodePage::GB18030), entry.bytes);
    }
}
