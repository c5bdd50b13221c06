#include "CompressionUtils.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace Kestrum {

namespace {

constexpr size_t g_chunk = 16384;

[[noreturn]] void fail(const char* text, int code)
{
    throw std::runtime_error(text + std::to_string(code));
}

void checkType(CompressionInfo info)
{
    if (info.m_type != CompressionInfo::Type::Gzip && info.m_type != CompressionInfo::Type::Zlib)
        fail("Unsupported compression type:", static_cast<int>(info.m_type));
}

// libdeflate's compressors serve one thread at a time: each thread keeps its own, made on first use
// (one per level).
struct LibdeflateFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

libdeflate_compressor* threadCompressor(int level)
{
    thread_local std::array<std::unique_ptr<libdeflate_compressor, LibdeflateFree>, 10> s_compressors;
    auto& slot = s_compressors[static_cast<size_t>(level)];
    if (!slot)
        slot.reset(libdeflate_alloc_compressor(level));
    return slot.get();
}

// The level zlib takes for -1, its default.
constexpr int g_defaultLevel = 6;

// One whole-buffer call straight into `out`, sized for the worst case and cut to the result. Any
// valid stream reads in every inflater; its bytes are not zlib's own.
void deflateBuffer(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, CompressionInfo info)
{
    const bool  gzip  = info.m_type == CompressionInfo::Type::Gzip;
    const char* text  = gzip ? "Gzip deflate failed:" : "Zlib deflate failed:";
    const int   level = info.m_level == Z_DEFAULT_COMPRESSION ? g_defaultLevel : info.m_level;
    if (level < 0 || level > 9)
        fail(text, Z_STREAM_ERROR);
    libdeflate_compressor* compressor = threadCompressor(level);
    if (!compressor)
        fail(text, Z_MEM_ERROR);

    const size_t start = out.size();
    const size_t bound =
        gzip ? libdeflate_gzip_compress_bound(compressor, in.size()) : libdeflate_zlib_compress_bound(compressor, in.size());
    out.resize(start + bound);
    const size_t written = gzip ? libdeflate_gzip_compress(compressor, in.data(), in.size(), out.data() + start, bound)
                                : libdeflate_zlib_compress(compressor, in.data(), in.size(), out.data() + start, bound);
    if (written == 0)
        fail(text, Z_BUF_ERROR);
    out.resize(start + written);
}

// zlib counts in 32 bits: longer inputs are fed in parts of this size.
constexpr size_t g_maxStep = size_t(1) << 30;

// Deflate never expands data by more than this factor (a 258-byte match takes at least a bit,
// with block headers), so a claimed inflated size is cut to it before anything is allocated.
constexpr size_t g_maxRatio = 1032;

size_t inflateBound(size_t inSize)
{
    return inSize > (SIZE_MAX - 64) / g_maxRatio ? SIZE_MAX / 2 : inSize * g_maxRatio + 64;
}

// zlib for a member of unknown size, and the reference for every other: inflates the member at the
// start of `in`; the bytes are appended to `out` unless it is null. `sizeHint` (0: unknown) sizes
// the output buffer. Returns how many input bytes the member took, its trailer included.
size_t inflateMember(const uint8_t* in, size_t inSize, std::vector<uint8_t>* out, CompressionInfo info, size_t sizeHint)
{
    const bool  gzip = info.m_type == CompressionInfo::Type::Gzip;
    const char* text = gzip ? "Gzip inflate failed:" : "Zlib inflate failed:";

    z_stream strm{};
    int      ret = inflateInit2(&strm, gzip ? 31 : 15);
    if (ret != Z_OK)
        fail(text, ret);

    struct Ender {
        z_stream* s;
        ~Ender() { inflateEnd(s); }
    } ender{&strm};

    // Without `out` the bytes go to a scratch chunk; with it, straight into `out` behind its
    // old end, which grows when the member is larger than expected.
    uint8_t      scratch[g_chunk];
    const size_t start   = out ? out->size() : 0;
    size_t       written = start;
    if (out) {
        // A hint beyond what the input can inflate to is wrong: the buffer grows from a guess.
        const size_t bound    = inflateBound(inSize);
        const size_t expected = sizeHint && sizeHint <= bound ? sizeHint : std::min(bound, inSize * 4 + g_chunk);
        out->resize(start + expected);
    }
    const auto finish = [&] {
        if (out)
            out->resize(written);
        return static_cast<size_t>(strm.total_in);
    };

    size_t offset = 0;
    while (offset < inSize) {
        const size_t len = std::min(g_maxStep, inSize - offset);
        strm.next_in     = const_cast<Bytef*>(in + offset);
        strm.avail_in    = static_cast<uInt>(len);
        offset += len;
        do {
            size_t room = g_chunk;
            if (out) {
                if (written == out->size())
                    out->resize(out->size() + out->size() / 2 + g_chunk);
                room          = std::min(g_maxStep, out->size() - written);
                strm.next_out = out->data() + written;
            } else {
                strm.next_out = scratch;
            }
            strm.avail_out        = static_cast<uInt>(room);
            ret                   = inflate(&strm, Z_NO_FLUSH);
            const size_t produced = room - strm.avail_out;
            if (out)
                written += produced;
            if (ret == Z_MEM_ERROR)
                fail(text, Z_MEM_ERROR);
            if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT) {
                if (info.m_ignoreDataCheck && strm.msg && std::strcmp(strm.msg, "incorrect data check") == 0)
                    return finish();
                fail(text, Z_DATA_ERROR);
            }
            if (ret == Z_STREAM_END)
                return finish();
            if (ret == Z_BUF_ERROR && strm.avail_out != 0)
                break; // needs more input
        } while (strm.avail_out == 0);
    }
    fail(text, Z_DATA_ERROR);
}

