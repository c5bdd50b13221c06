/*
 * Checks how a faction record is read, above all its two nested hero classes with their maps keyed
 * by skill or parameter type. The FactionRead fixture supplies a database without registered
 * records, so a field that is resolved as a link fails on an unknown key while plain text passes.
 * The tests separate absent values, which keep defaults, from unknown names, which fall back, and
 * from wrong shapes or links, which throw.
 */
#include "Records/LibraryFaction.hpp"

#include "RecordTestUtils.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Zarovia::Testing::FakeGameDatabase;
using Alignment = LibraryFaction::Alignment;
using ParamType = HeroPrimaryParamType;

namespace {

// GoogleTest creates a new fixture object for each test, so no test sees another's database.
struct FactionRead : ::testing::Test {
    FakeGameDatabase db;

    LibraryFaction read(const PropertyTree& tree) { return readFresh<LibraryFaction>(tree, &db); }
    // The full qualification is needed because this member hides the free function template of the
    // same name.
    std::string    readError(const PropertyTree& tree) { return Zarovia::Testing::readError<LibraryFaction>(tree, &db); }
};

}

TEST_F(FactionRead, EmptyObjectGivesDefaults)
{
    const LibraryFaction faction = read(M({}));
    EXPECT_EQ(faction.legacyId, -1);
    EXPECT_EQ(faction.alignment, Alignment::Neutral);
    EXPECT_EQ(faction.warriorClass, LibraryFactionHeroClass{});
    EXPECT_EQ(faction.mageClass, LibraryFactionHeroClass{});
    EXPECT_EQ(faction.warriorClass.startParams, HeroPrimaryParams{});
    EXPECT_EQ(faction.nativeTerrain, nullptr);
    EXPECT_TRUE(faction.objectDefs.m.empty());
    EXPECT_EQ(faction.pres, LibraryFaction::Presentation{});
}

TEST_F(FactionRead, AlignmentNames)
{
    struct Case {
        PropertyTree name;
        Alignment    expected;
    };
    // An unknown name gives Special, whereas a missing alignment gives Neutral. Wrong case, a
    // number and even a list take the same fallback without throwing.
    const Case cases[] = {{S("good"), Alignment::Good}, {S("independent"), Alignment::Independent},
        {S("Good"), Alignment::Special}, {S(0), Alignment::Special}, {L({}), Alignment::Special}};
    for (const auto& c : cases)
        EXPECT_EQ(read(M({{"alignment", c.name}})).alignment, c.expected);
}

TEST_F(FactionRead, HeroClasses)
{
    const LibraryFaction faction =
        read(M({{"mageClass",
                    M({{"id", S("cleric")}, {"startParams", M({{"ad", M({{"attack", S(2)}})}})}, {"skills", M({{"", S(4)}})},
                        {"lowLevelIncrease", M({{"attack", S(10)}, {"zeal", S(20)}, {"int", S(3)}})},
                        {"highLevelIncrease", S("x")}, {"pres", M({{"adventureSpriteBoat", S("boat")}})}})},
            {"pres", M({{"goesAfterId", S("any text")}, {"unitBackground", S("bg")}})}}));
    const LibraryFactionHeroClass& mage = faction.mageClass;
    EXPECT_EQ(mage.id, "cleric");
    EXPECT_EQ(mage.startParams, (HeroPrimaryParams{{2, 0}, {0, 0}}));
    // The key resolves to a null skill pointer, and its value 4 is still stored under it.
    EXPECT_EQ(mage.skills, (RecordMap<LibrarySecondarySkill, int>{{nullptr, 4}}));
    // "zeal" is no name and lands on attack; it comes after "attack" in key order.
    EXPECT_EQ(mage.lowLevelIncrease, (std::map<ParamType, int>{{ParamType::Attack, 20}, {ParamType::Intelligence, 3}}));
    // A scalar where this map is expected leaves it empty, unlike the nested records below, where
    // it throws.
    EXPECT_TRUE(mage.highLevelIncrease.empty());
    EXPECT_EQ(mage.pres.adventureSpriteBoat, "boat");
    // Only mageClass was in the tree, so the other class must remain untouched.
    EXPECT_EQ(faction.warriorClass, LibraryFactionHeroClass{});
    // Stored as plain text and not resolved as a link, since the empty database would have
    // rejected it.
    EXPECT_EQ(faction.pres.goesAfterId, "any text");
    EXPECT_EQ(faction.pres.unitBackground, "bg");

    EXPECT_EQ(readError(M({{"warriorClass", S("knight")}})), "Invalid variant access, map expected");
    EXPECT_EQ(
        readError(M({{"warriorClass", M({{"startParams", M({{"magic", S(1)}})}})}})), "Invalid variant access, map expected");
    // The keys of the skills map are links too, so an unknown one fails just like a linked value
    // such as nativeTerrain.
    EXPECT_EQ(readError(M({{"warriorClass", M({{"skills", M({{"ghost", S(1)}})}})}})), "Invalid object key 'ghost' in the link.");
    EXPECT_EQ(readError(M({{"nativeTerrain", S("lava")}})), "Invalid object key 'lava' in the link.");
}
