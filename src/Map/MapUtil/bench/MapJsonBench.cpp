// Reading and writing the map document of a 252 x 252 two-level map with about 10,000 objects
// spread over every kind and 100 towns, apart from the JSON text parse and write; reading the
// document of a map of many texts, of this version and of the versions before UTF-8.

#include "Json/MapJson.hpp"
#include "Legacy/LegacyText.hpp"
#include "Model/ZRMap.hpp"

#include "JsonUtils.hpp"

#include "FakeGameDatabase.hpp"
#include "../tests/MapTestUtils.hpp"

#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryUnit.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Zarovia {
namespace {

constexpr int32_t s_side           = 252;
constexpr size_t  s_objectsPerKind = 400; // 25 kinds
constexpr size_t  s_towns          = 100;

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct BenchDocument {
    Core::LibraryTerrain      m_grass = Testing::makeTerrain("sod.terrain.grass", Core::LibraryTerrain::TileBase::Dirt);
    Core::LibraryTerrain      m_sand  = Testing::makeTerrain("sod.terrain.sand", Core::LibraryTerrain::TileBase::Sand);
    Core::LibraryPlayer       m_red;
    Core::LibraryUnit         m_pike;
    Testing::FakeGameDatabase m_database;
    ZRMap                     m_map;
    Kestrum::PropertyTree     m_tree;

    template<class T>
    void fill(std::vector<T>& list, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            T object;
            object.m_pos   = ZRPos(int32_t(i % s_side), int32_t((i / s_side) % s_side), int32_t(i % 2));
            object.m_order = int32_t(i);
            list.push_back(object);
        }
    }

    BenchDocument()
    {
        m_red.id  = "red";
        m_pike.id = "unit.pike";
        m_database.container<Core::LibraryTerrain>().add(m_grass.id, &m_grass);
        m_database.container<Core::LibraryTerrain>().add(m_sand.id, &m_sand);
        m_database.container<Core::LibraryPlayer>().add(m_red.id, &m_red);
        m_database.container<Core::LibraryUnit>().add(m_pike.id, &m_pike);

        m_map.m_database = &m_database;
        m_map.m_format   = MapFormat::SOD;
        m_map.m_name     = "Bench";
        m_map.m_tileMap  = Testing::makeMap(s_side, s_side, 2, &m_grass);
        for (size_t i = 0; i < m_map.m_tileMap.m_tiles.size(); ++i) {
            ZRTileMap::Tile& tile     = m_map.m_tileMap.m_tiles[i];
            tile.m_terrain            = i % 7 == 0 ? &m_sand : &m_grass;
            tile.m_terrainView.m_view = uint8_t(i % 49);
            tile.m_roadType           = i % 11 == 0 ? RoadType::Dirt : RoadType::None;
            tile.m_riverType          = i % 13 == 0 ? RiverType::Water : RiverType::None;
        }
        m_map.m_packedTileMap.packFromMap(m_map.m_tileMap);

        ZRMap::Objects& o = m_map.m_objects;
        fill(o.m_resources, s_objectsPerKind);
        fill(o.m_resourcesRandom, s_objectsPerKind);
        fill(o.m_artifacts, s_objectsPerKind);
        fill(o.m_artifactsRandom, s_objectsPerKind);
        fill(o.m_monsters, s_objectsPerKind);
        fill(o.m_dwellings, s_objectsPerKind);
        fill(o.m_randomDwellings, s_objectsPerKind);
        fill(o.m_banks, s_objectsPerKind);
        fill(o.m_obstacles, s_objectsPerKind);
        fill(o.m_visitables, s_objectsPerKind);
        fill(o.m_controlledVisitables, s_objectsPerKind);
        fill(o.m_mines, s_objectsPerKind);
        fill(o.m_abandonedMines, s_objectsPerKind);
        fill(o.m_pandoras, s_objectsPerKind);
        fill(o.m_shrines, s_objectsPerKind);
        fill(o.m_skillHuts, s_objectsPerKind);
        fill(o.m_scholars, s_objectsPerKind);
        fill(o.m_questHuts, s_objectsPerKind);
        fill(o.m_questGuards, s_objectsPerKind);
        fill(o.m_localEvents, s_objectsPerKind);
        fill(o.m_signs, s_objectsPerKind);
        fill(o.m_garisons, s_objectsPerKind);
        fill(o.m_heroPlaceholders, s_objectsPerKind);
        fill(o.m_grails, s_objectsPerKind);
        fill(o.m_unknownObjects, s_objectsPerKind);
        for (auto& monster : o.m_monsters) {
            monster.m_id    = &m_pike;
            monster.m_count = 12;
        }
        fill(m_map.m_towns, s_towns);
        for (auto& town : m_map.m_towns) {
            town.m_player = &m_red;
            town.m_garison.stacks.resize(3);
            for (auto& stack : town.m_garison.stacks) {
                stack.library = &m_pike;
                stack.count   = 20;
            }
        }
        m_map.toJson(m_tree);
    }
};

