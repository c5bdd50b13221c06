#include "Legacy/LegacyText.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia;

namespace {

struct CodedText {
    CodePage    codePage;
    std::string bytes;
    std::string utf8;
};

// The texts of the legacy editions' code pages, their bytes and their characters.
const CodedText g_codedTexts[] = {
    {CodePage::Windows1250,
        "Arena (\x8c"
        "rednia)",
        "Arena (Średnia)"},
    {CodePage::Windows1250, "P\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2", "Příliš žluťoučký kůň"},
    {CodePage::Windows1251, "\xc7\xe0\xe2\xee\xe5\xe2\xe0\xf2\xe5\xeb\xfc\xed\xfb\xe5 \xc2\xee\xe9\xed\xfb",
        "Завоевательные Войны"},
    {CodePage::Windows1252,
        "Stra\xdf"
        "e \x80 5",
        "Straße € 5"},
    {CodePage::GB18030, "\xc4\xa7\xbd\xe4", "魔戒"},
    {CodePage::GB18030, "\x81\x30\x81\x30!", "\xc2\x80!"}, // a four-byte sequence: U+0080
    // Bytes the code page has no character for keep their places as U+EF00 + byte.
    {CodePage::Windows1252, "a\x81z", "a\xee\xbe\x81z"},
    {CodePage::Windows1251, "\x98\xc0", "\xee\xbe\x98\xd0\x90"},
    // A GB18030 sequence cut by the end of the text, and one cut by an ASCII byte.
    {CodePage::GB18030, "\xc4\xa7\xbd", "魔\xee\xbe\xbd"},
    {CodePage::GB18030, "\xc4 a", "\xee\xbf\x84 a"},
    {CodePage::GB18030, "\x81\x30x",
        "\xee\xbe\x81"
        "0x"},
};

}

TEST(LegacyText, DecodesAndEncodesEachCodePage)
{
    for (const CodedText& text : g_codedTexts) {
        SCOPED_TRACE(text.utf8);
        EXPECT_EQ(decodeLegacyBytes(text.bytes, text.codePage), text.utf8);
        EXPECT_EQ(encodeLegacyText(text.utf8, text.codePage), text.bytes);
    }
}

// Whatever the bytes, the text is UTF-8 and gives them back.
TEST(LegacyText, EveryByteStringComesBack)
{
    std::string every;
    for (int b = 0; b < 256; ++b)
        every.push_back(static_cast<char>(b));
    std::mt19937 rng(7);
    for (const CodePage codePage : {CodePage::Windows1250, CodePage::Windows1251, CodePage::Windows1252, CodePage::GB18030}) {
        SCOPED_TRACE(std::string(codePageName(codePage)));
        std::vector<std::string> samples{every};
        for (int i = 0; i < 2000; ++i) {
            std::string sample(1 + rng() % 9, '\0');
            for (char& c : sample)
                c = static_cast<char>(rng() % 4 == 0 ? rng() % 0x80 : 0x80 + rng() % 0x80);
            samples.push_back(sample);
        }
        for (const std::string& bytes : samples) {
            const std::string text = decodeLegacyBytes(bytes, codePage);
            ASSERT_TRUE(isUtf8Text(text));
            ASSERT_EQ(encodeLegacyText(text, codePage), bytes);
        }
    }
}

TEST(LegacyText, EncodingRefusesWhatTheCodePageLacksAndKeepsRawBytes)
{
    try {
        encodeLegacyText("Война", CodePage::Windows1252);
        FAIL() << "encoded a Cyrillic text as Windows-1252";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("\"Война\""));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("U+0412"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Windows-1252"));
    }
    EXPECT_THROW(encodeLegacyText("魔", CodePage::Windows1251), std::runtime_error);
    // What an earlier version kept: legacy bytes that are not UTF-8 go out as they are.
    EXPECT_EQ(encodeLegacyText("\xc2\xee\xe9\xed\xfb", CodePage::Windows1251), "\xc2\xee\xe9\xed\xfb");
}

