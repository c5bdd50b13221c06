// A map read and written again gives back the bytes it was read from, but at the offsets the
// reader notes as carrying nothing.

#include "Legacy/H3MMap.hpp"
#include "Legacy/H3MMapObjects.hpp"
#include "Legacy/H3MObjectStream.hpp"

#include "H3MMapFixtures.hpp"
#include "H3MObjectBytes.hpp"

#include "JsonUtils.hpp"

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

// Null when `bytes` read and write back faithfully (or do not read); else what differs.
std::string unfaithful(const std::vector<uint8_t>& bytes)
{
    H3MMap map;
    try {
        readMap(map, bytes);
    } catch (const std::exception&) {
        return {};
    }
    if (!map.trailerIntact())
        return {};
    const std::vector<uint8_t> written = writeMap(map);
    const auto result = compareH3MBytes(bytes.data(), bytes.size(), written.data(), written.size(), map.m_ignoredOffsets);
    if (result.conditionallyEqual())
        return {};
    if (result.m_firstDifferences.empty())
        return "size " + std::to_string(bytes.size()) + " written as " + std::to_string(written.size());
    const uint64_t at = result.m_firstDifferences.front();
    return "offset " + std::to_string(at) + ": " + std::to_string(bytes[at]) + " written as " + std::to_string(written[at]);
}

}

TEST(H3MMapFaithful, OneByteIdsReadUnsigned)
{
    struct Case {
        uint64_t             width;
        std::vector<uint8_t> bytes;
        uint32_t             id;
    };
    const Case cases[] = {
        {1, {0x87}, 135},
        {1, {0x7F}, 127},
        {1, {0xFE}, 254},
        {1, {0xFF}, s_h3mNone},
        {2, {0x87, 0x00}, 135},
        {2, {0xFE, 0xFF}, 0xFFFFFFFEu},
        {2, {0xFF, 0xFF}, s_h3mNone},
        {4, {0x87, 0x00, 0x01, 0x00}, 0x10087u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " bytes, id " + std::to_string(c.id));
        StreamFixture in(ROE, c.bytes);
        uint32_t      id = 0;
        readSizedId(in.stream(), c.width, id);
        EXPECT_EQ(id, c.id);
        StreamFixture out(ROE);
        writeSizedId(out.stream(), c.width, id);
        EXPECT_EQ(out.bytes(), c.bytes);
    }

    // A RoE victory artifact past 127.
    H3MMap roe                       = fixtureMap(MapFormat::ROE, 3);
    roe.m_victoryCondition.m_type    = H3MVictoryCondition::Type::ARTIFACT;
    roe.m_victoryCondition.m_artID   = 135;
    const std::vector<uint8_t> bytes = writeMap(roe);
    H3MMap                     readBack;
    readMap(readBack, bytes);
    EXPECT_EQ(readBack.m_victoryCondition.m_artID, 135u);
}

// Any one byte of a fixture map set to a value that no writer puts there: the map does not read,
// or it writes back the same bytes but at its ignored offsets. (The AB hero's spell byte is left out
// here.)
TEST(H3MMapFaithful, EveryByteOfAMapComesBackOrIsIgnored)
{
    const std::pair<MapFormat, uint32_t> editions[] = {
        {MapFormat::ROE, 3}, {MapFormat::SOD, 3}, {MapFormat::HOTA1, 3}, {MapFormat::HOTA3, 5}};
    for (const auto& [format, ver1] : editions) {
        SCOPED_TRACE(std::to_string(static_cast<int>(format)) + " v" + std::to_string(ver1));
        const std::vector<uint8_t> bytes = writeMap(fixtureMap(format, ver1));
        for (const uint8_t value : {uint8_t(0x92), uint8_t(0xFF)}) {
            size_t failures = 0;
            for (size_t i = 0; i < bytes.size() && failures < 5; ++i) {
                std::vector<uint8_t> changed = bytes;
                changed[i]                   = value;
                const std::string what       = unfaithful(changed);
                if (!what.empty()) {
                    ++failures;
                    ADD_FAILURE() << "byte " << i << " set to " << int(value) << ": " << what;
                }
            }
        }
    }
}

// What the file holds beyond the flags' meaning goes through the JSON document too: a flag byte
// other than 0 and 1, and the spare bits of a def's terrain masks.
TEST(H3MMapFaithful, RawFlagBytesAndTerrainSpareBitsGoThroughTheDocument)
{
    H3MMap map                                      = fixtureMap(MapFormat::SOD, 3);
    map.m_players[0].m_canHumanPlay.m_byte          = 0x92;
    map.m_objectDefs.at(0).m_terrainsHardUnusedBits = 0xFC;
    map.m_objectDefs.at(0).m_terrainsSoftUnusedBits = 0x04;
    const std::vector<uint8_t> bytes                = writeMap(map);

    H3MMap readBack;
    readMap(readBack, bytes);
    EXPECT_EQ(readBack.m_players[0].m_canHumanPlay.m_byte, 0x92);
    EXPECT_TRUE(readBack.m_players[0].m_canHumanPlay);
    EXPECT_EQ(readBack.m_objectDefs[0].m_terrainsHardUnusedBits, 0xFC);
    EXPECT_EQ(readBack.m_objectDefs[0].m_terrainsSoftUnusedBits, 0x04);
    EXPECT_EQ(readBack.m_objectDefs[0].m_terrainsHard, map.m_objectDefs[0].m_terrainsHard);
    EXPECT_EQ(writeMap(readBack), bytes);

    Kestrum::PropertyTree tree;
    readBack.toJson(tree);
    const std::string text = Kestrum::writeJsonToBuffer(tree, false);
    EXPECT_EQ(readBack.toJsonText(), text);
    EXPECT_NE(text.find("\"canHumanPlay\":146"), std::string::npos);
    EXPECT_NE(text.find("\"terrainsHardUnusedBits\":252"), std::string::npos);
    H3MMap fromJson;
    fromJson.fromJson(Kestrum::readJsonFromBuffer(text));
    EXPECT_EQ(writeMap(fromJson), bytes);

    // Spare bits that would take a terrain's bit are refused.
    map.m_objectDefs[0].m_terrainsHardUnusedBits = 0x01;
    EXPECT_THROW(writeMap(map), std::runtime_error);
}
