/*
 * Checks how binary sprite files are read and written: DEF, DEF32, PCX pictures and masks. Input
 * bytes are laid by hand with Bytes, made by the writer from a sprite built in memory, or loaded
 * from real files; readSprite turns them into a sprite and writeSprite turns a sprite back into
 * bytes. Because a round trip alone would hide a mistake that reader and writer share, the
 * hand-laid and real files tie the reader to bytes the writer did not make. Pictures are compared
 * after expanding their run-length data, and refusals are compared by message through errorOf.
 */
#include "LegacySprite.hpp"

#include "ByteOrderStream.hpp"
#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "Sprite.hpp"
#include "SpriteTestUtils.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <stdexcept>

using namespace Zarovia;
using namespace Zarovia::Testing;
using Kestrum::ByteArrayHolder;
using Kestrum::ByteOrderBuffer;
using Kestrum::ByteOrderDataStream;

namespace {

// Little-endian bytes of a hand-made file.
struct Bytes {
    std::string data;

    Bytes& u8(uint8_t v)
    {
        data.push_back(static_cast<char>(v));
        return *this;
    }
    // The low byte goes first whatever the host does: 0x1234 is stored as 34 12. u32 builds on
    // this with the low half first.
    Bytes& u16(uint16_t v) { return u8(v & 0xff).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
    Bytes& text(const std::string& t)
    {
        data += t;
        return *this;
    }
    Bytes& zeros(size_t n)
    {
        data.append(n, '\0');
        return *this;
    }
    // A name field always takes 13 bytes. A name of 13 characters fills it without a closing zero;
    // a shorter one is followed by a zero and then the pad, so name length + 1 + pad length must
    // not exceed 13. "ABC" with pad 0, 0, 120 puts the 120 at byte 6.
    Bytes& name(const std::string& n, std::vector<uint8_t> pad = {})
    {
        std::string field(13, '\0');
        field.replace(0, n.size(), n);
        for (size_t i = 0; i < pad.size(); ++i)
            field[n.size() + 1 + i] = static_cast<char>(pad[i]);
        data += field.substr(0, 13);
        return *this;
    }
    size_t size() const { return data.size(); }
};

ByteArrayHolder holderOf(const std::string& bytes)
{
    ByteArrayHolder holder;
    holder.ref().assign(bytes.begin(), bytes.end());
    return holder;
}

// With rows set, the pixels are decoded straight into rows; otherwise run-length frames keep their
// items, which the byte-for-byte checks need.
LegacySprite readSprite(const std::string& fileName, const std::string& bytes, bool rows = false)
{
    ByteOrderBuffer     buffer(holderOf(bytes), false);
    ByteOrderDataStream stream(buffer);
    LegacySprite        sprite;
    sprite.detectFormat(fileName, stream);
    // Detection looks at the first bytes as well as at the name, so the offset is put back and
    // readBinary starts at the beginning of the file.
    buffer.setReadOffset(0);
    sprite.readBinary(stream, rows);
    return sprite;
}

std::string writeSprite(const LegacySprite& sprite)
{
    ByteArrayHolder     holder;
    ByteOrderBuffer     buffer(holder, true);
    ByteOrderDataStream stream(buffer);
    sprite.writeBinary(stream);
    return std::string(holder.ref().begin(), holder.ref().end());
}

// Gives the message of the exception, or "no error" when the action completes, so a missing
// refusal shows up as a plain text mismatch. An exception not derived from std::exception passes
// through.
std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// Every entry has a colour of its own, so a wrong index changes the colour. The last value, alpha,
// has to be 255 because the writer refuses a palette with any other.
Palette grayPalette()
{
    Palette palette;
    for (int i = 0; i < 256; ++i)
        palette.m_table.push_back(Pixel{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 9, 255});
    return palette;
}

// The left half has runs of up to five equal pixels with values 0 to 6, the right half changes
// from pixel to pixel with values 7 to 206, so both runs and raw stretches occur. For w = 37, y =
// 0 and seed 0, x = 0 to 4 give 0, x = 5 to 9 give 1, while x = 18 gives 7 + 558 % 200 = 165 and x
// = 19 gives 196.
std::vector<std::vector<uint8_t>> pattern(int w, int h, int seed)
{
    std::vector<std::vector<uint8_t>> values(static_cast<size_t>(h), std::vector<uint8_t>(static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            values[size_t(y)][size_t(x)] =
                static_cast<uint8_t>(x < w / 2 ? (x / 5 + y + seed) % 7 : 7 + (x * 31 + y * 7 + seed) % 200);
    return values;
}

// A DEF of two groups whose frames hold bitmaps of one compression, built through the writer.
LegacySprite generatedDef(Bitmap::Compression compression)
{
    LegacySprite sprite;
    sprite.m_format         = LegacySprite::BinaryFormat::DEF;
    sprite.m_defType        = LegacySprite::DefType::BattleSprite;
    sprite.m_boundaryWidth  = 60;
    sprite.m_boundaryHeight = 50;
    sprite.m_palette        = grayPalette();
    // Counts on across both groups, so the six frames get the numbers 0 to 5 as the reader would
    // number them, and bitmap, header and block order all agree.
    uint64_t index          = 0;
    for (int g = 0; g < 2; ++g) {
        LegacySprite::Group group;
        group.m_groupId = g * 3;
        group.m_unk1    = 77;
        for (int f = 0; f < 3; ++f, ++index) {
            // Widths are 37, 40 and 43, heights 20 and 21, and the seed differs per frame, so no
            // two pictures are alike. With the largest paddings, 2 and 4, each still fits the 60 x
            // 50 boundary.
            Bitmap bitmap = indexedBitmap(pattern(37 + f * 3, 20 + g, static_cast<int>(index)), compression);
            bitmap.compressRle();
            sprite.m_bitmaps.push_back(bitmap);
            LegacySprite::Frame frame;
            frame.m_hasBitmap      = true;
            frame.m_bitmapIndex    = index;
            frame.m_headerIndex    = index;
            frame.m_binaryOrder    = index;
            frame.m_bitmapWidth    = static_cast<int32_t>(bitmap.m_width);
            frame.m_bitmapHeight   = static_cast<int32_t>(bitmap.m_height);
            frame.m_boundaryWidth  = 60;
            frame.m_boundaryHeight = 50;
            frame.m_paddingLeft    = f;
            frame.m_paddingTop     = 2 * f;
            frame.m_bitmapFilename = "frm" + std::to_string(index);
            group.m_frames.push_back(frame);
        }
        sprite.m_groups.push_back(group);
    }
    return sprite;
}

// Takes the bitmap by value: expanding changes it, and the caller still needs the run-length form
// for writing.
std::vector<PixelRow> expanded(Bitmap bitmap)
{
    bitmap.uncompressRle();
    return bitmap.m_rows;
}

// Compares pictures by colour instead of by index, which is needed once a palette has been rebuilt
// and the same colour may sit at another index.
std::vector<PixelRow> colours(Bitmap bitmap, const Palette& palette)
{
    bitmap.uncompressRle();
    bitmap.applyPalette(palette, {});
    return bitmap.m_rows;
}

// A hand-made DEF: a duplicate, offsets out of directory order, a short header, a name pad,
// an RLE2 table with its extra entry and trailing text.
std::string handMadeDef()
{
    // 2 x 2 RLE1 block: row table, row 0 a run of 5, row 1 raw 9 9.
    Bytes rle1;
    // Row offsets count from the start of the block: the table takes 8 bytes, row 0 takes two, so
    // row 1 starts at 10. Lengths are stored less one: 5, 1 is two pixels of value 5, and 255, 1
    // announces two raw pixels. The block has 14 bytes.
    rle1.u32(8).u32(10).u8(5).u8(1).u8(255).u8(1).u8(9).u8(9);
    // 3 x 2 RLE2 block with the extra entry: table 6, 6, 6; row 0 a run of 1 x 3, row 1 raw 8 8 8.
    Bytes rle2;
    // The upper three bits hold the value and the lower five the length less one: 0x22 is value 1
    // three times, and 0xe2 has the code 7, which announces three raw pixels. Row 1 really starts
    // at byte 7 although its entry says 6, so the expected 8 8 8 comes out only if rows are read
    // one after another. The block has 11 bytes.
    rle2.u16(6).u16(6).u16(6).u8((1 << 5) | 2).u8(0xe2).u8(8).u8(8).u8(8);

    Bytes head;
    head.u32(0x42).u32(10).u32(12).u32(2);
    for (int i = 0; i < 256; ++i)
        head.u8(static_cast<uint8_t>(i)).u8(0).u8(static_cast<uint8_t>(255 - i));
    // Each group takes 16 bytes of header, two names of 13 and two offsets of 4, so 50. After the
    // 784 bytes of header and palette the blocks start at 884, and the RLE1 block follows at 884 +
    // 32 + 11 = 927.
    const size_t directory = 16 + 2 * 13 + 2 * 4 + 16 + 2 * 13 + 2 * 4;
    const size_t start     = head.size() + directory;
    // Blocks: the RLE2 frame (long header) first, then the short-header RLE1 frame.
    const size_t rle2At = start;
    const size_t rle1At = rle2At + 32 + rle2.size();

    head.u32(0).u32(2).u32(0).u32(0);
    head.name("ABC", {0, 0, 120}).name("twelve_chars");
    // The first entry points at the later block, which separates directory order from file order.
    // The second group repeats both offsets, and that is what makes its frames duplicates.
    head.u32(static_cast<uint32_t>(rle1At)).u32(static_cast<uint32_t>(rle2At));
    head.u32(4).u32(2).u32(0).u32(5);
    head.name("exactly13char").name("dup");
    head.u32(static_cast<uint32_t>(rle1At)).u32(static_cast<uint32_t>(rle2At));
    EXPECT_EQ(head.size(), start);

    // The long header has eight words: data size, codec, full width and height, picture width and
    // height, left and top padding.
    head.u32(static_cast<uint32_t>(rle2.size())).u32(2).u32(10).u32(12).u32(3).u32(2).u32(4).u32(1).text(rle2.data);
    // The short header stops after the full size, which is also the picture size. The reader can
    // tell it by the two words that follow: the row table entries 8 and 10 are both larger than
    // the full size of 2 x 2.
    head.u32(static_cast<uint32_t>(rle1.size())).u32(1).u32(2).u32(2).text(rle1.data);
    // These eight bytes belong to no frame and split into the lines "A", "" and "B".
    head.text("\r\nA\r\n\r\nB");
    return head.data;
}

// How the blocks of a hand-laid DEF lie in the file.
struct Layout {
    const char*      name;
    std::vector<int> frames;                     // block shown by each directory entry
    std::vector<int> placement;                  // blocks in file order
    std::vector<int> unreferencedBefore = {};    // blocks that have a block no entry names before them
    bool             sizeCountsHeader   = false; // the size word includes the 32-byte header
};

// A one-group DEF whose 3 x 2 RLE1 blocks hold the pixel value 10 + block number. An unreferenced
// block carries a header that does not read as a frame ("Unknown RLE variant:249").
std::string laidOutDef(const Layout& layout)
{
    auto block = [&layout](int id) {
        const auto v = static_cast<uint8_t>(10 + id);
        Bytes      rle;
        // Row 0 is a run of three and row 1 three raw pixels, all of the value v, so a reader that
        // starts a row at the wrong place will not see one value throughout. The data has 15
        // bytes, and the whole block 47 with its header.
        rle.u32(8).u32(10).u8(v).u8(2).u8(255).u8(2).u8(v).u8(v).u8(v);
        Bytes out;
        out.u32(static_cast<uint32_t>(rle.size() + (layout.sizeCountsHeader ? 32 : 0))).u32(1).u32(4).u32(3);
        out.u32(3).u32(2).u32(1).u32(1).text(rle.data);
        return out.data;
    };
    // 72 bytes in all, the 32 of a header and the 40 its size word names. A reader that walked
    // from block to block instead of following the directory would stop at codec 249.
    const std::string unreferenced = Bytes().u32(40).u32(249).u32(4).u32(3).zeros(56).data;

    const size_t            count = layout.frames.size();
    size_t                  at    = 784 + 16 + 17 * count;
    std::map<int, uint32_t> offsets;
    std::string             blocks;
    for (int id : layout.placement) {
        if (std::find(layout.unreferencedBefore.begin(), layout.unreferencedBefore.end(), id) != layout.unreferencedBefore.end())
            blocks += unreferenced;
        // Taken after the filler was added, so the entry points at the block itself. An id that is
        // never placed gets no offset, and offsets.at below throws for it.
        offsets[id] = static_cast<uint32_t>(at + blocks.size());
        blocks += block(id);
    }
    Bytes file;
    file.u32(0x42).u32(4).u32(3).u32(1);
    for (int i = 0; i < 256; ++i)
        file.u8(static_cast<uint8_t>(i)).u8(0).u8(0);
    file.u32(2).u32(static_cast<uint32_t>(count)).u32(0).u32(0);
    for (size_t k = 0; k < count; ++k)
        file.name("f" + std::to_string(k));
    for (int id : layout.frames)
        file.u32(offsets.at(id));
    // The offsets above rest on the computed directory size; this check fails if the fields
    // written here and the sum in at drift apart.
    EXPECT_EQ(file.size(), at);
    return file.data + blocks;
}

// The palette index of every frame's first pixel, in directory order; a duplicate shows its original's.
std::vector<int> shownValues(const LegacySprite& sprite)
{
    // Sorts the frames by header number, which gives directory order across groups and lets a
    // duplicate find its original. The pointers lead into the caller's sprite.
    std::map<uint64_t, const LegacySprite::Frame*> byHeader;
    for (const auto& group : sprite.m_groups)
        for (const auto& frame : group.m_frames)
            byHeader[frame.m_headerIndex] = &frame;
    std::vector<int> values;
    for (const auto& [index, frame] : byHeader) {
        const LegacySprite::Frame* source = frame->m_isDuplicate ? byHeader.at(frame->m_dupHeaderIndex) : frame;
        if (!source->m_hasBitmap) {
            // -1 marks a frame that has no picture even through its original.
            values.push_back(-1);
            continue;
        }
        const auto rows = expanded(sprite.m_bitmaps.at(source->m_bitmapIndex));
        // The third pixel of the second row must equal the first pixel of the first, else the
        // value is -2; in the hand-laid blocks this covers the run row and the raw row alike. A
        // picture smaller than 3 x 2 throws from at().
        values.push_back(rows.at(1).at(2).m_alphaOrGray == rows.at(0).at(0).m_alphaOrGray ? rows[0][0].m_alphaOrGray : -2);
    }
    return values;
}

// The sprite switched to images, saved in the native form and loaded back.
Gui::Sprite nativeSprite(LegacySprite sprite)
{
    // Has to live until the sprite is loaded back from the files saved in it.
    TempDir dir;
    sprite.setEmbeddedBitmapData(false, true);
    sprite.saveGuiSprite(dir / "sprite.zrsprite.json", Kestrum::PropertyTree());
    Gui::Sprite gui;
    gui.load(dir / "sprite.zrsprite.json");
    return gui;
}

std::string realFile(const std::string& name)
{
    return Kestrum::readFileIntoBuffer(std::filesystem::path(ZR_TEST_DATA_DIR) / "graphics" / name);
}

}

TEST(SpriteBinary, GeneratedDefRoundTripsForEveryCodec)
{
    for (auto compression :
        {Bitmap::Compression::None, Bitmap::Compression::RLE1, Bitmap::Compression::RLE2, Bitmap::Compression::RLE3}) {
        SCOPED_TRACE(static_cast<int>(compression));
        const LegacySprite sprite = generatedDef(compression);
        const std::string  bytes  = writeSprite(sprite);
        const LegacySprite read   = readSprite("unit.def", bytes);
        EXPECT_EQ(read.m_format, LegacySprite::BinaryFormat::DEF);
        EXPECT_EQ(read.m_defType, LegacySprite::DefType::BattleSprite);
        EXPECT_EQ(read.m_palette, sprite.m_palette);
        ASSERT_EQ(read.m_bitmaps.size(), sprite.m_bitmaps.size());
        for (size_t k = 0; k < read.m_bitmaps.size(); ++k)
            EXPECT_EQ(expanded(read.m_bitmaps[k]), expanded(sprite.m_bitmaps[k])) << k;
        EXPECT_EQ(read.m_groups[1].m_frames[2].m_bitmapFilename, "frm5");
        EXPECT_EQ(read.m_groups[1].m_frames[2].m_paddingTop, 4);
        // Equal bytes show that reading kept everything the writer uses, also what the single
        // checks above leave out.
        EXPECT_EQ(writeSprite(read), bytes);

        // through the image form and back: the palette is rebuilt, the colours stay
        LegacySprite images = read;
        // The first call moves the pictures out into images, the second brings them back in, and
        // each bitmap must return to the codec it started with.
        images.setEmbeddedBitmapData(false, false);
        images.setEmbeddedBitmapData(true, false);
        const LegacySprite again = readSprite("unit.def", writeSprite(images));
        for (size_t k = 0; k < read.m_bitmaps.size(); ++k) {
            EXPECT_EQ(again.m_bitmaps[k].m_compression, compression);
            EXPECT_EQ(colours(again.m_bitmaps[k], again.m_palette), colours(sprite.m_bitmaps[k], sprite.m_palette)) << k;
        }
    }
}

TEST(SpriteBinary, HandMadeDefReadsAndWritesBackByteForByte)
{
    const std::string  bytes  = handMadeDef();
    const LegacySprite sprite = readSprite("odd.def", bytes);
    ASSERT_EQ(sprite.m_groups.size(), 2u);
    const auto& first  = sprite.m_groups[0].m_frames;
    const auto& second = sprite.m_groups[1].m_frames;
    EXPECT_EQ(first[0].m_bitmapFilename, "ABC");
    // The zero that closes the name is not part of the pad, and the six zeros behind the 120 are
    // dropped; the two zeros in front of it are kept, since the position of the 120 depends on
    // them.
    EXPECT_EQ(first[0].m_bitmapFilenamePad, (std::vector<uint8_t>{0, 0, 120}));
    EXPECT_TRUE(first[1].m_bitmapFilenamePad.empty());
    EXPECT_EQ(second[0].m_bitmapFilename, "exactly13char");
    EXPECT_EQ(sprite.m_groups[1].m_groupId, 4);
    EXPECT_EQ(sprite.m_groups[1].m_unk2, 5);

    EXPECT_TRUE(second[0].m_isDuplicate);
    // Header numbers run across groups: "exactly13char" is number 2 and shares the offset of
    // number 0, "dup" is number 3 and shares that of number 1.
    EXPECT_EQ(second[0].m_dupHeaderIndex, 0u);
    EXPECT_FALSE(second[0].m_hasBitmap);
    EXPECT_EQ(second[1].m_dupHeaderIndex, 1u);
    EXPECT_EQ(first[1].m_binaryOrder, 0u); // lower offset, read first
    EXPECT_EQ(first[0].m_binaryOrder, 1u);
    // Bitmaps are stored in the order the blocks are read, so the frame with header number 1 owns
    // bitmap 0, as its block at 884 comes before the one at 927.
    EXPECT_EQ(first[1].m_bitmapIndex, 0u);
    EXPECT_TRUE(first[0].m_shortHeaderFormat);
    EXPECT_EQ(first[0].m_bitmapWidth, 2);
    EXPECT_EQ(first[1].m_paddingLeft, 4);
    EXPECT_EQ(sprite.m_tralilingData, (std::vector<std::string>{"A", "", "B"}));

    const Bitmap& rle2 = sprite.m_bitmaps[0];
    EXPECT_EQ(rle2.m_rleData.m_rle2offsets, (std::vector<uint16_t>{6, 6, 6}));
    EXPECT_EQ(expanded(rle2)[1], PixelRow(3, Pixel{0, 0, 0, 8}));
    EXPECT_EQ(expanded(sprite.m_bitmaps[1])[0], PixelRow(2, Pixel{0, 0, 0, 5}));

    EXPECT_EQ(writeSprite(sprite), bytes);

    // the flat description keeps everything the writer needs
    LegacySprite fromJson;
    fromJson.fromJson(spriteJson(sprite));
    EXPECT_EQ(writeSprite(fromJson), bytes);

    // and the native sprite shows the duplicate with the picture of its original
    const Gui::Sprite gui       = nativeSprite(sprite);
    // Frame 1 of group 4 repeats the 3 x 2 picture. Its second row has the index 8, and palette
    // entry 8 is 8, 0, 255 - 8 = 247.
    const auto        duplicate = gui.getFramesForGroup(4)->m_frames[1];
    EXPECT_EQ(rgba(duplicate.m_pixmap).pixelColor(0, 1), QColor(8, 0, 247, 255));
    EXPECT_EQ(gui.m_groups.at(4).m_frames[0].m_bitmapSize, QSize(2, 2));
}

TEST(SpriteBinary, FramesAreReadAtTheirDirectoryOffsets)
{
    // Each case lists the block per directory entry, the blocks in file order, the blocks with a
    // filler before them, and whether sizes count the header. "shared blocks" has five entries for
    // three blocks and must show 11, 10, 11, 12, 10.
    const Layout layouts[] = {
        {"back to back", {0, 1, 2}, {0, 1, 2}},
        {"out of directory order", {0, 1, 2}, {2, 0, 1}},
        {"shared blocks", {1, 0, 1, 2, 0}, {0, 1, 2}},
        {"unreferenced blocks", {0, 1, 2}, {0, 1, 2}, {1, 2}},
        {"unreferenced first block", {0, 1}, {0, 1}, {0}},
        {"size counts the header", {0, 1, 2}, {1, 2, 0}, {}, true},
        {"all at once", {2, 0, 2, 1, 0}, {1, 2, 0}, {2, 0}, true},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::vector<int> expected;
        for (int id : layout.frames)
            expected.push_back(10 + id);
        const LegacySprite sprite = readSprite("laid.def", laidOutDef(layout));
        EXPECT_EQ(shownValues(sprite), expected);
        // the rank by offset is the order the writer keeps
        for (const auto& frame : sprite.m_groups[0].m_frames)
            if (!frame.m_isDuplicate)
                EXPECT_EQ(frame.m_binaryOrder,
                    size_t(std::find(layout.placement.begin(), layout.placement.end(), layout.frames[frame.m_headerIndex])
                        - layout.placement.begin()));

        // written back, every frame keeps its picture, and the written file is stable
        const std::string  written = writeSprite(sprite);
        const LegacySprite again   = readSprite("laid.def", written);
        EXPECT_EQ(shownValues(again), expected);
        EXPECT_EQ(writeSprite(again), written);
    }

    Layout      past{"past the end", {0, 1}, {0, 1}};
    std::string bytes            = laidOutDef(past);
    // Byte 833 is the highest byte of the second offset: names take 800 to 825, the two offsets
    // 826 to 833.
    bytes[784 + 16 + 2 * 13 + 7] = '\x7f'; // the second offset now lies far behind the file
    EXPECT_NE(errorOf([&] { readSprite("laid.def", bytes); }).find("is past the end of the file of"), std::string::npos);
    // the block before it ends at the end of the file, so a huge size is refused before anything is allocated
    bytes[784 + 16 + 2 * 17 + 3] = '\x7f';
    // The size was 15 and its top byte is now 0x7f, which makes 2130706447. With the second offset
    // out of the file, the first block has its own 15 data bytes and the 47 of the block behind
    // it, 62 in all.
    EXPECT_EQ(
        errorOf([&] { readSprite("laid.def", bytes); }), "Frame data of 2130706447 bytes exceeds the 62 bytes left in its block");

    // a size that fits neither with nor without the header is refused
    Layout      last{"last block", {0}, {0}};
    std::string tooLong    = laidOutDef(last);
    // Byte 817 is the low byte of the only block's size word. Just 15 bytes follow the header, and
    // 60 is too many both as it stands and less the 32 of the header, which leaves 28.
    tooLong[784 + 16 + 17] = 60;
    EXPECT_EQ(errorOf([&] { readSprite("laid.def", tooLong); }), "Frame data of 60 bytes exceeds the 15 bytes left in its block");
}

TEST(SpriteBinary, RealDefsKeepEveryFrameThroughTheWriter)
{
    struct Case {
        const char* file;
        // There are fewer pictures than frames where directory entries share a block: nymph.def
        // shows 102 frames with 71 pictures.
        size_t      groups, frames, pictures;
        bool        writtenAsRead; // blocks back to back with the size word as the writer writes it
    };
    const Case cases[] = {
        {"CARMADL.def", 18, 131, 118, false},
        {"nymph.def", 14, 102, 71, true},
        {"CPKMAN.def", 15, 85, 64, true},
        {"grastl.def", 1, 79, 79, true},
        {"AVWalmb.def", 1, 25, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string  bytes  = realFile(c.file);
        const LegacySprite sprite = readSprite(c.file, bytes);
        size_t             frames = 0;
        for (const auto& group : sprite.m_groups)
            frames += group.m_frames.size();
        EXPECT_EQ(sprite.m_groups.size(), c.groups);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(sprite.m_bitmaps.size(), c.pictures);
        const std::vector<int> shown = shownValues(sprite);
        // Only -1 counts as a failure here; a real picture may well give -2, since its pixels need
        // not be equal.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), -1), 0) << "every frame shows a picture";

        const std::string  written = writeSprite(sprite);
        const LegacySprite again   = readSprite(c.file, written);
        ASSERT_EQ(again.m_bitmaps.size(), sprite.m_bitmaps.size());
        for (size_t k = 0; k < sprite.m_bitmaps.size(); ++k)
            ASSERT_EQ(expanded(again.m_bitmaps[k]), expanded(sprite.m_bitmaps[k])) << k;
        EXPECT_EQ(shownValues(again), shown);
        EXPECT_EQ(writeSprite(again), written);
        if (c.writtenAsRead) {
            EXPECT_EQ(written, bytes);
        }

        // and the native sprite made of it has every group
        EXPECT_EQ(nativeSprite(sprite).m_groups.size(), c.groups);

        // Read straight into rows, every frame is what its items uncompress to.
        const LegacySprite rows = readSprite(c.file, bytes, true);
        ASSERT_EQ(rows.m_bitmaps.size(), sprite.m_bitmaps.size());
        for (size_t k = 0; k < sprite.m_bitmaps.size(); ++k) {
            Bitmap uncompressed = sprite.m_bitmaps[k];
            uncompressed.uncompressRle();
            ASSERT_EQ(rows.m_bitmaps[k], uncompressed) << k;
        }
        EXPECT_EQ(rows.m_groups, sprite.m_groups);
    }
}

TEST(SpriteBinary, TrailingBytesAndNameFields)
{
    const std::string bytes = handMadeDef();
    // Cuts off the eight bytes of trailing text, so that the cases below can put their own ending
    // behind the last block.
    const std::string base  = bytes.substr(0, bytes.size() - 8);
    // Trailing bytes count as text only if they begin with a line break. Then each break opens a
    // line, so a lone "\r\n" yields one empty line and is written back as it was.
    EXPECT_TRUE(readSprite("a.def", base + "xy\r\nA").m_tralilingData.empty());
    EXPECT_EQ(readSprite("a.def", base + "\r\n").m_tralilingData, (std::vector<std::string>{""}));
    EXPECT_EQ(writeSprite(readSprite("a.def", base + "\r\n")), base + "\r\n");
    EXPECT_TRUE(readSprite("a.def", base + "x").m_tralilingData.empty());

    LegacySprite sprite                                = readSprite("a.def", bytes);
    // 12 characters, the closing zero and one pad byte would take 14 of the 13 bytes.
    sprite.m_groups[0].m_frames[1].m_bitmapFilenamePad = {1}; // a 12-byte name leaves no room for a pad
    EXPECT_EQ(errorOf([&] { writeSprite(sprite); }), "String must be at most 13 symbols: twelve_chars");
    sprite.m_groups[0].m_frames[1].m_bitmapFilenamePad.clear();
    sprite.m_groups[0].m_frames[1].m_bitmapFilename = "fourteen_chars";
    EXPECT_EQ(errorOf([&] { writeSprite(sprite); }), "String must be at most 13 symbols: fourteen_chars");
}

TEST(SpriteBinary, ShortHeaderOnlyWhereTheReaderTellsIt)
{
    const std::string bytes  = handMadeDef();
    LegacySprite      sprite = readSprite("odd.def", bytes);
    // an RLE2 frame cannot keep a short header: it is written with the long one
    sprite.m_groups[0].m_frames[1].m_shortHeaderFormat = true;
    EXPECT_EQ(writeSprite(sprite), bytes);

    // an RLE1 frame whose first data words no longer exceed the full size loses its short header
    LegacySprite gap                             = readSprite("odd.def", bytes);
    // The reader takes a header as short if the two words after it exceed the full size. With a
    // height of 20, the word 10 could be a picture height, so the writer has to fall back to the
    // long header to keep the frame readable.
    gap.m_groups[0].m_frames[0].m_boundaryHeight = 20; // the row table's second word is 10
    const LegacySprite back                      = readSprite("odd.def", writeSprite(gap));
    EXPECT_FALSE(back.m_groups[0].m_frames[0].m_shortHeaderFormat);
    EXPECT_EQ(back.m_groups[0].m_frames[0].m_boundaryHeight, 20);
    EXPECT_EQ(expanded(back.m_bitmaps[1]), expanded(gap.m_bitmaps[1]));
    EXPECT_EQ(back.m_tralilingData, gap.m_tralilingData);
}

TEST(SpriteBinary, Def32RoundTrip)
{
    LegacySprite sprite;
    sprite.m_format         = LegacySprite::BinaryFormat::DEF32;
    sprite.m_boundaryWidth  = 5;
    sprite.m_boundaryHeight = 4;
    sprite.m_groups.resize(1);
    sprite.m_groups[0].m_groupId = 9;
    for (uint64_t k = 0; k < 3; ++k) {
        Bitmap bitmap;
        bitmap.m_compression = bitmap.m_compressionOriginal = Bitmap::Compression::None;
        bitmap.m_pixFormat                                  = Bitmap::PixFormat::BGRA;
        bitmap.m_inverseRowOrder                            = true;
        bitmap.m_width                                      = 3;
        bitmap.m_height                                     = 2;
        // The fourth value of the second pixel in the last row is k and tells the three bitmaps
        // apart. For k = 0 that pixel is fully transparent, yet its colour 17, 18, 19 has to
        // survive the way through images below.
        bitmap.m_rows                                       = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}},
                                                  {{13, 14, 15, 16}, {17, 18, 19, static_cast<uint8_t>(k)}, {0, 0, 0, 0}}};
        sprite.m_bitmaps.push_back(bitmap);
        LegacySprite::Frame frame;
        frame.m_hasBitmap      = true;
        frame.m_bitmapIndex    = k;
        frame.m_headerIndex    = k;
        frame.m_binaryOrder    = 2 - k; // stored in reverse
        frame.m_bitmapWidth    = 3;
        frame.m_bitmapHeight   = 2;
        frame.m_boundaryWidth  = 5;
        frame.m_boundaryHeight = 4;
        frame.m_paddingLeft    = 1;
        frame.m_bitmapFilename = "f" + std::to_string(k);
        sprite.m_groups[0].m_frames.push_back(frame);
    }
    const std::string bytes = writeSprite(sprite);
    EXPECT_EQ(bytes.substr(0, 4), "D32F");
    // 48 bytes come before the directory, each of the three entries takes a 13-byte name and a
    // 4-byte offset, and each block has 40 bytes of header and 3 x 2 x 4 = 24 of pixels: 291 in
    // all.
    EXPECT_EQ(bytes.size(), 48 + 3 * 17 + 3 * (40 + 24));
    // the bottom row is stored first, in b g r a order
    EXPECT_EQ(bytes.substr(48 + 51 + 40, 4), std::string("\x0f\x0e\x0d\x10", 4));

