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

constexpr uint8_t g_gzipHeaderCrcFlag = 0x02;

// libdeflate reads a member of known size whole, straight into `out`, and gives true; false leaves
// `out` as it was, for zlib to read the member. zlib takes what this does not: a hint too small, a
// tolerated check value (libdeflate tells no wrong check value from other damage) and a gzip header
// check value (libdeflate skips it), so those read and fail as zlib has them. Where libdeflate
// refuses a member, zlib gives its error. libdeflate reads a few streams zlib refuses, none of which
// a deflater writes: codes the format reserves (lengths 286 and 287, distances 30 and 31, more than
// 286 or 30 code lengths, a repeat past the last length), with the right check value for what they
// decode to.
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
    size_t     produced = 0;
    const auto result   = gzip
          ? libdeflate_gzip_decompress_ex(decompressor, in, inSize, out.data() + start, size, consumed, &produced)
          : libdeflate_zlib_decompress_ex(decompressor, in, inSize, out.data() + start, size, consumed, &produced);
    if (result != LIBDEFLATE_SUCCESS) {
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

size_t compressedMemberSize(const uint8_t* data, size_t size, CompressionInfo info)
{
    checkType(info);
    return inflateMember(data, size, nullptr, info, 0);
}

}
