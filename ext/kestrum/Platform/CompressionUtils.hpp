#pragma once

#include "ByteArrayHolder.hpp"
#include "KestrumPlatformExport.hpp"

#include <cstddef>
#include <cstdint>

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

// `output` must hold an empty buffer of its own; result bytes are appended to it. `sizeHint`, the
// expected inflated size where it is known (0: unknown), sizes the output buffer up front; it is
// cut to what the input can inflate to.
KESTRUMPLATFORM_EXPORT void compressDataBuffer(const ByteArrayHolder& input, ByteArrayHolder& output, CompressionInfo info);
KESTRUMPLATFORM_EXPORT void uncompressDataBuffer(
    const ByteArrayHolder& input, ByteArrayHolder& output, CompressionInfo info, size_t sizeHint = 0);

// How many bytes the packed member at the start of `data` takes, its trailer included, found by
// inflating it whole; fails as uncompressDataBuffer does. Bytes after the member are not read.
// `info` must name Gzip or Zlib.
KESTRUMPLATFORM_EXPORT size_t compressedMemberSize(const uint8_t* data, size_t size, CompressionInfo info);

namespace Detail {
// The quick way for a zlib member of known size: inflates it whole into `out` and gives true, or
// gives false for anything it does not take (uncompressDataBuffer then asks zlib). A true answer
// gives zlib's bytes, with the check value verified.
KESTRUMPLATFORM_EXPORT bool inflateZlibMember(
    const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t* produced, size_t* consumed);
}

}
