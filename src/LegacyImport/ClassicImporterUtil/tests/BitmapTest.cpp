/*
 * Covers a bitmap in its three forms: rows of pixels, run-length items with offset tables, and a
 * Qt pixmap, along with its JSON form and palette steps. A bitmap is in one form at a time:
 * compressing empties the rows, expanding empties the items, and converting to a pixmap empties
 * the rows as well. m_compression tells the current state, while m_compressionOriginal selects the
 * variant that compressRle produces. Most tests convert there and back and compare whole rows;
 * others pin exact items, offsets and error cases.
 */
#include "Bitmap.hpp"

#include "JsonUtils.hpp"

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zarovia;
using Kestrum::PropertyTree;

namespace {

// Builds an uncompressed gray bitmap whose values sit in the fourth pixel component. The width is
// taken from the first row, so all rows must be equally long; no rows give a width of 0.
Bitmap grayRows(const std::vector<std::vector<uint8_t>>& values, Bitmap::Compression original)
{
    Bitmap bitmap;
    bitmap.m_compression         = Bitmap::Compression::None;
    bitmap.m_compressionOriginal = original;
    bitmap.m_pixFormat           = Bitmap::PixFormat::Gray;
    bitmap.m_height              = static_cast<uint32_t>(values.size());
    bitmap.m_width               = values.empty() ? 0 : static_cast<uint32_t>(values[0].size());
    for (const auto& row : values) {
        PixelRow pixels;
        for (uint8_t v : row)
            pixels.push_back(Pixel{0, 0, 0, v});
        bitmap.m_rows.push_back(pixels);
    }
    return bitmap;
}

// An item that lists its bytes literally. The flag c tells the compact form of RLE2 and RLE3 from
// the wide form of RLE1.
RleItem raw(std::vector<uint8_t> data, bool compact = true)
{
    RleItem item;
    item.isRaw  = true;
    item.c      = compact;
    item.r.data = std::move(data);
    return item;
}

// An item that repeats the value v for l pixels.
RleItem run(uint8_t v, int32_t l, bool compact = true)
{
    RleItem item;
    item.c   = compact;
    item.n.v = v;
    item.n.l = l;
    return item;
}

PropertyTree json(const char* text)
{
    return Kestrum::readJsonFromBuffer(text);
}

}

TEST(BitmapJson, RoundTripAndStoredForm)
{
    Bitmap bitmap;
    bitmap.m_compression            = Bitmap::Compression::RLE1;
    bitmap.m_compressionOriginal    = Bitmap::Compression::RLE1;
    bitmap.m_pixFormat              = Bitmap::PixFormat::Gray;
    bitmap.m_width                  = 9;
    bitmap.m_height                 = 1;
    bitmap.m_inverseRowOrder        = true;
    bitmap.m_rleData.m_rle1offsets  = {4};
    // Offsets of this table have 16 bits, so 70000 is reduced to 70000 - 65536 = 4464, the number
    // expected in the JSON.
    bitmap.m_rleData.m_rle3offsets  = {2, 70000 & 0xffff};
    bitmap.m_rleData.m_originalSize = 12;
    RleRow row;
    row.m_width                = 9;
    row.m_compact              = false;
    row.m_items                = {raw({9, 9, 12}, false), run(0, 6, false)};
    bitmap.m_rleData.m_rleRows = {row};
    // A pixel is stored as eight hex digits, two per component in member order: 255, 0, 16, 1
    // becomes "ff001001".
    bitmap.m_rows              = {{Pixel{255, 0, 16, 1}}};

    PropertyTree node;
    bitmap.toJson(node);
    // Zero and false members are left out, such as the run value 0 and isRaw of the second item,
    // but the maps "n" and "r" are written for both items.
    EXPECT_EQ(node, json(R"({"compression": "RLE1", "compressionOriginal": "RLE1", "pixFormat": "Gray", "width": 9,
        "height": 1, "inverseRowOrder": true, "rows": [["ff001001"]],
        "rleData": {"rle1offsets": [4], "rle3offsets": [2, 4464], "originalSize": 12, "rleRows": [{"width": 9, "items": [
            {"isRaw": true, "c": false, "n": {}, "r": {"data": [9, 9, 12]}},
            {"c": false, "n": {"l": 6}, "r": {}}]}]}})"));

    Bitmap back;
    back.fromJson(node);
    // Reading leaves the row's flag at true, so the expected value is adjusted before the
    // comparison.
    bitmap.m_rleData.m_rleRows[0].m_compact = true; // not stored
    EXPECT_EQ(back, bitmap);

    PropertyTree empty;
    Bitmap       plain;
    plain.m_compression = Bitmap::Compression::None;
    plain.toJson(empty);
    // The list of RLE rows is written even when empty, whereas an empty list of pixel rows is left
    // out.
    EXPECT_EQ(empty, json(R"({"compression": "None", "rleData": {"rleRows": []}})"));
}

