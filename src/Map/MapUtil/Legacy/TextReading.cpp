#include "Legacy/TextReading.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <mutex>
#include <vector>

namespace Zarovia::TextReading {

namespace {

enum class Kind : uint8_t
{
    Separator, // ASCII that is no letter: spaces, digits, punctuation, controls
    AsciiLetter,
    Letter,      // any other letter
    Ideograph,   // Chinese characters, kana and hangul
    Punctuation, // the punctuation of Chinese text
    Symbol,      // a sign that texts set beside words: quotes, degrees, currencies, dashes
    OddSign,     // any other sign, which a word hardly touches
    Apostrophe,  // a sign that stands inside words
    Rare,        // a character that a text of the code page's languages hardly holds
    Bad,         // undefined, a C1 control, a broken sequence
};

enum Script : uint8_t
{
    Latin    = 1,
    Cyrillic = 2,
    Greek    = 4,
    Other    = 8,
};

// The languages of the code pages, as the letters they write.
enum Language : uint32_t
{
    FR            = 1u << 0,  // French
    DE            = 1u << 1,  // German
    ES            = 1u << 2,  // Spanish
    PT            = 1u << 3,  // Portuguese
    IT            = 1u << 4,  // Italian
    SV            = 1u << 5,  // Swedish
    DA            = 1u << 6,  // Danish and Norwegian
    FI            = 1u << 7,  // Finnish
    NL            = 1u << 8,  // Dutch
    IS            = 1u << 9,  // Icelandic
    CA            = 1u << 10, // Catalan
    PL            = 1u << 11, // Polish
    CS            = 1u << 12, // Czech
    SK            = 1u << 13, // Slovak
    HU            = 1u << 14, // Hungarian
    SL            = 1u << 15, // Slovenian
    HR            = 1u << 16, // Croatian, Bosnian, Serbian in Latin letters
    RO            = 1u << 17, // Romanian
    RU            = 1u << 18, // Russian
    UK            = 1u << 19, // Ukrainian
    BE            = 1u << 20, // Belarusian
    BG            = 1u << 21, // Bulgarian
    SR            = 1u << 22, // Serbian
    MK            = 1u << 23, // Macedonian
    EL            = 1u << 24, // Greek
    OtherLanguage = 1u << 25,
};

// A Latin letter beyond ASCII: how common it is in the texts of each single-byte Latin code page's
// languages (0: the code page has it, no language of it writes it), which of them write it, and
// whether it stands alone as a word ("è", "à", "ö", "ő").
struct LatinLetter {
    char32_t lower, upper;
    float    w1252;
    uint32_t l1252;
    float    w1250;
    uint32_t l1250;
    bool     alone1252 = false, alone1250 = false;
};

// clang-format off
constexpr LatinLetter s_latin[] = {
    {U'à', U'À', 1.0f, FR | IT | PT | CA, 0, 0, true},
    {U'á', U'Á', 0.8f, ES | PT | IS | NL, 1.0f, CS | SK | HU},
    {U'â', U'Â', 0.6f, FR | PT, 0.3f, RO},
    {U'ã', U'Ã', 0.6f, PT, 0, 0},
    {U'ä', U'Ä', 1.0f, DE | SV | FI, 1.0f, DE | SK},
    {U'å', U'Å', 1.0f, SV | DA | FI, 0, 0, true},
    {U'æ', U'Æ', 0.6f, DA | IS | FR, 0, 0},
    {U'ç', U'Ç', 1.0f, FR | PT | CA, 0.1f, 0},
    {U'è', U'È', 1.0f, FR | IT | CA, 0, 0, true},
    {U'é', U'É', 1.0f, FR | ES | PT | IT | SV | NL | IS | CA | DA, 1.0f, CS | SK | HU, true},
    {U'ê', U'Ê', 0.8f, FR | PT, 0, 0},
    {U'ë', U'Ë', 0.5f, FR | NL, 0.1f, 0},
    {U'ì', U'Ì', 0.5f, IT, 0, 0},
    {U'í', U'Í', 0.8f, ES | PT | IS | IT | CA, 1.0f, CS | SK | HU},
    {U'î', U'Î', 0.5f, FR | IT, 0.4f, RO},
    {U'ï', U'Ï', 0.4f, FR | NL | CA, 0, 0},
    {U'ð', U'Ð', 0.2f, IS, 0, 0},
    {U'ñ', U'Ñ', 1.0f, ES, 0, 0},
    {U'ò', U'Ò', 0.6f, IT | CA, 0, 0, true},
    {U'ó', U'Ó', 0.8f, ES | PT | IS | CA | IT, 1.0f, PL | CS | SK | HU, true},
    {U'ô', U'Ô', 0.6f, FR | PT, 0.3f, SK},
    {U'õ', U'Õ', 0.5f, PT, 0, 0},
    {U'ö', U'Ö', 1.0f, DE | SV | FI | IS, 1.0f, HU | DE, true},
    {U'ø', U'Ø', 1.0f, DA, 0, 0},
    {U'ù', U'Ù', 0.8f, FR | IT, 0, 0},
    {U'ú', U'Ú', 0.8f, ES | PT | IS | CA | IT, 0.8f, CS | SK | HU},
    {U'û', U'Û', 0.4f, FR, 0, 0},
    {U'ü', U'Ü', 1.0f, DE | ES | FR | CA | NL, 1.0f, HU | DE},
    {U'ý', U'Ý', 0.2f, IS, 1.0f, CS | SK},
    {U'þ', U'Þ', 0.2f, IS, 0, 0},
    {U'ß', 0, 1.0f, DE, 1.0f, DE},
    {U'ÿ', U'Ÿ', 0.1f, FR, 0, 0},
    {U'ă', U'Ă', 0, 0, 0.5f, RO},
    {U'ą', U'Ą', 0, 0, 1.0f, PL},
    {U'ć', U'Ć', 0, 0, 1.0f, PL | HR},
    {U'č', U'Č', 0, 0, 1.0f, CS | SK | SL | HR},
    {U'ď', U'Ď', 0, 0, 0.4f, CS | SK},
    {U'đ', U'Đ', 0, 0, 0.8f, HR},
    {U'ę', U'Ę', 0, 0, 1.0f, PL},
    {U'ě', U'Ě', 0, 0, 1.0f, CS},
    {U'ĺ', U'Ĺ', 0, 0, 0.1f, SK},
    {U'ľ', U'Ľ', 0, 0, 0.4f, SK},
    {U'ł', U'Ł', 0, 0, 1.0f, PL},
    {U'ń', U'Ń', 0, 0, 0.8f, PL},
    {U'ň', U'Ň', 0, 0, 0.4f, CS | SK},
    {U'ő', U'Ő', 0, 0, 1.0f, HU, false, true},
    {U'œ', U'Œ', 1.0f, FR, 0, 0},
    {U'ŕ', U'Ŕ', 0, 0, 0.1f, SK},
    {U'ř', U'Ř', 0, 0, 1.0f, CS},
    {U'ś', U'Ś', 0, 0, 0.8f, PL},
    {U'ş', U'Ş', 0, 0, 0.8f, RO},
    {U'š', U'Š', 0.1f, FI, 1.0f, CS | SK | SL | HR},
    {U'ţ', U'Ţ', 0, 0, 0.8f, RO},
    {U'ť', U'Ť', 0, 0, 0.4f, CS | SK},
    {U'ů', U'Ů', 0, 0, 0.8f, CS},
    {U'ű', U'Ű', 0, 0, 1.0f, HU},
    {U'ź', U'Ź', 0, 0, 0.5f, PL},
    {U'ż', U'Ż', 0, 0, 0.8f, PL},
    {U'ž', U'Ž', 0.1f, FI, 1.0f, CS | SK | SL | HR},
};

constexpr uint32_t s_ru = RU | UK | BE | BG, s_common = s_ru | SR | MK;

// The Cyrillic letters of Windows-1251: how common each is, which languages write it, and whether it
// stands alone as a word.
struct CyrillicLetter {
    char32_t lower, upper;
    float    weight;
    uint32_t languages;
    bool     alone = false;
};

constexpr CyrillicLetter s_cyrillic[] = {
    {U'а', U'А', 1.0f, s_common, true}, {U'б', U'Б', 1.0f, s_common}, {U'в', U'В', 1.0f, s_common, true},
    {U'г', U'Г', 1.0f, s_common}, {U'д', U'Д', 1.0f, s_common}, {U'е', U'Е', 1.0f, s_common, true},
    {U'ж', U'Ж', 1.0f, s_common}, {U'з', U'З', 1.0f, s_common}, {U'и', U'И', 1.0f, RU | UK | BG | SR | MK, true},
    {U'й', U'Й', 1.0f, RU | UK | BE | BG, true}, {U'к', U'К', 1.0f, s_common, true}, {U'л', U'Л', 1.0f, s_common},
    {U'м', U'М', 1.0f, s_common}, {U'н', U'Н', 1.0f, s_common}, {U'о', U'О', 1.0f, s_common, true},
    {U'п', U'П', 1.0f, s_common}, {U'р', U'Р', 1.0f, s_common}, {U'с', U'С', 1.0f, s_common, true},
    {U'т', U'Т', 1.0f, s_common}, {U'у', U'У', 1.0f, s_common, true}, {U'ф', U'Ф', 1.0f, s_common},
    {U'х', U'Х', 1.0f, s_common}, {U'ц', U'Ц', 1.0f, s_common}, {U'ч', U'Ч', 1.0f, s_common},
    {U'ш', U'Ш', 1.0f, s_common}, {U'щ', U'Щ', 0.8f, RU | UK | BG}, {U'ъ', U'Ъ', 0.6f, RU | BG},
    {U'ы', U'Ы', 1.0f, RU | BE}, {U'ь', U'Ь', 1.0f, s_ru}, {U'э', U'Э', 0.8f, RU | BE},
    {U'ю', U'Ю', 1.0f, s_ru}, {U'я', U'Я', 1.0f, s_ru, true}, {U'ё', U'Ё', 0.6f, RU | BE},
    {U'ђ', U'Ђ', 0.3f, SR}, {U'ѓ', U'Ѓ', 0.2f, MK}, {U'є', U'Є', 0.6f, UK}, {U'ѕ', U'Ѕ', 0.2f, MK},
    {U'і', U'І', 0.8f, UK | BE, true}, {U'ї', U'Ї', 0.6f, UK}, {U'ј', U'Ј', 0.4f, SR | MK},
    {U'љ', U'Љ', 0.4f, SR | MK}, {U'њ', U'Њ', 0.4f, SR | MK}, {U'ћ', U'Ћ', 0.3f, SR}, {U'ќ', U'Ќ', 0.2f, MK},
    {U'ў', U'Ў', 0.5f, BE, true}, {U'џ', U'Џ', 0.3f, SR | MK}, {U'ґ', U'Ґ', 0.5f, UK},
};
// clang-format on

struct Glyph {
    Kind     kind      = Kind::Separator;
    bool     upper     = false;
    bool     alone     = false;
    uint8_t  script    = 0;
    float    weight    = 0;
    uint32_t languages = 0;
    uint32_t id        = 0; // the lower-case letter, or the ideograph
};

constexpr char32_t s_oe = U'œ';

Glyph letter(Kind kind, uint8_t script, bool upper, char32_t lower, float weight, uint32_t languages, bool alone)
{
    return {kind, upper, alone, script, weight, languages, static_cast<uint32_t>(lower)};
}

// What a character is in a reading.
Glyph classify(char32_t c, Reading reading)
{
    if (c < 0x80) {
        const bool upper = c >= 'A' && c <= 'Z';
        if (upper || (c >= 'a' && c <= 'z'))
            return letter(Kind::AsciiLetter, Latin, upper, upper ? c + 32 : c, 0, ~0u, false);
        return {};
    }
    if ((c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xD800 && c <= 0xDFFF))
        return {Kind::Bad};
    if (c == 0xA0 || c == 0x3000)
        return {};
    if (c == U'’')
        return {Kind::Apostrophe};
    // The row of each letter of the tables, by character (all are below U+0500): 1 + the Latin row,
    // or -1 - the Cyrillic row.
    static const std::array<int8_t, 0x500> s_rows = [] {
        std::array<int8_t, 0x500> rows{};
        for (size_t i = 0; i < std::size(s_latin); ++i) {
            rows[s_latin[i].lower] = static_cast<int8_t>(1 + i);
            if (s_latin[i].upper)
                rows[s_latin[i].upper] = static_cast<int8_t>(1 + i);
        }
        for (size_t i = 0; i < std::size(s_cyrillic); ++i)
            rows[s_cyrillic[i].lower] = rows[s_cyrillic[i].upper] = static_cast<int8_t>(-1 - static_cast<int>(i));
        return rows;
    }();
    const int row = c < s_rows.size() ? s_rows[c] : 0;
    if (row > 0) {
        const LatinLetter& l     = s_latin[row - 1];
        const bool         upper = c == l.upper;
        // A letter both Latin code pages have is the same byte in both: it tells them apart only by
        // the languages that write it.
        const bool  both   = (l.w1252 > 0 || l.l1252 != 0) && (l.w1250 > 0 || l.l1250 != 0);
        const float shared = std::max(l.w1252, l.w1250);
        switch (reading) {
            case Reading::Windows1252:
                return letter(Kind::Letter, Latin, upper, l.lower, both ? shared : l.w1252, l.l1252, l.alone1252);
            case Reading::Windows1250:
                return letter(Kind::Letter, Latin, upper, l.lower, both ? shared : l.w1250, l.l1250, l.alone1250);
            default:
                return letter(Kind::Letter, Latin, upper, l.lower, std::max(l.w1252, l.w1250), l.l1252 | l.l1250,
                    l.alone1252 || l.alone1250);
        }
    }
    if (row < 0) {
        const CyrillicLetter& l = s_cyrillic[-1 - row];
        return letter(Kind::Letter, Cyrillic, c == l.upper, l.lower, l.weight, l.languages, l.alone);
    }
    // Letters no language of ours writes.
    if ((c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x400 && c <= 0x4FF))
        return letter(Kind::Letter, c < 0x400 ? Latin : Cyrillic, false, c, 0, 0, false);
    if (c >= 0x386 && c <= 0x3CE && c != 0x387) {
        const bool upper = c <= 0x3AB;
        return letter(Kind::Letter, Greek, upper, c, 0.5f, EL, false);
    }
    if (c >= 0x5D0 && c <= 0x5EA)
        return letter(Kind::Letter, Other, false, c, 0.2f, OtherLanguage, false);
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF))
        return {Kind::Ideograph, false, false, 0, 2.0f, 0, static_cast<uint32_t>(c)};
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7A3))
        return {Kind::Ideograph, false, false, 0, 0.6f, 0, static_cast<uint32_t>(c)};
    if ((c >= 0x3001 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF65))
        return {Kind::Punctuation};
    if (c >= 0x370 && c <= 0x1FFF)
        return {Kind::Rare};
    static constexpr char32_t s_besideWords[] = {U'«', U'»', U'“', U'”', U'‘', U'„', U'‚', U'¡', U'¿', U'°', U'²', U'³', U'€',
        U'£', U'¥', U'¢', U'§', U'©', U'®', U'™', U'…', U'–', U'—', U'·', U'•', U'‰', U'№', U'‹', U'›'};
    if (std::find(std::begin(s_besideWords), std::end(s_besideWords), c) != std::end(s_besideWords))
        return {Kind::Symbol};
    return {Kind::OddSign};
}

