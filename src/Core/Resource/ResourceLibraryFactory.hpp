#pragma once

#include "IResourceLibraryFactory.hpp"
#include "ResourceIndex.hpp"
#include "ZRCoreResourceExport.hpp"

#include <filesystem>
#include <memory>

namespace Zarovia::Core {

// Finds resource packs (folders named "<id>.zrmod") below root folders and indexes their files.
class ZRCORERESOURCE_EXPORT ResourceLibraryFactory : public IResourceLibraryFactory {
public:
    struct ModInfo {
        std::filesystem::path m_path;
        ResourceIndex         m_resources;
    };

    ResourceLibraryFactory();
    ~ResourceLibraryFactory() override;
    ResourceLibraryFactory(const ResourceLibraryFactory&)            = delete;
    ResourceLibraryFactory& operator=(const ResourceLibraryFactory&) = delete;

    // Registers every pack folder below the root; packs inside packs are not registered.
    void scanForMods(const std::filesystem::path& root);

    // Indexes the files of every registered pack.
    void scanModSubfolders() const;

    std::shared_ptr<const IResourceLibrary> create(const std::vector<std::string>& modsOrder) const override;

private:
    struct Impl;
    Impl* m_impl;
};

}
