/*
 * Tests the converter's steps for packed map and campaign files, its round-trip comparisons and
 * its writing of scenario folders. Most buffer tests put bytes into a file, let the read and
 * detect steps fill one shared buffer, and then unpack it either as a single map or as a list of
 * parts. The buffer carries a state and a compression method that the steps check and change, so
 * the order of steps matters, and some tests set these fields by hand to reach a step directly.
 * The round-trip and folder tests mostly run whole tasks and judge them by the exception message,
 * the log lines and the files left on disk.
 */
#include "Converter/MapConverterTestUtils.hpp"
#include "Legacy/H3CCampaignFixtures.hpp"

#include "CompressionUtils.hpp"
#include "GzipMembers.hpp"
#include "JsonUtils.hpp"

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Testing;
using State  = MapConverter::BufferState;
using Method = MapConverter::CompressionMethod;

namespace {

// Turns the buffer into a string so that a failed comparison prints readable text.
std::string bytesOf(const Kestrum::ByteArrayHolder& h)
{
    return std::string(h.ref().begin(), h.ref().end());
}

Kestrum::ByteArrayHolder holderOf(const std::string& text)
{
    Kestrum::ByteArrayHolder h;
    h.ref().assign(text.begin(), text.end());
    return h;
}

// The length is given because the last byte is zero: built from the bare literal, the string would
// end after three bytes.
const std::string g_signature("\x1F\x8B\x08\x00", 4);

// Reads a file into the buffer and detects its packing.
void load(ConverterRig& rig, const std::string& bytes)
{
    // The same file name is used for every call, so a test can load again on one rig and the new
    // bytes replace the old. The read leaves the buffer in the Compressed state, which detection
    // demands.
    MapConverterPeer::setInput(rig.converter, rig.write("input.bin", bytes));
    ZR_CONVERTER_STEP(rig.converter, readBinaryBufferData);
    ZR_CONVERTER_STEP(rig.converter, detectCompression);
}

}

// A signature alone does not make a file packed. The first input has 4 + 5 = 9 bytes, less than
// the ten-byte fixed part of a gzip header, and passes as plain data, while the 24-byte input with
// the same start in DamagedMemberIsAnError is an error. An empty file is plain data too.
TEST(MapConverterBuffer, DetectsUnpackedFiles)
{
    for (const std::string& bytes :
        {g_signature + std::string(5, 'x'), std::string("plain h3m bytes, not packed"), std::string()}) {
        ConverterRig rig;
        load(rig, bytes);
        auto& buffer = MapConverterPeer::buffer(rig.converter);
        EXPECT_EQ(buffer.m_compressionMethod, Method::NoCompression);
        EXPECT_TRUE(buffer.m_compressedOffsets.empty());
        // For unpacked data this step changes the state alone and leaves the bytes as they were,
        // so callers need not ask first whether the file was packed.
        ZR_CONVERTER_STEP(rig.converter, uncompressRaw);
        EXPECT_EQ(buffer.m_state, State::Uncompressed);
        EXPECT_EQ(bytesOf(buffer.m_data), bytes);
        // Parts need member offsets.
        buffer.m_state = State::Compressed;
        EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(rig.converter, uncompressRawParts); }),
            "No compress offsets were detected.");
    }
}

