// Packed members (zlib and gzip): the first four bytes give the size hint, the rest is the member.
// Whatever the hint, an inflated member gives the same bytes, and the member size walk agrees with
// the inflate on whether the member reads; a member that reads packs and reads back to its bytes.

#include "CompressionUtils.hpp"
#include "FuzzSupport.hpp"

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
    bool            read     = true;
    size_t          consumed = 0;
    try {
        consumed = Kestrum::uncompressDataBuffer(input, withHint, info, hint);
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
    bool   sized      = true;
    size_t memberSize = 0;
    try {
        memberSize = Kestrum::compressedMemberSize(member.data(), member.size(), info);
    } catch (const std::exception&) {
        sized = false;
    }
    ZrFuzz::check(sized == read, "the member size walk and the inflate disagree");
    ZrFuzz::check(memberSize == consumed, "the inflate and the member size walk end at different bytes");
    if (!read)
        return 0;
    ZrFuzz::check(withHint.ref() == without.ref(), "the size hint changes the bytes");

    ByteArrayHolder packed, back;
    Kestrum::compressDataBuffer(withHint, packed, info);
    Kestrum::uncompressDataBuffer(packed, back, info, withHint.ref().size());
    ZrFuzz::check(back.ref() == withHint.ref(), "packed bytes do not read back");
    return 0;
}
