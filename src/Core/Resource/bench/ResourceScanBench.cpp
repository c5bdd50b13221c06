/*
 * Measures how fast a new factory scans a generated folder tree and creates a library from it. The
 * tree is built on first use, before the timed loop, and shared by all iterations.
 */
#include "Logger.hpp"
#include "ResourceLibraryFactory.hpp"

#include "TestUtils.hpp"

#include <benchmark/benchmark.h>

#include <fstream>

using namespace Zarovia::Core;
namespace fs = std::filesystem;

namespace {

constexpr int packCount      = 20;
constexpr int foldersPerPack = 25;
constexpr int filesPerFolder = 100;
constexpr int fileCount      = packCount * foldersPerPack * filesPerFolder;

// About 50,000 files in 20 packs below two levels of ordinary folders, built once.
const fs::path& generatedRoot()
{
    // Declared before the flag below, whose initializer already writes into this folder.
    static Zarovia::Testing::TempDir dir;
    static const bool                built = [] {
        // ".png" is not in the suffix table, so these files cost scan time but are not indexed.
        static const char* const suffixes[] = {".zrsprite.json", ".png", ".wav", ".mp3", ".webp", ".zrdb.json"};
        for (int p = 0; p < packCount; ++p) {
            const fs::path pack = dir / ("group" + std::to_string(p % 4)) / ("pack" + std::to_string(p) + ".zrmod");
            for (int f = 0; f < foldersPerPack; ++f) {
                const fs::path folder = pack / ("folder" + std::to_string(f));
                fs::create_directories(folder);
                // The number is unique within a pack: file 5 of folder 2 becomes
                // "res205.zrdb.json".
                for (int i = 0; i < filesPerFolder; ++i)
                    std::ofstream(folder / ("res" + std::to_string(f * filesPerFolder + i) + suffixes[i % std::size(suffixes)]));
            }
        }
        return true;
    }();
    (void)built;
    return dir.path();
}

// Accepts the levels a program logs by default but keeps the benchmark table free of them.
class DiscardBackend : public Kestrum::ILoggerBackend {
public:
    // Lets the summary of create through at level 5, while the registration lines at level 6 are
    // refused.
    bool IsLogLevelEnabled(int level) const override { return level <= 5; }
    void FlushMessage(const std::string&, int) const override { }
};

void BM_ScanAndCreate(benchmark::State& state)
{
    Kestrum::Logger::SetLoggerBackend(std::make_unique<DiscardBackend>());
    const fs::path& root = generatedRoot();
    for (auto _ : state) {
        // Created inside the loop so that no iteration finds packs registered by an earlier one.
        ResourceLibraryFactory factory;
        factory.scanForMods(root);
        auto library = factory.create({"pack3", "pack1"});
        benchmark::DoNotOptimize(library);
    }
    state.counters["files"]   = fileCount;
    state.counters["files/s"] = benchmark::Counter(double(fileCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

}

BENCHMARK(BM_ScanAndCreate)->Unit(benchmark::kMillisecond);
