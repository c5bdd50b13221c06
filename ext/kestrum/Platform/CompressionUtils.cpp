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

// libdeflate's compressors and decompressors serve one thread at a time: each thread keeps its own,
// made on first use (a compressor per level).
struct LibdeflateFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_compressor* threadCompressor(int level)
{
    thread_local std::array<std::unique_ptr<libdeflate_compressor, LibdeflateFree>, 10> s_compressors;
    auto& slot = s_compressors[static_cast<size_t>(level)];
    if (!slot)
        slot.reset(libdeflate_alloc_compressor(level));
    return slot.get();
}

libdeflate_decompressor* threadDecompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, LibdeflateFree> s_decompressor;
    if (!s_decompressor)
        s_decompressor.reset(libdeflate_alloc_decompressor());
    return s_decompressor.get();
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

// zlib refuses a few streams that libdeflate reads: codes the format reserves (lengths 286 and 287,
// distances 30 and 31), more than 286 or 30 code lengths, a repeat past the last length, and
// incomplete codes other than one one-bit code of lengths or distances. This walk over the codes of
// a stream libdeflate has read refuses those, so that they fail as zlib has them. Refusing more
// than zlib costs only time: zlib then reads the member.
class DeflateCheck {
public:
    DeflateCheck(const uint8_t* data, size_t size)
        : m_begin(data)
        , m_p(data)
        , m_end(data + size)
    { }

    bool walk()
    {
        bool last = false;
        do {
            last                = take(1);
            const uint32_t type = take(2);
            if (!m_ok)
                return false;
            if (type == 0) {
                if (!stored())
                    return false;
            } else if (type == 1) {
                if (!symbols(fixedCodes().lit, fixedCodes().dist))
                    return false;
            } else if (type == 2) {
                // With the header as zlib has it and both codes complete, every symbol of the block
                // reads in zlib too: the last block's symbols need no walk.
                Code lit, dist;
                if (!dynamicCodes(lit, dist) || (!(last && lit.complete && dist.complete) && !symbols(lit, dist)))
                    return false;
            } else {
                return false;
            }
        } while (!last);
        return m_ok;
    }

private:
    static constexpr unsigned g_fastBits = 10, g_runBits = 12;

    // A canonical code: a table of the codes up to g_fastBits long (symbol | length << 9, 0 where
    // none), the longer ones found bit by bit from the counts. For literals and lengths, `run`
    // gives how many of the next g_runBits bits a run of literals takes, which the walk skips.
    struct Code {
        uint16_t count[16] = {};
        uint16_t symbol[288]{};
        uint16_t fast[1 << g_fastBits]{};
        uint8_t  run[1 << g_runBits]{};
        bool     complete = false;
    };

    struct FixedCodes {
        Code lit, dist;
        FixedCodes()
        {
            uint8_t lens[288];
            std::fill(lens, lens + 144, 8);
            std::fill(lens + 144, lens + 256, 9);
            std::fill(lens + 256, lens + 280, 7);
            std::fill(lens + 280, lens + 288, 8);
            build(lit, lens, 288, false);
            std::fill(lens, lens + 32, 5);
            build(dist, lens, 32, false);
        }
    };

    static const FixedCodes& fixedCodes()
    {
        static const FixedCodes s_codes;
        return s_codes;
    }

    // False where zlib refuses the lengths: over-subscribed, or incomplete unless `single` allows
    // one one-bit code. No lengths at all build a code that decodes nothing.
    static bool build(Code& code, const uint8_t* lens, unsigned n, bool single)
    {
        for (unsigned i = 0; i < n; ++i)
            ++code.count[lens[i]];
        code.count[0] = 0;
        int      left = 1;
        unsigned max  = 0;
        for (unsigned len = 1; len < 16; ++len) {
            left = left * 2 - code.count[len];
            if (left < 0)
                return false;
            if (code.count[len])
                max = len;
        }
        if (max == 0)
            return true;
        if (left > 0 && !(single && max == 1))
            return false;
        code.complete       = left == 0;
        uint16_t offset[16] = {};
        for (unsigned len = 1; len < 15; ++len)
            offset[len + 1] = uint16_t(offset[len] + code.count[len]);
        for (unsigned i = 0; i < n; ++i) {
            if (lens[i])
                code.symbol[offset[lens[i]]++] = uint16_t(i);
        }
        unsigned next = 0, k = 0;
        for (unsigned len = 1; len <= g_fastBits; ++len, next <<= 1) {
            for (unsigned j = 0; j < code.count[len]; ++j, ++next) {
                const unsigned symbol   = code.symbol[k++];
                unsigned       reversed = 0;
                for (unsigned b = 0; b < len; ++b)
                    reversed |= ((next >> b) & 1) << (len - 1 - b);
                for (unsigned r = reversed; r < (1u << g_fastBits); r += 1u << len)
                    code.fast[r] = uint16_t(symbol | len << 9);
            }
        }
        if (n > 256)
            fillRuns(code);
        return true;
    }

