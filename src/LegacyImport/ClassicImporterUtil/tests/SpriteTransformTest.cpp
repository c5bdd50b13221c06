/*
 * Tests what happens to a LegacySprite on its way to a saved description: filling it from bitmaps,
 * merging them into one sheet, writing and reading PNG files, and the post-processing keys given
 * as JSON. The post-processing cases push a sprite through saveAndLoad and check what was written.
 * Sprites from framesSprite give each frame a tone by its running index, so a single pixel tells
 * which source frame landed where.
 */
#include "LegacySprite.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "Sprite.hpp"
#include "SpriteTestUtils.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Testing;
using Kestrum::PropertyTree;

namespace {

PropertyTree json(const char* text)
{
    return Kestrum::readJsonFromBuffer(text);
}

// The tones differ for k from 0 to 127 and then repeat. The mask wraps the green part once it
// falls below 0: tone(1) is (10, 245, 3), while tone(26) is (4, 251, 3).
QColor tone(int k)
{
    return QColor((10 * k) % 256, (255 - 10 * k) & 255, 3, 255);
}

// Groups of the given frame counts, every frame its own w x h bitmap of one tone.
LegacySprite framesSprite(const std::vector<int>& counts, int w, int h)
{
    LegacySprite sprite;
    sprite.m_embeddedBitmapData = false;
    sprite.m_boundaryWidth      = 50;
    sprite.m_boundaryHeight     = 60;
    // The index runs on across groups, so it numbers bitmaps and headers alike: counts {2, 3} give
    // group 1 the indexes 2, 3 and 4.
    uint64_t index              = 0;
    for (size_t g = 0; g < counts.size(); ++g) {
        LegacySprite::Group group;
        group.m_groupId = static_cast<int32_t>(g);
        for (int f = 0; f < counts[g]; ++f) {
            LegacySprite::Frame frame;
            frame.m_hasBitmap      = true;
            frame.m_bitmapIndex    = index;
            frame.m_headerIndex    = index;
            frame.m_bitmapWidth    = w;
            frame.m_bitmapHeight   = h;
            frame.m_boundaryWidth  = 50;
            frame.m_boundaryHeight = 60;
            frame.m_paddingLeft    = 1;
            frame.m_paddingTop     = 2;
            sprite.m_bitmaps.push_back(solidBitmap(w, h, tone(static_cast<int>(index))));
            group.m_frames.push_back(frame);
            ++index;
        }
        sprite.m_groups.push_back(group);
    }
    return sprite;
}

// Takes the sprite by non-const reference because saving changes it; FixColorsAndFlip checks the
// sprite afterwards. The postProcess text must be valid JSON, and the result is read back from the
// file just written.
Gui::Sprite saveAndLoad(LegacySprite& sprite, const TempDir& dir, const char* postProcess)
{
    sprite.saveGuiSprite(dir / "out" / "unit.zrsprite.json", json(postProcess));
    Gui::Sprite loaded;
    loaded.load(dir / "out" / "unit.zrsprite.json");
    return loaded;
}

}

TEST(SpriteTransform, SingleAndListOfBitmaps)
{
    LegacySprite single;
    single.setSingleBitmap(solidBitmap(7, 3, Qt::red));
    EXPECT_FALSE(single.m_embeddedBitmapData);
    EXPECT_EQ(single.m_boundaryWidth, 7);
    ASSERT_EQ(single.m_groups.size(), 1u);
    const auto& frame = single.m_groups[0].m_frames.at(0);
    EXPECT_TRUE(frame.m_hasBitmap);
    EXPECT_EQ(frame.m_bitmapHeight, 3);
    EXPECT_EQ(frame.m_boundaryWidth, 7);

    // The middle bitmap has another size on purpose: its frame must still report width 4, taken
    // from the first bitmap.
    std::vector<Bitmap> bitmaps{solidBitmap(4, 5, Qt::red), solidBitmap(2, 2, Qt::blue), solidBitmap(4, 5, Qt::green)};
    LegacySprite        one;
    one.setBitmaps(bitmaps, true);
    ASSERT_EQ(one.m_groups.size(), 1u);
    ASSERT_EQ(one.m_groups[0].m_frames.size(), 3u);
    EXPECT_EQ(one.m_groups[0].m_frames[1].m_bitmapWidth, 4); // the first bitmap's size for all
    EXPECT_EQ(one.m_groups[0].m_frames[2].m_bitmapIndex, 2u);

    // Starts with one group of four frames, so the test also shows that setBitmaps replaces old
    // groups. With false, each bitmap gets a group of its own, numbered from 0.
    LegacySprite many;
    many.m_groups.resize(1);
    many.m_groups[0].m_frames.resize(4);
    many.setBitmaps(bitmaps, false);
    ASSERT_EQ(many.m_groups.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(many.m_groups[k].m_groupId, static_cast<int32_t>(k));
        ASSERT_EQ(many.m_groups[k].m_frames.size(), 1u);
        EXPECT_EQ(many.m_groups[k].m_frames[0].m_bitmapIndex, k);
    }
}

