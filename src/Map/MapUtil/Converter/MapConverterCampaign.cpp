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
    try {
        readRecordBytes(m_buffer.m_parts[0],
            [this](Kestrum::ByteOrderDataStream& stream) { noteCodePage(m_campaign.readBinary(stream, m_settings.m_codePage)); });
    } catch (const std::runtime_error& e) {
        // A scenario member cut short or damaged past repair reads as bytes after the last member.
        if (m_buffer.m_bytesAfterMembers.empty())
            throw;
        throw std::runtime_error(std::string(e.what()) + "; " + m_buffer.m_bytesAfterMembers);
    }
}

// The header part, then the map part of every scenario that holds a map; m_data holds them one
// after another. An empty slot has no part.
void MapConverter::binarySerializeH3C()
{
    const auto& scenarios = m_campaign.m_scenarios;
    size_t      withMap = 0, maps = 0;
    bool        paired = true;
    for (const H3CScenario& scenario : scenarios) {
        const bool hasData = scenario.m_mapData.size() > 0;
        withMap += scenario.hasMap() ? 1 : 0;
        maps += hasData ? 1 : 0;
        paired = paired && hasData == scenario.hasMap();
    }
    if (!paired)
        throw std::runtime_error(
            "The campaign has " + std::to_string(withMap) + " scenarios but " + std::to_string(maps) + " scenario maps");

    std::vector<Kestrum::ByteArrayHolder> parts;
    parts.reserve(maps + 1);
    parts.push_back(writeRecordBytes([this](Kestrum::ByteOrderDataStream& stream) { m_campaign.writeBinary(stream); }));
    for (const H3CScenario& scenario : scenarios) {
        if (scenario.hasMap())
            parts.push_back(scenario.m_mapData);
    }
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
        scenarios.push_back({scenario.m_filename, scenario.m_mapData, scenario.hasMap()});
    Kestrum::PropertyTree meta;
    m_campaign.toJson(meta);
    setFolderListFiles(scenarios, meta);
}

}
