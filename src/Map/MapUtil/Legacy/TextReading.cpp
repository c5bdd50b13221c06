#include "Legacy/TextReading.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <numeric>
#include <vector>

namespace Zarovia::TextReading {

namespace {

// A letter of a code page: the symbol its lower-case form is scored as, and whether it is a capital.
struct LetterSymbol {
    char32_t c;
    uint8_t  symbol;
    bool     upper;
};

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
// The same sign again right after itself: a line or a row of decoration, three times in ten.
constexpr double s_signAgain = -1.2;
// A sign other than an apostrophe between two letters ("S¤t"): words are seldom cut so.
constexpr double s_signInside = -4.0;
// A capital after a small letter inside a word: one word in a thousand.
constexpr double s_caseBreak = -6.9;
// A byte that no reading of the code page has (undefined, or a C1 control): a real text of the code
// page holds none, though a text cut or mended by hand might.
constexpr double s_badByte = -30;

// The score of a code page that cannot read the texts at all (a broken GB18030 sequence).
constexpr double s_ruledOut = -1e300;

// A word of a text is in the text's language but for this share of the words, which are names or
// borrowed from another language: so a word in another language costs about log(0.1), not its
// letters' worth.
constexpr double s_otherLanguage = 0.1;
// The ASCII words of a text at the most that say which Latin language it is in.
constexpr size_t s_asciiWordsPerText = 40;

// GB18030, a character by its class, against about 3,755 common ideographs (the first level of
// GB2312, most of a Chinese text), 3,008 rarer ones (the second level), the extension's (rarer
// still; less still with an ASCII second byte), the punctuation and full-width rows, the other
// symbol rows (kana, Greek, box drawing) and the four-byte characters.
constexpr double s_gbCommon      = -8.0;
constexpr double s_gbRare        = -11.0;
constexpr double s_gbExtension   = -14.0;
constexpr double s_gbAsciiTrail  = -1.0;
constexpr double s_gbPunctuation = -6.0;
constexpr double s_gbSymbol      = -11.0;
constexpr double s_gbFourBytes   = -16.0;
constexpr double s_gbBesideLatin = -2.0; // an ideograph against a Latin letter
constexpr double s_gbSameAgain   = -6.9; // one ideograph twice in a row: about one in a thousand

// How likely each code page is before its texts are read, as the maps of the collections are
// written: most in Windows-1252, then Windows-1251, Windows-1250 and GB18030.
constexpr double s_prior[4] = {-1.5, -1.0, 0.0, -3.0};

// Two code pages whose scores differ by less than this read the texts about as well: the choice is
// unsure and the runner-up is named.
constexpr double s_sureMargin = 3.0;

// The sample: after s_settleBytes bytes beyond ASCII, a lead of s_settledLead settles it; after
// s_sampleBytes such bytes, or s_sampleTotal bytes of any kind, it is settled whatever the lead.
// Each byte of the sample costs a scoring in each code page, so these bound the cost of a file of
// many texts or of one huge text.
constexpr size_t s_settleBytes = 128;
constexpr double s_settledLead = 16;
constexpr size_t s_sampleBytes = 2048;
constexpr size_t s_sampleTotal = 16 * 1024;

constexpr CodePage s_preference[] = {CodePage::Windows1252, CodePage::Windows1251, CodePage::Windows1250, CodePage::GB18030};

// The most languages of one code page.
constexpr size_t s_maxLanguages = 16;

// The letter tables of a single-byte code page, the languages of a pair side by side: how likely a
// pair is in each language, in steps of 1/s_pairStep nat, negative.
struct LetterTables {
    const LetterSymbol*  letters;
    size_t               letterCount;
    size_t               languages;
    size_t               symbols;
    std::vector<int16_t> pairs; // [symbol][symbol][language]

