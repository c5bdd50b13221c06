/*
 * Checks how a Sprite is loaded from, cut by and saved to a JSON description with a PNG sheet
 * beside it. Known input comes from makeSheet, whose pixels tell their own position, and from
 * sampleSprite, which builds a sprite in memory. loadText passes JSON text through a real file in
 * a TempDir, so a sheet meant for it has to be in that folder before the call.
 * expectSameDescription compares the loaded fields but not the bitmap, which the round-trip test
 * checks separately.
 */
#include "Sprite.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "TestUtils.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zarovia::Gui;
using Zarovia::Testing::TempDir;

namespace {

// Red and green carry the column and row, and alpha falls with x, so a cut from the wrong place or
// a lost alpha channel changes the colour. Pixel (4, 0) is (40, 0, 7, 251). Both sides must stay
// at 26 or below, because 26 * 10 would pass the 255 limit of a colour channel.
QImage makeSheet(int w, int h)
{
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor(x * 10, y * 10, 7, 255 - x));
    return image;
}

// The file name is fixed, so a second call with the same folder overwrites the first description.
// The matching sheet is "s.png" in that folder. Exceptions from load pass through to the caller,
// which the failure tests rely on.
Sprite loadText(const TempDir& dir, const std::string& json)
{
    Kestrum::writeFileFromBuffer(dir / "s.zrsprite.json", json);
    Sprite sprite;
    sprite.load(dir / "s.zrsprite.json");
    return sprite;
}

Sprite sampleSprite()
{
    Sprite sprite;
    // Tests compare pixels of this pixmap exactly, alpha included, hence the request to leave the
    // format alone.
    sprite.m_bitmap       = QPixmap::fromImage(makeSheet(12, 6), Qt::NoFormatConversion);
    sprite.m_boundarySize = QSize(20, 30);
    sprite.m_mask.m_width = 3;
    sprite.m_mask.m_draw1 = {0, 1, 1};
    Sprite::Group walk;
    // The id differs from the map key 2 below, so a lookup that confuses the two is noticed.
    walk.m_groupId                         = 7;
    walk.m_params.m_animationCycleDuration = 600;
    walk.m_params.m_actionPoint            = QPoint(0, -4);
    Sprite::Frame first;
    first.m_padding       = QPoint(2, 3);
    first.m_bitmapSize    = QSize(4, 6);
    first.m_boundarySize  = QSize(20, 30);
    Sprite::Frame second  = first;
    // Only the offset differs from the first frame: this one covers columns 4 to 7 and rows 0 to 5
    // of the 12 x 6 sheet.
    second.m_bitmapOffset = QPoint(4, 0);
    Sprite::Frame empty;
    empty.m_hasBitmap  = false;
    walk.m_frames      = {first, second, empty};
    sprite.m_groups[2] = walk;
    // A group of defaults without frames, which has to survive saving and loading as well.
    sprite.m_groups[5] = Sprite::Group{};
    return sprite;
}

// An ASSERT here leaves only this helper, not the test that called it, so the test goes on after
// the failure is recorded.
void expectSameDescription(const Sprite& a, const Sprite& b)
{
    EXPECT_EQ(a.m_boundarySize, b.m_boundarySize);
    EXPECT_EQ(a.m_mask, b.m_mask);
    // With equal sizes, finding each key of a in b is enough to prove that both have the same
    // keys.
    ASSERT_EQ(a.m_groups.size(), b.m_groups.size());
    for (const auto& [key, group] : a.m_groups) {
        // Stops before at(), which would throw for a missing key and hide which comparison failed.
        ASSERT_TRUE(b.m_groups.count(key));
        const Sprite::Group& other = b.m_groups.at(key);
        EXPECT_EQ(group.m_groupId, other.m_groupId);
        EXPECT_EQ(group.m_params, other.m_params);
        EXPECT_EQ(group.m_frames, other.m_frames);
    }
}

}

TEST(Sprite, FreshSpriteHasNoGroups)
{
    Sprite sprite;
    EXPECT_EQ(sprite.getGroupsCount(), 0);
    EXPECT_TRUE(sprite.getGroupsIds().isEmpty());
    // An unknown key gives a null pointer, not an empty sequence.
    EXPECT_EQ(sprite.getFramesForGroup(0), nullptr);
}