    const LegacySprite read = readSprite("unit.d32", bytes);
    EXPECT_EQ(read.m_format, LegacySprite::BinaryFormat::DEF32);
    EXPECT_EQ(read.m_groups.at(0).m_groupId, 9);
    EXPECT_EQ(read.m_groups[0].m_frames[0].m_binaryOrder, 2u);
    EXPECT_EQ(read.m_bitmaps.at(0).m_rows, sprite.m_bitmaps[2].m_rows); // first block read is frame 2
    EXPECT_EQ(writeSprite(read), bytes);

    LegacySprite images = read;
    images.setEmbeddedBitmapData(false, true);
    images.setEmbeddedBitmapData(true, true);
    // Needs the pixels to come back from the images unchanged, including colours under low alpha,
    // and in the same row order.
    EXPECT_EQ(writeSprite(images), bytes);

    LegacySprite twoGroups = sprite;
    twoGroups.m_groups.push_back({});
    EXPECT_EQ(errorOf([&] { writeSprite(twoGroups); }), "There must be exactly 1 frame group.");
}

TEST(SpriteBinary, FormatDetection)
{
    const std::string d32f = "D32F" + std::string(60, '\0');
    struct Case {
        const char*                name;
        std::string                bytes;
        LegacySprite::BinaryFormat format;
    };
    // The signature wins over the extension: "D32F" makes a .def a DEF32, and a .d32 without it is
    // a plain DEF. Upper case and a folder in the name make no difference.
    const Case cases[] = {
        {"a.def", d32f, LegacySprite::BinaryFormat::DEF32},
        {"a.d32", "ABCD", LegacySprite::BinaryFormat::DEF},
        {"dir/A.DEF", "ABCD", LegacySprite::BinaryFormat::DEF},
        {"a.pcx", "ABCD", LegacySprite::BinaryFormat::PCX},
        {"a.P32", "ABCD", LegacySprite::BinaryFormat::PCX},
        {"a.bmp", "ABCD", LegacySprite::BinaryFormat::BMP},
    };
    for (const Case& c : cases) {
        ByteOrderBuffer     buffer(holderOf(c.bytes), false);
        ByteOrderDataStream stream(buffer);
        LegacySprite        sprite;
        // Called directly, since four bytes are enough to detect a format but are no sprite that
        // readSprite could go on to read.
        sprite.detectFormat(c.name, stream);
        EXPECT_EQ(sprite.m_format, c.format) << c.name;
    }
    EXPECT_EQ(errorOf([] { readSprite("x/a.png", "ABCD"); }), "Failed to detect binary format for:x/a.png");
    EXPECT_NE(errorOf([] { readSprite("a.def", "AB"); }).find("EOF read buffer"), std::string::npos);
}

TEST(SpriteBinary, PcxPictures)
{
    Bytes palette;
    for (int i = 0; i < 256; ++i)
        palette.u8(static_cast<uint8_t>(i)).u8(7).u8(static_cast<uint8_t>(255 - i));
    Bytes eight;
    // The first word is the size of the pixel data. Here 2 equals 2 x 1, one byte per pixel, which
    // means indices with the palette behind them; the next picture has 6 = 2 x 1 x 3 and so holds
    // colours.
    eight.u32(2).u32(2).u32(1).u8(3).u8(200).text(palette.data);
    Bytes full;
    full.u32(6).u32(2).u32(1).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);
    Bytes p32;
    // 40 bytes of header, then one column of two pixels with four bytes each. The word 32 matters:
    // with 31 in its place the file is refused below.
    p32.text("P32F").u32(0).u32(32).zeros(12).u32(1).u32(2).zeros(8).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8);

    const LegacySprite a = readSprite("a.pcx", eight.data);
    ASSERT_EQ(a.m_bitmaps.size(), 1u);
    EXPECT_FALSE(a.m_embeddedBitmapData);
    EXPECT_EQ(a.m_boundaryWidth, 2);
    EXPECT_EQ(a.m_groups.at(0).m_frames.at(0).m_bitmapHeight, 1);
    // Pixel 1 has the index 200, whose palette entry is 200, 7, 255 - 200 = 55.
    EXPECT_EQ(rgba(*a.m_bitmaps[0].m_pixmap).pixelColor(1, 0), QColor(200, 7, 55, 255));

    const LegacySprite b = readSprite("b.pcx", full.data);
    EXPECT_EQ(rgba(*b.m_bitmaps[0].m_pixmap).pixelColor(0, 0), QColor(3, 2, 1, 255));

    const LegacySprite c     = readSprite("c.p32", p32.data);
    const QImage       image = rgba(*c.m_bitmaps[0].m_pixmap);
    EXPECT_EQ(image.size(), QSize(1, 2));
    EXPECT_EQ(image.pixelColor(0, 1), QColor(3, 2, 1, 4)); // bottom row first
    EXPECT_EQ(image.pixelColor(0, 0), QColor(7, 6, 5, 8));

    Bytes badP32;
    badP32.text("P32F").u32(0).u32(31).zeros(40);
    Bytes zero;
    // The size word does agree with 0 x 5 pixels, so the empty width has to be refused on its own
    // account.
    zero.u32(0).u32(0).u32(5);
    Bytes huge; // w * h * 3 wraps to 0 in 32 bits
    huge.u32(0).u32(0x10000).u32(0x10000);
    // Two indices and a palette of 768 bytes make the 770 needed; two indices and 700 zeros make
    // the 702 present.
    Bytes shortPalette;
    shortPalette.u32(2).u32(2).u32(1).u8(3).u8(200).zeros(700);
    EXPECT_EQ(errorOf([&] { readSprite("a.pcx", badP32.data); }), "Invalid PCX.");
    EXPECT_EQ(errorOf([&] { readSprite("a.pcx", zero.data); }), "Invalid PCX.");
    EXPECT_EQ(errorOf([&] { readSprite("a.pcx", huge.data); }), "Picture size 65536x65536 exceeds the limit");
    EXPECT_EQ(errorOf([&] { readSprite("a.pcx", shortPalette.data); }), "Picture data of 770 bytes exceeds the 702 bytes left");

    // A picture is written in the 24-bit form; it has no alpha and one bitmap.
    auto embedded = [](LegacySprite sprite) {
        // Pictures are read as images without embedded data, so they have to be converted back
        // before the binary writer can take them. The copy leaves the sprite that was read as it
        // is.
        sprite.setEmbeddedBitmapData(true, false);
        return sprite;
    };
    Bytes eightAs24;
    // The indices 3 and 200 are resolved through the palette and stored blue first: 3, 7, 252
    // becomes 252, 7, 3, and 200, 7, 55 becomes 55, 7, 200.
    eightAs24.u32(6).u32(2).u32(1).u8(252).u8(7).u8(3).u8(55).u8(7).u8(200);
    EXPECT_EQ(writeSprite(embedded(a)), eightAs24.data);
    EXPECT_EQ(writeSprite(embedded(b)), full.data);
    // The first pixel in the top row of this picture has alpha 8.
    EXPECT_EQ(errorOf([&] { writeSprite(embedded(c)); }), "Pixel 0,0 is not opaque: the 24-bit PCX picture has no alpha");
    LegacySprite two = embedded(b);
    two.m_bitmaps.push_back(two.m_bitmaps[0]);
    EXPECT_EQ(errorOf([&] { writeSprite(two); }), "A PCX picture holds one bitmap, not 2");
}