    const int16_t* pair(uint8_t a, uint8_t b) const { return &pairs[(a * symbols + b) * languages]; }
};

template<size_t L, size_t N, size_t S>
LetterTables lettersOf(const LetterSymbol (&letters)[N], const uint8_t (&pairs)[L][S][S])
{
    static_assert(L <= s_maxLanguages);
    LetterTables tables{letters, N, L, S, std::vector<int16_t>(L * S * S)};
    for (size_t l = 0; l < L; ++l)
        for (size_t a = 0; a < S; ++a)
            for (size_t b = 0; b < S; ++b)
                tables.pairs[(a * S + b) * L + l] = static_cast<int16_t>(-pairs[l][a][b]);
    return tables;
}

const LetterTables& letterTables(CodePage codePage)
{
    static const std::array<LetterTables, 3> s_tables = {
        lettersOf(s_lettersWindows1250, s_pairsWindows1250),
        lettersOf(s_lettersWindows1251, s_pairsWindows1251),
        lettersOf(s_lettersWindows1252, s_pairsWindows1252),
    };
    return s_tables[static_cast<size_t>(codePage)];
}

// What a word that a language reads k steps worse than the best does adds to it, in steps:
// log((1 - s_otherLanguage) exp(-k) + s_otherLanguage), the word in the language or borrowed from
// the best. Past the table it is log(s_otherLanguage).
const std::array<int32_t, 256>& otherLanguageSteps()
{
    static const std::array<int32_t, 256> s_steps = [] {
        std::array<int32_t, 256> steps{};
        for (size_t k = 0; k < steps.size(); ++k)
            steps[k] = static_cast<int32_t>(std::lround(
                s_pairStep * std::log((1 - s_otherLanguage) * std::exp(-static_cast<double>(k) / s_pairStep) + s_otherLanguage)));
        return steps;
    }();
    return s_steps;
}

int32_t otherLanguage(int32_t worse)
{
    const std::array<int32_t, 256>& steps = otherLanguageSteps();
    return steps[static_cast<size_t>(std::min<int32_t>(worse, static_cast<int32_t>(steps.size()) - 1))];
}

// The ASCII letters are the symbols 2 to 27 in every table.
static_assert(s_lettersWindows1250[0].c == U'A' && s_lettersWindows1250[0].symbol == 2);

enum class Kind : uint8_t
{
    Separator, // ASCII that is no letter, and what a reading has no character for
    Letter,
    Apostrophe, // a sign that stands inside words: ', `, ’, ´, ‘
    Sign,       // any other character beyond ASCII
};

struct ByteClass {
    Kind     kind   = Kind::Separator;
    uint8_t  symbol = 0;
    bool     upper  = false;
    bool     common = false; // a sign beyond ASCII that texts set beside words
    char32_t c      = 0;     // 0: the byte has no character
};

bool isCommonSign(char32_t c)
{
    static constexpr char32_t s_common[] = {U'«', U'»', U'“', U'”', U'„', U'‘', U'’', U'–', U'—', U'…', U'°', U'§', U'©', U'®',
        U'™', U'€', U'£', U'·', U'•', U'¿', U'¡', U'²', U'³', U'½', U'º', U'ª', U'±', 0xA0};
    return std::find(std::begin(s_common), std::end(s_common), c) != std::end(s_common);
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
            } else if (c == '\'' || c == '`' || c == 0x2019 || c == 0xB4 || c == 0x2018) {
                out.kind = Kind::Apostrophe;
            } else if (b >= 0x80) {
                out.kind = Kind::Sign;
            }
            out.common = b >= 0x80 && isCommonSign(out.c);
        }
    });
    return tables[index];
}

// The scores of one text in each language of a code page, word by word, in steps: a word of the
// language, or with s_otherLanguage one of the best of the others.
class LanguageScores {
public:
    explicit LanguageScores(const LetterTables& tables)
        : m_tables(tables)
    { }

    void addPair(uint8_t a, uint8_t b)
    {
        const int16_t* pair = m_tables.pair(a, b);
        for (size_t l = 0; l < m_tables.languages; ++l)
            m_word[l] += pair[l];
        m_inWord = true;
    }

    void endWord()
    {
        if (!m_inWord)
            return;
        const int32_t best = *std::max_element(m_word.begin(), m_word.begin() + static_cast<std::ptrdiff_t>(m_tables.languages));
        for (size_t l = 0; l < m_tables.languages; ++l) {
            m_text[l] += best + otherLanguage(best - m_word[l]);
            m_word[l] = 0;
        }
        m_inWord = false;
    }

    // The best language, with what each language's reading of the ASCII words adds; in nats.
    double best(const int32_t* ascii) const
    {
        int32_t best = std::numeric_limits<int32_t>::min();
        for (size_t l = 0; l < m_tables.languages; ++l)
            best = std::max(best, m_text[l] + (ascii ? ascii[l] : 0));
        return static_cast<double>(best) / s_pairStep;
    }

private:
    const LetterTables&                 m_tables;
    std::array<int32_t, s_maxLanguages> m_word{};
    std::array<int32_t, s_maxLanguages> m_text{};
    bool                                m_inWord = false;
};

// The first byte beyond ASCII from `from` on, eight bytes at a time; the size where there is none.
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

