// Campaigns (h3c): the header in m_buffer.m_parts[0], one scenario map in each later part.
#include "Converter/MapConverter.hpp"

#include "Converter/MapConverterUtils.hpp"

#include <stdexcept>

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

// The header part alone; the scenario maps are not written.
void MapConverter::binarySerializeH3C()
{
    m_buffer.m_data  = writeRecordBytes([this](Kestrum::ByteOrderDataStream& stream) { m_campaign.writeBinary(stream); });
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