TEST(BitmapJson, LenientReading)
{
    Bitmap bitmap;
    // Wrong scalars are converted: true becomes 1, 2.7 becomes 2, and 300 is cut to a byte, 300 -
    // 256 = 44. Enum names must match in case.
    bitmap.fromJson(json(R"({"compression": "rle1", "pixFormat": 3, "width": true, "height": 2.7, "rows": 5,
        "rleData": {"rleRows": [{"items": [{"n": {"v": 300}}]}]}})"));
    EXPECT_EQ(bitmap.m_compression, Bitmap::Compression::Invalid);
    EXPECT_EQ(bitmap.m_pixFormat, Bitmap::PixFormat::Invalid);
    EXPECT_EQ(bitmap.m_width, 1u);
    EXPECT_EQ(bitmap.m_height, 2u);
    EXPECT_TRUE(bitmap.m_rows.empty());
    EXPECT_EQ(bitmap.m_rleData.m_rleRows.at(0).m_items.at(0).n.v, 44);

    Bitmap oneRow;
    // A row that is not a list still takes its place as an empty row, so later rows keep their
    // position. "ff" is read as the number 000000ff and so fills only the last component; a map
    // sets the components it names and leaves the others 0.
    oneRow.fromJson(json(R"({"rows": [5, ["ff", "000000ff", {"r": 1}]]})"));
    ASSERT_EQ(oneRow.m_rows.size(), 2u);
    EXPECT_TRUE(oneRow.m_rows[0].empty());
    EXPECT_EQ(oneRow.m_rows[1], (PixelRow{{0, 0, 0, 255}, {0, 0, 0, 255}, {1, 0, 0, 0}}));

    std::vector<Pixel> pixels{Pixel{}};
    // Input that is not a list leaves the given pixels untouched.
    readPixelList(json(R"({"a": 1})"), pixels);
    EXPECT_EQ(pixels.size(), 1u);

    try {
        readPixelList(json(R"(["zz"])"), pixels);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        // The full text is compared, and standard libraries word their stoul errors differently,
        // so changing how the hex digits are parsed can fail here.
        EXPECT_STREQ(e.what(), "invalid stoul argument");
    }
    try {
        // Nine digits need 33 bits. This must be refused even where unsigned long has 64 bits and
        // would hold the number.
        readPixelList(json(R"(["1ffffffff"])"), pixels);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoul argument out of range");
    }
    // Unlike "rows", a list in place of the "rleData" map throws, and so does a list in place of a
    // number.
    EXPECT_THROW(Bitmap().fromJson(json(R"({"rleData": []})")), std::runtime_error);
    EXPECT_THROW(Bitmap().fromJson(json(R"({"width": [1]})")), std::runtime_error);
}

TEST(BitmapRle, Rle3CompressionExamples)
{
    struct Case {
        std::vector<uint8_t>  values;
        std::vector<RleItem>  items;
        std::vector<uint16_t> offsets;
    };
    // Items cover at most 32 pixels, and only values 0 to 6 can form runs, so even 32 equal sevens
    // stay raw. The offset table has 2 bytes for each block of 32 pixels and comes first: 40 zeros
    // need two entries, so the first block starts at 4 and, after a run of one byte, the second at
    // 5.
    const Case cases[] = {
        {{9}, {raw({9})}, {2}},
        {std::vector<uint8_t>(40, 0), {run(0, 32), run(0, 8)}, {4, 5}},
        {{0, 0, 7, 7, 7, 1}, {run(0, 2), raw({7, 7, 7}), run(1, 1)}, {2}},
        {std::vector<uint8_t>(32, 7), {raw(std::vector<uint8_t>(32, 7))}, {2}},
        {{6, 6, 200, 6}, {run(6, 2), raw({200}), run(6, 1)}, {2}},
    };
    for (const Case& c : cases) {
        Bitmap bitmap = grayRows({c.values}, Bitmap::Compression::RLE3);
        bitmap.compressRle();
        EXPECT_EQ(bitmap.m_compression, Bitmap::Compression::RLE3);
        // The pixels now exist only as items.
        EXPECT_TRUE(bitmap.m_rows.empty());
        ASSERT_EQ(bitmap.m_rleData.m_rleRows.size(), 1u);
        EXPECT_EQ(bitmap.m_rleData.m_rleRows[0].m_items, c.items);
        EXPECT_EQ(bitmap.m_rleData.m_rle3offsets, c.offsets);
    }
}

