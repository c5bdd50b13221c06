#include "Legacy/TextReading.hpp"

#include "ByteOrderStream.hpp"
#include "PropertyTree.hpp"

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

namespace {

// The texts of one file are judged together, each code page by what it makes of them; a short text
// is decided as well as a long one. Each case: the texts, the code page their author wrote in, and
// whether another reads them about as well (the tools then say so, and may have taken the other).
struct GuessCase {
    CodePage                 codePage;
    std::vector<std::string> texts;
    bool                     unsure = false;
};

const GuessCase g_guessCases[] = {
    {CodePage::Windows1252, {"Plain", "All ASCII"}},
    {CodePage::Windows1252,
        {"Drachenschloß", "Die Helden müssen das Schloß der Drachen erobern, bevor der Winter über das Land kommt."}},
    {CodePage::Windows1252, {"Größe", "Klein"}},
    {CodePage::Windows1252,
        {"Le château", "Les héros doivent défendre le château contre les armées de l'été; à l'est, la forêt cache un trésor."}},
    {CodePage::Windows1250,
        {"Hrad", "Hrdinové musí dobýt hrad na severu, než přijde zima. Čeká vás těžká bitva s černými rytíři."}},
    {CodePage::Windows1250, {"Arena (Średnia)", "Bohaterowie muszą zdobyć zamek, zanim nadejdzie zima."}},
    {CodePage::Windows1250, {"Příliš žluťoučký kůň úpěl ďábelské ódy", "Map"}},
    {CodePage::Windows1250, {"Zamek Średni"}},
    {CodePage::Windows1250, {"Ciężka zima"}},
    {CodePage::Windows1251, {"Война", "Герои должны захватить замок до наступления зимы. Карта для двух игроков."}},
    {CodePage::Windows1251, {"Замок"}},
    {CodePage::GB18030, {"魔戒", "英雄们必须在冬天到来之前攻占北方的城堡。"}},
    // Short Russian texts among ASCII ones, and single names.
    {CodePage::Windows1251, {"Этот перочинный ножичек замочит кого угодно.", "Сэр VAN", "Да", "Нет!", "Hanger", "Вперёд"}},
    {CodePage::Windows1251, {"Сэр VAN"}, true},
    {CodePage::Windows1251, {"Хаос"}, true},
    {CodePage::Windows1251, {"Эльфы"}},
    // Saved games: a name and a description alone.
    {CodePage::GB18030, {"魔戒", ""}},
    {CodePage::GB18030, {"英雄无敌", ""}},
    // A long German text that GB18030 would read without a broken sequence in its first sentence.
    {CodePage::Windows1252,
        {"Aus den umliegenden Dörfern kommen Söldner, um für Gold zu kämpfen. Die Fürsten des Südens schließen ein "
         "Bündnis gegen die Drachen; wer die Burg hält, hält das Tal. Größer als je zuvor ist das Heer."}},
    {CodePage::Windows1252, {"\"hihihiii från här är det inte så långt kvar.", "¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤", "Kungen väntar"}},
    // A decorative line alone, as most of an English map's texts are ASCII.
    {CodePage::Windows1252, {"°°°°°°°°°°°°°°°°°°°°°°°°", "The Valley"}},
    {CodePage::Windows1252, {"Questo è uno dei castelli più antichi del regno.", "Proprietà privata", "Gaïa"}},
    {CodePage::Windows1252, {"¿¿??", "Gaïa e la città"}},
    // Sentences of more of the code pages' languages.
    {CodePage::Windows1250, {"Hrad stojí na kopci a v něm žije drak."}},
    {CodePage::Windows1250, {"Őrző", "A vár a hegyen áll, és egy sárkány őrzi."}},
    {CodePage::Windows1251, {"Ласкаво просимо до нашого міста, друже!"}},
    {CodePage::Windows1251, {"Ова земља је наша и ми ћемо је бранити."}},
    // A letter standing alone says no more than a sign would.
    {CodePage::Windows1252, {"Il castello sulla collina è pieno di tesori."}, true},
    {CodePage::Windows1252, {"Slottet på bakken er fullt av skatte.", "Søren"}},
    {CodePage::Windows1252, {"O castelo na colina está cheio de tesouros.", "Coração"}},
    {CodePage::GB18030, {"兽人"}, true},
    // The classes of real maps: the acute accent as an apostrophe, Tolkien's names, Swedish and
    // Estonian beside Windows-1250's twins, signs as decoration, capital Cyrillic words, the letters
    // of Windows-1250 that have a Western twin.
    {CodePage::Windows1252, {"Don´t go there. It´s the King´s road."}},
    {CodePage::Windows1252, {"Dragon´s Retreat"}},
    {CodePage::Windows1252, {"Pandora´s Box", "Hell´s Gate"}},
    {CodePage::Windows1252, {"The Nazgûl ride from Barad-dûr to Rhûn."}, true},
    {CodePage::Windows1252, {"Khamûl", "The Nazgûl ride from Barad-dûr to Rhûn and Khamûl leads them, as the Ringwraiths did."},
        true},
    {CodePage::Windows1252, {"Vi får se, så länge."}},
    {CodePage::Windows1252, {"Kas sina või mina?"}},
    {CodePage::Windows1252, {"ßßß The Realm ßßß", "¥¥ Gold ¥¥"}},
    {CodePage::Windows1252, {"didn´t", "¿¿??"}, true},
    {CodePage::Windows1252, {"=Þ"}, true},
    {CodePage::Windows1251, {"ДРАКОН", "A dragon lives in the mountains and guards the gold."}},
    {CodePage::Windows1251, {"ВНИМАНИЕ"}},
    {CodePage::Windows1251, {"ТРОН"}, true},
    {CodePage::Windows1251, {"Ти з нами?"}},
    {CodePage::Windows1250, {"Kůň"}},
    {CodePage::Windows1250, {"Pădurea neagră"}},
    {CodePage::Windows1250, {"Zwycięstwo"}},
    {CodePage::Windows1250, {"Łódź, Kraków i Gdańsk"}},
    {CodePage::Windows1250, {"Čarobnjak"}},
    {CodePage::Windows1250, {"Kraljević"}},
    {CodePage::Windows1250, {"Žuta kuća"}},
    {CodePage::Windows1250, {"Đurđevac"}},
    {CodePage::Windows1250, {"Noć"}},
    {CodePage::Windows1250, {"Kuća"}},
    {CodePage::Windows1250, {"Čudesna šuma"}},
    {CodePage::Windows1250, {"Ćuprija"}},
    {CodePage::Windows1252, {"Beware the devil’s bridge", "It’s a trap!"}},
    // English whose apostrophes a Chinese editor wrote as GB18030 punctuation.
    {CodePage::GB18030, {"Beware the devil’s bridge", "It’s a trap!"}},
    // Capitals then a small letter inside a word are rare in every language: "骷髅" is no "чјчГ";
    // two ideographs alone are not always sure.
    {CodePage::GB18030, {"骷髅"}},
    {CodePage::GB18030, {"死亡骑士"}},
    {CodePage::GB18030, {"死亡"}, true},
    // The punctuation of Chinese texts: the middle dot of a foreign name, the ellipsis.
    {CodePage::GB18030, {"阿尔萨斯·米奈希尔"}},
    {CodePage::GB18030, {"等等……"}},
    // A one-letter word is a word of the language, whatever its letter pairs say: Italian "è" in a
    // program's message (its quotes read as words' edges only where another code page has a letter
    // for them).
    {CodePage::Windows1252, {"l'identificativo di transazione \"%s\" è già in uso"}},
    {CodePage::Windows1252,
        {"Impossibile fornire override per-desktop per la chiave localizzata «%s» nello schema «%s» (file di override «%s») ed è "
         "stato specificato --strict; uscita."},
        true},
    // The inverted marks stand before a word; the acute accent is set for quotes; a letter written
    // again and again is emphasis.
    {CodePage::Windows1252, {"¡Bienvenido a su nueva cuenta!"}},
    {CodePage::Windows1252, {"¿Dónde está el tesoro?"}},
    {CodePage::Windows1250, {"Krypta taka jak każda inna"}},
    {CodePage::Windows1252, {"Bringt mir erst den´´ Bow of the Sharpshooter´´"}},
    {CodePage::Windows1252, {"Habt Ihr mich irgendwie falsch verstanden? PHÖÖÖÖNIX!"}},
    // Words of capitals say nothing of the language: abbreviations and names of a program.
    {CodePage::Windows1250, {"Brak dostępnego UID w zakresie %d-%d (FIRST_SYS_UID - LAST_SYS_UID)."}, true},
    // Short Central European names whose letters are signs in Windows-1252 ("£ysa", "ªablon"), and a
    // line of decoration that GB18030 reads as kana: read right, or said to be open. "Kuttanù" reads
    // as an Estonian "kuttanu" with a borrowed letter about as well as a Czech genitive.
    {CodePage::Windows1250, {"Łysa Góra"}},
    {CodePage::Windows1250, {"Łaska króla"}},
    {CodePage::Windows1250, {"Şah: 16:00"}},
    {CodePage::Windows1250, {"Osada Kuttanů"}, true},
    {CodePage::Windows1250, {"Şablon"}, true},
    {CodePage::Windows1250, {"Ő a király"}},
    {CodePage::Windows1252, {"¤¤¤¤¤¤¤¤¤¤ Welcome ¤¤¤¤¤¤¤¤¤¤"}, true},
};

std::vector<LegacyText*> pointersTo(std::vector<LegacyText>& texts)
{
    std::vector<LegacyText*> pointers;
    for (LegacyText& text : texts)
        pointers.push_back(&text);
    return pointers;
}

}