TEST(MapConverterBuffer, FindsMembersByInflatingThem)
{
    // Stored blocks keep the signature bytes as they are inside the packed data.
    const std::string withSignature = "head" + g_signature + g_signature + "tail";
    // Level 0 stores the text without compressing it, which puts two false member starts inside
    // the first member. A search for the signature bytes would split the member there.
    const std::string a = gzip(withSignature, 0), b = gzip(std::string(3000, 'b')), c = gzip("third");
    // Guards the fixture itself: without a signature past offset 0, the test would pass without
    // proving anything about false starts.
    ASSERT_NE(a.find(g_signature, 1), std::string::npos);

    ConverterRig rig;
    load(rig, a + b + c + "zz"); // bytes after the last member stay in the last part
    auto& buffer = MapConverterPeer::buffer(rig.converter);
    EXPECT_EQ(buffer.m_compressionMethod, Method::Gzip);
    const uint64_t size = a.size() + b.size() + c.size() + 2;
    // The offsets are the start of each member followed by the end of the data, so three parts
    // need four entries. Part i spans from entry i to entry i + 1, which gives the third part
    // c.size() + 2 bytes.
    EXPECT_EQ(buffer.m_compressedOffsets, (std::vector<uint64_t>{0, a.size(), a.size() + b.size(), size}));

    ZR_CONVERTER_STEP(rig.converter, uncompressRawParts);
    ASSERT_EQ(buffer.m_parts.size(), 3u);
    EXPECT_EQ(bytesOf(buffer.m_parts[0]), withSignature);
    EXPECT_EQ(bytesOf(buffer.m_parts[1]), std::string(3000, 'b'));
    EXPECT_EQ(bytesOf(buffer.m_parts[2]), "third");
    EXPECT_EQ(buffer.m_data.size(), size); // the stored bytes stay
    EXPECT_EQ(buffer.m_state, State::Uncompressed);

    // A single-member read unpacks the first member only.
    load(rig, a + b);
    // Unlike the read as parts, this one replaces the packed bytes in m_data with the unpacked
    // text.
    ZR_CONVERTER_STEP(rig.converter, uncompressRaw);
    EXPECT_EQ(bytesOf(buffer.m_data), withSignature);

    // Detection inflates the first member for the unpacking; newly packed bytes are unpacked afresh.
    load(rig, a);
    buffer.m_data  = holderOf("new bytes");
    buffer.m_state = State::Uncompressed;
    // Packing has to drop the text that detection kept from the first member. If it stayed, the
    // unpacking below would return the old text instead of the new bytes.
    ZR_CONVERTER_STEP(rig.converter, compressRaw);
    ZR_CONVERTER_STEP(rig.converter, uncompressRaw);
    EXPECT_EQ(bytesOf(buffer.m_data), "new bytes");
}

// Members as other tools write them, a file name in the header above all, are members as well; a
// flag byte with a reserved bit set begins no member.
TEST(MapConverterBuffer, FindsMembersWhoseHeadersCarryNames)
{
    // Between them the three members use all five optional header flags of gzip. Their headers
    // differ in length, so the compressed data cannot be assumed to begin at byte 10.
    const std::string a = gzipMember("header part", GzipName, "camp.h3c"),
                      b = gzipMember(std::string(3000, 'b'), GzipName | GzipHeaderCrc, "first.h3m"),
                      c = gzipMember("third", GzipText | GzipExtra | GzipComment);
    ConverterRig rig;
    auto&        buffer = MapConverterPeer::buffer(rig.converter);
    load(rig, a + b + c);
    EXPECT_EQ(buffer.m_compressionMethod, Method::Gzip);
    EXPECT_EQ(
        buffer.m_compressedOffsets, (std::vector<uint64_t>{0, a.size(), a.size() + b.size(), a.size() + b.size() + c.size()}));
    ZR_CONVERTER_STEP(rig.converter, uncompressRawParts);
    ASSERT_EQ(buffer.m_parts.size(), 3u);
    EXPECT_EQ(bytesOf(buffer.m_parts[0]), "header part");
    EXPECT_EQ(bytesOf(buffer.m_parts[1]), std::string(3000, 'b'));
    EXPECT_EQ(bytesOf(buffer.m_parts[2]), "third");

    load(rig, b);
    ZR_CONVERTER_STEP(rig.converter, uncompressRaw);
    EXPECT_EQ(bytesOf(buffer.m_data), std::string(3000, 'b'));

    std::string reserved = a;
    // Byte 3 of a member is its flag byte. GzipName stays set as in the original, so the reserved
    // bit 0x20 is the one thing that changes.
    reserved[3]          = char(GzipName | 0x20);
    // The file has to begin with a member to count as packed. The whole member b further on does
    // not change that, and the file is taken as plain data.
    load(rig, reserved + b);
    EXPECT_EQ(buffer.m_compressionMethod, Method::NoCompression);
    load(rig, a + reserved);
    // After a good first member, the same bytes just lengthen the last part: one part, two
    // offsets.
    EXPECT_EQ(buffer.m_compressedOffsets, (std::vector<uint64_t>{0, a.size() + reserved.size()}));
}

