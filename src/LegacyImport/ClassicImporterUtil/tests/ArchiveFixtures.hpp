/*
 * Builds archive files in memory from layout descriptions and supplies the standard layouts that
 * the tests share. A layout lists entries in table order; buildArchive writes the table with empty
 * offsets, then places the data in file order and patches each offset once its position is known.
 * HDAT has no offset table and goes through buildHdat, which writes its records one after another.
 * Both rely on ByteWriter for little-endian numbers and fixed-width fields.
 */
#pragma once

// Builds small LOD, SND, VID and HDAT files byte by byte, independently of the archive reader:
// tables in any order, data in any order, gaps, unused table space and odd name fields.

#include "ByteArrayHolder.hpp"
#include "CompressionUtils.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Zarovia::Testing {

class ByteWriter {
public:
    void u8(uint8_t value) { m_bytes.push_back(value); }
    // Low byte first on any host: 200 is written as C8 00 00 00.
    void u32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void raw(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    // Uses the length of the string, so embedded zeros are written too; a caller with zeros in a
    // literal must pass its length, as in std::string("LOD\0", 4).
    void raw(const std::string& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void fill(size_t count, uint8_t value) { m_bytes.insert(m_bytes.end(), count, value); }
    // A fixed-width field: the given bytes, then zeros.
    void field(const std::string& bytes, size_t width)
    {
        // Longer input is cut to the width without a terminator, so a 16-byte name fills a 16-byte
        // field completely.
        raw(bytes.substr(0, width));
        if (bytes.size() < width)
            fill(width - bytes.size(), 0);
    }
    void string(const std::string& text)
    {
        u32(static_cast<uint32_t>(text.size()));
        raw(text);
    }
    // Overwrites bytes that are already there and does not grow the buffer, so at + 4 must not
    // exceed size().
    void patchU32(size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    size_t                      size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// The default level has to match the one the archive uses when it compresses, since tests compare
// sizes and bytes with this result.
inline std::vector<uint8_t> deflated(const std::string& text, int level = 5)
{
    Kestrum::ByteArrayHolder in, out;
    in.ref().assign(text.begin(), text.end());
    Kestrum::compressDataBuffer(in, out, {Kestrum::CompressionInfo::Type::Zlib, level, false});
    return out.ref();
}

enum class FixtureKind
{
    LOD,
    SND,
    VID,
};

struct FixtureEntry {
    std::string          nameField;            // raw bytes of the name field, zero-padded to its width
    std::vector<uint8_t> stored;               // bytes as they lie in the file
    uint32_t             uncompressedSize = 0; // LOD: size when inflated; stored size when 0 and not compressed
    bool                 compressed       = false;
    uint32_t             unknown1         = 0;
    // The gap goes before the entry's place in the file, which dataOrder decides, not before its
    // place in the table.
    uint32_t             gapBefore        = 0;     // bytes of a gap right before the entry's bytes
    // Has no effect for VID, whose table has no size field.
    bool                 zeroSizeFields   = false; // LOD, SND: size fields written as 0
};

struct FixtureLayout {
    FixtureKind               kind = FixtureKind::LOD;
    std::vector<FixtureEntry> entries;        // in table order
    std::vector<size_t>       dataOrder;      // entry indices in file order; empty for table order
    uint32_t                  tableSlack = 0; // unused bytes between the table and the first entry
    uint32_t                  trailing   = 0; // bytes after the last entry
    uint32_t                  lodFormat  = 200;
};

inline size_t fixtureEntrySize(FixtureKind kind)
{
    // LOD is a 16-byte name and four numbers, 16 + 16 = 32; SND is a 40-byte name, offset and
    // size, 48; VID is a 40-byte name and an offset, 44.
    return kind == FixtureKind::LOD ? 32 : kind == FixtureKind::SND ? 48 : 44;
}

inline std::vector<uint8_t> buildArchive(const FixtureLayout& layout)
{
    const bool   lod   = layout.kind == FixtureKind::LOD;
    const size_t width = lod ? 16 : 40;
    ByteWriter   out;
    if (lod) {
        out.raw(std::string("LOD\0", 4));
        out.u32(layout.lodFormat);
    }
    out.u32(static_cast<uint32_t>(layout.entries.size()));
    if (lod) {
        for (int i = 0; i < 80; ++i)
            out.u8(static_cast<uint8_t>(i * 3));
    }
    // Remembers where each offset field lies, by table index, because the data positions are not
    // known until the table is complete.
    std::vector<size_t> offsetAt;
    for (const FixtureEntry& entry : layout.entries) {
        out.field(entry.nameField, width);
        offsetAt.push_back(out.size());
        out.u32(0);
        const uint32_t stored = static_cast<uint32_t>(entry.stored.size());
        if (layout.kind == FixtureKind::LOD) {
            // Compressed entries give their inflated size here and their stored size in the last
            // field. Plain ones give the stored size here and 0 there.
            const uint32_t size = entry.zeroSizeFields ? 0 : entry.compressed ? entry.uncompressedSize : stored;
            out.u32(size);
            out.u32(entry.unknown1);
            out.u32(entry.compressed && !entry.zeroSizeFields ? stored : 0);
        } else if (layout.kind == FixtureKind::SND) {
            out.u32(entry.zeroSizeFields ? 0 : stored);
        }
    }
    // Table space, gaps and trailing bytes each have their own fill pattern, so a test can tell
    // from the content which one it has.
    out.fill(layout.tableSlack, 0xAB);

    std::vector<size_t> order = layout.dataOrder;
    if (order.empty()) {
        for (size_t i = 0; i < layout.entries.size(); ++i)
            order.push_back(i);
    }
    // A dataOrder that is not empty must name each entry once: an entry left out keeps offset 0
    // and has no data in the file.
    for (size_t index : order) {
        const FixtureEntry& entry = layout.entries[index];
        for (uint32_t i = 0; i < entry.gapBefore; ++i)
            out.u8(static_cast<uint8_t>(0xC0 + i));
        // Patched after the gap is written, so the offset points at the entry's own bytes and the
        // gap belongs to no entry.
        out.patchU32(offsetAt[index], static_cast<uint32_t>(out.size()));
        out.raw(entry.stored);
    }
    for (uint32_t i = 0; i < layout.trailing; ++i)
        out.u8(static_cast<uint8_t>(0xE0 + i));
    return out.bytes();
}

inline FixtureEntry plainEntry(const std::string& nameField, const std::string& text)
{
    FixtureEntry entry;
    entry.nameField = nameField;
    entry.stored.assign(text.begin(), text.end());
    return entry;
}

inline FixtureEntry packedEntry(const std::string& nameField, const std::string& text)
{
    FixtureEntry entry;
    entry.nameField        = nameField;
    entry.stored           = deflated(text);
    entry.uncompressedSize = static_cast<uint32_t>(text.size());
    entry.compressed       = true;
    return entry;
}

// A LOD with a compressed entry, data out of table order, a gap between entries, unused table
// space, trailing bytes, a name with garbage after its zero, a name without extension and a
// 16-byte name without terminator.
inline FixtureLayout standardLod()
{
    FixtureLayout layout;
    layout.kind = FixtureKind::LOD;
    layout.entries.push_back(packedEntry("Hero.DEF", std::string(300, 'h') + "tail"));
    // The explicit length of 7 keeps the bytes after the first zero; without it the string would
    // end at "abc".
    layout.entries.push_back(plainEntry(std::string("abc\0\x07\0\x09", 7), "garbage-name"));
    layout.entries.push_back(plainEntry("README", "no extension"));
    layout.entries.push_back(plainEntry("SIXTEEN_CHARS.TX", "full field"));
    layout.entries.back().unknown1 = 0x12345678;
    layout.entries.push_back(plainEntry("empty.txt", ""));
    layout.entries[2].gapBefore = 5;
    // Data starts at 252 + 32 = 284 with SIXTEEN_CHARS.TX, followed by Hero.DEF at 294. The empty
    // entry comes right before "garbage-name", so both have the same offset and a reader must not
    // take that for an overlap.
    layout.dataOrder            = {3, 0, 2, 4, 1};
    layout.tableSlack           = 32;
    layout.trailing             = 3;
    return layout;
}

inline FixtureLayout standardSnd()
{
    FixtureLayout layout;
    layout.kind = FixtureKind::SND;
    layout.entries.push_back(plainEntry("Battle00", "RIFF-one"));
    layout.entries.push_back(plainEntry(std::string("dot.ted name\0junk", 17), "RIFF-two"));
    layout.entries.push_back(plainEntry("Last", "RIFF-three"));
    layout.entries[1].gapBefore = 2;
    // The table ends at 4 + 3 * 48 = 148. "Last" starts there with 10 bytes, Battle00 follows at
    // 158 with 8, and after a 2-byte gap the dotted name's data starts at 168.
    layout.dataOrder            = {2, 0, 1};
    return layout;
}

inline FixtureLayout standardVid()
{
    FixtureLayout layout;
    layout.kind = FixtureKind::VID;
    layout.entries.push_back(plainEntry("intro.bik", "video-one"));
    layout.entries.push_back(plainEntry("Outro.SMK", "video-two-longer"));
    layout.tableSlack = 4;
    return layout;
}

struct FixtureHdatRecord {
    std::string              name;
    std::string              alt;
    std::vector<std::string> texts;
    bool                     hasBlob = false;
    std::string              blob;
    std::vector<uint32_t>    params;
};

inline std::vector<uint8_t> buildHdat(const std::vector<FixtureHdatRecord>& records, uint32_t format = 7)
{
    ByteWriter out;
    out.raw(std::string("HDAT"));
    out.u32(format);
    out.u32(static_cast<uint32_t>(records.size()));
    for (const FixtureHdatRecord& record : records) {
        out.string(record.name);
        out.string(record.alt);
        out.u32(static_cast<uint32_t>(record.texts.size()));
        for (const std::string& text : record.texts)
            out.string(text);
        // The blob's length and bytes follow only when the flag is 1; without a blob the param
        // count comes directly after the flag.
        out.u8(record.hasBlob ? 1 : 0);
        if (record.hasBlob)
            out.string(record.blob);
        out.u32(static_cast<uint32_t>(record.params.size()));
        for (uint32_t param : record.params)
            out.u32(param);
    }
    return out.bytes();
}

inline std::vector<FixtureHdatRecord> standardHdatRecords()
{
    // Covers a blob with a leading zero byte, a text with a line break, an empty alt, and a record
    // with one empty text, which must stay distinct from having no texts.
    return {
        {"hero", "hero_alt", {"first text", "second\r\ntext"}, true, std::string("\0\1\2blob", 7), {1, 2, 0xffffffffu}},
        {"plain", "", {"only text"}, false, "", {}},
        {"Upper", "x", {""}, false, "", {42}},
    };
}

}