TEST(LegacyText, GuessesTheCodePageOfAFilesTexts)
{
    for (const GuessCase& file : g_guessCases) {
        SCOPED_TRACE(file.texts.front());
        std::vector<LegacyText> texts;
        for (const std::string& text : file.texts)
            texts.emplace_back(encodeLegacyText(text, file.codePage));
        const CodePageGuess guess = decodeLegacyTexts(pointersTo(texts), std::nullopt);
        EXPECT_EQ(guess.rival.has_value(), file.unsure) << unsureCodePageNote(guess);
        // An unsure choice may take either of the two, but names the other.
        if (file.unsure && guess.codePage != file.codePage) {
            EXPECT_EQ(guess.rival, file.codePage);
            continue;
        }
        EXPECT_EQ(guess.codePage, file.codePage);
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], file.texts[i]);
    }
}

TEST(LegacyText, UnsureChoiceSaysSoInOneLine)
{
    // A letter alone, "=Þ", reads as well in Windows-1251 ("=Ю").
    LegacyText          text(encodeLegacyText("=Þ", CodePage::Windows1252));
    const CodePageGuess guess = decodeLegacyTexts({&text}, std::nullopt);
    EXPECT_EQ(guess.codePage, CodePage::Windows1252);
    ASSERT_TRUE(guess.rival);
    EXPECT_EQ(*guess.rival, CodePage::Windows1251);
    EXPECT_EQ(unsureCodePageNote(guess),
        "The texts read about as well in Windows-1251 as in Windows-1252: Windows-1252 was taken; --code-page names another");
    EXPECT_EQ(unsureCodePageNote({CodePage::Windows1251, std::nullopt}), "");
    // A code page that is chosen is never unsure.
    EXPECT_FALSE(decodeLegacyTexts({&text}, CodePage::Windows1250).rival);
}