// The glyph of each byte of a single-byte code page, made once.
const std::array<Glyph, 256>& byteGlyphs(CodePage codePage)
{
    static std::array<std::array<Glyph, 256>, 3> tables;
    static std::once_flag                        once[3];
    const size_t                                 index = static_cast<size_t>(codePage);
    std::call_once(once[index], [&] {
        static const std::array<Glyph, 128> s_ascii = [] {
            std::array<Glyph, 128> ascii;
            for (size_t b = 0; b < ascii.size(); ++b)
                ascii[b] = classify(static_cast<char32_t>(b), Reading::Windows1252);
            return ascii;
        }();
        const std::array<int32_t, 128>& chars = singleByteChars(codePage);
        std::copy(s_ascii.begin(), s_ascii.end(), tables[index].begin());
        for (size_t b = 0; b < chars.size(); ++b)
            tables[index][0x80 + b] =
                chars[b] < 0 ? Glyph{Kind::Bad} : classify(static_cast<char32_t>(chars[b]), readingOf(codePage));
    });
    return tables[index];
}

// A GB18030 character of two bytes by its place in the code: the common ideographs of the first
// level, the rarer of the second, the extension's, which Chinese texts hardly use (less still with
// an ASCII second byte), the punctuation rows, the user-defined areas (undefined).
Glyph gbGlyph(uint8_t lead, uint8_t trail)
{
    const uint32_t id     = uint32_t(lead) << 8 | trail;
    const bool     gb2312 = trail >= 0xA1 && trail <= 0xFE;
    if (gb2312) {
        if (lead >= 0xB0 && lead <= 0xD7)
            return lead == 0xD7 && trail >= 0xFA ? Glyph{Kind::Bad} : Glyph{Kind::Ideograph, false, false, 0, 2.0f, 0, id};
        if (lead >= 0xD8 && lead <= 0xF7)
            return {Kind::Ideograph, false, false, 0, 1.0f, 0, id};
        if (lead == 0xA1)
            return trail == 0xA1 ? Glyph{} : trail == 0xAF ? Glyph{Kind::Apostrophe} : Glyph{Kind::Punctuation};
        if (lead == 0xA3)
            return (trail >= 0xB0 && trail <= 0xB9) || (trail >= 0xC1 && trail <= 0xDA) || (trail >= 0xE1 && trail <= 0xFA)
                ? Glyph{Kind::Symbol}
                : Glyph{Kind::Punctuation};
        if ((lead >= 0xAA && lead <= 0xAF) || lead >= 0xF8)
            return {Kind::Bad};
        return {Kind::Rare};
    }
    if (lead >= 0xA1 && lead <= 0xA7)
        return {Kind::Bad};
    if (lead == 0xA8 || lead == 0xA9)
        return {Kind::Rare};
    return {Kind::Ideograph, false, false, 0, trail >= 0x80 ? -0.3f : -0.5f, 0, id};
}

