// Packed members (zlib and gzip): the first four bytes give the size hint, the rest is the member.
// Whatever the hint, an inflated member gives the same bytes, and the member size walk agrees with
// the inflate on whether the member reads; a member that reads packs and reads back to its bytes.
// The quick zlib inflate, asked directly, either refuses a member or gives zlib's bytes and size,
// and it takes every member zlib's deflate makes, at any level and strategy.

#include "CompressionUtils.hpp"
#include "FuzzSupport.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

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
    bool            read = true;
    try {
        Kestrum::uncompressDataBuffer(input, withHint, info, hint);
    } catch (const std::exception&) {
        read = false;
    }
    bool readWithout = true;
    try {
        Kestrum::uncompressDataBuffer(input, without, info);
    } catch (const std::exception&) {
        readWithout = false;
    }
    ZrFuzz::check(read == readWithout, "the size hint changes whether a member reads");
    bool sized = true;
    try {
        Kestrum::compressedMemberSize(member.data(), member.size(), info);
    } catch (const std::exception&) {
        sized = false;
    }
    ZrFuzz::check(sized == read, "the member size walk and the inflate disagree");

    if (!gzip) {
        std::vector<uint8_t> quick(std::min<size_t>(hint, size_t(1) << 20));
        size_t               produced = 0, consumed = 0;
        if (Kestrum::Detail::inflateZlibMember(member.data(), member.size(), quick.data(), quick.size(), &produced, &consumed)) {
            ZrFuzz::check(readWithout, "the quick inflate takes a member zlib refuses");
            quick.resize(produced);
            ZrFuzz::check(quick == without.ref(), "the quick inflate gives other bytes");
            ZrFuzz::check(consumed == Kestrum::compressedMemberSize(member.data(), member.size(), info),
                "the quick inflate ends the member elsewhere");
        }
    }
    if (!read)
        return 0;
    ZrFuzz::check(withHint.ref() == without.ref(), "the size hint changes the bytes");

    ByteArrayHolder packed, back;
    Kestrum::compressDataBuffer(withHint, packed, info);
    Kestrum::uncompressDataBuffer(packed, back, info, withHint.ref().size());
    ZrFuzz::check(back.ref() == withHint.ref(), "packed bytes do not read back");

    // zlib's deflate at a level and strategy from the input; the quick inflate must take it.
    const std::vector<uint8_t>& plain = withHint.ref();
    z_stream                    strm{};
    const int                   strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    if (deflateInit2(&strm, (data[4] >> 2) % 10, Z_DEFLATED, 15, (data[4] >> 6) + 6, strategies[(data[0] ^ data[3]) % 5]) != Z_OK)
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
    std::vector<uint8_t> quick(plain.size());
    size_t               produced = 0, consumed = 0;
    ZrFuzz::check(Kestrum::Detail::inflateZlibMember(
                      packedAgain.data(), packedAgain.size(), quick.data(), quick.size(), &produced, &consumed),
        "the quick inflate refuses what deflate made");
    quick.resize(produced);
    ZrFuzz::check(quick == plain && consumed == packedAgain.size(), "the quick inflate reads deflate's member wrong");
    return 0;
}
