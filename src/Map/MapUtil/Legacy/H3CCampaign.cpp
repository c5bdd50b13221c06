#include "Legacy/H3CCampaign.hpp"

#include "Legacy/H3MObjectStreamDetail.hpp"

#include "ByteOrderStream.hpp"

#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace Zarovia {

namespace {

constexpr uint32_t s_extendedVersion = 10;
constexpr uint8_t  s_sizeWidth       = 4;

// Bytes of a version-10 trailing block after its first 33, by scenario index.
constexpr uint64_t s_extendedTrailer[] = {31, 34, 34, 37, 21, 33, 35, 31};

uint64_t packedBytes(uint64_t flags)
{
    return (flags + 7) / 8;
}

void readCutscene(Kestrum::ByteOrderDataStream& stream, H3CCutscene& cutscene)
{
    stream >> cutscene.m_enabled;
    if (cutscene.m_enabled != 0) {
        stream >> cutscene.m_video >> cutscene.m_music;
        stream.readString(cutscene.m_text);
    }
}

void writeCutscene(Kestrum::ByteOrderDataStream& stream, const H3CCutscene& cutscene)
{
    stream << cutscene.m_enabled;
    if (cutscene.m_enabled != 0) {
        stream << cutscene.m_video << cutscene.m_music;
        stream.writeString(cutscene.m_text);
    }
}

// Walks over the block after a scenario's cutscenes; every byte passed is checked to be there.
void skipTrailingBlock(Kestrum::ByteOrderDataStream& stream, uint32_t version, uint32_t index)
{
    using Detail::skip;
    skip(stream, 1 + 19);
    if (version == s_extendedVersion) {
        if (index >= std::size(s_extendedTrailer))
            throw std::out_of_range("invalid vector subscript");
        skip(stream, 13 + s_extendedTrailer[index]);
        return;
    }
    skip(stream, version >= 6 ? 18 : 17);
    switch (stream.readUInt8()) {
        case 1: {
            skip(stream, 1);
            const uint8_t count = stream.readUInt8();
            for (uint8_t i = 0; i < count; ++i) {
                switch (stream.readUInt8()) {
                    case 0:
                    case 4: skip(stream, 2 + 1); break;
                    case 1: skip(stream, 3 * 2); break;
                    case 2: skip(stream, 1); break;
                    case 3: skip(stream, 2 * 2); break;
                    case 5: skip(stream, 2 + 4); break;
                    case 6: skip(stream, 2 + 2); break;
                    case 7: skip(stream, 1 + 4); break;
                    default: break;
                }
            }
            break;
        }
        case 2: skip(stream, 2 * uint64_t{stream.readUInt8()}); break;
        case 3: skip(stream, 3 * uint64_t{stream.readUInt8()}); break;
        default: break;
    }
}

// The shortest block the skip accepts, all zero: written for a scenario that has none of its own
// (one read from JSON), so that the campaign reads back.
uint64_t emptyTrailingBlockSize(uint32_t version, size_t index)
{
    if (version == s_extendedVersion) {
        if (index >= std::size(s_extendedTrailer))
            throw std::out_of_range("invalid vector subscript");
        return 1 + 19 + 13 + s_extendedTrailer[index];
    }
    return 1 + 19 + (version >= 6 ? 18 : 17) + 1;
}

void readScenario(Kestrum::ByteOrderDataStream& stream, H3CScenario& scenario)
{
    const bool extended = scenario.m_version >= s_extendedVersion;
    stream.readString(scenario.m_filename);
    stream >> scenario.m_packedMapSize;
    Detail::requireBytes(stream, packedBytes(scenario.m_scenarioCount), 1, "Scenario preconditions");
    scenario.m_preconditions.assign(scenario.m_scenarioCount, 0);
    stream.readBitVector(scenario.m_preconditions);
    stream >> scenario.m_regionColor >> scenario.m_difficulty;
    stream.readString(scenario.m_regionText);
    readCutscene(stream, scenario.m_prolog);
    if (extended) {
        for (auto& cutscene : scenario.m_prologExtra)
            readCutscene(stream, cutscene);
    }
    readCutscene(stream, scenario.m_epilog);
    if (extended) {
        for (auto& cutscene : scenario.m_epilogExtra)
            readCutscene(stream, cutscene);
    }

    auto&         buffer = stream.getBuffer();
    const int64_t start  = buffer.readOffset();
    skipTrailingBlock(stream, scenario.m_version, scenario.m_index);
    const int64_t end = buffer.readOffset();
    buffer.setReadOffset(start);
    scenario.m_trailingBlock.resize(static_cast<size_t>(end - start));
    stream.readBlock(scenario.m_trailingBlock.data(), scenario.m_trailingBlock.size());
}

}

