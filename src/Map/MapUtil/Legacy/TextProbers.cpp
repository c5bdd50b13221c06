#include "Legacy/TextProbers.hpp"

#include "Legacy/Gb18030.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace Zarovia::TextReading {

// A letter of a code page: the symbol its lower-case form is scored as, and whether it is a capital.
struct LetterSymbol {
    char32_t c;
    uint8_t  symbol;
    bool     upper;
};

namespace {

#include "Legacy/LetterPairs.inc"

// The symbols of the pair tables before the letters.
constexpr uint8_t s_edge       = 0;
constexpr uint8_t s_apostrophe = 1;

// What the scores add, in nats (natural logarithms of probabilities).
//
// A sign beyond ASCII that texts set beside words (quotes, dashes, degrees, currencies), and any
// other sign: about one character in five hundred, and one in ten thousand.
constexpr double s_commonSign = -6.2;
constexpr double s_oddSign    = -9.2;
// A run of one character repeated, alone or against words ("¤¤¤¤", "°°°°", a line of "=" and "ß"):
// decoration, which any reading of its bytes makes a run of one character too. It costs a sign and,
// for each byte after the first, the same sign again, three times in ten: alike in every reading.
constexpr double s_signAgain = -1.2;
// Decoration is made of signs far more often than of a letter: 3 of the 43 runs standing alone in
// the Western maps of the collection are of a letter ("ßßß", "öö"), the others of "§", "¿", "¤", "°".
constexpr double s_letterAsDecoration = -2.7;
// A sign against a letter on a side it does not stand on: an opening quote or "¿" stands before a
// word, a closing quote, "º" or "²" after one, a dash or the middle dot between letters; a currency,
// a fraction or an accent alone stands against none. Far more often such a byte is a letter of
// another code page ("£ysa" for "Łysa"): one such sign in a thousand.
constexpr double s_signAgainstLetter = -6.9;
// A word whose letters change case otherwise than a capital first or all capitals ("ЛАНц", "ĄbC"):
// one word in a thousand.
constexpr double s_caseBreak = -6.9;
// A letter alone, between spaces or signs: a word of one letter of the language (Italian "è",
// Hungarian "ő", Russian "и"), each one a word in a hundred of a text at the least; else decoration
// or an initial ("ß", "Þ"), as likely as an odd sign in any reading.
constexpr double s_wordOfOneLetter = -4.6;
constexpr double s_loneLetter      = s_oddSign;

// A word of a text is in the text's language but for this share of the words, which are names or
// borrowed from another language: so a word in another language costs about log(0.1), not its
// letters' worth.
constexpr double s_otherLanguage = 0.1;
// A text of a code page of another script written in Latin words but for a few (an English sentence
// with a Russian name in it): 85 of the 2,052 texts with Cyrillic letters of the Russian maps of the
// collection, and 344 of 45,075 texts with ideographs of Chinese translations of programs.
constexpr double s_foreignCyrillicText = -3.2;
constexpr double s_foreignChineseText  = -4.9;
// The ASCII words of a text at the most that say which Latin language it is in.
constexpr size_t s_asciiWordsPerText = 40;

// GB18030, a character by its class, against about 3,755 common ideographs (the first level of
// GB2312, all but a few in a thousand of the characters of a Chinese text), 3,008 rarer ones (the
// second level, the rest but for a few in ten thousand), the extension's (rarer still, and its
// other characters), the symbol rows of GB2312 (punctuation, full-width forms, kana, Greek, box
// drawing), the four-byte characters and those of the private use area (the user-defined rows).
constexpr double s_gbCommon     = -8.0;
constexpr double s_gbRare       = -13.0;
constexpr double s_gbExtension  = -14.0;
constexpr double s_gbSymbol     = -11.0;
constexpr double s_gbFourBytes  = -16.0;
constexpr double s_gbPrivateUse = -16.0;
// An ideograph or a symbol against a Latin letter, without a space: Chinese texts set Latin words
// apart; one ideograph in a hundred of Chinese translations of programs touches one.
constexpr double s_gbBesideLatin = -4.6;

// The first ASCII letter symbol of every table (A and a are 2, z is 27).
constexpr uint8_t s_firstAsciiSymbol = 2;

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int32_t stepsOf(double nats)
{
    return static_cast<int32_t>(std::lround(nats * s_pairStep));
}

}

