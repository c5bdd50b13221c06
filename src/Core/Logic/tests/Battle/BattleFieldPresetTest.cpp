// Start cells of battle field presets and their property-tree form.

#include "Battle/BattleFieldPreset.hpp"

#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <vector>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Kestrum::Reflection::PropertyTreeReader;
using Kestrum::Reflection::PropertyTreeWriter;

namespace {

using Layout = BattleFieldPreset::Layout;

// A 15 by 11 field: the defender's edge column is 14 and the rows run from 0 to 10, which the
// expected cells below rely on.
BattleFieldPreset preset(Layout layout)
{
    BattleFieldPreset result;
    result.field  = {15, 11};
    result.layout = layout;
    return result;
}

// The tables are read as [count - 1][index] and give the row; the side gives the column, 0 for the
// attacker and 14 for the defender. With 3 stacks the first one stands in row 2, or in row 4 when
// compact.
TEST(BattleFieldPresetTest, StandardRowsByCount)
{
    const std::vector<std::vector<int>> normal{
        {5},
        {2, 8},
        {2, 5, 8},
        {0, 4, 6, 10},
        {0, 2, 5, 8, 10},
        {0, 2, 4, 6, 8, 10},
        {0, 2, 4, 5, 6, 8, 10},
    };
    // Two to five stacks stand closer to row 5; for one, six and seven the rows equal the normal
    // ones.
    const std::vector<std::vector<int>> compact{
        {5},
        {4, 6},
        {4, 5, 6},
        {2, 4, 6, 8},
        {2, 4, 5, 6, 8},
        {0, 2, 4, 6, 8, 10},
        {0, 2, 4, 5, 6, 8, 10},
    };
    const BattleFieldPreset p = preset(Layout::Standard);
    for (int count = 1; count <= 7; ++count) {
        for (int index = 0; index < count; ++index) {
            SCOPED_TRACE(testing::Message() << "count " << count << " index " << index);
            EXPECT_EQ(p.calcPosition(true, index, count, false), BattlePosition(0, normal[count - 1][index]));
            EXPECT_EQ(p.calcPosition(false, index, count, false), BattlePosition(14, normal[count - 1][index]));
            EXPECT_EQ(p.calcPosition(true, index, count, true), BattlePosition(0, compact[count - 1][index]));
            EXPECT_EQ(p.calcPosition(false, index, count, true), BattlePosition(14, compact[count - 1][index]));
        }
    }
    // Outside the tables no cell is given.
    EXPECT_TRUE(p.calcPosition(true, 0, 0, false).isUnset());
    EXPECT_TRUE(p.calcPosition(true, 0, 8, false).isUnset());
    EXPECT_TRUE(p.calcPosition(false, 3, 3, true).isUnset());
    EXPECT_TRUE(p.calcPosition(false, -1, 3, true).isUnset());
}

// Off the standard layout the attacker's cell depends on the index alone: count and the compact
// flag change nothing, and a value past the named layouts gets the same cells.
TEST(BattleFieldPresetTest, AttackerInTheMiddleOnOtherLayouts)
{
    const std::vector<BattlePosition> middle{{5, 3}, {9, 3}, {4, 5}, {7, 5}, {10, 5}, {5, 7}, {9, 7}};
    for (Layout layout :
        {Layout::Object, Layout::Churchyard1, Layout::Churchyard2, Layout::Ruins, Layout::Spit, static_cast<Layout>(6)}) {
        const BattleFieldPreset p = preset(layout);
        for (int index = 0; index < 7; ++index) {
            EXPECT_EQ(p.calcPosition(true, index, 7, false), middle[index]) << "layout " << int(layout) << " index " << index;
            EXPECT_EQ(p.calcPosition(true, index, 1, true), middle[index]);
        }
        // A bad index throws here, while the standard layout and the defender's lists return an
        // unset cell.
        EXPECT_THROW(p.calcPosition(true, 7, 8, false), std::out_of_range);
        EXPECT_THROW(p.calcPosition(true, -1, 1, false), std::out_of_range);
    }
}

TEST(BattleFieldPresetTest, DefenderPlacesByLayout)
{
    // Place codes 0..7 on a 15-column field.
    const BattlePosition                      code[]    = {{14, 0}, {14, 5}, {14, 10}, {1, 10}, {1, 5}, {1, 0}, {7, 0}, {7, 10}};
    // Each list gives the place codes in stack order. For Spit index 2 holds code 7, which is (7,
    // 10).
    const std::pair<Layout, std::vector<int>> layouts[] = {
        {Layout::Object, {0, 2, 3, 5, 1}},
        {Layout::Churchyard1, {0, 2, 3, 5, 1, 4}},
        {Layout::Churchyard2, {0, 2, 3, 5, 6, 7}},
        {Layout::Ruins, {0, 2, 3, 5, 6}},
        {Layout::Spit, {1, 4, 7, 6}},
    };
    for (const auto& [layout, codes] : layouts) {
        const BattleFieldPreset p = preset(layout);
        for (size_t index = 0; index < codes.size(); ++index)
            EXPECT_EQ(p.calcPosition(false, int(index), 7, false), code[codes[index]])
                << "layout " << int(layout) << " index " << index;
        // A stack beyond the list does not fit.
        EXPECT_TRUE(p.calcPosition(false, int(codes.size()), 7, false).isUnset()) << "layout " << int(layout);
        EXPECT_TRUE(p.calcPosition(false, -1, 7, false).isUnset());
    }

    BattleFieldPreset narrow = preset(Layout::Spit);
    // Columns follow the width: the right edge is 9 - 1 = 8 and the middle 9 / 2 = 4, where a
    // width of 15 gives 14 and 7.
    narrow.field.w           = 9;
    EXPECT_EQ(narrow.calcPosition(false, 0, 1, false), BattlePosition(8, 5));
    EXPECT_EQ(narrow.calcPosition(false, 2, 1, false), BattlePosition(4, 10));

    // The defender needs a list for the layout, so an unknown value throws, unlike for the
    // attacker.
    EXPECT_THROW(preset(static_cast<Layout>(6)).calcPosition(false, 0, 1, false), std::out_of_range);
    EXPECT_THROW(preset(static_cast<Layout>(-1)).calcPosition(false, 0, 1, false), std::out_of_range);
}

TEST(BattleFieldPresetTest, WarMachineCells)
{
    // Slots are given by number. On the standard layout 9 gets a cell, while 10 and 11 get none.
    const auto shoot = static_cast<ArtifactSlotType>(9);
    const auto ammo  = static_cast<ArtifactSlotType>(10);
    const auto tent  = static_cast<ArtifactSlotType>(11);

    const BattleFieldPreset standard = preset(Layout::Standard);
    // Row 3 appears in neither standard row table, so the machine does not share a cell with a
    // stack.
    EXPECT_EQ(standard.calcBM(true, shoot), BattlePosition(0, 3));
    EXPECT_EQ(standard.calcBM(false, shoot), BattlePosition(14, 3));
    EXPECT_TRUE(standard.calcBM(true, ammo).isUnset());
    EXPECT_TRUE(standard.calcBM(false, tent).isUnset());
    for (auto slot : {shoot, ammo, tent}) {
        EXPECT_TRUE(preset(Layout::Ruins).calcBM(true, slot).isUnset());
        EXPECT_TRUE(preset(Layout::Ruins).calcBM(false, slot).isUnset());
    }
    // An unset field gives an unset cell instead of a wrapped column.
    EXPECT_TRUE(BattleFieldPreset().calcBM(false, shoot).isUnset());
}

TEST(BattleFieldPresetTest, DefaultCopyAndMove)
{
    const BattleFieldPreset empty;
    EXPECT_TRUE(empty.obstacles.empty());
    EXPECT_EQ(empty.field.w, INT_MIN);
    EXPECT_EQ(empty.field.h, INT_MIN);
    EXPECT_EQ(empty.layout, Layout::Standard);

    BattleFieldPreset source = preset(Layout::Ruins);
    source.obstacles         = {{3, 4}, {5, 6}};
    BattleFieldPreset moved(std::move(source));
    // Moving must hand the obstacles over, not copy them; the source is read afterwards to prove
    // it.
    EXPECT_TRUE(source.obstacles.empty());
    EXPECT_EQ(moved.obstacles.size(), 2u);
    EXPECT_EQ(moved.field, (BattleFieldGeometry{15, 11}));

    BattleFieldPreset assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(moved.obstacles.empty());
    EXPECT_EQ(assigned.layout, Layout::Ruins);
    EXPECT_EQ(assigned.obstacles, (std::vector<BattlePosition>{{3, 4}, {5, 6}}));
}

TEST(BattleFieldPresetTest, PropertyTreeForm)
{
    // resetTarget matters because tree is written twice; omitDefaults drops members that equal
    // their default.
    const PropertyTreeWriter omitting{.resetTarget = true, .omitDefaults = true};
    const PropertyTreeReader filling{.fillDefaults = true};

    // The field is written as a map even when it is the default.
    PropertyTree tree;
    omitting.writeStruct(BattleFieldPreset(), tree);
    // obstacles and layout are dropped; field loses w and h but stays as an empty map.
    EXPECT_EQ(tree, M({{"field", M({})}}));

    BattleFieldPreset p = preset(Layout::Churchyard2);
    p.obstacles         = {{3, 4}, {0, 10}};
    omitting.writeStruct(p, tree);
    // The layout is stored by its name and not by its number.
    const PropertyTree expected = M({
        {"obstacles", L({M({{"x", S(3)}, {"y", S(4)}}), M({{"x", S(0)}, {"y", S(10)}})})},
        {"field", M({{"w", S(15)}, {"h", S(11)}})},
        {"layout", S(std::string("churchyard2"))},
    });
    EXPECT_EQ(tree, expected);

    BattleFieldPreset back;
    filling.readStruct(tree, back);
    EXPECT_EQ(back, p);

    // Unknown layout names read as the standard layout; missing members come from the default.
    filling.readStruct(M({{"layout", S(std::string("island"))}, {"obstacles", L({M({{"x", S(2)}})})}}), back);
    EXPECT_EQ(back.layout, Layout::Standard);
    // back still held a 15 by 11 field from the read above, so fillDefaults has to overwrite it,
    // not just skip the missing member.
    EXPECT_EQ(back.field, BattleFieldGeometry());
    ASSERT_EQ(back.obstacles.size(), 1u);
    EXPECT_EQ(back.obstacles[0].x, 2);
    // y is missing from the entry, so the cell is left unset rather than placed in row 0.
    EXPECT_EQ(back.obstacles[0].y, INT_MIN);
}

}
