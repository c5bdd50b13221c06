// The codec frame: scalar widths and conversions, the fill, omit and reset rules, positions, the
// compact unit count and the disabled-map form.

#include "Json/MapJsonFixture.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

using MapJsonFrameTest = MapJsonTest;

TEST_F(MapJsonFrameTest, ScalarDecoding)
{
    struct Row {
        PropertyTree value;
        int32_t      x;
    };
    const std::vector<Row> rows{
        {S(7), 7},
        {S(7.9), 7},
        {S(-7.9), -7},
        {S(true), 1},
        {T("7"), 0},
        {S(PropertyTreeScalar()), 0},
        {S(int64_t(4294967296)), 0}, // low 32 bits
        {S(int64_t(4294967295)), -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(read<ZRPos>(M({{"x", row.value}})).m_x, row.x) << row.value;

    for (const PropertyTree& bad : {PropertyTree(), L({S(1)}), M({{"a", S(1)}})})
        EXPECT_EQ(errorOf([&] { read<ZRPos>(M({{"x", bad}})); }), "Invalid variant access, scalar expected") << bad;

    // Bytes keep their low 8 bits, a -1 read into an unsigned 32-bit member is written back unchanged.
    std::vector<uint8_t> bytes;
    MapJson::readList(filling(), L({S(1), S(300), S(-1), S(2.7), S(true)}), bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 44, 255, 2, 1}));
    const ZRQuest quest = read<ZRQuest>(M({{"targetQuestId", S(-1)}}));
    EXPECT_EQ(quest.m_targetQuestId, 4294967295u);
    EXPECT_EQ(write(quest), M({{"targetQuestId", S(int64_t(4294967295))}}));

    // Booleans and strings.
    const ZRMessageWithBattle message = read<ZRMessageWithBattle>(M({{"hasMessage", S(2)}, {"message", S(5)}}));
    EXPECT_TRUE(message.m_hasMessage);
    EXPECT_EQ(message.m_message, "");
    EXPECT_FALSE(read<ZRMessageWithBattle>(M({{"hasMessage", T("true")}})).m_hasMessage);
    EXPECT_TRUE(read<ZRMessageWithBattle>(M({{"hasMessage", S(std::nan(""))}})).m_hasMessage);
}

