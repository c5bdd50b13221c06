// Generation of the fixture template through the converter's template task: milliseconds per
// stage (from the generator's "End stage: X (N us.)" lines) and in total, averaged over the
// seeds that generate, and the share of seeds that generate without error. The smoke run
// (ZR_BENCH_SMOKE set) makes one small map instead.

#include "Rmg/TemplateGenerationRig.hpp"

#include "TestUtils.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace Zarovia {
namespace {

// Stage name -> microseconds of one generation log.
std::map<std::string, int64_t> stageTimes(const std::string& log)
{
    static const std::regex        endLine(R"(^      End stage: (\w+) \((\d+) us\.\)$)");
    std::map<std::string, int64_t> result;
    std::istringstream             in(log);
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_match(line, match, endLine))
            result[match[1]] += std::stoll(match[2]);
    }
    return result;
}

// range(0): map side, range(1): depth, range(2): number of seeds (from 1).
void BM_GenerateFixtureTemplate(benchmark::State& state)
{
    const int64_t  side  = state.range(0);
    const int64_t  depth = state.range(1);
    const uint64_t seeds = uint64_t(state.range(2));

    Testing::TemplateRun           run(side, depth);
    std::map<std::string, int64_t> stageUs;
    double                         totalMs   = 0;
    uint64_t                       generated = 0;
    std::string                    firstError;
    for (auto _ : state) {
        for (uint64_t seed = 1; seed <= seeds; ++seed) {
            const auto start = std::chrono::steady_clock::now();
            try {
                const std::string json = run.generate(seed);
                benchmark::DoNotOptimize(json.size());
            } catch (const std::exception& e) {
                if (firstError.empty())
                    firstError = "seed " + std::to_string(seed) + ": " + e.what();
                continue;
            }
            totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            ++generated;
            for (const auto& [stage, us] : stageTimes(run.rig.log.str()))
                stageUs[stage] += us;
        }
    }
    const double runs    = double(state.iterations());
    const double perMap  = generated ? 1.0 / double(generated) : 0.0;
    state.counters["ok"] = double(generated) / (double(seeds) * runs);
    state.counters["ms"] = totalMs * perMap;
    for (const auto& [stage, us] : stageUs)
        state.counters[stage + "_ms"] = double(us) / 1000.0 * perMap;
    if (!firstError.empty())
        state.SetLabel(firstError.substr(0, 120));
}

void registerGeneration(benchmark::internal::Benchmark* bench)
{
    bench->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    if (Testing::benchSmokeRun()) {
        bench->Args({72, 1, 1});
    } else {
        bench->Args({144, 1, 50});
        bench->Args({252, 2, 50});
    }
}
BENCHMARK(BM_GenerateFixtureTemplate)->Apply(registerGeneration);

}
}
