#include "GameDatabase.hpp"
#include "GameDatabaseContainer.hpp"

#include "IResourceLibrary.hpp"
#include "Logger.hpp"
#include "PropertyTree.hpp"
#include "ResourceLibraryFactory.hpp"

#include <benchmark/benchmark.h>

#include <string>

using namespace Zarovia::Core;
using Kestrum::PropertyTree;
using Kestrum::PropertyTreeScalar;

namespace {

class DiscardBackend : public Kestrum::ILoggerBackend {
public:
    bool IsLogLevelEnabled(int) const override { return false; }
    void FlushMessage(const std::string&, int) const override {}
};

PropertyTree scalar(PropertyTreeScalar value)
{
    return PropertyTree(std::move(value));
}

// A database of about the size of the legacy content: factions with units and heroes, spells
// with their scrolls, artifacts and object defs.
PropertyTree syntheticDatabase(int factionCount)
{
    PropertyTree root;
    root["gameRules"][""].convertToMap();
    root["objectDefs"]["hero"]["legacyId"]     = scalar(0);
    root["objectDefs"]["heroboat"]["legacyId"] = scalar(1);
    root["objectDefs"]["ava0001"]["legacyId"]  = scalar(2);
    for (int f = 0; f < factionCount; ++f) {
        const std::string faction = "sod.faction.f" + std::to_string(f);
        PropertyTree&     record  = root["factions"][faction];
        record["legacyId"]        = scalar(f);
        record["alignment"]       = scalar("good");
        for (const char* cls : {"mageClass", "warriorClass"}) {
            record[cls]["pres"]["adventureSpriteMale"]   = scalar(faction + cls + "m");
            record[cls]["pres"]["adventureSpriteFemale"] = scalar(faction + cls + "f");
        }
        for (int u = 0; u < 14; ++u) {
            PropertyTree& unit = root["units"][faction + ".unit" + std::to_string(u)];
            unit["legacyId"]   = scalar(f * 14 + u);
            unit["factionId"]  = scalar(faction);
            unit["level"]      = scalar(u / 2 + 1);
            unit["primary"]["maxHealth"] = scalar(10 * u + 1);
        }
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
        spell["level"]      = scalar(s % 5 + 1);
    }
    for (int a = 0; a < 140; ++a) {
        PropertyTree& artifact                  = root["artifacts"]["sod.artifact.a" + std::to_string(a)];
        artifact["legacyId"]                    = scalar(a);
        artifact["statBonus"]["ad"]["attack"]   = scalar(a % 4);
        artifact["provideSpells"]["levels"].append(scalar(a % 5 + 1));
    }
    return root;
}

void buildGameDatabase(benchmark::State& state)
{
    Kestrum::Logger::SetLoggerBackend(std::make_unique<DiscardBackend>());
    const PropertyTree root = syntheticDatabase(int(state.range(0)));
    for (auto _ : state) {
        GameDatabase database(root);
        benchmark::DoNotOptimize(database.units()->records().data());
    }
}
BENCHMARK(buildGameDatabase)->Arg(9)->Arg(36)->Unit(benchmark::kMillisecond);

// Reading the fixture pack's files, merging and building, with a new container every time.
void loadFixtureThroughContainer(benchmark::State& state)
{
    Kestrum::Logger::SetLoggerBackend(std::make_unique<DiscardBackend>());
    ResourceLibraryFactory factory;
    factory.scanForMods(std::string(ZR_BENCH_DATA_DIR) + "/gameResources");
    const auto library = factory.create({"fixture"});
    for (auto _ : state) {
        GameDatabaseContainer container(library.get());
        benchmark::DoNotOptimize(container.getDatabase({"fixture"}));
    }
}
BENCHMARK(loadFixtureThroughContainer)->Unit(benchmark::kMicrosecond);

}
