// The models provider's build on the shipped database "sod_base": a wrapper per record with its
// handles, and the resource icons.
// Each run starts with a new graphics library, as a program does.

#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"

#include "ContentDatabase.hpp"
#include "GraphicsLibrary.hpp"
#include "RecordingMusicBox.hpp"
#include "TestAppSettings.hpp"
#include "TestUtils.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace Zarovia;

void BM_ProviderBuild(benchmark::State& state)
{
    const Testing::ContentDatabases& content  = Testing::contentDatabases();
    const Core::IGameDatabase*       database = Testing::contentDatabase("sod_base");
    // Missing pictures log a notice each run; warnings and worse are kept.
    const Testing::LogCapture  quiet(Kestrum::LogLevel::Warning);
    Testing::RecordingMusicBox musicBox;
    Testing::TestAppSettings   settings;
    int                        rows = 0;
    for (auto _ : state) {
        const Gui::GraphicsLibrary       graphics(content.library.get());
        const Gui::LibraryModelsProvider provider(database, &musicBox, &graphics, &settings, nullptr);
        rows = provider.artifacts()->rowCount() + provider.factions()->rowCount() + provider.heroes()->rowCount()
            + provider.mapBanks()->rowCount() + provider.players()->rowCount() + provider.skills()->rowCount()
            + provider.spells()->rowCount() + provider.terrains()->rowCount() + provider.units()->rowCount();
        benchmark::DoNotOptimize(rows);
        musicBox.m_effects.clear();
        musicBox.m_prepared.clear();
    }
    state.counters["rows"]   = rows;
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ProviderBuild)->Unit(benchmark::kMicrosecond);

}
