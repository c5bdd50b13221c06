/*
 * Checks reading of LibraryHero and LibraryHeroSpec from property trees, including links to other
 * records. The HeroRead fixture registers a unit, a spell and a resource in a fake database, and
 * its read and readError helpers run a tree through readRecord with that database. Links are
 * resolved to the registered addresses, so the expectations compare pointers. Unknown enum names
 * fall back quietly, whereas unknown ids and malformed start stacks throw.
 */
#include "Records/LibraryHero.hpp"
#include "Records/LibraryUnit.hpp"

#include "FakeGameDatabase.hpp"
#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Zarovia::Testing::FakeGameDatabase;
using Gender     = LibraryHero::Presentation::Gender;
using SpecType   = LibraryHeroSpec::Type;
using StartStack = LibraryHero::StartStack;

namespace {

// The resource record is only compared by address here, never read.
alignas(8) const char s_token = 0;
const auto* const s_gold      = reinterpret_cast<const LibraryResource*>(&s_token);

// The containers hold the addresses of imp and bolt, so both are fixture members that live as long
// as db does. gtest builds a new fixture for each test, so no test sees records changed by
// another.
struct HeroRead : ::testing::Test {
    FakeGameDatabase db;
    LibraryUnit      imp;
    LibrarySpell     bolt;

    HeroRead()
    {
        imp.id = "imp";
        db.container<LibraryUnit>().add("imp", &imp);
        bolt.id = "bolt";
        db.container<LibrarySpell>().add("bolt", &bolt);
        db.container<LibraryResource>().add("gold", s_gold);
    }

    template<class T>
    T read(const PropertyTree& tree)
    {
        T record;
        readRecord(&db, record, tree);
        return record;
    }

    // Turns the exception into its message, so that tests can check which failure happened and not
    // just that one did. Only std::runtime_error is caught; another exception type escapes and
    // fails the test.
    template<class T>
    std::string readError(const PropertyTree& tree)
    {
        try {
            read<T>(tree);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
};

}

TEST_F(HeroRead, EmptyObjectGivesDefaults)
{
    const auto hero = read<LibraryHero>(M({}));
    EXPECT_EQ(hero.legacyId, -1);
    EXPECT_TRUE(hero.isWarrior);
    EXPECT_TRUE(hero.isEnabledByDefault);
    EXPECT_FALSE(hero.isWaterContent);
    EXPECT_EQ(hero.factionId, nullptr);
    EXPECT_EQ(hero.specId, nullptr);
    EXPECT_EQ(hero.startSpellId, nullptr);
    EXPECT_TRUE(hero.secondarySkills.empty());
    EXPECT_TRUE(hero.startStacks.empty());
    EXPECT_EQ(hero.pres, LibraryHero::Presentation{});
    EXPECT_EQ(hero.pres.gender, Gender::Unspecified);

    const auto spec = read<LibraryHeroSpec>(M({{"legacyId", S(4)}, {"type", S("spell")}}));
    // The tree says 4 but the field stays at -1: a legacyId key has no effect on a hero spec.
    EXPECT_EQ(spec.legacyId, -1);
    // The type is read independently of its link: "spell" is accepted although no spellId is
    // given, and the pointer stays null.
    EXPECT_EQ(spec.type, SpecType::Spell);
    EXPECT_EQ(spec.spellId, nullptr);
    EXPECT_TRUE(spec.dayIncome.data.empty());
    EXPECT_EQ(read<LibraryHeroSpec>(M({})).type, SpecType::None);
}

TEST_F(HeroRead, GenderAndSpecialityNames)
{
    struct Case {
        PropertyTree gender;
        Gender       expected;
    };
    const Case genders[] = {
        {S("m"), Gender::Male}, {S("f"), Gender::Female}, {S("x"), Gender::Unspecified}, {S(1), Gender::Unspecified}};
    for (const auto& c : genders)
        EXPECT_EQ(read<LibraryHero>(M({{"pres", M({{"gender", c.gender}})}})).pres.gender, c.expected);

    EXPECT_EQ(read<LibraryHeroSpec>(M({{"type", S("unitUpgrade")}})).type, SpecType::UnitUpgrade);
    // Names are case-sensitive: "spell" is known, "Spell" reads as None.
    EXPECT_EQ(read<LibraryHeroSpec>(M({{"type", S("Spell")}})).type, SpecType::None);
}

TEST_F(HeroRead, StartStackForms)
{
    struct Case {
        const char*  name;
        PropertyTree stack;
        StartStack   expected;
    };
    // A stack is either text, "id" or "id=min-max", or an object. A part that is left out reads as
    // 0, so "imp" gives {0, 0} and an object with only min 4 gives {4, 0}.
    const Case cases[] = {
        {"id alone", S("imp"), {&imp, {0, 0}}},
        {"id and range", S("imp=2-5"), {&imp, {2, 5}}},
        {"object with min only", M({{"id", S("imp")}, {"stackSize", M({{"min", S(4)}})}}), {&imp, {4, 0}}},
        {"empty unit id", M({{"id", S("")}}), {nullptr, {0, 0}}},
    };
    for (const auto& c : cases) {
        const auto hero = read<LibraryHero>(M({{"startStacks", L({c.stack})}}));
        ASSERT_EQ(hero.startStacks.size(), 1u) << c.name;
        EXPECT_EQ(hero.startStacks[0], c.expected) << c.name;
    }

    // Text that fits neither form ends in the map error. A zero bound is refused on either side,
    // and so is 4294967297 (2^32 + 1), which would become 1 if it were cut to 32 bits.
    for (const char* text : {"imp=5", "imp=0-10", "imp=5-0", "imp=1-2-3", "imp=1=2", "", "imp=1-4294967297"})
        EXPECT_EQ(readError<LibraryHero>(M({{"startStacks", L({S(text)})}})), "Invalid variant access, map expected") << text;
    // A well-formed but unknown id gets past the text check and fails at the lookup, hence the
    // different message.
    EXPECT_EQ(readError<LibraryHero>(M({{"startStacks", L({S("orc")})}})), "Invalid object key 'orc' in the link.");
    // Text in place of the whole list is passed over without an error; only a bad element inside a
    // list throws.
    EXPECT_TRUE(read<LibraryHero>(M({{"startStacks", S("imp")}})).startStacks.empty());
}

TEST_F(HeroRead, LinksAndNestedValues)
{
    const auto hero =
        read<LibraryHero>(M({{"startSpellId", S("bolt")}, {"secondarySkills", L({M({{"skillId", S("")}, {"level", S(2)}})})}}));
    EXPECT_EQ(hero.startSpellId, &bolt);
    ASSERT_EQ(hero.secondarySkills.size(), 1u);
    EXPECT_EQ(hero.secondarySkills[0].level, 2);
    EXPECT_EQ(readError<LibraryHero>(M({{"specId", S("ghost")}})), "Invalid object key 'ghost' in the link.");
    EXPECT_EQ(readError<LibraryHero>(M({{"pres", S("x")}})), "Invalid variant access, map expected");

    const auto spec = read<LibraryHeroSpec>(M({{"unitId", S("imp")}, {"pres", M({{"icon", S("spec1")}})}}));
    EXPECT_EQ(spec.unitId, &imp);
    EXPECT_EQ(spec.pres.icon, "spec1");
    EXPECT_EQ(read<LibraryHeroSpec>(M({{"dayIncome", S("gold=350")}})).dayIncome.data,
        (RecordMap<LibraryResource, int32_t>{{s_gold, 350}}));
}
