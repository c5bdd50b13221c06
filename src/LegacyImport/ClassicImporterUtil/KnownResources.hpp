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

    // The tables the programs ship in "gameResources" beside the running program.
    static KnownResources besideProgram();

    // nullptr for an unknown name.
    const KnownResource* find(const std::string& legacyId) const;
    // Every entry of the resources table, in the order of its names.
    const std::vector<KnownResource>& all() const { return m_resources; }
    // A null tree for a name without description.
    Kestrum::PropertyTree findPP(const std::string& legacyId) const;

private:
    void rebuildIndex();

private:
    std::vector<KnownResource>                             m_resources;
    std::unordered_map<std::string, const KnownResource*>  m_index;
    std::unordered_map<std::string, Kestrum::PropertyTree> m_postProcess;
};

// Whether the packs of a folder hold what an import of the legacy pictures gives: of each kind
// (the folder the tables give an entry) at least half of the entries' sprites, found by id in any
// pack ("<pack>.zrmod") below the folder. An import of a base-game installation gives nearly all of
// them; one broken off early or of a few files leaves most kinds short. False for a missing folder.
ZRCLASSICIMPORTERUTIL_EXPORT bool holdsImportedPictures(const KnownResources& tables, const std::filesystem::path& packsFolder);

}