TEST(SpriteTransform, MergeLaysOutOneRowPerGroup)
{
    LegacySprite sprite = framesSprite({2, 3}, 10, 20);
    sprite.mergeBitmaps();
    ASSERT_EQ(sprite.m_bitmaps.size(), 1u);
    // The longest group has 3 frames of width 10 and there are 2 groups of height 20, which makes
    // 30 x 40.
    EXPECT_EQ(sprite.m_bitmaps[0].m_pixmap->size(), QSize(30, 40));
    EXPECT_EQ(sprite.m_bitmaps[0].m_width, 30u);
    std::vector<std::pair<int, int>> offsets;
    for (const auto& group : sprite.m_groups)
        for (const auto& frame : group.m_frames) {
            offsets.emplace_back(frame.m_bitmapOffsetX, frame.m_bitmapOffsetY);
            EXPECT_EQ(frame.m_bitmapIndex, 0u);
        }
    EXPECT_EQ(offsets, (std::vector<std::pair<int, int>>{{0, 0}, {10, 0}, {0, 20}, {10, 20}, {20, 20}}));
    const QImage sheet = rgba(*sprite.m_bitmaps[0].m_pixmap);
    // Pixel (15, 5) lies in the second cell of row 0, which is bitmap 1. Pixel (25, 39) lies in
    // the third cell of row 1, which is bitmap 2 + 2 = 4. Pixel (25, 5) is past the two frames of
    // group 0 and stays transparent.
    EXPECT_EQ(sheet.pixelColor(15, 5), tone(1));
    EXPECT_EQ(sheet.pixelColor(25, 39), tone(4));
    EXPECT_EQ(sheet.pixelColor(25, 5), QColor(0, 0, 0, 0));

    // Here m_embeddedBitmapData keeps its default, while framesSprite sets it to false; merging
    // must refuse such a sprite.
    LegacySprite embedded;
    EXPECT_THROW(embedded.mergeBitmaps(), std::runtime_error);
}

TEST(SpriteTransform, PngFilesBesideTheDescription)
{
    TempDir      dir;
    LegacySprite three = framesSprite({3}, 2, 2);
    // Several bitmaps go into a folder named after the description, with numbered files inside.
    three.savePngFiles(dir / "a" / "b" / "s.json");
    for (const char* name : {"s_000.png", "s_001.png", "s_002.png"})
        EXPECT_TRUE(std::filesystem::exists(dir / "a" / "b" / "s" / name)) << name;

    // A lone bitmap becomes one file beside the description, without folder or number. Both
    // endings of s.sprite.json are dropped, which leaves s.png.
    LegacySprite one = framesSprite({1}, 2, 2);
    one.savePngFiles(dir / "a" / "b" / "s.sprite.json");
    EXPECT_TRUE(std::filesystem::exists(dir / "a" / "b" / "s.png"));

    // The pixmaps are dropped but the sizes stay, so the pixels checked below can come only from
    // the files written by the first sprite.
    LegacySprite back = framesSprite({3}, 2, 2);
    for (Bitmap& bitmap : back.m_bitmaps)
        bitmap.m_pixmap.reset();
    back.loadPngFiles(dir / "a" / "b" / "s.json");
    EXPECT_EQ(rgba(*back.m_bitmaps[2].m_pixmap).pixelColor(1, 1), tone(2));

    // The file is 2 pixels wide, so a bitmap that claims 3 must make the load fail.
    back.m_bitmaps[0].m_width = 3;
    EXPECT_THROW(back.loadPngFiles(dir / "a" / "b" / "s.json"), std::runtime_error);
    // The number is padded to at least three digits and longer ones are kept whole; index -1 means
    // no suffix.
    EXPECT_EQ(indexSuffix(12), "_012");
    EXPECT_EQ(indexSuffix(1234), "_1234");
    EXPECT_EQ(pngFileName("s", -1), "s.png");
}