TEST(BitmapRle, EveryVariantExpandsBackToItsRows)
{
    // The first 40 pixels of a row form runs of up to 9 equal values from 0 to 7, including the 7
    // that compact runs cannot hold. The other 30 jump through the byte range and give mostly raw
    // items.
    std::vector<std::vector<uint8_t>> values(5, std::vector<uint8_t>(70));
    for (size_t y = 0; y < values.size(); ++y)
        for (size_t x = 0; x < values[y].size(); ++x)
            values[y][x] = static_cast<uint8_t>(x < 40 ? (x / 9 + y) % 8 : (x * 37 + y * 11) % 256);
    // 255 is the one value that cannot be a run even in RLE1, where run values end at 254, so this
    // row must be stored raw.
    values[2].assign(70, 255);
    for (auto variant : {Bitmap::Compression::RLE1, Bitmap::Compression::RLE2, Bitmap::Compression::RLE3}) {
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(static_cast<int>(variant) * 10 + inverse);
            Bitmap bitmap            = grayRows(values, variant);
            bitmap.m_inverseRowOrder = inverse;
            const auto rows          = bitmap.m_rows;
            bitmap.compressRle();
            // The items must respect the limits of their variant and together cover the row
            // exactly.
            for (const RleRow& row : bitmap.m_rleData.m_rleRows) {
                int32_t covered = 0;
                for (const RleItem& item : row.m_items) {
                    EXPECT_EQ(item.c, variant != Bitmap::Compression::RLE1);
                    EXPECT_LE(item.length(), variant == Bitmap::Compression::RLE1 ? 256 : 32);
                    if (!item.isRaw)
                        EXPECT_LE(item.n.v, variant == Bitmap::Compression::RLE1 ? 254 : 6);
                    covered += item.length();
                }
                EXPECT_EQ(covered, 70);
            }
            // Data starts right behind the offset table, which has one entry per row: 5 rows of 2
            // bytes give 10 for RLE2, 5 rows of 4 bytes give 20 for RLE1.
            if (variant == Bitmap::Compression::RLE2)
                EXPECT_EQ(bitmap.m_rleData.m_rle2offsets.at(0), 10);
            if (variant == Bitmap::Compression::RLE1)
                EXPECT_EQ(bitmap.m_rleData.m_rle1offsets.at(0), 20u);
            bitmap.uncompressRle();
            EXPECT_EQ(bitmap.m_rows, rows);
        }
    }
}

TEST(BitmapRle, OffsetsThatDoNotFitSixteenBitsFail)
{
    std::vector<std::vector<uint8_t>> values(40, std::vector<uint8_t>(2048));
    // Alternating 7 and 8 can only be stored raw, so the data takes at least 40 * 2048 = 81920
    // bytes, more than the 65535 a 16-bit offset can reach. RLE1 is not tried because its offsets
    // are wider.
    for (auto& row : values)
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = static_cast<uint8_t>(7 + x % 2);
    for (auto variant : {Bitmap::Compression::RLE2, Bitmap::Compression::RLE3}) {
        Bitmap bitmap = grayRows(values, variant);
        EXPECT_THROW(bitmap.compressRle(), std::runtime_error);
        // A failed compression leaves the bitmap marked as uncompressed.
        EXPECT_EQ(bitmap.m_compression, Bitmap::Compression::None);
    }
}