// The score of a stream of glyphs, word by word.
class Words {
public:
    explicit Words(double& score)
        : m_score(score)
    { }

    void feed(const Glyph& g)
    {
        switch (g.kind) {
            case Kind::AsciiLetter:
            case Kind::Letter:
                if (m_previous == Kind::Ideograph)
                    m_score -= 1;
                if (m_previous == Kind::OddSign)
                    m_score -= 0.5;
                addLetter(g);
                break;
            case Kind::Apostrophe: break;
            case Kind::Symbol:
            case Kind::OddSign:
            case Kind::Punctuation:
            case Kind::Rare:
                if (g.kind == Kind::OddSign && (m_previous == Kind::AsciiLetter || m_previous == Kind::Letter))
                    m_score -= 0.5;
                if (m_letters > 0)
                    ++m_pendingSigns;
                if (g.kind == Kind::Rare)
                    m_score -= 0.5;
                if (g.kind == Kind::Punctuation && m_previous == Kind::Ideograph)
                    m_score += 0.3;
                break;
            case Kind::Ideograph:
                if (m_previous == Kind::AsciiLetter || m_previous == Kind::Letter)
                    m_score -= 1;
                if (m_previous == Kind::Punctuation)
                    m_score += 0.3;
                endWord();
                if (m_run > 0 && g.id == m_runId) {
                    ++m_run;
                    m_runWeight += g.weight;
                } else {
                    endRun();
                    m_runId     = g.id;
                    m_run       = 1;
                    m_runWeight = g.weight;
                }
                break;
            case Kind::Bad:
                endWord();
                m_score -= 3;
                break;
            case Kind::Separator: endWord(); break;
        }
        if (g.kind != Kind::Ideograph)
            endRun();
        m_previous = g.kind;
    }

