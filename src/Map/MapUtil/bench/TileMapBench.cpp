/*
 * Times the heavy operations on a whole tile map of 252 x 252 tiles on two levels: choosing
 * terrain views, varying them at random, and converting to and from the packed form. The fixture
 * map is built before the timed loop from a fixed seed, so runs work on equal terrain. The two
 * view benchmarks change that one map in place, so a later iteration starts from the tiles the one
 * before it left, and they silence the process-wide logger meanwhile.
 */
#include "Model/ZRPackedTileMap.hpp"
#include "Model/ZRTileMap.hpp"

#include "Logger.hpp"
#include "LoggerBackend.hpp"
#include "RandomGenerator.hpp"

#include "FakeGameDatabase.hpp"
#include "../tests/MapTestUtils.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace Zarovia {
namespace {

using Core::LibraryTerrain;

// A 252 x 252 map on two levels with terrain patches, roads and rivers.
struct BenchMap {
    // The tiles and the database are given raw pointers to these terrains, so a copied BenchMap
    // would still point into the one it was copied from.
    LibraryTerrain m_dirt  = Testing::makeTerrain("sod.terrain.dirt", LibraryTerrain::TileBase::Dirt);
    LibraryTerrain m_sand  = Testing::makeTerrain("sod.terrain.sand", LibraryTerrain::TileBase::Sand);
    LibraryTerrain m_water = Testing::makeTerrain("sod.terrain.water", LibraryTerrain::TileBase::Sand);
    LibraryTerrain m_grass = Testing::makeTerrain("sod.terrain.grass", LibraryTerrain::TileBase::Dirt);
    LibraryTerrain m_rough = Testing::makeTerrain("sod.terrain.rough", LibraryTerrain::TileBase::Sand, true);
    LibraryTerrain m_snow  = Testing::makeTerrain("sod.terrain.snow", LibraryTerrain::TileBase::Dirt);

    Testing::FakeGameDatabase m_database;
    ZRTileMap                 m_map;

    BenchMap()
    {
        const LibraryTerrain* terrains[] = {&m_dirt, &m_sand, &m_water, &m_grass, &m_rough, &m_snow};
        for (const LibraryTerrain* terrain : terrains)
            m_database.container<Core::LibraryTerrain>().add(terrain->id, terrain);

        m_map = Testing::makeMap(252, 252, 2);
        std::mt19937 engine(252);
        // Terrain in 7 x 7 patches, then one road row and one river column every 12 tiles.
        std::vector<const LibraryTerrain*> patches(36 * 36 * 2);
        // The raw engine output is used because the standard fixes the sequence of mt19937 for a
        // seed, which it does not do for the distributions.
        for (auto& patch : patches)
            patch = terrains[engine() % 6];
        for (int32_t z = 0; z < 2; ++z) {
            for (int32_t y = 0; y < 252; ++y) {
                for (int32_t x = 0; x < 252; ++x) {
                    auto& tile     = m_map.get(x, y, z);
                    // With 252 / 7 = 36 patches a side, the tile x=13, y=8, z=1 reads patch (36 +
                    // 1) * 36 + 1 = 1333, and the last tile reads 2591, the end of the vector.
                    tile.m_terrain = patches[size_t((z * 36 + y / 7) * 36 + x / 7)];
                    if (y % 12 == 5)
                        tile.m_roadType = RoadType(1 + (x / 40) % 3);
                    // Water carries no river, though a road row does cross it. The river type
                    // changes every 50 rows and starts over at y = 200.
                    if (x % 12 == 3 && tile.m_terrain != &m_water)
                        tile.m_riverType = RiverType(1 + (y / 50) % 4);
                }
            }
        }
    }
};

struct QuietLog {
    struct Backend : Kestrum::ILoggerBackend {
        bool IsLogLevelEnabled(int) const override { return false; }
        void FlushMessage(const std::string&, int) const override { }
    };
    // The backend belongs to the whole process. The destructor installs a new console backend at
    // Notice level, whatever was set before.
    QuietLog() { Kestrum::Logger::SetLoggerBackend(std::make_unique<Backend>()); }
    ~QuietLog()
    {
        Kestrum::Logger::SetLoggerBackend(std::make_unique<Kestrum::LoggerBackendConsole>(Kestrum::LogLevel::Notice, 0));
    }
};

void BM_DetermineViewRotation(benchmark::State& state)
{
    QuietLog quiet;
    BenchMap bench;
    for (auto _ : state) {
        bench.m_map.determineViewRotation(&bench.m_database);
        benchmark::DoNotOptimize(bench.m_map.m_tiles.data());
    }
}
BENCHMARK(BM_DetermineViewRotation)->Unit(benchmark::kMillisecond);

void BM_RecommendedRotationAndRngView(benchmark::State& state)
{
    QuietLog quiet;
    BenchMap bench;
    bench.m_map.determineViewRotation(&bench.m_database);
    Core::RandomGenerator rng;
    rng.setSeed(1);
    // The generator is seeded once, outside the loop, so successive iterations draw different
    // numbers.
    for (auto _ : state) {
        bench.m_map.makeRecommendedRotation();
        bench.m_map.makeRngView(&rng, 12);
        benchmark::DoNotOptimize(bench.m_map.m_tiles.data());
    }
}
BENCHMARK(BM_RecommendedRotationAndRngView)->Unit(benchmark::kMillisecond);

void BM_PackFromMap(benchmark::State& state)
{
    BenchMap bench;
    for (auto _ : state) {
        ZRPackedTileMap packed;
        packed.packFromMap(bench.m_map);
        benchmark::DoNotOptimize(packed.m_tileViews.data());
    }
}
BENCHMARK(BM_PackFromMap)->Unit(benchmark::kMillisecond);

void BM_UnpackToMap(benchmark::State& state)
{
    BenchMap        bench;
    ZRPackedTileMap packed;
    packed.packFromMap(bench.m_map);
    // The target is made once at the map's size and reused, so its construction stays out of the
    // timing.
    ZRTileMap target = Testing::makeMap(252, 252, 2);
    for (auto _ : state) {
        packed.unpackToMap(target);
        benchmark::DoNotOptimize(target.m_tiles.data());
    }
}
BENCHMARK(BM_UnpackToMap)->Unit(benchmark::kMillisecond);

}
}