// Bytes after the last whole member that begin like a member header (any flag byte, a member cut
// short, a header alone) are no member: they stay in the last part, are logged, and a map or the
// members before them read as they are.
TEST(MapConverterBuffer, BytesAfterTheLastWholeMemberThatAreNoMember)
{
    const std::string a = gzip("first part"), b = gzip(std::string(700, 'b'));
    // The tails fail in different places. In the first, the data after the ten header bytes starts
    // with the invalid block type 3. In the second, the zeros read as a stored block whose length
    // and its complement are both 0, which do not match. In the third, six bytes of "name.h3m"
    // fill up the fixed header and the file name that follows never reaches its ending zero. The
    // fourth stops after the flag byte, and the last lacks three bytes of its trailer.
    const std::string junk[] = {
        std::string("\x1F\x8B\x08\x00", 4) + std::string(40, '\xFF'),
        std::string("\x1F\x8B\x08\x01", 4) + std::string(40, '\x00'),
        std::string("\x1F\x8B\x08\x08", 4) + "name.h3m" + std::string(20, '\x7F'), std::string("\x1F\x8B\x08\x1F", 4),
        b.substr(0, b.size() - 3), // a member cut inside its trailer
    };
    for (const std::string& tail : junk) {
        SCOPED_TRACE(tail.size());
        ConverterRig rig;
        auto&        buffer = MapConverterPeer::buffer(rig.converter);
        load(rig, a + b + tail);
        EXPECT_EQ(buffer.m_compressionMethod, Method::Gzip);
        const size_t size = a.size() + b.size() + tail.size();
        EXPECT_EQ(buffer.m_compressedOffsets, (std::vector<uint64_t>{0, a.size(), size}));
        // The text is matched only up to the colon, so the test does not depend on which inflate
        // error a tail causes.
        EXPECT_NE(rig.log.str().find("Ignored: the " + std::to_string(tail.size()) + " bytes from offset "
                      + std::to_string(a.size() + b.size()) + " are no whole gzip member (Gzip inflate failed:"),
            std::string::npos)
            << rig.log.str();
        ZR_CONVERTER_STEP(rig.converter, uncompressRawParts);
        ASSERT_EQ(buffer.m_parts.size(), 2u);
        EXPECT_EQ(bytesOf(buffer.m_parts[1]), std::string(700, 'b'));

        // The same tail straight after a single map: the read must still succeed, since the bytes
        // are ignored and not reported as damage.
        load(rig, a + tail);
        ZR_CONVERTER_STEP(rig.converter, uncompressRaw);
        EXPECT_EQ(bytesOf(buffer.m_data), "first part");
    }
}

