// Binary data blocks of bitmaps (uncompressed, RLE1, RLE2, RLE3) and the binary palette.

#include "Bitmap.hpp"

#include "ByteOrderStream.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Zarovia {

namespace {

using Kestrum::ByteOrderBuffer;
using Kestrum::ByteOrderDataStream;

// Every format but Gray counts as four bytes, Invalid too, so checkFormat has to run before this.
size_t bytesPerPixel(Bitmap::PixFormat format)
{
    return format == Bitmap::PixFormat::Gray ? 1 : 4;
}

// The data block carries neither value, so the caller must set both before a read or a write.
void checkFormat(const Bitmap& bitmap)
{
    if (bitmap.m_compression == Bitmap::Compression::Invalid || bitmap.m_pixFormat == Bitmap::PixFormat::Invalid)
        throw std::runtime_error("Need to specify bitmap Compression and PixFormat");
}

// A table or pixel area of `need` bytes must lie inside the `have` bytes of the block.
void checkFits(uint64_t need, uint64_t have, const char* what)
{
    if (need > have)
        throw std::runtime_error(std::string("Bitmap ") + what + " of " + std::to_string(need)
            + " bytes exceeds the data block of " + std::to_string(have) + " bytes");
}

// Gray sets only alphaOrGray and leaves r, g and b of the target as they are. The caller has
// already checked that the bytes lie inside the block.
void readPixel(const uint8_t* in, Bitmap::PixFormat format, Pixel& p)
{
    switch (format) {
        case Bitmap::PixFormat::Gray: p.m_alphaOrGray = in[0]; break;
        case Bitmap::PixFormat::RGBA: p = Pixel{in[0], in[1], in[2], in[3]}; break;
        case Bitmap::PixFormat::BGRA: p = Pixel{in[2], in[1], in[0], in[3]}; break;
        case Bitmap::PixFormat::ARGB: p = Pixel{in[1], in[2], in[3], in[0]}; break;
        case Bitmap::PixFormat::ABGR: p = Pixel{in[3], in[2], in[1], in[0]}; break;
        case Bitmap::PixFormat::Invalid: break;
    }
}

// A read of `len` bytes at `offset` that leaves the block fails as the buffer's own reads do.
[[noreturn]] void failRead(ByteOrderBuffer& buffer, int64_t offset, uint64_t len)
{
    // The buffer is expected to throw its own error here. The logic_error is reached only when a
    // caller's range check and the buffer disagree, and it keeps the function from returning.
    buffer.setReadOffset(offset);
    buffer.takeRead(len);
    throw std::logic_error("read inside the block refused");
}

// Walks the items of one row from `at` on until `width` pixels are covered, each read checked
// against the block, and gives every item to visit(raw, value, length, rawBytes); gives the offset
// after the row.
template<class Visit>
int64_t walkRow(const uint8_t* data, ByteOrderBuffer& buffer, int64_t at, int64_t width, bool compact, Visit&& visit)
{
    const int64_t size    = buffer.size();
    int64_t       covered = 0, p = at;
    // Each item covers at least one pixel, so the loop ends; a width of 0 reads nothing and gives
    // back the start offset.
    while (covered < width) {
        // Bytes are taken through the raw pointer, not through the buffer, so each access needs
        // its own check. A start offset from a row table can point anywhere.
        if (p < 0 || p >= size)
            failRead(buffer, p, 1);
        const uint8_t header = data[p++];
        int32_t       length = 0;
        uint8_t       value  = 0;
        bool          raw    = false;
        if (compact) {
            // The top three bits are the value, the low five the length less one: 0x45 is a run of
            // 6 pixels of value 2, and 0xE3 is raw with 4 bytes following.
            value  = static_cast<uint8_t>(header >> 5);
            raw    = value == kCompactRawCode;
            length = (header & 31) + 1;
        } else {
            if (p >= size)
                failRead(buffer, p, 1);
            // The second byte is the length less one: 05 09 is a run of 10 pixels of value 5, and
            // FF 03 is raw with 4 bytes following.
            value  = header;
            raw    = header == kWideRawMarker;
            length = data[p++] + 1;
        }
        if (raw) {
            // p is at most size here, so the difference can not go negative.
            if (size - p < length)
                failRead(buffer, p, static_cast<uint64_t>(length));
            visit(true, value, length, data + p);
            p += length;
        } else {
            visit(false, value, length, nullptr);
        }
        // The last item is handed over whole even when it passes the width: with width 10, two
        // items of 6 give 12 covered. Clipping is left to the visitor.
        covered += length;
    }
    return p;
}

// The items of one row appended to the row's items, which are sized once by a first walk.
int64_t readRowItems(RleRow& row, const uint8_t* data, ByteOrderBuffer& buffer, int64_t at)
{
    // The first walk also checks the whole row, so a truncated row throws before any item is
    // appended.
    size_t count = 0;
    walkRow(data, buffer, at, row.m_width, row.m_compact, [&count](bool, uint8_t, int32_t, const uint8_t*) { ++count; });
    std::vector<RleItem>& items = row.m_items;
    items.reserve(items.size() + count);
    return walkRow(data, buffer, at, row.m_width, row.m_compact,
        [&items, compact = row.m_compact](bool raw, uint8_t value, int32_t length, const uint8_t* bytes) {
            RleItem& item = items.emplace_back();
            // The header form is kept per item because RleRow::writeBinary picks its limits and
            // layout from it.
            item.c        = compact;
            item.isRaw    = raw;
            if (raw) {
                item.r.data.assign(bytes, bytes + length);
            } else {
                item.n.v = value;
                item.n.l = length;
            }
        });
}

// The pixels of one row as its items give them, clipped at the row's end: the row that the items
// uncompress to.
int64_t readRowPixels(PixelRow& row, uint32_t width, bool compact, const uint8_t* data, ByteOrderBuffer& buffer, int64_t at)
{
    row.assign(width, Pixel{});
    Pixel* out = row.data();
    size_t x   = 0;
    return walkRow(
        data, buffer, at, width, compact, [out, width, &x](bool raw, uint8_t value, int32_t length, const uint8_t* bytes) {
            // Cuts the item that passes the row's end: with width 10 and x at 6, an item of 6
            // writes 4 pixels. x never exceeds width, so the subtraction can not wrap.
            const size_t count = std::min<size_t>(size_t(length), width - x);
            if (raw) {
                // An RLE value is a gray level or palette index, so it goes to alphaOrGray and the
                // colours stay 0.
                for (size_t k = 0; k < count; ++k)
                    out[x + k] = Pixel{0, 0, 0, bytes[k]};
            } else {
                std::fill_n(out + x, count, Pixel{0, 0, 0, value});
            }
            x += count;
        });
}

template<class T>
T readWord(const uint8_t* data, int64_t at)
{
    // Built byte by byte, low byte first, so host byte order and alignment do not matter: 34 12
    // gives 0x1234. There is no range check; the caller must have made one.
    T value = 0;
    for (size_t k = 0; k < sizeof(T); ++k)
        value = static_cast<T>(value | T(data[at + int64_t(k)]) << (8 * k));
    return value;
}

// A little-endian table that lies inside the block, from `at` on; gives the offset after it.
template<class T>
int64_t readTable(const uint8_t* data, int64_t at, std::vector<T>& table, size_t count)
{
    // Earlier contents are replaced, and the range is not checked here, so checkFits has to come
    // first.
    table.resize(count);
    for (T& entry : table) {
        entry = readWord<T>(data, at);
        at += int64_t(sizeof(T));
    }
    return at;
}

// RLE2 and RLE3 tables may carry one more entry: the first entry then points past the table.
template<class T>
int64_t readExtraEntry(const uint8_t* data, ByteOrderBuffer& buffer, int64_t at, std::vector<T>& table)
{
    // `at` is the offset just after the regular table. For RLE2 with height 3 it is 6: a first
    // entry of 6 means the rows start there, while 8 means one more entry is read at 6 and the
    // rows start at 8. An empty table has no first entry to compare and is left alone.
    if (!table.empty() && table[0] != at) {
        if (buffer.size() - at < int64_t(sizeof(T)))
            failRead(buffer, at, sizeof(T));
        table.push_back(readWord<T>(data, at));
        at += int64_t(sizeof(T));
    }
    return at;
}

// The mirror of readPixel: the byte order of each format must match the indices there, or a block
// would not read back as written. Gray drops r, g and b.
void writePixel(ByteOrderDataStream& stream, Bitmap::PixFormat format, const Pixel& p)
{
    switch (format) {
        case Bitmap::PixFormat::Gray: stream << p.m_alphaOrGray; break;
        case Bitmap::PixFormat::RGBA: stream << p.m_r << p.m_g << p.m_b << p.m_alphaOrGray; break;
        case Bitmap::PixFormat::BGRA: stream << p.m_b << p.m_g << p.m_r << p.m_alphaOrGray; break;
        case Bitmap::PixFormat::ARGB: stream << p.m_alphaOrGray << p.m_r << p.m_g << p.m_b; break;
        case Bitmap::PixFormat::ABGR: stream << p.m_alphaOrGray << p.m_b << p.m_g << p.m_r; break;
        case Bitmap::PixFormat::Invalid: break;
    }
}

}

