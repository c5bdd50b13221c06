#include "Legacy/TextReading.hpp"

#include "Legacy/Gb18030.hpp"
#include "Legacy/TextProbers.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace Zarovia::TextReading {

namespace {

// Two code pages whose scores differ by less than this read the texts about as well: the choice is
// unsure and the runner-up is named.
constexpr double s_sureMargin = 5.5;

// The sample: after s_settleBytes bytes beyond ASCII, a lead of s_settledLead settles it; after
// s_sampleBytes such bytes, or s_sampleTotal bytes of any kind, it is settled whatever the lead.
// Each byte of the sample costs a scoring in each code page, so these bound the cost of a file of
// many texts or of one huge text.
constexpr size_t s_settleBytes = 128;
constexpr double s_settledLead = 16;
constexpr size_t s_sampleBytes = 2048;
constexpr size_t s_sampleTotal = 16 * 1024;

// The order in which equal scores are taken.
constexpr CodePage s_preference[] = {CodePage::Windows1252, CodePage::Windows1251, CodePage::Windows1250, CodePage::GB18030};

// Whether a text holds a byte beyond ASCII, eight bytes at a time.
bool holdsHighByte(std::string_view text)
{
    return nextHighByte(text, 0) < text.size();
}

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

// The texts in the order of their keys (ties by their bytes), one at a time. The sample is mostly
// settled after a few texts: the first ones are found in one pass over the keys, and a heap of the
// others is made only when the sample reads beyond them.
class KeyOrder {
public:
    explicit KeyOrder(const std::vector<std::string_view>& texts)
        : m_texts(texts)
        , m_keys(texts.size())
    {
        for (size_t i = 0; i < texts.size(); ++i)
            m_keys[i] = {textKey(texts[i]), i};
        // The first ones, in order: each key below the greatest kept takes its place.
        for (const Entry& entry : m_keys) {
            if (m_first.size() == s_firstCount && !before(entry, m_first.back()))
                continue;
            if (m_first.size() == s_firstCount)
                m_first.pop_back();
            m_first.insert(std::upper_bound(m_first.begin(), m_first.end(), entry,
                               [&](const Entry& a, const Entry& b) { return before(a, b); }),
                entry);
        }
    }

    // The next text's index; none after the last.
    std::optional<size_t> next()
    {
        if (m_taken < m_first.size())
            return m_first[m_taken++].second;
        if (!m_heapMade) {
            // The rest: those after the last of the first ones.
            if (!m_first.empty()) {
                const Entry last = m_first.back();
                std::erase_if(m_keys, [&](const Entry& entry) { return !before(last, entry); });
            }
            std::make_heap(m_keys.begin(), m_keys.end(), [&](const Entry& a, const Entry& b) { return before(b, a); });
            m_heapMade = true;
        }
        if (m_keys.empty())
            return std::nullopt;
        std::pop_heap(m_keys.begin(), m_keys.end(), [&](const Entry& a, const Entry& b) { return before(b, a); });
        const size_t index = m_keys.back().second;
        m_keys.pop_back();
        return index;
    }

private:
    using Entry                          = std::pair<uint64_t, size_t>; // the key and the text's index
    static constexpr size_t s_firstCount = 16;

    bool before(const Entry& a, const Entry& b) const
    {
        if (a.first != b.first)
            return a.first < b.first;
        const int bytes = m_texts[a.second].compare(m_texts[b.second]);
        return bytes != 0 ? bytes < 0 : a.second < b.second;
    }

