/*
 * Measures how long game databases take to read, merge and build. The inputs are a tree generated
 * in memory, the fixture pack, the shipped databases and a pack of generated files on disk.
 * GeneratedPack writes that last pack once and shares it among the benchmarks whose names start
 * with "generated", which time successive stages of the same load so that their results can be
 * compared. Input is prepared before each timing loop, and logging is switched to a backend that
 * drops everything.
 */
#include "ContentDatabase.hpp"
#include "FixtureDatabase.hpp"
#include "Database/GameDatabase.hpp"
#include "Database/GameDatabaseContainer.hpp"

#include "TestUtils.hpp"

#include "FileIOUtils.hpp"
#include "IResourceLibrary.hpp"
#include "JsonUtils.hpp"
#include "Logger.hpp"
#include "Profiler.hpp"
#include "PropertyTree.hpp"
#include "ResourceLibraryFactory.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace Zarovia::Core;
using Kestrum::PropertyTree;
using Kestrum::PropertyTreeScalar;

namespace {

// Reports every level as disabled and ignores whatever still arrives, so log output does not add
// to the measured times.
class DiscardBackend : public Kestrum::ILoggerBackend {
public:
    bool IsLogLevelEnabled(int) const override { return false; }
    void FlushMessage(const std::string&, int) const override { }
};

// Lets numbers, booleans and strings be assigned to tree nodes in one short form; the value is
// taken by copy and then moved into the node.
PropertyTree scalar(PropertyTreeScalar value)
{
    return PropertyTree(std::move(value));
}

// A database of about the size of the legacy content: factions with units and heroes, spells
// with their scrolls, artifacts and object defs.
PropertyTree syntheticDatabase(int factionCount)
{
    PropertyTree root;
    // The record has no fields, so it is turned into a map explicitly.
    root["gameRules"][""].convertToMap();
    // These are the same three ids, with the same legacy ids, that objectDefSegment puts first.
    root["objectDefs"]["hero"]["legacyId"]     = scalar(0);
    root["objectDefs"]["heroboat"]["legacyId"] = scalar(1);
    root["objectDefs"]["ava0001"]["legacyId"]  = scalar(2);
    for (int f = 0; f < factionCount; ++f) {
        const std::string faction = "sod.faction.f" + std::to_string(f);
        PropertyTree&     record  = root["factions"][faction];
        record["legacyId"]        = scalar(f);
        record["alignment"]       = scalar("good");
        for (const char* cls : {"mageClass", "warriorClass"}) {
            // Faction, class and gender letter together keep the names distinct, for example
            // "sod.faction.f0mageClassm".
            record[cls]["pres"]["adventureSpriteMale"]   = scalar(faction + cls + "m");
            record[cls]["pres"]["adventureSpriteFemale"] = scalar(faction + cls + "f");
        }
        // Each faction takes a run of 14 legacy ids, so they never collide: unit 3 of faction 2
        // gets 2 * 14 + 3 = 31.
        for (int u = 0; u < 14; ++u) {
            PropertyTree& unit           = root["units"][faction + ".unit" + std::to_string(u)];
            unit["legacyId"]             = scalar(f * 14 + u);
            unit["factionId"]            = scalar(faction);
            // Integer division pairs the units: 0 and 1 get level 10, 2 and 3 get 20, and 12 and
            // 13 get 70.
            unit["level"]                = scalar((u / 2 + 1) * 10);
            // The added 1 keeps the health of unit 0 above zero.
            unit["primary"]["maxHealth"] = scalar(10 * u + 1);
        }
        // One speciality serves all 16 heroes of the faction, unlike heroSegment, which makes one
        // per hero.
        root["specialities"][faction + ".spec"]["type"] = scalar("income");
        for (int h = 0; h < 16; ++h) {
            PropertyTree& hero = root["heroes"][faction + ".hero" + std::to_string(h)];
            hero["legacyId"]   = scalar(f * 16 + h);
            hero["factionId"]  = scalar(faction);
            hero["specId"]     = scalar(faction + ".spec");
            hero["isWarrior"]  = scalar(h % 2 == 0);
        }
    }
    for (int s = 0; s < 70; ++s) {
        PropertyTree& spell = root["spells"]["sod.spell.s" + std::to_string(s)];
        spell["legacyId"]   = scalar(s);
        // Levels cycle through 1 to 5.
        spell["level"]      = scalar(s % 5 + 1);
    }
    for (int a = 0; a < 140; ++a) {
        PropertyTree& artifact                = root["artifacts"]["sod.artifact.a" + std::to_string(a)];
        artifact["legacyId"]                  = scalar(a);
        // The attack bonus cycles through 0 to 3, so every fourth artifact has a bonus of 0.
        artifact["statBonus"]["ad"]["attack"] = scalar(a % 4);
        artifact["provideSpells"]["levels"].append(scalar(a % 5 + 1));
    }
    return root;
}

void buildGameDatabase(benchmark::State& state)
{
    Kestrum::Logger::SetLoggerBackend(std::make_unique<DiscardBackend>());
    // The tree is generated once per run, outside the loop, so only the database's construction
    // and destruction are timed.
    const PropertyTree root = syntheticDatabase(int(state.range(0)));
    for (auto _ : state) {
        GameDatabase database(root);
        // Using the record data keeps the compiler from treating the database as unused.
        benchmark::DoNotOptimize(database.units()->records().data());
    }
}
// The argument is the number of factions: 9 gives 126 units and 144 heroes, and 36 gives 504 and
// 576. The 70 spells and 140 artifacts stay the same, so the total content does not grow fourfold.
BENCHMARK(buildGameDatabase)->Arg(9)->Arg(36)->Unit(benchmark::kMillisecond);

// Reading the fixture pack's files, merging and building, with a new container every time.
void loadFixtureThroughContainer(benchmark::State& state)
{
    Kestrum::Logger::SetLoggerBackend(std::make_unique<DiscardBackend>());
    const Zarovia::Testing::FixtureDatabase fixture;
    for (auto _ : state) {
        // The container gets a plain pointer, so the library stays owned by the fixture, which
        // outlives every iteration.
        GameDatabaseContainer container(fixture.library.get());
        benchmark::DoNotOptimize(container.getDatabase({"fixture"}));
    }
}
BENCHMARK(loadFixtureThroughContainer)->Unit(benchmark::kMicrosecond);

// The databases the programs ship: reading, merging and building with a new container every time.
void loadShippedThroughContainer(benchmark::State& state)
{
    // The benchmark argument indexes this array, so the range registered below must match its
    // length.
    static const char* const ids[] = {"sod_base", "hota_base", "hota_factory"};
    Kestrum::Logger::SetLoggerBackend(std::make_unique<DiscardBackend>());
    const auto  library = Zarovia::Testing::ContentDatabases::loadLibrary();
    const char* id      = ids[state.range(0)];
    for (auto _ : state) {
        GameDatabaseContainer container(library.get());
        if (!container.getDatabase({id})) {
            // SkipWithError marks the run as failed but does not leave the loop, hence the break.
            state.SkipWithError("the shipped database does not load");
            break;
        }
    }
    // Shows the database id in the report beside the bare index.
    state.SetLabel(id);
}
// DenseRange includes both ends, giving the indexes 0, 1 and 2.
BENCHMARK(loadShippedThroughContainer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);


// A pack of generated segments of about the legacy content's size, written once per process:
// 10 factions, 150 units, 160 heroes and their specialities, 150 artifacts, 70 spells, 30 skills,
// 10 terrains and 3000 object defs.
class GeneratedPack {
public:
    // The pack is built on the first call and kept until the process ends. Callers fetch it before
    // their timing loop, so writing the files is not measured.
    static const GeneratedPack& get()
    {
        static const GeneratedPack pack;
        return pack;
    }

