#pragma once

#include "IdHash.hpp"
#include "ResourceType.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Zarovia::Core {

using ResourceIdHash = Kestrum::IdHash;

// File path of every resource id, per kind.
using ResourceIdMap = std::unordered_map<std::string, std::filesystem::path, ResourceIdHash>;
using ResourceIndex = std::map<ResourceType, ResourceIdMap>;

}