TEST(Sprite, SequencesAreCutFromTheSheetOnceAndShared)
{
    Sprite sprite = sampleSprite();
    EXPECT_EQ(sprite.getGroupsIds(), (QList<int>{2, 5}));
    EXPECT_EQ(sprite.getFramesForGroup(7), nullptr); // the stored group id is not a key

    auto sequence = sprite.getFramesForGroup(2);
    ASSERT_NE(sequence, nullptr);
    // The same pointer comes back on the second call, so the frames are not cut again.
    EXPECT_EQ(sprite.getFramesForGroup(2), sequence);
    EXPECT_EQ(sequence->m_boundarySize, QSize(20, 30));
    EXPECT_EQ(sequence->m_params.m_animationCycleDuration, 600);
    EXPECT_EQ(sequence->m_mask.m_width, 3);
    ASSERT_EQ(sequence->m_frames.size(), 3);
    EXPECT_EQ(sequence->m_frames[1].m_pixmap.size(), QSize(4, 6));
    // The top left pixel of the second frame is sheet pixel (4, 0), which proves that the bitmap
    // offset was applied.
    EXPECT_EQ(sequence->m_frames[1].m_pixmap.toImage().pixelColor(0, 0), makeSheet(12, 6).pixelColor(4, 0));
    EXPECT_EQ(sequence->m_frames[1].m_padding, QPoint(2, 3));
    // A frame without a bitmap keeps its place in the list with a null pixmap, so frame indexes do
    // not shift.
    EXPECT_TRUE(sequence->m_frames[2].m_pixmap.isNull());

    Sprite copy = sprite; // copies share the built sequences
    EXPECT_EQ(copy.getFramesForGroup(2), sequence);
}

TEST(Sprite, FrameRulesOfTheDescription)
{
    TempDir dir;
    // The sheet name is the description name with ".zrsprite.json" replaced by ".png". It has to
    // be written before loadText, which loads the sprite at once.
    makeSheet(12, 6).save(QString::fromStdString((dir / "s.png").string()));
    Sprite sprite   = loadText(dir, R"({"boundarySize": {"w": 40, "h": 50}, "groups": [{"key": 1, "value": {"frames": [
        {},
        {"hasBitmap": false, "padding": {"x": 5, "y": 5}},
        {"bitmapSize": {"w": 3, "h": 2}, "bitmapOffset": {"x": 10, "y": 5}, "boundarySize": {"w": 1, "h": 1}}
    ]}}]})");
    auto   sequence = sprite.getFramesForGroup(1);
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->m_frames.size(), 3);
    EXPECT_EQ(sequence->m_frames[0].m_pixmap.size(), QSize(12, 6)); // no size: the whole sheet
    EXPECT_TRUE(sequence->m_frames[1].m_pixmap.isNull());
    // The padding of 5, 5 in the description is dropped for a frame that has no bitmap.
    EXPECT_EQ(sequence->m_frames[1].m_padding, QPoint(0, 0));
    // The frame asks for 3 x 2 pixels at (10, 5), but the sheet ends at column 11 and row 5, which
    // leaves 2 x 1.
    EXPECT_EQ(sequence->m_frames[2].m_pixmap.size(), QSize(2, 1)); // clipped to the sheet
    // The size comes from the sprite; the 1 x 1 boundary of the third frame has no effect on it.
    EXPECT_EQ(sequence->m_boundarySize, QSize(40, 50));
}

TEST(Sprite, ScalarsListsAndEntriesOfTheDescription)
{
    TempDir dir;
    {
        // A map in place of the group list and a number in place of the draw1 list are read as
        // empty lists, not as errors.
        Sprite sprite = loadText(dir, R"({"groups": {"key": 1}, "mask": {"width": 300, "height": true, "draw1": 4}})");
        EXPECT_EQ(sprite.getGroupsCount(), 0);
        // The width keeps only its low eight bits: 300 - 256 = 44.
        EXPECT_EQ(sprite.m_mask.m_width, 44);
        EXPECT_EQ(sprite.m_mask.m_height, 1);
        EXPECT_TRUE(sprite.m_mask.m_draw1.empty());
        EXPECT_TRUE(sprite.m_bitmap.isNull()); // no sheet beside it, no error
    }
    {
        // Key 3 comes twice and the unknown entry is skipped. The frames of key 4 are a map, which
        // again counts as an empty list.
        Sprite sprite = loadText(dir, R"({"unknown": [1], "groups": [
            {"key": 3, "value": {"groupId": 9, "params": {"scaleFactorPercent": 2.9, "specialFrameIndex": "x"}}},
            {"key": 4, "value": {"groupId": 9, "frames": {"a": 1}}},
            {"key": 3, "value": {"groupId": 1, "frames": [{"hasBitmap": 0.5}, {"hasBitmap": "yes"}]}}]})");
        EXPECT_EQ(sprite.getGroupsIds(), (QList<int>{3, 4}));
        const Sprite::Group& replaced = sprite.m_groups.at(3);
        EXPECT_EQ(replaced.m_groupId, 1);
        // The later entry replaces the whole group instead of merging into it: the scale is back
        // at its default of 100, not at the 2 that the first entry would give.
        EXPECT_EQ(replaced.m_params.m_scaleFactorPercent, 100);
        ASSERT_EQ(replaced.m_frames.size(), 2u);
        // As a flag, any tested number other than zero is true, even 0.5, while the text "yes" is
        // false.
        EXPECT_TRUE(replaced.m_frames[0].m_hasBitmap);
        EXPECT_FALSE(replaced.m_frames[1].m_hasBitmap);
        EXPECT_TRUE(sprite.m_groups.at(4).m_frames.empty());
    }
    {
        Sprite sprite = loadText(
            dir, R"({"groups": [{"key": 3, "value": {"params": {"scaleFactorPercent": 2.9, "specialFrameIndex": "x"}}}]})");
        // Fractions are cut off, not rounded, so 2.9 becomes 2, and text that is no number becomes
        // 0.
        EXPECT_EQ(sprite.m_groups.at(3).m_params.m_scaleFactorPercent, 2);
        EXPECT_EQ(sprite.m_groups.at(3).m_params.m_specialFrameIndex, 0);
    }
}