// A real 24-bit picture, a pile of ingots on the cyan key colour, read top row first stands on its
// wide base; written back it is the same file.
TEST(SpriteBinary, RealPcxPictureStandsUprightAndWritesBack)
{
    const std::string bytes  = realFile("gem_mith.pcx");
    LegacySprite      sprite = readSprite("gem_mith.pcx", bytes);
    ASSERT_EQ(sprite.m_bitmaps.size(), 1u);
    const QImage image = rgba(*sprite.m_bitmaps[0].m_pixmap);
    ASSERT_EQ(image.size(), QSize(32, 21));
    std::vector<int> widths;
    // Counts in each row the pixels that differ from the key colour, which gives the outline of
    // the pile from top to bottom.
    for (int y = 0; y < image.height(); ++y) {
        int width = 0;
        for (int x = 0; x < image.width(); ++x)
            width += image.pixelColor(x, y) != QColor(0, 255, 255);
        widths.push_back(width);
    }
    // With 21 rows the upper part has 10 and the lower 11. The margin of a quarter asked for below
    // is more than the one extra row would explain for an even shape, so a picture read upside
    // down fails.
    const auto half  = widths.begin() + widths.size() / 2;
    const auto upper = std::accumulate(widths.begin(), half, 0), lower = std::accumulate(half, widths.end(), 0);
    EXPECT_GT(lower, upper + upper / 4) << ::testing::PrintToString(widths);
    EXPECT_GE(std::max_element(widths.begin(), widths.end()) - widths.begin(), image.height() / 2);
    EXPECT_LT(widths.front(), *std::max_element(widths.begin(), widths.end()) / 2);

    sprite.setEmbeddedBitmapData(true, false);
    EXPECT_EQ(writeSprite(sprite), bytes);
}