// Whatever follows a map's member is logged alike, whole members and bytes that begin no member
// header; a campaign keeps its members as parts.
TEST(MapConverterBuffer, WhatFollowsTheMapsMemberIsLogged)
{
    const std::string a = gzip("the map"), b = gzip(std::string(300, 'b'));
    struct Case {
        const char* what;
        std::string tail;
        std::string line;
    };
    // Each line names the number of bytes left over and the offset where the first member ends.
    // The wording then differs: whole members are counted, other bytes are given a reason.
    const Case cases[] = {
        {"a whole member", b,
            "Ignored: the " + std::to_string(b.size()) + " bytes from offset " + std::to_string(a.size())
                + " are 1 more whole gzip member(s) after the first, which alone is read"},
        {"two whole members", b + b,
            "Ignored: the " + std::to_string(2 * b.size()) + " bytes from offset " + std::to_string(a.size())
                + " are 2 more whole gzip member(s) after the first, which alone is read"},
        {"no member header", "junk!!!",
            "Ignored: the 7 bytes from offset " + std::to_string(a.size()) + " are no whole gzip member (no gzip member header)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConverterRig rig;
        auto&        buffer = MapConverterPeer::buffer(rig.converter);
        load(rig, a + c.tail);
        ZR_CONVERTER_STEP(rig.converter, uncompressRaw);
        EXPECT_EQ(bytesOf(buffer.m_data), "the map");
        EXPECT_NE(rig.log.str().find(c.line), std::string::npos) << rig.log.str();
    }
    // Here detection and the read as parts leave no "Ignored" line for the same kind of data. The
    // line about further whole members therefore comes from uncompressRaw, the step that drops
    // them.
    ConverterRig rig;
    auto&        buffer = MapConverterPeer::buffer(rig.converter);
    load(rig, a + b + b);
    ZR_CONVERTER_STEP(rig.converter, uncompressRawParts);
    EXPECT_EQ(buffer.m_parts.size(), 3u);
    EXPECT_EQ(rig.log.str().find("Ignored"), std::string::npos) << rig.log.str();
}

// Separates damage from harmless leftovers. A member that is complete but fails its check is an
// error wherever it stands, and so is a file whose first member cannot be inflated, whereas the
// previous tests let a broken tail after a good member pass.
TEST(MapConverterBuffer, DamagedMemberIsAnError)
{
    const std::string a = gzip(std::string(500, 'a')), b = gzip(std::string(700, 'b'));
    struct Case {
        std::string bytes;
        uint64_t    offset;
    };
    auto badCheck = [](std::string member) {
        // The trailer is the last eight bytes, the CRC-32 and then the length, so size - 8 is the
        // first byte of the CRC. An XOR with a nonzero value is sure to change it.
        member[member.size() - 8] ^= 0x5A; // CRC-32 of the trailer
        return member;
    };
    // The offset is that of the damaged member, not of the file's start or end. In the last case
    // the data begins with 'x', 0x78, whose low three bits announce a stored block. Its length and
    // complement are then both 0x7878, which do not match.
    const Case cases[] = {
        {badCheck(a), 0},
        {a + badCheck(b), a.size()}, // a whole member whose check fails
        {a + badCheck(b) + b, a.size()},
        {g_signature + std::string(20, 'x'), 0},
    };
    for (const auto& c : cases) {
        ConverterRig           rig;
        const auto             path = rig.write("campaign.h3c", c.bytes);
        MapConverter::Settings settings;
        settings.m_inputs.m_h3c.m_binary = path;
        rig.converter.setSettings(settings);
        // The whole task is run here, not the single step, so the message carries the name of the
        // step that failed as well as the file and the offset.
        EXPECT_EQ(messageOf<ConverterExpection>([&] { rig.converter.run(MapConverter::Task::LoadH3C, 0); }),
            "Exception thrown during execution of task 'detectCompression': The gzip member at offset " + std::to_string(c.offset)
                + " of " + pathToUtf8(path) + " is damaged or cut off (Gzip inflate failed:-3)");
        auto& buffer = MapConverterPeer::buffer(rig.converter);
        // Failed detection must leave neither a method nor offsets behind, not even those of the
        // good members before the damaged one.
        EXPECT_EQ(buffer.m_compressionMethod, Method::Undefined);
        EXPECT_TRUE(buffer.m_compressedOffsets.empty());
    }
    // Unpacking never accepts a bad check either, even when detection was skipped.
    ConverterRig rig;
    // Data, state, method and path are set by hand, because load would already stop at the damaged
    // member in its detection.
    auto&        buffer        = MapConverterPeer::buffer(rig.converter);
    buffer.m_data              = holderOf(badCheck(a));
    buffer.m_state             = State::Compressed;
    buffer.m_compressionMethod = Method::Gzip;
    buffer.m_path              = "camp.h3c";
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(rig.converter, uncompressRaw); }),
        "Failed to unpack camp.h3c: the gzip data is damaged or cut off (Gzip inflate failed:-3)");
    // A failed unpacking leaves the state as it was, so the buffer is not mistaken for unpacked
    // data.
    EXPECT_EQ(buffer.m_state, State::Compressed);
}

// A new buffer is in neither of the two states: the steps that need Compressed and those that need
// Uncompressed both refuse it. The state is checked before the method, so compressRaw first
// complains about the state and names the method only once the state is right.
TEST(MapConverterBuffer, StateAndMethodChecks)
{
    ConverterRig rig;
    auto&        c      = rig.converter;
    auto&        buffer = MapConverterPeer::buffer(c);
    const auto   out    = rig.dir / "out.bin";
    MapConverterPeer::setOutput(c, out);

    const std::string compressed   = "Buffer needs to be in Compressed state.",
                      uncompressed = "Buffer needs to be in Uncompressed state.",
                      method       = "CompressionMethod need to be defined (or detected).";
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(c, detectCompression); }), compressed);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(c, compressRaw); }), uncompressed);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(c, writeBinaryBufferDataAsUncompressed); }), uncompressed);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(c, binaryDeserializeH3M); }), uncompressed);
    buffer.m_state = State::Uncompressed;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(c, compressRaw); }), method);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(c, compressRawParts); }), method);
    buffer.m_state = State::Compressed;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(c, uncompressRaw); }), method);

    // Unpacked bytes never go out as the stored file: the line is written, the file is not.
    buffer.m_data  = holderOf("12345");
    buffer.m_state = State::Uncompressed;
    rig.log.str("");
    EXPECT_EQ(messageOf<std::runtime_error>([&] { ZR_CONVERTER_STEP(c, writeBinaryBufferData); }), compressed);
    EXPECT_EQ(rig.lines()[1], "  Write 5 bytes to: " + pathToUtf8(out));
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(MapConverterBuffer, PackedOutputIsDetectedAgain)
{
    ConverterRig      rig;
    auto&             c      = rig.converter;
    auto&             buffer = MapConverterPeer::buffer(c);
    const std::string payload(2000, 'p');
    buffer.m_data              = holderOf(payload);
    buffer.m_state             = State::Uncompressed;
    // Packing does not choose a method itself, so one has to be set before compressRaw.
    buffer.m_compressionMethod = Method::Gzip;
    ZR_CONVERTER_STEP(c, compressRaw);
    EXPECT_EQ(buffer.m_state, State::Compressed);
    const auto out = rig.dir / "out.gz";
    MapConverterPeer::setOutput(c, out);
    ZR_CONVERTER_STEP(c, writeBinaryBufferData);

    // Reads the written file back into the same buffer, so that the method and the text checked
    // next come from the file and not from the values set above.
    load(rig, readBytes(out));
    EXPECT_EQ(buffer.m_compressionMethod, Method::Gzip);
    ZR_CONVERTER_STEP(c, uncompressRaw);
    EXPECT_EQ(bytesOf(buffer.m_data), payload);
    EXPECT_NE(rig.log.str().find("  Read " + std::to_string(readBytes(out).size()) + " bytes from: "), std::string::npos);
}

