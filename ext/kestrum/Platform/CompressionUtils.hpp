#pragma once

#include "ByteArrayHolder.hpp"
#include "KestrumPlatformExport.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestrum {

struct CompressionInfo {
    enum class Type : int32_t
    {
        None = 0,
        Gzip = 1,
        Zlib = 2,
    };
    Type m_type            = Type::None;
    int  m_level           = 5;
    bool m_ignoreDataCheck = false;
};

// `output` must hold an empty buffer of its own; result bytes are appended to it. Packing is one
// libdeflate call at `m_level` (0 to 9, -1: 6). `sizeHint`, the expected inflated size where it is
// known (0: unknown), is taken only up to what the input can inflate to: with it, a one-pass reader
// reads the member whole into a buffer of that size, where its codes are complete and zlib would
// read them alike; a member without one, or that does not read that way, is read by zlib, which
// gives its bytes or its error. Inflating reads the first packed member
// and gives how many bytes it takes (as compressedMemberSize; 0 for Type::None).
KESTRUMPLATFORM_EXPORT void   compressDataBuffer(const ByteArrayHolder& input, ByteArrayHolder& output, CompressionInfo info);
KESTRUMPLATFORM_EXPORT size_t uncompressDataBuffer(
    const ByteArrayHolder& input, ByteArrayHolder& output, CompressionInfo info, size_t sizeHint = 0);

// The one-pass reader of members of known size alone, without zlib behind it: whether it reads
// the member at `data` into at most `outSize` bytes, appended to `out`, and how many input bytes
// the member takes. Where it reads a member, zlib reads it to the same bytes and the same end;
// where it does not, zlib may still read it (uncompressDataBuffer then does). For tests.
KESTRUMPLATFORM_EXPORT bool inflateOnePass(
    const uint8_t* data, size_t size, std::vector<uint8_t>& out, CompressionInfo info, size_t outSize, size_t* consumed);

// How many bytes the packed member at the start of `data` takes, its trailer included, found by
// inflating it whole; fails as uncompressDataBuffer does. Bytes after the member are not read.
// `info` must name Gzip or Zlib.
KESTRUMPLATFORM_EXPORT size_t compressedMemberSize(const uint8_t* data, size_t size, CompressionInfo info);

// Whether a gzip member starts at `data`: the identification bytes 1F 8B, method 8 (deflate) and a
// flag byte without the reserved bits 5 to 7. Any of the flags for a text hint, a header check
// value, an extra field, a file name and a comment may be set. Needs 4 bytes; fewer give false.
KESTRUMPLATFORM_EXPORT bool isGzipMemberStart(const uint8_t* data, size_t size);

// The size of the gzip member header at `data`: the 10 fixed bytes and the extra field, file name,
// comment and header check value its flags announce; 0 where no member starts or the header runs
// past `size`.
KESTRUMPLATFORM_EXPORT size_t gzipHeaderSize(const uint8_t* data, size_t size);

// The gzip members that follow one another in `data` from `from` on (a member's end, or the start
// of the bytes). Each member found is whole: it inflates to its end and its trailing check holds.
// The walk stops at the end of the bytes, at bytes that begin no member header, and at bytes that
// begin one but do not inflate to a whole member: those are bytes after the last member. A member
// that inflates to its end but fails its check is damaged.
struct GzipMemberWalk {
    std::vector<size_t> starts;          // of the whole members found, rising
    size_t              end = 0;         // where the last of them ends (`from` when none)
    std::string         notAMember;      // why the bytes from `end` on are no member, where they begin like one
    bool                damaged = false; // the member at `end` inflates whole but fails its check
    std::string         damage;          // its inflate error
};
KESTRUMPLATFORM_EXPORT GzipMemberWalk walkGzipMembers(const uint8_t* data, size_t size, size_t from);

}