TEST(SpriteBinary, MaskFile)
{
    Bytes mask;
    // After width and height come two planes of six bytes, 48 bits each, with the lowest bit of a
    // byte first. 0x81 in byte 0 sets bits 0 and 7, 0x80 in byte 5 sets bit 47, and 0x02 opens the
    // second plane with bit 1.
    mask.u8(3).u8(2).u8(0x81).zeros(4).u8(0x80).u8(0x02).zeros(5);
    ByteOrderBuffer     buffer(holderOf(mask.data), false);
    ByteOrderDataStream stream(buffer);
    LegacySprite        sprite;
    sprite.readMsk(stream);
    EXPECT_EQ(sprite.m_mask.m_width, 3);
    EXPECT_EQ(sprite.m_mask.m_height, 2);
    ASSERT_EQ(sprite.m_mask.m_draw1.size(), 48u);
    ASSERT_EQ(sprite.m_mask.m_draw2.size(), 48u);
    std::vector<int> set1, set2;
    for (int i = 0; i < 48; ++i) {
        if (sprite.m_mask.m_draw1[size_t(i)])
            set1.push_back(i);
        if (sprite.m_mask.m_draw2[size_t(i)])
            set2.push_back(i);
    }
    EXPECT_EQ(set1, (std::vector<int>{0, 7, 47}));
    EXPECT_EQ(set2, (std::vector<int>{1}));

    // Ten bytes hold both sizes, the whole first plane and two of the six bytes of the second, so
    // reading must fail inside the second plane.
    ByteOrderBuffer     shortBuffer(holderOf(mask.data.substr(0, 10)), false);
    ByteOrderDataStream shortStream(shortBuffer);
    EXPECT_THROW(sprite.readMsk(shortStream), std::runtime_error);
}