    // A run at `i` is its first code, a literal, and the run after it where that fits in the
    // bits left; runs of smaller indexes are made first.
    static void fillRuns(Code& code)
    {
        const auto literal = [&](unsigned i, unsigned room) {
            const unsigned entry = code.fast[i & ((1u << g_fastBits) - 1)];
            return entry && (entry & 511) < 256 && (entry >> 9) <= room ? entry >> 9 : 0u;
        };
        if (const unsigned len = literal(0, g_runBits))
            code.run[0] = uint8_t(g_runBits / len * len);
        for (unsigned i = 1; i < (1u << g_runBits); ++i) {
            const unsigned len = literal(i, g_runBits);
            if (!len)
                continue;
            const unsigned rest = i >> len, room = g_runBits - len;
            code.run[i] = uint8_t(len + (code.run[rest] <= room ? code.run[rest] : literal(rest, room)));
        }
    }

    // With eight input bytes left at `p`: fills `bits` to 56 bits or more.
    static void fillWhole(uint64_t& bits, unsigned& count, const uint8_t*& p)
    {
        uint64_t word;
        std::memcpy(&word, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        bits |= word << count;
        p += (63 - count) >> 3;
        count |= 56;
    }

    void refill()
    {
        if (m_end - m_p >= 8) {
            fillWhole(m_bits, m_count, m_p);
        } else {
            while (m_count <= 56 && m_p < m_end) {
                m_bits |= uint64_t(*m_p++) << m_count;
                m_count += 8;
            }
        }
    }

    uint32_t take(unsigned n)
    {
        if (m_count < n)
            refill();
        if (m_count < n) {
            m_ok = false;
            return 0;
        }
        const auto value = uint32_t(m_bits & ((uint64_t(1) << n) - 1));
        m_bits >>= n;
        m_count -= n;
        return value;
    }

    // The next symbol, or -1 where the bits are no code of `code` or the input ends.
    int decode(const Code& code)
    {
        if (m_count < 15)
            refill();
        if (const unsigned entry = code.fast[m_bits & ((1u << g_fastBits) - 1)]) {
            const unsigned len = entry >> 9;
            if (len > m_count)
                return -1;
            m_bits >>= len;
            m_count -= len;
            return int(entry & 511);
        }
        int first = 0, index = 0, value = 0;
        for (unsigned len = 1; len < 16 && len <= m_count; ++len) {
            value |= int((m_bits >> (len - 1)) & 1);
            const int count = code.count[len];
            if (value - first < count) {
                m_bits >>= len;
                m_count -= len;
                return code.symbol[index + value - first];
            }
            index += count;
            first = (first + count) << 1;
            value <<= 1;
        }
        return -1;
    }

    bool stored()
    {
        take(m_count % 8);
        const uint32_t len = take(16), inverse = take(16);
        if (!m_ok || len != (~inverse & 0xFFFF))
            return false;
        const size_t at = size_t(m_p - m_begin) - m_count / 8;
        if (size_t(m_end - m_begin) - at < len)
            return false;
        m_p     = m_begin + at + len;
        m_bits  = 0;
        m_count = 0;
        return true;
    }

    bool dynamicCodes(Code& lit, Code& dist)
    {
        static constexpr uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        const unsigned           nlen = take(5) + 257, ndist = take(5) + 1, ncode = take(4) + 4;
        if (!m_ok || nlen > 286 || ndist > 30)
            return false;
        uint8_t lens[320] = {};
        for (unsigned i = 0; i < ncode; ++i)
            lens[order[i]] = uint8_t(take(3));
        Code lengths;
        if (!m_ok || !build(lengths, lens, 19, false))
            return false;
        std::fill(lens, lens + 19, 0);
        for (unsigned at = 0; at < nlen + ndist;) {
            const int symbol = decode(lengths);
            if (symbol < 0)
                return false;
            if (symbol < 16) {
                lens[at++] = uint8_t(symbol);
                continue;
            }
            if (symbol == 16 && at == 0)
                return false;
            const uint8_t  len    = symbol == 16 ? lens[at - 1] : 0;
            const unsigned repeat = symbol == 16 ? 3 + take(2) : symbol == 17 ? 3 + take(3) : 11 + take(7);
            if (!m_ok || at + repeat > nlen + ndist)
                return false;
            std::fill(lens + at, lens + at + repeat, len);
            at += repeat;
        }
        return lens[256] != 0 && build(lit, lens, nlen, true) && build(dist, lens + nlen, ndist, true);
    }

    static constexpr uint8_t g_lengthExtra[29] = {
        0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr uint8_t g_distanceExtra[30] = {
        0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

    // A distance and its extra bits: false where zlib refuses it or the input ends.
    bool distance(const Code& dist)
    {
        const int symbol = decode(dist);
        if (symbol < 0 || symbol > 29)
            return false;
        take(g_distanceExtra[symbol]);
        return m_ok;
    }

    // One symbol with what follows it: 1 at the end of the block, 0 to go on, -1 where zlib refuses.
    int step(const Code& lit, const Code& dist)
    {
        const int symbol = decode(lit);
        if (symbol < 256)
            return symbol < 0 ? -1 : 0;
        if (symbol == 256)
            return 1;
        if (symbol > 285)
            return -1;
        take(g_lengthExtra[symbol - 257]);
        return distance(dist) ? 0 : -1;
    }

    // The block's symbols up to its end. While eight input bytes are left, the bits stay in locals
    // and a full refill gives room for the longest symbol (48 bits); the last bytes take `step`.
    bool symbols(const Code& lit, const Code& dist)
    {
        constexpr unsigned runMask = (1u << g_runBits) - 1, fastMask = (1u << g_fastBits) - 1;
        uint64_t           bits  = m_bits;
        unsigned           count = m_count;
        const uint8_t*     p     = m_p;
        const auto         save  = [&] {
            m_bits  = bits;
            m_count = count;
            m_p     = p;
        };
        const auto load = [&] {
            bits  = m_bits;
            count = m_count;
            p     = m_p;
        };
        while (m_end - p >= 8) {
            if (count < 48)
                fillWhole(bits, count, p);
            if (const unsigned run = lit.run[bits & runMask]) {
                bits >>= run;
                count -= run;
                continue;
            }
            const unsigned entry = lit.fast[bits & fastMask];
            if (!entry) {
                save();
                const int done = step(lit, dist);
                if (done != 0)
                    return done > 0;
                load();
                continue;
            }
            const unsigned symbol = entry & 511, len = entry >> 9;
            bits >>= len;
            count -= len;
            if (symbol < 256)
                continue;
            if (symbol == 256) {
                save();
                return true;
            }
            if (symbol > 285)
                return false;
            const unsigned extra = g_lengthExtra[symbol - 257];
            bits >>= extra;
            count -= extra;
            const unsigned far = dist.fast[bits & fastMask];
            if (!far || (far & 511) > 29) {
                save();
                if (!distance(dist))
                    return false;
                load();
                continue;
            }
            const unsigned skip = (far >> 9) + g_distanceExtra[far & 511];
            bits >>= skip;
            count -= skip;
        }
        save();
        for (;;) {
            const int done = step(lit, dist);
            if (done != 0)
                return done > 0;
        }
    }

    const uint8_t* m_begin;
    const uint8_t* m_p;
    const uint8_t* m_end;
    uint64_t       m_bits  = 0;
    unsigned       m_count = 0;
    bool           m_ok    = true;
};

// Where the deflate stream of a member libdeflate has read starts, after its header.
size_t streamStart(const uint8_t* in, size_t inSize, bool gzip)
{
    return gzip ? gzipHeaderSize(in, inSize) : 2;
}

// libdeflate reads a member of known size whole, straight into `out`, and gives true; false leaves
// `out` as it was, for zlib to read the member. zlib takes what this does not: a hint too small, a
// tolerated check value (libdeflate tells no wrong check value from other damage) and a gzip header
// check value (libdeflate skips it), so those read and fail as zlib has them. Where libdeflate
// refuses a member, or reads one that DeflateCheck finds zlib refuses, zlib gives its error.
bool inflateKnownSize(
    const uint8_t* in, size_t inSize, std::vector<uint8_t>& out, CompressionInfo info, size_t size, size_t* consumed)
{
    const bool gzip = info.m_type == CompressionInfo::Type::Gzip;
    if (size == 0 || size > inflateBound(inSize) || info.m_ignoreDataCheck
        || (gzip && inSize > 3 && (in[3] & g_gzipHeaderCrcFlag)))
        return false;
    libdeflate_decompressor* decompressor = threadDecompressor();
    if (!decompressor)
        return false;
    const size_t start = out.size();
    out.resize(start + size);
    size_t       produced = 0;
    const auto   result   = gzip
            ? libdeflate_gzip_decompress_ex(decompressor, in, inSize, out.data() + start, size, consumed, &produced)
            : libdeflate_zlib_decompress_ex(decompressor, in, inSize, out.data() + start, size, consumed, &produced);
    const size_t begin    = result == LIBDEFLATE_SUCCESS ? streamStart(in, *consumed, gzip) : 0;
    const size_t trailer  = gzip ? 8 : 4;
    if (result != LIBDEFLATE_SUCCESS || begin + trailer > *consumed
        || !DeflateCheck(in + begin, *consumed - trailer - begin).walk()) {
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