// The letter tables of a single-byte code page, the languages of a pair side by side: how likely a
// pair is in each language, in steps of 1/s_pairStep nat, negative.
struct LetterTables {
    const LetterSymbol*  letters;
    size_t               letterCount;
    size_t               languages;
    size_t               symbols;
    std::vector<int16_t> pairs;     // [symbol][symbol][language]
    std::vector<int16_t> oneLetter; // [symbol][language]: what the letter alone is as a word at the least

    const int16_t* pair(uint8_t a, uint8_t b) const { return &pairs[(a * symbols + b) * languages]; }
    const int16_t* alone(uint8_t a) const { return &oneLetter[a * languages]; }
};

// Where a sign may stand against a letter.
enum SignPlace : uint8_t
{
    Apart  = 0,
    Front  = 1, // before a letter
    Back   = 2, // after a letter
    Inside = 4, // between letters
};

enum class Kind : uint8_t
{
    Separator,  // ASCII that is no letter, the no-break space, and a byte with no character
    Letter,     // of a language of the code page
    Apostrophe, // a sign that stands inside words: ', `, ’, ´, ‘
    Sign,       // any other character beyond ASCII
};

struct ByteClass {
    Kind     kind   = Kind::Separator;
    uint8_t  symbol = 0;
    bool     upper  = false;
    bool     common = false; // a sign beyond ASCII that texts set beside words
    uint8_t  place  = Apart;
    bool     twin   = false; // a sign that the other Latin code page reads as a letter ("£", "Ł")
    char32_t c      = 0;     // 0: the byte has no character
};

