/*
 * Checks a sprite's JSON form, the colours given to its first eight palette indices, and the
 * change between indexed rows and images. The transform tests build a sprite in memory, switch it
 * with setEmbeddedBitmapData and inspect the pixels, indices and palette that result. Indices 0 to
 * 7 keep their meaning through that change, while ordinary colours are numbered anew from 8 by how
 * often they are used. The expected numbers below all rest on this.
 */
#include "LegacySprite.hpp"

#include "JsonUtils.hpp"
#include "SpriteTestUtils.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Testing;
using Kestrum::PropertyTree;
using DefType = LegacySprite::DefType;

namespace {

PropertyTree json(const char* text)
{
    return Kestrum::readJsonFromBuffer(text);
}

// Puts key colours at indices 0, 1, 2, 4 and 7. Indices 3, 5 and 6 keep a plain colour, so tests
// can see that an index is not overridden by its position alone.
Palette keyPalette()
{
    Palette palette;
    for (int i = 0; i < 256; ++i)
        palette.m_table.push_back(Pixel{static_cast<uint8_t>(i), 100, 0, 255});
    palette.m_table[0] = {0, 255, 255, 255};
    palette.m_table[1] = {255, 150, 255, 255};
    palette.m_table[2] = {255, 100, 255, 255};
    palette.m_table[4] = {255, 0, 255, 255};
    palette.m_table[7] = {0, 255, 0, 255};
    return palette;
}

}

TEST(LegacySpriteJson, DefaultsAndStoredForm)
{
    // Fields at their default are left out; only the containers are written even when empty.
    EXPECT_EQ(spriteJson(LegacySprite()), json(R"({"bitmaps": [], "groups": [], "mask": {}, "palette": {}})"));

    LegacySprite sprite;
    sprite.m_format             = LegacySprite::BinaryFormat::DEF;
    // A type value without a name is written as an empty string.
    sprite.m_defType            = static_cast<DefType>(0x4a);
    sprite.m_embeddedBitmapData = false;
    sprite.m_palette.m_table    = {{0, 255, 255, 255}};
    sprite.m_tralilingData      = {"A", ""};
    sprite.m_mask.m_width       = 2;
    sprite.m_mask.m_draw2       = {1, 0};
    LegacySprite::Frame frame;
    frame.m_bitmapFilename    = "ABC";
    frame.m_bitmapFilenamePad = {0, 0, 120};
    frame.m_hasBitmap         = true;
    frame.m_headerIndex       = 3;
    // The zero between 5 and 7 is a default, so the expected JSON has no key for it.
    sprite.m_groups           = {{5, 0, 7, {frame}}};
    sprite.m_bitmaps.push_back(indexedBitmap({{1}}, Bitmap::Compression::RLE2));

    const PropertyTree tree = spriteJson(sprite);
    EXPECT_EQ(tree, json(R"({"format": "DEF", "defType": "", "embeddedBitmapData": false, "tralilingData": ["A", ""],
        "palette": {"table": ["00ffffff"]}, "mask": {"width": 2, "draw2": [1, 0]},
        "groups": [{"groupId": 5, "unk2": 7, "frames": [{"bitmapFilename": "ABC", "bitmapFilenamePad": [0, 0, 120],
            "hasBitmap": true, "headerIndex": 3}]}],
        "bitmaps": [{"compression": "None", "compressionOriginal": "RLE2", "pixFormat": "Gray", "width": 1, "height": 1,
            "rows": [["00000001"]], "rleData": {"rleRows": []}}]})"));

    LegacySprite back;
    back.fromJson(tree);
    // The empty string cannot bring the number back, so the type is restored by hand before the
    // two trees are compared.
    EXPECT_EQ(back.m_defType, DefType::Invalid);
    back.m_defType = sprite.m_defType;
    EXPECT_EQ(spriteJson(back), tree);

    // Reading into a filled sprite: absent keys leave fields as they were, so both bitmaps stay.
    // The format name is case-sensitive, and a "groups" that is no list is passed over. Only a top
    // level that is no map throws.
    LegacySprite kept;
    kept.m_bitmaps.resize(2);
    kept.fromJson(json(R"({"format": "def", "groups": 3})"));
    EXPECT_EQ(kept.m_format, LegacySprite::BinaryFormat::Invalid);
    EXPECT_EQ(kept.m_bitmaps.size(), 2u);
    EXPECT_TRUE(kept.m_embeddedBitmapData);
    EXPECT_THROW(kept.fromJson(json("[]")), std::runtime_error);
}

TEST(LegacySpriteColors, OverridesFollowTheTypeAndThePalette)
{
    const Palette palette = keyPalette();
    // For a cursor, index 0 alone becomes transparent; the other seven keep their palette colour.
    const auto    cursor  = specialColorOverrides(palette, DefType::Cursor);
    ASSERT_EQ(cursor.size(), 8u);
    EXPECT_EQ(cursor[0], (Pixel{0, 0, 0, 0}));
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ(cursor[i], palette.m_table[i]);

    const auto sprite = specialColorOverrides(palette, DefType::Sprite);
    EXPECT_EQ(sprite[2], (Pixel{0, 0, 0, 80}));
    EXPECT_EQ(sprite[3], palette.m_table[3]); // key colour not in the palette
    EXPECT_EQ(sprite[4], (Pixel{0, 0, 0, 128}));
    EXPECT_EQ(sprite[7], (Pixel{0, 0, 0, 65}));

    // An override needs the key colour as well as the index: with another colour at index 2, that
    // colour is kept.
    Palette other    = palette;
    other.m_table[2] = {1, 2, 3, 255};
    EXPECT_EQ(specialColorOverrides(other, DefType::Sprite)[2], (Pixel{1, 2, 3, 255}));

    // With a palette of one entry the result still has eight, the missing ones being default
    // pixels. Index 0 is made transparent here although its colour is no key colour.
    Palette    shortPalette{{{9, 9, 9, 255}}};
    const auto padded = specialColorOverrides(shortPalette, DefType::Cursor);
    EXPECT_EQ(padded, (PaletteOverride{{0, 0, 0, 0}, {}, {}, {}, {}, {}, {}, {}}));
}