constexpr uint8_t g_gzipHeaderCrcFlag = 0x02, g_gzipExtraFlag = 0x04, g_gzipNameFlag = 0x08, g_gzipCommentFlag = 0x10,
                  g_gzipReservedFlags = 0xE0;
constexpr size_t g_gzipFixedHeader    = 10;

// The one-pass reader of members of known size: as fast as a whole-buffer inflater, and strict
// where zlib is. It takes a stream only where zlib reads it to the same bytes and the same end;
// everything else (what zlib refuses, and the few odd streams zlib reads that it does not take:
// incomplete codes, an empty distance code) it leaves to zlib, which then gives the bytes or its
// error. Refusing more than zlib costs only time.
//
// Decode tables hold one 32-bit entry per index. Bits 0 to 3 say how many bits the code takes
// (bits 4 and 5 stay 0, so that the entry itself is the shift). A literal has the top bit set
// and its byte in bits 16 to 23. A length or a distance has its base in bits 16 to 31 and in bits
// 8 to 12 the bits of its code and its extra bits together. A code longer than the table's index
// bits leads to its subtable: its start in bits 16 to 31, its index bits in bits 8 to 11.
constexpr uint32_t g_literalEntry  = 1u << 31;
constexpr uint32_t g_subtableEntry = 0x40;
constexpr uint32_t g_endEntry      = 0x80;
constexpr uint32_t g_invalidEntry  = 0x4000; // a code the format reserves: zlib refuses it

constexpr unsigned g_litBits = 11, g_distBits = 8, g_preBits = 7;
constexpr uint32_t g_litMask = (1u << g_litBits) - 1;
// Each code longer than the index bits has at most one subtable, of 1 << (15 - index bits).
constexpr size_t g_litTableSize  = (size_t(1) << g_litBits) + 288 * (size_t(1) << (15 - g_litBits));
constexpr size_t g_distTableSize = (size_t(1) << g_distBits) + 32 * (size_t(1) << (15 - g_distBits));

