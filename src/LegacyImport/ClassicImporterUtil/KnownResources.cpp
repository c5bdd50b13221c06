/*
 * Loads two JSON tables into memory, answers lookups by legacy name from them, and checks whether
 * a folder of packs already holds most of the sprites they name. The entries live in one vector,
 * and a hash index points into it, so the index must be rebuilt whenever the vector is filled or
 * copied. Post-process descriptions are kept in a separate map and handed out as copies.
 */
#include "KnownResources.hpp"

#include "AppLocations.hpp"
#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"

#include <map>
#include <system_error>
#include <unordered_set>

namespace Zarovia {

namespace {

std::string elementText(const Kestrum::PropertyTreeList& list, size_t i)
{
    // An entry shorter than two elements reads the missing ones as empty.
    if (i >= list.size())
        return {};
    return list[i].getScalar().toString();
}

}

KnownResources::KnownResources(const std::filesystem::path& resourcesFile, const std::filesystem::path& postProcessFile)
{
    // Merely saves reallocations. A larger table still works, because the index is built after the
    // last entry is in.
    m_resources.reserve(10000);
    const auto resources = Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(resourcesFile));
    for (const auto& [key, value] : resources.getMap()) {
        const auto& list = value.getList();
        // The list holds the new name and then the subfolder. A one-element entry therefore has an
        // empty subfolder, and its files land directly in the pack.
        m_resources.push_back({key, elementText(list, 0), elementText(list, 1)});
    }
    rebuildIndex();

    const auto postProcess = Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(postProcessFile));
    for (const auto& [key, value] : postProcess.getMap())
        m_postProcess[key] = Kestrum::PropertyTree(value.getMap());
}

// Copying the index along would leave its pointers aimed at the other object's entries, so it is
// built anew from the copied vector.
KnownResources::KnownResources(const KnownResources& other)
    : m_resources(other.m_resources)
    , m_postProcess(other.m_postProcess)
{
    rebuildIndex();
}

// The default is enough here: a moved vector hands over its storage, so the entries keep their
// addresses and the moved index stays valid.
KnownResources::KnownResources(KnownResources&& other) noexcept = default;

KnownResources& KnownResources::operator=(const KnownResources& other)
{
    if (this != &other) {
        m_resources   = other.m_resources;
        m_postProcess = other.m_postProcess;
        rebuildIndex();
    }
    return *this;
}

KnownResources& KnownResources::operator=(KnownResources&& other) noexcept = default;

KnownResources::~KnownResources() = default;

KnownResources KnownResources::besideProgram()
{
    const auto folder = Kestrum::AppLocations("", "").getBinDir() / "gameResources";
    return KnownResources(folder / "knownResources.json", folder / "knownResourcesPostProcess.json");
}

void KnownResources::rebuildIndex()
{
    m_index.clear();
    for (const auto& resource : m_resources)
        m_index[resource.legacyId] = &resource;
}

// The pointer refers into this object's vector and is good until the object is destroyed or
// assigned to.
const KnownResource* KnownResources::find(const std::string& legacyId) const
{
    auto it = m_index.find(legacyId);
    return it == m_index.end() ? nullptr : it->second;
}

// Returned by value, so a caller can change the description for one file without affecting the
// next lookup.
Kestrum::PropertyTree KnownResources::findPP(const std::string& legacyId) const
{
    auto it = m_postProcess.find(legacyId);
    return it == m_postProcess.end() ? Kestrum::PropertyTree() : it->second;
}

bool holdsImportedPictures(const KnownResources& tables, const std::filesystem::path& packsFolder)
{
    namespace fs                           = std::filesystem;
    const std::string               suffix = ".zrsprite.json";
    // A set, so a sprite present in two packs counts once.
    std::unordered_set<std::string> found;
    std::error_code                 ec;
    // Errors end the walk instead of throwing. For a missing folder the loop body does not run,
    // nothing is found, and the result is false.
    for (fs::directory_iterator pack(packsFolder, ec), end; !ec && pack != end; pack.increment(ec)) {
        std::error_code packEc;
        if (pack->path().extension() != ".zrmod" || !pack->is_directory(packEc))
            continue;
        for (fs::recursive_directory_iterator file(pack->path(), fs::directory_options::skip_permission_denied, packEc), last;
             !packEc && file != last; file.increment(packEc)) {
            const std::string name = file->path().filename().string();
            std::error_code   fileEc;
            // The strict size comparison rules out a file named just like the suffix, which would
            // give an empty id. "abc.zrsprite.json" is stored as "abc".
            if (name.size() > suffix.size() && name.ends_with(suffix) && file->is_regular_file(fileEc))
                found.insert(name.substr(0, name.size() - suffix.size()));
        }
    }

    // Per kind: the entries named and those found.
    std::map<std::string, std::pair<size_t, size_t>> kinds;
    for (const KnownResource& entry : tables.all()) {
        auto& [named, present] = kinds[entry.destinationSubdir];
        ++named;
        present += found.contains(entry.newId) ? 1 : 0;
    }
    // Without this, an empty table would pass the loop below with nothing to check and report a
    // complete import.
    if (kinds.empty())
        return false;
    for (const auto& [kind, counts] : kinds)
        if (counts.second * 2 < counts.first)
            return false;
    return true;
}

}