// m_width and m_compact must be set before, as they decide where the row ends and how headers are
// read. Reading starts at the buffer's read offset, which is then moved past the row.
void RleRow::readBinary(ByteOrderDataStream& stream)
{
    ByteOrderBuffer& buffer = stream.getBuffer();
    buffer.setReadOffset(readRowItems(*this, buffer.holder().data(), buffer, buffer.readOffset()));
}

void RleRow::writeBinary(ByteOrderDataStream& stream) const
{
    for (const RleItem& item : m_items) {
        const int32_t length = item.length();
        // The length less one has five bits in the compact form and eight in the wide one, hence
        // 32 and 256.
        const int32_t limit  = item.c ? 32 : 256;
        // A run whose value equals the marker would be read back as a raw item, and a compact
        // value above 7 would not fit its three bits.
        const bool    badRun = !item.isRaw && (item.c ? item.n.v >= kCompactRawCode : item.n.v == kWideRawMarker);
        if (length < 1 || length > limit || badRun)
            throw std::runtime_error(
                "RLE item does not fit its header: length " + std::to_string(length) + ", value " + std::to_string(item.n.v));
        if (item.c) {
            // The inverse of the split in walkRow: value 2 and length 6 give 0x45.
            if (item.isRaw)
                stream << static_cast<uint8_t>((kCompactRawCode << 5) | (length - 1));
            else
                stream << static_cast<uint8_t>((item.n.v << 5) | (length - 1));
        } else {
            stream << (item.isRaw ? kWideRawMarker : item.n.v) << static_cast<uint8_t>(length - 1);
        }
        // Raw bytes directly follow their header; a run is complete with the header alone.
        if (item.isRaw)
            stream.writeBlock(item.r.data.data(), item.r.data.size());
    }
}

