/*
 * Checks the index of an archive, the property tree that stores everything about its records
 * except their bytes and texts. Archives are turned into a tree by writeIndex, passed through JSON
 * text and read back by readIndex. The tests cover which values are left out, how odd input is
 * converted or refused, and, at the end, what copying and moving the model do.
 */
#include "Archive.hpp"
#include "ArchiveTestUtils.hpp"

#include "JsonUtils.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace Zarovia;
using Kestrum::PropertyTree;
using Zarovia::Testing::errorOf;

namespace {

PropertyTree indexOf(const Archive& archive)
{
    PropertyTree tree;
    archive.writeIndex(tree);
    return tree;
}

Archive readIndexText(const std::string& json)
{
    Archive archive;
    archive.readIndex(Kestrum::readJsonFromBuffer(json));
    return archive;
}

}

// Fields with their default value are left out, so a default record is an empty map. The two lists
// are written even when empty.
TEST(ArchiveIndex, FreshArchiveAndDefaultRecordWriteOnlyTheLists)
{
    Archive archive;
    EXPECT_EQ(Kestrum::writeJsonToBuffer(indexOf(archive), false), R"({"hdatRecords":[],"records":[]})");

    archive.m_records.emplace_back();
    archive.m_hdatRecords.emplace_back();
    EXPECT_EQ(Kestrum::writeJsonToBuffer(indexOf(archive), false), R"({"hdatRecords":[{}],"records":[{}]})");
}

// Each field gets a value other than its default, as a default would be omitted and prove nothing.
TEST(ArchiveIndex, EveryMemberRoundTripsThroughJson)
{
    Archive archive;
    archive.m_format    = Archive::BinaryFormat::SND;
    // Too large for a signed 32-bit integer, so a signed conversion on the way through JSON would
    // show; the size of 4000000000 below serves the same check.
    archive.m_lodFormat = 0xfffffffeu;
    archive.m_lodHeader = {0, 1, 255};

    Archive::Record record;
    record.m_basename              = "a";
    record.m_originalBasename      = "A";
    record.m_extWithDot            = ".def.gz";
    record.m_originalExtWithDot    = ".DEF";
    record.m_compressOnDisk        = true;
    record.m_compressInArchive     = true;
    record.m_uncompressedSizeCache = 4000000000u;
    record.m_unknown1              = 7;
    record.m_filenameGarbage       = {1, 200};
    // The order is signed, and negative values must survive.
    record.m_binaryOrder           = -5;
    record.m_isPadding             = true;
    archive.m_records.push_back(record);

    Archive::HdatRecord hdat;
    hdat.m_basename    = "h";
    hdat.m_filenameAlt = "alt";
    hdat.m_params      = {0, 4294967295u};
    hdat.m_hasBlob     = true;
    archive.m_hdatRecords.push_back(hdat);

    const std::string json = Kestrum::writeJsonToBuffer(indexOf(archive), true);
    // The format is stored by name, not by its enum number, so reordering the enum does not change
    // existing indexes.
    EXPECT_NE(json.find("\"format\": \"SND\""), std::string::npos) << json;

    const Archive back = readIndexText(json);
    EXPECT_EQ(back.m_format, Archive::BinaryFormat::SND);
    EXPECT_EQ(back.m_lodFormat, 0xfffffffeu);
    EXPECT_EQ(back.m_lodHeader, archive.m_lodHeader);
    ASSERT_EQ(back.m_records.size(), 1u);
    const Archive::Record& r = back.m_records[0];
    EXPECT_EQ(r.m_basename, "a");
    EXPECT_EQ(r.m_originalBasename, "A");
    EXPECT_EQ(r.m_extWithDot, ".def.gz");
    EXPECT_EQ(r.m_originalExtWithDot, ".DEF");
    EXPECT_TRUE(r.m_compressOnDisk);
    EXPECT_TRUE(r.m_compressInArchive);
    EXPECT_EQ(r.m_uncompressedSizeCache, 4000000000u);
    EXPECT_EQ(r.m_unknown1, 7u);
    EXPECT_EQ(r.m_filenameGarbage, record.m_filenameGarbage);
    EXPECT_EQ(r.m_binaryOrder, -5);
    EXPECT_TRUE(r.m_isPadding);
    ASSERT_EQ(back.m_hdatRecords.size(), 1u);
    EXPECT_EQ(back.m_hdatRecords[0].m_basename, "h");
    EXPECT_EQ(back.m_hdatRecords[0].m_filenameAlt, "alt");
    EXPECT_EQ(back.m_hdatRecords[0].m_params, hdat.m_params);
    EXPECT_TRUE(back.m_hdatRecords[0].m_hasBlob);
    EXPECT_EQ(indexOf(back), indexOf(archive));
}