namespace {

template<size_t L, size_t N, size_t S>
LetterTables lettersOf(const LetterSymbol (&letters)[N], const uint8_t (&pairs)[L][S][S], const bool (&oneLetter)[L][S])
{
    static_assert(L <= s_maxLanguages);
    LetterTables tables{letters, N, L, S, std::vector<int16_t>(L * S * S), std::vector<int16_t>(L * S)};
    for (size_t l = 0; l < L; ++l) {
        for (size_t a = 0; a < S; ++a) {
            for (size_t b = 0; b < S; ++b)
                tables.pairs[(a * S + b) * L + l] = static_cast<int16_t>(-pairs[l][a][b]);
            tables.oneLetter[a * L + l] = static_cast<int16_t>(stepsOf(oneLetter[l][a] ? s_wordOfOneLetter : s_loneLetter));
        }
    }
    return tables;
}

const LetterTables& letterTables(CodePage codePage)
{
    static const std::array<LetterTables, 3> s_tables = {
        lettersOf(s_lettersWindows1250, s_pairsWindows1250, s_wordsOfOneLetterWindows1250),
        lettersOf(s_lettersWindows1251, s_pairsWindows1251, s_wordsOfOneLetterWindows1251),
        lettersOf(s_lettersWindows1252, s_pairsWindows1252, s_wordsOfOneLetterWindows1252),
    };
    return s_tables[static_cast<size_t>(codePage)];
}

// The Latin languages: those of Windows-1250, then those of Windows-1252.
constexpr size_t s_latinLanguages = std::size(s_pairsWindows1250) + std::size(s_pairsWindows1252);
static_assert(s_latinLanguages <= s_maxLatinLanguages);

int latinFirstOf(CodePage codePage)
{
    switch (codePage) {
        case CodePage::Windows1250: return 0;
        case CodePage::Windows1252: return static_cast<int>(std::size(s_pairsWindows1250));
        default: return -1;
    }
}

// The pairs of the edge, the apostrophe and the ASCII letters in every Latin language, side by side:
// alike in each Latin code page's tables.
constexpr uint8_t s_asciiSymbols = s_firstAsciiSymbol + 26;

const int16_t* latinAsciiPair(uint8_t a, uint8_t b)
{
    static const std::vector<int16_t> s_pairs = [] {
        std::vector<int16_t> pairs(size_t{s_asciiSymbols} * s_asciiSymbols * s_latinLanguages);
        for (uint8_t x = 0; x < s_asciiSymbols; ++x) {
            for (uint8_t y = 0; y < s_asciiSymbols; ++y) {
                int16_t* into = &pairs[(size_t{x} * s_asciiSymbols + y) * s_latinLanguages];
                for (const CodePage codePage : {CodePage::Windows1250, CodePage::Windows1252}) {
                    const LetterTables& tables = letterTables(codePage);
                    std::copy_n(tables.pair(x, y), tables.languages, into + latinFirstOf(codePage));
                }
            }
        }
        return pairs;
    }();
    return &s_pairs[(size_t{a} * s_asciiSymbols + b) * s_latinLanguages];
}

// What a word that a language reads k steps worse than the best adds to it, in steps:
// log((1 - s_otherLanguage) exp(-k) + s_otherLanguage), the word in the language or borrowed from
// the best. Past the table it is log(s_otherLanguage).
const std::array<int32_t, 256>& otherLanguageSteps()
{
    static const std::array<int32_t, 256> s_steps = [] {
        std::array<int32_t, 256> steps{};
        for (size_t k = 0; k < steps.size(); ++k)
            steps[k] =
                stepsOf(std::log((1 - s_otherLanguage) * std::exp(-static_cast<double>(k) / s_pairStep) + s_otherLanguage));
        return steps;
    }();
    return s_steps;
}

int32_t otherLanguage(int32_t worse)
{
    const std::array<int32_t, 256>& steps = otherLanguageSteps();
    return steps[static_cast<size_t>(std::min<int32_t>(worse, static_cast<int32_t>(steps.size()) - 1))];
}

static_assert(s_lettersWindows1250[0].c == U'A' && s_lettersWindows1250[0].symbol == s_firstAsciiSymbol);
static_assert(s_lettersWindows1252[0].c == U'A' && s_lettersWindows1252[0].symbol == s_firstAsciiSymbol);

bool isCommonSign(char32_t c)
{
    static constexpr char32_t s_common[] = {U'«', U'»', U'“', U'”', U'„', U'‘', U'’', U'–', U'—', U'…', U'°', U'§', U'©', U'®',
        U'™', U'€', U'£', U'·', U'•', U'¿', U'¡', U'²', U'³', U'½', U'º', U'ª', U'±'};
    return std::find(std::begin(s_common), std::end(s_common), c) != std::end(s_common);
}

// Where a sign of the single-byte code pages stands against letters, by what it is for: quotes (the
// acute accent too, written for one: "den´´ Bow´´") and the signs set before or after a name on
// either side; "¿", "¡" and "µ" before a word; ordinals, superscripts, daggers and "‰" after one;
// dashes, the soft hyphen and the middle dot also between letters; currencies, fractions, the other
// accents alone, arithmetic, "§", "¶", "№", bullets apart.
uint8_t signPlace(char32_t c)
{
    switch (c) {
        case U'«':
        case U'»':
        case U'‹':
        case U'›':
        case U'‘':
        case U'’':
        case U'‚':
        case U'“':
        case U'”':
        case U'„':
        case U'°':
        case U'©':
        case U'®':
        case U'™':
        case U'…':
        case U'´': return Front | Back;
        case U'¿':
        case U'¡':
        case U'µ': return Front;
        case U'ª':
        case U'º':
        case U'¹':
        case U'²':
        case U'³':
        case U'†':
        case U'‡':
        case U'‰': return Back;
        case U'–':
        case U'—':
        case 0xAD:
        case U'·': return Front | Back | Inside;
        default: return Apart;
    }
}

bool isApostrophe(char32_t c)
{
    return c == '\'' || c == '`' || c == 0x2019 || c == 0xB4 || c == 0x2018;
}

// Whether a byte is a letter in a single-byte code page.
bool isLetterIn(CodePage codePage, uint8_t byte)
{
    const LetterTables& letters = letterTables(codePage);
    const int32_t       c       = byte < 0x80 ? byte : singleByteChars(codePage)[byte - 0x80];
    return std::any_of(letters.letters, letters.letters + letters.letterCount,
        [&](const LetterSymbol& l) { return static_cast<int32_t>(l.c) == c; });
}

// What each byte is in a single-byte code page, made once.
const std::array<ByteClass, 256>& byteClasses(CodePage codePage)
{
    static std::array<std::array<ByteClass, 256>, 3> tables;
    static std::once_flag                            once[3];
    const size_t                                     index = static_cast<size_t>(codePage);
    std::call_once(once[index], [&] {
        const LetterTables&             letters = letterTables(codePage);
        const std::array<int32_t, 128>& chars   = singleByteChars(codePage);
        for (size_t b = 0; b < 256; ++b) {
            ByteClass&    out = tables[index][b];
            const int32_t c   = b < 0x80 ? static_cast<int32_t>(b) : chars[b - 0x80];
            if (c < 0)
                continue;
            out.c                     = static_cast<char32_t>(c);
            const LetterSymbol *begin = letters.letters, *end = letters.letters + letters.letterCount;
            const LetterSymbol* found = std::find_if(begin, end, [&](const LetterSymbol& l) { return l.c == out.c; });
            if (found != end) {
                out.kind   = Kind::Letter;
                out.symbol = found->symbol;
                out.upper  = found->upper;
            } else if (isApostrophe(out.c)) {
                out.kind = Kind::Apostrophe;
            } else if (b >= 0x80 && c != 0xA0) {
                out.kind = Kind::Sign;
            }
            if (out.kind == Kind::Sign && latinFirstOf(codePage) >= 0) {
                const CodePage other = codePage == CodePage::Windows1250 ? CodePage::Windows1252 : CodePage::Windows1250;
                out.twin             = isLetterIn(other, static_cast<uint8_t>(b));
            }
            out.common = b >= 0x80 && isCommonSign(out.c);
            out.place  = b >= 0x80 ? signPlace(out.c) : uint8_t{Apart};
        }
    });
    return tables[index];
}

// The scores of one text in each language of a code page, word by word, in steps: a word of the
// language, or with s_otherLanguage one of the best of the others.
class LanguageScores {
public:
    // `latinFirst`: where the languages of the code page stand among the Latin ones, if they are.
    LanguageScores(const LetterTables& tables, int latinFirst)
        : m_tables(tables)
        , m_latinFirst(latinFirst)
    { }