TEST(LegacyText, CodePageNames)
{
    EXPECT_EQ(codePageName(CodePage::GB18030), "GB18030");
    EXPECT_EQ(codePageFromName("windows-1251"), CodePage::Windows1251);
    EXPECT_EQ(codePageFromName("KOI8-R"), std::nullopt);
    EXPECT_EQ(legacyCodePage(""), CodePage::Windows1252);
    EXPECT_EQ(legacyCodePage("Windows-1250"), CodePage::Windows1250);
    EXPECT_THROW(legacyCodePage("UTF-8"), std::runtime_error);
}

// The texts of one file are found together: a short name alone says little, the description
// beside it settles the code page.
TEST(LegacyText, DetectsTheCodePageOfAFilesTexts)
{
    const struct {
        CodePage                 codePage;
        std::vector<std::string> texts;
    } files[] = {
        {CodePage::Windows1252, {"Plain", "All ASCII"}},
        {CodePage::Windows1252,
            {"Drachenschloß", "Die Helden müssen das Schloß der Drachen erobern, bevor der Winter über das Land kommt."}},
        {CodePage::Windows1252, {"Größe", "Klein"}},
        {CodePage::Windows1252,
            {"Le château",
                "Les héros doivent défendre le château contre les armées de l'été; à l'est, la forêt cache un trésor."}},
        {CodePage::Windows1250,
            {"Hrad", "Hrdinové musí dobýt hrad na severu, než přijde zima. Čeká vás těžká bitva s černými rytíři."}},
        {CodePage::Windows1250, {"Arena (Średnia)", "Bohaterowie muszą zdobyć zamek, zanim nadejdzie zima."}},
        {CodePage::Windows1250, {"Příliš žluťoučký kůň úpěl ďábelské ódy", "Map"}},
        {CodePage::Windows1250, {"Zamek Średni"}},
        {CodePage::Windows1251, {"Война", "Герои должны захватить замок до наступления зимы. Карта для двух игроков."}},
        {CodePage::Windows1251, {"Замок"}},
        {CodePage::GB18030, {"魔戒", "英雄们必须在冬天到来之前攻占北方的城堡。"}},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.texts.front());
        std::vector<LegacyText> texts;
        for (const std::string& text : file.texts)
            texts.emplace_back(encodeLegacyText(text, file.codePage));
        std::vector<LegacyText*> pointers;
        for (LegacyText& text : texts)
            pointers.push_back(&text);
        EXPECT_EQ(decodeLegacyTexts(pointers, std::nullopt), file.codePage);
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], file.texts[i]);
    }
}

// The user's code page holds over the detector's; documents of earlier versions decode only their
// texts that are not UTF-8, with the code page they record or else the detected one.
TEST(LegacyText, ChosenAndRecordedCodePages)
{
    LegacyText name("\xc2\xee\xe9\xed\xe0");
    EXPECT_EQ(decodeLegacyTexts({&name}, CodePage::Windows1252), CodePage::Windows1252);
    EXPECT_EQ(name, "Âîéíà");

    LegacyText raw("\xc2\xee\xe9\xed\xe0"), decoded("Война"), ascii("Map");
    EXPECT_EQ(decodeRawJsonTexts({&raw, &decoded, &ascii}, std::nullopt), CodePage::Windows1251);
    EXPECT_EQ(raw, "Война");
    EXPECT_EQ(decoded, "Война");

    LegacyText recorded("\xc4\xa7\xbd\xe4");
    EXPECT_EQ(decodeRawJsonTexts({&recorded}, CodePage::GB18030), CodePage::GB18030);
    EXPECT_EQ(recorded, "魔戒");
    LegacyText utf8("魔戒");
    EXPECT_EQ(decodeRawJsonTexts({&utf8}, std::nullopt), CodePage::Windows1252);
    EXPECT_EQ(utf8, "魔戒");
}
