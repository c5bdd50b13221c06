// Packed members (zlib and gzip): the first four bytes give the size hint, the rest is the member.
// Whatever the hint, a member zlib reads gives zlib's bytes and member size, a member zlib refuses
// fails with zlib's error, the member size walk agrees with the inflate, and a gzip member that reads
// is found by the member test with its header inside it; the walk over gzip members finds the whole
// ones one after another and says why it stops at a member header; a member that reads
// packs and reads back to its bytes, in zlib too. The one-pass reader of members of known size,
// asked alone, reads only members zlib reads, to zlib's bytes and end, and it reads every member
// zlib's deflate makes, at any level and strategy, given its size or more.

#include "CompressionUtils.hpp"
#include "FuzzSupport.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t g_maxOut = size_t(1) << 20;

struct ZlibRead {
    bool                 ended = false;
    std::vector<uint8_t> bytes;
    size_t               consumed = 0;
    std::string          message;
};

// The output areas of the direct calls, made once: each inflater writes what it gives.
uint8_t* outputArea(int which)
{
    static std::vector<uint8_t> s_areas[1] = {std::vector<uint8_t>(g_maxOut + 1)};
    return s_areas[which].data();
}

// zlib's own whole-member inflate into at most `cap` bytes (window bits: 15 zlib, 31 gzip, -15 raw).
ZlibRead zlibRead(const std::vector<uint8_t>& member, int windowBits, size_t cap)
{
    ZlibRead read;
    z_stream strm{};
    if (inflateInit2(&strm, windowBits) != Z_OK)
        return read;
    std::vector<uint8_t> large;
    if (cap > g_maxOut)
        large.resize(cap + 1);
    uint8_t* const out = cap > g_maxOut ? large.data() : outputArea(0);
    strm.next_in       = const_cast<Bytef*>(member.data());
    strm.avail_in      = uInt(member.size());
    strm.next_out      = out;
    strm.avail_out     = uInt(cap + 1);
    const int done     = inflate(&strm, Z_FINISH);
    read.ended         = done == Z_STREAM_END;
    read.consumed      = strm.total_in;
    read.message       = strm.msg ? strm.msg : "";
    read.bytes.assign(out, out + strm.total_out);
    inflateEnd(&strm);
    return read;
}

// The one-pass reader alone, given `cap` bytes of room: what it reads, zlib reads alike.
void checkOnePass(const std::vector<uint8_t>& member, Kestrum::CompressionInfo info, size_t cap, bool zlibRead,
    const std::vector<uint8_t>& bytes, size_t consumed)
{
    std::vector<uint8_t> out;
    size_t               used = 0;
    if (!Kestrum::inflateOnePass(member.data(), member.size(), out, info, cap, &used))
        return;
    ZrFuzz::check(zlibRead, "the one-pass reader reads a member zlib refuses");
    ZrFuzz::check(out == bytes, "the one-pass reader and zlib give other bytes");
    ZrFuzz::check(used == consumed, "the one-pass reader and zlib end the member at other bytes");
}

