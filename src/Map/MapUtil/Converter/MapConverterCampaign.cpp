// Campaigns (h3c): the header in m_buffer.m_parts[0], one scenario map in each later part.
#include "Converter/MapConverter.hpp"

#include "Converter/MapConverterUtils.hpp"

#include <stdexcept>
#include <string>

namespace Zarovia {

void MapConverter::binaryDeserializeH3C()
{
    requireState(m_buffer, BufferState::Uncompressed);
    if (m_buffer.m_parts.empty())
        throw std::runtime_error("The campaign " + pathToUtf8(m_buffer.m_path) + " has no header part");

    m_campaign.m_scenarios.clear();
    m_campaign.m_scenarios.resize(m_buffer.m_parts.size() - 1);
    for (size_t i = 1; i < m_buffer.m_parts.size(); ++i)
        m_campaign.m_scenarios[i - 1].m_mapData = m_buffer.m_parts[i];
    readRecordBytes(m_buffer.m_parts[0], [this](Kestrum::ByteOrderDataStream& stream) { m_campaign.readBinary(stream); });
}

// The header part, then the map part of every scenario; m_data holds them one after another.
void MapConverter::binarySerializeH3C()
{
    const auto& scenarios = m_campaign.m_scenarios;
    size_t      maps      = 0;
    for (const H3CScenario& scenario : scenarios)
        maps += scenario.m_mapData.size() > 0 ? 1 : 0;
    if (maps != scenarios.size())
        throw std::runtime_error(
            "The campaign has " + std::to_string(scenarios.size()) + " scenarios but " + std::to_string(maps) + " scenario maps");

    std::vector<Kestrum::ByteArrayHolder> parts;
    parts.reserve(scenarios.size() + 1);
    parts.push_back(writeRecordBytes([this](Kestrum::ByteOrderDataStream& stream) { m_campaign.writeBinary(stream); }));
    for (const H3CScenario& scenario : scenarios)
        parts.push_back(scenario.m_mapData);
    m_buffer.m_data  = joinParts(parts);
    m_buffer.m_parts = std::move(parts);
    m_buffer.m_state = BufferState::Uncompressed;
}

void MapConverter::propertySerializeH3C()
{
    m_campaign.toJson(m_buffer.m_tree);
}

void MapConverter::propertyDeserializeH3C()
{
    m_campaign.fromJson(m_buffer.m_tree);
}

void MapConverter::convertH3CToFolderList()
{
    std::vector<FolderEntry> scenarios;
    scenarios.reserve(m_campaign.m_scenarios.size());
    for (const H3CScenario& scenario : m_campaign.m_scenarios)
        scenarios.push_back({scenario.m_filename, scenario.m_mapData});
    Kestrum::PropertyTree meta;
    m_campaign.toJson(meta);
    setFolderListFiles(scenarios, meta);
}

}
