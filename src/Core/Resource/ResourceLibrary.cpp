/*
 * Answers lookups from an index taken over at construction, which no method here changes. Each
 * public query goes through the same private search.
 */
#include "ResourceLibrary.hpp"

#include <system_error>

namespace Zarovia::Core {

IResourceLibrary::~IResourceLibrary() = default;

ResourceLibrary::ResourceLibrary(ResourceIndex&& index)
    : m_resourceIndex(std::move(index))
{ }

ResourceLibrary::~ResourceLibrary() = default;

// Null means that either the kind or the id is missing. The pointer leads into the index itself,
// so it must not outlive the library.
const std::filesystem::path* ResourceLibrary::find(ResourceType type, const std::string& id) const noexcept
{
    const auto kind = m_resourceIndex.find(type);
    if (kind == m_resourceIndex.end())
        return nullptr;
    const auto it = kind->second.find(id);
    return it == kind->second.end() ? nullptr : &it->second;
}

bool ResourceLibrary::hasResource(ResourceType type, const std::string& id) const
{
    return find(type, id) != nullptr;
}

bool ResourceLibrary::fileExists(ResourceType type, const std::string& id) const
{
    const auto* path = find(type, id);
    if (!path)
        return false;
    // With an error code the status call does not throw, so a file deleted after the scan simply
    // gives false.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::status(*path, ec));
}

std::filesystem::path ResourceLibrary::get(ResourceType type, const std::string& id) const noexcept
{
    // A copy of a path may throw only on allocation failure.
    try {
        const auto* path = find(type, id);
        return path ? *path : std::filesystem::path{};
    } catch (...) {
        return {};
    }
}

}
