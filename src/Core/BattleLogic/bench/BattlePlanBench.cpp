// Move plans as the AI asks for them: each floods the field and estimates the strike and the
// retaliation, on a full field of seven stacks a side.

#include "BattleTestFixture.hpp"

#include <benchmark/benchmark.h>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Side = BattleStack::Side;

namespace {

const std::vector<BattleTestFixture::StackSpec> s_seven{{"sod.unit.pikeman", 20}, {"sod.unit.halberdier", 15},
    {"sod.unit.archer", 12}, {"sod.unit.griffin", 8}, {"sod.unit.crusader", 5}, {"sod.unit.troll", 4}, {"sod.unit.skeleton", 30}};

struct Battle {
    BattleTestFixture f;
    BattleStack*      active = nullptr;

    Battle()
    {
        f.setStacks(Side::Attacker, s_seven);
        f.setStacks(Side::Defender, s_seven);
        f.make();
        f.manager->start();
        active = f.manager->getActiveStack();
    }
};

// A strike on the second cell of a two-cell defender, walking across the field to it.
void planMeleeWithWalk(benchmark::State& state)
{
    Battle               battle;
    BattleManager&       m      = *battle.f.manager;
    const BattleStack&   target = battle.f.stack(Side::Defender, 3);
    const BattlePosition struck = target.pos.getSecondaryPos();

    BattlePlanMoveParams move{.target = battle.active->pos, .ignoreSpeed = true};
    move.target.setRightPos({struck.x - 1, struck.y});
    const BattlePlanAttackParams attack{
        .target = struck, .dir = BattleAttackDirection::R, .alt = BattlePlanAttackParams::Alteration::forceMelee};
    if (!m.findPlanMove(move, attack).isValid) {
        state.SkipWithError("the plan is not valid");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(m.findPlanMove(move, attack));
}
BENCHMARK(planMeleeWithWalk);

void availableCells(benchmark::State& state)
{
    Battle         battle;
    BattleManager& m = *battle.f.manager;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.findAvailable(battle.active));
}
BENCHMARK(availableCells);

}
