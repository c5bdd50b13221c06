// Construction, placement, lookups and the shared operations of the battle manager.

#include "BattleTestFixture.hpp"

#include "TestUtils.hpp"

#include <gtest/gtest.h>

using namespace Zarovia::Core;
using namespace Zarovia::Core::Testing;
using Side = BattleStack::Side;

TEST(BattleManagerPlacement, SevenAgainstSevenInSquadOrder)
{
    BattleTestFixture f;
    const std::vector<BattleTestFixture::StackSpec> seven{{"sod.unit.pikeman", 1}, {"sod.unit.halberdier", 2}, {"sod.unit.archer", 3},
                                                          {"sod.unit.griffin", 4}, {"sod.unit.crusader", 5}, {"sod.unit.peasant", 6},
                                                          {"sod.unit.skeleton", 7}};
    f.setStacks(Side::Attacker, seven);
    f.setStacks(Side::Defender, seven);
    BattleManager& m = f.make();

    const auto all = m.getAllStacks(false);
    ASSERT_EQ(all.size(), 14u);
    const std::vector<int> rows{0, 2, 4, 5, 6, 8, 10};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(all[i], &f.stack(Side::Attacker, i));
        EXPECT_EQ(all[i + 7], &f.stack(Side::Defender, i));
        EXPECT_EQ(all[i]->pos.getMainPos(), BattlePosition(0, rows[i]));
        EXPECT_EQ(all[i + 7]->pos.getMainPos(), BattlePosition(14, rows[i]));
    }
    // Two-cell stacks reach toward the enemy.
    EXPECT_EQ(all[3]->pos.getSecondaryPos(), BattlePosition(1, 5));
    EXPECT_EQ(all[10]->pos.getSecondaryPos(), BattlePosition(13, 5));
    EXPECT_EQ(all[10]->pos.getSight(), BattlePositionExtended::Sight::tl);
    EXPECT_EQ(m.getAllStacks(true).size(), 0u) << "the living list is built by the first state update";
}
