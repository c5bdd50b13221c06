#include "Legacy/H3MMap.hpp"
#include "LegacyMapBytes.hpp"
#include "Legacy/H3MMapObjects.hpp"

#include "Model/ZRMap.hpp"

#include "AppLocations.hpp"
#include "ByteOrderStream.hpp"
#include "CompressionUtils.hpp"
#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "TestUtils.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <utility>
#include <vector>

namespace Zarovia {
namespace {

// One def per object class and subclass pair; every class of object data appears.
const std::pair<int, int> s_kinds[] = {{145, 4}, {17, 0}, {53, 6}, {88, 0}, {81, 0}, {36, 0}, {59, 0}, {79, 0}, {33, 0}, {215, 0},
    {113, 0}, {16, 0}, {53, 7}, {6, 0}, {26, 0}, {5, 0}, {93, 0}, {216, 0}, {217, 0}, {218, 0}, {214, 0}, {83, 0}, {54, 0},
    {34, 0}, {77, 0}, {12, 0}, {22, 0}, {63, 0}, {145, 0}, {39, 0}, {7, 0}, {146, 0}, {212, 1001}};

void prepareReward(const MapFormatFeatures& features, H3MReward& reward)
{
    reward.m_resourceSet.m_resourceAmount.resize(static_cast<size_t>(features.m_resourcesCount));
    reward.m_primSkillSet.m_prim.resize(static_cast<size_t>(features.m_primarySkillsCount));
}

std::shared_ptr<IMapObject> makeObject(const MapFormatFeatures& features, int type, int subtype)
{
    std::shared_ptr<IMapObject> object = createMapObject(type, subtype);
    if (auto* hero = dynamic_cast<MapHero*>(object.get()))
        hero->prepareArrays(features);
    else if (auto* town = dynamic_cast<MapTown*>(object.get()))
        town->prepareArrays(features);
    else if (auto* monster = dynamic_cast<MapMonster*>(object.get()))
        monster->prepareArrays(features);
    else if (auto* pandora = dynamic_cast<MapPandora*>(object.get()))
        pandora->prepareArrays(features), prepareReward(features, pandora->m_reward);
    else if (auto* event = dynamic_cast<MapEvent*>(object.get()))
        event->prepareArrays(features), prepareReward(features, event->m_reward);
    else if (auto* garison = dynamic_cast<MapGarison*>(object.get()))
        garison->m_garison.m_stacks.resize(static_cast<size_t>(features.m_armySlotsCount));
    else if (auto* hut = dynamic_cast<MapWitchHut*>(object.get()))
        hut->m_allowedSkills.resize(static_cast<size_t>(features.m_secondarySkillsCount));
    else if (auto* placeholder = dynamic_cast<MapHeroPlaceholder*>(object.get()))
        placeholder->m_garison.m_stacks.resize(static_cast<size_t>(features.m_armySlotsCount));
    else if (auto* visitable = dynamic_cast<MapVisitableWithReward*>(object.get())) {
        visitable->m_artifactsForSale.resize(7);
        visitable->m_skillsToLearn.resize(static_cast<size_t>(features.m_secondarySkillsCount));
    } else if (auto* mine = dynamic_cast<MapAbandonedMine*>(object.get()))
        mine->m_resourceBits.resize(32);
    return object;
}

// A 144 x 144 map on two levels with 2,000 objects, HotA with its widest layout.
H3MMap makeBenchMap()
{
    H3MMap map;
    map.m_format         = MapFormat::HOTA3;
    map.m_hotaVer.m_ver1 = 5;
    map.updateFeatures();
    map.prepareArrays();
    const MapFormatFeatures& features = *map.m_features;
    for (auto& player : map.m_players)
        player.m_allowedFactionsBitmask.resize(static_cast<size_t>(features.m_factionsCount), 1);

    map.m_tiles.m_size           = 144;
    map.m_tiles.m_hasUnderground = true;
    map.m_tiles.m_tiles.resize(2 * 144 * 144);
    for (size_t i = 0; i < map.m_tiles.m_tiles.size(); ++i) {
        H3MTile& tile  = map.m_tiles.m_tiles[i];
        tile.m_terType = static_cast<uint8_t>(i % 9);
        tile.m_terView = static_cast<uint8_t>(i % 23);
        tile.m_flipHor = i % 3 == 0;
        if (i % 11 == 0)
            tile.m_roadType = 2, tile.m_roadDir = static_cast<uint8_t>(i % 16);
    }

    std::vector<size_t> usable;
    for (const auto& [type, subtype] : s_kinds) {
        H3MObjectDef def;
        def.m_animationFile = "bench" + std::to_string(map.m_objectDefs.size()) + ".def";
        def.m_blockMask.resize(48, 1);
        def.m_visitMask.resize(48);
        def.m_visitMask[47] = 1;
        def.m_terrainsHard.resize(static_cast<size_t>(features.m_terrainTypesCount), 1);
        def.m_terrainsSoft.resize(static_cast<size_t>(features.m_terrainTypesCount), 1);
        def.m_id    = static_cast<uint32_t>(type);
        def.m_subid = static_cast<uint32_t>(subtype);
        map.m_objectDefs.push_back(def);
    }
    for (int i = 0; i < 2000; ++i) {
        const size_t kind = static_cast<size_t>(i) % std::size(s_kinds);
        H3MObject    object;
        object.m_pos    = {static_cast<uint8_t>(i % 144), static_cast<uint8_t>((i / 144) % 144), static_cast<uint8_t>(i % 2)};
        object.m_defnum = static_cast<uint32_t>(kind);
        object.m_impl   = makeObject(features, s_kinds[kind].first, s_kinds[kind].second);
        map.m_objects.push_back(std::move(object));
    }
    map.m_globalEvents.resize(20);
    for (auto& event : map.m_globalEvents)
        event.prepareArrays(features);
    return map;
}

const H3MMap& benchMap()
{
    static const H3MMap s_map = makeBenchMap();
    return s_map;
}

std::vector<uint8_t> writeBinary(const H3MMap& map)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    Kestrum::ByteOrderDataStream stream(buffer);
    map.writeBinary(stream);
    return std::move(holder.ref());
}

const std::vector<uint8_t>& benchBytes()
{
    static const std::vector<uint8_t> s_bytes = writeBinary(benchMap());
    return s_bytes;
}

const std::string& benchText()
{
    static const std::string s_text = [] {
        Kestrum::PropertyTree tree;
        benchMap().toJson(tree);
        return Kestrum::writeJsonToBuffer(tree, false);
    }();
    return s_text;
}

void BM_H3MWriteBinary(benchmark::State& state)
{
    const H3MMap& map = benchMap();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeBinary(map));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * benchBytes().size()));
}
BENCHMARK(BM_H3MWriteBinary)->Unit(benchmark::kMillisecond);