TEST(SpriteBinary, SizesFromTheFileAreCheckedFirst)
{
    const std::string good    = handMadeDef();
    // Copies the good file and overwrites one word, low byte first, so each case differs from a
    // readable file in a single value.
    auto              patched = [&good](size_t at, uint32_t value) {
        std::string bytes = good;
        for (int k = 0; k < 4; ++k)
            bytes[at + size_t(k)] = static_cast<char>((value >> (8 * k)) & 0xff);
        return bytes;
    };
    // The group count is the last word of the file header, the frame count is the second word of
    // the first group's header at 784, and the first block starts at 784 + 2 x 50 = 884.
    const size_t groupCount = 12, frameCount = 784 + 4, firstBlock = 784 + 2 * (16 + 2 * 17);
    struct Case {
        std::string bytes;
        std::string message;
    };
    // Offsets into the first block pick its fields: + 0 is the data size, + 4 the codec, + 16 the
    // picture width and + 20 its height. Fifty rows would need 50 x 2 = 100 bytes of row table,
    // but the RLE2 block has 11. The cut at 700 falls inside the palette.
    const Case cases[] = {
        {patched(groupCount, 0xffffffff), "Got size that exceedes remaining buffer!"},
        {patched(frameCount, 0x10000000), "Got size that exceedes remaining buffer!"},
        {patched(firstBlock, 0x7fffffff), "Frame data of 2147483647 bytes exceeds the"},
        {patched(firstBlock + 4, 9), "Unknown RLE variant:9"},
        {patched(firstBlock + 16, 0x40000), "Bitmap size 262144x2 exceeds the limit"},
        {patched(firstBlock + 20, 50), "Bitmap row table of 100 bytes exceeds the data block of 11 bytes"},
        {good.substr(0, 700), "EOF read buffer reached"},
    };
    for (const Case& c : cases)
        EXPECT_NE(errorOf([&] { readSprite("a.def", c.bytes); }).find(c.message), std::string::npos) << c.message;

    Bytes def32;
    // The word at offset 40 claims 0x7fffffff entries while only four bytes follow it, so it has
    // to be refused before room is made for them.
    def32.text("D32F").zeros(36).u32(0x7fffffff).u32(4);
    EXPECT_EQ(errorOf([&] { readSprite("a.def", def32.data); }), "Got size that exceedes remaining buffer!");
    // Setting the format by hand skips detection, which would have called these bytes a DEF, and
    // so reaches the signature check in readBinary itself.
    LegacySprite forced;
    forced.m_format = LegacySprite::BinaryFormat::DEF32;
    ByteOrderBuffer     buffer(holderOf(good), false);
    ByteOrderDataStream stream(buffer);
    EXPECT_EQ(errorOf([&] { forced.readBinary(stream); }), "DEF32 signature is not found");
}

