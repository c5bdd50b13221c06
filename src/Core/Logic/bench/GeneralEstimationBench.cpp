/*
 * Times two ways of running text formulas: a hero formula in a Lua state created for each pass,
 * and a spell's damage formula through a GeneralEstimation built once before the loop. Inputs that
 * stay the same are prepared outside the timed loops, and the results go to DoNotOptimize so that
 * the compiler can't drop the work.
 */
#include "Rules/GeneralEstimation.hpp"

#include "Values/HeroPrimaryParams.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibrarySpell.hpp"
#include "Lua/LuaBinder.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace Zarovia::Core;

namespace {

// One formula run as the hero estimation makes it: fresh state, the shared types, inputs, three lines, outputs.
void estimationFormulaRun(benchmark::State& bench)
{
    const std::vector<std::string> lines = {
        "h.ad:incAtt(skillLevel + 1)",
        "if isSpec then h:incAll(heroLevel // 5) end",
        "h.magic:incSP(skillLevel) bonus = h.ad.att * 2",
    };
    for (auto _ : bench) {
        // Built anew in each pass, since the formulas change h and a hero kept between passes
        // could carry one result into the next.
        HeroPrimaryParams hero{{5, 3}, {2, 1}};
        Lua::State        state;
        GeneralEstimation::bindTypes(state);
        Lua::setGlobalRef(state, "h", hero);
        Lua::setGlobal(state, "skillLevel", 2);
        Lua::setGlobal(state, "heroLevel", 10);
        Lua::setGlobal(state, "isSpec", true);
        GeneralEstimation::runLines(state, lines);
        const auto bonus = state.getNumber("bonus");
        benchmark::DoNotOptimize(hero);
        benchmark::DoNotOptimize(bonus);
    }
}
BENCHMARK(estimationFormulaRun)->Unit(benchmark::kMicrosecond);

void spellBaseDamage(benchmark::State& bench)
{
    // The estimation gets the address of rules, so rules is declared first and destroyed after it.
    const LibraryGameRules  rules;
    const GeneralEstimation estimation(&rules);
    LibrarySpell            spell;
    spell.calc = {
        "damage = spellPower * 10 + (level + 1) * 10", "if isSpec then damage = damage * (100 + heroLevel * 3) / 100 end"};
    SpellCastParams cast;
    cast.spell         = &spell;
    cast.sp            = 7;
    cast.level         = 2;
    cast.heroSpecLevel = 12;
    for (auto _ : bench)
        benchmark::DoNotOptimize(estimation.spellBaseDamage(3, cast, 0, false));
}
BENCHMARK(spellBaseDamage)->Unit(benchmark::kMicrosecond);

}
