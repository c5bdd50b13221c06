// Moves of a bitmap between its compressed, row and pixmap forms, and the palette mappings.

#include "Bitmap.hpp"
#include "PathUtils.hpp"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Zarovia {

namespace {

// Both operands of the std::min over the width are uint32_t, so the segment width is unsigned,
// while the item limits are signed like the item lengths.
constexpr uint32_t kSegmentWidth  = 32;
constexpr int32_t  kCompactMax    = 32;  // longest item of the one-byte form
constexpr int32_t  kWideMax       = 256; // longest item of the two-byte form
constexpr uint8_t  kCompactRunMax = 6;   // one-byte code 7 marks raw items

// The length is the plain pixel count, not reduced by one. The raw flag stays at the item's
// default, and uncompressRle must find it false to read the item as a run.
RleItem runItem(uint8_t value, int32_t length, bool compact)
{
    RleItem item;
    item.c   = compact;
    item.n.v = value;
    item.n.l = length;
    return item;
}

// Items of one stretch of values, in the one-byte form (values up to 6 make runs, others raw
// items) or in the two-byte form (runs of two or more of any value but 255, the rest raw).
void encodeStretch(const Pixel* pixels, size_t count, bool compact, std::vector<RleItem>& items, size_t& bytes)
{
    // One limit holds for runs and raw items alike. In the two-byte form, 300 equal values of 9
    // become a run of 256 and a run of 44; in the one-byte form, 40 zeros become runs of 32 and 8.
    const int32_t        maxLength = compact ? kCompactMax : kWideMax;
    std::vector<uint8_t> pending;
    // Turns the collected raw values into one item. It has to run before a run is added, or the
    // items would lose the pixel order; with nothing collected it adds no item, so none has length
    // zero.
    auto                 flush = [&] {
        if (pending.empty())
            return;
        RleItem item;
        item.isRaw = true;
        item.c     = compact;
        // The header takes one or two bytes and each value one more. The size is read here because
        // the move below takes the values out of pending.
        bytes += (compact ? 1 : 2) + pending.size();
        item.r.data = std::move(pending);
        items.push_back(std::move(item));
        // A moved-from vector has no guaranteed content, so it is cleared before it collects
        // again.
        pending.clear();
    };
    size_t i = 0;
    while (i < count) {
        const uint8_t value = pixels[i].m_alphaOrGray;
        size_t        end   = i + 1;
        while (end < count && pixels[end].m_alphaOrGray == value && static_cast<int32_t>(end - i) < maxLength)
            ++end;
        const auto length = static_cast<int32_t>(end - i);
        // In the one-byte form even a single value up to 6 is a run, as value and length share one
        // byte. In the two-byte form a lone value goes to the raw item, where it adds one byte
        // instead of two, and the marker value stays raw at any length because as a run it would
        // read as the start of a raw item. So 5 5 5 9 gives a two-byte run and a three-byte raw
        // item, 5 bytes in all.
        const bool isRun  = compact ? value <= kCompactRunMax : (value != kWideRawMarker && length >= 2);
        if (compact && !isRun)
            end = i + 1; // values above 6 are single raw values in the one-byte form
        if (isRun) {
            flush();
            items.push_back(runItem(value, length, compact));
            bytes += compact ? 1 : 2;
        } else {
            // Values join those already pending, so neighbouring raw stretches share one header.
            // The limit is tested after each value because pending may already be partly full when
            // a stretch of marker values arrives.
            for (size_t k = i; k < end; ++k) {
                pending.push_back(pixels[k].m_alphaOrGray);
                if (static_cast<int32_t>(pending.size()) == maxLength)
                    flush();
            }
        }
        i = end;
    }
    // Raw values at the end of the stretch have no later run to flush them. This also keeps an
    // item from reaching into the next RLE3 segment.
    flush();
}

// Narrows a position to the width of the RLE2 and RLE3 tables. 65535 still fits; 65536 would wrap
// to 0, so it throws instead.
uint16_t offset16(size_t offset)
{
    if (offset > 0xffff)
        throw std::runtime_error("Compressed bitmap data exceeds the 16-bit offsets: " + std::to_string(offset) + " bytes");
    return static_cast<uint16_t>(offset);
}

}

