/*
 * Checks what squadAfterAction makes of a squad, slot by slot. Squads are written as lists of
 * signed counts, turned into real stacks for the call and turned back for the comparison, so a
 * case reads as before and after. An action names its stacks by address, so it has to point into
 * the very squad that is passed along. The equal split gets a second test that goes through many
 * totals and checks general rules in place of fixed results.
 */
#include "Records/LibraryUnit.hpp"
#include "Rules/SquadActions.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using namespace Zarovia::Core;

namespace {

using Type = IAdventureSquadControl::StackAction::Type;

// Units are told apart by the address of their record, so the helpers and tests have to share
// these two objects.
const LibraryUnit s_pikeman{.id = "pikeman"};
const LibraryUnit s_archer{.id = "archer"};

// A squad of seven slots from counts: a positive count is a pikeman stack, a negative one an archer
// stack of that size, 0 an empty slot.
AdventureSquad squadOf(const std::vector<int>& counts)
{
    AdventureSquad squad;
    // The squad has seven slots however short the list is. A longer list would write past the end.
    squad.stacks.resize(7);
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i] != 0)
            squad.stacks[i] = AdventureStack(counts[i] > 0 ? &s_pikeman : &s_archer, std::abs(counts[i]));
    return squad;
}

// The slots in the same notation.
std::vector<int> countsOf(const std::vector<UnitWithCount>& slots)
{
    // A slot without a unit gives 0 whatever its count says, and a unit other than the pikeman is
    // taken for an archer.
    std::vector<int> counts;
    for (const UnitWithCount& slot : slots)
        counts.push_back(!slot.id ? 0 : slot.id == &s_pikeman ? slot.n : -slot.n);
    return counts;
}

// Turns slot numbers into the addresses the action needs. The squad is a local that lives until
// the result is converted, and -1 for the target means none.
std::vector<int> act(const std::vector<int>& counts, Type type, size_t from, int to = -1)
{
    const AdventureSquad                squad = squadOf(counts);
    IAdventureSquadControl::StackAction action;
    action.type = type;
    action.from = &squad.stacks[from];
    action.to   = to >= 0 ? &squad.stacks[size_t(to)] : nullptr;
    return countsOf(squadAfterAction(squad, action));
}