    // The end of a text, which is written in one language: words that no one language of the code
    // page writes together count half, as do Cyrillic words in a text that is mostly ASCII words.
    void end()
    {
        endWord();
        endRun();
        m_previous = Kind::Separator;
        if (m_textWords >= 2 && m_textLanguages == 0)
            m_score -= m_textWeight / 2;
        if (m_cyrillicLetters * 2 < m_asciiLetters)
            m_score -= m_cyrillicWeight / 2;
    }

private:
    void addLetter(const Glyph& g)
    {
        if (m_letters > 0 && m_pendingSigns > 0)
            m_signsInside += m_pendingSigns;
        m_pendingSigns = 0;
        if (m_letters == 0)
            m_firstAlone = g.alone;
        ++m_letters;
        m_scripts |= g.script;
        if (g.kind == Kind::Letter) {
            ++m_nonAscii;
            m_weight += g.weight;
            m_languages &= g.languages;
        }
        if (m_previousLower && g.upper)
            m_caseBreak = true;
        m_allUpper = (m_letters == 1 || m_allUpper) && g.upper;
        // French writes "œ" before "u" and "i" ("cœur", "œil").
        if (m_lastLetter == s_oe && g.id != 'u' && g.id != 'i')
            m_oeBreak = true;
        m_previousLower = !g.upper;
        m_lastLetter    = g.id;
    }