    const std::vector<std::string_view>& m_texts;
    std::vector<Entry>                   m_keys;
    std::vector<Entry>                   m_first;
    size_t                               m_taken    = 0;
    bool                                 m_heapMade = false;
};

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

// The decision: the best code page and, of the others that read the bytes seen otherwise, the best
// and the least the best leads by.
struct Decision {
    CodePage                best = CodePage::Windows1252;
    std::optional<CodePage> rival;
    double                  lead = 1e300;
};

Decision decide(const std::array<double, Probers::s_count>& scores, const std::array<bool, 128>& seen)
{
    Decision   decision;
    const auto score = [&](CodePage c) { return scores[static_cast<size_t>(c)]; };
    for (const CodePage c : s_preference) {
        if (score(c) > score(decision.best))
            decision.best = c;
    }
    for (const CodePage c : s_preference) {
        if (c == decision.best)
            continue;
        const bool singleBytes = c != CodePage::GB18030 && decision.best != CodePage::GB18030;
        if (singleBytes && readAlike(c, decision.best, seen))
            continue;
        decision.lead = std::min(decision.lead, score(decision.best) - score(c));
        if (!decision.rival || score(c) > score(*decision.rival))
            decision.rival = c;
    }
    return decision;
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
    const Gb18030Table& table = Gb18030Table::get();
    size_t              whole = 0;
    while (whole < cut)
        whole += std::max<size_t>(table.at(text, whole).length, 1);
    return text.substr(0, std::min(whole, text.size()));
}

// The scores of each code page on a file's texts (the sample's, and the bad characters of every
// text), and the bytes beyond ASCII of the sample.
struct Judgement {
    std::array<double, Probers::s_count> scores{};
    std::array<bool, 128>                seen{};
    std::array<size_t, Probers::s_count> bad{};
    size_t                               sampled = 0; // bytes scored
};

// With `checkBest` false the code page that leads is not checked beyond the sample: its bad
// characters there are left to the decoding of the texts with it.
Judgement judge(const std::vector<std::string_view>& texts, bool checkBest)
{
    Probers   probers;
    Judgement judgement;
    // The bytes of each text that the sample read (and checked), from its start.
    std::vector<size_t> sampledOf(texts.size(), 0);

    // The sample, in the order of the texts' keys.
    KeyOrder order(texts);

    // The scores with the bad characters counted so far.
    const auto standing = [&] {
        std::array<double, Probers::s_count> scores = judgement.scores;
        for (size_t c = 0; c < Probers::s_count; ++c)
            scores[c] += s_badCharacter * static_cast<double>(probers.bad(static_cast<CodePage>(c)));
        return scores;
    };
    size_t     high = 0, total = 0;
    const auto sample = [&](size_t index, size_t highLeft, size_t left) {
        const std::string_view text = sampleOf(texts[index], highLeft, left);
        for (size_t at = nextHighByte(text, 0); at < text.size(); at = nextHighByte(text, at + 1)) {
            judgement.seen[static_cast<uint8_t>(text[at]) - 0x80] = true;
            ++high;
        }
        total += text.size();
        judgement.sampled += text.size();
        probers.sample(text, judgement.scores);
        sampledOf[index] = text.size();
    };
    while (const std::optional<size_t> index = order.next()) {
        sample(*index, s_sampleBytes - high, s_sampleTotal - total);
        if (high >= s_sampleBytes || total >= s_sampleTotal)
            break;
        if (high >= s_settleBytes && decide(standing(), judgement.seen).lead >= s_settledLead)
            break;
    }
    // The bytes beyond ASCII that the best and a code page that read the sample alike read otherwise:
    // the texts after the sample that hold one are read too, as many again at the most.
    const auto differing = [&] {
        std::array<bool, 128> differ{};
        const CodePage        best = decide(standing(), judgement.seen).best;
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
    while (more < s_sampleBytes && std::any_of(differ.begin(), differ.end(), [](bool b) { return b; })) {
        const std::optional<size_t> next = order.next();
        if (!next)
            break;
        const size_t           index = *next;
        const std::string_view text  = texts[index];
        bool                   holds = false;
        for (size_t at = nextHighByte(text, 0); !holds && at < text.size(); at = nextHighByte(text, at + 1))
            holds = differ[static_cast<uint8_t>(text[at]) - 0x80];
        if (!holds)
            continue;
        const size_t before = high;
        sample(index, s_sampleBytes - more, s_sampleTotal);
        more += high - before;
        differ = differing();
    }

    // The bad characters of every text beyond the sample, in one pass over their bytes for the code
    // pages that may still be chosen or named as about as good: the others only fall further behind,
    // and one that reads the sample as the best does is named only if it takes the best's place.
    // Where the pass takes the best down, the code pages it brings within reach are checked too.
    Probers::Set checked = 0;
    for (;;) {
        const std::array<double, Probers::s_count> scores = standing();
        const CodePage                             best   = decide(scores, judgement.seen).best;
        if (!checkBest)
            checked |= Probers::bit(best);
        Probers::Set which = 0;
        for (size_t c = 0; c < Probers::s_count; ++c) {
            const auto codePage = static_cast<CodePage>(c);
            if (checked & Probers::bit(codePage) || scores[c] <= scores[static_cast<size_t>(best)] - s_sureMargin)
                continue;
            const bool singleBytes = codePage != CodePage::GB18030 && best != CodePage::GB18030;
            if (codePage == best || !singleBytes || !readAlike(codePage, best, judgement.seen))
                which |= Probers::bit(codePage);
        }
        if (which == 0)
            break;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (sampledOf[i] < texts[i].size())
                probers.check(texts[i].substr(sampledOf[i]), which);
        }
        checked |= which;
    }
    judgement.scores = standing();
    for (size_t c = 0; c < Probers::s_count; ++c)
        judgement.bad[c] = probers.bad(static_cast<CodePage>(c));
    return judgement;
}

CodePageGuess guessOf(const Judgement& judgement)
{
    const Decision decision = decide(judgement.scores, judgement.seen);
    const bool     sure     = !decision.rival || decision.lead >= s_sureMargin;
    return {decision.best, sure ? std::nullopt : decision.rival};
}

}