    std::vector<std::filesystem::path>      m_files; // the index first
    std::shared_ptr<const IResourceLibrary> m_library;

private:
    // The other segments rely on this count through fixed divisors: 150 units / 15 and 160 heroes
    // / 16 both give factions 0 to 9. Lowering it alone would leave units and heroes pointing at
    // factions that are not generated.
    static constexpr int factionCount = 10;

    GeneratedPack()
    {
        Kestrum::Logger::SetLoggerBackend(std::make_unique<DiscardBackend>());
        // The folder's stem is the name "bench" that is later passed to the resource factory and
        // to getDatabase.
        const std::filesystem::path folder = m_dir.path() / "bench.zrmod" / "database";
        std::filesystem::create_directories(folder);

        PropertyTree index;
        // Both nodes are made lists up front; "optional" stays empty but is still written as a
        // list.
        index["segments"].convertToList();
        index["optional"].convertToList();
        // Writes one segment file and records it twice: its path in m_files for the plain read
        // benchmark, and its id in the index for the container. The id "bench_core" becomes the
        // file bench_core.zrdb.json.
        auto write = [&](const std::string& id, const PropertyTree& blocks) {
            const std::filesystem::path path = folder / (id + ".zrdb.json");
            Kestrum::writeFileFromBuffer(path, Kestrum::writeJsonToBuffer(blocks, true));
            m_files.push_back(path);
            index["segments"].append(scalar(id));
        };
        write("bench_core", coreSegment());
        write("bench_units", unitSegment());
        write("bench_heroes", heroSegment());
        write("bench_items", itemSegment());
        write("bench_objects", objectDefSegment());
        // The index is written last because its segment list is filled by the write calls above.
        const std::filesystem::path indexPath = folder / "bench.zrdbindex.json";
        Kestrum::writeFileFromBuffer(indexPath, Kestrum::writeJsonToBuffer(index, true));
        // Placed in front to keep the order promised at m_files, although it was written after the
        // segments.
        m_files.insert(m_files.begin(), indexPath);

        // The scan runs once all files are on disk, so the library is created from the complete
        // pack.
        ResourceLibraryFactory factory;
        factory.scanForMods(m_dir.path());
        m_library = factory.create({"bench"});
    }