TEST(SpriteTransform, GuiSpriteWithDuplicatesPadAndMask)
{
    TempDir             dir;
    LegacySprite        sprite = framesSprite({2, 1}, 10, 20);
    // The three real frames have header indexes 0 to 2, so this one takes 3. It refers to header
    // 1, the second frame of group 0, and sets no size of its own.
    LegacySprite::Frame duplicate;
    duplicate.m_isDuplicate    = true;
    duplicate.m_dupHeaderIndex = 1;
    duplicate.m_headerIndex    = 3;
    sprite.m_groups[1].m_frames.push_back(duplicate);
    sprite.m_mask.m_width = 3;
    sprite.m_mask.m_draw1 = {1, 0, 1};

    Gui::Sprite loaded = saveAndLoad(sprite, dir, R"({"pad": {"right": 4}, "skip": 1})");
    // The right pad of 4 widens the boundary from 50 to 54 and leaves the height at 60.
    EXPECT_EQ(loaded.m_boundarySize, QSize(54, 60));
    EXPECT_EQ(loaded.m_bitmap.size(), QSize(20, 40)); // the duplicate is not drawn again
    EXPECT_EQ(loaded.m_mask.m_draw1, (std::vector<uint8_t>{1, 0, 1}));
    const auto& frames = loaded.m_groups.at(1).m_frames;
    ASSERT_EQ(frames.size(), 2u);
    // The duplicate takes its place on the sheet, its bitmap size and its boundary from the frame
    // it refers to.
    EXPECT_EQ(frames[1].m_bitmapOffset, loaded.m_groups.at(0).m_frames[1].m_bitmapOffset);
    EXPECT_EQ(frames[1].m_bitmapSize, QSize(10, 20));
    EXPECT_EQ(frames[1].m_boundarySize, QSize(54, 60));
    EXPECT_EQ(frames[0].m_padding, QPoint(1, 2));

    auto sequence = loaded.getFramesForGroup(1);
    // Reading the pixels through the group must also give the tone of bitmap 1, the referred
    // frame.
    EXPECT_EQ(rgba(sequence->m_frames[1].m_pixmap).pixelColor(0, 0), tone(1));

    LegacySprite embedded;
    EXPECT_THROW(embedded.saveGuiSprite(dir / "e.zrsprite.json", PropertyTree()), std::runtime_error);
}