    void addPair(uint8_t a, uint8_t b)
    {
        const int16_t* pair = m_tables.pair(a, b);
        for (size_t l = 0; l < m_tables.languages; ++l)
            m_word[l] += pair[l];
    }

    // A pair of ASCII letters (or one and the edge, or the apostrophe) of a Latin word: where the
    // word turns out to hold a letter beyond ASCII, its ASCII pairs say which language it is in,
    // read against the Latin language that writes them best, as ASCII words are ("Rh" of "Rhûn"
    // is English, not Hungarian).
    void addAsciiPair(uint8_t a, uint8_t b)
    {
        const int16_t* pair = latinAsciiPair(a, b);
        for (size_t l = 0; l < s_latinLanguages; ++l)
            m_ascii[l] += pair[l];
    }

    // The end of a word: `holds` where it holds a letter beyond ASCII (or stands against one), and
    // is scored; a word of that letter alone (`alone`, its symbol; else s_edge) is what a word of one
    // letter or decoration is at the least.
    void endWord(bool holds, uint8_t alone)
    {
        if (!holds) {
            m_word.fill(0), m_ascii.fill(0);
            return;
        }
        const int32_t asciiBest = *std::max_element(m_ascii.begin(), m_ascii.begin() + s_latinLanguages);
        for (size_t l = 0; l < m_tables.languages; ++l) {
            if (m_latinFirst >= 0)
                m_word[l] += m_ascii[static_cast<size_t>(m_latinFirst) + l] - asciiBest;
            if (alone != s_edge)
                m_word[l] = m_tables.alone(alone)[l];
        }
        const int32_t best = *std::max_element(m_word.begin(), m_word.begin() + static_cast<std::ptrdiff_t>(m_tables.languages));
        for (size_t l = 0; l < m_tables.languages; ++l)
            m_text[l] += best + otherLanguage(best - m_word[l]);
        m_word.fill(0), m_ascii.fill(0);
        m_borrowed += best + otherLanguage(std::numeric_limits<int32_t>::max());
    }

    // The text as one in Latin words but for these, borrowed, in nats.
    double borrowed() const { return static_cast<double>(m_borrowed) / s_pairStep; }

