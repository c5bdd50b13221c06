/*
 * Interface for asking where the file of a resource lies, given its kind and id.
 */
#pragma once

#include "ResourceType.hpp"
#include "ZRCoreResourceExport.hpp"

#include <filesystem>
#include <string>

namespace Zarovia::Core {

// Read-only lookup of resource files by kind and id.
class ZRCORERESOURCE_EXPORT IResourceLibrary {
public:
    virtual ~IResourceLibrary();

    virtual bool                  hasResource(ResourceType type, const std::string& id) const  = 0;
    virtual bool                  fileExists(ResourceType type, const std::string& id) const   = 0;
    // An empty path means that the id is unknown, as no exception may leave this call.
    virtual std::filesystem::path get(ResourceType type, const std::string& id) const noexcept = 0;
};

}