void BM_H3MReadBinary(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = benchBytes();
    for (auto _ : state) {
        H3MMap map;
        Testing::readLegacyMapBytes(map, bytes);
        benchmark::DoNotOptimize(map.m_objects.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_H3MReadBinary)->Unit(benchmark::kMillisecond);

// The JSON document as text, the converter's form of it.
void BM_H3MWriteJson(benchmark::State& state)
{
    const H3MMap& map = benchMap();
    for (auto _ : state) {
        Kestrum::PropertyTree tree;
        map.toJson(tree);
        benchmark::DoNotOptimize(Kestrum::writeJsonToBuffer(tree, false));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * benchText().size()));
}
BENCHMARK(BM_H3MWriteJson)->Unit(benchmark::kMillisecond);

// The same text written without the tree, as the converter writes it.
void BM_H3MWriteJsonText(benchmark::State& state)
{
    const H3MMap& map = benchMap();
    for (auto _ : state)
        benchmark::DoNotOptimize(map.toJsonText());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * benchText().size()));
}
BENCHMARK(BM_H3MWriteJsonText)->Unit(benchmark::kMillisecond);

void BM_H3MReadJson(benchmark::State& state)
{
    const std::string& text = benchText();
    for (auto _ : state) {
        H3MMap map;
        map.fromJson(Kestrum::readJsonFromBuffer(text));
        benchmark::DoNotOptimize(map.m_objects.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_H3MReadJson)->Unit(benchmark::kMillisecond);

// The converter program as a user runs it, the whole process: the bench map as a gzip h3m to its
// JSON text, and that text back to an h3m. The tool beside this benchmark is used.
struct ToolFiles {
    Zarovia::Testing::TempDir dir;
    std::filesystem::path     tool = Kestrum::AppLocations("", "").getBinDir() / "MapConvertTool";
    std::filesystem::path     h3m  = dir / "bench.h3m";
    std::filesystem::path     json = dir / "bench.h3m.json";

    ToolFiles()
    {
        Kestrum::ByteArrayHolder plain, packed;
        plain.ref() = benchBytes();
        Kestrum::compressDataBuffer(plain, packed, {Kestrum::CompressionInfo::Type::Gzip, 5, false});
        Kestrum::writeFileFromHolder(h3m, packed);
    }
};

const ToolFiles& toolFiles()
{
    static const ToolFiles s_files;
    return s_files;
}

bool runProgram(const std::filesystem::path& program, const std::vector<std::string>& args)
{
    std::vector<std::string> all{program.string(), "--logging-level", "2"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t      pid     = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runTool(const std::vector<std::string>& args)
{
    return runProgram(toolFiles().tool, args);
}

// Figures (MapConvertTool as a process, the same generated maps, one core shared with other work,
// medians of CPU time; instructions by callgrind): a 252x252 two-level map (104 kB h3m, 3.2 MB
// JSON) to JSON before 90-94 ms, 319 M instructions; after 77-82 ms, 294 M. A 144x144 map (36 kB)
// 35.6 ms before, 34-36 ms after. The content load the task no longer does was about 1 % of it.
// JSON back to the h3m: 652 M instructions before, 624 M after; the bytes are the same.
// With the text written straight from the field tables and the h3m inflated once (same machine,
// medians of three rounds of 15 runs, CPU time; the bytes are the same): a generated 252x252 map
// with 32,000 objects (191 kB h3m, 3.7 MB JSON) 81.9 ms before, 26.7 ms after; another (187 kB)
// 80.9 ms before, 26.6 ms after; this benchmark's map, wall time, 42-52 ms before, 16-19 ms after.
// In the process, BM_H3MWriteJson 29-37 ms, BM_H3MWriteJsonText 4.3-5.2 ms. JSON back to the h3m
// unchanged (139 ms before, 134 ms after for the 252 map).
void BM_H3MToJsonProcess(benchmark::State& state)
{
    const ToolFiles& files = toolFiles();
    for (auto _ : state) {
        if (!runTool({"--input-h3m", files.h3m.string(), "--output-h3m", files.h3m.string(), "--tasks", "ConvertH3MToJson"})) {
            state.SkipWithError("MapConvertTool failed");
            break;
        }
    }
    state.counters["h3mKB"] = static_cast<double>(std::filesystem::file_size(files.h3m)) / 1e3;
}
BENCHMARK(BM_H3MToJsonProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JsonToH3MProcess(benchmark::State& state)
{
    const ToolFiles& files = toolFiles();
    const auto       out   = files.dir / "back.h3m";
    if (!std::filesystem::exists(files.json)
        && !runTool({"--input-h3m", files.h3m.string(), "--output-h3m", files.h3m.string(), "--tasks", "ConvertH3MToJson"}))
        state.SkipWithError("MapConvertTool failed");
    for (auto _ : state) {
        if (!runTool({"--input-h3m", files.h3m.string(), "--output-h3m", out.string(), "--tasks", "ConvertJsonToH3M"})) {
            state.SkipWithError("MapConvertTool failed");
            break;
        }
    }
    state.counters["jsonMB"] = static_cast<double>(std::filesystem::file_size(files.json)) / 1e6;
}
BENCHMARK(BM_JsonToH3MProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same for SoD maps the generator makes from a shipped template (2sm4d_3, two players, seed
// 42) at a size a side: 150 gives a 68 kB h3m (1.4 MB of JSON), 190 a 109 kB one (2.2 MB; 100 in the
// smoke run). The maps are made once, outside the timings.
// Figures (the tool against the previous main's, whole processes in turn on one pinned core, medians
// of 11, the machine loaded 6-7 by other builds; the JSON files are the same): 68 kB 92.6 -> 58.2 ms
// wall (CPU 0.66 of before), 109 kB 106.7 -> 73.2 ms (CPU 0.68). A start alone ("--help") takes 17
// ms of CPU here, most of it the kernel's.
// With the heap grown in large steps on huge pages (CPU, medians of 15, load 11): 68 kB 140 -> 73 ms
// against that old binary (0.52), 109 kB 164 -> 66 ms (0.40); page faults 1,065 -> 377 on 109 kB.
// What is left is mostly loading the shared libraries (about 40 % on 109 kB, 60 % on a 2 kB map).
const std::filesystem::path& sodMap(int size)
{
    static std::map<int, std::filesystem::path> s_maps;
    auto&                                       map = s_maps[size];
    if (!map.empty())
        return map;
    const auto bin      = Kestrum::AppLocations("", "").getBinDir();
    const auto settings = toolFiles().dir / ("sod" + std::to_string(size) + ".settings.json");
    Kestrum::writeFileFromBuffer(settings,
        R"({"players": {"sod.player.red": {"enabled": true}, "sod.player.blue": {"enabled": true}}, "mapSize": )"
            + std::to_string(size) + "}");
    const auto h3m = toolFiles().dir / ("sod" + std::to_string(size) + ".h3m");
    if (runProgram(bin / "MapGenerateTool",
            {"--input-zrTpl", (bin / "templates" / "2sm4d_3.json").string(), "--rng-settings-file", settings.string(), "--seed",
                "42", "--output-zrMap", (toolFiles().dir / "sod.json").string(), "--output-h3m", h3m.string(), "--tasks",
                "ZRTplToZRMap,SaveH3M"}))
        map = h3m;
    return map;
}

void BM_H3MToJsonProcessSoD(benchmark::State& state)
{
    const int  size = static_cast<int>(state.range(0));
    const auto h3m  = sodMap(Testing::benchSize(size, 100));
    if (h3m.empty()) {
        state.SkipWithError("MapGenerateTool failed");
        return;
    }
    for (auto _ : state) {
        if (!runTool({"--input-h3m", h3m.string(), "--output-h3m", h3m.string(), "--tasks", "ConvertH3MToJson"})) {
            state.SkipWithError("MapConvertTool failed");
            break;
        }
    }
    state.counters["h3mKB"]  = static_cast<double>(std::filesystem::file_size(h3m)) / 1e3;
    state.counters["jsonMB"] = static_cast<double>(std::filesystem::file_size(h3m.string() + ".json")) / 1e6;
}
BENCHMARK(BM_H3MToJsonProcessSoD)->Arg(150)->Arg(190)->Unit(benchmark::kMillisecond)->UseRealTime();

// The SoD map of side 150 (100 in the smoke run) with 5,000 rumours in Russian added, 10,000 texts of
// about 400 kB in Windows-1251, made once through the map's JSON.
const std::filesystem::path& russianMap()
{
    static std::filesystem::path s_map;
    if (!s_map.empty())
        return s_map;
    const auto& base = sodMap(Testing::benchSize(150, 100));
    if (base.empty())
        return s_map;
    const auto made = toolFiles().dir / "russian-made.h3m";
    std::filesystem::copy_file(base, made, std::filesystem::copy_options::overwrite_existing);
    if (!runTool({"--input-h3m", made.string(), "--output-h3m", made.string(), "--tasks", "ConvertH3MToJson"}))
        return s_map;
    Kestrum::PropertyTree doc     = Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(made.string() + ".json"));
    doc["codePage"]               = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar("Windows-1251"));
    Kestrum::PropertyTree& rumors = doc["rumors"];
    rumors.convertToList();
    for (int i = 0; i < 5000; ++i) {
        Kestrum::PropertyTree rumor;
        rumor["name"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar("Слух " + std::to_string(i)));
        rumor["text"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(
            "Этот перочинный ножичек замочит кого угодно, говорят у колодца номер " + std::to_string(i)));
        rumors.append(std::move(rumor));
    }
    Kestrum::writeFileFromBuffer(made.string() + ".json", Kestrum::writeJsonToBuffer(doc, false));
    const auto h3m = toolFiles().dir / "russian.h3m";
    if (runTool({"--input-h3m", made.string(), "--output-h3m", h3m.string(), "--tasks", "ConvertJsonToH3M"}))
        s_map = h3m;
    return s_map;
}

// h3m -> native map as a user runs it (H3MToZRMap), the code page found from the texts (Arg 0) and
// named with --code-page (Arg 1).
// Figures (the whole process, 88 kB h3m, the code-page chooser as it stood when measured):
// instructions by callgrind, found 357.6 M, named 357.2 M (1.00); medians of 21 on one pinned core
// of the shared machine, found 105 ms, named 107 ms wall (0.98; runs wander by 5 %).
void BM_H3MToNativeProcessTexts(benchmark::State& state)
{
    const auto& h3m = russianMap();
    if (h3m.empty()) {
        state.SkipWithError("MapGenerateTool or MapConvertTool failed");
        return;
    }
    std::vector<std::string> args{
        "--input-h3m", h3m.string(), "--output-zrMap", (toolFiles().dir / "russian.json").string(), "--tasks", "H3MToZRMap"};
    if (state.range(0) == 1)
        args.insert(args.end(), {"--code-page", "Windows-1251"});
    for (auto _ : state) {
        if (!runTool(args)) {
            state.SkipWithError("MapConvertTool failed");
            break;
        }
    }
    state.counters["h3mKB"] = static_cast<double>(std::filesystem::file_size(h3m)) / 1e3;
}
BENCHMARK(BM_H3MToNativeProcessTexts)->Arg(0)->Arg(1)->ArgName("named")->Unit(benchmark::kMillisecond)->UseRealTime();

}
}