TEST_F(MapJsonFrameTest, ScalarEncoding)
{
    auto scalar = [](const auto& value) {
        PropertyTree node = T("old");
        MapJson::writeScalar(s_omitting, value, node);
        return node;
    };
    EXPECT_EQ(scalar(true), S(true));
    EXPECT_EQ(scalar(uint8_t(255)), S(255));
    EXPECT_EQ(scalar(uint16_t(65535)), S(65535));
    EXPECT_EQ(scalar(int32_t(-1)), S(-1));
    EXPECT_EQ(scalar(uint32_t(4294967295u)), S(int64_t(4294967295)));
    EXPECT_EQ(scalar(std::numeric_limits<int64_t>::min()), S(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ(scalar(std::string("text")), T("text"));
}

TEST_F(MapJsonFrameTest, FillRule)
{
    // Absent keys take the struct's own default with fill on, keep the value with fill off.
    ZRPos pos{4, 4, 4};
    MapJson::readStruct(filling(), M({{"x", S(7)}, {"z", S(1)}}), pos);
    EXPECT_EQ(pos, ZRPos(7, 0, 1));
    pos = {4, 4, 4};
    MapJson::readStruct(keeping(), M({{"x", S(7)}, {"z", S(1)}}), pos);
    EXPECT_EQ(pos, ZRPos(7, 4, 1));

    // A capital "X" is not "x"; unknown keys are ignored.
    EXPECT_EQ(read<ZRPos>(M({{"X", S(7)}, {"w", S(2)}}), ZRPos(4, 4, 4)), ZRPos(0, 0, 0));

    // Inside a nested struct the nested struct's default holds, not the enclosing one's.
    const ZRDebugTile tile = read<ZRDebugTile>(M({{"pos", M({{"y", S(5)}})}}), ZRDebugTile{.m_pos = {9, 9, 9}});
    EXPECT_EQ(tile.m_pos, ZRPos(0, 5, 0));

    // A nested struct given as a scalar, list or null fails.
    for (const PropertyTree& bad : {S(5), L({}), PropertyTree()})
        EXPECT_EQ(errorOf([&] { read<ZRDebugTile>(M({{"pos", bad}})); }), "Invalid variant access, map expected") << bad;
    EXPECT_EQ(errorOf([&] { read<ZRPos>(T("x")); }), "Invalid variant access, map expected");
}

TEST_F(MapJsonFrameTest, OmitAndResetRules)
{
    EXPECT_EQ(write(ZRPos(7, 0, 1)), M({{"x", S(7)}, {"z", S(1)}}));
    EXPECT_EQ(write(ZRPos(7, 0, 1), s_full), M({{"x", S(7)}, {"y", S(0)}, {"z", S(1)}}));
    EXPECT_EQ(write(ZRPos()), M({}));

    // A member that differs from the owner's default is written even when its own members are all default.
    ZRDebugTile tile;
    tile.m_pos = {-1, 0, 0};
    EXPECT_EQ(write(tile), M({{"pos", M({{"x", S(-1)}})}}));
    EXPECT_EQ(write(ZRDebugTile()), M({}));
    EXPECT_EQ(read<ZRDebugTile>(M({})), ZRDebugTile());

    // Without reset a key the struct does not describe stays; a scalar node cannot take a struct.
    PropertyTree kept = M({{"other", S(1)}, {"x", S(3)}});
    MapJson::writeStruct(MapJson::Writer{.resetNode = false, .omitDefaults = true}, ZRPos(7, 0, 0), kept);
    EXPECT_EQ(kept, M({{"other", S(1)}, {"x", S(7)}}));
    PropertyTree reset = M({{"other", S(1)}, {"x", S(3)}});
    MapJson::writeStruct(s_omitting, ZRPos(7, 0, 0), reset);
    EXPECT_EQ(reset, M({{"x", S(7)}}));

    PropertyTree text = T("x");
    EXPECT_EQ(errorOf([&] { MapJson::writeStruct(MapJson::Writer{}, ZRPos(), text); }),
        "Trying to convert varaint to map on non-empty variant");
    MapJson::writeStruct(s_full, ZRPos(1, 2, 3), text);
    EXPECT_EQ(text, M({{"x", S(1)}, {"y", S(2)}, {"z", S(3)}}));
}

TEST_F(MapJsonFrameTest, CompactUnitCount)
{
    for (const char* text : {"unit.pike=12", "unit.pike = 12", " unit.pike=  12 "}) {
        const Core::UnitWithCount unit = read<Core::UnitWithCount>(T(text));
        EXPECT_EQ(unit.id, &pike) << text;
        EXPECT_EQ(unit.n, 12) << text;
        EXPECT_EQ(write(unit), M({{"id", T("unit.pike")}, {"n", S(12)}})) << text;
    }
    for (const char* text : {"unit.pike=0", "unit.pike", "unit.pike=12=5", ""})
        EXPECT_EQ(errorOf([&] { read<Core::UnitWithCount>(T(text)); }), "Invalid variant access, map expected") << text;
    EXPECT_EQ(errorOf([&] { read<Core::UnitWithCount>(T("unit.axe=2")); }), "Invalid object key 'unit.axe' in the link.");

    // A count without a unit.
    const Core::UnitWithCount count = read<Core::UnitWithCount>(M({{"n", S(5)}}));
    EXPECT_EQ(count.id, nullptr);
    EXPECT_EQ(write(count), M({{"n", S(5)}}));
}

TEST_F(MapJsonFrameTest, DisabledMapIsStoredWithoutItsDataLevel)
{
    ZRDisabledMap<Core::LibraryHero> heroes;
    EXPECT_EQ(write(heroes), M({}));
    EXPECT_EQ(write(heroes, s_full), M({}));

    heroes.m_data              = {{&valeska, true}, {nullptr, false}};
    const PropertyTree written = write(heroes);
    EXPECT_EQ(written, M({{"", S(false)}, {"hero.valeska", S(true)}}));
    EXPECT_EQ(read<ZRDisabledMap<Core::LibraryHero>>(written), heroes);

    // Not an object: nothing is read.
    EXPECT_TRUE(read<ZRDisabledMap<Core::LibraryHero>>(L({T("hero.valeska")})).m_data.empty());
    EXPECT_EQ(errorOf([&] {
        read<ZRDisabledMap<Core::LibraryHero>>(M({{"hero.nobody", S(true)}}));
    }),
        "Invalid object key 'hero.nobody' in the link.");
}

}