TEST(SpriteBinary, BitmapsWithoutWidth)
{
    for (auto compression : {Bitmap::Compression::RLE1, Bitmap::Compression::RLE2, Bitmap::Compression::RLE3}) {
        Bitmap bitmap;
        bitmap.m_compression = bitmap.m_compressionOriginal = compression;
        bitmap.m_pixFormat                                  = Bitmap::PixFormat::Gray;
        bitmap.m_height                                     = 2;
        // Only the height is set, so a row table is all the data there can be; eight zero bytes
        // cover two entries of four bytes. Both rows must exist without items, and writing and
        // expanding must cope with that.
        bitmap.readBinary(holderOf(std::string(8, '\0')));
        ASSERT_EQ(bitmap.m_rleData.m_rleRows.size(), 2u);
        EXPECT_TRUE(bitmap.m_rleData.m_rleRows[1].m_items.empty());
        ByteArrayHolder out;
        bitmap.writeBinary(out);
        EXPECT_EQ(expanded(bitmap), std::vector<PixelRow>(2));
    }
}

TEST(SpriteBinary, WriterRefusesWhatCannotBeReadBack)
{
    LegacySprite sprite                       = generatedDef(Bitmap::Compression::RLE3);
    // The refusals checked here come from the writer alone: each sprite starts out writable and
    // then gets one value that the file format cannot hold.
    sprite.m_palette.m_table[3].m_alphaOrGray = 0;
    EXPECT_EQ(errorOf([&] { writeSprite(sprite); }), "While writing palette to binary, alpha must be trivial (255)");

    LegacySprite items                                   = generatedDef(Bitmap::Compression::RLE2);
    // Put in after compressRle has run, so only the writer's own check stands between this item
    // and the file.
    items.m_bitmaps[0].m_rleData.m_rleRows[0].m_items[0] = RleItem{false, true, {}, {7, 3}};
    EXPECT_NE(errorOf([&] { writeSprite(items); }).find("RLE item does not fit its header"), std::string::npos);

    LegacySprite invalid               = generatedDef(Bitmap::Compression::RLE1);
    invalid.m_bitmaps[1].m_compression = Bitmap::Compression::Invalid;
    EXPECT_EQ(errorOf([&] { writeSprite(invalid); }), "Need to specify bitmap Compression and PixFormat");
}

