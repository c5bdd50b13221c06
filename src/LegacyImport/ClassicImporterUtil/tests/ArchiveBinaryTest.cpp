/*
 * Exercises archive reading, writing, conversion, folder packing, format detection and error texts
 * against byte arrays built in memory. The helpers wrap the byte streams: readInto fills an
 * archive under a given format, writeOut turns it back into bytes, and readError returns the
 * message a bad input raises. An archive that has been read is in binary form; convertFromBinary
 * must run before m_records is inspected, and convertToBinary before it is written again. Expected
 * offsets, sizes and padding names follow from the layouts in the fixture builders, so changing a
 * standard layout shifts the numbers here. The disabled test at the end writes fuzz seeds to disk.
 */
#include "Archive.hpp"
#include "ArchiveFixtures.hpp"
#include "ArchiveTestUtils.hpp"

#include "ByteOrderStream.hpp"
#include "FileIOUtils.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>

using namespace Zarovia;
using namespace Zarovia::Testing;
using Format = Archive::BinaryFormat;

namespace {

Format formatOf(FixtureKind kind)
{
    return kind == FixtureKind::LOD ? Format::LOD : kind == FixtureKind::SND ? Format::SND : Format::VID;
}

// The format has to be set before readBinary, which refuses Format::Invalid; nothing is detected
// from the bytes here. The holder and buffer end with this call, so the archive must not keep
// pointers into them.
void readInto(Archive& archive, const std::vector<uint8_t>& bytes, Format format)
{
    Kestrum::ByteArrayHolder holder;
    holder.ref() = bytes;
    Kestrum::ByteOrderBuffer     buffer(holder, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    archive.m_format = format;
    archive.readBinary(stream);
}

std::vector<uint8_t> writeOut(const Archive& archive)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    Kestrum::ByteOrderDataStream stream(buffer);
    archive.writeBinary(stream);
    // The result stops at the write offset, so the comparison covers exactly the bytes written and
    // does not depend on how large the holder has grown.
    return std::vector<uint8_t>(holder.data(), holder.data() + buffer.writeOffset());
}

// Each call reads into a new archive, so a failed read leaves nothing behind for the next case. A
// read that succeeds gives "<no exception>", which then fails the comparison with the expected
// message.
std::string readError(const std::vector<uint8_t>& bytes, Format format)
{
    std::ostringstream log;
    Archive            archive(&log);
    return errorOf([&] { readInto(archive, bytes, format); });
}

struct Fixture {
    std::string          name;
    Format               format;
    std::vector<uint8_t> bytes;
};

// HDAT has no FixtureKind and its own builder, so the format is stored next to the bytes instead
// of being derived from a layout.
std::vector<Fixture> allFixtures()
{
    return {
        {"LOD", Format::LOD, buildArchive(standardLod())},
        {"SND", Format::SND, buildArchive(standardSnd())},
        {"VID", Format::VID, buildArchive(standardVid())},
        {"HDAT", Format::HDAT, buildHdat(standardHdatRecords())},
    };
}

// Looks up the converted basename, such as "hero" for the stored "Hero", and returns the first
// match or null. The pointer goes into m_records, so use it before a conversion rebuilds that
// list.
const Archive::Record* findRecord(const Archive& archive, const std::string& basename)
{
    for (const Archive::Record& record : archive.m_records)
        if (record.m_basename == basename)
            return &record;
    return nullptr;
}

// Copies by range, not as a C string, so zero bytes inside the data survive.
std::string textOf(const Kestrum::ByteArrayHolder& holder)
{
    return std::string(holder.ref().begin(), holder.ref().end());
}

}

// The three roads back to the file: straight, through the non-binary form, and through a folder.
TEST(ArchiveBinary, EveryKindRoundTripsByteForByte)
{
    for (const Fixture& fixture : allFixtures()) {
        SCOPED_TRACE(fixture.name);
        std::ostringstream log;

        Archive direct(&log);
        readInto(direct, fixture.bytes, fixture.format);
        EXPECT_TRUE(direct.m_isBinary);
        EXPECT_EQ(writeOut(direct), fixture.bytes);

        Archive converted(&log);
        readInto(converted, fixture.bytes, fixture.format);
        // With false the stored bytes are kept as they are, compressed ones included, so this path
        // does not depend on deflate producing the same stream twice.
        converted.convertFromBinary(false);
        converted.convertToBinary();
        EXPECT_EQ(writeOut(converted), fixture.bytes);

        TempDir dir;
        Archive unpacked(&log);
        readInto(unpacked, fixture.bytes, fixture.format);
        unpacked.convertFromBinary(false);
        unpacked.writeToFolder(dir.path(), false);
        // A new archive makes sure that format, order, padding and name garbage come from the
        // folder alone and not from state left in the unpacked archive.
        Archive packed(&log);
        packed.readFromFolder(dir.path());
        packed.convertToBinary();
        EXPECT_EQ(packed.m_format, fixture.format);
        EXPECT_EQ(writeOut(packed), fixture.bytes);
    }
}

