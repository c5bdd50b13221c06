#pragma once

#include "ByteArrayHolder.hpp"
#include "KestrumPlatformExport.hpp"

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

// `output` must hold an empty buffer of its own; result bytes are appended to it.
KESTRUMPLATFORM_EXPORT void compressDataBuffer(const ByteArrayHolder& input, ByteArrayHolder& output, CompressionInfo info);
KESTRUMPLATFORM_EXPORT void uncompressDataBuffer(const ByteArrayHolder& input, ByteArrayHolder& output, CompressionInfo info);

}