    void endWord()
    {
        if (m_letters > 0 && (m_nonAscii > 0 || m_signsInside > 0)) {
            bool plausible = std::has_single_bit(m_scripts) && !m_caseBreak && !m_oeBreak && m_signsInside == 0
                && (m_nonAscii == 0 || m_languages != 0);
            if (m_letters == 1 && !m_firstAlone)
                plausible = false;
            if (m_scripts == Latin && m_letters >= 2 && m_nonAscii == m_letters)
                plausible = false;
            // Capitals all through are rarer than words in small letters: a short text of ideographs
            // read as Cyrillic gives such words.
            const double weight = m_scripts == Cyrillic && m_allUpper && m_letters >= 2 ? m_weight / 2 : m_weight;
            m_score += plausible ? weight : -1.5 * (m_nonAscii + m_signsInside);
            if (plausible && m_nonAscii > 0) {
                ++m_textWords;
                m_textWeight += weight;
                m_textLanguages &= m_languages;
                if (m_scripts == Cyrillic) {
                    m_cyrillicLetters += m_letters;
                    m_cyrillicWeight += weight;
                }
            }
        } else if (m_letters > 0 && m_scripts == Latin) {
            m_asciiLetters += m_letters;
        }
        m_letters = m_nonAscii = m_signsInside = m_pendingSigns = 0;
        m_weight                                                = 0;
        m_languages                                             = ~0u;
        m_scripts                                               = 0;
        m_caseBreak = m_oeBreak = m_previousLower = m_firstAlone = m_allUpper = false;
        m_lastLetter                                                          = 0;
    }