TEST(ArchiveBinary, LodRecordsGapsAndNames)
{
    std::ostringstream log;
    Archive            archive(&log);
    readInto(archive, buildArchive(standardLod()), Format::LOD);
    EXPECT_EQ(archive.m_lodFormat, 200u);
    ASSERT_EQ(archive.m_lodHeader.size(), 80u);
    // The builder fills header byte i with i * 3, so index 1 holding 3 shows that the header was
    // read from the right position.
    EXPECT_EQ(archive.m_lodHeader[1], 3);

    // Table space, the gap before README and the trailing bytes, in file order.
    const uint32_t tableEnd = 92 + 5 * 32;
    ASSERT_EQ(archive.m_paddingRecords.size(), 3u);
    EXPECT_EQ(archive.m_orderedRecords.front()->m_name, "__PAD");
    EXPECT_EQ(archive.m_orderedRecords.front()->m_offset, tableEnd);
    EXPECT_EQ(archive.m_orderedRecords.front()->m_binaryOrder, 0);
    // Gaps are logged while reading, so the text is taken before any conversion. The first message
    // must name the range [252..284], the 32 unused bytes after the table.
    const std::string logText = log.str();
    EXPECT_NE(logText.find("detected GAP in binary data at [" + std::to_string(tableEnd) + ".." + std::to_string(tableEnd + 32)
                  + "], creating padding blob '__PAD' of size=32\n"),
        std::string::npos)
        << logText;
    EXPECT_NE(logText.find("creating padding blob '__PAD_0' of size=5\n"), std::string::npos) << logText;
    EXPECT_NE(logText.find("creating padding blob '__PAD_1' of size=3\n"), std::string::npos) << logText;

    archive.convertFromBinary(false);
    // Five entries and three padding blobs: padding becomes ordinary records on conversion, or a
    // folder could not reproduce the file.
    ASSERT_EQ(archive.m_records.size(), 8u);
    const Archive::Record* hero = findRecord(archive, "hero");
    ASSERT_NE(hero, nullptr);
    // Lookup names are lower case, while the original spelling is kept separately so that writing
    // can restore "Hero.DEF" exactly.
    EXPECT_EQ(hero->m_originalBasename, "Hero");
    EXPECT_EQ(hero->m_originalExtWithDot, ".DEF");
    EXPECT_EQ(hero->fullName(), "hero.def.gz");
    // Not inflated, the record is still a zlib stream, which is why its name ends in .gz. The size
    // of 304 is the inflated one, 300 + 4, and comes from the table.
    EXPECT_TRUE(hero->m_compressOnDisk && hero->m_compressInArchive);
    EXPECT_EQ(hero->m_uncompressedSizeCache, 304u);
    EXPECT_EQ(hero->m_blob.m_data.ref(), deflated(std::string(300, 'h') + "tail"));

    const Archive::Record* garbage = findRecord(archive, "abc");
    ASSERT_NE(garbage, nullptr);
    // The name field holds "abc", a zero, then 7, 0, 9 and zero fill. Garbage runs from after the
    // first zero to the last nonzero byte, so the inner zero is kept and the fill is dropped.
    EXPECT_EQ(garbage->m_filenameGarbage, (std::vector<uint8_t>{7, 0, 9}));
    EXPECT_EQ(garbage->fullName(), "abc");
    EXPECT_EQ(findRecord(archive, "sixteen_chars")->m_unknown1, 0x12345678u);
    // "SIXTEEN_CHARS.TX" takes all 16 bytes of the field, so there is no terminator and no room
    // for garbage.
    EXPECT_EQ(findRecord(archive, "sixteen_chars")->m_filenameGarbage, std::vector<uint8_t>{});
    EXPECT_EQ(findRecord(archive, "readme")->m_extWithDot, "");
    const Archive::Record* pad = findRecord(archive, "__PAD_0");
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->m_isPadding);
    // The builder fills a gap with bytes counting up from 0xC0, so the content identifies this
    // blob as the gap and not the table space or the trailing bytes.
    EXPECT_EQ(textOf(pad->m_blob.m_data), "\xC0\xC1\xC2\xC3\xC4");
    EXPECT_EQ(pad->fullName(), "__PAD_0");
}