namespace {

// The RLE block straight into pixel rows: the tables and rows are read as above, each row's items
// written out as uncompressRle writes them; the bitmap is left as uncompressRle leaves it.
void readRleRows(Bitmap& bitmap, ByteOrderBuffer& buffer, uint32_t segments)
{
    using Compression     = Bitmap::Compression;
    const uint8_t* bytes  = buffer.holder().data();
    const uint32_t width  = bitmap.m_width;
    const uint32_t height = bitmap.m_height;
    // Rows are stored bottom up when the order is inverse: with height 4, stored row 0 is image
    // row 3.
    auto imageRow = [&bitmap, height](uint32_t stored) { return bitmap.m_inverseRowOrder ? height - 1 - stored : stored; };
    std::vector<PixelRow>& rows = bitmap.m_rows;
    rows.assign(height, PixelRow());
    switch (bitmap.m_compression) {
        case Compression::RLE1:
            // The table was checked against the block by Bitmap::readBinary, so readWord stays
            // inside it. Each row starts at its own offset, wherever the previous one ended.
            for (uint32_t i = 0; i < height; ++i)
                readRowPixels(rows[imageRow(i)], width, false, bytes, buffer, readWord<uint32_t>(bytes, 4 * int64_t(i)));
            break;
        case Compression::RLE2: {
            std::vector<uint16_t> table;
            // The first entry is enough to tell whether an extra one follows; with height 0 there
            // is none to read.
            readTable(bytes, 0, table, std::min<size_t>(height, 1));
            int64_t at = readExtraEntry(bytes, buffer, 2 * int64_t(height), table);
            // The rows lie one after another and their table offsets are not used, so they must be
            // read in stored order, each from where the last one ended.
            for (uint32_t i = 0; i < height; ++i)
                at = readRowPixels(rows[imageRow(i)], width, true, bytes, buffer, at);
            break;
        }
        default: {
            // The table has one entry per 32-pixel segment, but a row is walked in one go from its
            // first segment. With width 70 there are 3 segments, so row 2 takes entry 6, at byte
            // 12.
            const size_t          entries = size_t(segments) * height;
            std::vector<uint16_t> table;
            readTable(bytes, 0, table, std::min<size_t>(entries, 1));
            // The offset returned is not needed, as rows go by the table; the call keeps the same
            // failure on a truncated extra entry as the item form has.
            readExtraEntry(bytes, buffer, 2 * int64_t(entries), table);
            for (uint32_t i = 0; i < height && segments > 0; ++i)
                readRowPixels(
                    rows[imageRow(i)], width, true, bytes, buffer, readWord<uint16_t>(bytes, 2 * int64_t(i) * segments));
            break;
        }
    }
    // Reached only once all rows are read; a throw before this leaves m_compression at its RLE
    // value.
    bitmap.m_compression = Compression::None;
    bitmap.m_rleData.m_rle1offsets.clear();
    bitmap.m_rleData.m_rle2offsets.clear();
    bitmap.m_rleData.m_rle3offsets.clear();
    bitmap.m_rleData.m_rleRows.clear();
}

}