// The score of a text in a single-byte code page: its words that hold a byte beyond ASCII, its
// signs beyond ASCII. A pair of letters counts where one of them is beyond ASCII; so does the edge
// of a word against such a letter. `ascii` is what the ASCII words add to each language, or null.
double scoreSingleByte(std::string_view text, CodePage codePage, const int32_t* ascii)
{
    const LetterTables&               tables  = letterTables(codePage);
    const std::array<ByteClass, 256>& classes = byteClasses(codePage);
    LanguageScores                    languages(tables);
    double                            score = 0;

    const auto classAt       = [&](size_t i) -> const ByteClass& { return classes[static_cast<uint8_t>(text[i])]; };
    const auto letterAt      = [&](size_t i) { return i < text.size() && classAt(i).kind == Kind::Letter; };
    uint8_t    previous      = s_edge; // the symbol before: a letter, the apostrophe, or the edge
    bool       previousHigh  = false;  // whether its byte is beyond ASCII
    bool       previousLower = false;
    int        previousByte  = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        // Between words, ASCII adds nothing until the two bytes before the next byte beyond ASCII.
        if (previous == s_edge && static_cast<uint8_t>(text[i]) < 0x80) {
            const size_t next = nextHighByte(text, i);
            if (next >= text.size())
                break;
            if (next >= i + 4) {
                i            = next - 2;
                previousByte = -1;
            }
        }
        const auto       byte = static_cast<uint8_t>(text[i]);
        const ByteClass& c    = classes[byte];
        const bool       high = byte >= 0x80;
        // A character beyond ASCII alone between signs or spaces, once or repeated ("ß", "¥¥",
        // "=Þ"): decoration or an initial, which tells no language; any reading scores it alike.
        if (high && previous == s_edge && c.c != 0 && !c.common) {
            size_t after = i;
            while (after < text.size() && static_cast<uint8_t>(text[after]) == byte)
                ++after;
            const bool alone =
                !letterAt(after) && !(after < text.size() && classAt(after).kind == Kind::Apostrophe && letterAt(after + 1));
            if (alone) {
                score += previousByte == byte ? s_signAgain : s_oddSign;
                previousLower = false;
                previousByte  = byte;
                continue;
            }
        }
        if (c.kind == Kind::Letter) {
            if (previousHigh || high) {
                languages.addPair(previous, c.symbol);
                if (previousLower && c.upper && previous > s_apostrophe)
                    score += s_caseBreak;
            }
            previous      = c.symbol;
            previousHigh  = high;
            previousLower = !c.upper;
            previousByte  = byte;
            continue;
        }
        if (c.kind == Kind::Apostrophe && previous != s_edge && letterAt(i + 1)) {
            if (previousHigh || high)
                languages.addPair(previous, s_apostrophe);
            previous      = s_apostrophe;
            previousHigh  = high;
            previousLower = false;
            previousByte  = byte;
            continue;
        }
        // The end of a word, a sign, a space, a byte with no character.
        if (previous != s_edge) {
            if (previousHigh || (high && c.c != 0))
                languages.addPair(previous, s_edge);
            languages.endWord();
        }
        if (high && c.c != 0) {
            if (previousByte == byte) {
                score += s_signAgain;
            } else {
                score += c.common ? s_commonSign : s_oddSign;
                if (previous != s_edge && c.kind != Kind::Apostrophe && letterAt(i + 1))
                    score += s_signInside;
            }
        }
        previous      = s_edge;
        previousHigh  = false;
        previousLower = false;
        previousByte  = c.c != 0 ? byte : -1;
    }
    if (previous != s_edge && previousHigh)
        languages.addPair(previous, s_edge);
    languages.endWord();
    return score + languages.best(ascii);
}

// The Latin languages, those of Windows-1250 and then those of Windows-1252.
constexpr size_t s_latinLanguages = std::size(s_pairsWindows1250) + std::size(s_pairsWindows1252);

// What the ASCII words of a text add to each Latin language, in steps: the log-likelihood of its
// words in that language, each word in the language or with s_otherLanguage in the best for it,
// less that of the language that reads them best. Words that touch a byte beyond ASCII are not
// ASCII words.
std::array<int32_t, s_latinLanguages> asciiWordScores(std::string_view text)
{
    const LetterTables* const tables[2] = {&letterTables(CodePage::Windows1250), &letterTables(CodePage::Windows1252)};
    std::array<int32_t, s_latinLanguages> total{};
    const auto                            isAsciiLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    size_t                                words         = 0;
    for (size_t i = 0; i < text.size() && words < s_asciiWordsPerText; ++i) {
        if (!isAsciiLetter(text[i]))
            continue;
        size_t end = i;
        while (end < text.size() && isAsciiLetter(text[end]))
            ++end;
        const bool touched = (i > 0 && (static_cast<uint8_t>(text[i - 1]) >= 0x80 || text[i - 1] == '\''))
            || (end < text.size() && static_cast<uint8_t>(text[end]) >= 0x80);
        if (!touched) {
            std::array<int32_t, s_latinLanguages> word{};
            size_t                                first = 0;
            for (const LetterTables* t : tables) {
                const auto add = [&](uint8_t a, uint8_t b) {
                    const int16_t* pair = t->pair(a, b);
                    for (size_t l = 0; l < t->languages; ++l)
                        word[first + l] += pair[l];
                };
                uint8_t previous = s_edge;
                for (size_t k = i; k < end; ++k) {
                    const auto symbol = static_cast<uint8_t>(2 + ((text[k] | 0x20) - 'a'));
                    add(previous, symbol);
                    previous = symbol;
                }
                add(previous, s_edge);
                first += t->languages;
            }
            const int32_t best = *std::max_element(word.begin(), word.end());
            for (size_t l = 0; l < s_latinLanguages; ++l)
                total[l] += otherLanguage(best - word[l]);
            ++words;
        }
        i = end;
    }
    const int32_t top = *std::max_element(total.begin(), total.end());
    for (int32_t& t : total)
        t -= top;
    return total;
}