namespace {

// One comparison of two files. The ignored offsets are positions where a difference is allowed,
// fails tells whether the task must throw, and lines holds the expected log without the start and
// end lines, which the test adds.
struct BinaryCase {
    const char*              what;
    std::string              in;
    std::string              out;
    std::set<int64_t>        ignored;
    bool                     fails;
    std::vector<std::string> lines;
};

// Makes a string of zero bytes with a one at each position. Compared with plain zeros it differs
// exactly there, so the report must show "in: 0x00, out: 0x01". The positions must be below size.
std::string differing(size_t size, const std::vector<size_t>& positions)
{
    std::string s(size, '\0');
    for (size_t p : positions)
        s[p] = '\x01';
    return s;
}

}

TEST(MapConverterRoundTrip, BinaryCheckReport)
{
    std::string in300(400, '\x0a'), out300 = in300;
    // The value 0xff checks that bytes are printed as unsigned: a sign-extended char would show as
    // 0xffffffff. The offset 300 is 0x12c in the report.
    out300[300] = '\xff';
    std::vector<size_t> twelve;
    for (size_t i = 0; i < 12; ++i)
        twelve.push_back(i * 3);
    // Twelve bytes differ, at 0, 3 and so on up to 33, but the report lists the first ten only.
    // The summary line still counts all twelve.
    std::vector<std::string> twelveLines{"(Input size=40, Output size=40)"};
    for (size_t i = 0; i < 10; ++i) {
        char line[80];
        std::snprintf(line, sizeof(line), "difference at [%zu / 0x%zx], in: 0x00, out: 0x01", i * 3, i * 3);
        twelveLines.push_back(line);
    }
    twelveLines.push_back("Common part is: DIFFERENT (diff bytes: 12, skippedIgnored:0)");
    twelveLines.push_back("Round-trip binary result: FAILED");

    // Different sizes fail the check even when the common part is equal. Skipped differences are
    // counted only where the bytes do differ: of the ignored offsets 3, 7 and 9 the report counts
    // two, as byte 9 is the same in both. An ignored difference makes the result conditional, but
    // with sizes 20 and 21 it no longer helps, and the common part is called different with 0
    // counted bytes.
    const BinaryCase cases[] = {
        {"equal", std::string(100, 'a'), std::string(100, 'a'), {}, false,
            {"(Input size=100, Output size=100)", "Round-trip binary result: PASSED"}},
        {"longer output", std::string(10, 'a'), std::string(11, 'a'), {}, true,
            {"(Input size=10, Output size=11)", "Common part is: EQUAL", "Round-trip binary result: FAILED"}},
        {"one byte", in300, out300, {}, true,
            {"(Input size=400, Output size=400)", "difference at [300 / 0x12c], in: 0x0a, out: 0xff",
                "Common part is: DIFFERENT (diff bytes: 1, skippedIgnored:0)", "Round-trip binary result: FAILED"}},
        {"twelve", std::string(40, '\0'), differing(40, twelve), {}, true, twelveLines},
        {"ignored only", std::string(20, '\0'), differing(20, {3, 7}), {3, 7, 9}, false,
            {"(Input size=20, Output size=20)", "Common part is: CONDITIONALLY EQUAL (skippedIgnored:2)",
                "Round-trip binary result: CONDITIONALLY PASSED"}},
        {"ignored with other sizes", std::string(20, '\0'), differing(21, {3}), {3}, true,
            {"(Input size=20, Output size=21)", "Common part is: DIFFERENT (diff bytes: 0, skippedIgnored:1)",
                "Round-trip binary result: FAILED"}},
    };
    for (const auto& c : cases) {
        ConverterRig rig;
        MapConverterPeer::setInput(rig.converter, rig.write("in.bin", c.in));
        MapConverterPeer::setOutput(rig.converter, rig.write("out.bin", c.out));
        MapConverterPeer::ignoredOffsets(rig.converter) = c.ignored;
        const std::string message                       = messageOf<MapConverter::RoundTripException>(
            [&] { rig.converter.run(MapConverter::Task::CheckBinaryInputOutputEquality, 0); });
        // messageOf returns "<no exception>" when nothing was thrown, so one comparison covers
        // both passing and failing cases.
        EXPECT_EQ(message, c.fails ? "Failed input == output" : "<no exception>") << c.what;

        auto expected = c.lines;
        expected.insert(expected.begin(), "start CheckBinaryInputOutputEquality");
        // The measured time differs from run to run, so rig.lines() has to show it as the letter T
        // for the lists to be equal.
        expected.push_back("end CheckBinaryInputOutputEquality (T us.)");
        EXPECT_EQ(rig.lines(), expected) << c.what;
    }
}