TEST(BitmapRle, ExpansionClipsOverlongItems)
{
    Bitmap bitmap;
    bitmap.m_compression = Bitmap::Compression::RLE3;
    bitmap.m_pixFormat   = Bitmap::PixFormat::Gray;
    bitmap.m_width       = 3;
    bitmap.m_height      = 2;
    // Expansion works from the items alone, so no offsets are set. With a width of 3, the run of
    // two leaves room for one of the four raw bytes, and the run of 32 is cut to 3 pixels.
    RleRow first, second;
    first.m_items              = {run(2, 2), raw({9, 9, 9, 9})};
    second.m_items             = {run(5, 32)};
    bitmap.m_rleData.m_rleRows = {first, second};
    bitmap.uncompressRle();
    ASSERT_EQ(bitmap.m_rows.size(), 2u);
    EXPECT_EQ(bitmap.m_rows[0], (PixelRow{{0, 0, 0, 2}, {0, 0, 0, 2}, {0, 0, 0, 9}}));
    EXPECT_EQ(bitmap.m_rows[1], PixelRow(3, Pixel{0, 0, 0, 5}));
    EXPECT_TRUE(bitmap.m_rleData.m_rleRows.empty());
}

// Read straight into rows, a block gives what its items uncompress to, and a cut block fails alike.
TEST(BitmapRle, ReadingStraightToRowsIsReadingAndUncompressing)
{
    std::vector<std::vector<uint8_t>> values(6, std::vector<uint8_t>(45));
    for (size_t y = 0; y < values.size(); ++y)
        for (size_t x = 0; x < values[y].size(); ++x)
            values[y][x] = static_cast<uint8_t>(x < 20 ? (x / 7 + y) % 8 : (x * 29 + y * 13) % 256);
    // Reads into a copy of the header, by either way. On failure it returns an empty bitmap with
    // the message, so two failures compare by their message and not by how far each reader got.
    auto outcome = [](const Bitmap& header, const Kestrum::ByteArrayHolder& data, bool rows) {
        Bitmap bitmap = header;
        try {
            bitmap.readBinary(data, rows);
            if (!rows)
                bitmap.uncompressRle();
        } catch (const std::exception& e) {
            return std::make_pair(Bitmap{}, std::string(e.what()));
        }
        return std::make_pair(bitmap, std::string());
    };
    for (auto variant : {Bitmap::Compression::RLE1, Bitmap::Compression::RLE2, Bitmap::Compression::RLE3}) {
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(static_cast<int>(variant) * 10 + inverse);
            Bitmap bitmap            = grayRows(values, variant);
            bitmap.m_inverseRowOrder = inverse;
            bitmap.compressRle();
            // Six rows need a table of 12 bytes; the extra entry makes it 14, and the first offset
            // is raised to match. A reader must take the start of the data from that offset, not
            // from the row count.
            if (variant == Bitmap::Compression::RLE2) { // an extra table entry, which the first one points past
                bitmap.m_rleData.m_rle2offsets.push_back(0);
                bitmap.m_rleData.m_rle2offsets[0] += 2;
            }
            if (variant == Bitmap::Compression::RLE1) // rows written in the wide form
                for (RleRow& row : bitmap.m_rleData.m_rleRows)
                    for (RleItem& item : row.m_items)
                        item.c = false;
            Kestrum::ByteArrayHolder block;
            bitmap.writeBinary(block);
            // The block does not describe itself here: variant, pixel format, size and row order
            // must be set before reading.
            Bitmap header;
            header.m_compression = header.m_compressionOriginal = variant;
            header.m_pixFormat                                  = Bitmap::PixFormat::Gray;
            header.m_width                                      = 45;
            header.m_height                                     = 6;
            header.m_inverseRowOrder                            = inverse;

            const auto whole = outcome(header, block, true);
            EXPECT_EQ(whole.second, "");
            // The whole bitmaps are compared, so the direct way must also leave the same state
            // behind, including empty items.
            EXPECT_EQ(whole.first, outcome(header, block, false).first);
            EXPECT_EQ(whole.first.m_compression, Bitmap::Compression::None);
            EXPECT_EQ(whole.first.m_compressionOriginal, variant);
            size_t failures = 0;
            // Tries each shorter length from 0 bytes up. Both ways must agree on every cut, and
            // more than half of the cuts must fail, so two readers that accept anything would not
            // pass.
            for (size_t cut = 0; cut < block.size(); ++cut) {
                Kestrum::ByteArrayHolder part;
                part.ref().assign(block.ref().begin(), block.ref().begin() + static_cast<std::ptrdiff_t>(cut));
                const auto rows = outcome(header, part, true);
                EXPECT_EQ(rows, outcome(header, part, false)) << cut;
                failures += !rows.second.empty();
            }
            EXPECT_GT(failures, block.size() / 2);
        }
    }
}