// The user's code page holds over the guess; documents of earlier versions decode the texts they
// left raw, with the code page they record or else the guessed one.
TEST(LegacyText, ChosenAndRecordedCodePages)
{
    LegacyText name("\xc2\xee\xe9\xed\xe0");
    EXPECT_EQ(decodeLegacyTexts({&name}, CodePage::Windows1252).codePage, CodePage::Windows1252);
    EXPECT_EQ(name, "Âîéíà");

    // A text that is UTF-8 already stays beside raw ones, unless its bytes read better raw.
    LegacyText                     raw("\xc2\xee\xe9\xed\xe0"), decoded("Война"), ascii("Map"), chance("\xd7\xb8");
    const std::vector<LegacyText*> document{&raw, &decoded, &ascii, &chance};
    EXPECT_EQ(decodeRawJsonTexts(document, std::nullopt).codePage, CodePage::Windows1251);
    EXPECT_EQ(raw, "Война");
    EXPECT_EQ(decoded, "Война");
    // Windows-1251 "Чё" is the UTF-8 of U+05F8: the document's other texts decide.
    EXPECT_EQ(chance, "Чё");

    LegacyText recorded("\xc4\xa7\xbd\xe4");
    EXPECT_EQ(decodeRawJsonTexts(std::vector<LegacyText*>{&recorded}, CodePage::GB18030).codePage, CodePage::GB18030);
    EXPECT_EQ(recorded, "魔戒");

    // GB18030 "魔山" is the UTF-8 of "ħɽ", which GB18030 writes with two four-byte sequences: read as
    // the document's code page reads it, it is Chinese.
    for (const std::optional<CodePage> codePage : {std::optional<CodePage>(), std::optional(CodePage::GB18030)}) {
        LegacyText name("\xc4\xa7\xbd\xe4"), mountain("\xc4\xa7\xc9\xbd");
        EXPECT_EQ(decodeRawJsonTexts(std::vector<LegacyText*>{&name, &mountain}, codePage).codePage, CodePage::GB18030);
        EXPECT_EQ(mountain, "魔山");
    }

    // A document whose texts are all UTF-8 keeps them, with its code page recorded or not, even where
    // raw bytes would read as well: GB18030 "韦一笑" is the UTF-8 of "ΤһЦ".
    for (const std::string utf8 : {"魔戒", "Война и мир", "Größe", "\xce\xa4\xd2\xbb\xd0\xa6", "«« Bienvenue »»", "Here´s"}) {
        for (const std::optional<CodePage> codePage : {std::optional<CodePage>(), std::optional(CodePage::Windows1251)}) {
            SCOPED_TRACE(utf8);
            LegacyText text(utf8);
            EXPECT_EQ(
                decodeRawJsonTexts(std::vector<LegacyText*>{&text}, codePage).codePage, codePage.value_or(CodePage::Windows1252));
            EXPECT_EQ(text, utf8);
        }
    }
}