// Writes the seed inputs of the sprite fuzz targets into $ZR_FUZZ_SEED_DIR.
TEST(SpriteBinary, DISABLED_WriteFuzzSeeds)
{
    // The test is disabled by its name and runs only on request; without the variable it stops
    // here, before any folder is made.
    const char* root = std::getenv("ZR_FUZZ_SEED_DIR");
    ASSERT_NE(root, nullptr);
    const std::filesystem::path binaryDir      = std::filesystem::path(root) / "SpriteBinaryFuzz";
    const std::filesystem::path descriptionDir = std::filesystem::path(root) / "SpriteDescriptionFuzz";
    std::filesystem::create_directories(binaryDir);
    std::filesystem::create_directories(descriptionDir);
    // A leading byte tells which kind of file follows: 0 for DEF, 1 for DEF32, 2 for the PCX forms
    // and 3 for a mask. It is the number itself and not a digit.
    auto seed = [&](const std::string& name, char kind, const std::string& bytes) {
        Kestrum::writeFileFromBuffer(binaryDir / ("seed_" + name), std::string(1, kind) + bytes);
    };
    seed("def_odd", 0, handMadeDef());
    seed("def_none", 0, writeSprite(generatedDef(Bitmap::Compression::None)));
    seed("def_rle1", 0, writeSprite(generatedDef(Bitmap::Compression::RLE1)));
    seed("def_rle2", 0, writeSprite(generatedDef(Bitmap::Compression::RLE2)));
    seed("def_rle3", 0, writeSprite(generatedDef(Bitmap::Compression::RLE3)));
    seed("def_laid_out", 0, laidOutDef({"", {2, 0, 2, 1, 0}, {1, 2, 0}, {2, 0}, true}));
    seed("def_unreferenced", 0, laidOutDef({"", {0, 1, 2}, {2, 0, 1}, {0, 1}}));

    LegacySprite def32 = generatedDef(Bitmap::Compression::None);
    def32.m_format     = LegacySprite::BinaryFormat::DEF32;
    // A DEF32 file must have exactly one frame group, or the writer refuses it.
    def32.m_groups.resize(1);
    for (Bitmap& bitmap : def32.m_bitmaps) {
        bitmap.m_pixFormat       = Bitmap::PixFormat::BGRA;
        bitmap.m_inverseRowOrder = true;
        // DEF32 stores colours, so each index from the generated pattern becomes the first channel
        // of a half-transparent pixel and the runs and noise stay visible.
        for (PixelRow& row : bitmap.m_rows)
            for (Pixel& pixel : row)
                pixel = Pixel{pixel.m_alphaOrGray, 3, 200, 128};
    }
    seed("def32", 1, writeSprite(def32));

    Bytes palette;
    for (int i = 0; i < 256; ++i)
        palette.u8(static_cast<uint8_t>(i)).u8(7).u8(static_cast<uint8_t>(255 - i));
    // The pixel bytes avoid zero because text() builds its string from a literal, which would end
    // at the first zero byte.
    seed("pcx8", 2, Bytes().u32(6).u32(3).u32(2).text("\x01\x02\x03\x04\x05\x06").text(palette.data).data);
    seed("pcx24", 2, Bytes().u32(6).u32(2).u32(1).text("\x01\x02\x03\x04\x05\x06").data);
    // The low byte is written first, so these two words give the pixel bytes 1 to 8 in order.
    seed("p32f", 2, Bytes().text("P32F").u32(0).u32(32).zeros(12).u32(1).u32(2).zeros(8).u32(0x04030201).u32(0x08070605).data);
    seed("msk", 3, Bytes().u8(3).u8(2).u8(0x81).zeros(4).u8(0x80).u8(0x02).zeros(5).data);

    TempDir      dir;
    LegacySprite images = readSprite("odd.def", handMadeDef());
    images.setEmbeddedBitmapData(false, true);
    images.saveGuiSprite(dir / "odd.zrsprite.json",
        Kestrum::readJsonFromBuffer(R"({"battle_unit": {"speed": [100, 50, 200]}, "pad": {"right": 2}})"));
    Kestrum::writeFileFromBuffer(descriptionDir / "seed_saved.json", Kestrum::readFileIntoBuffer(dir / "odd.zrsprite.json"));
    // A description with values of unusual type or range: sizes given in part, 300 and 257 that do
    // not fit a byte, true as a group number, the key 2 twice, a negative key, and a number in the
    // place of the frame list.
    Kestrum::writeFileFromBuffer(descriptionDir / "seed_lenient.json",
        R"({"boundarySize": {"w": 4}, "mask": {"width": 300, "draw1": [1, 0, 257]},
                                     "groups": [{"key": 2, "value": {"groupId": true, "params": {"actionPoint": {"x": 2.5}},
                                     "frames": [{"hasBitmap": 0}, {"bitmapSize": {"w": 1, "h": 1}}]}},
                                     {"key": 2, "value": {}}, {"key": -1, "value": {"frames": 5}}]})");
}