TEST(LegacySpriteTransform, SpecialIndicesSurviveTheImageForm)
{
    LegacySprite sprite;
    sprite.m_format              = LegacySprite::BinaryFormat::DEF;
    sprite.m_defType             = DefType::Sprite;
    sprite.m_palette             = keyPalette();
    // Index 20 now has the same colour as special index 7, so the two can be told apart only if
    // index 7 is drawn differently in the image.
    sprite.m_palette.m_table[20] = sprite.m_palette.m_table[7];
    sprite.m_bitmaps.push_back(indexedBitmap({{0, 1, 4, 7, 20, 20, 30, 2}}, Bitmap::Compression::RLE3));
    sprite.m_bitmaps[0].compressRle();

    sprite.setEmbeddedBitmapData(false, true);
    EXPECT_FALSE(sprite.m_embeddedBitmapData);
    const QImage image = rgba(*sprite.m_bitmaps[0].m_pixmap);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(0, 0, 0, 64));
    // Index 20 stays opaque green, whereas index 7 takes its override of black with alpha 65. That
    // difference lets the way back separate them.
    EXPECT_EQ(image.pixelColor(4, 0), QColor(0, 255, 0, 255));

    sprite.setEmbeddedBitmapData(true, true);
    const Bitmap& bitmap = sprite.m_bitmaps[0];
    EXPECT_EQ(bitmap.m_compression, Bitmap::Compression::RLE3);
    // Unpacked in a copy, so the sprite keeps its compressed form for the comparison at the end.
    Bitmap rows = bitmap;
    rows.uncompressRle();
    std::vector<int> indices;
    for (const Pixel& p : rows.m_rows[0])
        indices.push_back(p.m_alphaOrGray);
    // Green occurs twice and gets 8, old index 30 occurs once and gets 9, and the special indices
    // 0, 1, 4, 7 and 2 return unchanged.
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 4, 7, 8, 8, 9, 2}));
    EXPECT_EQ(sprite.m_palette.m_table[8], (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(sprite.m_palette.m_table[9], (Pixel{30, 100, 0, 255}));

    LegacySprite same = sprite;
    same.setEmbeddedBitmapData(true, true); // already there: nothing happens
    EXPECT_EQ(spriteJson(same), spriteJson(sprite));
}

TEST(LegacySpriteTransform, PaletteOverflowIsLoggedAndMappedToTransparent)
{
    LegacySprite sprite;
    sprite.m_format  = LegacySprite::BinaryFormat::DEF;
    sprite.m_defType = DefType::Cursor;
    for (int i = 0; i < 256; ++i)
        sprite.m_palette.m_table.push_back(Pixel{static_cast<uint8_t>(i), 0, 0, 255});
    // 246 colours used twice, 54 once
    std::vector<QColor> colors;
    // Green is 1 or 2 here but 0 throughout the palette, so no image colour equals an old palette
    // entry. The row is 2 * 246 + 54 = 546 pixels long.
    for (int k = 0; k < 300; ++k) {
        const QColor color(k % 256, k / 256 + 1, 7, 255);
        colors.push_back(color);
        if (k < 246)
            colors.push_back(color);
    }
    sprite.m_bitmaps.push_back(imageBitmap(static_cast<int>(colors.size()), 1, [&](int x, int) { return colors[x]; }));
    sprite.m_embeddedBitmapData = false;

    LogCapture log;
    sprite.setEmbeddedBitmapData(true, true);
    EXPECT_TRUE(log.contains(
        4, "Warning: palette size (300) exceeds limit of (246), less popular colors will be set to 0 (transparent):"));
    int colourLines = 0;
    // Adds one for each line that starts with "RGBA " and reports a single use: 300 - 246 = 54
    // colours are dropped.
    for (const LogLine& line : log.lines())
        colourLines += line.text.rfind("RGBA ", 0) == 0 && line.text.find("(1 total count)") != std::string::npos;
    EXPECT_EQ(colourLines, 54);
    // The last colour, k = 299: 299 % 256 = 43 = 2b, and 299 / 256 + 1 = 2.
    EXPECT_TRUE(log.contains(4, "RGBA 2b0207ff (1 total count) "));

    const auto& row = sprite.m_bitmaps[0].m_rows.at(0);
    EXPECT_EQ(row.front().m_alphaOrGray, 8);
    EXPECT_EQ(row.back().m_alphaOrGray, 0);
    // 246 colours starting at index 8 end at 253. Index 254 is beyond them and keeps its old
    // colour.
    EXPECT_EQ(sprite.m_palette.m_table[253], (Pixel{245, 1, 7, 255}));
    EXPECT_EQ(sprite.m_palette.m_table[254], (Pixel{254, 0, 0, 255}));
}