    void endRun()
    {
        // A Chinese text hardly repeats one character three times: a line of one sign read as
        // ideographs.
        if (m_run >= 3)
            m_score -= m_run;
        else
            m_score += m_runWeight;
        m_run       = 0;
        m_runWeight = 0;
    }

    double&  m_score;
    Kind     m_previous = Kind::Separator;
    int      m_letters = 0, m_nonAscii = 0, m_signsInside = 0, m_pendingSigns = 0;
    double   m_weight    = 0;
    uint32_t m_languages = ~0u;
    uint8_t  m_scripts   = 0;
    bool     m_caseBreak = false, m_oeBreak = false, m_previousLower = false, m_firstAlone = false, m_allUpper = false;
    uint32_t m_lastLetter = 0;
    // The text so far.
    int      m_textWords = 0, m_cyrillicLetters = 0, m_asciiLetters = 0;
    double   m_textWeight = 0, m_cyrillicWeight = 0;
    uint32_t m_textLanguages = ~0u;
    uint32_t m_runId         = 0;
    int      m_run           = 0;
    double   m_runWeight     = 0;
};

// The character of well-formed UTF-8 at `at` (advanced past it); -1 where the bytes are none.
int32_t nextUtf8Char(std::string_view text, size_t& at)
{
    const auto lead = static_cast<uint8_t>(text[at]);
    size_t     length;
    int32_t    c, least;
    if (lead < 0x80)
        return ++at, lead;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, c = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, c = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, c = lead & 0x07, least = 0x10000;
    else
        return -1;
    if (at + length > text.size())
        return -1;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return -1;
        c = c << 6 | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return -1;
    at += length;
    return c;
}

}