// The member walk finds whole members one after another from the first, each where the one
// before ends, and stops at the end, at bytes that begin no member or at a damaged member. `read`
// tells whether the inflate read the first member, `checked` whether it looked at its check.
void checkWalk(const std::vector<uint8_t>& bytes, bool read, bool checked, size_t firstSize)
{
    const Kestrum::GzipMemberWalk walk       = Kestrum::walkGzipMembers(bytes.data(), bytes.size(), 0);
    const bool                    firstWhole = !walk.starts.empty() && walk.starts[0] == 0;
    ZrFuzz::check(checked ? firstWhole == read : !firstWhole || read, "the walk and the inflate disagree on the first member");
    if (firstWhole)
        ZrFuzz::check(
            (walk.starts.size() > 1 ? walk.starts[1] : walk.end) == firstSize, "the walk ends the first member elsewhere");
    size_t at = 0;
    for (const size_t start : walk.starts) {
        ZrFuzz::check(start == at && start < bytes.size(), "the walk skips bytes");
        at = start
            + Kestrum::compressedMemberSize(bytes.data() + start, bytes.size() - start, {Kestrum::CompressionInfo::Type::Gzip});
    }
    ZrFuzz::check(at == walk.end && walk.end <= bytes.size(), "the walk ends past its last member");
    const bool header = walk.end < bytes.size() && Kestrum::isGzipMemberStart(bytes.data() + walk.end, bytes.size() - walk.end);
    ZrFuzz::check(header == (walk.damaged || !walk.notAMember.empty()), "the walk stops at a member header without saying why");
    ZrFuzz::check(!(walk.damaged && !walk.notAMember.empty()), "damaged and no member at once");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Kestrum::ByteArrayHolder;
    using Kestrum::CompressionInfo;
    if (size < 5)
        return 0;
    uint32_t hint = 0;
    std::memcpy(&hint, data, 4);
    const bool                 gzip = data[4] & 1;
    const CompressionInfo      info{gzip ? CompressionInfo::Type::Gzip : CompressionInfo::Type::Zlib, 5, bool(data[4] & 2)};
    const std::vector<uint8_t> member(data + 5, data + size);

    ByteArrayHolder input;
    input.ref() = member;
    ByteArrayHolder withHint, without;
    bool            read     = true;
    size_t          consumed = 0;
    std::string     error, errorWithout;
    try {
        consumed = Kestrum::uncompressDataBuffer(input, withHint, info, hint);
    } catch (const std::exception& e) {
        read  = false;
        error = e.what();
    }
    bool   readWithout     = true;
    size_t consumedWithout = 0;
    try {
        consumedWithout = Kestrum::uncompressDataBuffer(input, without, info);
    } catch (const std::exception& e) {
        readWithout  = false;
        errorWithout = e.what();
    }
    bool   sized      = true;
    size_t memberSize = 0;
    try {
        memberSize = Kestrum::compressedMemberSize(member.data(), member.size(), info);
    } catch (const std::exception&) {
        sized = false;
    }
    ZrFuzz::check(sized == readWithout, "the member size walk and the inflate disagree");
    ZrFuzz::check(memberSize == consumedWithout, "the inflate and the member size walk end at different bytes");
    if (readWithout) {
        ZrFuzz::check(read, "a member zlib reads does not read with the size hint");
        ZrFuzz::check(withHint.ref() == without.ref(), "the size hint changes the bytes");
        ZrFuzz::check(consumed == consumedWithout, "the size hint changes where the member ends");
    } else {
        ZrFuzz::check(!read, "a member zlib refuses reads with the size hint");
        ZrFuzz::check(error == errorWithout, "the size hint changes the error");
    }
    // Every gzip member zlib reads is found as one by the converter's test, its header within it.
    if (gzip && readWithout) {
        const size_t header = Kestrum::gzipHeaderSize(member.data(), member.size());
        ZrFuzz::check(Kestrum::isGzipMemberStart(member.data(), member.size()) && header > 0 && header < consumedWithout,
            "a member zlib reads is not found as a member");
    }
    if (gzip)
        checkWalk(member, readWithout, !info.m_ignoreDataCheck, consumedWithout);
    checkOnePass(member, info, std::min<size_t>(hint, g_maxOut), readWithout, without.ref(), consumedWithout);
    if (!readWithout)
        return 0;

    // Packed again, it reads back through this code and through zlib itself.
    ByteArrayHolder packed, back;
    Kestrum::compressDataBuffer(without, packed, info);
    Kestrum::uncompressDataBuffer(packed, back, info, without.ref().size());
    ZrFuzz::check(back.ref() == without.ref(), "packed bytes do not read back");
    const ZlibRead viaZlib = zlibRead(packed.ref(), gzip ? 31 : 15, without.ref().size());
    ZrFuzz::check(viaZlib.ended && viaZlib.bytes == without.ref() && viaZlib.consumed == packed.size(),
        "packed bytes do not read back in zlib");

    // zlib's deflate at a level and strategy from the input; the one-pass reader must read it, given
    // its size or more room.
    const std::vector<uint8_t>& plain = without.ref();
    z_stream                    strm{};
    const int                   strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    if (deflateInit2(
            &strm, (data[4] >> 2) % 10, Z_DEFLATED, gzip ? 31 : 15, (data[4] >> 6) + 6, strategies[(data[0] ^ data[3]) % 5])
        != Z_OK)
        return 0;
    std::vector<uint8_t> packedAgain(deflateBound(&strm, uLong(plain.size())) + 16);
    strm.next_in   = const_cast<Bytef*>(plain.data());
    strm.avail_in  = uInt(plain.size());
    strm.next_out  = packedAgain.data();
    strm.avail_out = uInt(packedAgain.size());
    const int done = deflate(&strm, Z_FINISH);
    packedAgain.resize(strm.total_out);
    deflateEnd(&strm);
    ZrFuzz::check(done == Z_STREAM_END, "deflate did not finish");
    const CompressionInfo checked{info.m_type, info.m_level, false};
    for (const size_t room : {plain.size(), plain.size() + (data[1] & 63)}) {
        std::vector<uint8_t> out;
        size_t               used = 0;
        ZrFuzz::check(Kestrum::inflateOnePass(packedAgain.data(), packedAgain.size(), out, checked, room, &used),
            "the one-pass reader does not read what deflate made");
        ZrFuzz::check(out == plain && used == packedAgain.size(), "the one-pass reader reads deflate's member wrong");
    }
    return 0;
}
