#pragma once

#include "ZRClassicImporterUtilExport.hpp"

#include "PropertyTree.hpp"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zarovia {

struct KnownResource {
    std::string legacyId;
    std::string newId;
    std::string destinationSubdir;
};

// What each legacy resource becomes: its new name, its folder in the pack and its
// post-process description. Names are compared byte for byte.
class ZRCLASSICIMPORTERUTIL_EXPORT KnownResources {
public:
    // Throws on an unreadable file, bad JSON or a wrongly shaped value.
    KnownResources(const std::filesystem::path& resourcesFile, const std::filesystem::path& postProcessFile);
    KnownResources(const KnownResources& other);
    KnownResources(KnownResources&& other) noexcept;
    KnownResources& operator=(const KnownResources& other);
    KnownResources& operator=(KnownResources&& other) noexcept;
    ~KnownResources();

    // nullptr for an unknown name.
    const KnownResource* find(const std::string& legacyId) const;
    // A null tree for a name without description.
    Kestrum::PropertyTree findPP(const std::string& legacyId) const;

private:
    void rebuildIndex();

private:
    std::vector<KnownResource>                             m_resources;
    std::unordered_map<std::string, const KnownResource*>  m_index;
    std::unordered_map<std::string, Kestrum::PropertyTree> m_postProcess;
};

}
