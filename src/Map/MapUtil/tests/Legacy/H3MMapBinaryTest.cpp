/*
 * Checks the map record against its two serialised forms, the binary file and the JSON document,
 * by taking maps around the loop and comparing bytes, trees and error texts. Most tests build a
 * record with fixtureMap or markedMap, turn it into bytes with writeMap, sometimes patch those
 * bytes, and hand them to readMap. The writer thus supplies much of the reader's input, so literal
 * byte counts, hand-built bodies and real map files serve as the independent check. Patch
 * positions are counted from the front, from a marker text, or back from the 124-byte trailer, so
 * they depend on the exact field order of the layout.
 */
#include "Legacy/H3MMap.hpp"
#include "Legacy/H3MMapObjects.hpp"

#include "H3MMapFixtures.hpp"
#include "H3MObjectBytes.hpp"

#include "CompressionUtils.hpp"
#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <typeinfo>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

// One format together with the ver1 its fixture is built for. The name is only a label, used for
// failure traces and for the seed file names, so it has to stay unique and usable as a file name.
struct MapEdition {
    const char* name;
    MapFormat   format;
    uint32_t    ver1;
};

// The order matters: IgnoredOffsetsTakeTheNoiseOfTheFile picks rows by index (0, 2, 6 and 8, which
// are ROE, SOD, HOTA3v1 and HOTA3v5). New rows belong at the end, or those indices have to move
// too.
const MapEdition s_editions[] = {
    {"ROE", MapFormat::ROE, 3},
    {"AB", MapFormat::AB, 3},
    {"SOD", MapFormat::SOD, 3},
    {"HC", MapFormat::HC, 3},
    {"HOTA1", MapFormat::HOTA1, 3},
    {"HOTA2v1", MapFormat::HOTA2, 1},
    {"HOTA3v1", MapFormat::HOTA3, 1},
    {"HOTA3v4", MapFormat::HOTA3, 4},
    {"HOTA3v5", MapFormat::HOTA3, 5},
    {"WOG", MapFormat::WOG, 3},
    {"VCMI", MapFormat::VCMI, 5},
    {"HOTA1v0", MapFormat::HOTA1, 0},
    {"HOTA3v0", MapFormat::HOTA3, 0},
};

// Comparing two of these trees is the tests' way to compare whole maps, object bodies included. A
// field that toJson left out would go unnoticed here, which is why the tests compare written bytes
// as well.
Kestrum::PropertyTree jsonOf(const H3MMap& map)
{
    Kestrum::PropertyTree tree;
    map.toJson(tree);
    return tree;
}

