#include "CompressionUtils.hpp"

#include <zlib.h>

#include <bit>
#include <cstring>
#include <memory>

// A zlib-member inflater for members whose inflated size is known: the whole output goes into one
// buffer, the input is read eight bytes at a time and each code takes one or two table lookups.
// It only says yes or no: anything it does not take (a bad or unusual member, one larger than the
// buffer, a wrong check value) is left to zlib, which gives the same bytes and the same errors.

namespace Kestrum::Detail {

namespace {

// Table entry: bits 0-4 the bits to consume, 5-7 the kind, 8-11 the extra bits (or a subtable's
// index bits), 16-31 the value (literal, length or distance base, subtable offset).
enum Kind : uint32_t
{
    Literal  = 0,
    Length   = 1,
    EndBlock = 2,
    Subtable = 3,
    Invalid  = 4,
    Pair     = 5, // two literals, the first in the value's low byte
};

constexpr uint32_t entry(uint32_t bits, Kind kind, uint32_t extra, uint32_t value)
{
    return bits | (uint32_t(kind) << 5) | (extra << 8) | (value << 16);
}
constexpr uint32_t bitsOf(uint32_t e)
{
    return e & 31;
}
constexpr uint32_t kindOf(uint32_t e)
{
    return (e >> 5) & 7;
}
constexpr uint32_t extraOf(uint32_t e)
{
    return (e >> 8) & 15;
}
constexpr uint32_t valueOf(uint32_t e)
{
    return e >> 16;
}

constexpr uint16_t g_lengthBase[29] = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t  g_lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t g_distBase[30]    = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537,
       2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t  g_distExtra[30]   = {
       0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t g_codeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr unsigned g_litBits = 10, g_distBits = 10, g_maxCodeBits = 15;
// A table of 2^bits entries and, for the codes longer than that, one subtable per prefix with room
// for every code of the longest length (at most 288 such codes).
constexpr size_t g_litTableSize  = (size_t(1) << g_litBits) + 288 * (size_t(1) << (g_maxCodeBits - g_litBits));
constexpr size_t g_distTableSize = (size_t(1) << g_distBits) + 32 * (size_t(1) << (g_maxCodeBits - g_distBits));

// The decoded form of each symbol of an alphabet, without its bit count.
uint32_t litSymbol(unsigned symbol)
{
    if (symbol < 256)
        return entry(0, Literal, 0, symbol);
    if (symbol == 256)
        return entry(0, EndBlock, 0, 0);
    if (symbol < 286)
        return entry(0, Length, g_lengthExtra[symbol - 257], g_lengthBase[symbol - 257]);
    return entry(0, Invalid, 0, 0);
}
uint32_t distSymbol(unsigned symbol)
{
    return symbol < 30 ? entry(0, Length, g_distExtra[symbol], g_distBase[symbol]) : entry(0, Invalid, 0, 0);
}
uint32_t plainSymbol(unsigned symbol)
{
    return entry(0, Literal, 0, symbol);
}

unsigned reversed(unsigned code, unsigned bits)
{
    unsigned x = code;
    x          = ((x & 0x5555) << 1) | ((x >> 1) & 0x5555);
    x          = ((x & 0x3333) << 2) | ((x >> 2) & 0x3333);
    x          = ((x & 0x0F0F) << 4) | ((x >> 4) & 0x0F0F);
    x          = ((x << 8) | (x >> 8)) & 0xFFFF;
    return x >> (16 - bits);
}

// Builds the lookup table of a canonical code. Only complete codes are taken: zlib accepts a few
// incomplete ones, which are rare enough to leave to it.
bool buildTable(const uint8_t* lengths, unsigned count, uint32_t (*symbolEntry)(unsigned), unsigned tableBits, uint32_t* table,
    size_t tableSize)
{
    unsigned lengthCount[g_maxCodeBits + 1] = {};
    for (unsigned i = 0; i < count; ++i)
        ++lengthCount[lengths[i]];
    lengthCount[0]     = 0;
    int      left      = 1;
    unsigned maxLength = 0;
    for (unsigned len = 1; len <= g_maxCodeBits; ++len) {
        left = left * 2 - int(lengthCount[len]);
        if (left < 0)
            return false;
        if (lengthCount[len])
            maxLength = len;
    }
    if (left != 0)
        return false;

    unsigned nextCode[g_maxCodeBits + 2] = {};
    for (unsigned len = 1, code = 0; len <= g_maxCodeBits; ++len) {
        code          = (code + lengthCount[len - 1]) << 1;
        nextCode[len] = code;
    }
    const unsigned subBits = maxLength > tableBits ? maxLength - tableBits : 0;
    const size_t   primary = size_t(1) << tableBits;
    size_t         used    = primary;
    for (size_t i = 0; i < primary; ++i)
        table[i] = entry(0, Invalid, 0, 0);
    for (unsigned symbol = 0; symbol < count; ++symbol) {
        const unsigned len = lengths[symbol];
        if (!len)
            continue;
        const unsigned code = reversed(nextCode[len]++, len);
        const uint32_t base = symbolEntry(symbol);
        if (len <= tableBits) {
            for (size_t i = code; i < primary; i += size_t(1) << len)
                table[i] = base | len;
            continue;
        }
        const unsigned prefix = code & unsigned(primary - 1);
        if (kindOf(table[prefix]) != Subtable) {
            if (used + (size_t(1) << subBits) > tableSize)
                return false;
            table[prefix] = entry(tableBits, Subtable, subBits, uint32_t(used - primary));
            used += size_t(1) << subBits;
        }
        uint32_t*      sub  = table + primary + valueOf(table[prefix]);
        const unsigned rest = len - tableBits;
        for (size_t i = code >> tableBits; i < (size_t(1) << subBits); i += size_t(1) << rest)
            sub[i] = base | rest;
    }
    return true;
}

// Where a literal's code leaves room in the table's bits for a whole second literal code, the
// entry gives both: short codes, as in text and pictures, then take one lookup per two bytes.
void addLiteralPairs(uint32_t* table, unsigned tableBits)
{
    const size_t primary = size_t(1) << tableBits;
    for (size_t i = 0; i < primary; ++i) {
        const uint32_t first = table[i];
        if (kindOf(first) != Literal)
            continue;
        const unsigned used   = bitsOf(first);
        const uint32_t second = table[i >> used];
        if (kindOf(second) != Literal || used + bitsOf(second) > tableBits)
            continue;
        table[i] = entry(used + bitsOf(second), Pair, 0, valueOf(first) | valueOf(second) << 8);
    }
}

// Brings the bit buffer to at least 56 bits. Bits above the count are the input's next bits, so
// loading the same bytes again sets them to what they already are. Past the input's end it adds
// zero bytes and counts them in `overrun`.
inline void refillBits(uint64_t& bits, unsigned& count, const uint8_t*& in, const uint8_t* end, size_t& overrun)
{
    if (count >= 56)
        return;
    if (end - in >= 8) {
        uint64_t word;
        std::memcpy(&word, in, 8);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        bits |= word << count;
        in += (63 - count) >> 3;
        count |= 56;
        return;
    }
    while (count <= 56) {
        if (in < end)
            bits |= uint64_t(*in++) << count;
        else
            ++overrun;
        count += 8;
    }
}

class Decoder {
public:
    struct Tables {
        uint32_t lit[g_litTableSize];
        uint32_t dist[g_distTableSize];
    };

    Decoder(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, Tables& tables)
        : m_lit(tables.lit)
        , m_dist(tables.dist)
        , m_start(in)
        , m_in(in)
        , m_end(in + inSize)
        , m_outStart(out)
        , m_out(out)
        , m_outEnd(out + outSize)
    { }

    bool run(size_t* produced, size_t* consumed);

private:
    void     refill() { refillBits(m_bits, m_count, m_in, m_end, m_overrun); }
    uint32_t peek(unsigned bits) const { return uint32_t(m_bits & ((uint64_t(1) << bits) - 1)); }
    void     drop(unsigned bits)
    {
        m_bits >>= bits;
        m_count -= bits;
    }
    uint32_t take(unsigned bits)
    {
        const uint32_t value = peek(bits);
        drop(bits);
        return value;
    }
    // The position of the first byte not yet consumed, once the buffer is at a byte boundary;
    // false when the input ran out.
    bool bytePosition(const uint8_t** position)
    {
        const size_t buffered = m_count >> 3;
        if (buffered < m_overrun)
            return false;
        *position = m_in - (buffered - m_overrun);
        return true;
    }
    void restartAt(const uint8_t* position)
    {
        m_in      = position;
        m_bits    = 0;
        m_count   = 0;
        m_overrun = 0;
    }

    uint32_t* m_lit;
    uint32_t* m_dist;

    bool readDynamicTables();
    bool inflateBlock();
    bool storedBlock();

    const uint8_t* m_start;
    const uint8_t* m_in;
    const uint8_t* m_end;
    uint8_t*       m_outStart;
    uint8_t*       m_out;
    uint8_t*       m_outEnd;
    uint64_t       m_bits    = 0;
    unsigned       m_count   = 0;
    size_t         m_overrun = 0; // zero bytes put into the buffer after the input's end
};

bool Decoder::readDynamicTables()
{
    refill();
    const unsigned litCount = take(5) + 257, distCount = take(5) + 1, codeCount = take(4) + 4;
    if (litCount > 286 || distCount > 30)
        return false;
    uint8_t codeLengths[19] = {};
    for (unsigned i = 0; i < codeCount; ++i) {
        if (m_count < 3)
            refill();
        codeLengths[g_codeLengthOrder[i]] = uint8_t(take(3));
    }
    uint32_t codeTable[1 << 7];
    if (!buildTable(codeLengths, 19, plainSymbol, 7, codeTable, sizeof(codeTable) / sizeof(codeTable[0])))
        return false;

    uint8_t        lengths[286 + 30] = {};
    const unsigned total             = litCount + distCount;
    for (unsigned i = 0; i < total;) {
        if (m_count < 16)
            refill();
        const uint32_t e = codeTable[peek(7)];
        if (kindOf(e) == Invalid)
            return false;
        drop(bitsOf(e));
        const unsigned symbol = valueOf(e);
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            continue;
        }
        unsigned repeat = 0;
        uint8_t  value  = 0;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value  = lengths[i - 1];
            repeat = 3 + take(2);
        } else if (symbol == 17) {
            repeat = 3 + take(3);
        } else {
            repeat = 11 + take(7);
        }
        if (i + repeat > total)
            return false;
        std::memset(lengths + i, value, repeat);
        i += repeat;
    }
    if (m_overrun > 8 || lengths[256] == 0)
        return false;
    if (!buildTable(lengths, litCount, litSymbol, g_litBits, m_lit, g_litTableSize)
        || !buildTable(lengths + litCount, distCount, distSymbol, g_distBits, m_dist, g_distTableSize))
        return false;
    addLiteralPairs(m_lit, g_litBits);
    return true;
}

bool Decoder::inflateBlock()
{
    // The state lives in locals here: the output is written through a byte pointer, which could
    // alias the members and would make the compiler reload them after every byte.
    uint64_t        bits     = m_bits;
    unsigned        count    = m_count;
    size_t          overrun  = m_overrun;
    const uint8_t*  in       = m_in;
    const uint8_t*  end      = m_end;
    uint8_t*        out      = m_out;
    uint8_t* const  outEnd   = m_outEnd;
    uint8_t* const  outStart = m_outStart;
    const uint32_t* lit      = m_lit;
    const uint32_t* dist     = m_dist;

    const auto refill = [&] { refillBits(bits, count, in, end, overrun); };
    const auto lookup = [&](const uint32_t* table, unsigned tableBits) {
        uint32_t e = table[bits & ((uint64_t(1) << tableBits) - 1)];
        if (kindOf(e) == Subtable) [[unlikely]] {
            bits >>= tableBits;
            count -= tableBits;
            e = table[(size_t(1) << tableBits) + valueOf(e) + (bits & ((uint64_t(1) << extraOf(e)) - 1))];
        }
        bits >>= bitsOf(e);
        count -= bitsOf(e);
        return e;
    };
    const auto take = [&](unsigned n) {
        const uint32_t value = uint32_t(bits & ((uint64_t(1) << n) - 1));
        bits >>= n;
        count -= n;
        return value;
    };

    bool ok = false;
    for (;;) {
        if (count < 32) {
            refill();
            if (overrun > 8) [[unlikely]]
                break;
        }
        // Two lookups at most (30 bits) between refills; literals and pairs go straight out.
        uint32_t e = lookup(lit, g_litBits);
        if (kindOf(e) == Pair || kindOf(e) == Literal) {
            const bool pair = kindOf(e) == Pair;
            if (outEnd - out < (pair ? 2 : 1)) [[unlikely]]
                break;
            out[0]    = uint8_t(valueOf(e));
            out[pair] = uint8_t(valueOf(e) >> (pair ? 8 : 0));
            out += pair ? 2 : 1;
            e = lookup(lit, g_litBits);
            if (kindOf(e) == Pair || kindOf(e) == Literal) {
                const bool again = kindOf(e) == Pair;
                if (outEnd - out < (again ? 2 : 1)) [[unlikely]]
                    break;
                out[0]     = uint8_t(valueOf(e));
                out[again] = uint8_t(valueOf(e) >> (again ? 8 : 0));
                out += again ? 2 : 1;
                continue;
            }
        }
        if (kindOf(e) == EndBlock) {
            ok = true;
            break;
        }
        if (kindOf(e) != Length) [[unlikely]]
            break;
        // Length extra (5), distance code (15) and its extra (13) bits.
        if (count < 33) {
            refill();
            if (overrun > 8) [[unlikely]]
                break;
        }
        const size_t   length = valueOf(e) + take(extraOf(e));
        const uint32_t d      = lookup(dist, g_distBits);
        if (kindOf(d) != Length) [[unlikely]]
            break;
        const size_t distance = valueOf(d) + take(extraOf(d));
        if (distance > size_t(out - outStart) || length > size_t(outEnd - out)) [[unlikely]]
            break;
        const uint8_t* from = out - distance;
        if (distance >= 8 && size_t(outEnd - out) >= length + 8) {
            // Eight bytes at a time: each word's source is written before it is read.
            uint8_t* const stop = out + length;
            do {
                std::memcpy(out, from, 8);
                out += 8;
                from += 8;
            } while (out < stop);
            out = stop;
        } else {
            for (size_t i = 0; i < length; ++i)
                out[i] = from[i];
            out += length;
        }
    }
    m_bits    = bits;
    m_count   = count;
    m_overrun = overrun;
    m_in      = in;
    m_out     = out;
    return ok;
}

bool Decoder::storedBlock()
{
    drop(m_count & 7);
    const uint8_t* position = nullptr;
    if (!bytePosition(&position))
        return false;
    restartAt(position);
    if (m_end - m_in < 4)
        return false;
    const size_t length = size_t(m_in[0]) | size_t(m_in[1]) << 8;
    const size_t check  = size_t(m_in[2]) | size_t(m_in[3]) << 8;
    m_in += 4;
    if ((length ^ 0xffff) != check || size_t(m_end - m_in) < length || size_t(m_outEnd - m_out) < length)
        return false;
    if (length)
        std::memcpy(m_out, m_in, length);
    m_out += length;
    m_in += length;
    return true;
}

bool Decoder::run(size_t* produced, size_t* consumed)
{
    if (m_end - m_in < 2)
        return false;
    const unsigned method = m_in[0], flags = m_in[1];
    if ((method & 15) != 8 || (method >> 4) > 7 || (method * 256 + flags) % 31 != 0 || (flags & 0x20))
        return false;
    m_in += 2;

    for (bool last = false; !last;) {
        if (m_count < 3)
            refill();
        last                = take(1) != 0;
        const unsigned type = take(2);
        if (type == 0) {
            if (!storedBlock())
                return false;
            continue;
        }
        if (type == 1) {
            uint8_t lengths[288 + 32];
            std::memset(lengths, 8, 144);
            std::memset(lengths + 144, 9, 112);
            std::memset(lengths + 256, 7, 24);
            std::memset(lengths + 280, 8, 8);
            std::memset(lengths + 288, 5, 32);
            if (!buildTable(lengths, 288, litSymbol, g_litBits, m_lit, g_litTableSize)
                || !buildTable(lengths + 288, 32, distSymbol, g_distBits, m_dist, g_distTableSize))
                return false;
            addLiteralPairs(m_lit, g_litBits);
        } else if (type != 2 || !readDynamicTables()) {
            return false;
        }
        if (!inflateBlock())
            return false;
    }

    drop(m_count & 7);
    const uint8_t* position = nullptr;
    if (!bytePosition(&position) || m_end - position < 4)
        return false;
    const size_t   size  = size_t(m_out - m_outStart);
    const uint32_t check = uint32_t(position[0]) << 24 | uint32_t(position[1]) << 16 | uint32_t(position[2]) << 8 | position[3];
    // adler32() counts in 32 bits; the sizes here are an archive entry's.
    if (size > (size_t(1) << 30) || adler32(adler32(0, nullptr, 0), m_outStart, uInt(size)) != check)
        return false;
    *produced = size;
    *consumed = size_t(position + 4 - m_start);
    return true;
}

}

bool inflateZlibMember(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t* produced, size_t* consumed)
{
    // The tables take some 60 kB: each thread keeps one decoder's worth.
    thread_local std::unique_ptr<Decoder::Tables> t_tables;
    if (!t_tables)
        t_tables = std::make_unique<Decoder::Tables>();
    Decoder decoder(in, inSize, out, outSize, *t_tables);
    return decoder.run(produced, consumed);
}

}