const BenchDocument& document()
{
    static const BenchDocument s_document;
    return s_document;
}

void BM_MapFromJson(benchmark::State& state)
{
    const BenchDocument& doc = document();
    for (auto _ : state) {
        ZRMap map;
        map.m_database = &doc.m_database;
        map.fromJson(doc.m_tree);
        benchmark::DoNotOptimize(map.m_objects.m_monsters.data());
    }
    state.counters["peakRssMB"] = peakRssMb();
}
BENCHMARK(BM_MapFromJson)->Unit(benchmark::kMillisecond);

void BM_MapToJson(benchmark::State& state)
{
    const BenchDocument& doc = document();
    for (auto _ : state) {
        Kestrum::PropertyTree tree;
        doc.m_map.toJson(tree);
        benchmark::DoNotOptimize(&tree);
    }
    state.counters["peakRssMB"] = peakRssMb();
}
BENCHMARK(BM_MapToJson)->Unit(benchmark::kMillisecond);

// The document of a map of 60,000 texts in Russian (30,000 rumours of a name and a text), as this
// version writes it (UTF-8, its code page recorded) and as the versions before UTF-8 did (the raw
// Windows-1251 bytes, no code page): that one is read with the code page found from its texts and
// its texts decoded; beside it the same raw texts with their code page named, the time of decoding
// them alone.
// Figures (instructions per read by callgrind, the one-time setup taken off; the wall times of the
// shared machine wander by a tenth and more), with the code-page chooser as it stood when measured:
// earlier version's document, found 186.8 M, named 186.7 M (1.00); this version's 219.6 M, most of
// it the check that every text is UTF-8. Medians of 21, one pinned core: earlier found 54.9 ms,
// named 54.4 ms (1.01), this version's 43.3 ms.
struct TextDocuments {
    Testing::FakeGameDatabase m_database;
    Kestrum::PropertyTree     m_current;
    Kestrum::PropertyTree     m_old;
    Kestrum::PropertyTree     m_oldNamed;

    TextDocuments()
    {
        ZRMap map;
        map.m_database       = &m_database;
        map.m_format         = MapFormat::SOD;
        map.m_name           = "Рассказы";
        map.m_legacyCodePage = "Windows-1251";
        for (size_t i = 0; i < 30000; ++i)
            map.m_rumors.push_back({"Слух " + std::to_string(i),
                "Этот перочинный ножичек замочит кого угодно, говорят у колодца номер " + std::to_string(i)});
        map.toJson(m_current);
        m_old = m_current;
        m_old.getMap().erase("codePage");
        m_old["name"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(encodeLegacyText(map.m_name, CodePage::Windows1251)));
        for (Kestrum::PropertyTree& rumor : m_old["rumors"].getList()) {
            for (const char* key : {"name", "text"})
                rumor[key] = Kestrum::PropertyTree(
                    Kestrum::PropertyTreeScalar(encodeLegacyText(rumor[key].getScalar().toString(), CodePage::Windows1251)));
        }
        m_oldNamed             = m_old;
        m_oldNamed["codePage"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar("Windows-1251"));
    }
};

const TextDocuments& textDocuments()
{
    static const TextDocuments s_documents;
    return s_documents;
}

// Arg: 0 the earlier version's document, 1 this version's, 2 the earlier one's texts with their code
// page named.
void BM_MapFromJsonTexts(benchmark::State& state)
{
    const TextDocuments&         docs = textDocuments();
    const Kestrum::PropertyTree& tree = state.range(0) == 0 ? docs.m_old : state.range(0) == 1 ? docs.m_current : docs.m_oldNamed;
    for (auto _ : state) {
        ZRMap map;
        map.m_database = &docs.m_database;
        map.fromJson(tree);
        benchmark::DoNotOptimize(map.m_rumors.data());
    }
}
BENCHMARK(BM_MapFromJsonTexts)->Arg(0)->Arg(1)->Arg(2)->ArgName("document")->Unit(benchmark::kMillisecond);

// The text sizes of the document with and without leaving out defaults.
void BM_MapDocumentSize(benchmark::State& state)
{
    const BenchDocument&  doc = document();
    Kestrum::PropertyTree full;
    for (auto _ : state) {
        MapJson::writeStruct(MapJson::Writer{.resetNode = true, .omitDefaults = false}, doc.m_map, full);
        benchmark::DoNotOptimize(&full);
    }
    state.counters["omittedKB"] = double(Kestrum::writeJsonToBuffer(doc.m_tree, false).size()) / 1024.0;
    state.counters["fullKB"]    = double(Kestrum::writeJsonToBuffer(full, false).size()) / 1024.0;
}
BENCHMARK(BM_MapDocumentSize)->Unit(benchmark::kMillisecond)->Iterations(1);

}
}
