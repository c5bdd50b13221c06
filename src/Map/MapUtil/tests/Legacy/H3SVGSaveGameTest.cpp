/*
 * Checks the reader, the writer and the JSON form of a savegame header against bytes laid out by
 * hand. Small helpers run one direction each and turn exceptions into strings, so a test can
 * compare whole error messages. The tests cover refused input, the path from bytes to record to
 * JSON and back, default and missing JSON keys, and records that the writer must refuse.
 */
#include "Legacy/H3SVGSaveGame.hpp"

#include "ByteOrderStream.hpp"
#include "JsonUtils.hpp"
#include "PropertyTree.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Zarovia;

namespace {

// Low byte first whatever the host's byte order: 28 becomes 1C 00 00 00.
std::string le32(uint32_t v)
{
    return {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
}

// A header as the legacy game lays it out; `gapByte` fills both uninterpreted gaps.
std::string header(uint32_t format, const std::string& name, const std::string& descr, char gapByte = 0, char anyPlayers = 1)
{
    // The fixed part puts the versions at offsets 8 and 12 and the format at 48. The flag byte
    // follows at 52, the map size at 53 and the underground byte at 57, so the length of the name
    // starts at 58. The tests below cut at that offset, and a change of the layout here has to
    // move it there too.
    std::string s = "H3SVG" + std::string(3, gapByte) + le32(4) + le32(9) + std::string(32, gapByte) + le32(format);
    s += anyPlayers;
    s += le32(72);
    s += '\1';
    // Two-byte length, low byte first: the 300-character description used below gives 2C 01.
    s += {char(name.size() & 0xff), char(name.size() >> 8)};
    s += name;
    s += {char(descr.size() & 0xff), char(descr.size() >> 8)};
    s += descr;
    return s;
}

// Fails with the reader's message, or returns "".
std::string readInto(H3SVGSaveGame& save, const std::string& bytes)
{
    Kestrum::ByteArrayHolder holder;
    holder.ref().assign(bytes.begin(), bytes.end());
    Kestrum::ByteOrderBuffer     buffer(holder, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    stream.setSizeWidth(4);
    try {
        save.readBinary(stream);
    } catch (const std::exception& e) {
        return e.what();
    }
    // Looked at on success alone. The texts in the record have two-byte lengths, so the reader
    // must leave the stream's own size width of 4 as it found it.
    EXPECT_EQ(stream.getSizeWidth(), 4);
    return "";
}

std::string write(const H3SVGSaveGame& save)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder, true);
    Kestrum::ByteOrderDataStream stream(buffer);
    save.writeBinary(stream);
    // The result ends at the write offset and not at the end of the holder, so it holds just what
    // was written.
    return std::string(holder.ref().begin(), holder.ref().begin() + static_cast<ptrdiff_t>(buffer.writeOffset()));
}

std::string writeError(const H3SVGSaveGame& save)
{
    try {
        write(save);
    } catch (const std::exception& e) {
        return e.what();
    }
    // A marker that is no error message, so a write that unexpectedly succeeds shows up in the
    // comparison.
    return "<no exception>";
}

std::string jsonText(const H3SVGSaveGame& save)
{
    Kestrum::PropertyTree tree;
    save.toJson(tree);
    return Kestrum::writeJsonToBuffer(tree, false);
}

H3SVGSaveGame fromJsonText(const std::string& text)
{
    H3SVGSaveGame save;
    save.fromJson(Kestrum::readJsonFromBuffer(text));
    return save;
}

}

TEST(H3SVGSaveGame, ReadFailures)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    const std::string full    = header(28, "n", "d");
    // The magic alone fails at offset 8, not 5, because the three-byte gap is passed over before
    // the version is read. The name case declares 5 characters and supplies 2; its literal needs
    // an explicit length of 4, as the zero byte inside would otherwise end it.
    const Case        cases[] = {
               {"shorter than the magic", "H3SV",
                   "EOF read buffer reached on offset: 0, requested 5 more bytes, which is beyond size=4"},
               {"magic alone", "H3SVG", "EOF read buffer reached on offset: 8, requested 4 more bytes, which is beyond size=5"},
               {"wrong magic", "H3SVX" + full.substr(5), "Invalid H3 savegame provided, must start from H3SVG magic sequence."},
               {"the HC format", header(29, "n", "d"), "Invalid map format:29"},
               {"an unknown format", header(7, "n", "d"), "Invalid map format:7"},
               {"name past the end", full.substr(0, 58) + std::string("\x05\0ab", 4), "Got size that exceedes remaining buffer!"},
               {"description cut", full.substr(0, full.size() - 1), "Got size that exceedes remaining buffer!"},
    };
    for (const auto& c : cases) {
        H3SVGSaveGame save;
        EXPECT_EQ(readInto(save, c.bytes), c.message) << c.what;
    }

    // A refused format replaces the SOD set beforehand with Invalid, while the version read before
    // it stays in the record.
    H3SVGSaveGame save;
    save.m_format = MapFormat::SOD;
    readInto(save, header(29, "n", "d"));
    EXPECT_EQ(save.m_format, MapFormat::Invalid);
    EXPECT_EQ(save.m_verMajor, 4u);
}

