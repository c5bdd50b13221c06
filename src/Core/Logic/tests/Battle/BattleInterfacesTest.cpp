// Default plan records and the empty listener.

#include "Battle/BattleStack.hpp"
#include "Battle/IBattleNotify.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace Zarovia::Core;

namespace {

// Both plan records are checked field by field, so a new default that looks like a usable plan,
// such as a set target, fails here.
TEST(BattleInterfacesTest, DefaultPlansAreNotValid)
{
    const BattlePlanMove move;
    EXPECT_FALSE(move.isValid);
    EXPECT_EQ(move.attackMode, BattlePlanMove::Attack::No);
    EXPECT_EQ(move.attackDirection, BattleAttackDirection::None);
    // Starts at 1 rather than 0, unlike the null and unset fields around it.
    EXPECT_EQ(move.rangedDenom, 1);
    EXPECT_EQ(move.attacker, nullptr);
    EXPECT_EQ(move.target, nullptr);
    EXPECT_TRUE(move.attackTarget.isUnset());
    EXPECT_TRUE(move.from.getMainPos().isUnset());
    EXPECT_TRUE(move.moveTo.getMainPos().isUnset());
    EXPECT_FALSE(move.mainDamage.valid);
    EXPECT_FALSE(move.retaliationDamage.valid);

    const BattlePlanCast cast;
    EXPECT_FALSE(cast.isValid);
    EXPECT_EQ(cast.spell, nullptr);
    EXPECT_TRUE(cast.target.isUnset());
}

// A listener that counts what it overrides and leaves the rest to the empty bodies.
class CountingNotify : public BattleNotifyEmpty {
public:
    void    onStartRound(int32_t round) override { lastRound = round; }
    // Starts at 0, so the 4 checked at the end of the test can only have come through the
    // override.
    int32_t lastRound = 0;
};

TEST(BattleInterfacesTest, EmptyListenerTakesEveryNotification)
{
    auto                  listener = std::make_unique<CountingNotify>();
    // Calls go through the interface reference, so virtual dispatch has to pick the override for
    // onStartRound and the inherited bodies for the other notifications.
    IBattleNotify&        notify   = *listener;
    const BattleStack     stack;
    IBattleNotify::Caster caster;
    BattlePositionPath    path{{1, 1}, {2, 1}};

    notify.beforeMove(&stack, path);
    notify.beforeAttackMelee(&stack, {}, true);
    notify.beforeAttackRanged(&stack, {});
    notify.beforeWait(&stack);
    notify.beforeGuard(&stack, 3);
    notify.onStackUnderEffect(&stack, IBattleNotify::Effect::Regenerate);
    notify.onCast(caster, {}, nullptr);
    notify.onSummon(caster, nullptr, &stack);
    notify.onPositionReset(&stack);
    notify.onStartRound(4);
    notify.onBattleFinished(BattleResult{2});
    notify.onStateChanged();
    notify.onControlAvailableChanged(true);

    EXPECT_EQ(listener->lastRound, 4);
    // The move turns a pointer to the derived class into one to the interface, so the delete at
    // the end of the scope needs a virtual destructor in IBattleNotify. From here on listener is
    // null, while the object itself lives until owned goes.
    std::unique_ptr<IBattleNotify> owned = std::move(listener); // destroyed through the interface
}

}