TEST(SquadActions, EachActionGivesTheSlotsOfItsContract)
{
    struct Case {
        const char*      name;
        std::vector<int> before;
        Type             type;
        size_t           from;
        int              to;
        std::vector<int> after;
    };
    // A swap is symmetric except for a merge, where the sum 4 + 5 = 9 ends up in the acting slot 2
    // and the target is emptied. Single units go to the first free slots: 3 pikemen fill two of
    // them and keep one, so the last slot stays empty.
    const Case cases[] = {
        {"delete", {5, -3}, Type::DeleteStack, 1, -1, {5, 0, 0, 0, 0, 0, 0}},
        {"swap with another unit", {5, -3}, Type::SwapItems, 0, 1, {-3, 5, 0, 0, 0, 0, 0}},
        {"move onto an empty slot", {5, -3}, Type::SwapItems, 4, 0, {0, -3, 0, 0, 5, 0, 0}},
        {"merge the same unit", {5, -3, 4}, Type::SwapItems, 2, 0, {0, -3, 9, 0, 0, 0, 0}},
        {"swap a slot with itself", {5}, Type::SwapItems, 0, 0, {5, 0, 0, 0, 0, 0, 0}},
        {"split one of one", {1, -3}, Type::SplitOneUnit, 0, -1, {1, -3, 0, 0, 0, 0, 0}},
        {"split one of five", {5, -3}, Type::SplitOneUnit, 0, -1, {4, -3, 1, 0, 0, 0, 0}},
        {"split one without room", {5, 1, 1, 1, 1, 1, 1}, Type::SplitOneUnit, 0, -1, {5, 1, 1, 1, 1, 1, 1}},
        {"split an empty slot", {0, 5}, Type::SplitOneUnit, 0, -1, {0, 5, 0, 0, 0, 0, 0}},
        {"fill with ones", {3, -1, -1, 0, -1}, Type::SplitOnesFill, 0, -1, {1, -1, -1, 1, -1, 1, 0}},
        {"fill with ones keeps one", {2}, Type::SplitOnesFill, 0, -1, {1, 1, 0, 0, 0, 0, 0}},
        {"group together", {2, -3, 4, 0, 5}, Type::GroupTogether, 2, -1, {0, -3, 11, 0, 0, 0, 0}},
        {"group an empty slot", {0, 2, 3}, Type::GroupTogether, 0, -1, {0, 2, 3, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(act(c.before, c.type, c.from, c.to), c.after) << c.name;
}

TEST(SquadActions, EqualSplitSharesTheTotalAmongTheStacksAndTheFirstEmptySlot)
{
    struct Case {
        const char*      name;
        std::vector<int> before;
        size_t           from;
        std::vector<int> after;
    };
    // The existing stacks round up and the new slot takes the rest: 10 in two stacks gives 4, 4
    // and 2, not 4, 3 and 3. Two stacks of 1 have nothing left for a new slot and stay as they
    // are.
    const Case cases[] = {
        {"10 and 5", {10, 0, 5}, 0, {5, 5, 5, 0, 0, 0, 0}},
        {"a single 7", {7}, 0, {4, 3, 0, 0, 0, 0, 0}},
        {"two of 1", {1, 1}, 1, {1, 1, 0, 0, 0, 0, 0}},
        {"10 in two stacks", {6, 4}, 0, {4, 4, 2, 0, 0, 0, 0}},
        // q = 13 div 6 = 2, c = 3 and the new slot -2 by the plain rule.
        {"five stacks of 13", {3, 3, 3, 2, 2}, 4, {3, 2, 2, 2, 2, 2, 0}},
        {"other units stay", {-4, 9, -2}, 1, {-4, 5, -2, 4, 0, 0, 0}},
        {"no empty slot", {9, 1, 1, 1, 1, 1, -1}, 0, {9, 1, 1, 1, 1, 1, -1}},
        {"an empty acting slot", {0, 9}, 0, {0, 9, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(act(c.before, Type::EqualSplit, c.from), c.after) << c.name;
}

TEST(SquadActions, EqualSplitKeepsTheTotalAndGivesTheNewSlotNoMoreThanAStack)
{
    // At most six stacks, so that one of the seven slots is free, and totals start at one unit per
    // stack.
    for (int stacks = 1; stacks <= 6; ++stacks) {
        for (int total = stacks; total <= 60; ++total) {
            std::vector<int> before(size_t(stacks), total / stacks);
            // The first stack takes the remainder to make the sum right: 11 in 4 stacks becomes 5,
            // 2, 2, 2.
            before[0] += total % stacks;
            const std::vector<int> after = act(before, Type::EqualSplit, 0);
            const int              sum   = std::accumulate(after.begin(), after.end(), 0);
            EXPECT_EQ(sum, total) << stacks << " " << total;
            // With one unit per stack a new slot could be filled only by emptying another, so
            // nothing may change.
            if (total == stacks) {
                EXPECT_EQ(std::vector<int>(after.begin(), after.begin() + stacks), before);
                continue;
            }
            // The stacks differ by one at most; the new slot holds one at least and no more than any stack.
            const std::vector<int> shared(after.begin(), after.begin() + stacks);
            const auto [low, high] = std::minmax_element(shared.begin(), shared.end());
            // The stacks fill the slots from the front, so the index equal to their number is the
            // first empty slot.
            EXPECT_GE(after[size_t(stacks)], 1) << stacks << " " << total;
            EXPECT_LE(after[size_t(stacks)], *low) << stacks << " " << total;
            EXPECT_LE(*high - *low, 1) << stacks << " " << total;
        }
    }
    // The second argument counts the new slot too, so this is the split of a single stack of 7.
    EXPECT_EQ(equalSplitCounts(7, 2), (std::vector<int32_t>{4, 3}));
    // Zero slots give an empty list and no division by zero.
    EXPECT_TRUE(equalSplitCounts(7, 0).empty());
}

TEST(SquadActions, AStackOfAnotherSquadChangesNothing)
{
    const AdventureSquad squad = squadOf({5, -3});
    // Holds the same units and counts as the first squad, so the address is all that tells the
    // stacks apart.
    const AdventureSquad other = squadOf({5, -3});
    for (Type type : {Type::DeleteStack, Type::EqualSplit, Type::GroupTogether}) {
        IAdventureSquadControl::StackAction action;
        action.type = type;
        action.from = &other.stacks[0];
        EXPECT_EQ(countsOf(squadAfterAction(squad, action)), (std::vector<int>{5, -3, 0, 0, 0, 0, 0}));
    }
    IAdventureSquadControl::StackAction swap;
    swap.type = Type::SwapItems;
    // Here the acting slot belongs to the squad and the target does not, which is enough to drop
    // the action.
    swap.from = &squad.stacks[2];
    swap.to   = &other.stacks[0];
    EXPECT_EQ(countsOf(squadAfterAction(squad, swap)), (std::vector<int>{5, -3, 0, 0, 0, 0, 0}));
}

}