// A GB18030 character of two bytes by its place in the code: its score, or none where the place is
// undefined or user-defined.
std::optional<double> gbCharacter(uint8_t lead, uint8_t trail, bool& ideograph)
{
    ideograph = false;
    if (trail >= 0xA1 && trail <= 0xFE) {
        if (lead >= 0xB0 && lead <= 0xD7) {
            if (lead == 0xD7 && trail >= 0xFA)
                return std::nullopt;
            ideograph = true;
            return s_gbCommon;
        }
        if (lead >= 0xD8 && lead <= 0xF7) {
            ideograph = true;
            return s_gbRare;
        }
        if (lead == 0xA1 || lead == 0xA3)
            return s_gbPunctuation;
        if ((lead >= 0xAA && lead <= 0xAF) || lead >= 0xF8)
            return std::nullopt;
        return s_gbSymbol;
    }
    if (lead >= 0xA1 && lead <= 0xA7)
        return std::nullopt;
    if (lead == 0xA8 || lead == 0xA9)
        return s_gbSymbol;
    ideograph = true;
    return s_gbExtension + (trail < 0x80 ? s_gbAsciiTrail : 0);
}

// Whether four bytes of GB18030 (the second and fourth a digit) are a character: those of the Basic
// Multilingual Plane from 81 30 81 30 to 84 31 A4 39, those of the planes above from 90 30 81 30 to
// E3 32 9A 35.
bool gbFourByteExists(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4)
{
    if (b3 < 0x81 || b3 > 0xFE || b4 < 0x30 || b4 > 0x39)
        return false;
    const auto linear = [&](uint8_t first) {
        return (((static_cast<uint32_t>(b1 - first) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30));
    };
    if (b1 >= 0x81 && b1 <= 0x84)
        return linear(0x81) <= 39419;
    if (b1 >= 0x90 && b1 <= 0xE3)
        return linear(0x90) <= 0x10FFFF - 0x10000;
    return false;
}

// Which pairs of bytes are GB18030 characters of two bytes, a bit each, made once.
const std::array<uint64_t, 1024>& gbPairs()
{
    static const std::array<uint64_t, 1024> s_pairs = [] {
        std::array<uint64_t, 1024> pairs{};
        for (uint32_t l = 0x81; l <= 0xFE; ++l) {
            for (uint32_t t = 0x40; t <= 0xFE; ++t) {
                bool ideograph = false;
                if (t != 0x7F && gbCharacter(static_cast<uint8_t>(l), static_cast<uint8_t>(t), ideograph))
                    pairs[(l << 8 | t) >> 6] |= uint64_t(1) << (t & 63);
            }
        }
        return pairs;
    }();
    return s_pairs;
}

bool gbPairIsCharacter(const std::array<uint64_t, 1024>& pairs, uint8_t lead, uint8_t trail)
{
    const uint32_t pair = uint32_t(lead) << 8 | trail;
    return pairs[pair >> 6] >> (pair & 63) & 1;
}

// The length of the GB18030 sequence at `at`: 1 for ASCII, 2 or 4; 0 where the bytes are no
// character of the code (a cut sequence at the end of the text among them).
size_t gbSequence(std::string_view text, size_t at)
{
    const auto lead = static_cast<uint8_t>(text[at]);
    if (lead < 0x80)
        return 1;
    if (lead == 0x80 || lead == 0xFF || at + 1 >= text.size())
        return 0;
    const auto trail = static_cast<uint8_t>(text[at + 1]);
    if (trail >= 0x30 && trail <= 0x39) {
        if (at + 3 >= text.size())
            return 0;
        return gbFourByteExists(lead, trail, static_cast<uint8_t>(text[at + 2]), static_cast<uint8_t>(text[at + 3])) ? 4 : 0;
    }
    return gbPairIsCharacter(gbPairs(), lead, trail) ? 2 : 0;
}

// The score of a text in GB18030, whose sequences are checked already.
double scoreGb18030(std::string_view text)
{
    enum class Previous : uint8_t
    {
        Separator,
        Latin,
        Ideograph,
        Symbol,
    };
    double   score        = 0;
    Previous previous     = Previous::Separator;
    uint32_t previousChar = 0;
    for (size_t at = 0; at < text.size();) {
        const auto   lead   = static_cast<uint8_t>(text[at]);
        const size_t length = gbSequence(text, at);
        if (length == 1 && previous != Previous::Ideograph) {
            // ASCII after ASCII or a sign: only the last byte before the next byte beyond ASCII
            // matters.
            const size_t next = nextHighByte(text, at);
            if (next > at + 1)
                at = next - 1;
        }
        if (length == 1) {
            const auto last  = static_cast<uint8_t>(text[at]);
            const bool latin = (last | 0x20) >= 'a' && (last | 0x20) <= 'z';
            if (latin && previous == Previous::Ideograph)
                score += s_gbBesideLatin;
            previous     = latin ? Previous::Latin : Previous::Separator;
            previousChar = 0;
            ++at;
            continue;
        }
        if (length == 0) { // a sequence cut by the end of the text: the bytes checks count it
            previous     = Previous::Separator;
            previousChar = 0;
            ++at;
            continue;
        }
        if (length == 4) {
            score += s_gbFourBytes;
            previous     = Previous::Symbol;
            previousChar = 0;
            at += 4;
            continue;
        }
        const auto     trail     = static_cast<uint8_t>(text[at + 1]);
        const uint32_t character = uint32_t(lead) << 8 | trail;
        bool           ideograph = false;
        const double   weight    = *gbCharacter(lead, trail, ideograph);
        if (ideograph) {
            if (previous == Previous::Latin)
                score += s_gbBesideLatin;
            score += previousChar == character ? s_gbSameAgain : weight;
            previous = Previous::Ideograph;
        } else {
            score += previousChar == character ? s_signAgain : weight;
            previous = Previous::Symbol;
        }
        previousChar = character;
        at += 2;
    }
    return score;
}

// What one pass over a text finds, eight bytes at a time: whether it holds a byte beyond ASCII, and
// a byte from 0x80 to 0x9F (where the single-byte code pages leave bytes undefined): a byte whose
// top three bits are 100.
struct TextBytes {
    bool high       = false;
    bool from80To9F = false;
};

TextBytes scanBytes(std::string_view text)
{
    constexpr uint64_t s_ones = 0x0101010101010101ull, s_highs = 0x8080808080808080ull, s_tops = 0xE0E0E0E0E0E0E0E0ull;
    uint64_t           high = 0, from80To9F = 0;
    size_t             at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof(word));
        const uint64_t differ = (word & s_tops) ^ s_highs; // a zero byte where the top bits are 100
        high |= word;
        from80To9F |= (differ - s_ones) & ~differ;
    }
    TextBytes found{(high & s_highs) != 0, (from80To9F & s_highs) != 0};
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<uint8_t>(text[at]);
        found.high |= byte >= 0x80;
        found.from80To9F |= (byte & 0xE0) == 0x80;
    }
    return found;
}

