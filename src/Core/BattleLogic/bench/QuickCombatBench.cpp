// Quick combat: seven stacks against seven, heroes with spellbooks, one AI playing both sides until
// the battle ends. Reports the time of a whole battle (estimates and manager included) and of
// one AI step.

#include "BattleTestFixture.hpp"

#include "AI.hpp"
#include "RandomGenerator.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Side = BattleStack::Side;

namespace {

// Upper bound on AI steps per battle, so a battle that never ends cannot hang the benchmark.
constexpr int32_t s_stepLimit = 1000;

void setUpQuickArmies(BattleTestFixture& f)
{
    f.setStacks(Side::Attacker,
        {{"sod.unit.pikeman", 20}, {"sod.unit.archer", 12}, {"sod.unit.griffin", 8}, {"sod.unit.crusader", 5},
            {"sod.unit.cavalier", 2}, {"sod.unit.angel", 1}, {"sod.unit.marksman", 6}});
    f.setStacks(Side::Defender,
        {{"sod.unit.skeleton", 30}, {"sod.unit.wraith", 8}, {"sod.unit.troll", 4}, {"sod.unit.magog", 10},
            {"sod.unit.redDragon", 1}, {"sod.unit.archer", 10}, {"sod.unit.peasant", 40}});
    f.setHero(Side::Attacker, "sod.hero.orrin", {"sod.artifact.special.spellbook"});
    f.setHero(Side::Defender, "sod.hero.valeska", {"sod.artifact.special.spellbook"});
    // Both heroes get the same three spells and 30 mana, written into the armies before the caller
    // runs make().
    for (AdventureArmy* army : {&f.attAdv, &f.defAdv}) {
        army->hero.hasSpellBook = true;
        army->hero.spellbook    = {f.spell("sod.spell.magicArrow"), f.spell("sod.spell.bless"), f.spell("sod.spell.haste")};
        army->hero.mana         = 30;
    }
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void quickCombat(benchmark::State& state)
{
    // Set ZR_QUICK_PROFILE to print the AI's profiling report of the first battle.
    const bool printProfile = std::getenv("ZR_QUICK_PROFILE") != nullptr;
    fixtureDatabase(); // loaded once, outside the timed battles

    // Incremented before use, so the first battle gets seed 1, the second seed 2, and so on. Every
    // call of this function replays the same sequence, which keeps runs comparable.
    uint64_t seed    = 0;
    int64_t  battles = 0;
    int64_t  steps   = 0;
    double   setupMs = 0;
    double   fightMs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        BattleTestFixture       f;
        setUpQuickArmies(f);
        auto rng = std::make_shared<RandomGenerator>();
        rng->setSeed(++seed);
        // The generator has to be handed over before make() builds the battle.
        f.rng = rng;
        f.make();
        f.manager->start();
        const std::unique_ptr<IAI> ai = f.manager->makeAI(AI::defaultParams(), *f.manager);
        setupMs += msSince(start);

        const Clock::time_point fight = Clock::now();
        const int32_t           left  = ai->runSteps(s_stepLimit);
        fightMs += msSince(fight);
        // runSteps returns the unused part of the limit, so zero means it was used up. With 940
        // left, the battle took 60 steps.
        if (left == 0) {
            state.SkipWithError("the battle did not finish");
            break;
        }
        steps += s_stepLimit - left;
        ++battles;
        // The counter is local, so the report can appear again if the benchmark library calls this
        // function more than once.
        if (printProfile && battles == 1)
            std::fprintf(stderr, "%s\n", ai->getProfilingReport().c_str());
    }
    // Avoids dividing by zero when the very first battle hits the step limit.
    if (battles == 0)
        return;
    // These averages come from the manual clocks, so they exclude printing the report and
    // destroying the fixture, which the library's own loop time includes. Setup counts towards
    // battle_ms but not step_ms: 90 ms of fighting over 180 steps gives 0.5 ms per step.
    state.counters["battle_ms"] = (setupMs + fightMs) / static_cast<double>(battles);
    state.counters["setup_ms"]  = setupMs / static_cast<double>(battles);
    state.counters["steps"]     = static_cast<double>(steps) / static_cast<double>(battles);
    state.counters["step_ms"]   = fightMs / static_cast<double>(steps);
}
BENCHMARK(quickCombat)->Unit(benchmark::kMillisecond);

}