TEST(SpriteTransform, BattleUnitTiming)
{
    TempDir      dir;
    // Sixteen groups, numbered 0 to 15. Groups 1, 2 and 7 have eight frames, which shows where the
    // duration grows with the frame count.
    LegacySprite sprite = framesSprite({1, 8, 8, 1, 1, 1, 1, 8, 1, 1, 1, 1, 1, 1, 1, 1}, 2, 2);
    Gui::Sprite  loaded = saveAndLoad(sprite, dir, R"({"battle_unit": {"speed": [100, 50, 200],
        "actionPoints": [1, 2, 3, 4, 0, 0], "wide": true}})");
    EXPECT_EQ(loaded.m_groups.at(0).m_params.m_animationCycleDuration, 500);
    // With eight frames, the cycles of 1600, 400 and 800 for groups 1, 2 and 7 come to 200, 50 and
    // 100 per frame.
    EXPECT_EQ(loaded.m_groups.at(1).m_params.m_animationCycleDuration, 1600);
    EXPECT_EQ(loaded.m_groups.at(2).m_params.m_animationCycleDuration, 400);
    EXPECT_EQ(loaded.m_groups.at(7).m_params.m_animationCycleDuration, 800);
    EXPECT_EQ(loaded.m_groups.at(3).m_params.m_animationCycleDuration, 400);
    EXPECT_EQ(loaded.m_groups.at(12).m_params.m_animationCycleDuration, 500);
    // The first two action point numbers go to group 14 and the next two to group 15. Group 13
    // gets no special frame and keeps -1.
    EXPECT_EQ(loaded.m_groups.at(14).m_params.m_actionPoint, QPoint(1, 2));
    EXPECT_EQ(loaded.m_groups.at(14).m_params.m_specialFrameIndex, 4);
    EXPECT_EQ(loaded.m_groups.at(15).m_params.m_actionPoint, QPoint(3, 4));
    EXPECT_EQ(loaded.m_groups.at(13).m_params.m_specialFrameIndex, -1);
    // The padding was (1, 2), so the shift for a wide unit is 6 to the right and 10 up.
    EXPECT_EQ(loaded.m_groups.at(0).m_frames[0].m_padding, QPoint(7, -8));

    Gui::Sprite::Group group;
    group.m_frames.resize(1);
    // The call works on a bare group as well. One frame at speed 100 gives 100, and without the
    // wide key the horizontal shift is 30 instead of 6.
    applyBattleUnitParams(1, group, json(R"({"speed": [100]})")); // short lists: unscaled
    EXPECT_EQ(group.m_params.m_animationCycleDuration, 100);
    EXPECT_EQ(group.m_frames[0].m_padding, QPoint(30, -10));
}

TEST(SpriteTransform, FixColorsAndFlip)
{
    TempDir      dir;
    LegacySprite sprite;
    // The top row is cyan with alpha 255 on the left and 254 on the right, and the bottom row is
    // magenta. The near miss in alpha shows that a colour is replaced on an exact match only.
    sprite.setSingleBitmap(
        imageBitmap(2, 2, [](int x, int y) { return y == 0 ? QColor(0, 255, 255, x ? 254 : 255) : QColor(255, 0, 255, 255); }));
    Gui::Sprite  loaded = saveAndLoad(sprite, dir, R"({"fix_colors": {"tr": "#00ffff", "shadow": "#ff00ff"},
        "flip_vertical": true})");
    const QImage sheet  = rgba(loaded.m_bitmap);
    EXPECT_EQ(sheet.pixelColor(0, 0), QColor(0, 0, 0, 128)); // flipped: the magenta row is on top
    EXPECT_EQ(sheet.pixelColor(0, 1), QColor(0, 0, 0, 0));
    EXPECT_EQ(sheet.pixelColor(1, 1), QColor(0, 255, 255, 254));
    // The colour fix reaches the source bitmap too, whereas the flip shows up just in the saved
    // sheet, so the cleared pixel is still at the top here.
    EXPECT_EQ(rgba(*sprite.m_bitmaps[0].m_pixmap).pixelColor(0, 0), QColor(0, 0, 0, 0)); // fixed, not flipped

    LegacySprite bad;
    bad.setSingleBitmap(solidBitmap(1, 1, Qt::red));
    // A colour name that can't be read must stop the save with an exception.
    EXPECT_THROW(bad.saveGuiSprite(dir / "b.zrsprite.json", json(R"({"fix_colors": {"tr": "nocolour"}})")), std::runtime_error);
}