// The bytes of the texts that each single-byte code page has no character for (all of them between
// 0x81 and 0x9D).
struct BadBytes {
    std::array<size_t, 3> counts{};

    // A text that holds a byte from 0x80 to 0x9F.
    void add(std::string_view text)
    {
        for (const CodePage codePage : {CodePage::Windows1250, CodePage::Windows1251, CodePage::Windows1252}) {
            const std::array<int32_t, 128>& chars = singleByteChars(codePage);
            for (const char c : text) {
                if (static_cast<uint8_t>(c) >= 0x80 && chars[static_cast<uint8_t>(c) - 0x80] < 0)
                    ++counts[static_cast<size_t>(codePage)];
            }
        }
    }

    double cost(CodePage codePage) const { return s_badByte * static_cast<double>(counts[static_cast<size_t>(codePage)]); }
};

// Whether texts are GB18030: every sequence whole and a character of the code, but that a text may
// end inside one (cut short), which costs a bad byte.
struct GbCheck {
    bool   valid = true;
    size_t cut   = 0;

    void add(std::string_view text)
    {
        const std::array<uint64_t, 1024>& pairs = gbPairs();
        for (size_t at = nextHighByte(text, 0); valid && at < text.size();) {
            const auto first = static_cast<uint8_t>(text[at]);
            if (first < 0x80) {
                at = nextHighByte(text, at + 1);
                continue;
            }
            if (at + 1 < text.size() && gbPairIsCharacter(pairs, first, static_cast<uint8_t>(text[at + 1]))) {
                at += 2;
                continue;
            }
            const size_t length = gbSequence(text, at);
            if (length == 0) {
                valid = at + 1 == text.size() && first != 0x80 && first != 0xFF;
                cut += valid ? 1 : 0;
                return;
            }
            at = nextHighByte(text, at + length);
        }
    }
};