    static std::string factionId(int f) { return "sod.faction.f" + std::to_string(f); }
    static std::string unitId(int u) { return "sod.unit.u" + std::to_string(u); }
    static std::string heroId(int h) { return "sod.hero.h" + std::to_string(h); }

    // Starts a block for one kind of record. The records node is a map from the beginning, so it
    // has the right kind even before a record is added.
    static PropertyTree block(const std::string& scope)
    {
        PropertyTree result;
        result["scope"] = scalar(scope);
        result["records"].convertToMap();
        return result;
    }

    // Builds the form that TranslationMap reads, with a single English entry: {"ts": {"en_US":
    // text}}.
    static PropertyTree name(const std::string& text)
    {
        PropertyTree result;
        result["ts"]["en_US"] = scalar(text);
        return result;
    }

    // Returns a list of four blocks: game rules, factions, terrains and skills. Factions come from
    // factionId, so the ids match those used by the unit and hero segments.
    static PropertyTree coreSegment()
    {
        PropertyTree  blocks;
        PropertyTree  rules  = block("gameRules");
        // This reference points into rules, so it must not be used after rules is moved into the
        // list below.
        PropertyTree& limits = rules["records"][""]["limits"];
        for (const char* stat : {"attack", "defense"}) {
            limits["maxHeroAd"][stat] = scalar(99);
            limits["maxUnitAd"][stat] = scalar(60);
        }
        // These are the reflection keys of PrimaryMagicParams, where "int" stands for the
        // intelligence member.
        for (const char* stat : {"sp", "int"})
            limits["maxHeroMagic"][stat] = scalar(99);
        blocks.append(std::move(rules));

        PropertyTree factions = block("factions");
        for (int f = 0; f < factionCount; ++f) {
            PropertyTree& record       = factions["records"][factionId(f)];
            record["legacyId"]         = scalar(f);
            // The last faction, number 9, is the one independent faction; the other nine are
            // "good".
            record["alignment"]        = scalar(f == factionCount - 1 ? "independent" : "good");
            record["untranslatedName"] = scalar("Faction " + std::to_string(f));
            record["pres"]["name"]     = name("Faction " + std::to_string(f));
            for (const char* cls : {"mageClass", "warriorClass"}) {
                record[cls]["id"]                            = scalar(factionId(f) + "." + cls);
                record[cls]["untranslatedName"]              = scalar(cls);
                record[cls]["pres"]["adventureSpriteMale"]   = scalar("ah" + std::to_string(f) + cls + "m");
                record[cls]["pres"]["adventureSpriteFemale"] = scalar("ah" + std::to_string(f) + cls + "f");
            }
        }
        blocks.append(std::move(factions));

        PropertyTree terrains = block("terrains");
        for (int t = 0; t < 10; ++t) {
            PropertyTree& record       = terrains["records"]["sod.terrain.t" + std::to_string(t)];
            record["legacyId"]         = scalar(t);
            record["untranslatedName"] = scalar("Terrain " + std::to_string(t));
            // Costs cycle through 100, 125 and 150.
            record["moveCost"]         = scalar(100 + 25 * (t % 3));
            record["pres"]["order"]    = scalar(t);
            record["pres"]["defFile"]  = scalar("tile" + std::to_string(t));
        }
        blocks.append(std::move(terrains));

        PropertyTree skills = block("skills");
        for (int s = 0; s < 30; ++s) {
            PropertyTree& record       = skills["records"]["sod.skill.s" + std::to_string(s)];
            record["legacyId"]         = scalar(s);
            record["untranslatedName"] = scalar("Skill " + std::to_string(s));
            record["pres"]["order"]    = scalar(s);
            record["pres"]["name"]     = name("Skill " + std::to_string(s));
        }
        blocks.append(std::move(skills));
        return blocks;
    }