bool H3CScenario::operator==(const H3CScenario& other) const
{
    return m_version == other.m_version && m_scenarioCount == other.m_scenarioCount && m_index == other.m_index
        && m_filename == other.m_filename && m_packedMapSize == other.m_packedMapSize && m_preconditions == other.m_preconditions
        && m_regionColor == other.m_regionColor && m_difficulty == other.m_difficulty && m_regionText == other.m_regionText
        && m_prolog == other.m_prolog && m_epilog == other.m_epilog && m_prologExtra == other.m_prologExtra
        && m_epilogExtra == other.m_epilogExtra && m_trailingBlock == other.m_trailingBlock;
}

void H3CCampaign::readBinary(Kestrum::ByteOrderDataStream& stream)
{
    Detail::SizeWidthScope width(stream, s_sizeWidth);
    // Nothing of an earlier read stays; the scenarios keep only their map parts.
    std::vector<H3CScenario> scenarios = std::move(m_scenarios);
    *this                              = H3CCampaign();
    for (H3CScenario& scenario : scenarios) {
        H3CScenario fresh;
        fresh.m_mapData = scenario.m_mapData;
        scenario        = std::move(fresh);
    }
    m_scenarios = std::move(scenarios);

    stream >> m_version;
    if (m_version >= s_extendedVersion)
        stream >> m_unknown1 >> m_unknown2 >> m_unknown3 >> m_unknown4;
    stream >> m_campId;
    stream.readString(m_name);
    stream.readString(m_description);
    if (m_version > 4)
        stream >> m_difficultyChoosenByPlayer;
    stream >> m_musicId;

    const auto count = static_cast<uint32_t>(m_scenarios.size());
    for (uint32_t i = 0; i < count; ++i) {
        H3CScenario& scenario    = m_scenarios[i];
        scenario.m_version       = m_version;
        scenario.m_scenarioCount = count;
        scenario.m_index         = i;
        readScenario(stream, scenario);
        if (scenario.m_filename.empty())
            scenario.m_filename = "file" + std::to_string(i) + ".h3m";
    }
}

void H3CCampaign::writeBinary(Kestrum::ByteOrderDataStream& stream) const
{
    Detail::SizeWidthScope width(stream, s_sizeWidth);
    const bool             extended = m_version >= s_extendedVersion;
    stream << m_version;
    if (extended)
        stream << m_unknown1 << m_unknown2 << m_unknown3 << m_unknown4;
    stream << m_campId;
    stream.writeString(m_name);
    stream.writeString(m_description);
    if (m_version > 4)
        stream << m_difficultyChoosenByPlayer;
    stream << m_musicId;

    for (size_t i = 0; i < m_scenarios.size(); ++i) {
        const H3CScenario& scenario = m_scenarios[i];
        stream.writeString(scenario.m_filename);
        stream << scenario.m_packedMapSize;
        // The reader takes one flag per scenario of the campaign.
        std::vector<uint8_t> preconditions = scenario.m_preconditions;
        preconditions.resize(m_scenarios.size(), 0);
        stream.writeBitVector(preconditions);
        stream << scenario.m_regionColor << scenario.m_difficulty;
        stream.writeString(scenario.m_regionText);
        writeCutscene(stream, scenario.m_prolog);
        if (extended) {
            for (const auto& cutscene : scenario.m_prologExtra)
                writeCutscene(stream, cutscene);
        }
        writeCutscene(stream, scenario.m_epilog);
        if (extended) {
            for (const auto& cutscene : scenario.m_epilogExtra)
                writeCutscene(stream, cutscene);
        }
        if (scenario.m_trailingBlock.empty()) {
            const std::vector<uint8_t> zeros(emptyTrailingBlockSize(m_version, i), 0);
            stream.writeBlock(zeros.data(), zeros.size());
        } else {
            stream.writeBlock(scenario.m_trailingBlock.data(), scenario.m_trailingBlock.size());
        }
    }
}

}
