#include "KnownResources.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"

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
    m_resources.reserve(10000);
    const auto resources = Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(resourcesFile));
    for (const auto& [key, value] : resources.getMap()) {
        const auto& list = value.getList();
        m_resources.push_back({key, elementText(list, 0), elementText(list, 1)});
    }
    rebuildIndex();

    const auto postProcess = Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(postProcessFile));
    for (const auto& [key, value] : postProcess.getMap())
        m_postProcess[key] = Kestrum::PropertyTree(value.getMap());
}

KnownResources::KnownResources(const KnownResources& other)
    : m_resources(other.m_resources)
    , m_postProcess(other.m_postProcess)
{
    rebuildIndex();
}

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

void KnownResources::rebuildIndex()
{
    m_index.clear();
    for (const auto& resource : m_resources)
        m_index[resource.legacyId] = &resource;
}

const KnownResource* KnownResources::find(const std::string& legacyId) const
{
    auto it = m_index.find(legacyId);
    return it == m_index.end() ? nullptr : it->second;
}

Kestrum::PropertyTree KnownResources::findPP(const std::string& legacyId) const
{
    auto it = m_postProcess.find(legacyId);
    return it == m_postProcess.end() ? Kestrum::PropertyTree() : it->second;
}

}