// Scalars of the wrong kind or size are converted instead of refused. An unknown format becomes
// Invalid: names are matched with their case, and numbers are not accepted.
TEST(ArchiveIndex, LenientReadingOfOddValues)
{
    EXPECT_EQ(readIndexText(R"({"format": "lod"})").m_format, Archive::BinaryFormat::Invalid);
    EXPECT_EQ(readIndexText(R"({"format": "HDAT"})").m_format, Archive::BinaryFormat::HDAT);
    EXPECT_EQ(readIndexText(R"({"format": 2})").m_format, Archive::BinaryFormat::Invalid);
    EXPECT_EQ(readIndexText(R"({"format": [1]})").m_format, Archive::BinaryFormat::Invalid);
    // Integers are cut to the width of the field: 300 - 256 = 44 for a byte, and 4294967297 -
    // 4294967296 = 1 for 32 bits.
    EXPECT_EQ(readIndexText(R"({"lodHeader": [300]})").m_lodHeader, std::vector<uint8_t>{44});
    EXPECT_EQ(readIndexText(R"({"lodFormat": 4294967297})").m_lodFormat, 1u);
    EXPECT_TRUE(readIndexText(R"({"lodHeader": 5})").m_lodHeader.empty());

    // A number is not turned into a string, any non-zero number counts as true, and the order
    // needs 64 bits. An unknown key is ignored, yet its map still makes a record.
    const Archive archive = readIndexText(R"({"records": [{"basename": 5, "isPadding": 2, "binaryOrder": -9000000000},
                                                          {"unknownKey": 1}]})");
    ASSERT_EQ(archive.m_records.size(), 2u);
    EXPECT_EQ(archive.m_records[0].m_basename, "");
    EXPECT_TRUE(archive.m_records[0].m_isPadding);
    EXPECT_EQ(archive.m_records[0].m_binaryOrder, -9000000000LL);

    // A map where the list of records should be is passed over, so the record already present is
    // kept.
    Archive kept;
    kept.m_records.emplace_back();
    kept.readIndex(Kestrum::readJsonFromBuffer(R"({"records": {"a": 1}})"));
    EXPECT_EQ(kept.m_records.size(), 1u);

    // Leniency ends inside the lists: a list in place of a scalar, or a number in place of a
    // record map, throws.
    EXPECT_EQ(errorOf([] { readIndexText(R"({"records": [{"basename": [1]}]})"); }), "Invalid variant access, scalar expected");
    EXPECT_EQ(errorOf([] { readIndexText(R"({"records": [1]})"); }), "Invalid variant access, map expected");
    EXPECT_EQ(errorOf([] { readIndexText(R"({"lodHeader": [[1]]})"); }), "Invalid variant access, scalar expected");
}

// Copying a record does not copy its bytes. Both copies refer to the same buffer, so code that
// edits one in place changes the other as well.
TEST(ArchiveModel, CopiesShareBytesAndMovesKeepLogAndForm)
{
    Archive::Record record        = Zarovia::Testing::makeRecord("a", ".txt", "abc");
    Archive::Record copy          = record;
    record.m_blob.m_data.ref()[0] = 'x';
    EXPECT_EQ(copy.m_blob.m_data.ref()[0], 'x');
    EXPECT_EQ(copy.fullName(), "a.txt");

    std::ostringstream log;
    Archive            source(&log);
    source.m_isBinary = true;
    Archive target;
    // Move assignment must carry over the log pointer and the binary flag along with the records.
    target = std::move(source);
    EXPECT_EQ(target.m_log, &log);
    EXPECT_TRUE(target.m_isBinary);

    // A null log is replaced by the constructor, so m_log is not null afterwards.
    Archive fresh(nullptr);
    EXPECT_NE(fresh.m_log, nullptr);
    EXPECT_FALSE(fresh.m_isBinary);
    EXPECT_EQ(fresh.m_format, Archive::BinaryFormat::Invalid);
}
