#pragma once

// Gzip members as other tools write them: the header fields our packer leaves out (a file name, a
// comment, an extra field, a header check value, the text hint) set on a member it packed.

#include "CompressionUtils.hpp"

#include <cstdint>
#include <string>

namespace Zarovia::Testing {

enum GzipHeaderFlag : uint8_t
{
    GzipText      = 0x01,
    GzipHeaderCrc = 0x02,
    GzipExtra     = 0x04,
    GzipName      = 0x08,
    GzipComment   = 0x10,
};

inline uint32_t gzipCrc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// `bytes` packed as one gzip member whose header carries the fields of `flags`, in the order the
// format gives them; `name` is the stored file name.
inline std::string gzipMember(const std::string& bytes, uint8_t flags, const std::string& name = "map.h3m", int level = 5)
{
    Kestrum::ByteArrayHolder in, out;
    in.ref().assign(bytes.begin(), bytes.end());
    Kestrum::compressDataBuffer(in, out, {Kestrum::CompressionInfo::Type::Gzip, level, false});
    const std::string packed(out.ref().begin(), out.ref().end());
    std::string       header = packed.substr(0, 10);
    header[3]                = char(flags);
    if (flags & GzipExtra)
        header += std::string("\x04\x00"
                              "ZR\x00\x01",
            6);
    if (flags & GzipName)
        header += name + '\0';
    if (flags & GzipComment)
        header += std::string("made elsewhere") + '\0';
    if (flags & GzipHeaderCrc) {
        const uint32_t crc = gzipCrc32(header);
        header += std::string{char(crc & 0xFF), char((crc >> 8) & 0xFF)};
    }
    return header + packed.substr(10);
}

}