    // Writes units in the compact form: compactCols names the columns once, and each record is a
    // list of values in that order. The column list and the appends in the loop must therefore be
    // changed together. Unit 17 becomes [17, "sod.faction.f1", 20, [[4, 6], 21, 11], []].
    static PropertyTree unitSegment()
    {
        PropertyTree units = block("units");
        for (const char* column : {"legacyId", "factionId", "level"})
            units["compactCols"].append(scalar(column));
        // A nested column is a map from the group's name to its own column list, here {"primary":
        // [{"dmg": ["min", "max"]}, "maxHealth", "speed"]}. The values below nest in the same way.
        PropertyTree primary, dmg;
        dmg["dmg"].append(scalar("min"));
        dmg["dmg"].append(scalar("max"));
        primary["primary"].append(std::move(dmg));
        primary["primary"].append(scalar("maxHealth"));
        primary["primary"].append(scalar("speed"));
        units["compactCols"].append(std::move(primary));
        units["compactCols"].append(scalar("upgrades"));
        for (int u = 0; u < 150; ++u) {
            PropertyTree values;
            values.append(scalar(u));
            values.append(scalar(factionId(u / 15)));
            // The position within the faction, 0 to 14, is halved: positions 0 and 1 give level
            // 10, and position 14 gives 80.
            values.append(scalar((u % 15 / 2 + 1) * 10));
            PropertyTree stats, damage;
            // The minimum runs from 1 to 7 and the maximum is that plus 2, so the range is never
            // reversed.
            damage.append(scalar(u % 7 + 1));
            damage.append(scalar(u % 7 + 3));
            stats.append(std::move(damage));
            stats.append(scalar(10 * (u % 15) + 1));
            stats.append(scalar(u % 9 + 3));
            values.append(std::move(stats));
            PropertyTree upgrades;
            // An even unit upgrades to the next odd one: 0 to 1, 2 to 3, and so on up to 148 to
            // 149. An odd unit has no upgrade but still gets an empty list, which keeps five
            // values in its row.
            if (u % 2 == 0 && u + 1 < 150)
                upgrades.append(scalar(unitId(u + 1)));
            else
                upgrades.convertToList();
            values.append(std::move(upgrades));
            units["records"][unitId(u)] = std::move(values);
        }
        PropertyTree blocks;
        blocks.append(std::move(units));
        return blocks;
    }

    // Generates the heroes together with their specialities, one for each hero, and puts the
    // speciality block before the hero block.
    static PropertyTree heroSegment()
    {
        PropertyTree specs  = block("specialities");
        PropertyTree heroes = block("heroes");
        for (int h = 0; h < 160; ++h) {
            const std::string specId = "sod.spec.h" + std::to_string(h);
            PropertyTree&     spec   = specs["records"][specId];
            spec["type"]             = scalar("unit");
            spec["untranslatedName"] = scalar("Spec " + std::to_string(h));
            // There are more heroes than units, so the index wraps around: hero 150 specialises in
            // unit 0 again.
            spec["unitId"]           = scalar(unitId(h % 150));

            PropertyTree& hero       = heroes["records"][heroId(h)];
            hero["legacyId"]         = scalar(h);
            hero["untranslatedName"] = scalar("Hero " + std::to_string(h));
            // Sixteen heroes share a faction: heroes 0 to 15 belong to faction 0, and 144 to 159
            // to faction 9.
            hero["factionId"]        = scalar(factionId(h / 16));
            hero["isWarrior"]        = scalar(h % 2 == 0);
            hero["specId"]           = scalar(specId);
            hero["pres"]["order"]    = scalar(h);
            hero["pres"]["gender"]   = scalar(h % 3 == 0 ? "f" : "m");
            for (int s = 0; s < 3; ++s) {
                PropertyTree stack;
                // Picks the first three units of the hero's own faction. Hero 20 belongs to
                // faction 1, whose units start at 15, so it gets units 15, 16 and 17.
                stack["id"]               = scalar(unitId((h / 16) * 15 + s));
                // Later stacks are smaller: 10 to 20, then 7 to 14, then 4 to 8. More than four
                // stacks would push the minimum below zero.
                stack["stackSize"]["min"] = scalar(10 - 3 * s);
                stack["stackSize"]["max"] = scalar(20 - 6 * s);
                hero["startStacks"].append(std::move(stack));
            }
        }
        PropertyTree blocks;
        blocks.append(std::move(specs));
        blocks.append(std::move(heroes));
        return blocks;
    }

