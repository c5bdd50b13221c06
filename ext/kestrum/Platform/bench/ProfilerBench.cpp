#include "Profiler.hpp"

#include <benchmark/benchmark.h>

using namespace Kestrum;

// The common case: the same nested path recorded again and again.
static void BM_NestedScopeSamePath(benchmark::State& state)
{
    ProfilerContext context;
    ProfilerScope   outer("load", context, true);
    for (auto _ : state) {
        ProfilerScope scope("scan", context, true);
        benchmark::DoNotOptimize(&scope);
    }
}
BENCHMARK(BM_NestedScopeSamePath);

// Two sibling paths alternating, so each close searches the record map.
static void BM_NestedScopeAlternatingPaths(benchmark::State& state)
{
    ProfilerContext context;
    ProfilerScope   outer("load", context, true);
    bool            flip = false;
    for (auto _ : state) {
        ProfilerScope scope(flip ? "scan" : "index", context, true);
        benchmark::DoNotOptimize(&scope);
        flip = !flip;
    }
}
BENCHMARK(BM_NestedScopeAlternatingPaths);

static void BM_ScopeTimer(benchmark::State& state)
{
    for (auto _ : state) {
        ScopeTimer timer;
        benchmark::DoNotOptimize(timer.elapsedNano());
    }
}
BENCHMARK(BM_ScopeTimer);