// Expands the items into m_rows, with the value in m_alphaOrGray and the colour channels zero.
// m_compressionOriginal is left alone, so compressRle can later return to the same form.
void Bitmap::uncompressRle()
{
    if (m_compression == Compression::None)
        return;
    m_compression = Compression::None;
    m_rows.assign(m_height, PixelRow());
    const size_t rows  = std::min<size_t>(m_rows.size(), m_rleData.m_rleRows.size());
    const size_t width = m_width;
    for (size_t y = 0; y < m_rows.size(); ++y) {
        PixelRow& row = m_rows[y];
        // Each row gets its full width first, so a row with no items, or with too few, keeps
        // default pixels in the rest.
        row.resize(width);
        if (y >= rows)
            continue;
        Pixel* out = row.data();
        size_t x   = 0;
        // An item reaching past the row is clipped at the row's end.
        for (const RleItem& item : m_rleData.m_rleRows[y].m_items) {
            if (x >= width)
                break;
            if (item.isRaw) {
                // The test above guarantees x < width, so the subtraction cannot wrap. With width
                // 10 and x 8, a raw item of 5 values gives 2 pixels.
                const size_t   count = std::min(item.r.data.size(), width - x);
                const uint8_t* in    = item.r.data.data();
                for (size_t k = 0; k < count; ++k)
                    out[x + k] = Pixel{0, 0, 0, in[k]};
                x += count;
            } else if (item.n.l > 0) {
                // The length is signed; the check above keeps a zero or negative one from turning
                // into a huge size_t.
                const size_t count = std::min(size_t(item.n.l), width - x);
                std::fill_n(out + x, count, Pixel{0, 0, 0, item.n.v});
                x += count;
            }
        }
    }
    // Offsets and items would be stale once the rows are edited. m_originalSize is kept, because
    // compressRle carries it over.
    m_rleData.m_rle1offsets.clear();
    m_rleData.m_rle2offsets.clear();
    m_rleData.m_rle3offsets.clear();
    m_rleData.m_rleRows.clear();
}

// Encodes m_rows in the form named by m_compressionOriginal, and does nothing if that form is
// unset or already in place. Just m_alphaOrGray is stored; the colour channels are lost. All
// results are built in locals, so an exception leaves the bitmap as it was.
void Bitmap::compressRle()
{
    const Compression target = m_compressionOriginal;
    if (target == Compression::None || target == Compression::Invalid || m_compression == target)
        return;
    if (m_compression != Compression::None)
        throw std::runtime_error("You must uncompress RLE first.");

    RleData    data;
    // RLE1 uses the two-byte form; RLE2 and RLE3 use the one-byte form.
    const bool wide     = target == Compression::RLE1;
    data.m_originalSize = m_rleData.m_originalSize;
    data.m_rleRows.resize(m_height);
    // Rounded up, so a narrower last segment counts too: width 70 gives (70 + 31) / 32 = 3
    // segments of 32, 32 and 6 pixels.
    const uint32_t segments = (m_width + kSegmentWidth - 1) / kSegmentWidth;

    // Items per image row; RLE3 cuts them at every segment border and notes each segment's size.
    std::vector<std::vector<size_t>> segmentBytes(m_height);
    for (uint32_t y = 0; y < m_height; ++y) {
        RleRow& row         = data.m_rleRows[y];
        row.m_compact       = !wide;
        row.m_width         = static_cast<int32_t>(m_width);
        // A row longer than the width is accepted and its extra pixels are ignored; a missing or
        // shorter row is an error, since the encoder reads m_width pixels without checking.
        const Pixel* pixels = y < m_rows.size() && m_rows[y].size() >= m_width ? m_rows[y].data() : nullptr;
        if (!pixels)
            throw std::runtime_error("Bitmap rows do not match its size");
        if (target == Compression::RLE3) {
            for (uint32_t j = 0; j < segments; ++j) {
                size_t bytes = 0;
                // Each segment is encoded on its own, so that every one can be decoded from its
                // own offset. The items of all segments still end up in one row list, which
                // uncompressRle walks straight through.
                encodeStretch(
                    pixels + j * kSegmentWidth, std::min(kSegmentWidth, m_width - j * kSegmentWidth), true, row.m_items, bytes);
                segmentBytes[y].push_back(bytes);
            }
        } else {
            size_t bytes = 0;
            encodeStretch(pixels, m_width, !wide, row.m_items, bytes);
            // A single entry for the whole row, which the RLE1 and RLE2 offsets read as element 0.
            segmentBytes[y].push_back(bytes);
        }
    }

    // Offsets follow the stored row order, bottom row first for inverse bitmaps.
    auto imageRow = [this](uint32_t stored) { return m_inverseRowOrder ? m_height - 1 - stored : stored; };
    switch (target) {
        case Compression::RLE1: {
            // Offsets count from the start of the offset table, so the first one equals the
            // table's size. With two rows, the first of 5 bytes, the offsets are 8 and 13.
            size_t offset = size_t(4) * m_height;
            for (uint32_t i = 0; i < m_height; ++i) {
                if (offset > 0xffffffffu)
                    throw std::runtime_error("Compressed bitmap data exceeds the 32-bit offsets");
                data.m_rle1offsets.push_back(static_cast<uint32_t>(offset));
                offset += segmentBytes[imageRow(i)][0];
            }
            break;
        }
        case Compression::RLE2: {
            size_t offset = size_t(2) * m_height;
            for (uint32_t i = 0; i < m_height; ++i) {
                data.m_rle2offsets.push_back(offset16(offset));
                offset += segmentBytes[imageRow(i)][0];
            }
            // Called for its check alone: the end of the last row has to fit in 16 bits as well.
            offset16(offset);
            break;
        }
        case Compression::RLE3: {
            // One two-byte entry per segment and row: 3 segments and 10 rows put the first data at
            // 60.
            size_t offset = size_t(2) * segments * m_height;
            for (uint32_t i = 0; i < m_height; ++i) {
                for (size_t bytes : segmentBytes[imageRow(i)]) {
                    data.m_rle3offsets.push_back(offset16(offset));
                    offset += bytes;
                }
            }
            break;
        }
        default: throw std::runtime_error("Need to specify bitmap Compression and PixFormat");
    }

    // The switch to the compressed form happens here, after everything that can throw on bad sizes
    // or offsets.
    m_rleData     = std::move(data);
    m_compression = target;
    m_rows.clear();
}