// A key of a text's bytes that orders the sample, the same on every machine: its length and its
// first and last eight bytes, mixed.
uint64_t textKey(std::string_view text)
{
    const auto mix = [](uint64_t x) {
        x += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    };
    // The bytes in little-endian order on every machine.
    const auto load = [&](size_t at, size_t size) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + at, size);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word) >> (64 - 8 * size);
        return word;
    };
    const size_t   edge = std::min<size_t>(8, text.size());
    const uint64_t head = load(0, edge), tail = load(text.size() - edge, edge);
    return mix(mix(mix(text.size()) ^ head) ^ tail);
}

// Whether two single-byte code pages read every byte of `seen` (0x80 + index) alike.
bool readAlike(CodePage first, CodePage second, const std::array<bool, 128>& seen)
{
    const std::array<int32_t, 128>& a = singleByteChars(first);
    const std::array<int32_t, 128>& b = singleByteChars(second);
    for (size_t i = 0; i < 128; ++i) {
        if (seen[i] && a[i] != b[i])
            return false;
    }
    return true;
}

// The standing of the scores: the best and, of the others that read the bytes seen otherwise, the
// least it leads by and the best.
struct Standing {
    CodePage                best = CodePage::Windows1252;
    std::optional<CodePage> rival;
    double                  lead = 1e300;
};

Standing standingOf(const std::array<double, 4>& scores, const std::array<bool, 128>& seen)
{
    Standing   standing;
    const auto score = [&](CodePage c) { return scores[static_cast<size_t>(c)]; };
    for (const CodePage c : s_preference) {
        if (score(c) > score(standing.best))
            standing.best = c;
    }
    for (const CodePage c : s_preference) {
        if (c == standing.best || score(c) == s_ruledOut)
            continue;
        const bool singleBytes = c != CodePage::GB18030 && standing.best != CodePage::GB18030;
        if (singleBytes && readAlike(c, standing.best, seen))
            continue;
        standing.lead = std::min(standing.lead, score(standing.best) - score(c));
        if (!standing.rival || score(c) > score(*standing.rival))
            standing.rival = c;
    }
    return standing;
}

// The part of a text that the sample reads: at most `highLeft` bytes beyond ASCII and `left` bytes in
// all, cut after a byte below 0x30 (which no GB18030 sequence holds) or else after a whole sequence.
std::string_view sampleOf(std::string_view text, size_t highLeft, size_t left)
{
    size_t cut = std::min(text.size(), left), high = 0;
    for (size_t at = nextHighByte(text, 0); at < cut; at = nextHighByte(text, at + 1)) {
        if (++high > highLeft) {
            cut = at;
            break;
        }
    }
    if (cut == text.size())
        return text;
    // Back to a byte that ends every sequence, not far; else along the sequences from the start.
    for (size_t at = cut; at > 0 && cut - at < 256; --at) {
        if (static_cast<uint8_t>(text[at - 1]) < 0x30)
            return text.substr(0, at);
    }
    size_t whole = 0;
    while (whole < cut) {
        const size_t length = gbSequence(text, whole);
        whole += std::max<size_t>(length, 1);
    }
    return text.substr(0, std::min(whole, text.size()));
}

// The scores of each code page on a file's texts (the sample's, the byte checks' over all texts, the
// prior), and the bytes beyond ASCII of the sample.
struct Judgement {
    std::array<double, 4> scores;
    std::array<bool, 128> seen{};
    size_t                sampled = 0; // bytes scored
};

