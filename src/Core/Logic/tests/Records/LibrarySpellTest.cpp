/*
 * Checks the reading of spell records from property trees, with links to other records resolved
 * through a fake database. The fixture registers one spell and one unit, and its two helpers read
 * a tree into a fresh record: one returns the record, the other the text of the failure. The tests
 * go from an empty object through enum names to links, lists and nested presentation data, and
 * show which wrong input falls back quietly and which fails.
 */
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"

#include "RecordTestUtils.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Zarovia::Testing::FakeGameDatabase;
using Spell = LibrarySpell;

namespace {

// The database gets the addresses of bolt and imp, so a test can compare a resolved link with a
// pointer to the member. The test framework builds a new fixture for each test.
struct SpellRead : ::testing::Test {
    FakeGameDatabase db;
    LibrarySpell     bolt;
    LibraryUnit      imp;

    SpellRead()
    {
        bolt.id = "bolt";
        db.container<LibrarySpell>().add("bolt", &bolt);
        imp.id = "imp";
        db.container<LibraryUnit>().add("imp", &imp);
    }

    LibrarySpell read(const PropertyTree& tree) { return readFresh<LibrarySpell>(tree, &db); }
    // The namespace has to be written out: inside the class, the plain name would find this member
    // and not the free function template.
    std::string  readError(const PropertyTree& tree) { return Zarovia::Testing::readError<LibrarySpell>(tree, &db); }
};

}

TEST_F(SpellRead, EmptyObjectGivesDefaults)
{
    const LibrarySpell spell = read(M({}));
    EXPECT_EQ(spell.legacyId, -1);
    EXPECT_TRUE(spell.isTeachable);
    EXPECT_EQ(spell.type, Spell::Type::Special);
    EXPECT_EQ(spell.qualify, Spell::Qualify::None);
    EXPECT_EQ(int(spell.targetClass), 3);
    EXPECT_EQ(spell.school, MagicSchool::Any);
    EXPECT_EQ(spell.level, 0);
    EXPECT_EQ(spell.manaCost, 0);
    EXPECT_EQ(spell.value, 0);
    EXPECT_FALSE(spell.indistinctive);
    EXPECT_FALSE(spell.isWaterContent);
    EXPECT_TRUE(spell.isEnabledByDefault);
    EXPECT_TRUE(spell.tags.empty());
    EXPECT_TRUE(spell.calc.empty());
    EXPECT_TRUE(spell.filter.empty());
    EXPECT_TRUE(spell.rangeByLevel.empty());
    EXPECT_TRUE(spell.endConditions.empty());
    EXPECT_TRUE(spell.counterSpells.empty());
    EXPECT_TRUE(spell.retaliationWhenCancel.empty());
    EXPECT_EQ(spell.summonUnit, nullptr);
    EXPECT_EQ(spell.pres, Spell::Presentation{});
}

TEST_F(SpellRead, EnumNamesAndFallbacks)
{
    // A fallback belongs to its enum and need not equal the default. With no key, type is Special,
    // but empty text gives Temp. The tag "fire" turns into Mind and is not dropped, so the list
    // keeps its length of two.
    const LibrarySpell unknown = read(M({{"targetClass", S("unit")}, {"qualify", S("neutral")}, {"school", S("Air")},
        {"tags", L({S("fire"), S("vision")})}, {"type", S("")}}));
    EXPECT_EQ(int(unknown.targetClass), 3);
    EXPECT_EQ(unknown.qualify, Spell::Qualify::None);
    EXPECT_EQ(unknown.school, MagicSchool::Any);
    EXPECT_EQ(unknown.tags, (std::vector<SpellTag>{SpellTag::Mind, SpellTag::Vision}));
    EXPECT_EQ(unknown.type, Spell::Type::Temp);

    const LibrarySpell known =
        read(M({{"targetClass", S("land")}, {"qualify", S("bad")}, {"school", S("water")}, {"type", S("summon")},
            {"rangeByLevel", L({S("r1NoCenter"), S("chain5"), S(3)})}, {"endConditions", L({S("getHit"), S("makingAttack")})}}));
    EXPECT_EQ(known.targetClass, Spell::TargetClass::Land);
    EXPECT_EQ(known.qualify, Spell::Qualify::Bad);
    EXPECT_EQ(known.school, MagicSchool::Water);
    EXPECT_EQ(known.type, Spell::Type::Summon);
    // The number 3 is not a name, so the third element takes the fallback Single.
    EXPECT_EQ(
        known.rangeByLevel, (std::vector<Spell::Range>{Spell::Range::R1NoCenter, Spell::Range::Chain5, Spell::Range::Single}));
    EXPECT_EQ(
        known.endConditions, (std::vector<Spell::EndCondition>{Spell::EndCondition::GetHit, Spell::EndCondition::MakingAttack}));
}

TEST_F(SpellRead, LinksListsAndPresentation)
{
    const LibrarySpell spell = read(M({{"counterSpells", L({S(""), S("bolt")})}, {"summonUnit", S("imp")},
        {"retaliationWhenCancel", L({S("1/2"), M({{"num", S(3)}, {"denom", S(6)}})})}, {"calc", L({S("damage = 10")})},
        {"pres", M({{"iconScroll", S("scroll")}, {"configOrder", S(7)}, {"order", S(9)}})}}));
    // An empty id is a valid link to nothing, and it keeps its place in the list as a null.
    EXPECT_EQ(spell.counterSpells, (std::vector<LibrarySpellConstPtr>{nullptr, &bolt}));
    EXPECT_EQ(spell.summonUnit, &imp);
    ASSERT_EQ(spell.retaliationWhenCancel.size(), 2u);
    EXPECT_EQ(spell.retaliationWhenCancel[0].num(), 1);
    EXPECT_EQ(spell.retaliationWhenCancel[0].denom(), 2);
    EXPECT_EQ(spell.retaliationWhenCancel[1].num(), 3); // the object form is not normalised
    EXPECT_EQ(spell.retaliationWhenCancel[1].denom(), 6);
    EXPECT_EQ(spell.calc, (std::vector<std::string>{"damage = 10"}));
    EXPECT_EQ(spell.pres.iconScroll, "scroll");
    EXPECT_EQ(spell.pres.configOrder, 7);
    EXPECT_EQ(spell.pres.order, 0); // never read

    // Text in place of a list leaves the member empty without an error. An unknown id does fail,
    // both alone and inside a list, so it can't be mistaken for the null link.
    EXPECT_TRUE(read(M({{"counterSpells", S("x")}})).counterSpells.empty());
    EXPECT_EQ(read(M({{"summonUnit", S("")}})).summonUnit, nullptr);
    EXPECT_EQ(readError(M({{"summonUnit", S("orc")}})), "Invalid object key 'orc' in the link.");
    EXPECT_EQ(readError(M({{"counterSpells", L({S("ghost")})}})), "Invalid object key 'ghost' in the link.");
    // A ratio is read from text or from a map, so a number fails, and empty text does not count as
    // an empty map for pres.
    EXPECT_EQ(readError(M({{"retaliationWhenCancel", L({S(2)})}})), "Invalid variant access, map expected");
    EXPECT_EQ(readError(M({{"pres", S("")}})), "Invalid variant access, map expected");
}