    // The best language, with what each language's reading of the ASCII words adds; in nats.
    double best(const int32_t* ascii) const
    {
        int32_t best = std::numeric_limits<int32_t>::min();
        for (size_t l = 0; l < m_tables.languages; ++l)
            best = std::max(best, m_text[l] + (ascii ? ascii[l] : 0));
        return static_cast<double>(best) / s_pairStep;
    }

private:
    const LetterTables&                      m_tables;
    int                                      m_latinFirst;
    std::array<int32_t, s_maxLanguages>      m_word{};
    std::array<int32_t, s_maxLatinLanguages> m_ascii{};
    std::array<int32_t, s_maxLanguages>      m_text{};
    int32_t                                  m_borrowed = 0;
};

// What the ASCII words of a text add to each language: see AsciiWords. Words that touch a byte beyond
// ASCII are not ASCII words.
AsciiWords asciiWordScores(std::string_view text)
{
    AsciiWords                                words;
    std::array<int32_t, s_maxLatinLanguages>& total = words.latin;
    size_t                                    count = 0;
    for (size_t i = 0; i < text.size() && count < s_asciiWordsPerText; ++i) {
        if (!isAsciiLetter(text[i]))
            continue;
        size_t end = i;
        while (end < text.size() && isAsciiLetter(text[end]))
            ++end;
        const bool touched = (i > 0 && (static_cast<uint8_t>(text[i - 1]) >= 0x80 || text[i - 1] == '\''))
            || (end < text.size() && static_cast<uint8_t>(text[end]) >= 0x80);
        // A word of capitals ("UID", "FIRST_SYS") is most often an abbreviation or a name of a
        // program's: it says nothing of the language.
        const bool capitals = end - i >= 2 && std::all_of(text.begin() + i, text.begin() + end, [](char c) { return c <= 'Z'; });
        if (!touched && !capitals) {
            std::array<int32_t, s_maxLatinLanguages> word{};
            const auto                               add = [&](uint8_t a, uint8_t b) {
                const int16_t* pair = latinAsciiPair(a, b);
                for (size_t l = 0; l < s_latinLanguages; ++l)
                    word[l] += pair[l];
            };
            uint8_t previous = s_edge;
            for (size_t k = i; k < end; ++k) {
                const auto symbol = static_cast<uint8_t>(s_firstAsciiSymbol + ((text[k] | 0x20) - 'a'));
                add(previous, symbol);
                previous = symbol;
            }
            add(previous, s_edge);
            const int32_t best = *std::max_element(word.begin(), word.begin() + s_latinLanguages);
            for (size_t l = 0; l < s_latinLanguages; ++l)
                total[l] += otherLanguage(best - word[l]);
            words.borrowed += otherLanguage(std::numeric_limits<int32_t>::max());
            ++count;
        }
        i = end;
    }
    const int32_t top = *std::max_element(total.begin(), total.begin() + s_latinLanguages);
    for (size_t l = 0; l < s_latinLanguages; ++l)
        total[l] -= top;
    words.borrowed -= top;
    return words;
}

// What a run of `bytes` bytes of one character repeated costs: the same in any reading.
double decorationOf(size_t bytes)
{
    return s_oddSign + s_signAgain * static_cast<double>(bytes - 1);
}

}

size_t nextHighByte(std::string_view text, size_t from)
{
    size_t at = from;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof(word));
        if (word & 0x8080808080808080ull)
            break;
    }
    while (at < text.size() && static_cast<uint8_t>(text[at]) < 0x80)
        ++at;
    return at;
}

SingleByteProber::SingleByteProber(CodePage codePage)
    : m_codePage(codePage)
    , m_tables(&letterTables(codePage))
    , m_classes(&byteClasses(codePage))
    , m_latinFirst(latinFirstOf(codePage))
{
    const std::array<int32_t, 128>& chars = singleByteChars(codePage);
    for (size_t b = 0x80; b < 0x100; ++b)
        m_undefined[b] = chars[b - 0x80] < 0;
}