TEST(ArchiveBinary, InflateAndDeflateRoundTrip)
{
    const std::string  text = std::string(300, 'h') + "tail";
    std::ostringstream log;
    Archive            archive(&log);
    readInto(archive, buildArchive(standardLod()), Format::LOD);
    // With true the data is inflated and the .gz ending goes away, but m_compressInArchive stays
    // set so that convertToBinary deflates the record again.
    archive.convertFromBinary(true);
    const Archive::Record* hero = findRecord(archive, "hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->fullName(), "hero.def");
    EXPECT_FALSE(hero->m_compressOnDisk);
    EXPECT_TRUE(hero->m_compressInArchive);
    EXPECT_EQ(textOf(hero->m_blob.m_data), text);

    archive.convertToBinary();
    const std::vector<uint8_t> rebuilt = writeOut(archive);
    Archive                    again(&log);
    readInto(again, rebuilt, Format::LOD);
    // Binary records are checked in table order, where the hero entry is first, although its data
    // lies second in the file.
    const Archive::BinaryRecord& entry = again.m_binaryRecords[0];
    EXPECT_EQ(entry.m_uncompressedSize, text.size());
    EXPECT_EQ(entry.m_compressedSize, deflated(text).size());
    again.convertFromBinary(true);
    EXPECT_EQ(textOf(findRecord(again, "hero")->m_blob.m_data), text);
    EXPECT_EQ(rebuilt.size(), buildArchive(standardLod()).size()); // level 5 both times

    // A broken zlib stream is the compression helper's error.
    FixtureLayout broken;
    broken.entries.push_back(packedEntry("bad.def", "payload"));
    // Byte 3 lies behind the two-byte zlib header, so the damage is in the compressed data.
    // Reading the archive still succeeds, because the stream is not inflated until
    // convertFromBinary(true).
    broken.entries[0].stored[3] ^= 0xff;
    Archive bad(&log);
    readInto(bad, buildArchive(broken), Format::LOD);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(errorOf([&] { bad.convertFromBinary(true); }).rfind("Zlib inflate failed:", 0), 0u);
}

TEST(ArchiveBinary, SndAndVidSpecifics)
{
    std::ostringstream log;
    Archive            snd(&log);
    readInto(snd, buildArchive(standardSnd()), Format::SND);
    snd.convertFromBinary(false);
    // SND names are not split at dots: "dot.ted name" stays whole and .wav is added. The bytes
    // after the terminator are kept as garbage, as in LOD.
    EXPECT_EQ(snd.m_records[1].fullName(), "dot.ted name.wav");
    EXPECT_EQ(snd.m_records[1].m_filenameGarbage, bytesOf("junk"));
    EXPECT_EQ(snd.m_records[0].fullName(), "battle00.wav");

    Archive vid(&log);
    readInto(vid, buildArchive(standardVid()), Format::VID);
    // VID entries hold a name and an offset but no size. The table ends at 4 + 2 * 44 = 92 and 4
    // unused bytes follow, so the data starts at 96 and 105 in a file of 121 bytes, which gives
    // sizes 9 and 16.
    ASSERT_EQ(vid.m_binaryRecords.size(), 2u);
    EXPECT_EQ(vid.m_binaryRecords[0].m_storedSize, 9u);  // to the next offset
    EXPECT_EQ(vid.m_binaryRecords[1].m_storedSize, 16u); // to the end of the file
    EXPECT_EQ(vid.m_binaryRecords[1].m_name, "Outro");
    EXPECT_EQ(vid.m_binaryRecords[1].m_ext, "SMK");
    EXPECT_EQ(vid.m_paddingRecords.size(), 1u);
}

TEST(ArchiveBinary, NameFieldsAndZeroSizes)
{
    FixtureLayout layout;
    layout.entries.push_back(plainEntry("a.b.c", "three parts"));
    layout.entries.push_back(plainEntry(" spaced . txt ", "trimmed"));
    layout.entries.push_back(plainEntry("...", "no part"));
    layout.entries.push_back(plainEntry("sized.bin", "zero size fields"));
    layout.entries.back().zeroSizeFields = true;
    std::ostringstream log;
    Archive            archive(&log);
    readInto(archive, buildArchive(layout), Format::LOD);
    // A LOD name is split at its dots and the parts after the second are dropped, so "a.b.c" gives
    // "a" and "b".
    EXPECT_EQ(archive.m_binaryRecords[0].m_name, "a");
    EXPECT_EQ(archive.m_binaryRecords[0].m_ext, "b");
    // Spaces around each part are trimmed, on both sides of the dot.
    EXPECT_EQ(archive.m_binaryRecords[1].m_name, "spaced");
    EXPECT_EQ(archive.m_binaryRecords[1].m_ext, "txt");
    // A name made of dots has no parts; it is read as an empty name and is not an error.
    EXPECT_EQ(archive.m_binaryRecords[2].m_name, "");
    // With both size fields 0, the size comes from the offsets. This entry starts at 220 + 11 + 7
    // + 7 = 245 and the file ends at 261, which leaves 16 bytes.
    EXPECT_EQ(archive.m_binaryRecords[3].m_storedSize, 16u);
    EXPECT_EQ(archive.m_binaryRecords[3].m_uncompressedSize, 16u);
    EXPECT_TRUE(archive.m_paddingRecords.empty());

    // The limit covers name, dot and extension together: 15 + 1 + 1 = 17 bytes, one more than the
    // field holds.
    archive.m_binaryRecords[0].m_name = "seventeen_chars";
    archive.m_binaryRecords[0].m_ext  = "x";
    EXPECT_EQ(errorOf([&] { writeOut(archive); }), "String must be at most 16 symbols: seventeen_chars.x");
    archive.m_binaryRecords[0].m_name            = "ab";
    // Garbage counts toward the same 16 bytes: "ab.x" alone fits, but 4 + 14 does not. The message
    // still quotes only the name.
    archive.m_binaryRecords[0].m_filenameGarbage = std::vector<uint8_t>(14, 1);
    EXPECT_EQ(errorOf([&] { writeOut(archive); }), "String must be at most 16 symbols: ab.x");
}

TEST(ArchiveBinary, DetectFormat)
{
    struct Case {
        std::string path;
        std::string head;
        std::string expected; // format name or error
    };
    // The signature wins over the extension, as "x.snd" with a LOD signature shows. Otherwise the
    // extension of the last path component decides, in any letter case, so "dir.lod/h3.Snd" is
    // SND. Three bytes are too few for a signature, and the read fails before the name can help.
    const std::vector<Case> cases = {
        {"x.bin", "HDAT", "HDAT"},
        {"x.snd", std::string("LOD\0", 4), "LOD"},
        {"DATA.LOD", "abcd", "LOD"},
        {"dir.lod/h3.Snd", "abcd", "SND"},
        {"v.VID", "abcd", "VID"},
        {"x.bin", "abcd", "Failed to detect binary format for:x.bin"},
        {"x.lod", "abc", "EOF read buffer reached on offset: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Kestrum::ByteArrayHolder holder;
        holder.ref() = bytesOf(c.head);
        Kestrum::ByteOrderBuffer     buffer(holder, false);
        Kestrum::ByteOrderDataStream stream(buffer);
        Archive                      archive;
        const std::string            error   = errorOf([&] { archive.detectFormat(c.path, stream); });
        // Indexed by the numeric value of Format, so the names must stay in the order of its
        // enumerators.
        const char*                  names[] = {"Invalid", "LOD", "HDAT", "SND", "VID"};
        const std::string            got     = error == "<no exception>" ? names[static_cast<int>(archive.m_format)] : error;
        EXPECT_EQ(got.substr(0, c.expected.size()), c.expected);
        // A successful detection has consumed the four signature bytes, even when the format came
        // from the file name.
        if (error == "<no exception>")
            EXPECT_EQ(buffer.readOffset(), 4);
    }

    // Named LOD without the signature: detected, then refused.
    EXPECT_EQ(readError(bytesOf(std::string("LOD!\1\0\0\0", 8)), Format::LOD), "LOD signature is not found");
}

TEST(ArchiveBinary, ReadErrors)
{
    // Builds a LOD with two small entries; the edit callback changes the layout before it is
    // turned into bytes.
    const auto lodWith = [](const std::function<void(FixtureLayout&)>& edit) {
        FixtureLayout layout;
        layout.entries.push_back(plainEntry("one.txt", "first"));
        layout.entries.push_back(plainEntry("two.txt", "second"));
        edit(layout);
        return buildArchive(layout);
    };
    // An entry's offset field follows its 16-byte name, so the first one is at byte 108.
    const size_t firstOffsetAt = 92 + 16;
    // Takes the bytes by value, so each case damages its own copy and the valid file stays intact.
    // The value is stored low byte first, as in the file.
    const auto   patched       = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    const std::vector<uint8_t> lod    = lodWith([](FixtureLayout&) {});
    // The table ends at 92 + 2 * 32 = 156 and "first" takes 5 bytes, so the second entry's data
    // starts at 161.
    const uint32_t             second = 92 + 64 + 5;

    struct Case {
        std::string          name;
        std::vector<uint8_t> bytes;
        Format               format;
        std::string          expected;
    };
    ByteWriter zeroCount;
    zeroCount.u32(0);
    ByteWriter hugeCount;
    hugeCount.u32(0xffffffffu);
    ByteWriter tableTooLong; // two SND entries claimed, bytes for one
    tableTooLong.u32(2);
    // Two SND entries need 2 * 48 = 96 bytes; 60 cover the first and 12 bytes of the second.
    tableTooLong.fill(60, 0);

    // Within a LOD entry the offset is at byte 16 and the size at byte 20, so 92 + 32 + 20 is the
    // size of two.txt. The valid file has 167 bytes: 161 + 600 runs past its end, while 156 + 9 =
    // 165 stays inside it but reaches into the entry at 161. The shortened file keeps 40 of the 64
    // table bytes.
    std::vector<Case> cases = {
        {"invalid format", lod, Format::Invalid, "Invalid binary format is set"},
        {"zero records", zeroCount.bytes(), Format::SND, "Archive contains 0 records, probably it's corrupted"},
        {"count over bytes", hugeCount.bytes(), Format::VID, "Got size that exceedes remaining buffer!"},
        {"table over bytes", tableTooLong.bytes(), Format::SND, "Got size that exceedes remaining buffer!"},
        {"LOD table over bytes", std::vector<uint8_t>(lod.begin(), lod.begin() + 92 + 40), Format::LOD,
            "Got size that exceedes remaining buffer!"},
        {"table overlaps data", patched(lod, firstOffsetAt, 100), Format::LOD,
            "First record offset [100] is less than current offset [156]"},
        {"entry past the end", patched(lod, 92 + 32 + 20, 600), Format::LOD,
            "Record 'two.txt' at offset " + std::to_string(second) + " of size 600 reaches past the end of the file of size "
                + std::to_string(lod.size())},
        {"offset past the end", patched(lod, 92 + 32 + 16, 5000), Format::LOD,
            "Record 'two.txt' at offset 5000 starts past the end of the file of size " + std::to_string(lod.size())},
        {"overlapping entries", patched(lod, 92 + 20, 9), Format::LOD,
            "Record 'one.txt' at offset 156 of size 9 overlaps the next record at offset " + std::to_string(second)},
        {"HDAT signature", bytesOf(std::string("HDAX\0\0\0\0\0\0\0\0", 12)), Format::HDAT, "HDAT signature is not found"},
    };

    // HDAT counts and sizes, each too large for the bytes left.
    const auto hdatWith = [](const std::function<void(ByteWriter&)>& body) {
        ByteWriter out;
        out.raw(std::string("HDAT"));
        out.u32(1);
        body(out);
        return out.bytes();
    };
    cases.push_back({"HDAT record count", hdatWith([](ByteWriter& w) {
                         w.u32(0x7fffffff);
                         w.fill(40, 0);
                     }),
        Format::HDAT, "Got size that exceedes remaining buffer!"});
    cases.push_back({"HDAT name length", hdatWith([](ByteWriter& w) {
                         w.u32(1);
                         w.u32(1000);
                         w.fill(20, 0);
                     }),
        Format::HDAT, "Got size that exceedes remaining buffer!"});
    // Ten texts need at least ten 4-byte lengths, 40 bytes, and 30 are left. The expected message
    // shows that the count is refused up front; reading text by text would end in the EOF error
    // instead.
    cases.push_back({"HDAT text count", hdatWith([](ByteWriter& w) {
                         w.u32(1);
                         w.string("a");
                         w.string("b");
                         w.u32(10);
                         w.fill(30, 0);
                     }),
        Format::HDAT, "Got size that exceedes remaining buffer!"});
    cases.push_back({"HDAT blob size", hdatWith([](ByteWriter& w) {
                         w.u32(1);
                         w.string("a");
                         w.string("b");
                         w.u32(0);
                         w.u8(1);
                         w.u32(100);
                         w.fill(8, 0);
                     }),
        Format::HDAT, "Got size that exceedes remaining buffer!"});
    // Three params take 12 bytes and 8 are left, so the count is refused before the first param is
    // read.
    cases.push_back({"HDAT param count", hdatWith([](ByteWriter& w) {
                         w.u32(1);
                         w.string("a");
                         w.string("b");
                         w.u32(0);
                         w.u8(0);
                         w.u32(3);
                         w.fill(8, 0);
                     }),
        Format::HDAT, "Got size that exceedes remaining buffer!"});
    // The 13 zero bytes complete the first record: empty second string, no texts, no blob, no
    // params (4 + 4 + 1 + 4). Two records need at least 2 * 17 = 34 bytes and 37 are there, so the
    // count passes and the second record runs into the end.
    cases.push_back({"HDAT cut short", hdatWith([](ByteWriter& w) {
                         w.u32(2);
                         w.string(std::string(20, 'n'));
                         w.fill(13, 0);
                     }),
        Format::HDAT, "EOF read buffer reached on offset: "});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = readError(c.bytes, c.format);
        // Compared as a prefix, because the EOF message ends with an offset that the case leaves
        // open.
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << error;
    }
}

// A folder whose index was written by hand packs into a file that reads back, or is refused before
// anything changes.
TEST(ArchiveBinary, PackedFolderReadsBackOrIsRefused)
{
    // Entry "a" has an original spelling that differs from its file name and "b" has no extension,
    // which covers both ways a name is put together.
    const std::string    lodRecords = R"("records": [{"basename": "a", "originalBasename": "A", "extWithDot": ".txt",)"
                                      R"( "originalExtWithDot": ".TXT"}, {"basename": "b", "originalBasename": "b"}])";
    std::vector<uint8_t> header(80);
    std::string          headerJson;
    // The header bytes run from 1 to 80 without a zero, so they cannot be confused with the zero
    // header written when the index has none.
    for (size_t i = 0; i < header.size(); ++i) {
        header[i] = static_cast<uint8_t>(i + 1);
        headerJson += (i == 0 ? "" : ", ") + std::to_string(i + 1);
    }
    struct Case {
        std::string          name;
        std::string          index;
        std::vector<uint8_t> header; // read back from the written file
        std::string          error;  // when refused
    };
    // A missing LOD header becomes 80 zeros, a stray one is dropped for SND, and one of the wrong
    // length is refused. Padding does not count as a record, so an archive of padding alone is
    // refused like an empty one.
    const std::vector<Case> cases = {
        {"LOD without a header", R"({"format": "LOD", )" + lodRecords + "}", std::vector<uint8_t>(80, 0), ""},
        {"LOD with its header", R"({"format": "LOD", "lodHeader": [)" + headerJson + "], " + lodRecords + "}", header, ""},
        {"SND with a stray header", R"({"format": "SND", "lodHeader": [1, 2, 3], )" + lodRecords + "}", {}, ""},
        {"LOD with a short header", R"({"format": "LOD", "lodHeader": [1, 2, 3], )" + lodRecords + "}", {},
            "LOD header must hold 80 bytes, the archive has 3"},
        {"VID without records", R"({"format": "VID", "records": []})", {},
            "Archive has no records to write; an archive file needs at least one"},
        {"LOD of padding only", R"({"format": "LOD", "records": [{"basename": "__PAD", "isPadding": true}]})", {},
            "Archive has no records to write; an archive file needs at least one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Kestrum::writeFileFromBuffer(dir / Archive::s_indexFileName, c.index);
        // The same files serve all cases; a file the index does not list, such as __PAD in the
        // first three, must not end up in the archive.
        Kestrum::writeFileFromBuffer(dir / "a.txt", "first record");
        Kestrum::writeFileFromBuffer(dir / "b", "second");
        Kestrum::writeFileFromBuffer(dir / "__PAD", "pad");
        std::ostringstream log;
        Archive            packed(&log);
        packed.readFromFolder(dir.path());
        const Format format = packed.m_format;
        if (!c.error.empty()) {
            EXPECT_EQ(errorOf([&] { packed.convertToBinary(); }), c.error);
            // A refused conversion must leave the archive in its non-binary form.
            EXPECT_FALSE(packed.m_isBinary);
            continue;
        }
        packed.convertToBinary();
        const std::vector<uint8_t> bytes = writeOut(packed);

        Archive back(&log);
        readInto(back, bytes, format);
        EXPECT_TRUE(back.m_paddingRecords.empty());
        EXPECT_EQ(back.m_lodHeader, c.header);
        EXPECT_EQ(writeOut(back), bytes);
        back.convertFromBinary(false);
        ASSERT_EQ(back.m_records.size(), 2u);
        // The SND name is written without .TXT and reading adds .wav, so the original extension
        // does not survive there, while LOD keeps it.
        EXPECT_EQ(back.m_records[0].m_originalBasename + back.m_records[0].m_originalExtWithDot,
            format == Format::SND ? "A.wav" : "A.TXT");
        EXPECT_EQ(textOf(back.m_records[0].m_blob.m_data), "first record");
        EXPECT_EQ(textOf(back.m_records[1].m_blob.m_data), "second");
    }
}

TEST(ArchiveBinary, FormChecks)
{
    Archive archive;
    // Walks one archive through both forms. Writing needs the binary form, and each conversion
    // refuses an archive that is already in its target form.
    archive.m_format = Format::SND;
    archive.m_records.push_back(makeRecord("a", "", "x"));
    EXPECT_EQ(errorOf([&] { writeOut(archive); }), "Need to convertToBinary() first!");
    EXPECT_EQ(errorOf([&] { archive.convertFromBinary(false); }),
        "Archive is already in non-binary format, no need for convertToBinary()");
    archive.convertToBinary();
    EXPECT_EQ(errorOf([&] { archive.convertToBinary(); }), "Archive is already in binary format, no need for convertToBinary()");
    // The archive is binary by now, so the write gets past the form check and fails on the format.
    archive.m_format = Format::Invalid;
    EXPECT_EQ(errorOf([&] { writeOut(archive); }), "Invalid binary format is set");
}

// Writes the fuzz seed corpora from the fixtures: run with --gtest_also_run_disabled_tests and
// ZR_FUZZ_SEED_DIR set to tests/data/fuzz.
TEST(ArchiveBinary, DISABLED_WriteFuzzSeeds)
{
    const char* root = std::getenv("ZR_FUZZ_SEED_DIR");
    ASSERT_NE(root, nullptr);
    const std::filesystem::path binaryDir = std::filesystem::path(root) / "ArchiveBinaryFuzz";
    const std::filesystem::path indexDir  = std::filesystem::path(root) / "ArchiveIndexFuzz";
    std::filesystem::create_directories(binaryDir);
    std::filesystem::create_directories(indexDir);
    // The first byte of a binary seed selects the format. This numbering is separate from the
    // values of Format, where LOD is 1, so the kind is mapped by hand below and not cast.
    const char kindByte[] = {0, 1, 2, 3}; // LOD, HDAT, SND, VID
    for (const Fixture& fixture : allFixtures()) {
        const int   kind = fixture.format == Format::LOD ? 0
              : fixture.format == Format::HDAT           ? 1
              : fixture.format == Format::SND            ? 2
                                                         : 3;
        std::string seed(1, kindByte[kind]);
        seed.append(fixture.bytes.begin(), fixture.bytes.end());
        Kestrum::writeFileFromBuffer(binaryDir / ("seed_" + fixture.name), seed);

        TempDir dir;
        Archive archive;
        readInto(archive, fixture.bytes, fixture.format);
        archive.convertFromBinary(false);
        archive.writeToFolder(dir.path(), false);
        // The index seed is the index file that unpacking the fixture produces, so it holds valid
        // JSON with real records, padding included where the fixture has gaps.
        Kestrum::writeFileFromBuffer(
            indexDir / ("seed_" + fixture.name + ".json"), Kestrum::readFileIntoBuffer(dir / Archive::s_indexFileName));
    }
}
