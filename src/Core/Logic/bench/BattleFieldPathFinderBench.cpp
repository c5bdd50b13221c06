// One movement query of a battle: flood the field around obstacles, then list and walk.

#include "Battle/BattleFieldPathFinder.hpp"

#include <benchmark/benchmark.h>

using namespace Zarovia::Core;

namespace {

// Blocks column 7 in every row from 0 to 10 except 9, so (7, 9) is the one opening between the
// start in column 0 and the target in column 14. Three single obstacles are added beside the wall.
BattlePositionSet scatteredObstacles()
{
    BattlePositionSet obstacles;
    for (int y = 0; y < 11; ++y)
        if (y != 9)
            obstacles.insert({7, y});
    obstacles.insert({3, 4});
    obstacles.insert({4, 4});
    obstacles.insert({11, 2});
    return obstacles;
}

void floodField(benchmark::State& state)
{
    BattleFieldPathFinder finder(BattleFieldGeometry{15, 11});
    finder.setObstacles(scatteredObstacles());
    // The obstacles are set once above, so the loop times the flood and a distance lookup.
    for (auto _ : state) {
        finder.floodFill({0, 5});
        benchmark::DoNotOptimize(finder.distanceTo({14, 5}));
    }
}
BENCHMARK(floodField);

void floodAndQuery(benchmark::State& state)
{
    BattleFieldPathFinder finder(BattleFieldGeometry{15, 11});
    finder.setObstacles(scatteredObstacles());
    // Each iteration floods again before the queries, which work on that flood's result.
    for (auto _ : state) {
        finder.floodFill({0, 5});
        benchmark::DoNotOptimize(finder.findAvailable(7));
        benchmark::DoNotOptimize(finder.fromStartTo({14, 5}, -1));
    }
}
BENCHMARK(floodAndQuery);

}
