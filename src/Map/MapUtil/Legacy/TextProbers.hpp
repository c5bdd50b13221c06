#pragma once

// The readings of a legacy file's raw texts that the code page is chosen among: one prober a code
// page. A prober says whether the bytes can be texts of its code page at all (its bad characters,
// counted over every text) and how much its reading of a text looks like text a person wrote (a
// log-likelihood in nats, taken on a sample of the texts).

#include "Legacy/LegacyText.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Zarovia {
class Gb18030Table;
}

namespace Zarovia::TextReading {

// What a byte that no reading of a code page has (an undefined byte, a broken or cut sequence)
// costs: a real text of the code page holds none, though a text cut or mended by hand might.
constexpr double s_badCharacter = -30;

// The first byte beyond ASCII from `from` on, eight bytes at a time; the size where there is none.
size_t nextHighByte(std::string_view text, size_t from);

struct LetterTables;
struct ByteClass;

// The most languages of one code page, and of the Latin ones together.
constexpr size_t s_maxLanguages      = 16;
constexpr size_t s_maxLatinLanguages = 24;

// What the ASCII words of a text say of the languages: for each written in Latin letters, the
// log-likelihood of the words in it, each word in the language or borrowed from the one that writes
// it best; for the others, of the words borrowed, each as a word of another language; less that of
// the best language, in steps of the letter tables.
struct AsciiWords {
    std::array<int32_t, s_maxLatinLanguages> latin{};
    int32_t                                  borrowed = 0;
};

// A single-byte code page: its letters and the letter pairs of each of its languages (made from
// dictionaries, LetterPairs.inc), and where its signs stand.
class SingleByteProber {
public:
    explicit SingleByteProber(CodePage codePage);

    CodePage codePage() const { return m_codePage; }
    // Whether its letters are Latin ones, and the place of its first language among the Latin ones.
    bool   latin() const { return m_latinFirst >= 0; }
    size_t latinFirst() const { return static_cast<size_t>(m_latinFirst); }

    // The log-likelihood of a text in the language of the code page that reads it best.
    double score(std::string_view text, const AsciiWords& ascii) const;

    // The bad characters: a byte the code page has no character for.
    bool   undefined(uint8_t byte) const { return m_undefined[byte]; }
    void   addBad(size_t count) { m_bad += count; }
    size_t bad() const { return m_bad; }

    const LetterTables& tables() const { return *m_tables; }

private:
    CodePage                          m_codePage;
    const LetterTables*               m_tables;
    const std::array<ByteClass, 256>* m_classes;
    std::array<bool, 256>             m_undefined{};
    int                               m_latinFirst = -1;
    size_t                            m_bad        = 0;
};

// GB18030 by the codec's own table: characters by how common they are in Chinese text.
class Gb18030Prober {
public:
    Gb18030Prober();

    CodePage codePage() const { return CodePage::GB18030; }

    double score(std::string_view text, const AsciiWords& ascii) const;

    // The bad characters of a text, from its byte at `at` on (a byte beyond ASCII that a sequence
    // before it does not hold): a sequence that is no character; one cut by the end of the text
    // costs one, whatever its length.
    void beginText() { m_next = 0; }
    void check(std::string_view text, size_t at);
    // The same for a whole text, sequence by sequence.
    void   checkText(std::string_view text);
    size_t bad() const { return m_bad; }

private:
    const Gb18030Table& m_table;
    size_t              m_next = 0; // where the next sequence of the text being checked begins
    size_t              m_bad  = 0;
};

// The probers of every code page, fed by one pass over the texts.
class ZRMAPUTIL_EXPORT Probers {
public:
    static constexpr size_t s_count = 4;

    Probers();

    // The probers by code page, and a set of them (a bit each, by code page).
    using Set                  = uint8_t;
    static constexpr Set s_all = (1u << s_count) - 1;
    static Set           bit(CodePage codePage) { return static_cast<Set>(1u << static_cast<size_t>(codePage)); }

    // Scores a text in every code page (`into`, by code page) and counts its bad characters in each.
    void sample(std::string_view text, std::array<double, s_count>& into);
    // Counts the bad characters of a text in the code pages of `which`: one pass over its bytes.
    void check(std::string_view text, Set which);
    // The bad characters counted so far in a code page.
    size_t bad(CodePage codePage) const;
    // The log-likelihood of a text in one code page, and its bad characters (for a document's texts
    // that may be raw or not).
    double scoreIn(std::string_view text, CodePage codePage);

private:
    std::array<SingleByteProber, 3> m_singles; // by code page
    Gb18030Prober                   m_gb18030;
};

}