// The words that hold a byte beyond ASCII, by the pairs of letters of which one is beyond ASCII (the
// edge of a word against such a letter too) and by the case of their letters; the signs beyond
// ASCII by how common they are and where they stand. ASCII between them reads alike in every code
// page and is passed over, but for the letters of a word that holds a byte beyond ASCII.
double SingleByteProber::score(std::string_view text, const AsciiWords& ascii) const
{
    const std::array<ByteClass, 256>& classes = *m_classes;
    LanguageScores                    languages(*m_tables, m_latinFirst);
    double                            score = 0;

    const auto classAt  = [&](size_t i) -> const ByteClass& { return classes[static_cast<uint8_t>(text[i])]; };
    const auto letterAt = [&](size_t i) { return i < text.size() && classAt(i).kind == Kind::Letter; };

    // The word being read: the symbol of its last letter (or the edge before the first), whether that
    // letter's byte is beyond ASCII, whether any is, its letters so far; the case of its last letter
    // and its letters since an apostrophe, which may stand before a capital ("l'Été").
    uint8_t previous      = s_edge;
    bool    previousHigh  = false;
    bool    wordHigh      = false;
    size_t  letters       = 0;
    bool    previousUpper = false;
    size_t  caseLetters   = 0;
    bool    caseBroken    = false;
    // A word of ASCII letters against a sign that the other Latin code page reads as a letter has its
    // edge there read too, in a Latin code page ("£ysa", "ªablon"); in another script it is a borrowed
    // word, as its ASCII words are. The pairs of ASCII letters of a Latin word that holds a letter
    // beyond ASCII, or stands against such a sign, are read against the Latin languages' best.
    // `signBefore`: the word to come begins against such a sign; `wordAgainst`: the word being read
    // did.
    bool       signBefore  = false;
    bool       wordAgainst = false;
    const bool latinWords  = latin();
    const auto pairOf      = [&](uint8_t a, bool aHigh, uint8_t b, bool bHigh) {
        if (aHigh || bHigh)
            languages.addPair(a, b);
        else if (latinWords)
            languages.addAsciiPair(a, b);
    };
    const auto endWord = [&](bool againstHigh) {
        if (previous == s_edge)
            return;
        againstHigh = againstHigh && (wordHigh || latinWords);
        pairOf(previous, previousHigh, s_edge, againstHigh);
        languages.endWord(wordHigh || againstHigh || wordAgainst, wordHigh && letters == 1 ? previous : s_edge);
        if (wordHigh && caseBroken)
            score += s_caseBreak;
        previous = s_edge, previousHigh = wordHigh = previousUpper = caseBroken = wordAgainst = false;
        letters = caseLetters = 0;
    };

    for (size_t i = 0; i < text.size();) {
        // Between words, ASCII adds nothing until the word that holds or touches the next byte beyond
        // ASCII.
        if (previous == s_edge && static_cast<uint8_t>(text[i]) < 0x80 && !signBefore) {
            const size_t next = nextHighByte(text, i);
            if (next >= text.size())
                break;
            size_t start = next;
            while (start > i && (isAsciiLetter(text[start - 1]) || text[start - 1] == '\''))
                --start;
            if (start > i) {
                i = start;
                if (text[i] == '\'')
                    ++i;
            }
        }
        const auto       byte = static_cast<uint8_t>(text[i]);
        const ByteClass& c    = classes[byte];
        const bool       high = byte >= 0x80;

        // A run of one character beyond ASCII, of a sign, or of a letter standing alone: decoration.
        if (high && (c.kind == Kind::Sign || c.kind == Kind::Apostrophe || (c.kind == Kind::Letter && previous == s_edge))) {
            size_t end = i + 1;
            while (end < text.size() && static_cast<uint8_t>(text[end]) == byte)
                ++end;
            const bool alone = c.kind != Kind::Letter || !letterAt(end);
            if (alone
                && (end - i >= 2 || c.kind == Kind::Sign
                    || (c.kind == Kind::Apostrophe && !(previous != s_edge && letterAt(end))))) {
                const bool before = previous != s_edge, after = letterAt(end);
                endWord(c.twin);
                if (end - i >= 2)
                    score += decorationOf(end - i) + (c.kind == Kind::Letter ? s_letterAsDecoration : 0);
                else
                    score += c.common ? s_commonSign : s_oddSign;
                int against = 0;
                if (before && after)
                    against = (c.place & Inside) ? 0 : 1;
                else
                    against = (before && !(c.place & Back)) + (after && !(c.place & Front));
                score += against * s_signAgainstLetter;
                signBefore = after && latinWords && c.twin;
                i          = end;
                continue;
            }
        }

        if (c.kind == Kind::Letter) {
            // A letter written three times or more in a row ("Tschüüüs"): after the second, each
            // one more costs as much as a sign repeated does.
            if (high && letters >= 2 && static_cast<uint8_t>(text[i - 1]) == byte && static_cast<uint8_t>(text[i - 2]) == byte) {
                score += s_signAgain;
                ++i;
                continue;
            }
            pairOf(previous, previousHigh || signBefore, c.symbol, high);
            wordAgainst = wordAgainst || signBefore;
            signBefore  = false;
            if (caseLetters > 0 && ((c.upper && !previousUpper) || (!c.upper && previousUpper && caseLetters >= 2)))
                caseBroken = true;
            previous      = c.symbol;
            previousHigh  = high;
            wordHigh      = wordHigh || high;
            previousUpper = c.upper;
            ++letters, ++caseLetters;
            ++i;
            continue;
        }
        if (c.kind == Kind::Apostrophe && previous != s_edge && letterAt(i + 1)) {
            pairOf(previous, previousHigh, s_apostrophe, high);
            previous     = s_apostrophe;
            previousHigh = high;
            wordHigh     = wordHigh || high;
            caseLetters  = 0;
            ++i;
            continue;
        }
        // The end of a word: a space, an ASCII sign, a byte with no character.
        endWord(false);
        ++i;
    }
    endWord(false);
    if (latin())
        return score + languages.best(ascii.latin.data() + latinFirst());
    // A text in a language of the code page, its ASCII words borrowed; or one in Latin words, its
    // words of the code page borrowed.
    return score
        + std::max(languages.best(nullptr) + static_cast<double>(ascii.borrowed) / s_pairStep,
            languages.borrowed() + s_foreignCyrillicText);
}