Judgement judge(const std::vector<std::string_view>& texts, const std::vector<bool>& from80To9F)
{
    BadBytes badBytes;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (from80To9F[i])
            badBytes.add(texts[i]);
    }

    // The sample, in the order of the texts' keys: a heap, as the sample is mostly settled after a
    // few texts.
    std::vector<std::pair<uint64_t, size_t>> order(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        order[i] = {textKey(texts[i]), i};
    const auto later = [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : texts[a.second] > texts[b.second];
    };
    std::make_heap(order.begin(), order.end(), later);

    Judgement              judgement;
    std::array<double, 4>& scores = judgement.scores;
    std::copy(std::begin(s_prior), std::end(s_prior), scores.begin());
    double& gb18030 = scores[static_cast<size_t>(CodePage::GB18030)];

    // A text scored in each code page. Where the two Latin code pages read its bytes alike, its ASCII
    // words say nothing of which it is in: a Polish map's English texts with "’" are as likely as an
    // English map's.
    size_t     high = 0, total = 0;
    const auto sample = [&](std::string_view text) {
        std::array<bool, 128> bytes{};
        for (size_t at = nextHighByte(text, 0); at < text.size(); at = nextHighByte(text, at + 1)) {
            bytes[static_cast<uint8_t>(text[at]) - 0x80] = true;
            ++high;
        }
        total += text.size();
        judgement.sampled += text.size();
        const bool                                  latinAlike = readAlike(CodePage::Windows1250, CodePage::Windows1252, bytes);
        const std::array<int32_t, s_latinLanguages> ascii      = asciiWordScores(latinAlike ? std::string_view() : text);
        scores[0] += scoreSingleByte(text, CodePage::Windows1250, ascii.data());
        scores[2] += scoreSingleByte(text, CodePage::Windows1252, ascii.data() + std::size(s_pairsWindows1250));
        scores[1] += scoreSingleByte(text, CodePage::Windows1251, nullptr);
        if (gb18030 != s_ruledOut) {
            GbCheck check;
            check.add(text);
            gb18030 = check.valid ? gb18030 + scoreGb18030(text) : s_ruledOut;
        }
        for (size_t i = 0; i < 128; ++i)
            judgement.seen[i] = judgement.seen[i] || bytes[i];
    };
    auto end = order.end();
    for (; end != order.begin(); --end) {
        std::pop_heap(order.begin(), end, later);
        sample(sampleOf(texts[(end - 1)->second], s_sampleBytes - high, s_sampleTotal - total));
        if (high >= s_sampleBytes || total >= s_sampleTotal)
            break;
        if (high >= s_settleBytes && standingOf(scores, judgement.seen).lead >= s_settledLead)
            break;
    }
    // The bytes beyond ASCII that the best and a code page that read the sample alike read otherwise:
    // the texts after the sample that hold one are read too, as many again at the most.
    const auto differing = [&] {
        std::array<bool, 128> differ{};
        const CodePage        best = standingOf(scores, judgement.seen).best;
        if (best == CodePage::GB18030)
            return differ;
        for (const CodePage c : {CodePage::Windows1250, CodePage::Windows1251, CodePage::Windows1252}) {
            if (c == best || !readAlike(c, best, judgement.seen))
                continue;
            for (size_t i = 0; i < 128; ++i)
                differ[i] = differ[i] || singleByteChars(c)[i] != singleByteChars(best)[i];
        }
        return differ;
    };
    std::array<bool, 128> differ = differing();
    size_t                more   = 0;
    for (; end != order.begin() && end - order.begin() > 1 && more < s_sampleBytes; --end) {
        if (std::none_of(differ.begin(), differ.end(), [](bool b) { return b; }))
            break;
        std::pop_heap(order.begin(), end - 1, later);
        const std::string_view text  = texts[(end - 2)->second];
        bool                   holds = false;
        for (size_t at = nextHighByte(text, 0); !holds && at < text.size(); at = nextHighByte(text, at + 1))
            holds = differ[static_cast<uint8_t>(text[at]) - 0x80];
        if (!holds)
            continue;
        const size_t before = high;
        sample(sampleOf(text, s_sampleBytes - more, s_sampleTotal));
        more += high - before;
        differ = differing();
    }

    // The checks of every text. GB18030 is checked where it is chosen or about as good as the chosen:
    // elsewhere a text that is not GB18030 changes nothing.
    for (const CodePage c : {CodePage::Windows1250, CodePage::Windows1251, CodePage::Windows1252})
        scores[static_cast<size_t>(c)] += badBytes.cost(c);
    const double best = *std::max_element(scores.begin(), scores.begin() + 3);
    if (gb18030 != s_ruledOut && gb18030 > best - s_sureMargin) {
        GbCheck check;
        for (const std::string_view text : texts)
            check.add(text);
        gb18030 = check.valid ? gb18030 + s_badByte * static_cast<double>(check.cut) : s_ruledOut;
    }
    return judgement;
}

}