void Scorer::add(std::string_view text)
{
    if (m_score == s_ruledOut)
        return;
    Words words(m_score);
    switch (m_reading) {
        case Reading::Windows1250:
        case Reading::Windows1251:
        case Reading::Windows1252: {
            const std::array<Glyph, 256>& glyphs = byteGlyphs(static_cast<CodePage>(m_reading));
            for (const char ch : text)
                words.feed(glyphs[static_cast<uint8_t>(ch)]);
            break;
        }
        case Reading::GB18030:
            for (size_t at = 0; at < text.size();) {
                const auto lead = static_cast<uint8_t>(text[at]);
                if (lead < 0x80) {
                    words.feed(byteGlyphs(CodePage::Windows1252)[lead]);
                    ++at;
                    continue;
                }
                const auto    byteAt = [&](size_t i) { return at + i < text.size() ? static_cast<uint8_t>(text[at + i]) : 0; };
                const uint8_t trail  = byteAt(1);
                if (lead == 0x80 || lead == 0xFF || at + 1 >= text.size()) {
                    // A sequence cut by the end of a text may be a text cut short; any other break
                    // rules the code page out.
                    if (lead == 0x80 || lead == 0xFF) {
                        m_score = s_ruledOut;
                        return;
                    }
                    words.feed({Kind::Bad});
                    ++at;
                } else if (trail >= 0x30 && trail <= 0x39) {
                    const uint8_t third = byteAt(2), fourth = byteAt(3);
                    if (third < 0x81 || third > 0xFE || fourth < 0x30 || fourth > 0x39) {
                        m_score = s_ruledOut;
                        return;
                    }
                    words.feed({Kind::Rare});
                    at += 4;
                } else if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE)) {
                    const Glyph g = gbGlyph(lead, trail);
                    if (g.kind == Kind::Bad) {
                        m_score = s_ruledOut;
                        return;
                    }
                    words.feed(g);
                    at += 2;
                } else {
                    m_score = s_ruledOut;
                    return;
                }
            }
            break;
        case Reading::Utf8:
            for (size_t at = 0; at < text.size();) {
                const int32_t c = nextUtf8Char(text, at);
                if (c < 0) {
                    m_score = s_ruledOut;
                    return;
                }
                const Glyph g = classify(static_cast<char32_t>(c), Reading::Utf8);
                // Legacy bytes seldom happen to be UTF-8: each well-formed sequence counts for it.
                if (c >= 0x80 && g.kind != Kind::Bad)
                    m_score += 1;
                words.feed(g);
            }
            break;
    }
    words.end();
}

double scoreReading(std::string_view text, Reading reading)
{
    Scorer scorer(reading);
    scorer.add(text);
    return scorer.score();
}

bool readAlike(CodePage first, CodePage second, const bool (&seen)[128])
{
    const std::array<int32_t, 128>& a = singleByteChars(first);
    const std::array<int32_t, 128>& b = singleByteChars(second);
    for (size_t i = 0; i < 128; ++i) {
        if (seen[i] && a[i] != b[i])
            return false;
    }
    return true;
}

}

