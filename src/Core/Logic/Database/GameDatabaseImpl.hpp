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

#include <tuple>

namespace Zarovia::Core {

using Kestrum::PropertyTree;

struct GameDatabase::Impl {
    RecordContainers<std::tuple, LibraryContainer> containers;
    LibraryGameRules                               gameRules;

    template<class T>
    LibraryContainer<T>& container()
    {
        return std::get<LibraryContainer<T>>(containers);
    }

    // Calls f(container, tableKey) for every kind in load pass order.
    template<class F>
    void forEachKind(F&& f)
    {
        forEachRecordKind([this, &f]<class T>(std::type_identity<T>) { f(this->container<T>(), RecordKind<T>::key); });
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
        checkContent();
    }

    void loadPasses(const IGameDatabase* database, const PropertyTree& root)
    {
        forEachKind([&root](auto& container, const char* key) { container.prepareObjects(root, key); });
        forEachKind([&root, database](auto& container, const char* key) {
            container.loadObjects(database, root, key,
                [](const IGameDatabase* db, auto& record, const PropertyTree& data) { readRecord(db, record, data); });
        });
        forEachKind([](auto& container, const char* key) { container.checkLegacyIds(key); });

        readRecord(database, gameRules, root[RecordKind<LibraryGameRules>::key][""]);
    }

    // Checks links, derives values, generates records and fills every kind's final list.
    void postProcess();
    // Refuses content that the rules cannot use (chance lists, draw weights, unit figures they
    // divide by), naming the record.
    void checkContent();
    void generateHeroObjectDefs(const LibraryFaction& faction);
    void generateScroll(const LibrarySpell& spell);
};

}