// Whether a text that is UTF-8 in a document of raw texts is raw too: its bytes read at least as
// well in the document's code page as its characters do, which legacy bytes seldom happen to make.
// Both are read as far as a sample may settle: s_settleBytes characters beyond ASCII tell them apart,
// as bytes that happen to be UTF-8 read as a garble of signs.
bool readsAsRaw(std::string_view text, CodePage codePage)
{
    // Characters the code page has not, or bytes that would read otherwise: not a text of the
    // document.
    if (!bytesReadingBack(text, codePage))
        return true;
    const std::string_view part       = sampleOf(text, s_settleBytes, s_sampleTotal);
    size_t                 characters = 0;
    for (size_t at = 0; at < part.size();) {
        if (nextUtf8Char(part, at) >= 0x80)
            ++characters;
    }
    Probers probers;
    return probers.scoreIn(part, codePage)
        >= probers.scoreIn(encodeLegacyText(part, codePage), codePage) + static_cast<double>(characters);
}

bool CodePageGuesser::add(std::string_view text)
{
    const bool high = holdsHighByte(text);
    if (high)
        m_texts.push_back(text);
    return high;
}

CodePageGuess CodePageGuesser::guess() const
{
    if (m_texts.empty())
        return {};
    const Judgement judgement = judge(m_texts, true);
    m_sampledBytes            = judgement.sampled;
    return guessOf(judgement);
}

CodePageGuess decodeGuessed(const std::vector<std::string*>& texts)
{
    std::vector<std::string*>     raw;
    std::vector<std::string_view> bytes;
    for (std::string* text : texts) {
        if (holdsHighByte(*text))
            raw.push_back(text), bytes.emplace_back(*text);
    }
    if (raw.empty())
        return {};
    const Judgement judgement = judge(bytes, false);
    CodePageGuess   guess     = guessOf(judgement);
    size_t          bad       = 0;
    for (std::string* text : raw)
        *text = decodeLegacyBytes(*text, guess.codePage, bad);
    if (bad == judgement.bad[static_cast<size_t>(guess.codePage)])
        return guess;
    // The code page taken has bad characters beyond the sample: the guess again with every text
    // checked, on the bytes the texts' reading gives back, and the texts read again where it takes
    // another.
    std::vector<std::string> original;
    for (const std::string* text : raw)
        original.push_back(encodeLegacyText(*text, guess.codePage));
    const CodePage first = guess.codePage;
    guess                = guessOf(judge(std::vector<std::string_view>(original.begin(), original.end()), true));
    if (guess.codePage != first) {
        for (size_t i = 0; i < raw.size(); ++i)
            *raw[i] = decodeLegacyBytes(original[i], guess.codePage);
    }
    return guess;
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
    if (!chosen)
        return TextReading::decodeGuessed(stringsOf(texts));
    for (std::string* text : texts) {
        if (!isAsciiText(*text))
            *text = decodeLegacyBytes(*text, *chosen);
    }
    return {*chosen, std::nullopt};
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
    if (recorded) {
        for (std::string* text : raw)
            *text = decodeLegacyBytes(*text, guess.codePage);
    } else {
        guess = TextReading::decodeGuessed(raw);
    }
    // Raw bytes may be UTF-8 by chance: such a text among raw ones is raw too where its bytes read at
    // least as well in the document's code page.
    for (std::string* text : either) {
        if (TextReading::readsAsRaw(*text, guess.codePage))
            *text = decodeLegacyBytes(*text, guess.codePage);
    }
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