    // Mixes both record forms in one segment: spells are compact rows and artifacts are maps with
    // named fields.
    static PropertyTree itemSegment()
    {
        PropertyTree spells = block("spells");
        for (const char* column : {"legacyId", "type", "school", "level", "manaCost"})
            spells["compactCols"].append(scalar(column));
        for (int s = 0; s < 70; ++s) {
            PropertyTree values;
            // The five values follow the column order above. Spell 3 becomes [3, "offensive",
            // "earth", 4, 8].
            values.append(scalar(s));
            values.append(scalar(s % 3 == 0 ? "offensive" : "temp"));
            values.append(scalar(s % 2 == 0 ? "air" : "earth"));
            values.append(scalar(s % 5 + 1));
            values.append(scalar(5 + s % 20));
            spells["records"]["sod.spell.s" + std::to_string(s)] = std::move(values);
        }
        PropertyTree artifacts = block("artifacts");
        for (int a = 0; a < 150; ++a) {
            PropertyTree& record                = artifacts["records"]["sod.artifact.a" + std::to_string(a)];
            record["legacyId"]                  = scalar(a);
            record["untranslatedName"]          = scalar("Artifact " + std::to_string(a));
            record["slot"]                      = scalar("sword");
            // Values rise from 1000 for the first artifact to 15900 for the last.
            record["value"]                     = scalar(1000 + 100 * a);
            record["statBonus"]["ad"]["attack"] = scalar(a % 4);
            record["pres"]["order"]             = scalar(a);
            record["pres"]["name"]              = name("Artifact " + std::to_string(a));
        }
        PropertyTree blocks;
        blocks.append(std::move(spells));
        blocks.append(std::move(artifacts));
        return blocks;
    }

    // Generates the largest group of records, 3000 object defs in map form, so repeated keys make
    // up much of this segment's text.
    static PropertyTree objectDefSegment()
    {
        PropertyTree defs = block("objectDefs");
        for (int d = 0; d < 3000; ++d) {
            // The hero defs and the scroll def first, as the generated records need them.
            const std::string id     = d == 0 ? "hero" : d == 1 ? "heroboat" : d == 2 ? "ava0001" : "avx" + std::to_string(d);
            PropertyTree&     record = defs["records"][id];
            record["legacyId"]       = scalar(d);
            record["defFile"]        = scalar(id);
            // The first two defs share one object id and the third has its own. All others fall
            // between 100 and 149, so def 3 gets 103 and def 50 gets 100.
            record["objId"]          = scalar(d < 2 ? 34 : d == 2 ? 93 : 100 + d % 50);
            record["subId"]          = scalar(d % 8);
        }
        PropertyTree blocks;
        blocks.append(std::move(defs));
        return blocks;
    }

    // Members are initialised before the constructor body runs, so the folder is ready there even
    // though it is declared last. It lives as long as the pack, which keeps the files readable for
    // generatedReadAndParse.
    Zarovia::Testing::TempDir m_dir;
};

// Returns the growth in allocated heap bytes since the earlier reading, in units of 1024 * 1024
// bytes. Both readings become double before the subtraction, so a heap that shrank gives a
// negative number instead of wrapping around.
double heldMegabytes(size_t before)
{
    return (double(mallinfo2().uordblks) - double(before)) / (1024.0 * 1024.0);
}

// Reading and parsing the pack's files, as the container does.
void generatedReadAndParse(benchmark::State& state)
{
    const GeneratedPack& pack = GeneratedPack::get();
    // One iteration covers all six files, the index and the five segments.
    for (auto _ : state)
        for (const auto& path : pack.m_files)
            benchmark::DoNotOptimize(Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(path)));
}
BENCHMARK(generatedReadAndParse)->Unit(benchmark::kMillisecond);

