#pragma once

#include "ResourceType.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Zarovia::Core {

// 64-bit FNV-1a over the id bytes.
struct ResourceIdHash {
    size_t operator()(std::string_view id) const noexcept
    {
        uint64_t hash = 14695981039346656037ULL;
        for (unsigned char c : id) {
            hash ^= c;
            hash *= 1099511628211ULL;
        }
        return static_cast<size_t>(hash);
    }
};

// File path of every resource id, per kind.
using ResourceIdMap = std::unordered_map<std::string, std::filesystem::path, ResourceIdHash>;
using ResourceIndex = std::map<ResourceType, ResourceIdMap>;

}