TEST(BitmapPalette, IndicesBecomeColours)
{
    Bitmap  bitmap = grayRows({{0, 1, 2}}, Bitmap::Compression::None);
    Palette palette{{{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}}};
    // The second argument replaces the first palette entries: index 0 becomes the transparent
    // colour instead of {1, 1, 1, 255}, while 1 and 2 still come from the palette.
    bitmap.applyPalette(palette, {Pixel{0, 0, 0, 0}});
    EXPECT_EQ(bitmap.m_pixFormat, Bitmap::PixFormat::RGBA);
    EXPECT_EQ(bitmap.m_rows[0], (PixelRow{{0, 0, 0, 0}, {2, 2, 2, 255}, {3, 3, 3, 255}}));

    ColorHistogram histogram;
    bitmap.countColors(histogram);
    EXPECT_EQ(histogram, (ColorHistogram{{{0, 0, 0, 0}, 1}, {{2, 2, 2, 255}, 1}, {{3, 3, 3, 255}, 1}}));
    bitmap.convertToIndexed({{{0, 0, 0, 0}, 0}, {{2, 2, 2, 255}, 7}, {{3, 3, 3, 255}, 8}});
    EXPECT_EQ(bitmap.m_pixFormat, Bitmap::PixFormat::Gray);
    // The index goes into the fourth component and overwrites the alpha; the colour components
    // keep their old values.
    EXPECT_EQ(bitmap.m_rows[0][1], (Pixel{2, 2, 2, 7}));
    // A colour that is not in the map throws instead of getting some default index.
    EXPECT_THROW(bitmap.convertToIndexed({}), std::out_of_range);

    // The palette has three entries, so index 3 is the first one outside it.
    Bitmap outside = grayRows({{3}}, Bitmap::Compression::None);
    EXPECT_THROW(outside.applyPalette(palette, {}), std::runtime_error);
}

// QPixmap needs a QGuiApplication, so the test program must have created one before this runs.
TEST(BitmapPixmap, RowsAndImages)
{
    Bitmap gray = grayRows({{0, 9}, {200, 255}}, Bitmap::Compression::None);
    gray.convertToPixmap();
    ASSERT_TRUE(gray.m_pixmap);
    EXPECT_TRUE(gray.m_rows.empty());
    // A gray value becomes an opaque colour with three equal components.
    EXPECT_EQ(gray.m_pixmap->toImage().pixelColor(1, 0), QColor(9, 9, 9, 255));
    gray.convertFromPixmap();
    EXPECT_FALSE(gray.m_pixmap);
    EXPECT_EQ(gray.m_rows[1][0].m_alphaOrGray, 200);

    // Colours with any alpha survive the image form exactly.
    Bitmap colour;
    colour.m_compression = Bitmap::Compression::None;
    colour.m_pixFormat   = Bitmap::PixFormat::BGRA;
    colour.m_width       = 3;
    colour.m_height      = 1;
    // Low alpha values reveal premultiplied storage: red 10 at alpha 40 would be held as 2 and
    // come back as about 13.
    colour.m_rows        = {{{10, 20, 30, 40}, {255, 0, 255, 1}, {0, 0, 0, 128}}};
    // Kept as a copy, since the conversion empties the rows.
    const auto rows      = colour.m_rows;
    colour.convertToPixmap();
    colour.convertFromPixmap();
    EXPECT_EQ(colour.m_rows, rows);

    // Both directions need an uncompressed bitmap.
    Bitmap compressed        = gray;
    compressed.m_compression = Bitmap::Compression::RLE2;
    EXPECT_THROW(compressed.convertToPixmap(), std::runtime_error);
    EXPECT_THROW(compressed.convertFromPixmap(), std::runtime_error);
    Bitmap missing = grayRows({{1}}, Bitmap::Compression::None);
    EXPECT_THROW(missing.convertFromPixmap(), std::runtime_error);
    // The pixmap is 2 by 2 but the bitmap is 1 by 1; a size mismatch is refused just like the
    // absent pixmap above.
    missing.m_pixmap = std::make_shared<QPixmap>(QPixmap::fromImage(QImage(2, 2, QImage::Format_RGBA8888)));
    EXPECT_THROW(missing.convertFromPixmap(), std::runtime_error);
}