// A failed JSON check writes its results to new files beside the compared ones, and the originals
// must keep every byte, their spacing included. The readable copies are written in both cases, the
// differences only when both diff paths are set.
TEST(MapConverterRoundTrip, JsonCheckNeverRewritesTheComparedFiles)
{
    const std::string inText = R"({"a": 1, "b": {"c": 2, "d": [1, 2]}})", outText = R"({"a":1,"b":{"c":3,"d":[1,2]}})";
    struct Case {
        bool bothDiffPaths;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        ConverterRig           rig;
        const auto             in = rig.write("in.json", inText), out = rig.write("out.json", outText);
        MapConverter::Settings settings;
        settings.m_inputs.m_jsonDiff = rig.dir / "in.diff.json";
        if (c.bothDiffPaths)
            settings.m_outputs.m_jsonDiff = rig.dir / "out.diff.json";
        rig.converter.setSettings(settings);
        MapConverterPeer::setInput(rig.converter, in);
        MapConverterPeer::setOutput(rig.converter, out);

        EXPECT_EQ(messageOf<MapConverter::RoundTripException>(
                      [&] { rig.converter.run(MapConverter::Task::CheckJsonInputOutputEquality, 0); }),
            "Failed input == output");
        EXPECT_EQ(readBytes(in), inText);
        EXPECT_EQ(readBytes(out), outText);

        const auto lines = rig.lines();
        EXPECT_EQ(lines[1], "Round-trip JSON result: FAILED");
        EXPECT_EQ(lines[2],
            "Saving readable copies to: in=\"" + pathToUtf8(rig.dir / "in.readable.json") + "\", out=\""
                + pathToUtf8(rig.dir / "out.readable.json") + "\"");
        EXPECT_EQ(Kestrum::readJsonFromBuffer(readBytes(rig.dir / "in.readable.json")), Kestrum::readJsonFromBuffer(inText));
        EXPECT_EQ(Kestrum::readJsonFromBuffer(readBytes(rig.dir / "out.readable.json")), Kestrum::readJsonFromBuffer(outText));
        if (c.bothDiffPaths) {
            EXPECT_EQ(lines[3],
                "Saving diff to: in=\"" + pathToUtf8(rig.dir / "in.diff.json") + "\", out=\""
                    + pathToUtf8(rig.dir / "out.diff.json") + "\"");
            // The diff keeps the path down to the differing value and drops what is equal. Here
            // "a" and "d" vanish, and each side shows its own "c", 2 or 3.
            EXPECT_EQ(Kestrum::readJsonFromBuffer(readBytes(rig.dir / "in.diff.json")),
                Kestrum::readJsonFromBuffer(R"({"b": {"c": 2}})"));
            EXPECT_EQ(Kestrum::readJsonFromBuffer(readBytes(rig.dir / "out.diff.json")),
                Kestrum::readJsonFromBuffer(R"({"b": {"c": 3}})"));
        } else {
            EXPECT_EQ(lines[3], "Provide jsonDiff fields to save difference to file.");
            // One path alone is not enough: the input's diff is not written either, although its
            // path was given.
            EXPECT_FALSE(std::filesystem::exists(rig.dir / "in.diff.json"));
        }
    }
}

