// Generation of a shipped random-map template (2SM4d(3)) on the shipped sod_base through the
// converter's template task: milliseconds per stage (from the generator's "End stage: X (N us.)"
// lines) and in total, averaged over the seeds that generate, and the share of seeds that generate
// without error. Two-level runs take the template's zones and connections a second time on the
// lower level (Testing::shippedTemplateAtDepth). The smoke run (ZR_BENCH_SMOKE set) makes one
// small map of a small template instead.
//
// Figures (one core, taskset -c 1, RelWithDebInfo, mean per map over seeds 1-20, ms), before and
// after the k-means with distance table and block bounds, the per-tile distance-field state, the
// bulk heat levels and the edge mask:
//
//   map           total          ZoneTilesInitial  CellSegmentation  HeatMap     Refinement  BorderRoads
//   144 x 144 x 1   414 ->  237      81 ->  23         36 ->  13         52 ->  18   21 ->  5    22 ->  4
//   144 x 144 x 2  1037 ->  496     321 ->  49         76 ->  26        108 ->  37   43 -> 10    46 ->  9
//   252 x 252 x 2  3514 -> 1748     980 -> 210        552 -> 123        433 -> 134  142 -> 37   142 -> 31
//
// At 252 x 252 x 2 the rest is now Obstacles (381 -> 389), Rewards (339 -> 305) and
// RoadsPlacement (182 -> 179), which these changes leave alone. The maps are byte-identical
// (GenerationDigest tests).
//
// With the treasure bands' full targets, zones whose objects need more tiles than are free place
// what fits at once instead of drawing them three times: 252 x 252 x 2 total 2576 -> 1869, Rewards
// 1436 -> 915 (same machine, main's build then 1638 and 277).
//
// The heap keeping the generator's large blocks (Kestrum::growHeapInLargeSteps with a 128 MB step,
// no huge-page advice), on a machine where a page fault costs more: 252 x 252 x 2 total 2386 ->
// 1705, Rewards 1134 -> 808 (the build before it 2435 there). With the huge-page advice 1907: the
// kernel compacts memory on the first touch of each advised page.
//
// With the visitables' limits per zone, the random piles and the targets in whole units: 252 x 252
// x 2 total 1687, Rewards 787 (taskset -c 3).
//
// With the zones filled as the legacy generator fills them, before and after the placement probe,
// the kept per-segment levels and exclaves, the quartered k-means blocks, the obstacle masks as bit
// rows, A* with a heap, the level maps' slots, the object pools' indexes and the database built
// without merged copies (Release, taskset -c 1, ms per map; the maps are byte-identical):
//
//   map                    total         ZoneTilesInitial  RoadsPlacement  HeatMap    Rewards     Obstacles
//   2sm4d_3 144 x 144 x 1   302 ->  201     23 ->  17         19 ->  9       17 -> 11   135 ->  65   32 -> 15
//   2sm4d_3 252 x 252 x 1   960 ->  633     83 ->  51         74 -> 41       58 -> 36   417 -> 192   95 -> 48
//   2sm4d_3 144 x 144 x 2   603 ->  332     49 ->  28         40 -> 17       33 -> 18   259 -> 101   67 -> 24
//   2sm4d_3 252 x 252 x 2  1924 -> 1064    180 ->  86        146 -> 72      114 -> 59   816 -> 318  200 -> 78
//   8xm8 204 x 204 x 1      703 ->  383     88 ->  42         24 ->  9       30 -> 18   286 -> 115   86 -> 31
//
// (8xm8: 8 players, the guards at 173 %, seeds 1-10.) The whole MapGenerateTool process on one core,
// seed 42, one level: 2sm4d_3 144 0.40 -> 0.22 s, 252 1.09 -> 0.60 s, 8xm8 204 0.83 -> 0.45 s.

#include "MemoryUtils.hpp"
#include "ShippedTemplate.hpp"
#include "TestUtils.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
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
    for (std::string line; std::getline(in, line);)
        if (std::smatch match; std::regex_match(line, match, endLine))
            result[match[1]] += std::stoll(match[2]);
    return result;
}

// range(0): map side, range(1): depth, range(2): number of seeds (from 1), range(3): players,
// range(4): guard percent (0: the settings' default).
void BM_GenerateShippedTemplate(benchmark::State& state, const char* key)
{
    const int64_t  side    = state.range(0);
    const int64_t  depth   = state.range(1);
    const uint64_t seeds   = uint64_t(state.range(2));
    const int      players = int(state.range(3));
    const int      guards  = int(state.range(4));
    // As MapGenerateTool and ScenarioStudio do at their start: the heap keeps the generator's large
    // blocks. From here on the process keeps the setting.
    static const bool s_heapSet = Kestrum::growHeapInLargeSteps(size_t(128) << 20, false);
    (void)s_heapSet;

    Testing::ShippedTemplateRun    run(Testing::shippedTemplateAtDepth(key, depth), side, players, guards);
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
            for (const auto& [stage, us] : stageTimes(run.log.str()))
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

void registerGeneration()
{
    if (Testing::benchSmokeRun()) {
        benchmark::RegisterBenchmark("BM_GenerateShippedTemplate/2sm2a", BM_GenerateShippedTemplate, "2sm2a")
            ->Args({72, 1, 1, 2, 0})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        return;
    }
    benchmark::RegisterBenchmark("BM_GenerateShippedTemplate/2sm4d_3", BM_GenerateShippedTemplate, "2sm4d_3")
        ->Args({144, 1, 20, 2, 0})
        ->Args({252, 1, 20, 2, 0})
        ->Args({144, 2, 20, 2, 0})
        ->Args({252, 2, 20, 2, 0})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Many small zones: 8 players, the guards at 173 % (the legacy "monsters 4").
    benchmark::RegisterBenchmark("BM_GenerateShippedTemplate/8xm8", BM_GenerateShippedTemplate, "8xm8")
        ->Args({204, 1, 10, 8, 173})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

const int s_registered = (registerGeneration(), 0);

}
}