TEST(SpriteTransform, UnpackWritesSingleFrames)
{
    TempDir      dir;
    LegacySprite sprite                        = framesSprite({4}, 3, 3);
    // Frame 3 lies inside the unpacked range but has no bitmap, so no file may appear for it.
    sprite.m_groups[0].m_frames[3].m_hasBitmap = false;
    saveAndLoad(sprite, dir, R"({"unpack": [{"template": "adag%1", "subdir": "single", "idOffset": 5,
        "startFrame": 2, "endFrame": 3}]})");
    // Numbering starts at idOffset for startFrame: frame 2 becomes 5 and frame 3 would become 6.
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "single" / "adag5.zrsprite.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "single" / "adag6.zrsprite.json")); // no bitmap
    Gui::Sprite single;
    single.load(dir / "out" / "single" / "adag5.zrsprite.json");
    EXPECT_EQ(single.m_boundarySize, QSize(50, 60));
    EXPECT_EQ(single.m_groups.at(0).m_frames.at(0).m_padding, QPoint(1, 2));
    // The single sprite keeps the boundary and padding of its source frame, and tone(2) proves
    // that frame 2 was taken.
    EXPECT_EQ(rgba(single.m_bitmap).pixelColor(0, 0), tone(2));

    // These lead out of the output folder through a parent step in subdir, a parent step in the
    // template, and an absolute subdir. Each must throw, and the check after the loop shows that
    // the first one created no folder.
    for (const char* unsafe : {R"({"unpack": [{"template": "x%1", "subdir": "../up", "endFrame": 0}]})",
             R"({"unpack": [{"template": "../x%1", "endFrame": 0}]})",
             R"({"unpack": [{"template": "x", "subdir": "/abs", "endFrame": 0}]})"}) {
        LegacySprite again = framesSprite({1}, 3, 3);
        EXPECT_THROW(again.saveGuiSprite(dir / "out" / "u.zrsprite.json", json(unsafe)), std::runtime_error) << unsafe;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "up"));
}

TEST(SpriteTransform, TransposeAndAnimatedPalette)
{
    TempDir      dir;
    LegacySprite plain  = framesSprite({3, 1}, 2, 2);
    // The null value still transposes, so the presence of the key is what counts. Groups of 3 and
    // 1 frames become three groups, one for each frame position.
    Gui::Sprite  loaded = saveAndLoad(plain, dir, R"({"transpose": null})");
    EXPECT_EQ(loaded.getGroupsIds(), (QList<int>{0, 1, 2}));

    LegacySprite sprite;
    sprite.m_format  = LegacySprite::BinaryFormat::DEF;
    sprite.m_defType = LegacySprite::DefType::Cursor;
    // Entry i has red value i, so the red part of a drawn pixel reads back as a palette index.
    for (int i = 0; i < 256; ++i)
        sprite.m_palette.m_table.push_back(Pixel{static_cast<uint8_t>(i), 0, 0, 255});
    sprite.m_bitmaps.push_back(indexedBitmap({{10, 11, 12}}, Bitmap::Compression::RLE3));
    // Packs the rows before saving, so the save has to start from compressed data and not from
    // ready pixel rows.
    sprite.m_bitmaps[0].compressRle();
    LegacySprite::Frame frame;
    frame.m_hasBitmap    = true;
    frame.m_bitmapWidth  = 3;
    frame.m_bitmapHeight = 1;
    sprite.m_groups      = {{0, 0, 0, {frame}}};
    loaded               = saveAndLoad(sprite, dir, R"({"transpose": 1, "animatePalette": {"count": 3,
        "shifts": [{"from": 10, "len": 3}]}})");
    // One source frame and a count of 3 must end as a single group with three frames.
    ASSERT_EQ(loaded.m_groups.at(0).m_frames.size(), 3u);
    auto         sequence = loaded.getFramesForGroup(0);
    const QImage third    = rgba(sequence->m_frames[2].m_pixmap);
    // two shifts up: index 10 now shows the colour of 11
    EXPECT_EQ(third.pixelColor(0, 0), QColor(11, 0, 0, 255));
    // One shift moves a colour to the next index and wraps the last of 10 to 12 round to 10. After
    // two shifts the indexes 10, 11 and 12 show the colours 11, 12 and 10.
    EXPECT_EQ(third.pixelColor(1, 0), QColor(12, 0, 0, 255));
    EXPECT_EQ(rgba(sequence->m_frames[0].m_pixmap).pixelColor(0, 0), QColor(10, 0, 0, 255));

    // The palette has entries 0 and 1, but the range reaches index 2, so shifting must throw.
    Palette small{{{}, {}}};
    EXPECT_THROW(shiftPalette({{1, 2}}, small), std::runtime_error);
}