// The comparison is made on the parsed content, so the order of keys and the white space do not
// count.
TEST(MapConverterRoundTrip, JsonCheckPassesOnSameContentInOtherLayout)
{
    ConverterRig rig;
    const auto   in = rig.write("in.json", R"({"b": [1, 2], "a": "x"})"),
               out  = rig.write("out.json", "{\"a\":\"x\",\n\"b\":[1,2]}");
    MapConverterPeer::setInput(rig.converter, in);
    MapConverterPeer::setOutput(rig.converter, out);
    rig.converter.run(MapConverter::Task::CheckJsonInputOutputEquality, 0);
    EXPECT_EQ(rig.lines()[1], "Round-trip JSON result: PASSED");
    EXPECT_EQ(readBytes(in), R"({"b": [1, 2], "a": "x"})");
    // The folder still holds just the two compared files: a check that passes writes no readable
    // copies.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.path()), {}), 2);
}

TEST(MapConverterRoundTrip, JsonCheckRefusesToWriteOverTheComparedFiles)
{
    ConverterRig           rig;
    const auto             in = rig.write("in.json", "[1]"), out = rig.write("out.json", "[2]");
    MapConverter::Settings settings;
    // The diff path points at the compared input itself, so saving the difference would destroy
    // the file being checked.
    settings.m_inputs.m_jsonDiff  = in;
    settings.m_outputs.m_jsonDiff = rig.dir / "out.diff.json";
    rig.converter.setSettings(settings);
    MapConverterPeer::setInput(rig.converter, in);
    MapConverterPeer::setOutput(rig.converter, out);
    // The refusal arrives wrapped with the task's name, while a plain mismatch, as in the tests
    // above, reaches the caller as a RoundTripException with its own short text.
    EXPECT_EQ(messageOf<ConverterExpection>([&] { rig.converter.run(MapConverter::Task::CheckJsonInputOutputEquality, 0); }),
        "Exception thrown during execution of task 'CheckJsonInputOutputEquality': Round trip would overwrite the compared file '"
            + pathToUtf8(in) + "'");
    EXPECT_EQ(readBytes(in), "[1]");
}

// A stale file from an earlier run could make a comparison pass by accident, so both files must
// have been written in this run. The input is checked before the output: with neither recorded,
// the message names the input.
TEST(MapConverterRoundTrip, PassNeedsTwoFilesWrittenInThisRun)
{
    ConverterRig rig;
    auto&        c  = rig.converter;
    const auto   in = rig.write("in.bin", "x"), out = rig.write("out.bin", "x");
    MapConverterPeer::setInput(c, in);
    MapConverterPeer::setOutput(c, out);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { MapConverterPeer::requireFreshPair(c); }),
        "Round trip compares '" + pathToUtf8(in) + "', which this run did not write");
    MapConverterPeer::written(c).insert(in);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { MapConverterPeer::requireFreshPair(c); }),
        "Round trip compares '" + pathToUtf8(out) + "', which this run did not write");
    MapConverterPeer::written(c).insert(out);
    MapConverterPeer::requireFreshPair(c);
    // The extra dot component spells the input's path differently, so the check has to recognise
    // the same file behind another spelling.
    MapConverterPeer::setOutput(c, rig.dir / "." / "in.bin");
    EXPECT_EQ(messageOf<std::runtime_error>([&] { MapConverterPeer::requireFreshPair(c); }),
        "Round trip compares '" + pathToUtf8(in) + "' with itself");

    // The write steps record their files.
    auto& buffer   = MapConverterPeer::buffer(c);
    buffer.m_state = State::Uncompressed;
    // Emptied so that the set compared at the end holds only what the two write steps add.
    MapConverterPeer::written(c).clear();
    MapConverterPeer::setOutput(c, rig.dir / "dump.bin");
    ZR_CONVERTER_STEP(c, writeBinaryBufferDataAsUncompressed);
    buffer.m_tree = Kestrum::PropertyTree(Kestrum::PropertyTreeMap{});
    MapConverterPeer::setOutput(c, rig.dir / "dump.json");
    ZR_CONVERTER_STEP(c, writeJsonFromProperty);
    EXPECT_EQ(MapConverterPeer::written(c), (std::set<std::filesystem::path>{rig.dir / "dump.bin", rig.dir / "dump.json"}));
}