// Reads into a fresh map and returns the exception's text. A read that succeeds gives "no error",
// so a search for an expected message fails with a readable result instead of an empty one.
std::string readError(const std::vector<uint8_t>& bytes)
{
    H3MMap map;
    try {
        readMap(map, bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// Overwrites four bytes in little-endian order and never changes the length: 22 at offset 0
// becomes 16 00 00 00 in hex. The at() call throws if the offset runs past the end, so a
// miscounted position cannot write elsewhere.
void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes.at(offset + static_cast<size_t>(k)) = static_cast<uint8_t>(value >> (8 * k));
}

// Gives the offset of the first occurrence, so a marker must not appear earlier in the file. If
// the text is missing, the test is marked failed but goes on with bytes.size() as the offset.
size_t find(const std::vector<uint8_t>& bytes, const std::string& text)
{
    auto it = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    EXPECT_NE(it, bytes.end()) << text;
    return static_cast<size_t>(it - bytes.begin());
}

// A map without objects and events, its second rumor text a marker.
H3MMap markedMap(MapFormat format, uint32_t ver1)
{
    // The third argument is the side of the map. With 3, the two levels hold 3 * 3 * 2 = 18 tiles,
    // a number the read failure tests count on.
    H3MMap map = fixtureMap(format, ver1, 3);
    // With these three lists empty, the file ends in three zero counts of four bytes each, for
    // defs, objects and events, followed by the trailer. Tests find them at 12, 8 and 4 bytes
    // before the trailer.
    map.m_objectDefs.clear();
    map.m_objects.clear();
    map.m_globalEvents.clear();
    // The first rumor's name marks where the list starts, with its length and the rumor count in
    // the eight bytes before it. The last text marks where the list ends, so the next field begins
    // four bytes after "MARK".
    map.m_rumors = {{"RUMR", "x"}, {"y", "MARK"}};
    return map;
}

// The SoD fixture with a Pandora's box whose reward names an artifact and a unit beyond the SoD ones.
H3MMap sodMapWithWideIds()
{
    H3MMap       sod = fixtureMap(MapFormat::SOD, 3);
    // Copying an existing def keeps its masks and terrain lists at the lengths the writer demands;
    // only the id and subid are replaced to make it a Pandora's box.
    H3MObjectDef def = sod.m_objectDefs[0];
    def.m_id         = 6;
    def.m_subid      = 0;
    sod.m_objectDefs.push_back(def);
    // The body is put together byte by byte in SoD layout, so the reader is tested against bytes
    // that the writer did not produce.
    Bytes reward;
    reward.u8(0);                     // no message
    reward.u32(0).u32(0).u8(0).u8(0); // experience, mana, morale, luck
    reward.zeros(28).zeros(4).u8(0);  // resources, primary skills, no secondary skills
    // One artifact with a two-byte id. 170 lies past the 141 artifacts that a SoD map has flags
    // for, yet it is a legal value in a body.
    reward.u8(1).u16(170);            // artifacts
    reward.u8(0);                     // spells
    reward.u8(1).u16(196).u16(12);    // units
    reward.zeros(8);
    H3MObject pandora;
    // The new def was appended last, so its index is the size less one. The object must be added
    // after its def, or the defnum would point at another def.
    pandora.m_defnum = static_cast<uint32_t>(sod.m_objectDefs.size() - 1);
    pandora.m_impl   = createMapObject(6, 0);
    StreamFixture body(SOD, reward.m_bytes);
    pandora.m_impl->readBinary(body.stream());
    sod.m_objects.push_back(pandora);
    return sod;
}

}

// Equal trees show that reading lost nothing that the document carries, and equal bytes catch what
// the document itself might leave out. The last leg does the same for the document, because
// whatever JSON drops would be missing from the bytes written from it.
TEST(H3MMapBinary, FixtureMapsOfEveryEditionRoundTrip)
{
    for (const MapEdition& edition : s_editions) {
        SCOPED_TRACE(edition.name);
        const H3MMap               fixture = fixtureMap(edition.format, edition.ver1);
        const std::vector<uint8_t> bytes   = writeMap(fixture);

        H3MMap map;
        ASSERT_NO_THROW(readMap(map, bytes));
        EXPECT_TRUE(map.trailerIntact());
        EXPECT_EQ(jsonOf(map), jsonOf(fixture));
        EXPECT_EQ(writeMap(map), bytes);

        // Six players nobody plays: their isFactionRandom, and unused1 where stored; the last
        // allowed-artifact byte.
        const MapFormatFeatures& f = *map.m_features;
        // Six of the eight players are unplayed. A format that stores unused1 and the artifact
        // list therefore records 6 * 2 + 1 = 13 offsets, and one with neither records 6.
        EXPECT_EQ(map.m_ignoredOffsets.size(), (f.m_playerUnused1 ? 12u : 6u) + (f.m_allowedArtifacts ? 1u : 0u));

        // Binary, JSON text, binary.
        const std::string text = Kestrum::writeJsonToBuffer(jsonOf(map), true);
        H3MMap            fromJson;
        fromJson.fromJson(Kestrum::readJsonFromBuffer(text));
        EXPECT_EQ(writeMap(fromJson), bytes);
    }
}

TEST(H3MMapBinary, FixtureMapsHoldObjectsOfEveryClass)
{
    const H3MMap sod = fixtureMap(MapFormat::SOD, 3);
    // Lower bounds rather than exact counts, so the fixtures may gain objects without breaking
    // this test.
    EXPECT_GE(sod.m_objects.size(), 30u);
    const H3MMap factory = fixtureMap(MapFormat::HOTA3, 5);
    EXPECT_GE(factory.m_objects.size(), 8u);
    H3MMap read;
    readMap(read, writeMap(factory));
    ASSERT_EQ(read.m_objects.size(), factory.m_objects.size());
    // typeid on the dereferenced body compares the dynamic classes, so an object that came back as
    // another class with the same content would still be noticed.
    for (size_t i = 0; i < read.m_objects.size(); ++i)
        EXPECT_EQ(typeid(*read.m_objects[i].m_impl), typeid(*factory.m_objects[i].m_impl)) << i;
}

TEST(H3MMapBinary, IgnoredOffsetsTakeTheNoiseOfTheFile)
{
    // A brace list of copied rows, chosen to cover the oldest layout, SoD, and an early and a late
    // HotA version.
    for (const MapEdition& edition : {s_editions[0], s_editions[2], s_editions[6], s_editions[8]}) {
        SCOPED_TRACE(edition.name);
        const H3MMap         fixture = fixtureMap(edition.format, edition.ver1);
        std::vector<uint8_t> bytes   = writeMap(fixture);
        H3MMap               clean;
        readMap(clean, bytes);
        // With no offsets recorded, the loop below would change nothing and the test would pass
        // without proving anything. Bit 7 of the last artifact byte is free because flags fill
        // bytes from the low bit: 141 flags take 18 bytes, and the last byte holds only 5 of them.
        ASSERT_FALSE(clean.m_ignoredOffsets.empty());
        // Spare high bit of the artifact list, or a byte of a player nobody plays.
        for (int64_t offset : clean.m_ignoredOffsets)
            bytes[static_cast<size_t>(offset)] |= 0x80;

        H3MMap noisy;
        readMap(noisy, bytes);
        // The offsets must follow from the layout and not from the values found there, so noise
        // must not add or remove any.
        EXPECT_EQ(noisy.m_ignoredOffsets, clean.m_ignoredOffsets);
        EXPECT_EQ(jsonOf(noisy), jsonOf(fixture));
        const std::vector<uint8_t> written = writeMap(noisy);
        ASSERT_EQ(written.size(), bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) {
            // The check runs one way only. A byte that changed must be a recorded one, but a
            // recorded byte may well come back unchanged.
            if (written[i] != bytes[i])
                EXPECT_TRUE(clean.m_ignoredOffsets.count(static_cast<int64_t>(i))) << i;
        }
    }
}

TEST(H3MMapBinary, HeaderDetails)
{
    // A SoD file has no HotA version; ROE lacks the later fields and reads them as documented.
    H3MMap sod;
    readMap(sod, writeMap(fixtureMap(MapFormat::SOD, 3)));
    // Compared with a default map, because reading a SoD file has to leave the whole version block
    // as it was constructed.
    EXPECT_EQ(sod.m_hotaVer, H3MMap().m_hotaVer);
    EXPECT_EQ(*sod.m_features, MapFormatFeatures(MapFormat::SOD, 3));

    H3MMap roe;
    readMap(roe, writeMap(fixtureMap(MapFormat::ROE, 3)));
    // From here on, the expected values are what a ROE read has to fill in for fields its file
    // does not hold, so that later code can use the record without asking for the format. The
    // faction list is shorter too, 8 entries against 9 in the SoD layout.
    EXPECT_EQ(roe.m_levelLimit, 0);
    EXPECT_EQ(roe.m_players[0].m_unused1, 255);
    EXPECT_EQ(roe.m_players[0].m_allowedFactionsBitmask.size(), 8u);
    EXPECT_TRUE(roe.m_players[0].m_generateHeroAtMainTown);
    EXPECT_TRUE(roe.m_players[0].m_heroesNames.empty());
    EXPECT_TRUE(roe.m_placeholderHeroes.empty());
    EXPECT_TRUE(roe.m_disposedHeroes.empty());
    EXPECT_EQ(static_cast<int>(roe.m_players[1].m_aiTactic), 255);

    // HotA version fields by ver1.
    H3MMap v1;
    readMap(v1, writeMap(fixtureMap(MapFormat::HOTA2, 1)));
    EXPECT_EQ(v1.m_hotaVer.m_ver3, 12u);
    // Version 1 is expected to give 4294967295, the largest 32-bit value, as its round limit,
    // where version 4 gives 100.
    EXPECT_EQ(v1.m_hotaVer.m_roundLimit, 4294967295u);
    H3MMap v4;
    readMap(v4, writeMap(fixtureMap(MapFormat::HOTA3, 4)));
    EXPECT_EQ(v4.m_hotaVer.m_ver3, 15u);
    EXPECT_EQ(v4.m_hotaVer.m_roundLimit, 100u);
    EXPECT_EQ(v4.m_hotaVer.m_unknown3, 0u);

    // An AB event keeps humanAffected true and does not store it.
    H3MMap ab;
    readMap(ab, writeMap(fixtureMap(MapFormat::AB, 3)));
    EXPECT_TRUE(ab.m_globalEvents[1].m_humanAffected);
}

// A WOG file is a SoD file under another tag: no HotA version block, the SoD lists throughout,
// and object bodies may name artifacts and units beyond the SoD ones.
TEST(H3MMapBinary, WogMapsAreSodMapsUnderTheirOwnTag)
{
    const H3MMap         sod   = sodMapWithWideIds();
    std::vector<uint8_t> bytes = writeMap(sod);
    // Only the four tag bytes change and everything after them stays SoD output. If the reader
    // took any later field differently for this tag, the sizes below or the rewritten bytes would
    // no longer match.
    putU32(bytes, 0, 51);
    H3MMap wog;
    ASSERT_NO_THROW(readMap(wog, bytes));
    EXPECT_EQ(wog.m_format, MapFormat::WOG);
    EXPECT_EQ(*wog.m_features, MapFormatFeatures(MapFormat::SOD, 0));
    EXPECT_EQ(wog.m_hotaVer, H3MMap().m_hotaVer);
    EXPECT_EQ(wog.m_tiles.m_size, 5);
    EXPECT_EQ(wog.m_players[0].m_allowedFactionsBitmask.size(), 9u);
    EXPECT_EQ(wog.m_allowedHeroes.size(), 156u);
    EXPECT_EQ(wog.m_allowedArtifacts.size(), 141u);
    EXPECT_EQ(wog.m_allowedSecSkills.size(), 28u);
    EXPECT_EQ(wog.m_objectDefs[0].m_terrainsHard.size(), 10u);
    // The helper appends the box last, so back() is the object in question. The cast to a
    // reference throws if the body has another class, which ends the test here.
    const auto& read = dynamic_cast<const MapPandora&>(*wog.m_objects.back().m_impl);
    EXPECT_EQ(read.m_reward.m_artifacts, std::vector<uint32_t>{170});
    EXPECT_EQ(read.m_reward.m_creatures.m_stacks.at(0).m_id, 196u);

    EXPECT_EQ(writeMap(wog), bytes);
    Kestrum::PropertyTree json = jsonOf(wog);
    H3MMap                fromJson;
    fromJson.fromJson(Kestrum::readJsonFromBuffer(Kestrum::writeJsonToBuffer(json, false)));
    EXPECT_EQ(writeMap(fromJson), bytes);
    // The format entry is the one expected difference between the two documents. Once it is
    // overwritten, the comparison covers all the rest.
    json["format"] = jsonOf(sod)["format"];
    EXPECT_EQ(json, jsonOf(sod));

    // A HotA version in the record does not change the layout.
    fromJson.m_hotaVer.m_ver1 = 5;
    // The features are derived from the format and ver1, and assigning ver1 alone does not renew
    // them. Without this call the map would be written with the old layout and the comparison
    // would show nothing.
    fromJson.updateFeatures();
    EXPECT_EQ(writeMap(fromJson), bytes);
}

// Before HotA version 1 neither ver2 nor the six bytes after allowSpecialWeeks are stored.
TEST(H3MMapBinary, HotaVersionZeroLayout)
{
    for (MapFormat format : {MapFormat::HOTA1, MapFormat::HOTA3}) {
        SCOPED_TRACE(static_cast<int>(format));
        auto withWeeks = [format](uint32_t ver1) {
            H3MMap map                        = markedMap(format, ver1);
            // A value that is neither 0 nor 1 makes the field easy to recognise in the bytes, and
            // the last check of the loop uses it to confirm the computed offset.
            map.m_hotaVer.m_allowSpecialWeeks = 0x5A;
            return map;
        };
        const std::vector<uint8_t> v0 = writeMap(withWeeks(0));
        // The tag and ver1 take bytes 0 to 7. Finding the any-players byte at once at offset 8
        // shows that no ver2 was written between them.
        EXPECT_EQ(v0[8], 0); // the any-players byte
        EXPECT_EQ(v0[9], 3); // the map size
        H3MMap map;
        ASSERT_NO_THROW(readMap(map, v0));
        EXPECT_EQ(map.m_hotaVer.m_ver1, 0u);
        EXPECT_EQ(map.m_hotaVer.m_ver2, 0u);
        EXPECT_EQ(map.m_tiles.m_size, 3);
        EXPECT_EQ(writeMap(map), v0);

        // The artifact list's size follows allowSpecialWeeks, which the version-1 file follows with 16 and 0.
        // Before the first rumor's name: its length, the rumor count, the skill and spell flags, the artifact flags.
        const size_t artifactSize = find(v0, "RUMR") - 4 - 4 - 4 - 9 - 21 - 4;
        // The subtraction above walks back 46 bytes from the rumor name; its last 4 are the
        // artifact count itself, and the weeks byte stands 4 bytes ahead of that count in a
        // version-0 file.
        const size_t weeks        = artifactSize - 4;
        // Both counts round up to the same 21 flag bytes, as 161 / 8 and 165 / 8 each leave a
        // remainder above 20 full bytes. That is why one offset formula serves both formats.
        EXPECT_EQ(v0[artifactSize], format == MapFormat::HOTA3 ? 161 : 165);
        if (format == MapFormat::HOTA1) {
            std::vector<uint8_t> v1 = v0;
            putU32(v1, 4, 1);
            // The later position is filled first. Inserting the two bytes at offset 8 before this
            // would shift everything behind them, and artifactSize would point two bytes too
            // early.
            v1.insert(v1.begin() + static_cast<std::ptrdiff_t>(artifactSize), {16, 0, 0, 0, 0, 0});
            // These two bytes are ver2, which version 1 stores between ver1 and the any-players
            // byte. With the six above, the version-1 file is 8 bytes longer.
            v1.insert(v1.begin() + 8, {1, 0});
            EXPECT_EQ(writeMap(withWeeks(1)), v1);
        }
        EXPECT_EQ(v0[weeks], 0x5A);
    }
}

// A HotA map of version 0 made with the HotA editor.
TEST(H3MMapBinary, RealHotaVersionZeroMapRoundTrips)
{
    // The test data is stored packed, so it is inflated first, and all later offsets refer to the
    // unpacked bytes.
    const std::string packed = Kestrum::readFileIntoBuffer(std::string(ZR_TEST_DATA_DIR) + "/maps/dydzio__HotA_Untitled.h3m");
    Kestrum::ByteArrayHolder in, out;
    in.ref().assign(packed.begin(), packed.end());
    Kestrum::uncompressDataBuffer(in, out, {Kestrum::CompressionInfo::Type::Gzip});
    const std::vector<uint8_t>& bytes = out.ref();

    H3MMap map;
    ASSERT_NO_THROW(readMap(map, bytes));
    EXPECT_EQ(map.m_hotaVer.m_ver1, 0u);
    EXPECT_EQ(map.m_tiles.m_size, 36);
    EXPECT_EQ(map.m_allowedArtifacts.size(), 161u);
    // An ASSERT, because the next line indexes the first object.
    ASSERT_EQ(map.m_objects.size(), 30u);
    EXPECT_NE(dynamic_cast<const MapTown*>(map.m_objects[0].m_impl.get()), nullptr);
    EXPECT_TRUE(map.trailerIntact());

    // Written back, only the recorded offsets (the noise of players nobody plays) differ.
    const std::vector<uint8_t> written = writeMap(map);
    ASSERT_EQ(written.size(), bytes.size());
    size_t differing = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (written[i] != bytes[i]) {
            ++differing;
            EXPECT_TRUE(map.m_ignoredOffsets.count(static_cast<int64_t>(i))) << i;
        }
    }
    // Without at least one difference the file would hold no noise, and the offset check in the
    // loop would never have run.
    EXPECT_GT(differing, 0u);

    // Through the JSON text and back to the same bytes.
    H3MMap fromJson;
    fromJson.fromJson(Kestrum::readJsonFromBuffer(Kestrum::writeJsonToBuffer(jsonOf(map), true)));
    // The comparison is with the rewritten bytes, not the file's, because the noise at the ignored
    // offsets has already been dropped from the record and cannot come back through JSON.
    EXPECT_EQ(writeMap(fromJson), written);
}

