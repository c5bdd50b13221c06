// The full extraction of a generated installation: 1,000 DEFs and 1,000 PCXs in two archives, 40
// sounds (a tenth of each in the smoke run) and a video that ffmpeg makes from its test source, on
// 1, 2 and all hardware threads;
// then a second run over the finished output, which has nothing to do. The installation is made
// once, outside the timings.
// What bounds it is ffmpeg: one start (it loads some 215 libraries) costs 0.35-0.5 s of CPU on
// this machine, converting one more sound about 10 ms, and six starts at once take 3.7 times as
// long as one. With 16 to 64 sounds to a run, a one-worker run starts ffmpeg three times (the
// probe, the video, the sounds) instead of seven, and its ffmpeg CPU went from 3.9 s (of 5.3 s
// in all) to 1.6 s (of 2.5 s). An eight-worker run is then a chain of two ffmpeg processes, the probe's
// "ffmpeg -version" and, after the archives (the largest takes 0.05-0.08 s), the video or a sound
// run, while the sprites end earlier on the other workers.
#include "GameExtract.hpp"
#include "InstallFixtures.hpp"

#include "FileIOUtils.hpp"
#include "TestUtils.hpp"

#include <QProcess>

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

using namespace Zarovia;
using namespace Zarovia::Testing;
namespace fs = std::filesystem;

namespace {

const int g_sprites = Testing::benchSize(1000, 100), g_pictures = Testing::benchSize(1000, 100),
          g_sounds = Testing::benchSize(40, 4);

// A one-second test-source video, stored under a legacy video name; ffmpeg reads it by content.
std::vector<uint8_t> makeVideo(const fs::path& folder)
{
    const fs::path file = folder / "testsrc.avi";
    QProcess       ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=160x120:rate=15"), QStringLiteral("-t"), QStringLiteral("1"), QStringLiteral("-c:v"),
            QStringLiteral("mpeg4"), QString::fromStdString(file.string())});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    std::string bytes;
    Kestrum::readFileIntoBufferNoexcept(file, bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

struct Installation {
    TempDir  dir;
    fs::path root  = dir / "game";
    int      files = g_sprites + g_pictures + g_sounds;

    Installation()
    {
        std::vector<FixtureEntry> sprites, pictures, sounds;
        for (int i = 0; i < g_sprites; ++i)
            sprites.push_back(bytesEntry("s" + std::to_string(i) + ".def", makeDefBytes(i, 32, 2)));
        for (int i = 0; i < g_pictures; ++i)
            pictures.push_back(bytesEntry("p" + std::to_string(i) + ".pcx", makePcxBytes(i, 64, 48)));
        for (int i = 0; i < g_sounds; ++i)
            sounds.push_back(bytesEntry("snd" + std::to_string(i), makeWavBytes(4000)));
        writeBytes(root / "Data/h3sprite.lod", lodOf(std::move(sprites)));
        writeBytes(root / "Data/h3bitmap.lod", lodOf(std::move(pictures)));
        writeBytes(root / "Data/heroes3.snd", sndOf(std::move(sounds)));
        if (auto video = makeVideo(dir.path()); !video.empty()) {
            writeBytes(root / "Data/video.vid", vidOf({bytesEntry("intro.bik", std::move(video))}));
            ++files;
        }
    }
};

Installation& installation()
{
    static Installation s_installation;
    return s_installation;
}

void extract(const fs::path& out, unsigned workers)
{
    GameExtract extract(nullptr, {installation().root, out / "archives", out / "packs", false});
    extract.setWorkerCount(workers);
    extract.run(extract.probe());
}

unsigned workersOf(const benchmark::State& state)
{
    return state.range(0) ? unsigned(state.range(0)) : std::max(1u, std::thread::hardware_concurrency());
}

void BM_FullExtraction(benchmark::State& state)
{
    const Installation& install = installation();
    const unsigned      workers = workersOf(state);
    int                 run     = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path out = install.dir / ("full" + std::to_string(workers) + "_" + std::to_string(run++));
        state.ResumeTiming();
        extract(out, workers);
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(workers) + " workers, " + std::to_string(install.files) + " files");
    state.counters["files/s"] = benchmark::Counter(install.files, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RepeatedExtraction(benchmark::State& state)
{
    const Installation& install = installation();
    const unsigned      workers = workersOf(state);
    const fs::path      out     = install.dir / "repeat";
    extract(out, workers);
    for (auto _ : state)
        extract(out, workers);
    state.SetLabel(std::to_string(workers) + " workers, nothing to do");
    state.counters["files/s"] = benchmark::Counter(install.files, benchmark::Counter::kIsIterationInvariantRate);
}

// 0: one worker per hardware thread.
BENCHMARK(BM_FullExtraction)->Arg(1)->Arg(2)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepeatedExtraction)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}
