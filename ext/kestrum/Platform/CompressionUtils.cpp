#include "CompressionUtils.hpp"

#include <zlib.h>

#include <algorithm>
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

void deflateBuffer(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, CompressionInfo info)
{
    const bool  gzip = info.m_type == CompressionInfo::Type::Gzip;
    const char* text = gzip ? "Gzip deflate failed:" : "Zlib deflate failed:";

    z_stream strm{};
    int      ret = deflateInit2(&strm, info.m_level, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    if (ret != Z_OK)
        fail(text, ret);

    uint8_t inChunk[g_chunk];
    uint8_t outChunk[g_chunk];
    size_t  offset = 0;
    int     flush  = Z_NO_FLUSH;
    do {
        const size_t len = std::min(g_chunk, in.size() - offset);
        if (len)
            std::memcpy(inChunk, in.data() + offset, len);
        offset += len;
        flush         = offset >= in.size() ? Z_FINISH : Z_NO_FLUSH;
        strm.next_in  = inChunk;
        strm.avail_in = static_cast<uInt>(len);
        do {
            strm.next_out  = outChunk;
            strm.avail_out = g_chunk;
            ret            = deflate(&strm, flush);
            if (ret == Z_STREAM_ERROR) {
                deflateEnd(&strm);
                fail(text, -1);
            }
            out.insert(out.end(), outChunk, outChunk + (g_chunk - strm.avail_out));
        } while (strm.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&strm);
}

// Inflates the member at the start of `in`; the bytes go to `out` unless it is null.
// Returns how many input bytes the member took, its trailer included.
size_t inflateMember(const uint8_t* in, size_t inSize, std::vector<uint8_t>* out, CompressionInfo info)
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

    const auto keep = [out](const uint8_t* chunk, size_t len) {
        if (out)
            out->insert(out->end(), chunk, chunk + len);
    };

    uint8_t outChunk[g_chunk];
    size_t  offset = 0;
    while (offset < inSize) {
        const size_t len = std::min(g_chunk, inSize - offset);
        strm.next_in     = const_cast<Bytef*>(in + offset);
        strm.avail_in    = static_cast<uInt>(len);
        offset += len;
        do {
            strm.next_out         = outChunk;
            strm.avail_out        = g_chunk;
            ret                   = inflate(&strm, Z_NO_FLUSH);
            const size_t produced = g_chunk - strm.avail_out;
            if (ret == Z_MEM_ERROR)
                fail(text, Z_MEM_ERROR);
            if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT) {
                if (info.m_ignoreDataCheck && strm.msg && std::strcmp(strm.msg, "incorrect data check") == 0) {
                    keep(outChunk, produced);
                    return static_cast<size_t>(strm.total_in);
                }
                fail(text, Z_DATA_ERROR);
            }
            keep(outChunk, produced);
            if (ret == Z_STREAM_END)
                return static_cast<size_t>(strm.total_in);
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

void uncompressDataBuffer(const ByteArrayHolder& input, ByteArrayHolder& output, CompressionInfo info)
{
    if (info.m_type == CompressionInfo::Type::None) {
        output = input;
        return;
    }
    checkType(info);
    const auto& in = input.ref();
    inflateMember(in.data(), in.size(), &output.ref(), info);
}

size_t compressedMemberSize(const uint8_t* data, size_t size, CompressionInfo info)
{
    checkType(info);
    return inflateMember(data, size, nullptr, info);
}

}