TEST(H3MMapBinary, VictoryAndLossBlocks)
{
    using V = H3MVictoryCondition::Type;
    using L = H3MLossCondition::Type;
    // The size is stated per format because the width of an id depends on it; the type is an int
    // so that values outside the enum can be tried.
    struct Case {
        MapFormat format;
        uint32_t  ver1;
        int       type;
        size_t    bytes; // after the type byte
    };
    // Each sum starts with 2 for the two flags, followed by the condition's own data. An artifact
    // id takes 1 byte in ROE, 2 in SoD and 4 in HOTA3 version 5, a position takes 3, and a count
    // or amount takes 4. Type 200 stands for an unknown condition, which stores the flags alone,
    // and 255 for no condition, which stores nothing after the type.
    const Case victories[] = {
        {MapFormat::ROE, 3, 0, 2 + 1},
        {MapFormat::SOD, 3, 0, 2 + 2},
        {MapFormat::HOTA3, 5, 0, 2 + 4},
        {MapFormat::ROE, 3, 1, 2 + 1 + 4},
        {MapFormat::HOTA3, 5, 1, 2 + 2 + 4},
        {MapFormat::SOD, 3, 2, 2 + 1 + 4},
        {MapFormat::SOD, 3, 3, 2 + 3 + 2},
        {MapFormat::SOD, 3, 4, 2 + 3},
        {MapFormat::SOD, 3, 7, 2 + 3},
        {MapFormat::SOD, 3, 8, 2},
        {MapFormat::SOD, 3, 10, 2 + 1 + 3},
        {MapFormat::SOD, 3, 11, 2},
        {MapFormat::SOD, 3, 12, 2 + 4},
        {MapFormat::SOD, 3, 200, 2},
        {MapFormat::SOD, 3, 255, 0},
    };
    for (const Case& c : victories) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.format)) + "/" + std::to_string(c.type));
        H3MMap map                    = fixtureMap(c.format, c.ver1, 3);
        // The base map differs only in having a default condition, which is stored as the type
        // byte alone. Everything else cancels out when the two file sizes are subtracted, the type
        // byte included, and what is left is the data of the condition.
        H3MMap base                   = map;
        base.m_victoryCondition       = {};
        map.m_victoryCondition        = {};
        map.m_victoryCondition.m_type = static_cast<V>(c.type);
        // With type 255 the flags are not stored and read back as their defaults, so setting them
        // would break the comparison of the records below.
        if (c.type != 255) {
            map.m_victoryCondition.m_allowNormalVictory = true;
            map.m_victoryCondition.m_appliesToAI        = true;
        }
        H3MVictoryCondition& v = map.m_victoryCondition;
        switch (c.type) {
            // 100 fits the single byte of ROE. 0x1234 does not fit one byte, so it comes back
            // whole only if the wider formats store more than the low byte.
            case 0: v.m_artID = c.format == MapFormat::ROE ? 100 : 0x1234; break;
            case 1:
                v.m_creatureID    = 0xFFFFFFFFu; // sign-extended from the stored width
                v.m_creatureCount = 9;
                break;
            case 2: v.m_resourceID = 6, v.m_resourceAmount = 1000; break;
            case 3: v.m_pos = {1, 2, 1}, v.m_hallLevel = 2, v.m_castleLevel = 3; break;
            case 4:
            case 7: v.m_pos = {2, 2, 0}; break;
            case 10: v.m_artID = 200, v.m_pos = {0, 1, 1}; break;
            case 12: v.m_days = 70000; break;
            default: break;
        }
        const std::vector<uint8_t> bytes = writeMap(map);
        EXPECT_EQ(bytes.size() - writeMap(base).size(), c.bytes);
        H3MMap read;
        readMap(read, bytes);
        EXPECT_EQ(read.m_victoryCondition, map.m_victoryCondition);
    }

    // The sizes are again the bytes after the type: 3 for a position, 2 for a number of days, and
    // none for the unlisted type 3 or the standard condition.
    const std::pair<L, size_t> losses[] = {
        {L::LOSSCASTLE, 3}, {L::LOSSHERO, 3}, {L::TIMEEXPIRES, 2}, {static_cast<L>(3), 0}, {L::LOSSSTANDARD, 0}};
    for (const auto& [type, size] : losses) {
        H3MMap map           = fixtureMap(MapFormat::SOD, 3, 3);
        H3MMap base          = map;
        base.m_lossCondition = {};
        // Sets both possible fields, and the two checks that follow clear whichever one the type
        // does not store. A field left set but not stored would read back as its default and fail
        // the comparison. 400 days also needs both stored bytes.
        map.m_lossCondition  = {type, 400, {1, 1, 1}};
        if (type != L::TIMEEXPIRES)
            map.m_lossCondition.m_days = 0;
        if (type != L::LOSSCASTLE && type != L::LOSSHERO)
            map.m_lossCondition.m_pos = {};
        const std::vector<uint8_t> bytes = writeMap(map);
        EXPECT_EQ(bytes.size() - writeMap(base).size(), size);
        H3MMap read;
        readMap(read, bytes);
        EXPECT_EQ(read.m_lossCondition, map.m_lossCondition);
    }
}