// A name from a file that is not one plain component, or that an earlier scenario took, becomes
// "file<i>.h3m"; only the folder itself is written into.
TEST(MapConverterFolder, NamesFromFilesStayInsideTheFolder)
{
    ConverterRig          rig;
    auto&                 c = rig.converter;
    Kestrum::PropertyTree meta(Kestrum::PropertyTreeMap{{"name", Kestrum::PropertyTree(Kestrum::PropertyTreeScalar("camp"))}});

    // Pairs of the name given and the name expected on disk. The number in a replacement is the
    // scenario's index, so the order of the entries matters. Index 12 rightfully owns
    // "file13.h3m". Index 13 repeats "ok.h3m", finds its replacement "file13.h3m" taken too, and
    // gets "file13-2.h3m". The name "meta.json" is refused in any letter case because the folder's
    // own description is written under it.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"ok.h3m", "ok.h3m"}, {"", "file1.h3m"}, {".", "file2.h3m"}, {"..", "file3.h3m"}, {"../../a.h3m", "file4.h3m"},
        {"C:\\maps\\b.h3m", "file5.h3m"}, {"/etc/c.h3m", "file6.h3m"}, {"C:d.h3m", "file7.h3m"}, {"meta.json", "file8.h3m"},
        {"Meta.JSON", "file9.h3m"}, {std::string("e\0.h3m", 6), "file10.h3m"},
        {"OK.h3m", "file11.h3m"},                                 // taken by scenario 0, letter case aside
        {"file13.h3m", "file13.h3m"}, {"ok.h3m", "file13-2.h3m"}, // its own replacement is taken as well
    };
    std::vector<MapConverter::FolderEntry> entries;
    for (size_t i = 0; i < names.size(); ++i)
        entries.push_back({names[i].first, holderOf(std::to_string(i))});
    MapConverterPeer::setFolderListFiles(c, entries, meta);

    MapConverter::Settings settings;
    // None of these nested folders exists yet, so the task has to create the whole path.
    settings.m_outputs.m_folder = rig.dir / "deep" / "er" / "camp";
    c.setSettings(settings);
    c.run(MapConverter::Task::SaveFolder, 0);

    const auto root = settings.m_outputs.m_folder;
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(readBytes(root / names[i].second), std::to_string(i)) << names[i].first;
    EXPECT_EQ(Kestrum::readJsonFromBuffer(readBytes(root / "meta.json")), meta);
    // One file for each scenario plus meta.json: a smaller count would mean that one scenario had
    // overwritten another.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), static_cast<ptrdiff_t>(names.size() + 1));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.path()), {}), 1);
    EXPECT_NE(rig.log.str().find("Scenario 4 file name '../../a.h3m' is written as 'file4.h3m'\n"), std::string::npos)
        << rig.log.str();
}

// Files are written in list order and nothing is taken back on failure, so the first scenario
// stays on disk while the second, whose state is set wrong by hand, is not created.
TEST(MapConverterFolder, WriteStopsAtABufferInTheWrongState)
{
    ConverterRig rig;
    auto&        c = rig.converter;
    MapConverterPeer::setFolderListFiles(
        c, {{"a.h3m", holderOf("A")}, {"b.h3m", holderOf("B")}}, Kestrum::PropertyTree(Kestrum::PropertyTreeMap{}));
    MapConverterPeer::folderList(c).m_files[1].m_state = State::Compressed;
    MapConverter::Settings settings;
    settings.m_outputs.m_folder = rig.dir / "out";
    c.setSettings(settings);
    EXPECT_EQ(messageOf<ConverterExpection>([&] { c.run(MapConverter::Task::SaveFolder, 0); }),
        "Exception thrown during execution of task 'SaveFolder': Buffer needs to be in Uncompressed state.");
    EXPECT_TRUE(std::filesystem::exists(rig.dir / "out" / "a.h3m"));
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "out" / "b.h3m"));
}

TEST(MapConverterFiles, SafeCopy)
{
    ConverterRig rig;
    const auto   from = rig.write("from.txt", "new"), to = rig.write("to.txt", "old");
    // Copying a file onto itself must leave its content alone and not throw.
    MapConverter::safeCopy(from, from);
    EXPECT_EQ(readBytes(from), "new");
    MapConverter::safeCopy(from, to);
    EXPECT_EQ(readBytes(to), "new");
    MapConverter::safeCopy(from, rig.dir / "fresh.txt");
    EXPECT_EQ(readBytes(rig.dir / "fresh.txt"), "new");
    // A missing source is reported by the file system's own exception type, not by one of the
    // converter's.
    EXPECT_THROW(MapConverter::safeCopy(rig.dir / "missing.txt", to), std::filesystem::filesystem_error);
}