TEST(LegacyText, RecordedCodePageNames)
{
    const auto document = [](const std::string& name) {
        Kestrum::PropertyTree tree;
        tree["codePage"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(name));
        return tree;
    };
    EXPECT_EQ(recordedCodePage(Kestrum::PropertyTree()), std::nullopt);
    EXPECT_EQ(recordedCodePage(document("windows-1251")), CodePage::Windows1251);
    EXPECT_EQ(recordedCodePage(document("GB18030")), CodePage::GB18030);
    for (const std::string name : {"KOI8-R", "Windows-1251 ", ""}) {
        SCOPED_TRACE(name);
        try {
            recordedCodePage(document(name));
            FAIL() << "took the code page '" << name << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr("Key 'codePage': Unknown code page '" + name + "'"));
            EXPECT_THAT(e.what(), ::testing::HasSubstr("Windows-1250, Windows-1251, Windows-1252, GB18030"));
        }
    }
}

// What goes into a legacy file reads back as the same text, or is refused.
TEST(LegacyText, WrittenTextsReadBackTheSame)
{
    const auto written = [](const LegacyText& text, CodePage codePage) {
        Kestrum::ByteArrayHolder     holder;
        Kestrum::ByteOrderBuffer     buffer(holder);
        Kestrum::ByteOrderDataStream stream(buffer);
        writeLegacyText(stream, text, codePage);
        return std::string(holder.ref().begin() + 4, holder.ref().end());
    };
    EXPECT_EQ(written("Война", CodePage::Windows1251), "\xc2\xee\xe9\xed\xe0");
    // An escape of a byte the code page does not carry goes back as the byte.
    EXPECT_EQ(written("a\xee\xbe\x81z", CodePage::Windows1252), "a\x81z");
    EXPECT_EQ(written("魔\xee\xbe\xbd", CodePage::GB18030), "\xc4\xa7\xbd");

    const struct {
        std::string text;
        CodePage    codePage;
        std::string says;
    } refused[] = {
        // U+EFC0 keeps the byte 0xC0, which Windows-1251 reads as "А": the message names the byte,
        // not the invisible character.
        {"Map \xee\xbf\x80", CodePage::Windows1251,
            "The text \"Map \\xC0\" would not read back the same from the code page Windows-1251 (the byte C0 kept as "
            "an escape): it would read \"Map А\""},
        // An escaped lead byte before an ASCII letter reads back as one character with it.
        {"\xee\xbe\x81"
         "A",
            CodePage::GB18030, "The text \"\\x81A\" would not read back the same from the code page GB18030 (the byte 81"},
        {"Война", CodePage::Windows1252, "U+0412"},
        {"\xc2\xee\xe9", CodePage::Windows1251, "The text \"\\xC2\\xEE\\xE9\" is not UTF-8"},
    };
    for (const auto& entry : refused) {
        SCOPED_TRACE(entry.says);
        const LegacyText text(entry.text);
        try {
            written(text, entry.codePage);
            FAIL() << "wrote the text";
        } catch (const LegacyTextError& e) {
            EXPECT_EQ(e.m_text, &text);
            EXPECT_THAT(e.what(), ::testing::HasSubstr(entry.says));
        }
    }
}