// Reading, parsing and merging through the container, with a builder that stops before the
// database; less the read and parse time, this is the merge.
void generatedContainerWithoutBuild(benchmark::State& state)
{
    const GeneratedPack& pack = GeneratedPack::get();
    for (auto _ : state) {
        // The builder is called with the merged tree and throws at once, so no database is built.
        // This loop has no handler of its own and relies on getDatabase not letting the exception
        // through.
        GameDatabaseContainer container(
            pack.m_library.get(), [](const PropertyTree& tree) -> std::unique_ptr<const IGameDatabase> {
                // Reading the size makes the merged tree count as used.
                benchmark::DoNotOptimize(tree.getMap().size());
                throw std::runtime_error("stopped before the build");
            });
        benchmark::DoNotOptimize(container.getDatabase({"bench"}));
    }
}
BENCHMARK(generatedContainerWithoutBuild)->Unit(benchmark::kMillisecond);

// Building from the merged tree, split into the load passes and post-processing.
void generatedBuild(benchmark::State& state)
{
    const GeneratedPack&  pack = GeneratedPack::get();
    // The builder captures this by reference and copies the merged tree into it, so it is declared
    // before the container and outlives it.
    PropertyTree          merged;
    GameDatabaseContainer container(pack.m_library.get(), [&merged](const PropertyTree& tree) {
        merged = tree;
        // A real database is still returned, so the check below can tell whether the load
        // succeeded.
        return std::make_unique<const GameDatabase>(tree);
    });
    // This single load fills merged; the timing loop then builds from that copy without reading or
    // merging again.
    if (!container.getDatabase({"bench"})) {
        state.SkipWithError("The generated pack failed to load");
        return;
    }
    // Set up after the load above, so the first build does not count towards the totals reported
    // below.
    Kestrum::ProfilerContext                context;
    Kestrum::ProfilerDefaultContextSwitcher switcher(context);
    for (auto _ : state) {
        GameDatabase database(merged);
        benchmark::DoNotOptimize(database.units()->records().data());
    }
    // Lines of "name=total ms #count".
    std::istringstream report(context.printToStr());
    for (std::string line; std::getline(report, line);) {
        const size_t      equals = line.find('=');
        // stod stops at the first character that cannot belong to the number, so "12.5 ms #10"
        // after the equals sign gives 12.5.
        const double      total  = std::stod(line.substr(equals + 1));
        const std::string name   = line.substr(0, equals);
        // The report sums over all iterations, so each total is divided by their count: 50 ms over
        // 10 iterations becomes 5 ms. The names must match the profiler's labels exactly, and
        // other lines are ignored.
        if (name == "GameDatabase passes")
            state.counters["passes_ms"] = total / double(state.iterations());
        else if (name == "GameDatabase postProcess")
            state.counters["postProcess_ms"] = total / double(state.iterations());
    }
}
BENCHMARK(generatedBuild)->Unit(benchmark::kMillisecond);

// The whole load through a new container, and the memory the container holds afterwards.
void generatedThroughContainer(benchmark::State& state)
{
    const GeneratedPack& pack = GeneratedPack::get();
    double               held = 0;
    for (auto _ : state) {
        // Taken before the container exists, so the difference covers both the container and the
        // database it loads.
        const size_t          before = mallinfo2().uordblks;
        GameDatabaseContainer container(pack.m_library.get());
        if (!container.getDatabase({"bench"})) {
            state.SkipWithError("The generated pack failed to load");
            // As in the shipped benchmark, the loop has to be left explicitly after an error.
            break;
        }
        // The heap is read with the clock stopped and the container still alive. The container is
        // destroyed at the end of the iteration, after timing has resumed, so its destruction is
        // part of the measured time.
        state.PauseTiming();
        held = heldMegabytes(before);
        state.ResumeTiming();
    }
    // held is overwritten in each iteration, so this reports the last successful load, or 0 if the
    // first one failed.
    state.counters["held_MB"] = held;
}
BENCHMARK(generatedThroughContainer)->Unit(benchmark::kMillisecond);

}