namespace Zarovia {

using namespace TextReading;

namespace {

constexpr CodePage s_preference[] = {CodePage::Windows1252, CodePage::Windows1251, CodePage::Windows1250, CodePage::GB18030};

// Two code pages whose readings differ less than this read the texts about as well: about a letter's
// worth of evidence.
constexpr double s_sureMargin = 1.0;

std::vector<std::string*> stringsOf(const std::vector<LegacyText*>& texts)
{
    return std::vector<std::string*>(texts.begin(), texts.end());
}

}

namespace {

// Bytes of texts after which a lead of s_settledLead settles the judgement, and the bytes that settle
// it whatever the lead. A text that is read adds about a decoding's cost for each code page, so
// these bound the cost of finding the code page of a map of many texts.
constexpr size_t s_settleBytes  = 128;
constexpr size_t s_settledBytes = 4096;
constexpr double s_settledLead  = 16;

}

void CodePageGuesser::add(std::string_view text)
{
    if (m_settled || isAsciiText(text))
        return;
    for (const char c : text) {
        if (static_cast<uint8_t>(c) >= 0x80)
            m_seen[static_cast<uint8_t>(c) - 0x80] = true;
    }
    for (Scorer& scorer : m_scorers)
        scorer.add(text);
    m_bytes += text.size();
    if (m_bytes >= s_settledBytes)
        m_settled = true;
    else if (m_bytes >= s_settleBytes)
        m_settled = standing().lead >= s_settledLead;
}

bool CodePageGuesser::settled() const
{
    return m_settled;
}

// Most maps are Western: Windows-1252 starts with half a letter's worth.
double CodePageGuesser::scoreOf(CodePage codePage) const
{
    const double score = m_scorers[static_cast<size_t>(codePage)].score();
    return codePage == CodePage::Windows1252 && score != s_ruledOut ? score + 0.5 : score;
}

CodePageGuesser::Standing CodePageGuesser::standing() const
{
    Standing standing;
    // The best score; among equals, the first of the preference order.
    for (const CodePage codePage : s_preference) {
        if (scoreOf(codePage) > scoreOf(standing.best))
            standing.best = codePage;
    }
    // The lead over every other, and the best of those that read the texts otherwise: a code page
    // that reads the bytes so far alike may read later ones otherwise.
    standing.lead = 1e300;
    for (const CodePage codePage : s_preference) {
        if (codePage == standing.best || scoreOf(codePage) == s_ruledOut)
            continue;
        standing.lead          = std::min(standing.lead, scoreOf(standing.best) - scoreOf(codePage));
        const bool singleBytes = codePage != CodePage::GB18030 && standing.best != CodePage::GB18030;
        if (singleBytes && readAlike(codePage, standing.best, m_seen))
            continue;
        if (!standing.rival || scoreOf(codePage) > scoreOf(*standing.rival))
            standing.rival = codePage;
    }
    standing.margin = standing.rival ? scoreOf(standing.best) - scoreOf(*standing.rival) : 1e300;
    return standing;
}

CodePageGuess CodePageGuesser::guess() const
{
    if (m_bytes == 0)
        return {};
    const Standing standing = this->standing();
    return {standing.best, standing.margin < s_sureMargin ? standing.rival : std::nullopt};
}

CodePageGuess guessCodePage(const std::vector<std::string*>& texts)
{
    TextReading::CodePageGuesser guesser;
    for (const std::string* text : texts) {
        if (guesser.settled())
            break;
        guesser.add(*text);
    }
    return guesser.guess();
}

CodePageGuess guessCodePage(const std::vector<LegacyText*>& texts)
{
    return guessCodePage(stringsOf(texts));
}

CodePageGuess decodeLegacyTexts(const std::vector<LegacyText*>& texts, std::optional<CodePage> chosen)
{
    std::vector<std::string*> raw;
    for (LegacyText* text : texts) {
        if (!isAsciiText(*text))
            raw.push_back(text);
    }
    const CodePageGuess guess = chosen ? CodePageGuess{*chosen, std::nullopt} : guessCodePage(raw);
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
    // A document whose texts are all UTF-8 is one of ours since texts are UTF-8: it keeps them.
    if (raw.empty())
        return guess;
    if (!recorded)
        guess = guessCodePage(raw);
    // Raw bytes may be UTF-8 by chance: a text that is UTF-8 among raw ones is raw too when its bytes
    // read at least as well in the document's code page.
    const Reading reading = readingOf(guess.codePage);
    for (std::string* text : either) {
        if (scoreReading(*text, reading) >= scoreReading(*text, Reading::Utf8))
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