void Bitmap::readBinary(const Kestrum::ByteArrayHolder& data, bool rows)
{
    checkFormat(*this);
    // Checked before anything is allocated from these sizes. The product is taken in 64 bits, so
    // it can not wrap past the limit; 16384x1024 is exactly the limit and passes.
    if (m_width > kMaxBitmapSide || m_height > kMaxBitmapSide || uint64_t(m_width) * m_height > kMaxBitmapPixels)
        throw std::runtime_error(
            "Bitmap size " + std::to_string(m_width) + "x" + std::to_string(m_height) + " exceeds the limit");
    ByteOrderBuffer buffer(data, false);
    const uint8_t*  bytes    = data.data();
    const uint64_t  size     = data.size();
    auto            imageRow = [this](uint32_t stored) { return m_inverseRowOrder ? m_height - 1 - stored : stored; };

    if (m_compression == Compression::None) {
        const size_t pixelBytes = bytesPerPixel(m_pixFormat);
        // This one check covers the whole pixel area, so the loops below read without further
        // ones. Bytes beyond the area are ignored.
        checkFits(uint64_t(m_width) * m_height * pixelBytes, size, "pixels");
        m_rows.resize(m_height);
        for (uint32_t i = 0; i < m_height; ++i) {
            PixelRow& row = m_rows[imageRow(i)];
            row.resize(m_width);
            // Rows are packed without padding: with width 10 and 4 bytes per pixel, stored row 3
            // starts at byte 120.
            const uint8_t* in = bytes + size_t(i) * m_width * pixelBytes;
            for (Pixel& pixel : row) {
                readPixel(in, m_pixFormat, pixel);
                in += pixelBytes;
            }
        }
        return;
    }

    // Rounded up, so width 32 gives 1 segment, 33 gives 2 and 0 gives none.
    const uint32_t segments = (m_width + 31) / 32;
    // Only the regular tables are checked here; the extra entry and the items are checked as they
    // are read. The default case is RLE3, since None has returned and Invalid was refused.
    switch (m_compression) {
        case Compression::RLE1: checkFits(uint64_t(4) * m_height, size, "row table"); break;
        case Compression::RLE2: checkFits(uint64_t(2) * m_height, size, "row table"); break;
        default: checkFits(uint64_t(2) * segments * m_height, size, "segment table"); break;
    }
    if (rows) {
        readRleRows(*this, buffer, segments);
        return;
    }
    m_rleData.m_rleRows.resize(m_height);
    // The width must be in place before the items are read, because it alone tells where a row
    // ends.
    for (RleRow& row : m_rleData.m_rleRows)
        row.m_width = static_cast<int32_t>(m_width);

    switch (m_compression) {
        case Compression::RLE1:
            readTable(bytes, 0, m_rleData.m_rle1offsets, m_height);
            // The offset table keeps the stored order while m_rleRows is in image order, so only
            // the latter goes through imageRow.
            for (uint32_t i = 0; i < m_height; ++i) {
                RleRow& row   = m_rleData.m_rleRows[imageRow(i)];
                // RLE1 uses two-byte headers; the other two forms rely on the default of true.
                row.m_compact = false;
                readRowItems(row, bytes, buffer, m_rleData.m_rle1offsets[i]);
            }
            break;
        case Compression::RLE2: {
            int64_t at = readTable(bytes, 0, m_rleData.m_rle2offsets, m_height);
            // The extra entry stays in the table so that writeBinary puts it back and the first
            // row still starts where the first entry says.
            at         = readExtraEntry(bytes, buffer, at, m_rleData.m_rle2offsets);
            for (uint32_t i = 0; i < m_height; ++i)
                at = readRowItems(m_rleData.m_rleRows[imageRow(i)], bytes, buffer, at);
            break;
        }
        default: {
            const int64_t at = readTable(bytes, 0, m_rleData.m_rle3offsets, size_t(segments) * m_height);
            // Rows are found by their offsets, so the returned one is not used.
            readExtraEntry(bytes, buffer, at, m_rleData.m_rle3offsets);
            // A row of width 0 has no segment and no items.
            for (uint32_t i = 0; i < m_height && segments > 0; ++i)
                readRowItems(m_rleData.m_rleRows[imageRow(i)], bytes, buffer, m_rleData.m_rle3offsets[size_t(i) * segments]);
            break;
        }
    }
}

