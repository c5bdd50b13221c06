#include "Legacy/H3CCampaign.hpp"
#include "Legacy/TextReading.hpp"

#include "Legacy/H3MMap.hpp"
#include "Legacy/H3MObjectStreamDetail.hpp"

#include "ByteOrderStream.hpp"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace Zarovia {

namespace {

constexpr uint32_t s_extendedVersion = 10;
constexpr uint8_t  s_sizeWidth       = 4;
// Precondition bytes tried beyond those the map parts need (8 empty slots each).
constexpr uint64_t s_extraPreconditionBytes = 3;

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

void writeCutscene(Kestrum::ByteOrderDataStream& stream, const H3CCutscene& cutscene, CodePage codePage)
{
    stream << cutscene.m_enabled;
    if (cutscene.m_enabled != 0) {
        stream << cutscene.m_video << cutscene.m_music;
        writeLegacyText(stream, cutscene.m_text, codePage);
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

// Reads one scenario header whose preconditions take `preconditionBytes` bytes; all their bits
// are kept until the number of slots is known.
void readScenario(Kestrum::ByteOrderDataStream& stream, H3CScenario& scenario, uint64_t preconditionBytes)
{
    const bool extended = scenario.m_version >= s_extendedVersion;
    stream.readString(scenario.m_filename);
    stream >> scenario.m_packedMapSize;
    Detail::requireBytes(stream, preconditionBytes, 1, "Scenario preconditions");
    scenario.m_preconditions.assign(preconditionBytes * 8, 0);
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

// The scenario headers from `from` on, for one width of the preconditions: as many as read, up to
// the end or to the first that does not. Each try reads through a stream of its own, so that no
// failed read of an earlier try stays on the caller's.
struct SlotsRead {
    std::vector<H3CScenario> slots;
    int64_t                  end = 0;
    std::exception_ptr       failure; // of the header after the last one read
    int64_t                  failureOffset = 0;
};

SlotsRead readSlots(Kestrum::ByteOrderDataStream& like, int64_t from, uint32_t version, uint64_t preconditionBytes)
{
    Kestrum::ByteOrderBuffer     buffer(like.getBuffer().holder(), false);
    Kestrum::ByteOrderDataStream stream(buffer, like.getMask2(), like.getMask4(), like.getMask8());
    stream.setSizeWidth(like.getSizeWidth());
    stream.setUserData(like.getUserData());
    buffer.setReadOffset(from);

    SlotsRead result;
    while (buffer.remainingRead() > 0) {
        const int64_t start = buffer.readOffset();
        H3CScenario   scenario;
        scenario.m_version = version;
        scenario.m_index   = static_cast<uint32_t>(result.slots.size());
        try {
            readScenario(stream, scenario, preconditionBytes);
        } catch (const std::exception&) {
            result.failure       = std::current_exception();
            result.failureOffset = buffer.readOffset();
            buffer.setReadOffset(start);
            break;
        }
        result.slots.push_back(std::move(scenario));
    }
    result.end = buffer.readOffset();
    return result;
}

size_t mapSlots(const std::vector<H3CScenario>& slots)
{
    return static_cast<size_t>(std::count_if(slots.begin(), slots.end(), [](const H3CScenario& s) { return s.hasMap(); }));
}

}

bool H3CScenario::operator==(const H3CScenario& other) const
{
    return m_version == other.m_version && m_scenarioCount == other.m_scenarioCount && m_index == other.m_index
        && m_filename == other.m_filename && m_packedMapSize == other.m_packedMapSize && m_preconditions == other.m_preconditions
        && m_unusedPreconditionBits == other.m_unusedPreconditionBits && m_regionColor == other.m_regionColor
        && m_difficulty == other.m_difficulty && m_regionText == other.m_regionText && m_prolog == other.m_prolog
        && m_epilog == other.m_epilog && m_prologExtra == other.m_prologExtra && m_epilogExtra == other.m_epilogExtra
        && m_trailingBlock == other.m_trailingBlock;
}

CodePageGuess H3CCampaign::readBinary(Kestrum::ByteOrderDataStream& stream, std::optional<CodePage> codePage)
{
    Detail::SizeWidthScope sizeWidth(stream, s_sizeWidth);
    // Nothing of an earlier read stays; of the scenarios only their map parts are taken.
    const std::vector<H3CScenario> scenarios = std::move(m_scenarios);
    *this                                    = H3CCampaign();

    stream >> m_version;
    if (m_version >= s_extendedVersion)
        stream >> m_unknown1 >> m_unknown2 >> m_unknown3 >> m_unknown4;
    stream >> m_campId;
    stream.readString(m_name);
    stream.readString(m_description);
    if (m_version > 4)
        stream >> m_difficultyChoosenByPlayer;
    stream >> m_musicId;

    // The preconditions take a bit per slot, so their width follows from the number of slots,
    // which is known only once they are read: the width is the one whose slots agree with it. A
    // campaign has at least a slot per map part; a few more bytes than those need are tried.
    auto&          buffer = stream.getBuffer();
    const int64_t  first  = buffer.readOffset();
    const size_t   parts  = scenarios.size();
    const uint64_t least  = std::max<uint64_t>(1, packedBytes(parts));
    SlotsRead      firstTry;
    // The slots of a width that reads the header to its end, to name what does not fit the file.
    std::optional<size_t> wholeHeaderMaps;
    for (uint64_t width = least;; ++width) {
        SlotsRead  read    = readSlots(stream, first, m_version, width);
        const bool fits    = std::max<uint64_t>(1, packedBytes(read.slots.size())) == width;
        const auto withMap = mapSlots(read.slots);
        if (fits && withMap == parts) {
            m_scenarios = std::move(read.slots);
            buffer.setReadOffset(read.end);
            break;
        }
        if (fits && !read.failure && !wholeHeaderMaps)
            wholeHeaderMaps = withMap;
        if (width == least)
            firstTry = std::move(read);
        if (width == least + s_extraPreconditionBytes) {
            if (!wholeHeaderMaps && firstTry.failure) {
                buffer.setReadOffset(firstTry.failureOffset);
                std::rethrow_exception(firstTry.failure);
            }
            throw std::runtime_error("The campaign header has "
                + std::to_string(wholeHeaderMaps ? *wholeHeaderMaps : mapSlots(firstTry.slots))
                + " scenarios with a map, the file holds " + std::to_string(parts) + " scenario maps");
        }
    }

    const auto count = static_cast<uint32_t>(m_scenarios.size());
    size_t     part  = 0;
    for (H3CScenario& scenario : m_scenarios) {
        scenario.m_scenarioCount = count;
        for (size_t i = count; i < scenario.m_preconditions.size(); ++i) {
            if (scenario.m_preconditions[i] != 0)
                scenario.m_unusedPreconditionBits |= static_cast<uint8_t>(1u << (i % 8));
        }
        scenario.m_preconditions.resize(count);
        if (scenario.hasMap())
            scenario.m_mapData = scenarios[part++].m_mapData;
    }
    m_trailingData.resize(static_cast<size_t>(buffer.remainingRead()));
    if (!m_trailingData.empty())
        stream.readBlock(m_trailingData.data(), m_trailingData.size());

    std::vector<LegacyText*> headerTexts = texts();
    CodePageGuess            guess{codePage.value_or(CodePage::Windows1252), std::nullopt};
    if (!codePage) {
        // The scenario maps' texts are raw here and only help to find the code page; a map that
        // does not read adds nothing.
        std::vector<H3MMap>      maps;
        std::vector<LegacyText*> all = headerTexts;
        maps.reserve(m_scenarios.size());
        for (const H3CScenario& scenario : m_scenarios) {
            if (scenario.m_mapData.size() == 0)
                continue;
            try {
                Kestrum::ByteOrderBuffer     mapBuffer(scenario.m_mapData, true);
                Kestrum::ByteOrderDataStream mapStream(mapBuffer);
                maps.emplace_back().readBinary(mapStream, std::nullopt, false);
            } catch (const std::exception&) {
                maps.pop_back();
                continue;
            }
            const std::vector<LegacyText*> mapTexts = maps.back().texts();
            all.insert(all.end(), mapTexts.begin(), mapTexts.end());
        }
        guess = guessCodePage(all);
    }
    m_codePage = decodeLegacyTexts(headerTexts, guess.codePage).codePage;
    return guess;
}

void H3CCampaign::writeRecords(Kestrum::ByteOrderDataStream& stream) const
{
    Detail::SizeWidthScope width(stream, s_sizeWidth);
    const bool             extended = m_version >= s_extendedVersion;
    stream << m_version;
    if (extended)
        stream << m_unknown1 << m_unknown2 << m_unknown3 << m_unknown4;
    stream << m_campId;
    writeLegacyText(stream, m_name, m_codePage);
    writeLegacyText(stream, m_description, m_codePage);
    if (m_version > 4)
        stream << m_difficultyChoosenByPlayer;
    stream << m_musicId;

    for (size_t i = 0; i < m_scenarios.size(); ++i) {
        const H3CScenario& scenario = m_scenarios[i];
        writeLegacyText(stream, scenario.m_filename, m_codePage);
        stream << scenario.m_packedMapSize;
        // The reader takes one flag per scenario of the campaign; the rest of the last byte is
        // what was read there.
        std::vector<uint8_t> preconditions = scenario.m_preconditions;
        preconditions.resize(m_scenarios.size(), 0);
        for (size_t bit = m_scenarios.size(); bit < packedBytes(m_scenarios.size()) * 8; ++bit)
            preconditions.push_back((scenario.m_unusedPreconditionBits >> (bit % 8)) & 1);
        stream.writeBitVector(preconditions);
        stream << scenario.m_regionColor << scenario.m_difficulty;
        writeLegacyText(stream, scenario.m_regionText, m_codePage);
        writeCutscene(stream, scenario.m_prolog, m_codePage);
        if (extended) {
            for (const auto& cutscene : scenario.m_prologExtra)
                writeCutscene(stream, cutscene, m_codePage);
        }
        writeCutscene(stream, scenario.m_epilog, m_codePage);
        if (extended) {
            for (const auto& cutscene : scenario.m_epilogExtra)
                writeCutscene(stream, cutscene, m_codePage);
        }
        if (scenario.m_trailingBlock.empty()) {
            const std::vector<uint8_t> zeros(emptyTrailingBlockSize(m_version, i), 0);
            stream.writeBlock(zeros.data(), zeros.size());
        } else {
            stream.writeBlock(scenario.m_trailingBlock.data(), scenario.m_trailingBlock.size());
        }
    }
    if (!m_trailingData.empty())
        stream.writeBlock(m_trailingData.data(), m_trailingData.size());
}

void H3CCampaign::writeBinary(Kestrum::ByteOrderDataStream& stream) const
{
    writeNamingTexts([&] { writeRecords(stream); }, [this](const LegacyText* text) { return textKey(text); });
}

}