// The gaps may hold anything and are written as zeros; bytes behind the description are ignored,
// the flag byte is kept as read, and the JSON form gives the same bytes back.
TEST(H3SVGSaveGame, BinaryJsonBinaryRoundTrip)
{
    const std::string clean = header(51, "Map", std::string(300, 'x'), 0, 2);
    H3SVGSaveGame     save;
    ASSERT_EQ(readInto(save, header(51, "Map", std::string(300, 'x'), '\x7f', 2) + "game state"), "");
    EXPECT_EQ(save.m_format, MapFormat::WOG);
    EXPECT_EQ(save.m_verMajor, 4u);
    EXPECT_EQ(save.m_verMinor, 9u);
    EXPECT_EQ(save.m_tiles.m_size, 72);
    EXPECT_TRUE(save.m_tiles.m_hasUnderground);
    EXPECT_EQ(save.m_mapName, "Map");
    EXPECT_EQ(write(save), clean);

    const std::string json = jsonText(save);
    // JSON holds the flag as a boolean, so the byte 2 becomes true and returns as 1. That is why
    // the bytes written from the parsed record are compared with a header whose flag is 1.
    EXPECT_NE(json.find("\"anyPlayers\":true"), std::string::npos) << json;
    const H3SVGSaveGame back = fromJsonText(json);
    EXPECT_EQ(write(back), header(51, "Map", std::string(300, 'x'), 0, 1));
    EXPECT_EQ(jsonText(back), json);
}

TEST(H3SVGSaveGame, JsonEdges)
{
    H3SVGSaveGame save;
    save.m_format   = MapFormat::ROE;
    // The largest 32-bit value shows that the version passes through JSON unsigned.
    save.m_verMajor = 4294967295u;
    // An empty name is two zero bytes on disk and no key in JSON.
    EXPECT_EQ(write(save).substr(58), std::string(4, '\0'));
    EXPECT_EQ(jsonText(save), R"({"codePage":"Windows-1252","format":"ROE","tiles":{"tiles":[]},"verMajor":4294967295})");
    EXPECT_EQ(fromJsonText(jsonText(save)), save);

    H3SVGSaveGame onlyTiles = fromJsonText(R"({"tiles":{"size":36,"hasUnderground":true}})");
    H3SVGSaveGame expected;
    expected.m_tiles.m_size           = 36;
    expected.m_tiles.m_hasUnderground = true;
    EXPECT_EQ(onlyTiles, expected);

    // A document of UTF-8 texts that records no code page keeps its texts: Windows-1252.
    const H3SVGSaveGame signs = fromJsonText(R"({"mapName":"«« Bienvenue »»","mapDescr":"Here´s a small loan, Nº 5"})");
    EXPECT_EQ(signs.m_mapName, "«« Bienvenue »»");
    EXPECT_EQ(signs.m_mapDescr, "Here´s a small loan, Nº 5");
    EXPECT_EQ(signs.m_codePage, CodePage::Windows1252);

    // An unknown format name is read as Invalid without an exception, whereas a document or a
    // value of the wrong shape throws.
    EXPECT_EQ(fromJsonText(R"({"format":"Nope"})").m_format, MapFormat::Invalid);
    EXPECT_THROW(fromJsonText("[]"), std::exception);
    EXPECT_THROW(fromJsonText(R"({"anyPlayers":[]})"), std::exception);
}

// A record the reader would refuse is never written: a format from JSON is not checked on reading.
TEST(H3SVGSaveGame, WriterRefusesFormatsTheReaderRejects)
{
    const H3SVGSaveGame hc = fromJsonText(R"({"format":"HC"})");
    EXPECT_EQ(hc.m_format, MapFormat::HC);
    EXPECT_EQ(writeError(hc), "Invalid map format:29");
    EXPECT_EQ(writeError(H3SVGSaveGame{}), "Invalid map format:0");

    H3SVGSaveGame longName;
    longName.m_format  = MapFormat::HOTA3;
    // One character more than a two-byte length can state, 65535 being the most. The search from
    // position 0 tests that the message starts with the given words.
    longName.m_mapName = std::string(65536, 'a');
    EXPECT_EQ(writeError(longName).rfind("Container is too large:", 0), 0u) << writeError(longName);
}