// The table pairs a wrong shape with its exact message: maps are required for the root, sizes,
// group values and frames, scalars for keys and mask numbers. This is stricter than for lists,
// where a wrong shape is read as empty.
TEST(Sprite, BadDescriptionsFail)
{
    TempDir dir;
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"([1, 2])", "Invalid variant access, map expected"},
        {R"({"boundarySize": 5})", "Invalid variant access, map expected"},
        {R"({"groups": [{"key": 1, "value": 5}]})", "Invalid variant access, map expected"},
        {R"({"groups": [{"key": 1, "value": {"frames": [3]}}]})", "Invalid variant access, map expected"},
        {R"({"groups": [{"key": [1], "value": {}}]})", "Invalid variant access, scalar expected"},
        {R"({"mask": {"width": {}}})", "Invalid variant access, scalar expected"},
        {R"({"groups": [)", "Failed to read JSON"},
    };
    for (const Case& c : cases) {
        // Adds the JSON text to failure messages, since the cases share the same lines of code.
        SCOPED_TRACE(c.json);
        try {
            loadText(dir, c.json);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // An entry without "value" fails with std::out_of_range. That is a logic_error, so the
    // runtime_error handler of the loop would not catch it.
    EXPECT_THROW(loadText(dir, R"({"groups": [{"key": 1}]})"), std::out_of_range);
    Sprite missing;
    EXPECT_THROW(missing.load(dir / "none.zrsprite.json"), std::runtime_error);
}

TEST(Sprite, DefaultSpriteSavesAsGroupsAndMask)
{
    TempDir dir;
    Sprite().save(dir / "d.zrsprite.json");
    const auto tree = Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(dir / "d.zrsprite.json"));
    // Parsed trees are compared, so the layout of the written text does not matter. The empty mask
    // and group list are written, while the default boundary size is left out.
    EXPECT_EQ(tree, Kestrum::readJsonFromBuffer(R"({"groups": [], "mask": {}})"));
    EXPECT_FALSE(std::filesystem::exists(dir / "d.png"));

    Sprite loaded;
    loaded.load(dir / "d.zrsprite.json");
    expectSameDescription(Sprite(), loaded);
}

TEST(Sprite, SaveAndLoadRoundTrip)
{
    TempDir      dir;
    const Sprite sprite = sampleSprite();
    const auto   path   = dir / "new" / "folder" / "unit.zrsprite.json";
    // Neither "new" nor "folder" exists yet; save has to create both.
    sprite.save(path);
    EXPECT_TRUE(std::filesystem::exists(dir / "new" / "folder" / "unit.png"));

    const auto tree = Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(path));
    // Members with default values are omitted one by one: the offset (4, 0) is written as x alone,
    // the action point (0, -4) as y alone, and hasBitmap only when false. The params and frames of
    // a group stay even when empty.
    EXPECT_EQ(tree, Kestrum::readJsonFromBuffer(R"({
        "boundarySize": {"h": 30, "w": 20},
        "mask": {"width": 3, "draw1": [0, 1, 1]},
        "groups": [
            {"key": 2, "value": {"groupId": 7, "params": {"animationCycleDuration": 600, "actionPoint": {"y": -4}},
                "frames": [
                    {"padding": {"x": 2, "y": 3}, "bitmapSize": {"w": 4, "h": 6}, "boundarySize": {"w": 20, "h": 30}},
                    {"padding": {"x": 2, "y": 3}, "bitmapSize": {"w": 4, "h": 6}, "boundarySize": {"w": 20, "h": 30},
                     "bitmapOffset": {"x": 4}},
                    {"hasBitmap": false}]}},
            {"key": 5, "value": {"params": {}, "frames": []}}]})"));

    Sprite loaded;
    loaded.load(path);
    expectSameDescription(sprite, loaded);
    // The loaded pixmap may hold another pixel format, so it is brought to that of makeSheet
    // before the comparison.
    EXPECT_EQ(loaded.m_bitmap.toImage().convertToFormat(QImage::Format_RGBA8888), makeSheet(12, 6));

    // unit.json has the same sheet name
    Kestrum::writeFileFromBuffer(dir / "new" / "folder" / "unit.json", Kestrum::readFileIntoBuffer(path));
    Sprite other;
    other.load(dir / "new" / "folder" / "unit.json");
    EXPECT_FALSE(other.m_bitmap.isNull());
}

TEST(Sprite, SheetThatCannotBeWrittenFailsTheSave)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "unit.png"); // a folder in the sheet's place
    EXPECT_THROW(sampleSprite().save(dir / "unit.zrsprite.json"), std::runtime_error);
    // A failed sheet leaves no description behind that would refer to it.
    EXPECT_FALSE(std::filesystem::exists(dir / "unit.zrsprite.json"));
}
