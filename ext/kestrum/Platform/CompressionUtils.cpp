#include "CompressionUtils.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// zlib counts in 32 bits: longer inputs are fed in parts of this size.
constexpr size_t g_maxStep = size_t(1) << 30;

void deflateBuffer(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, CompressionInfo info)
{
    const bool  gzip = info.m_type == CompressionInfo::Type::Gzip;
    const char* text = gzip ? "Gzip deflate failed:" : "Zlib deflate failed:";

    z_stream strm{};
    int      ret = deflateInit2(&strm, info.m_level, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    if (ret != Z_OK)
        fail(text, ret);
    struct Ender {
        z_stream* s;
        ~Ender() { deflateEnd(s); }
    } ender{&strm};

    // The output goes straight into `out`, sized for the worst case and cut to the result.
    const size_t start = out.size();
    out.resize(start + deflateBound(&strm, static_cast<uLong>(in.size())) + 64);
    size_t offset = 0, written = start;
    int    flush = Z_NO_FLUSH;
    do {
        const size_t len = std::min(g_maxStep, in.size() - offset);
        strm.next_in     = const_cast<Bytef*>(in.data() + offset);
        strm.avail_in    = static_cast<uInt>(len);
        offset += len;
        flush = offset >= in.size() ? Z_FINISH : Z_NO_FLUSH;
        do {
            if (written == out.size())
                out.resize(out.size() + out.size() / 2 + g_chunk);
            const size_t room = std::min(g_maxStep, out.size() - written);
            strm.next_out     = out.data() + written;
            strm.avail_out    = static_cast<uInt>(room);
            ret               = deflate(&strm, flush);
            if (ret == Z_STREAM_ERROR)
                fail(text, -1);
            written += room - strm.avail_out;
        } while (strm.avail_out == 0);
    } while (flush != Z_FINISH);
    out.resize(written);
}

// Deflate never expands data by more than this factor (a 258-byte match takes at least a bit,
// with block headers), so a claimed inflated size is cut to it before anything is allocated.
constexpr size_t g_maxRatio = 1032;
// Largest member the quick way takes: its check value is computed in one 32-bit call.
constexpr size_t g_quickMax = size_t(1) << 30;

// Inflates the member at the start of `in`; the bytes are appended to `out` unless it is null.
// `sizeHint` (0: unknown) sizes the output buffer. Returns how many input bytes the member
// took, its trailer included.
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
        const size_t bound    = inSize > SIZE_MAX / g_maxRatio ? SIZE_MAX / 2 : inSize * g_maxRatio + 64;
        const size_t expected = sizeHint ? std::min(sizeHint, bound) : std::min(bound, inSize * 4 + g_chunk);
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

void uncompressDataBuffer(const ByteArrayHolder& input, ByteArrayHolder& output, CompressionInfo info, size_t sizeHint)
{
    if (info.m_type == CompressionInfo::Type::None) {
        output = input;
        return;
    }
    checkType(info);
    const auto& in = input.ref();
    // A zlib member of known size goes the quick way first; whatever that does not take, zlib reads.
    if (info.m_type == CompressionInfo::Type::Zlib && sizeHint && sizeHint <= std::min(g_quickMax, in.size() * g_maxRatio + 64)) {
        auto&        out   = output.ref();
        const size_t start = out.size();
        out.resize(start + sizeHint);
        size_t produced = 0, consumed = 0;
        if (Detail::inflateZlibMember(in.data(), in.size(), out.data() + start, sizeHint, &produced, &consumed)) {
            out.resize(start + produced);
            return;
        }
        out.resize(start);
    }
    inflateMember(in.data(), in.size(), &output.ref(), info, sizeHint);
}

size_t compressedMemberSize(const uint8_t* data, size_t size, CompressionInfo info)
{
    checkType(info);
    return inflateMember(data, size, nullptr, info, 0);
}

}
