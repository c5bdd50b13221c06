/*
 * Measures the Lua binding by itself, with two small local types in place of game records.
 * formulaRun binds both types to a new state, passes the inputs in, runs three lines and reads the
 * results back. emptyState measures the state alone, so the gap between the two is roughly the
 * cost of binding, running and reading.
 */
#include "Lua/LuaBinder.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Lua = Zarovia::Core::Lua;

namespace {

struct AttackDefense {
    std::int32_t attack                                 = 0;
    std::int32_t defense                                = 0;
    bool         operator==(const AttackDefense&) const = default;
};

struct Params {
    AttackDefense ad;
    std::int32_t  speed     = 0;
    std::int32_t  maxHealth = 0;
};

// The description is built on the first call and kept until the program ends, so later passes pay
// only for binding it and the returned reference stays valid.
const Lua::TypeInfo& attackDefenseType()
{
    static const Lua::TypeInfo info = Lua::UserType<AttackDefense>("AttackDefense")
                                          .field("att", &AttackDefense::attack)
                                          .field("def", &AttackDefense::defense)
                                          .method("incAtt", [](AttackDefense& p, std::int32_t v) { p.attack += v; })
                                          .method("incAll",
                                              [](AttackDefense& p, std::int32_t v) {
                                                  p.attack += v;
                                                  p.defense += v;
                                              })
                                          .eq()
                                          .build();
    return info;
}

// Registering ad as a field is what lets a formula write p.ad:incAtt(...).
const Lua::TypeInfo& paramsType()
{
    static const Lua::TypeInfo info = Lua::UserType<Params>("Params")
                                          .field("ad", &Params::ad)
                                          .field("speed", &Params::speed)
                                          .field("maxHealth", &Params::maxHealth)
                                          .build();
    return info;
}

// One formula run as the estimations make it: fresh state, bind, inputs, lines, outputs.
void formulaRun(benchmark::State& bench)
{
    // With the inputs below, incAtt(2 + 1) takes attack from 5 to 8, incAll(2) makes it 10 and
    // defense 5, speed goes from 6 to 8, and damage is 10 * 2 = 20.
    const std::vector<std::string> lines = {
        "p.ad:incAtt(skillLevel + 1)",
        "if skillLevel > 1 then p.ad:incAll(2) end",
        "p.speed = p.speed + skillLevel damage = p.ad.att * 2",
    };
    // Const and shared by the passes; the changed values come back from the state as a separate
    // Params.
    const Params input{{5, 3}, 6, 40};
    for (auto _ : bench) {
        Lua::State state;
        state.bind(attackDefenseType());
        state.bind(paramsType());
        Lua::setGlobal(state, "p", input);
        Lua::setGlobal(state, "skillLevel", 2);
        for (const std::string& line : lines)
            state.run(line);
        const Params output = Lua::getGlobal<Params>(state, "p");
        const auto   damage = state.getNumber("damage");
        benchmark::DoNotOptimize(output);
        benchmark::DoNotOptimize(damage);
    }
}
BENCHMARK(formulaRun)->Unit(benchmark::kMicrosecond);

// The fixed cost alone: a fresh state with the math library.
void emptyState(benchmark::State& bench)
{
    for (auto _ : bench) {
        Lua::State state;
        benchmark::DoNotOptimize(state.handle());
    }
}
BENCHMARK(emptyState)->Unit(benchmark::kMicrosecond);

} // namespace
