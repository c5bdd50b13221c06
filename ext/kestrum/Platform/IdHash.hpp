#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Kestrum {

// 64-bit FNV-1a over the bytes of an id; the hash of every id-keyed map.
constexpr uint64_t fnv1a64(std::string_view id) noexcept
{
    uint64_t hash = 14695981039346656037ULL;
    for (char c : id) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

struct IdHash {
    using is_transparent = void;
    size_t operator()(std::string_view id) const noexcept { return static_cast<size_t>(fnv1a64(id)); }
};

}