void Bitmap::writeBinary(Kestrum::ByteArrayHolder& data) const
{
    checkFormat(*this);
    // Emptied before the size checks below, so a mismatch leaves no bytes of an earlier block
    // behind.
    data.ref().clear();
    auto imageRow = [this](uint32_t stored) { return m_inverseRowOrder ? m_height - 1 - stored : stored; };

    if (m_compression == Compression::None) {
        if (m_rows.size() != m_height)
            throw std::runtime_error("Bitmap rows do not match its height");
        ByteOrderBuffer     buffer(data, true);
        ByteOrderDataStream stream(buffer);
        for (uint32_t i = 0; i < m_height; ++i) {
            const PixelRow& row = m_rows[imageRow(i)];
            if (row.size() != m_width)
                throw std::runtime_error("Bitmap row does not match its width");
            for (const Pixel& pixel : row)
                writePixel(stream, m_pixFormat, pixel);
        }
        return;
    }

    const size_t segments = (m_width + 31) / 32;
    const size_t needed   = m_compression == Compression::RLE1 ? m_rleData.m_rle1offsets.size()
          : m_compression == Compression::RLE2                 ? m_rleData.m_rle2offsets.size()
                                                               : m_rleData.m_rle3offsets.size();
    // More entries than expected are accepted, because an RLE2 or RLE3 table may hold the extra
    // one: height 3 with RLE2 needs 3 and may have 4.
    const size_t expected = m_compression == Compression::RLE3 ? segments * m_height : m_height;
    if (m_rleData.m_rleRows.size() != m_height || needed < expected)
        throw std::runtime_error("Bitmap RLE data does not match its size");

    // Starts at the length of the original block, as rows placed by offset may leave gaps or a
    // tail that no item writes.
    data.ref().resize(m_rleData.m_originalSize);
    ByteOrderBuffer     buffer(data, true);
    ByteOrderDataStream stream(buffer);
    switch (m_compression) {
        case Compression::RLE1:
            // The offsets are written as stored, not worked out from the items, so whoever changes
            // the items must bring the table in line with them.
            for (uint32_t offset : m_rleData.m_rle1offsets)
                stream << offset;
            for (uint32_t i = 0; i < m_height; ++i) {
                // Moves to the offset that readBinary will take for this row; writing on from the
                // previous row would lose any gap between them.
                buffer.setWriteOffset(m_rleData.m_rle1offsets[i]);
                m_rleData.m_rleRows[imageRow(i)].writeBinary(stream);
            }
            break;
        case Compression::RLE2:
            for (uint16_t offset : m_rleData.m_rle2offsets)
                stream << offset;
            // No offsets are set here: the rows follow the table directly in stored order, which
            // is how they are read.
            for (uint32_t i = 0; i < m_height; ++i)
                m_rleData.m_rleRows[imageRow(i)].writeBinary(stream);
            break;
        default:
            for (uint16_t offset : m_rleData.m_rle3offsets)
                stream << offset;
            for (uint32_t i = 0; i < m_height && segments > 0; ++i) {
                // Only the first segment's entry places the row; the entries of its other segments
                // are written with the table alone.
                buffer.setWriteOffset(m_rleData.m_rle3offsets[i * segments]);
                m_rleData.m_rleRows[imageRow(i)].writeBinary(stream);
            }
            break;
    }
}

void readPaletteBinary(Palette& palette, ByteOrderDataStream& stream)
{
    // The size is fixed, so 768 bytes are consumed, and entries of an earlier palette are
    // overwritten.
    palette.m_table.resize(256);
    for (Pixel& entry : palette.m_table) {
        stream >> entry.m_r >> entry.m_g >> entry.m_b;
        entry.m_alphaOrGray = 255;
    }
}

void writePaletteBinary(const Palette& palette, ByteOrderDataStream& stream)
{
    for (const Pixel& entry : palette.m_table) {
        stream << entry.m_r << entry.m_g << entry.m_b;
        // The binary form has no byte for alpha and reading sets it to 255, so another value would
        // be lost. The check comes after the entry's colours are written, so a failure leaves the
        // stream partly filled.
        if (entry.m_alphaOrGray != 255)
            throw std::runtime_error("While writing palette to binary, alpha must be trivial (255)");
    }
}

}
