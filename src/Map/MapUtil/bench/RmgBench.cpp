#include "Rmg/AstarGenerator.hpp"
#include "Rmg/MapTile.hpp"
#include "Rmg/MapTileRegionSegmentation.hpp"
#include "Rmg/RoadPlacement.hpp"
#include "Rmg/TileZone.hpp"

#include <benchmark/benchmark.h>

namespace Zarovia {
namespace {

MapTileRegion block(const MapTileContainer& container, int width, int height)
{
    FlatSetSortedList<MapTile*> tiles;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            tiles.push_back(container.find(ZRPos(x, y, 0)));
    return MapTileRegion(std::move(tiles));
}

// A 144 x 144 level split into 8 zones seeded on a grid.
void BM_SplitByKExt144(benchmark::State& state)
{
    MapTileContainer container;
    container.init(144, 144, 1);
    const MapTileRegion&       region   = container.m_all;
    KMeansSegmentationSettings settings = MapTileRegionSegmentation::guessKMeansByGrid(region, 8);
    for (auto& item : settings.m_items)
        item.m_areaHint = region.size() / 8;
    for (auto _ : state) {
        auto parts = region.splitByKExt(settings, static_cast<size_t>(state.range(0)));
        benchmark::DoNotOptimize(parts.data());
    }
}
BENCHMARK(BM_SplitByKExt144)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// A zone-sized block cut into segments of at most maxArea tiles, 30 iterations.
void BM_SplitByMaxArea(benchmark::State& state)
{
    MapTileContainer container;
    container.init(144, 144, 1);
    const int           side   = static_cast<int>(state.range(0));
    const MapTileRegion region = block(container, side, side);
    for (auto _ : state) {
        auto parts = region.splitByMaxArea(static_cast<size_t>(state.range(1)), 30);
        benchmark::DoNotOptimize(parts.data());
    }
}
BENCHMARK(BM_SplitByMaxArea)->Args({50, 100})->Args({50, 20})->Unit(benchmark::kMillisecond);

// Corner to corner of a 100 x 100 region; with range(1) a wall with a gap at its far end.
void BM_Astar10000(benchmark::State& state)
{
    MapTileContainer container;
    container.init(100, 100, 1);
    MapTileRegion region = block(container, 100, 100);
    if (state.range(1)) {
        for (int y = 0; y < 99; ++y)
            region.erase(container.find(ZRPos(50, y, 0)));
    }
    AstarGenerator astar(state.range(0) != 0);
    astar.m_region = region;
    astar.m_from   = container.find(ZRPos(0, 0, 0));
    astar.m_to     = container.find(ZRPos(99, 0, 0));
    for (auto _ : state) {
        auto chain = astar.solve();
        benchmark::DoNotOptimize(chain.data());
    }
    state.counters["found"] = astar.m_found;
}
BENCHMARK(BM_Astar10000)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// Roads over a net of lines every 6 tiles of a 72 x 72 zone, one node per crossing.
void BM_PlaceRoads72(benchmark::State& state)
{
    MapTileContainer container;
    container.init(72, 72, 1);
    TileZone zone;
    zone.m_id = "bench";
    for (MapTile& tile : container.m_tiles) {
        tile.m_zone = &zone;
        if (tile.m_pos.m_x % 6 == 0 || tile.m_pos.m_y % 6 == 0)
            zone.m_roadRegion.insert(&tile);
        if (tile.m_pos.m_x % 6 == 0 && tile.m_pos.m_y % 6 == 0)
            zone.m_roadNodes.setLevel(&tile, int(ZRRngConnectionPath::Road::InnerPoints));
    }
    zone.m_roadLevelTypes[int(ZRRngConnectionPath::Road::InnerPoints)] = RoadType::Gravel;
    for (auto _ : state) {
        TileZone copy = zone;
        placeRoads({}, copy);
        benchmark::DoNotOptimize(copy.m_roads.m_all.size());
    }
}
BENCHMARK(BM_PlaceRoads72)->Unit(benchmark::kMillisecond);

struct SetFixture {
    MapTileContainer            m_container;
    FlatSet<MapTile*>           m_set;
    FlatSetSortedList<MapTile*> m_list;

    explicit SetFixture(size_t listSize)
    {
        m_container.init(100, 100, 1);
        FlatSetSortedList<MapTile*> even;
        for (size_t i = 0; i < m_container.m_tiles.size(); i += 2)
            even.push_back(&m_container.m_tiles[i]);
        m_set = FlatSet<MapTile*>(std::move(even));
        // Odd tiles spread over the whole set.
        const size_t step = m_container.m_tiles.size() / listSize;
        for (size_t i = 0; i < listSize; ++i)
            m_list.push_back(&m_container.m_tiles[i * step + 1]);
    }
};

// Union of a 5000-tile set with a list of range(0) tiles.
void BM_FlatSetInsertList(benchmark::State& state)
{
    SetFixture fixture(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        FlatSet<MapTile*> set = fixture.m_set;
        set.insert(fixture.m_list);
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(BM_FlatSetInsertList)->Arg(8)->Arg(16)->Arg(17)->Arg(64);

// Difference of a 5000-tile set and a list of range(0) of its tiles.
void BM_FlatSetEraseList(benchmark::State& state)
{
    SetFixture                  fixture(static_cast<size_t>(state.range(0)));
    FlatSetSortedList<MapTile*> present;
    for (MapTile* tile : fixture.m_list)
        present.push_back(tile - 1);
    for (auto _ : state) {
        FlatSet<MapTile*> set = fixture.m_set;
        set.erase(present);
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(BM_FlatSetEraseList)->Arg(8)->Arg(16)->Arg(17)->Arg(64);

// The copy alone, to subtract from the two above.
void BM_FlatSetCopy(benchmark::State& state)
{
    SetFixture fixture(16);
    for (auto _ : state) {
        FlatSet<MapTile*> set = fixture.m_set;
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(BM_FlatSetCopy);

}
}
