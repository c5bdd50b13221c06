/*
 * Checks how a secondary skill record is read from a property tree and written back. Trees are
 * built in place, turned into a fresh record and compared member by member, first for an empty
 * object and then for enum names and nested lists. Some checks call the reader directly, because
 * they need a record that already holds values. The last test writes a record, inspects the tree
 * and reads it back.
 */
#include "Records/LibrarySecondarySkill.hpp"

#include "Reflection/ReflectionImpl.hpp"
#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Handler = LibrarySecondarySkill::HandlerType;
using Level   = LibrarySecondarySkill::LevelPresentation;

namespace {

// Passes a null database, which is enough because the trees in these tests hold no links. The
// record is new on each call, so nothing carries over between reads.
LibrarySecondarySkill read(const PropertyTree& tree)
{
    LibrarySecondarySkill skill;
    readRecord(nullptr, skill, tree);
    return skill;
}

}

TEST(SecondarySkillRead, EmptyObjectGivesDefaults)
{
    const LibrarySecondarySkill skill = read(M({}));
    EXPECT_EQ(skill.untranslatedName, "");
    EXPECT_EQ(skill.legacyId, -1);
    EXPECT_EQ(skill.frequencyWarrior, 0);
    EXPECT_EQ(skill.frequencyMage, 0);
    EXPECT_EQ(skill.value, -1);
    EXPECT_TRUE(skill.isTeachable);
    EXPECT_EQ(skill.handler, Handler::Special);
    EXPECT_TRUE(skill.calc.empty());
    EXPECT_FALSE(skill.isWaterContent);
    EXPECT_TRUE(skill.isEnabledByDefault);
    EXPECT_EQ(skill.pres, LibrarySecondarySkill::Presentation{});
}

TEST(SecondarySkillRead, HandlerNames)
{
    struct Case {
        PropertyTree name;
        Handler      expected;
    };
    // Names match exactly and by case: "wisdom" gives Wisdom, while "Wisdom", the number 3 and
    // empty text fall back to Stat. An absent key is a different case and gives Special.
    const Case cases[] = {{S("wisdom"), Handler::Wisdom}, {S("special"), Handler::Special}, {S("Wisdom"), Handler::Stat},
        {S(3), Handler::Stat}, {S(""), Handler::Stat}};
    for (const auto& c : cases)
        EXPECT_EQ(read(M({{"handler", c.name}})).handler, c.expected);
}

TEST(SecondarySkillRead, LevelsAndCalc)
{
    const auto two =
        read(M({{"pres",
                    M({{"levels", L({M({{"iconSmall", S("s0")}, {"iconLarge", S("l0")}}), M({{"iconMedium", S("m1")}})})},
                        {"order", S(4)}})},
            {"calc", L({S("x = 1"), S("y = 2")})}}));
    EXPECT_EQ(two.pres.levels[0], (Level{"s0", "", "l0"}));
    EXPECT_EQ(two.pres.levels[1], (Level{"", "m1", ""}));
    EXPECT_EQ(two.pres.levels[2], Level{});
    EXPECT_EQ(two.pres.order, 4);
    EXPECT_EQ(two.calc, (std::vector<std::string>{"x = 1", "y = 2"}));

    // A non-list keeps the levels; a longer list fills three and ignores the rest; reading replaces an entry whole.
    LibrarySecondarySkill skill;
    skill.pres.levels[0] = {"a", "b", "c"};
    const Kestrum::Reflection::PropertyTreeReader reader{.fillDefaults = true};
    reader.readStruct(M({{"levels", M({})}}), skill.pres);
    EXPECT_EQ(skill.pres.levels[0], (Level{"a", "b", "c"}));
    reader.readStruct(M({{"levels", L({M({{"iconSmall", S("x")}}), M({}), M({}), M({{"iconSmall", S("extra")}})})}}), skill.pres);
    EXPECT_EQ(skill.pres.levels[0], (Level{"x", "", ""}));

    // Text in place of the calc list is ignored, but a text element inside levels, or a list in
    // place of pres, throws.
    EXPECT_TRUE(read(M({{"calc", S("x = 1")}})).calc.empty());
    EXPECT_THROW(read(M({{"pres", M({{"levels", L({S("icon")})}})}})), std::runtime_error);
    EXPECT_THROW(read(M({{"pres", L({})}})), std::runtime_error);
}

TEST(SecondarySkillWrite, LevelsAreWrittenAsAList)
{
    LibrarySecondarySkill skill;
    skill.pres.levels[2].iconLarge = "big";
    PropertyTree                                  tree;
    const Kestrum::Reflection::PropertyTreeWriter writer{.resetTarget = true, .omitDefaults = true};
    writer.writeStruct(skill, tree);
    // All three entries are expected though two are defaults. The position in the list is the
    // level index, so dropping the empty ones would move "big" from index 2 to 0.
    const PropertyTree& levels = tree["pres"]["levels"];
    ASSERT_TRUE(levels.isList());
    ASSERT_EQ(levels.getList().size(), 3u);
    EXPECT_EQ(levels.getList()[2]["iconLarge"].getScalar().toString(), "big");

    LibrarySecondarySkill back;
    readRecord(nullptr, back, tree);
    EXPECT_EQ(back.pres, skill.pres);
}