Gb18030Prober::Gb18030Prober()
    : m_table(Gb18030Table::get())
{ }

namespace {

bool isIdeograph(int32_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0x20000 && c <= 0x3FFFF);
}

}

// The characters by their class; an ideograph against a Latin letter costs more; a run of one
// character other than an ideograph is decoration, as in any reading. Bytes that are no character are
// the bad characters' (see check) and separate what is around them.
double Gb18030Prober::score(std::string_view text, const AsciiWords& ascii) const
{
    size_t runs = 0; // runs of characters beyond ASCII that hold an ideograph: words of Chinese
    enum class Previous : uint8_t
    {
        Separator,
        Latin,
        Chinese, // an ideograph or a symbol
        Decoration,
    };
    double   score    = 0;
    Previous previous = Previous::Separator;
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<uint8_t>(text[at]);
        if (lead < 0x80) {
            // ASCII after ASCII or a sign: only the last byte before the next byte beyond ASCII
            // matters.
            if (previous != Previous::Chinese) {
                const size_t next = nextHighByte(text, at);
                if (next > at + 1)
                    at = next - 1;
            }
            const auto last  = static_cast<uint8_t>(text[at]);
            const bool latin = (last | 0x20) >= 'a' && (last | 0x20) <= 'z';
            if (latin && previous == Previous::Chinese)
                score += s_gbBesideLatin;
            previous = latin ? Previous::Latin : Previous::Separator;
            ++at;
            continue;
        }
        const Gb18030Table::Sequence sequence = m_table.at(text, at);
        if (sequence.length == 0) {
            if (sequence.cut)
                break;
            previous = Previous::Separator;
            ++at;
            continue;
        }
        const auto trail     = static_cast<uint8_t>(text[at + 1]);
        const bool ideograph = isIdeograph(sequence.c);
        if (!ideograph && !Gb18030Table::isPrivateUse(sequence.c)) {
            // A run of one character other than an ideograph: decoration.
            size_t end = at + sequence.length;
            while (
                end + sequence.length <= text.size() && text.compare(end, sequence.length, text.substr(at, sequence.length)) == 0)
                end += sequence.length;
            if (end - at > sequence.length) {
                score += decorationOf(end - at);
                previous = Previous::Decoration;
                at       = end;
                continue;
            }
        }
        if (previous == Previous::Latin)
            score += s_gbBesideLatin;
        if (ideograph && previous != Previous::Chinese)
            ++runs;
        if (sequence.length == 4)
            score += Gb18030Table::isPrivateUse(sequence.c) ? s_gbPrivateUse : s_gbFourBytes;
        else if (Gb18030Table::isPrivateUse(sequence.c))
            score += s_gbPrivateUse;
        else if (ideograph && trail >= 0xA1 && lead >= 0xB0 && lead <= 0xD7)
            score += s_gbCommon;
        else if (ideograph && trail >= 0xA1 && lead >= 0xD8 && lead <= 0xF7)
            score += s_gbRare;
        else if (!ideograph && trail >= 0xA1 && lead >= 0xA1 && lead <= 0xA9)
            score += s_gbSymbol;
        else
            score += s_gbExtension;
        previous = Previous::Chinese;
        at += sequence.length;
    }
    // A Chinese text, its ASCII words borrowed; or one in Latin words, its Chinese ones borrowed.
    return score
        + std::max(static_cast<double>(ascii.borrowed) / s_pairStep,
            static_cast<double>(runs) * std::log(s_otherLanguage) + s_foreignChineseText);
}

void Gb18030Prober::checkText(std::string_view text)
{
    for (size_t at = nextHighByte(text, 0); at < text.size(); at = nextHighByte(text, at)) {
        const Gb18030Table::Sequence sequence = m_table.at(text, at);
        if (sequence.length > 0) {
            at += sequence.length;
            continue;
        }
        ++m_bad;
        if (sequence.cut)
            return;
        ++at;
    }
}

