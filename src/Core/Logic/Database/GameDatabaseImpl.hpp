#pragma once

// The record containers of a game database, shared by its build steps.

#include "Database/GameDatabase.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryBuilding.hpp"
#include "Database/LibraryContainer.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapObstacle.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include "Logger.hpp"
#include "Profiler.hpp"
#include "PropertyTree.hpp"

namespace Zarovia::Core {

using Kestrum::PropertyTree;

struct GameDatabase::Impl {
    LibraryContainer<LibraryArtifact>            artifacts;
    LibraryContainer<LibraryBuilding>            buildings;
    LibraryContainer<LibraryDwelling>            dwellings;
    LibraryContainer<LibraryFaction>             factions;
    LibraryContainer<LibraryHero>                heroes;
    LibraryContainer<LibraryHeroSpec>            heroSpecs;
    LibraryContainer<LibraryMapBank>             mapBanks;
    LibraryContainer<LibraryMapObstacle>         mapObstacles;
    LibraryContainer<LibraryMapVisitable>        mapVisitables;
    LibraryContainer<LibraryObjectDef>           objectDefs;
    LibraryContainer<LibraryPlayer>              players;
    LibraryContainer<LibraryResource>            resources;
    LibraryContainer<LibrarySecondarySkill>      secSkills;
    LibraryContainer<LibrarySpell>               spells;
    LibraryContainer<LibraryTerrain>             terrains;
    LibraryContainer<LibraryUnit>                units;
    LibraryGameRules                             gameRules;

    // Calls f(container, tableKey) for every kind in load pass order.
    template<class F>
    void forEachKind(F&& f)
    {
        f(artifacts, "artifacts");
        f(buildings, "buildings");
        f(dwellings, "dwellings");
        f(factions, "factions");
        f(heroSpecs, "specialities");
        f(heroes, "heroes");
        f(mapBanks, "mapBanks");
        f(mapObstacles, "mapObstacles");
        f(mapVisitables, "mapVisitables");
        f(objectDefs, "objectDefs");
        f(players, "players");
        f(resources, "resources");
        f(secSkills, "skills");
        f(spells, "spells");
        f(terrains, "terrains");
        f(units, "units");
    }

    // Both steps are timed into the current profiler context.
    void build(const IGameDatabase* database, const PropertyTree& root)
    {
        {
            Kestrum::ProfilerScope passesScope("GameDatabase passes", true);
            loadPasses(database, root);
        }
        Kestrum::ProfilerScope postProcessScope("GameDatabase postProcess", true);
        postProcess();
    }

    void loadPasses(const IGameDatabase* database, const PropertyTree& root)
    {
        forEachKind([&root](auto& container, const char* key) { container.prepareObjects(root, key); });
        forEachKind([&root, database](auto& container, const char* key) {
            container.loadObjects(database, root, key, [](const IGameDatabase* db, auto& record, const PropertyTree& data) {
                readRecord(db, record, data);
            });
        });
        forEachKind([](auto& container, const char* key) { container.checkLegacyIds(key); });

        readRecord(database, gameRules, root["gameRules"][""]);
        for (const std::string& cap : zeroCapsWarnings(gameRules))
            Kestrum::Logger(4) << "Game rules cap '" << cap << "' is 0 and clamps every such value to 0";
    }

    // Checks links, derives values, generates records and fills every kind's final list.
    void postProcess();
    void generateHeroObjectDefs(const LibraryFaction& faction);
    void generateScroll(const LibrarySpell& spell);
};

}
