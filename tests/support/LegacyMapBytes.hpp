#pragma once

// A legacy map through its binary codec: the unpacked bytes it writes, and a map read from such bytes.

#include "Legacy/H3MMap.hpp"

#include "ByteOrderStream.hpp"

#include <cstdint>
#include <vector>

namespace Zarovia::Testing {

inline std::vector<uint8_t> legacyMapBytes(const H3MMap& map)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    Kestrum::ByteOrderDataStream stream(buffer);
    map.writeBinary(stream);
    return std::vector<uint8_t>(holder.data(), holder.data() + buffer.writeOffset());
}

// Reads the bytes into the map; a failure names the read offset through `offset` when given.
inline void readLegacyMapBytes(H3MMap& map, const std::vector<uint8_t>& bytes, int64_t* offset = nullptr)
{
    Kestrum::ByteArrayHolder holder;
    holder.ref() = bytes;
    Kestrum::ByteOrderBuffer     buffer(holder, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    try {
        map.readBinary(stream);
    } catch (...) {
        if (offset)
            *offset = buffer.readOffset();
        throw;
    }
}

}