constexpr uint16_t g_lengthBase[29] = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t  g_lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t g_distBase[30]    = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537,
       2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t  g_distExtra[30]   = {
       0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The entries of each symbol but the bits of its code; a length's or distance's extra bits are
// there already, the code's bits get added to them.
struct SymbolEntries {
    uint32_t lit[288], dist[32], pre[19];

    SymbolEntries()
    {
        for (unsigned s = 0; s < 288; ++s)
            lit[s] = s < 256 ? g_literalEntry | s << 16
                : s == 256   ? g_endEntry
                : s > 285    ? g_invalidEntry
                             : uint32_t(g_lengthBase[s - 257]) << 16 | uint32_t(g_lengthExtra[s - 257]) << 8;
        for (unsigned s = 0; s < 32; ++s)
            dist[s] = s > 29 ? g_invalidEntry : uint32_t(g_distBase[s]) << 16 | uint32_t(g_distExtra[s]) << 8;
        for (unsigned s = 0; s < 19; ++s)
            pre[s] = s << 16;
    }
};

const SymbolEntries& symbolEntries()
{
    static const SymbolEntries s_entries;
    return s_entries;
}

// An entry with the bits of its code: the code's length, and added to the extra bits.
uint32_t withCodeBits(uint32_t entry, unsigned len)
{
    const bool flagged = entry & (g_literalEntry | g_subtableEntry | g_endEntry | g_invalidEntry);
    return (entry | len) + (flagged ? 0 : len << 8);
}

// The 11-bit values reversed: a code of L bits up to 11, shifted left by 11 - L, reversed.
constexpr unsigned g_reverseBits = 11;
struct ReversedCodes {
    uint16_t value[1u << g_reverseBits];

    constexpr ReversedCodes()
        : value()
    {
        for (unsigned v = 0; v < (1u << g_reverseBits); ++v) {
            unsigned r = 0;
            for (unsigned b = 0; b < g_reverseBits; ++b)
                r |= ((v >> b) & 1) << (g_reverseBits - 1 - b);
            value[v] = uint16_t(r);
        }
    }
};
constexpr ReversedCodes g_reversed;

// Fills `table` for the canonical code of the `n` lengths with `bits` index bits. Only a complete
// code is taken: false for one that is over-subscribed (zlib refuses it), incomplete or empty.
bool buildTable(uint32_t* table, const uint8_t* lens, unsigned n, unsigned bits, const uint32_t* entries)
{
    // Four counts side by side, so that equal lengths in a row do not wait on each other.
    uint16_t counts[4][16] = {};
    unsigned i             = 0;
    for (; i + 4 <= n; i += 4) {
        ++counts[0][lens[i]];
        ++counts[1][lens[i + 1]];
        ++counts[2][lens[i + 2]];
        ++counts[3][lens[i + 3]];
    }
    for (; i < n; ++i)
        ++counts[0][lens[i]];
    uint16_t count[16];
    int      left   = 1;
    unsigned maxLen = 0;
    for (unsigned len = 1; len < 16; ++len) {
        count[len] = uint16_t(counts[0][len] + counts[1][len] + counts[2][len] + counts[3][len]);
        left       = left * 2 - count[len];
        if (left < 0)
            return false;
        if (count[len])
            maxLen = len;
    }
    if (left != 0)
        return false;
    // Symbols by length, then by value; those of length 0 go behind the others.
    uint16_t offset[16] = {};
    for (unsigned len = 1; len < 15; ++len)
        offset[len + 1] = uint16_t(offset[len] + count[len]);
    offset[0] = uint16_t(offset[15] + count[15]);
    uint16_t sorted[288];
    for (i = 0; i < n; ++i)
        sorted[offset[lens[i]]++] = uint16_t(i);
    // The codes in canonical order, each with its bits as the stream gives them (reversed). The
    // table grows with the lengths: a code of length `len` takes its one index of the first
    // 1 << len entries, and the entries so far are copied behind them as the next length doubles
    // them. Codes that share their first `bits` bits follow each other, so each such prefix gets
    // its subtable at its first code.
    const unsigned size = 1u << bits;
    unsigned       code = 0, k = 0;
    for (unsigned len = 1; len <= bits; ++len, code <<= 1) {
        const size_t half = size_t(1) << (len - 1);
        if (len > 1 && half < 4) {
            for (size_t at = 0; at < half; ++at)
                table[half + at] = table[at];
        } else if (len > 1) {
            for (size_t at = 0; at < half; at += 4)
                std::memcpy(table + half + at, table + at, 4 * sizeof(uint32_t));
        }
        for (unsigned j = 0; j < count[len]; ++j, ++code)
            table[g_reversed.value[code << (g_reverseBits - len)]] = withCodeBits(entries[sorted[k++]], len);
    }
    const unsigned subBits    = maxLen > bits ? maxLen - bits : 0;
    size_t         nextSub    = size;
    size_t         subStart   = 0;
    unsigned       lastPrefix = ~0u;
    for (unsigned len = bits + 1; len <= maxLen; ++len, code <<= 1) {
        for (unsigned j = 0; j < count[len]; ++j, ++code) {
            unsigned rev = 0;
            for (unsigned b = 0; b < len; ++b)
                rev |= ((code >> b) & 1) << (len - 1 - b);
            const unsigned prefix = rev & (size - 1);
            if (prefix != lastPrefix) {
                lastPrefix = prefix;
                subStart   = nextSub;
                nextSub += size_t(1) << subBits;
                table[prefix] = g_subtableEntry | uint32_t(subStart) << 16 | subBits << 8 | bits;
            }
            const uint32_t value = withCodeBits(entries[sorted[k++]], len - bits);
            for (unsigned at = rev >> bits; at < (1u << subBits); at += 1u << (len - bits))
                table[subStart + at] = value;
        }
    }
    return true;
}

struct DecodeTables {
    uint32_t lit[g_litTableSize];
    uint32_t dist[g_distTableSize];
};

const DecodeTables& fixedTables()
{
    static const DecodeTables s_tables = [] {
        DecodeTables tables{};
        uint8_t      lens[288];
        std::fill(lens, lens + 144, 8);
        std::fill(lens + 144, lens + 256, 9);
        std::fill(lens + 256, lens + 280, 7);
        std::fill(lens + 280, lens + 288, 8);
        buildTable(tables.lit, lens, 288, g_litBits, symbolEntries().lit);
        std::fill(lens, lens + 32, 5);
        buildTable(tables.dist, lens, 32, g_distBits, symbolEntries().dist);
        return tables;
    }();
    return s_tables;
}

DecodeTables& threadTables()
{
    thread_local std::unique_ptr<DecodeTables> s_tables;
    if (!s_tables)
        s_tables = std::make_unique<DecodeTables>();
    return *s_tables;
}

uint64_t load64(const uint8_t* p)
{
    uint64_t word;
    std::memcpy(&word, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

void store64(uint8_t* p, uint64_t word)
{
    std::memcpy(p, &word, 8);
}

// Room the quick loop keeps at the ends: input for two whole-word refills, output for the
// longest match and the 16-byte steps that copy it.
constexpr size_t g_inputMargin = 32, g_outputMargin = 258 + 16;

// The extra bits of a length or distance entry, from the bits before its code was taken.
uint32_t extraBits(uint64_t bits, uint32_t entry)
{
    return uint32_t((bits & ((uint64_t(1) << ((entry >> 8) & 31)) - 1)) >> (entry & 15));
}

class OnePassInflater {
public:
    OnePassInflater(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize)
        : m_begin(in)
        , m_in(in)
        , m_inEnd(in + inSize)
        , m_outBegin(out)
        , m_out(out)
        , m_outEnd(out + outSize)
    { }

    // The raw deflate stream up to its last block; false where it is left to zlib.
    bool run()
    {
        DecodeTables* dynamic = nullptr;
        for (bool last = false; !last;) {
            if (!need(3))
                return false;
            last                = take(1);
            const uint32_t type = take(2);
            if (type == 0) {
                if (!stored())
                    return false;
                continue;
            }
            const DecodeTables* tables = &fixedTables();
            if (type == 2) {
                if (!dynamic)
                    dynamic = &threadTables();
                if (!dynamicCodes(*dynamic))
                    return false;
                tables = dynamic;
            } else if (type != 1) {
                return false;
            }
            if (!block(tables->lit, tables->dist))
                return false;
        }
        return true;
    }

    size_t produced() const { return size_t(m_out - m_outBegin); }
    // Whole bytes the stream took; the bits of its last byte past its end are dropped.
    size_t consumed() const { return size_t(m_in - m_begin) - m_count / 8; }

private:
    // Fills the bit buffer to 56 bits or more: a whole word at a time while eight input bytes are
    // left, then a byte at a time up to the end. The bits above the count are always those of
    // the next input bytes (none past the end), so that filling again only sets them again.
    void fill()
    {
        if (size_t(m_inEnd - m_in) >= 8) {
            m_bits |= load64(m_in) << m_count;
            m_in += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count < 56 && m_in != m_inEnd) {
            m_bits |= uint64_t(*m_in++) << m_count;
            m_count += 8;
        }
    }

    bool need(unsigned n)
    {
        if (m_count < n)
            fill();
        return m_count >= n;
    }

    uint32_t take(unsigned n)
    {
        const auto value = uint32_t(m_bits & ((uint64_t(1) << n) - 1));
        m_bits >>= n;
        m_count -= n;
        return value;
    }

    // One entry of `table` with its subtable followed, its code taken and, for a length or a
    // distance, its value in `value`; false where the input ends inside it.
    bool decode(const uint32_t* table, unsigned bits, uint32_t& entry, uint32_t& value)
    {
        fill();
        entry = table[m_bits & ((1u << bits) - 1)];
        if (entry & g_subtableEntry) {
            if (m_count < bits)
                return false;
            take(bits);
            entry = table[(entry >> 16) + (m_bits & ((1u << ((entry >> 8) & 15)) - 1))];
        }
        const unsigned taken = entry & (g_literalEntry | g_endEntry | g_invalidEntry) ? entry & 15 : (entry >> 8) & 31;
        if (taken > m_count)
            return false;
        value = (entry >> 16) + extraBits(m_bits, entry);
        take(taken);
        return true;
    }

    bool stored()
    {
        take(m_count % 8);
        if (!need(32))
            return false;
        const uint32_t len = take(16), inverse = take(16);
        if (len != (~inverse & 0xFFFF))
            return false;
        // What the bit buffer still holds are whole bytes read ahead.
        m_in -= m_count / 8;
        m_bits  = 0;
        m_count = 0;
        if (size_t(m_inEnd - m_in) < len || size_t(m_outEnd - m_out) < len)
            return false;
        if (len)
            std::memcpy(m_out, m_in, len);
        m_in += len;
        m_out += len;
        return true;
    }

    bool dynamicCodes(DecodeTables& tables)
    {
        static constexpr uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        if (!need(14))
            return false;
        const unsigned nlen = take(5) + 257, ndist = take(5) + 1, ncode = take(4) + 4;
        if (nlen > 286 || ndist > 30)
            return false;
        uint8_t lens[320] = {};
        for (unsigned i = 0; i < ncode; ++i) {
            if (!need(3))
                return false;
            lens[order[i]] = uint8_t(take(3));
        }
        uint32_t precode[1u << g_preBits];
        if (!buildTable(precode, lens, 19, g_preBits, symbolEntries().pre))
            return false;
        std::fill(lens, lens + 19, 0);
        for (unsigned at = 0; at < nlen + ndist;) {
            uint32_t entry = 0, unused = 0;
            if (!decode(precode, g_preBits, entry, unused))
                return false;
            const unsigned symbol = entry >> 16;
            if (symbol < 16) {
                lens[at++] = uint8_t(symbol);
                continue;
            }
            if (symbol == 16 && at == 0)
                return false;
            const unsigned extra = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
            if (!need(extra))
                return false;
            const unsigned repeat = (symbol == 18 ? 11 : 3) + take(extra);
            if (at + repeat > nlen + ndist)
                return false;
            std::fill(lens + at, lens + at + repeat, symbol == 16 ? lens[at - 1] : 0);
            at += repeat;
        }
        return lens[256] != 0 && buildTable(tables.lit, lens, nlen, g_litBits, symbolEntries().lit)
            && buildTable(tables.dist, lens + nlen, ndist, g_distBits, symbolEntries().dist);
    }

    bool block(const uint32_t* lit, const uint32_t* dist)
    {
        const int quick = quickLoop(lit, dist);
        if (quick != 0)
            return quick > 0;
        for (;;) {
            uint32_t entry = 0, length = 0, distance = 0;
            if (!decode(lit, g_litBits, entry, length))
                return false;
            if (int32_t(entry) < 0) {
                if (m_out == m_outEnd)
                    return false;
                *m_out++ = uint8_t(entry >> 16);
                continue;
            }
            if (entry & g_endEntry)
                return true;
            if ((entry & g_invalidEntry) || !decode(dist, g_distBits, entry, distance) || (entry & g_invalidEntry))
                return false;
            if (distance > size_t(m_out - m_outBegin) || length > size_t(m_outEnd - m_out))
                return false;
            const uint8_t* from = m_out - distance;
            for (size_t i = 0; i < length; ++i)
                m_out[i] = from[i];
            m_out += length;
        }
    }

    // The block's symbols while both buffers have room for a whole step: 1 at the end of the
    // block, -1 where zlib refuses the stream, 0 near an end (the rest goes step by step with
    // every bound checked).
    int quickLoop(const uint32_t* lit, const uint32_t* dist)
    {
        if (size_t(m_inEnd - m_in) <= g_inputMargin || size_t(m_outEnd - m_out) <= g_outputMargin)
            return 0;
        const uint8_t* in       = m_in;
        const uint8_t* inLimit  = m_inEnd - g_inputMargin;
        uint8_t*       out      = m_out;
        uint8_t*       outLimit = m_outEnd - g_outputMargin;
        uint64_t       bits     = m_bits;
        unsigned       count    = m_count;
        int            result   = 0;

        const auto refill = [&] {
            bits |= load64(in) << count;
            in += (63 - count) >> 3;
            count |= 56;
        };
        // The entry shifts the bits itself: its bits 4 and 5 are 0.
        const auto dropCode = [&](uint32_t entry) {
            bits >>= entry & 63;
            count -= entry & 15;
        };
        const auto lookup = [&](const uint32_t* table, unsigned indexBits) {
            uint32_t entry = table[bits & ((1u << indexBits) - 1)];
            if (entry & g_subtableEntry) {
                dropCode(entry);
                entry = table[(entry >> 16) + (bits & ((1u << ((entry >> 8) & 15)) - 1))];
            }
            return entry;
        };
        // A length or a distance: its value, with its code and extra bits taken.
        const auto value = [&](uint32_t entry) {
            const uint32_t result = (entry >> 16) + extraBits(bits, entry);
            const unsigned taken  = (entry >> 8) & 31;
            bits >>= taken;
            count -= taken;
            return result;
        };

        // Each step starts with the bits refilled and the entry of its first code looked up; a
        // match looks up the next step's entry before it copies, so that the two overlap. The
        // bits above the count are those of the next input bytes, enough for that lookup.
        refill();
        uint32_t entry = lit[bits & g_litMask];
        while (in < inLimit && out < outLimit) {
            if (entry & g_subtableEntry) {
                dropCode(entry);
                entry = lit[(entry >> 16) + (bits & ((1u << ((entry >> 8) & 15)) - 1))];
            }
            if (int32_t(entry) < 0) {
                // Up to three literals fit the bits of one refill.
                dropCode(entry);
                *out++ = uint8_t(entry >> 16);
                entry  = lookup(lit, g_litBits);
                if (int32_t(entry) < 0) {
                    dropCode(entry);
                    *out++ = uint8_t(entry >> 16);
                    entry  = lookup(lit, g_litBits);
                    if (int32_t(entry) < 0) {
                        dropCode(entry);
                        *out++ = uint8_t(entry >> 16);
                        refill();
                        entry = lit[bits & g_litMask];
                        continue;
                    }
                }
                refill();
            }
            if (entry & (g_endEntry | g_invalidEntry)) {
                dropCode(entry);
                result = entry & g_endEntry ? 1 : -1;
                break;
            }
            // A length, its extra bits, the distance and its extra bits: at most 48 bits.
            const size_t length = value(entry);
            entry               = lookup(dist, g_distBits);
            if (entry & g_invalidEntry) {
                result = -1;
                break;
            }
            const size_t distance = value(entry);
            if (distance > size_t(out - m_outBegin)) {
                result = -1;
                break;
            }
            refill();
            entry = lit[bits & g_litMask];

            const uint8_t* from = out - distance;
            uint8_t* const end  = out + length;
            if (distance >= 16) {
                do {
                    std::memcpy(out, from, 16);
                    out += 16;
                    from += 16;
                } while (out < end);
            } else if (distance >= 8) {
                do {
                    store64(out, load64(from));
                    out += 8;
                    from += 8;
                } while (out < end);
            } else if (distance == 1) {
                const uint64_t word = *from * uint64_t(0x0101010101010101);
                do {
                    store64(out, word);
                    out += 8;
                } while (out < end);
            } else {
                do
                    *out++ = *from++;
                while (out < end);
            }
            out = end;
        }
        m_in    = in;
        m_out   = out;
        m_bits  = bits;
        m_count = count;
        return result;
    }

    const uint8_t* m_begin;
    const uint8_t* m_in;
    const uint8_t* m_inEnd;
    uint8_t*       m_outBegin;
    uint8_t*       m_out;
    uint8_t*       m_outEnd;
    uint64_t       m_bits  = 0;
    unsigned       m_count = 0;
};

uint32_t readBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t readLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Where the deflate stream of the member starts, after a header zlib takes; 0 where zlib would not
// (a wrong check, another method, a window beyond 32 KiB, a preset dictionary) or where the header
// is not whole. A gzip header's own check value is left to zlib.
size_t streamStart(const uint8_t* in, size_t inSize, bool gzip)
{
    if (gzip)
        return inSize > 3 && (in[3] & 0x02) ? 0 : gzipHeaderSize(in, inSize);
    if (inSize < 2 || (uint32_t(in[0]) << 8 | in[1]) % 31 != 0 || (in[0] & 15) != 8 || (in[0] >> 4) > 7 || (in[1] & 0x20))
        return 0;
    return 2;
}

// The one-pass reader behind a wrapper: into `out` (at most `size` bytes), how many input bytes
// the member took into `consumed`; false where zlib is to read it.
bool inflateMemberOnePass(
    const uint8_t* in, size_t inSize, uint8_t* out, size_t size, bool gzip, size_t& produced, size_t& consumed)
{
    const size_t start = streamStart(in, inSize, gzip);
    if (start == 0)
        return false;
    OnePassInflater inflater(in + start, inSize - start, out, size);
    if (!inflater.run())
        return false;
    produced           = inflater.produced();
    const size_t end   = start + inflater.consumed();
    const size_t check = gzip ? 8 : 4;
    if (inSize - end < check)
        return false;
    if (gzip) {
        if (readLittleEndian32(in + end) != libdeflate_crc32(0, out, produced)
            || readLittleEndian32(in + end + 4) != uint32_t(produced))
            return false;
    } else if (readBigEndian32(in + end) != libdeflate_adler32(1, out, produced)) {
        return false;
    }
    consumed = end + check;
    return true;
}

// A member of known size read in one pass, straight into `out`: true when it read; false leaves
// `out` as it was, for zlib to read the member. zlib takes what this does not: a hint too small,
// a tolerated check value and anything the one-pass reader leaves to it, so those read and fail as
// zlib has them.
bool inflateKnownSize(
    const uint8_t* in, size_t inSize, std::vector<uint8_t>& out, CompressionInfo info, size_t size, size_t* consumed)
{
    if (size == 0 || size > inflateBound(inSize) || info.m_ignoreDataCheck)
        return false;
    const size_t start    = out.size();
    size_t       produced = 0;
    out.resize(start + size);
    if (!inflateMemberOnePass(
            in, inSize, out.data() + start, size, info.m_type == CompressionInfo::Type::Gzip, produced, *consumed)) {
        out.resize(start);
        return false;
    }
    out.resize(start + produced);
    // A hint far above the member's size (a gzip size field belongs to the file's last member)
    // leaves no large unused buffer behind.
    if (out.capacity() - out.size() > std::max(out.size(), g_chunk))
        out.shrink_to_fit();
    return true;
}

}

void compressDataBuffer(const ByteArrayHolder& input, ByteArrayHolder& output, CompressionInfo info)
{
    if (info.m_type == CompressionInfo::Type::None) {
        output = input;
        return;
    }
    checkType(info);
    deflateBuffer(input.ref(), output.ref(), info);
}

size_t uncompressDataBuffer(const ByteArrayHolder& input, ByteArrayHolder& output, CompressionInfo info, size_t sizeHint)
{
    if (info.m_type == CompressionInfo::Type::None) {
        output = input;
        return 0;
    }
    checkType(info);
    const auto& in       = input.ref();
    size_t      consumed = 0;
    if (inflateKnownSize(in.data(), in.size(), output.ref(), info, sizeHint, &consumed))
        return consumed;
    return inflateMember(in.data(), in.size(), &output.ref(), info, sizeHint);
}

bool inflateOnePass(
    const uint8_t* data, size_t size, std::vector<uint8_t>& out, CompressionInfo info, size_t outSize, size_t* consumed)
{
    checkType(info);
    const size_t start    = out.size();
    size_t       produced = 0, used = 0;
    if (outSize > inflateBound(size))
        outSize = inflateBound(size);
    out.resize(start + outSize);
    if (!inflateMemberOnePass(
            data, size, out.data() + start, outSize, info.m_type == CompressionInfo::Type::Gzip, produced, used)) {
        out.resize(start);
        return false;
    }
    out.resize(start + produced);
    *consumed = used;
    return true;
}

bool isGzipMemberStart(const uint8_t* data, size_t size)
{
    return size >= 4 && data[0] == 0x1F && data[1] == 0x8B && data[2] == 8 && (data[3] & g_gzipReservedFlags) == 0;
}

size_t gzipHeaderSize(const uint8_t* data, size_t size)
{
    if (size < g_gzipFixedHeader || !isGzipMemberStart(data, size))
        return 0;
    const uint8_t flags = data[3];
    size_t        at    = g_gzipFixedHeader;
    if (flags & g_gzipExtraFlag) {
        if (size - at < 2)
            return 0;
        const size_t extra = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at += 2;
        if (size - at < extra)
            return 0;
        at += extra;
    }
    for (const uint8_t flag : {g_gzipNameFlag, g_gzipCommentFlag}) {
        if (!(flags & flag))
            continue;
        const auto* end = static_cast<const uint8_t*>(std::memchr(data + at, 0, size - at));
        if (!end)
            return 0;
        at = size_t(end - data) + 1;
    }
    if (flags & g_gzipHeaderCrcFlag) {
        if (size - at < 2)
            return 0;
        at += 2;
    }
    return at;
}

size_t compressedMemberSize(const uint8_t* data, size_t size, CompressionInfo info)
{
    checkType(info);
    return inflateMember(data, size, nullptr, info, 0);
}

GzipMemberWalk walkGzipMembers(const uint8_t* data, size_t size, size_t from)
{
    GzipMemberWalk walk;
    walk.end = from;
    while (walk.end < size && isGzipMemberStart(data + walk.end, size - walk.end)) {
        const uint8_t* at   = data + walk.end;
        const size_t   left = size - walk.end;
        try {
            const size_t member = compressedMemberSize(at, left, {CompressionInfo::Type::Gzip, 5, false});
            walk.starts.push_back(walk.end);
            walk.end += member;
            continue;
        } catch (const std::exception& e) {
            walk.damage = e.what();
        }
        // Whole but for its check: damaged. Anything else is no member.
        try {
            compressedMemberSize(at, left, {CompressionInfo::Type::Gzip, 5, true});
            walk.damaged = true;
        } catch (const std::exception&) {
            walk.notAMember = std::move(walk.damage);
            walk.damage.clear();
        }
        break;
    }
    return walk;
}

}
