// Battle armies built from adventure armies.

#include "Rules/AdventureArmy.hpp"
#include "Battle/BattleArmy.hpp"
#include "Records/LibraryHero.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace Zarovia::Core;

namespace {

// The tests compare these records by address, so empty contents are enough. Static storage keeps
// the pointers put into slots valid for the whole run.
const LibraryUnit s_unitA{};
const LibraryUnit s_unitB{};
const LibraryHero s_hero{};

// Slots given as (unit, count); a null unit or a count of 0 is an empty slot.
AdventureArmy makeArmy(std::vector<AdventureStack> slots, bool withHero)
{
    AdventureArmy army;
    army.squad.stacks = std::move(slots);
    // Without a hero the record pointer keeps its default, and the battle side then has to report
    // no hero.
    if (withHero)
        army.hero.library = &s_hero;
    return army;
}

TEST(BattleModelTest, SquadWithGapsGivesStacksInSlotOrder)
{
    const AdventureArmy adventure = makeArmy(
        {
            {&s_unitA, 10},
            {nullptr, 0},
            {&s_unitB, 3},
            {&s_unitA, 0}, // a unit without creatures is a gap too
            {&s_unitB, 7},
            {&s_unitA, 1},
            {&s_unitB, 2},
        },
        true);
    // The battle army keeps pointers into the adventure army, as the address checks below show, so
    // the adventure army has to outlive it.
    const BattleArmy army(&adventure, BattleStack::Side::Defender);

    ASSERT_NE(army.squad, nullptr);
    EXPECT_EQ(army.squad->adventure, &adventure.squad);
    EXPECT_EQ(army.adventure, &adventure);
    EXPECT_EQ(army.hero.library, &s_hero);
    EXPECT_EQ(army.hero.adventure, &adventure.hero);
    EXPECT_TRUE(army.summoned.empty());
    EXPECT_EQ(army.warMachine, nullptr);

    // Slot 1 has no unit and slot 3 has no creatures, so seven slots give five stacks. Battle
    // stack 2, for example, comes from slot 4 and carries its count of 7.
    const std::vector<int> sourceSlots{0, 2, 4, 5, 6};
    ASSERT_EQ(army.squad->stacks.size(), sourceSlots.size());
    for (size_t i = 0; i < sourceSlots.size(); ++i) {
        SCOPED_TRACE(i);
        const BattleStack&    stack  = army.squad->stacks[i];
        const AdventureStack& source = adventure.squad.stacks[sourceSlots[i]];
        EXPECT_EQ(stack.adventure, &source);
        EXPECT_EQ(stack.library, source.library);
        EXPECT_EQ(stack.count, source.count);
        // The link goes to the hero inside this battle army, not to the adventure hero.
        EXPECT_EQ(stack.hero, &army.hero);
        EXPECT_EQ(stack.side, BattleStack::Side::Defender);
        EXPECT_EQ(stack.roundDamageRoll, -1);
        // Health, position and both estimates still have their starting values here, although the
        // count is already set.
        EXPECT_EQ(stack.health, 0);
        EXPECT_TRUE(stack.pos.getMainPos().isUnset());
        EXPECT_TRUE(stack.pos.getSecondaryPos().isUnset());
        EXPECT_FALSE(stack.pos.isLarge());
        EXPECT_EQ(stack.pos.getSight(), BattlePositionExtended::Sight::tr);
        EXPECT_TRUE(stack.appliedEffects.empty());
        EXPECT_EQ(stack.current, BattleStack::EstimatedParams{});
        EXPECT_EQ(stack.estimatedOnStart, BattleStack::EstimatedParams{});
    }
}

TEST(BattleModelTest, SideWithoutHeroRecordHasNoHero)
{
    const AdventureArmy adventure = makeArmy({{&s_unitA, 4}}, false);
    const BattleArmy    army(&adventure, BattleStack::Side::Attacker);
    EXPECT_FALSE(army.hero.isPresent());
    EXPECT_EQ(army.hero.library, nullptr);
    ASSERT_EQ(army.squad->stacks.size(), 1u);
    // The link is null and not a pointer to the empty army.hero, so testing the pointer is enough
    // to know that there is no hero.
    EXPECT_EQ(army.squad->stacks[0].hero, nullptr);
    EXPECT_EQ(army.squad->stacks[0].side, BattleStack::Side::Attacker);
}

TEST(BattleModelTest, SquadThatDoesNotFitTheFieldIsRefused)
{
    // Seven stacks fit, also when empty slots surround them.
    std::vector<AdventureStack> seven(7, AdventureStack(&s_unitA, 1));
    // Gives eight slots of which seven are filled, which shows that the limit counts stacks and
    // not slots.
    seven.insert(seven.begin() + 3, AdventureStack());
    const AdventureArmy fits = makeArmy(seven, true);
    EXPECT_EQ(BattleArmy(&fits, BattleStack::Side::Attacker).squad->stacks.size(), 7u);

    // A garrison read from a map may carry more.
    const AdventureArmy tooMany = makeArmy(std::vector<AdventureStack>(8, AdventureStack(&s_unitB, 2)), true);
    // Caught by hand because the text of the message is checked too. FAIL keeps a missing
    // exception from passing unnoticed.
    try {
        const BattleArmy army(&tooMany, BattleStack::Side::Defender);
        FAIL() << "an eight-stack squad was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "squad of the defender has 8 stacks, at most 7 fit on a battle field");
    }
    EXPECT_THROW(BattleArmy(nullptr, BattleStack::Side::Attacker), std::invalid_argument);
}

TEST(BattleModelTest, SummonedStacksKeepExistingAddresses)
{
    const AdventureArmy adventure = makeArmy({{&s_unitA, 5}, {&s_unitB, 6}}, true);
    BattleArmy          army(&adventure, BattleStack::Side::Attacker);
    // Taken before the summoned stacks are added, so that any move of the squad's stacks would
    // show.
    const BattleStack*  squadStack = &army.squad->stacks[1];
    army.summoned.emplace_back(nullptr, &army.hero, army.side);
    const BattleStack* firstSummoned = &army.summoned.front();
    // With this many additions a std::vector would reallocate and leave pointers to earlier stacks
    // dangling. The container of summoned stacks must therefore keep its elements in place when it
    // grows at the end.
    for (int i = 0; i < 100; ++i)
        army.summoned.emplace_back(nullptr, &army.hero, army.side);
    EXPECT_EQ(&army.summoned.front(), firstSummoned);
    EXPECT_EQ(&army.squad->stacks[1], squadStack);
    EXPECT_EQ(squadStack->count, 6);
}

}