// Moves the pixels from m_rows into a Qt pixmap; convertFromPixmap is the way back. If a pixmap is
// already there, it is kept and the rows are not looked at.
void Bitmap::convertToPixmap()
{
    if (m_compression != Compression::None)
        throw std::runtime_error("You must uncompress RLE first.");
    if (m_pixmap)
        return;
    QImage image(static_cast<int>(m_width), static_cast<int>(m_height), QImage::Format_RGBA8888);
    // A bitmap with no width or height also gives a null image, and that is allowed; with a real
    // size, null means Qt could not create the image.
    if (image.isNull() && m_width > 0 && m_height > 0)
        throw std::runtime_error("Bitmap is too large for an image: " + std::to_string(m_width) + "x" + std::to_string(m_height));
    const bool gray = m_pixFormat == PixFormat::Gray;
    for (uint32_t y = 0; y < m_height && y < m_rows.size(); ++y) {
        uchar*          line = image.scanLine(static_cast<int>(y));
        const PixelRow& row  = m_rows[y];
        for (uint32_t x = 0; x < m_width; ++x) {
            const Pixel p   = x < row.size() ? row[x] : Pixel{};
            uchar*      out = line + size_t(x) * 4;
            if (gray) {
                // Gray goes into all three colour channels and is made opaque, so that the value
                // survives in the colours; convertFromPixmap takes it back from the first channel.
                out[0] = out[1] = out[2] = p.m_alphaOrGray;
                out[3]                   = 255;
            } else {
                out[0] = p.m_r;
                out[1] = p.m_g;
                out[2] = p.m_b;
                out[3] = p.m_alphaOrGray;
            }
        }
    }
    // Kept as RGBA: a conversion to premultiplied alpha would change translucent colours.
    m_pixmap = std::make_shared<QPixmap>(QPixmap::fromImage(std::move(image), Qt::NoFormatConversion));
    // The pixmap now holds the pixels, so methods that walk m_rows, such as countColors, find
    // nothing until convertFromPixmap has run.
    m_rows.clear();
}