// Whether a text that is UTF-8 in a document of raw texts is raw too: its bytes read at least as
// well in the document's code page as its characters do, which legacy bytes seldom happen to make.
bool readsAsRaw(std::string_view text, CodePage codePage)
{
    const auto score = [&](std::string_view bytes) {
        if (codePage == CodePage::GB18030) {
            GbCheck check;
            check.add(bytes);
            return check.valid && check.cut == 0 ? scoreGb18030(bytes) : s_ruledOut;
        }
        BadBytes checks;
        if (scanBytes(bytes).from80To9F)
            checks.add(bytes);
        const bool     latin = codePage != CodePage::Windows1251;
        const auto     ascii = asciiWordScores(bytes);
        const int32_t* own   = codePage == CodePage::Windows1250 ? ascii.data() : ascii.data() + std::size(s_pairsWindows1250);
        return scoreSingleByte(bytes, codePage, latin ? own : nullptr) + checks.cost(codePage);
    };
    std::string encoded;
    try {
        encoded = encodeLegacyText(text, codePage);
    } catch (const std::runtime_error&) {
        return true; // characters the code page has not: not a text of the document
    }
    if (decodeLegacyBytes(encoded, codePage) != text)
        return true;
    size_t characters = 0;
    for (size_t at = 0; at < text.size();) {
        if (nextUtf8Char(text, at) >= 0x80)
            ++characters;
    }
    return score(text) >= score(encoded) + static_cast<double>(characters);
}


bool CodePageGuesser::add(std::string_view text)
{
    const TextBytes bytes = scanBytes(text);
    if (bytes.high) {
        m_texts.push_back(text);
        m_from80To9F.push_back(bytes.from80To9F);
    }
    return bytes.high;
}

CodePageGuess CodePageGuesser::guess() const
{
    if (m_texts.empty())
        return {};
    const Judgement judgement = judge(m_texts, m_from80To9F);
    m_sampledBytes            = judgement.sampled;
    const Standing standing   = standingOf(judgement.scores, judgement.seen);
    const auto     score      = [&](CodePage c) { return judgement.scores[static_cast<size_t>(c)]; };
    const bool     sure       = !standing.rival || score(standing.best) - score(*standing.rival) >= s_sureMargin;
    return {standing.best, sure ? std::nullopt : standing.rival};
}

}

namespace Zarovia {

namespace {

std::vector<std::string*> stringsOf(const std::vector<LegacyText*>& texts)
{
    return std::vector<std::string*>(texts.begin(), texts.end());
}

}

CodePageGuess guessCodePage(const std::vector<std::string*>& texts)
{
    TextReading::CodePageGuesser guesser;
    for (const std::string* text : texts)
        guesser.add(*text);
    return guesser.guess();
}


CodePageGuess guessCodePage(const std::vector<LegacyText*>& texts)
{
    return guessCodePage(stringsOf(texts));
}

CodePageGuess decodeLegacyTexts(const std::vector<LegacyText*>& texts, std::optional<CodePage> chosen)
{
    std::vector<std::string*>    raw;
    TextReading::CodePageGuesser guesser;
    for (LegacyText* text : texts) {
        if (chosen ? !isAsciiText(*text) : guesser.add(*text))
            raw.push_back(text);
    }
    const CodePageGuess guess = chosen ? CodePageGuess{*chosen, std::nullopt} : guesser.guess();
    for (std::string* text : raw)
        *text = decodeLegacyBytes(*text, guess.codePage);
    return guess;
}

CodePageGuess decodeRawJsonTexts(const std::vector<std::string*>& texts, std::optional<CodePage> recorded)
{
    std::vector<std::string*> raw, either;
    for (std::string* text : texts) {
        if (isAsciiText(*text))
            continue;
        (isUtf8Text(*text) ? either : raw).push_back(text);
    }
    CodePageGuess guess{recorded.value_or(CodePage::Windows1252), std::nullopt};
    // A document whose texts are all UTF-8 is of a version that writes UTF-8: it keeps them.
    if (raw.empty())
        return guess;
    if (!recorded)
        guess = guessCodePage(raw);
    // Raw bytes may be UTF-8 by chance: such a text among raw ones is raw too where its bytes read at
    // least as well in the document's code page.
    for (std::string* text : either) {
        if (TextReading::readsAsRaw(*text, guess.codePage))
            raw.push_back(text);
    }
    for (std::string* text : raw)
        *text = decodeLegacyBytes(*text, guess.codePage);
    return guess;
}

CodePageGuess decodeRawJsonTexts(const std::vector<LegacyText*>& texts, std::optional<CodePage> recorded)
{
    return decodeRawJsonTexts(stringsOf(texts), recorded);
}

std::string unsureCodePageNote(const CodePageGuess& guess)
{
    if (!guess.rival)
        return {};
    return "The texts read about as well in " + std::string(codePageName(*guess.rival)) + " as in "
        + std::string(codePageName(guess.codePage)) + ": " + std::string(codePageName(guess.codePage))
        + " was taken; --code-page names another";
}

}
