// Binary data blocks of bitmaps (uncompressed, RLE1, RLE2, RLE3) and the binary palette.

#include "Bitmap.hpp"

#include "ByteOrderStream.hpp"

#include <stdexcept>
#include <string>

namespace Zarovia {

namespace {

using Kestrum::ByteOrderBuffer;
using Kestrum::ByteOrderDataStream;

size_t bytesPerPixel(Bitmap::PixFormat format)
{
    return format == Bitmap::PixFormat::Gray ? 1 : 4;
}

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

template<class T>
void readTable(ByteOrderDataStream& stream, std::vector<T>& table, size_t count)
{
    table.resize(count);
    for (T& entry : table)
        stream >> entry;
}

// RLE2 and RLE3 tables may carry one more entry: the first entry then points past the table.
template<class T>
void readExtraEntry(ByteOrderDataStream& stream, std::vector<T>& table)
{
    if (!table.empty() && table[0] != stream.getBuffer().readOffset()) {
        T extra = 0;
        stream >> extra;
        table.push_back(extra);
    }
}

void readPixel(ByteOrderDataStream& stream, Bitmap::PixFormat format, Pixel& p)
{
    switch (format) {
        case Bitmap::PixFormat::Gray: stream >> p.m_alphaOrGray; break;
        case Bitmap::PixFormat::RGBA: stream >> p.m_r >> p.m_g >> p.m_b >> p.m_alphaOrGray; break;
        case Bitmap::PixFormat::BGRA: stream >> p.m_b >> p.m_g >> p.m_r >> p.m_alphaOrGray; break;
        case Bitmap::PixFormat::ARGB: stream >> p.m_alphaOrGray >> p.m_r >> p.m_g >> p.m_b; break;
        case Bitmap::PixFormat::ABGR: stream >> p.m_alphaOrGray >> p.m_b >> p.m_g >> p.m_r; break;
        case Bitmap::PixFormat::Invalid: break;
    }
}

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

void RleRow::readBinary(ByteOrderDataStream& stream)
{
    int64_t covered = 0;
    while (covered < m_width) {
        RleItem item;
        item.c         = m_compact;
        uint8_t header = 0;
        stream >> header;
        int32_t length = 0;
        uint8_t value  = 0;
        if (!m_compact) {
            uint8_t count = 0;
            stream >> count;
            item.isRaw = header == kWideRawMarker;
            value      = header;
            length     = count + 1;
        } else {
            const uint8_t code = header >> 5;
            item.isRaw         = code == kCompactRawCode;
            value              = code;
            length             = (header & 31) + 1;
        }
        if (item.isRaw) {
            item.r.data.resize(static_cast<size_t>(length));
            stream.readBlock(item.r.data.data(), item.r.data.size());
        } else {
            item.n.v = value;
            item.n.l = length;
        }
        covered += length;
        m_items.push_back(std::move(item));
    }
}

void RleRow::writeBinary(ByteOrderDataStream& stream) const
{
    for (const RleItem& item : m_items) {
        const int32_t length = item.length();
        const int32_t limit  = item.c ? 32 : 256;
        const bool    badRun = !item.isRaw && (item.c ? item.n.v >= kCompactRawCode : item.n.v == kWideRawMarker);
        if (length < 1 || length > limit || badRun)
            throw std::runtime_error(
                "RLE item does not fit its header: length " + std::to_string(length) + ", value " + std::to_string(item.n.v));
        if (item.c) {
            if (item.isRaw)
                stream << static_cast<uint8_t>((kCompactRawCode << 5) | (length - 1));
            else
                stream << static_cast<uint8_t>((item.n.v << 5) | (length - 1));
        } else {
            stream << (item.isRaw ? kWideRawMarker : item.n.v) << static_cast<uint8_t>(length - 1);
        }
        if (item.isRaw)
            stream.writeBlock(item.r.data.data(), item.r.data.size());
    }
}

void Bitmap::readBinary(const Kestrum::ByteArrayHolder& data)
{
    checkFormat(*this);
    if (m_width > kMaxBitmapSide || m_height > kMaxBitmapSide || uint64_t(m_width) * m_height > kMaxBitmapPixels)
        throw std::runtime_error(
            "Bitmap size " + std::to_string(m_width) + "x" + std::to_string(m_height) + " exceeds the limit");
    ByteOrderBuffer     buffer(data, false);
    ByteOrderDataStream stream(buffer);
    const uint64_t      size     = data.size();
    auto                imageRow = [this](uint32_t stored) { return m_inverseRowOrder ? m_height - 1 - stored : stored; };

    if (m_compression == Compression::None) {
        checkFits(uint64_t(m_width) * m_height * bytesPerPixel(m_pixFormat), size, "pixels");
        m_rows.resize(m_height);
        for (uint32_t i = 0; i < m_height; ++i) {
            PixelRow& row = m_rows[imageRow(i)];
            row.resize(m_width);
            for (Pixel& pixel : row)
                readPixel(stream, m_pixFormat, pixel);
        }
        return;
    }

    const uint32_t segments = (m_width + 31) / 32;
    switch (m_compression) {
        case Compression::RLE1: checkFits(uint64_t(4) * m_height, size, "row table"); break;
        case Compression::RLE2: checkFits(uint64_t(2) * m_height, size, "row table"); break;
        default: checkFits(uint64_t(2) * segments * m_height, size, "segment table"); break;
    }
    m_rleData.m_rleRows.resize(m_height);
    for (RleRow& row : m_rleData.m_rleRows)
        row.m_width = static_cast<int32_t>(m_width);

    switch (m_compression) {
        case Compression::RLE1:
            readTable(stream, m_rleData.m_rle1offsets, m_height);
            for (uint32_t i = 0; i < m_height; ++i) {
                buffer.setReadOffset(m_rleData.m_rle1offsets[i]);
                RleRow& row   = m_rleData.m_rleRows[imageRow(i)];
                row.m_compact = false;
                row.readBinary(stream);
            }
            break;
        case Compression::RLE2:
            readTable(stream, m_rleData.m_rle2offsets, m_height);
            readExtraEntry(stream, m_rleData.m_rle2offsets);
            for (uint32_t i = 0; i < m_height; ++i)
                m_rleData.m_rleRows[imageRow(i)].readBinary(stream);
            break;
        default:
            readTable(stream, m_rleData.m_rle3offsets, size_t(segments) * m_height);
            readExtraEntry(stream, m_rleData.m_rle3offsets);
            // A row of width 0 has no segment and no items.
            for (uint32_t i = 0; i < m_height && segments > 0; ++i) {
                buffer.setReadOffset(m_rleData.m_rle3offsets[size_t(i) * segments]);
                m_rleData.m_rleRows[imageRow(i)].readBinary(stream);
            }
            break;
    }
}

void Bitmap::writeBinary(Kestrum::ByteArrayHolder& data) const
{
    checkFormat(*this);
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
    const size_t expected = m_compression == Compression::RLE3 ? segments * m_height : m_height;
    if (m_rleData.m_rleRows.size() != m_height || needed < expected)
        throw std::runtime_error("Bitmap RLE data does not match its size");

    data.ref().resize(m_rleData.m_originalSize);
    ByteOrderBuffer     buffer(data, true);
    ByteOrderDataStream stream(buffer);
    switch (m_compression) {
        case Compression::RLE1:
            for (uint32_t offset : m_rleData.m_rle1offsets)
                stream << offset;
            for (uint32_t i = 0; i < m_height; ++i) {
                buffer.setWriteOffset(m_rleData.m_rle1offsets[i]);
                m_rleData.m_rleRows[imageRow(i)].writeBinary(stream);
            }
            break;
        case Compression::RLE2:
            for (uint16_t offset : m_rleData.m_rle2offsets)
                stream << offset;
            for (uint32_t i = 0; i < m_height; ++i)
                m_rleData.m_rleRows[imageRow(i)].writeBinary(stream);
            break;
        default:
            for (uint16_t offset : m_rleData.m_rle3offsets)
                stream << offset;
            for (uint32_t i = 0; i < m_height && segments > 0; ++i) {
                buffer.setWriteOffset(m_rleData.m_rle3offsets[i * segments]);
                m_rleData.m_rleRows[imageRow(i)].writeBinary(stream);
            }
            break;
    }
}

void readPaletteBinary(Palette& palette, ByteOrderDataStream& stream)
{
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
        if (entry.m_alphaOrGray != 255)
            throw std::runtime_error("While writing palette to binary, alpha must be trivial (255)");
    }
}

}