TEST(H3MMapBinary, TileAndDefBits)
{
    // The seventh byte holds eight flags with the lowest bit first: 0x41 is bits 0 and 6, so the
    // first and the seventh flag of the expected tile are true.
    StreamFixture tileBytes(SOD, {1, 2, 3, 4, 5, 6, 0x41});
    H3MTile       tile;
    tile.readBinary(tileBytes.stream());
    EXPECT_EQ(tile, (H3MTile{1, 2, 3, 4, 5, 6, true, false, false, false, false, false, true, false}));

    Bytes def = Bytes().str("a.def").u8(0x01).zeros(5).zeros(5).u8(0x80).u8(0x03).u8(0x00).u8(0x01).u8(0x02);
    def.u32(7).u32(8).u8(1).u8(2).zeros(16);
    StreamFixture defBytes(SOD, def.m_bytes);
    H3MObjectDef  read;
    read.readBinary(defBytes.stream());
    // Masks are stored in reverse, with entry = 47 - (8 * byte + bit). Bit 0 of the first block
    // byte is entry 47, and bit 7 of the last visit byte is 47 - (40 + 7) = entry 0.
    EXPECT_EQ(read.m_blockMask[47], 1);
    EXPECT_EQ(read.m_blockMask[0], 0);
    EXPECT_EQ(read.m_visitMask[0], 1);
    // Terrain lists run backwards as well, over ten bits, with entry = 9 - bit. The bytes 03 00
    // set bits 0 and 1, which are entries 9 and 8; in the soft list 01 02 sets bits 0 and 9, which
    // are entries 9 and 0.
    EXPECT_EQ(read.m_terrainsHard, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(read.m_terrainsSoft, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(read.m_id, 7u);
    // The reader must stop exactly at the end of the def, or whatever follows it in a map would be
    // read out of step.
    EXPECT_EQ(defBytes.buffer().readOffset(), static_cast<int64_t>(def.size()));

    StreamFixture out(SOD);
    read.writeBinary(out.stream());
    EXPECT_EQ(out.bytes(), def.m_bytes);
}

TEST(H3MMapBinary, ReadFailuresNameTheProblemAndTheOffset)
{
    const std::vector<uint8_t> sod     = writeMap(markedMap(MapFormat::SOD, 3));
    const std::vector<uint8_t> hota    = writeMap(markedMap(MapFormat::HOTA3, 3));
    // This is where the trailer starts. The 12 bytes before it are the def, object and event
    // counts, all zero in a marked map.
    const size_t               sodEnd  = sod.size() - 124;
    const size_t               hotaEnd = hota.size() - 124;

    // The value is patched into a copy of the chosen map at the offset, and the message needs to
    // be only a part of the resulting text.
    struct Case {
        const char*                 name;
        const std::vector<uint8_t>* bytes;
        size_t                      offset;
        uint32_t                    value;
        std::string                 message;
    };
    // The reported offset is where reading stood when the value was refused, not where the value
    // lies. The tag ends at 4 and ver1 at 8. The SoD size lies at 5 to 8, and one more byte has
    // been read by the time it is checked, hence 10. For the events it is sodEnd, as their count
    // is the last field before the trailer.
    const Case cases[] = {
        {"format 22", &sod, 0, 22, "Invalid map format:22, offset=4"},
        {"format -1", &sod, 0, 0xFFFFFFFFu, "Invalid map format:-1, offset=4"},
        {"size 0", &sod, 5, 0, "Invalid map size:0, offset=10"},
        {"size -1", &sod, 5, 0xFFFFFFFFu, "Invalid map size:-1, offset=10"},
        {"size 253", &sod, 5, 253, "Invalid map size:253, offset=10"},
        // A HotA version after the last one read is named, before its layout is guessed at.
        {"HotA version 8", &hota, 4, 8, "Unsupported HotA map version:8, the supported versions are 0 to 7, offset=8"},
        {"HotA version 9", &hota, 4, 9, "Unsupported HotA map version:9, the supported versions are 0 to 7"},
        {"rumors", &sod, find(sod, "RUMR") - 8, 0x7FFFFFFF, "Got size that exceedes remaining buffer!"},
        {"stored hero count size", &hota, find(hota, "MARK") + 4, 0xFFFFFFFFu, "Got size that exceedes remaining buffer!"},
        {"defs", &sod, sodEnd - 12, 0xFFFFFFFFu, "Object defs of 4294967295 entries needs"},
        {"objects", &hota, hotaEnd - 8, 0x10000000u, "Objects of 268435456 entries needs"},
        {"events", &sod, sodEnd - 4, 5, "Got size that exceedes remaining buffer!, offset=" + std::to_string(sodEnd)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = *c.bytes;
        putU32(bytes, c.offset, c.value);
        EXPECT_NE(readError(bytes).find(c.message), std::string::npos) << readError(bytes);
    }

    H3MMap               invalid;
    std::vector<uint8_t> bytes = sod;
    putU32(bytes, 0, 22);
    EXPECT_THROW(readMap(invalid, bytes), std::runtime_error);
    // After a refused tag the record must say that it holds no valid format, so that it cannot be
    // mistaken for a map that was read.
    EXPECT_EQ(invalid.m_format, MapFormat::Invalid);

    // A tile count beyond the bytes left fails before the tiles are made.
    std::vector<uint8_t> cut(sod.begin(), sod.begin() + static_cast<std::ptrdiff_t>(sodEnd - 12 - 9 * 7 * 2 + 7));
    // A tile takes 7 bytes, so 18 of them need 126. The cut above leaves just the first tile, and
    // the message must name the full need, which shows that the size was checked before tile by
    // tile reading began.
    EXPECT_NE(readError(cut).find("Tile map of 18 entries needs 126 bytes"), std::string::npos) << readError(cut);
}

// Where the layout stores a count (HotA: the allowed heroes and artifacts, the hero settings with
// their extension) the stored count sizes the list, whatever the format's own: a real version-0 map
// holds 163 artifacts where another holds 161. Such a map writes back as read, through its JSON
// document too; a layout without the count needs the format's.
TEST(H3MMapBinary, StoredCountsSizeTheirLists)
{
    // The last three fields are the list lengths to force on the fixture, some shorter and some
    // longer than what it starts with.
    struct Case {
        const char* name;
        MapFormat   format;
        uint32_t    ver1;
        size_t      heroes, artifacts, custom;
    };
    const Case cases[] = {
        {"version 0, 163 artifacts", MapFormat::HOTA3, 0, 178, 163, 178},
        {"version 4, fewer", MapFormat::HOTA3, 4, 170, 150, 160},
        {"factory, more", MapFormat::HOTA1, 5, 200, 170, 203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        H3MMap map = fixtureMap(c.format, c.ver1);
        map.m_allowedHeroes.resize(c.heroes, 1);
        // The last flag differs from the ones added before it, so a list cut short or padded by a
        // few entries cannot compare as equal. With 163 artifacts this is the third flag in byte
        // 21.
        map.m_allowedHeroes.back() = 0;
        map.m_allowedArtifacts.resize(c.artifacts, 1);
        map.m_allowedArtifacts.back() = 0;
        map.m_customHeroData.resize(c.custom);
        // The extension goes with the hero settings entry by entry and shares their count, so both
        // lists are resized together.
        map.m_customHeroDataExt.resize(c.custom);
        // Values go into the last extension entry only where the layout stores extensions;
        // elsewhere they would be lost on writing and the documents would differ.
        if (map.m_features->m_customHeroDataExt)
            map.m_customHeroDataExt.back() = {7, 9};
        const std::vector<uint8_t> bytes = writeMap(map);

        H3MMap read;
        ASSERT_NO_THROW(readMap(read, bytes));
        EXPECT_EQ(read.m_allowedHeroes, map.m_allowedHeroes);
        EXPECT_EQ(read.m_allowedArtifacts, map.m_allowedArtifacts);
        EXPECT_EQ(read.m_customHeroData.size(), c.custom);
        EXPECT_EQ(jsonOf(read), jsonOf(map));
        EXPECT_EQ(writeMap(read), bytes);
        H3MMap fromJson;
        fromJson.fromJson(jsonOf(read));
        EXPECT_EQ(writeMap(fromJson), bytes);
    }

    // The version-0 fixture stores 161 artifacts; with that count alone changed to 163 (the same 21
    // flag bytes) the map reads.
    std::vector<uint8_t> bytes = writeMap(markedMap(MapFormat::HOTA3, 0));
    // Before the first rumor's name: its length, the rumor count, the skill and spell flags.
    const size_t count = find(bytes, "RUMR") - 4 - 4 - 4 - 9 - 21 - 4;
    ASSERT_EQ(bytes[count], 161);
    // Both counts are below 256, so changing the low byte changes the whole count. The flags need
    // 21 bytes either way, so nothing after them moves, and the two added entries come from bits
    // that were spare before.
    bytes[count] = 163;
    H3MMap read;
    ASSERT_NO_THROW(readMap(read, bytes));
    EXPECT_EQ(read.m_allowedArtifacts.size(), 163u);
    EXPECT_EQ(writeMap(read), bytes);

    // No count stored in SoD: the lengths are the format's.
    for (const auto& change : std::vector<std::function<void(H3MMap&)>>{
             [](H3MMap& m) { m.m_allowedHeroes.push_back(1); },
             [](H3MMap& m) { m.m_allowedArtifacts.pop_back(); },
             [](H3MMap& m) { m.m_customHeroData.pop_back(); },
         }) {
        // A new map for each change, so that one broken list cannot hide whether the next is
        // refused. Writing has to fail because the file has no place to record a different length,
        // and a reader would take the following fields from the wrong bytes.
        H3MMap sod = fixtureMap(MapFormat::SOD, 3);
        change(sod);
        EXPECT_THROW(writeMap(sod), std::runtime_error);
    }
}

// A stored count is bounded by the bytes its flags need: 1600 allowed heroes take the 200 bytes left,
// 1601 need one more.
TEST(H3MMapBinary, StoredCountsMustFitTheBytesLeft)
{
    // HOTA3 before version 3. Eight players nobody plays, no conditions, no teams.
    Bytes header = Bytes().u32(32).u32(1).u16(0).u8(1).u32(3).u8(0).str("").str("").u8(0).u8(0);
    // Fifteen bytes for each unplayed player, in the layout of this version. The count under test
    // comes right after the header, so a field too many or too few here would test some other
    // value.
    for (int i = 0; i < 8; ++i)
        header.u8(0).u8(0).u8(0).u8(0).u16(0).u8(0).u8(0).u8(0).u8(255).u8(0).u32(0);
    header.u8(255).u8(255).u8(0);
    const std::string exceeds = "Got size that exceedes remaining buffer!";
    // 1600 / 8 is exactly 200, and 1601 rounds up to 201. The largest value guards the rounding
    // itself: adding 7 in 32 bits would wrap to 6 and ask for 0 bytes.
    for (const uint32_t count : {1600u, 1601u, 0xFFFFFFFFu}) {
        Bytes bytes = header;
        bytes.u32(count).zeros(200);
        // Only this one message is looked for. The data ends right after the flags, so even with
        // 1600 heroes the map is incomplete and the read does not have to succeed.
        EXPECT_EQ(readError(bytes.m_bytes).find(exceeds) != std::string::npos, count != 1600u) << readError(bytes.m_bytes);
    }
}

TEST(H3MMapBinary, DefnumOutOfRange)
{
    H3MMap map = markedMap(MapFormat::SOD, 3);
    // A def made from nothing has to be given its list lengths by hand, 48 for each mask and 10
    // for each terrain list, because the writer refuses any other length.
    map.m_objectDefs.resize(1);
    map.m_objectDefs[0].m_blockMask.resize(48);
    map.m_objectDefs[0].m_visitMask.resize(48);
    map.m_objectDefs[0].m_terrainsHard.resize(10);
    map.m_objectDefs[0].m_terrainsSoft.resize(10);
    map.m_objectDefs[0].m_id = 145; // no body
    map.m_objects.resize(1);
    map.m_objects[0].m_impl    = createMapObject(145, 0);
    std::vector<uint8_t> bytes = writeMap(map);

    // Counted back from the end: the trailer, the event count, the 5 bytes that follow a defnum in
    // each object, and the defnum itself. This holds only because the object has no body and there
    // are no events.
    const size_t defnum = bytes.size() - 124 - 4 - 5 - 4;
    // With a single def, 0 is the only valid index, so 1 is the first one out of range.
    putU32(bytes, defnum, 1);
    EXPECT_THROW(readMap(map, bytes), std::out_of_range);
    try {
        readMap(map, bytes);
    } catch (const std::exception& e) {
        // The reported position is just behind the four bytes of the defnum, which shows that the
        // index is checked as soon as it is read and not when the def is first used.
        EXPECT_NE(std::string(e.what()).find("offset=" + std::to_string(defnum + 4)), std::string::npos) << e.what();
    }

    H3MMap bad = markedMap(MapFormat::SOD, 3);
    bad.m_objects.resize(1);
    bad.m_objects[0].m_impl = createMapObject(145, 0);
    // There are no defs at all here, so any defnum is out of range for the writer as well.
    EXPECT_THROW(writeMap(bad), std::out_of_range);
    // Lending one well-formed def makes the index valid, so the missing body is the problem that
    // the writer meets next.
    bad.m_objectDefs.resize(1, map.m_objectDefs[0]);
    bad.m_objects[0].m_impl.reset();
    try {
        writeMap(bad);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Empty object impl on write!");
    }
}

TEST(H3MMapBinary, TrailerCutShortOrFollowedByBytes)
{
    const std::vector<uint8_t> bytes = writeMap(markedMap(MapFormat::SOD, 3));
    // What a legacy generator's map holds of its trailer: 8 bytes, not zero.
    const uint8_t generator[] = {0x4f, 0x28, 0x01, 0x00, 0x7a, 0x50, 0x02, 0x00};
    // A case changes the length of the file, then states how many trailer bytes should be reported
    // missing and how many found after it.
    struct Case {
        int64_t change; // bytes added (positive) or cut (negative)
        int64_t missing, after;
        bool    marked = false; // the trailer bytes held repeat the generator's
    };
    for (const Case c : {Case{0, 0, 0}, Case{-50, 50, 0}, Case{-124, 124, 0}, Case{3, 0, 3}, Case{-116, 116, 0, true},
             Case{0, 0, 0, true}, Case{2, 0, 2, true}}) {
        SCOPED_TRACE(std::to_string(c.change) + (c.marked ? " marked" : ""));
        std::vector<uint8_t> file = bytes;
        // Bytes that are added get the value 0xAA, so they cannot pass for more of a zero trailer.
        file.resize(static_cast<size_t>(static_cast<int64_t>(file.size()) + c.change), 0xAA);
        const size_t trailerStart = bytes.size() - 124;
        // Only the trailer bytes that the file still holds are filled, and unmarked cases skip the
        // loop. With 116 missing, the 8 left take the pattern exactly once.
        for (size_t i = 0; c.marked && i < size_t(124 - c.missing); ++i)
            file[trailerStart + i] = generator[i % 8];
        H3MMap map;
        ASSERT_NO_THROW(readMap(map, file));
        EXPECT_EQ(map.m_missingTrailerBytes, c.missing);
        EXPECT_EQ(map.m_bytesAfterTrailer, c.after);
        // Intact speaks of length only: a full trailer with other bytes than zero still counts,
        // while a short one or one with bytes after it does not.
        EXPECT_EQ(map.trailerIntact(), c.change == 0);
        // The bytes are kept in the record only when they are not all zero. A trailer cut to 74
        // zero bytes leaves the list empty, and the missing count alone is enough to write it
        // back.
        EXPECT_EQ(map.m_trailer.size(), c.marked ? size_t(124 - c.missing) : 0u);
        // The trailer goes back as the file holds it, short or not zero, through the JSON document
        // too; bytes after it are not kept.
        const std::vector<uint8_t> expected(file.begin(), file.end() - c.after);
        EXPECT_EQ(writeMap(map), expected);
        H3MMap fromJson;
        fromJson.fromJson(jsonOf(map));
        EXPECT_EQ(writeMap(fromJson), expected);
    }
    // One byte more than the trailer is gone, so the event count is cut as well. That must fail as
    // an early end of data and not be taken for a short trailer.
    std::vector<uint8_t> intoEvents(bytes.begin(), bytes.end() - 125);
    EXPECT_NE(readError(intoEvents).find("EOF read buffer"), std::string::npos);
}

TEST(H3MMapBinary, WriteRefusesARecordThatDoesNotFitItsFormat)
{
    using Change = std::function<void(H3MMap&)>;
    // The key is the path that the error has to name, and the change breaks a fixture in that one
    // place.
    struct Case {
        const char* key;
        Change      change;
    };
    // Most rows give a list a length that the format cannot store. Others step just past a limit:
    // 256 disposed heroes where a byte counts to 255, 125 missing bytes of a 124-byte trailer,
    // version 8 after the last supported 7, size 253. The ROE row leaves the features alone on
    // purpose, so the tag and the layout disagree, and that must be refused too.
    const Case cases[] = {
        {"format", [](H3MMap& m) { m.m_format = MapFormat::Invalid, m.updateFeatures(); }},
        {"format", [](H3MMap& m) { m.m_format = MapFormat::ROE; }},
        {"hotaVer.allowedDifficulties", [](H3MMap& m) { m.m_hotaVer.m_allowedDifficulties.resize(9); }},
        {"players", [](H3MMap& m) { m.m_players.pop_back(); }},
        {"players[3].allowedFactionsBitmask", [](H3MMap& m) { m.m_players[3].m_allowedFactionsBitmask.resize(17); }},
        {"disposedHeroes", [](H3MMap& m) { m.m_disposedHeroes.resize(256, m.m_disposedHeroes[0]); }},
        {"disposedHeroes[0].players", [](H3MMap& m) { m.m_disposedHeroes[0].m_players.clear(); }},
        {"allowedSpells", [](H3MMap& m) { m.m_allowedSpells.clear(); }},
        {"allowedSecSkills", [](H3MMap& m) { m.m_allowedSecSkills.push_back(0); }},
        {"customHeroData[0].spellSet.spells", [](H3MMap& m) { m.m_customHeroData[0].m_spellSet.m_spells.resize(71); }},
        {"customHeroData[0].artSet.mainSlots", [](H3MMap& m) { m.m_customHeroData[0].m_artSet.m_mainSlots.resize(3); }},
        {"customHeroDataExt", [](H3MMap& m) { m.m_customHeroDataExt.clear(); }},
        {"missingTrailerBytes", [](H3MMap& m) { m.m_missingTrailerBytes = 125; }},
        {"trailer", [](H3MMap& m) { m.m_trailer.assign(123, 1); }},
        {"hotaVer.ver1", [](H3MMap& m) { m.m_hotaVer.m_ver1 = 8, m.updateFeatures(); }},
        {"tiles.size", [](H3MMap& m) { m.m_tiles.m_size = 253; }},
        {"tiles.tiles", [](H3MMap& m) { m.m_tiles.m_tiles.pop_back(); }},
        {"objectDefs[1].blockMask", [](H3MMap& m) { m.m_objectDefs[1].m_blockMask.resize(8); }},
        {"objectDefs[0].terrainsSoft", [](H3MMap& m) { m.m_objectDefs[0].m_terrainsSoft.resize(10); }},
        {"objects[0].defnum", [](H3MMap& m) { m.m_objects[0].m_defnum = static_cast<uint32_t>(m.m_objectDefs.size()); }},
        {"globalEvents[1].players", [](H3MMap& m) { m.m_globalEvents[1].m_players.resize(9); }},
        {"globalEvents[0].resourceSet.resourceAmount",
            [](H3MMap& m) { m.m_globalEvents[0].m_resourceSet.m_resourceAmount.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Version 5 of HOTA3 has the version block and the hero extensions that some rows break.
        // Each case gets its own copy, so the changes do not add up.
        H3MMap map = fixtureMap(MapFormat::HOTA3, 5);
        c.change(map);
        try {
            writeMap(map);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            // The closing quote makes the match cover the whole key: an error for
            // "players[3].allowedFactionsBitmask" does not satisfy the row that expects "players".
            EXPECT_NE(std::string(e.what()).find(std::string("Key '") + c.key + "'"), std::string::npos) << e.what();
        }
    }
}

TEST(H3MMapBinary, WriteRefusesObjectBodiesThatDoNotFitTheFormat)
{
    H3MMap map     = fixtureMap(MapFormat::SOD, 3);
    // 0 doubles as the sign for not found, which the assertions below test. This works as long as
    // the fixture's first object is neither of the two; with several of a kind, the last one is
    // used.
    size_t garison = 0, town = 0;
    for (size_t i = 0; i < map.m_objects.size(); ++i) {
        if (dynamic_cast<MapGarison*>(map.m_objects[i].m_impl.get()))
            garison = i;
        if (dynamic_cast<MapTown*>(map.m_objects[i].m_impl.get()))
            town = i;
    }
    ASSERT_NE(garison, 0u);
    ASSERT_NE(town, 0u);

    // Errors from inside a body are expected under the object's own key, ending in ".impl", so the
    // index is the only part that tells which object was at fault.
    auto expectKey = [](const H3MMap& bad, size_t index) {
        try {
            writeMap(bad);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("Key 'objects[" + std::to_string(index) + "].impl'"), std::string::npos)
                << e.what();
        }
    };
    H3MMap army      = map;
    // The body is copied before it is changed and then swapped in, so the change cannot reach the
    // original map, which the next case starts from.
    auto   shortArmy = std::make_shared<MapGarison>(*dynamic_cast<MapGarison*>(map.m_objects[garison].m_impl.get()));
    shortArmy->m_garison.m_stacks.resize(5);
    army.m_objects[garison].m_impl = shortArmy;
    expectKey(army, garison);

    H3MMap buildings                = map;
    auto   shortList                = std::make_shared<MapTown>(*dynamic_cast<MapTown*>(map.m_objects[town].m_impl.get()));
    // The flag is set along with the list so that the town has a building list to write, and its
    // wrong length comes to light.
    shortList->m_hasCustomBuildings = true;
    shortList->m_builtBuildings.resize(3);
    buildings.m_objects[town].m_impl = shortList;
    expectKey(buildings, town);
}

// Writes the seed corpora of the h3m fuzz targets into $ZR_FUZZ_SEED_DIR.
TEST(H3MMapBinary, DISABLED_WriteFuzzSeeds)
{
    // The test has the DISABLED_ prefix, so the framework runs it only on request. It produces
    // files instead of checking behaviour and needs a target directory from the environment.
    const char* dir = std::getenv("ZR_FUZZ_SEED_DIR");
    ASSERT_NE(dir, nullptr);
    const std::filesystem::path root(dir);
    std::filesystem::create_directories(root / "H3MBinaryFuzz");
    std::filesystem::create_directories(root / "H3MJsonFuzz");
    for (const MapEdition& edition : s_editions) {
        // Side length 2 keeps the seeds small, which makes mutating and running them quick.
        const H3MMap               map   = fixtureMap(edition.format, edition.ver1, 2);
        const std::vector<uint8_t> bytes = writeMap(map);
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement. Binary mode keeps newline bytes from being translated on some platforms.
        std::ofstream(root / "H3MBinaryFuzz" / (std::string(edition.name) + ".h3m"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(root / "H3MJsonFuzz" / (std::string(edition.name) + ".json"))
            << Kestrum::writeJsonToBuffer(jsonOf(map), false);
    }
    H3MMap wog   = sodMapWithWideIds();
    wog.m_format = MapFormat::WOG;
    // Needed after the format was assigned by hand, as the writer refuses a record whose features
    // belong to another format.
    wog.updateFeatures();
    const std::vector<uint8_t> bytes = writeMap(wog);
    std::ofstream(root / "H3MBinaryFuzz" / "WOG-wide-ids.h3m", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    // A version-0 map storing 163 artifacts, and a map 116 bytes short of its trailer.
    H3MMap v0 = fixtureMap(MapFormat::HOTA3, 0, 2);
    v0.m_allowedArtifacts.resize(163, 1);
    const std::vector<uint8_t> v0Bytes = writeMap(v0);
    std::ofstream(root / "H3MBinaryFuzz" / "HOTA3v0-163-artifacts.h3m", std::ios::binary)
        .write(reinterpret_cast<const char*>(v0Bytes.data()), static_cast<std::streamsize>(v0Bytes.size()));
    std::vector<uint8_t> cut = writeMap(fixtureMap(MapFormat::SOD, 3, 2));
    // Cutting 116 of the 124 trailer bytes leaves 8, all zero here, in contrast to the generator
    // seed further down.
    cut.resize(cut.size() - 116);
    std::ofstream(root / "H3MBinaryFuzz" / "SOD-no-trailer.h3m", std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    H3MMap shortTrailer;
    // Read back first, so that the JSON seed carries the missing byte count that the reader works
    // out.
    readMap(shortTrailer, cut);
    std::ofstream(root / "H3MJsonFuzz" / "SOD-no-trailer.json") << Kestrum::writeJsonToBuffer(jsonOf(shortTrailer), false);

    // A legacy generator's map: 8 trailer bytes that are not zero, witch huts with the flags past
    // their skills set (the fixture's SOD bodies); a HotA version after the ones read.
    H3MMap generator                          = fixtureMap(MapFormat::SOD, 3, 2);
    // The missing count and the bytes given on the next line have to add up to 124, or the writer
    // refuses the record.
    generator.m_missingTrailerBytes           = 116;
    generator.m_trailer                       = {0x4f, 0x28, 0x01, 0x00, 0x7a, 0x50, 0x02, 0x00};
    const std::vector<uint8_t> generatorBytes = writeMap(generator);
    std::ofstream(root / "H3MBinaryFuzz" / "SOD-generator-trailer.h3m", std::ios::binary)
        .write(reinterpret_cast<const char*>(generatorBytes.data()), static_cast<std::streamsize>(generatorBytes.size()));
    std::ofstream(root / "H3MJsonFuzz" / "SOD-generator-trailer.json") << Kestrum::writeJsonToBuffer(jsonOf(generator), false);
    std::vector<uint8_t> version8 = writeMap(fixtureMap(MapFormat::HOTA3, 5, 2));
    // The version is patched into finished bytes because the writer itself refuses version 8. The
    // seed thus leads the reader into its unsupported version branch.
    putU32(version8, 4, 8);
    std::ofstream(root / "H3MBinaryFuzz" / "HOTA3v8.h3m", std::ios::binary)
        .write(reinterpret_cast<const char*>(version8.data()), static_cast<std::streamsize>(version8.size()));
}

namespace { }

// Real maps in the legacy editions' code pages: the texts read as UTF-8 with the code page found
// from them all, the map goes back byte for byte, and so does a JSON document that an earlier
// version wrote with the raw bytes in its strings.
TEST(H3MMapBinary, RealMapsOfEachCodePageReadAsUtf8)
{
    // A null name means that the map's name is not compared; the code page is checked for every
    // row.
    const struct {
        const char* file;
        CodePage    codePage;
        const char* name;
    } maps[] = {
        {"dydzio__AB_Conquests_cp1251.h3m", CodePage::Windows1251, "Завоевательные Войны"},
        {"dydzio__SoD_b_srednie_cp1250.h3m", CodePage::Windows1250, "Arena (Średnia)"},
        {"dydzio__SoD_Lord_gb18030.h3m", CodePage::GB18030, "魔戒"},
        {"srg__random-SoD.h3m", CodePage::Windows1252, nullptr},
        {"dydzio__SoD_Hanger_cp1251.h3m", CodePage::Windows1251, nullptr},
        {"dydzio__SoD_Empire_of_the_World_II_cp1252.h3m", CodePage::Windows1252, nullptr},
        {"dydzio__RoE_The_land_of_Ambushir_cp1252.h3m", CodePage::Windows1252, nullptr},
        {"hota__Beware_of_Demons.h3m", CodePage::Windows1251, nullptr},
    };
    for (const auto& sample : maps) {
        SCOPED_TRACE(sample.file);
        const std::vector<uint8_t> bytes = unpackedTestMap(sample.file);
        H3MMap                     map;
        ASSERT_NO_THROW(readMap(map, bytes));
        EXPECT_EQ(map.m_codePage, sample.codePage);
        if (sample.name)
            EXPECT_EQ(map.m_mapName, sample.name);
        for (const LegacyText* text : map.texts())
            ASSERT_TRUE(isUtf8Text(*text)) << *text;
        const std::vector<uint8_t> written = writeMap(map);
        // The ignored offsets are passed in because bytes of unplayed players may differ from the
        // file after rewriting without any loss of content.
        const H3MByteComparison    compared =
            compareH3MBytes(bytes.data(), bytes.size(), written.data(), written.size(), map.m_ignoredOffsets);
        EXPECT_TRUE(compared.conditionallyEqual());

        // An earlier version's document: raw bytes, no code page.
        H3MMap old;
        // Without a code page, and with the last argument false, the texts stay as the raw bytes
        // of the file, which is how the older documents held them.
        readMap(old, bytes, std::nullopt, false);
        Kestrum::PropertyTree oldTree = jsonOf(old);
        // With this entry gone, fromJson has to work out the code page from the raw texts, as
        // readMap does from a file.
        oldTree.getMap().erase("codePage");
        const std::string doc = Kestrum::writeJsonToBuffer(oldTree, false);
        H3MMap            fromOld;
        ASSERT_NO_THROW(fromOld.fromJson(Kestrum::readJsonFromBuffer(doc)));
        EXPECT_EQ(fromOld.m_codePage, sample.codePage);
        EXPECT_EQ(fromOld.m_mapName, map.m_mapName);
        // Compared with the bytes written by the UTF-8 route, so both routes have to end in the
        // same file.
        EXPECT_EQ(writeMap(fromOld), written);
    }

    // The user's code page holds, and the bytes still come back.
    const std::vector<uint8_t> russian = unpackedTestMap("dydzio__AB_Conquests_cp1251.h3m");
    H3MMap                     chosen;
    readMap(chosen, russian, CodePage::Windows1252, true);
    EXPECT_EQ(chosen.m_codePage, CodePage::Windows1252);
    // The same bytes seen through the wrong table: 0xC7 is "З" in Windows-1251 and "Ç" in
    // Windows-1252. The name looks garbled, but each byte maps to one character and back, so
    // nothing is lost.
    EXPECT_EQ(chosen.m_mapName, "Çàâîåâàòåëüíûå Âîéíû");
    const std::vector<uint8_t> written = writeMap(chosen);
    EXPECT_TRUE(compareH3MBytes(russian.data(), russian.size(), written.data(), written.size(), chosen.m_ignoredOffsets)
                    .conditionallyEqual());

    // A native edit the code page cannot carry is refused, naming the text and its key.
    chosen.m_mapName = "Война";
    try {
        writeMap(chosen);
        FAIL() << "wrote a Cyrillic name as Windows-1252";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Key 'mapName': The text \"Война\""), std::string::npos) << e.what();
    }
}

// Every text written reads back as the same text, or the map is refused with the text's key, the
// key of the field that holds it also inside an object's data: an escape of a byte that the code
// page reads as a character is not written as that byte.
TEST(H3MMapBinary, TextsThatWouldNotReadBackAreRefusedWithTheirKeys)
{
    const std::string bad = "Map \xee\xbf\x80"; // U+EFC0: the byte 0xC0, "А" in Windows-1251
    // Each text of the map's header lists and of every object, in turn.
    std::vector<std::pair<size_t, size_t>> objectTexts;
    // This map is used only to list positions. They are kept as object and text indices and not as
    // pointers, because every round below builds a new map.
    const H3MMap                           shape = fixtureMap(MapFormat::SOD, 3);
    for (size_t i = 0; i < shape.m_objects.size(); ++i) {
        std::vector<LegacyText*> texts;
        shape.m_objects[i].m_impl->collectTexts(texts);
        for (size_t t = 0; t < texts.size(); ++t)
            objectTexts.emplace_back(i, t);
    }
    ASSERT_GT(objectTexts.size(), 5u);
    std::set<std::string> keys;
    // Runs one round more than there are object texts; the extra round, with c equal to the size,
    // puts the text into the last rumor instead.
    for (size_t c = 0; c <= objectTexts.size(); ++c) {
        H3MMap map     = fixtureMap(MapFormat::SOD, 3);
        map.m_codePage = CodePage::Windows1251;
        if (c == objectTexts.size()) {
            map.m_rumors.back().m_text = bad;
        } else {
            std::vector<LegacyText*> texts;
            map.m_objects[objectTexts[c].first].m_impl->collectTexts(texts);
            *texts[objectTexts[c].second] = bad;
        }
        // A text that the object's flags leave out of the file is not written.
        try {
            // No exception is accepted without complaint here, so this loop alone would pass if
            // nothing were refused. The count of keys after the loop makes sure that enough texts
            // were.
            writeMap(map);
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            ASSERT_TRUE(what.starts_with("Key '")) << what;
            // "Key '" is 5 characters long, so the key starts there and runs to the quote before
            // the colon. In "Key 'mapName': ..." that quote is at 12, which gives a length of 12 -
            // 5 = 7.
            const std::string key = what.substr(5, what.find("': ") - 5);
            SCOPED_TRACE(key);
            // insert reports false for a key seen before. Each round spoils a different text, so a
            // repeated key would mean that two texts cannot be told apart by their errors.
            EXPECT_TRUE(keys.insert(key).second);
            // The key leads to the text in the map's document.
            EXPECT_EQ(textAtKey(jsonOf(map), key), bad);
            EXPECT_THAT(what, ::testing::HasSubstr("(the byte C0 kept as an escape): it would read \"Map А\""));
        }
    }
    EXPECT_GT(keys.size(), 30u);
    // Confirms that the extra round took effect and that the index in the key is that of the last
    // rumor.
    EXPECT_TRUE(keys.contains("rumors[" + std::to_string(shape.m_rumors.size() - 1) + "].text"));
    // At least one key must reach down to a message nested inside a body, and not stop at the
    // object's ".impl" as the length errors do.
    EXPECT_TRUE(
        std::any_of(keys.begin(), keys.end(), [](const std::string& key) { return key.ends_with(".impl.message.message"); }));
}