// Refills m_rows from the pixmap and drops it. m_pixFormat decides how the channels are read, so
// it has to be the same as when the pixmap was made.
void Bitmap::convertFromPixmap()
{
    if (m_compression != Compression::None)
        throw std::runtime_error("Cannot go to RLE compression from Qt Pixmap.");
    if (!m_pixmap)
        throw std::runtime_error("Qt pixmap is missing.");
    const QImage source = m_pixmap->toImage();
    // The loops below run to m_width and m_height, so an image of another size would be read out
    // of bounds.
    if (source.width() != static_cast<int>(m_width) || source.height() != static_cast<int>(m_height))
        throw std::runtime_error("Qt pixmap has wrong dimensions.");
    // Qt may hand back another pixel layout; this fixes the byte order to red, green, blue, alpha
    // for the reads below.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    const bool   gray  = m_pixFormat == PixFormat::Gray;
    m_rows.assign(m_height, PixelRow(m_width));
    for (uint32_t y = 0; y < m_height; ++y) {
        const uchar* line = image.constScanLine(static_cast<int>(y));
        PixelRow&    row  = m_rows[y];
        for (uint32_t x = 0; x < m_width; ++x) {
            const uchar* in = line + size_t(x) * 4;
            // Just the red channel counts for gray, so green and blue of a coloured image are
            // ignored, and the row's other channels keep their defaults.
            if (gray)
                row[x].m_alphaOrGray = in[0];
            else
                row[x] = Pixel{in[0], in[1], in[2], in[3]};
        }
    }
    // Dropped last, so a failed check above leaves the pixmap in place.
    m_pixmap.reset();
}

// m_width and m_height must be set beforehand, as the image is checked against them. The pixels
// stay in the pixmap until convertFromPixmap is called.
void Bitmap::loadPixmap(const std::filesystem::path& path)
{
    // Pixels are kept as stored, without a conversion to premultiplied alpha.
    m_pixmap =
        std::make_shared<QPixmap>(QPixmap::fromImage(QImage(QString::fromStdString(pathToUtf8(path))), Qt::NoFormatConversion));
    // An image that Qt cannot read gives a null pixmap of 0 by 0, so for a bitmap with a real size
    // this check reports that case too.
    if (m_pixmap->width() != static_cast<int>(m_width) || m_pixmap->height() != static_cast<int>(m_height))
        throw std::runtime_error("Qt pixmap has wrong dimensions.");
}

void Bitmap::savePixmap(const std::filesystem::path& path) const
{
    if (!m_pixmap)
        throw std::runtime_error("Qt pixmap is missing.");
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    // Qt picks the image format from the file name's suffix, and it does not create folders, hence
    // the step above.
    if (!m_pixmap->save(QString::fromStdString(pathToUtf8(path))))
        throw std::runtime_error("Failed to save image: " + pathToUtf8(path));
}

// Adds to the counts already in the histogram, so one histogram can gather the colours of several
// bitmaps. It reads m_rows alone, which compressRle and convertToPixmap leave empty.
void Bitmap::countColors(ColorHistogram& histogram) const
{
    for (const PixelRow& row : m_rows)
        for (const Pixel& pixel : row)
            ++histogram[pixel];
}

// Replaces each pixel's value by the index of its colour. The map needs an entry for every colour
// in the rows, such as those countColors collects; a missing one throws, with the pixels before it
// already changed.
void Bitmap::convertToIndexed(const ColorIndexMap& colorToIndex)
{
    m_pixFormat = PixFormat::Gray;
    for (PixelRow& row : m_rows) {
        for (Pixel& pixel : row) {
            auto it = colorToIndex.find(pixel);
            if (it == colorToIndex.end())
                throw std::out_of_range("invalid map<K, T> key");
            // The lookup uses the whole pixel, alpha included, so it has to come before this
            // write. The colour channels keep their old values.
            pixel.m_alphaOrGray = it->second;
        }
    }
}

// Turns indices back into colours, the reverse of convertToIndexed. Overrides take precedence over
// the palette for the lowest indices: with 8 overrides, index 3 comes from them and index 8 from
// the palette.
void Bitmap::applyPalette(const Palette& palette, const PaletteOverride& overrides)
{
    m_pixFormat = PixFormat::RGBA;
    for (PixelRow& row : m_rows) {
        for (Pixel& pixel : row) {
            // Copied first, because the assignment below replaces the whole pixel, index included.
            const size_t index = pixel.m_alphaOrGray;
            if (index < overrides.size())
                pixel = overrides[index];
            else if (index < palette.m_table.size())
                pixel = palette.m_table[index];
            else
                throw std::runtime_error("Palette index " + std::to_string(index) + " is outside the palette of "
                    + std::to_string(palette.m_table.size()) + " entries");
        }
    }
}

}
