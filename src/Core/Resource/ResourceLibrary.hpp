/*
 * Library that owns its index in memory; two queries need only that index, while fileExists also
 * asks the file system about the path found.
 */
#pragma once

#include "IResourceLibrary.hpp"
#include "ResourceIndex.hpp"
#include "ZRCoreResourceExport.hpp"

namespace Zarovia::Core {

class ZRCORERESOURCE_EXPORT ResourceLibrary : public IResourceLibrary {
public:
    // Takes the index by rvalue, so the caller has to give it up.
    explicit ResourceLibrary(ResourceIndex&& index);
    ~ResourceLibrary() override;

    bool                  hasResource(ResourceType type, const std::string& id) const override;
    bool                  fileExists(ResourceType type, const std::string& id) const override;
    std::filesystem::path get(ResourceType type, const std::string& id) const noexcept override;

private:
    const std::filesystem::path* find(ResourceType type, const std::string& id) const noexcept;

    ResourceIndex m_resourceIndex;
};

}
