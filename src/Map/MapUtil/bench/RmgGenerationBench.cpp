// Generation of a shipped random-map template (2SM4d(3)) on the shipped sod_base through the
// converter's template task: milliseconds per stage (from the generator's "End stage: X (N us.)"
// lines) and in total, averaged over the seeds that generate, and the share of seeds that generate
// without error. The generator joins map levels nowhere and the legacy templates put no zone on the
// lower level, so the two-level runs take the template's zones and connections a second time on
// that level, without owners. The smoke run (ZR_BENCH_SMOKE set) makes one small map of a small
// template instead.

#include "ShippedTemplate.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace Zarovia {
namespace {

bool smokeRun()
{
    return std::getenv("ZR_BENCH_SMOKE") != nullptr;
}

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

using Kestrum::PropertyTree;
using Kestrum::PropertyTreeScalar;

// The template at the depth: for two levels its zones and connections again on the lower level,
// owned by nobody, with their own towns only.
PropertyTree templateAtDepth(const std::string& key, int64_t depth)
{
    PropertyTree doc               = Testing::shippedTemplate(key);
    doc["tileMap"]["depth"]        = PropertyTree(PropertyTreeScalar(depth));
    PropertyTree&      zones       = doc["template"]["zones"];
    PropertyTree&      connections = doc["template"]["connections"];
    const PropertyTree upperZones = zones, upperConnections = connections;
    if (depth < 2)
        return doc;
    for (const auto& [id, zone] : upperZones.getMap()) {
        if (!zone.contains("isNormal"))
            continue;
        PropertyTree lower      = zone;
        lower["centerAvg"]["z"] = PropertyTree(PropertyTreeScalar(int64_t(1)));
        lower["player"]         = PropertyTree(PropertyTreeScalar(std::string()));
        if (lower.contains("towns"))
            for (auto& [name, town] : lower["towns"].getMap()) {
                town["playerControlled"] = PropertyTree(PropertyTreeScalar(false));
                town["town"]["isMain"]   = PropertyTree(PropertyTreeScalar(false));
            }
        zones["u" + id] = lower;
    }
    for (const auto& [id, connection] : upperConnections.getMap()) {
        PropertyTree lower    = connection;
        lower["from"]         = PropertyTree(PropertyTreeScalar("u" + connection["from"].getScalar().toString()));
        lower["to"]           = PropertyTree(PropertyTreeScalar("u" + connection["to"].getScalar().toString()));
        connections["u" + id] = lower;
    }
    return doc;
}

// range(0): map side, range(1): depth, range(2): number of seeds (from 1).
void BM_GenerateShippedTemplate(benchmark::State& state, const char* key)
{
    const int64_t  side  = state.range(0);
    const int64_t  depth = state.range(1);
    const uint64_t seeds = uint64_t(state.range(2));

    Testing::ShippedTemplateRun    run(templateAtDepth(key, depth), side);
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
    if (smokeRun()) {
        benchmark::RegisterBenchmark("BM_GenerateShippedTemplate/2sm2a", BM_GenerateShippedTemplate, "2sm2a")
            ->Args({72, 1, 1})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        return;
    }
    benchmark::RegisterBenchmark("BM_GenerateShippedTemplate/2sm4d_3", BM_GenerateShippedTemplate, "2sm4d_3")
        ->Args({144, 1, 20})
        ->Args({144, 2, 20})
        ->Args({252, 2, 20})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

const int s_registered = (registerGeneration(), 0);

}
}