void Gb18030Prober::check(std::string_view text, size_t at)
{
    if (at < m_next)
        return; // a byte of the sequence before
    const Gb18030Table::Sequence sequence = m_table.at(text, at);
    if (sequence.length > 0) {
        m_next = at + sequence.length;
        return;
    }
    ++m_bad;
    m_next = sequence.cut ? text.size() : at + 1;
}

Probers::Probers()
    : m_singles{
        SingleByteProber(CodePage::Windows1250), SingleByteProber(CodePage::Windows1251), SingleByteProber(CodePage::Windows1252)}
{ }

void Probers::sample(std::string_view text, std::array<double, s_count>& into)
{
    const AsciiWords            ascii = asciiWordScores(text);
    std::array<double, s_count> scores{};
    for (const SingleByteProber& prober : m_singles)
        scores[static_cast<size_t>(prober.codePage())] = prober.score(text, ascii);
    scores[static_cast<size_t>(CodePage::GB18030)] = m_gb18030.score(text, ascii);
    // Code pages that read the text alike score it alike: the best of them, as the text is the same
    // (a Polish map's English texts with "’" are as likely as an English map's).
    std::array<bool, 128> bytes{};
    for (size_t at = nextHighByte(text, 0); at < text.size(); at = nextHighByte(text, at + 1))
        bytes[static_cast<uint8_t>(text[at]) - 0x80] = true;
    for (size_t a = 0; a < m_singles.size(); ++a) {
        for (size_t b = a + 1; b < m_singles.size(); ++b) {
            const std::array<int32_t, 128>& first  = singleByteChars(m_singles[a].codePage());
            const std::array<int32_t, 128>& second = singleByteChars(m_singles[b].codePage());
            bool                            alike  = true;
            for (size_t i = 0; i < 128 && alike; ++i)
                alike = !bytes[i] || first[i] == second[i];
            if (alike)
                scores[a] = scores[b] = std::max(scores[a], scores[b]);
        }
    }
    for (size_t c = 0; c < s_count; ++c)
        into[c] += scores[c];
    check(text, s_all);
}

void Probers::check(std::string_view text, Set which)
{
    const bool gb18030 = which & bit(CodePage::GB18030);
    if (which == bit(CodePage::GB18030)) {
        m_gb18030.checkText(text);
        return;
    }
    // The single-byte code pages leave bytes undefined only from 0x80 to 0x9F.
    const auto checkSingle = [&](uint8_t byte) {
        if ((byte & 0xE0) != 0x80)
            return;
        for (SingleByteProber& prober : m_singles) {
            if ((which & bit(prober.codePage())) && prober.undefined(byte))
                prober.addBad(1);
        }
    };
    if (!gb18030) {
        // Eight bytes at a time: a byte whose top three bits are 100.
        constexpr uint64_t s_ones = 0x0101010101010101ull, s_highs = 0x8080808080808080ull, s_tops = 0xE0E0E0E0E0E0E0E0ull;
        size_t             at = 0;
        for (; at + 8 <= text.size(); at += 8) {
            uint64_t word;
            std::memcpy(&word, text.data() + at, sizeof(word));
            const uint64_t differ = (word & s_tops) ^ s_highs;
            if (((differ - s_ones) & ~differ & s_highs) == 0)
                continue;
            for (size_t i = 0; i < 8; ++i)
                checkSingle(static_cast<uint8_t>(text[at + i]));
        }
        for (; at < text.size(); ++at)
            checkSingle(static_cast<uint8_t>(text[at]));
        return;
    }
    m_gb18030.beginText();
    for (size_t at = nextHighByte(text, 0); at < text.size(); at = nextHighByte(text, at + 1)) {
        checkSingle(static_cast<uint8_t>(text[at]));
        m_gb18030.check(text, at);
    }
}

size_t Probers::bad(CodePage codePage) const
{
    return codePage == CodePage::GB18030 ? m_gb18030.bad() : m_singles[static_cast<size_t>(codePage)].bad();
}

double Probers::scoreIn(std::string_view text, CodePage codePage)
{
    const size_t before = bad(codePage);
    check(text, bit(codePage));
    const double bad = s_badCharacter * static_cast<double>(this->bad(codePage) - before);
    if (codePage == CodePage::GB18030)
        return m_gb18030.score(text, asciiWordScores(text)) + bad;
    return m_singles[static_cast<size_t>(codePage)].score(text, asciiWordScores(text)) + bad;
}

}
