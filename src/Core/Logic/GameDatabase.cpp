/*
 * Builds a complete game database from one property tree inside the constructor and afterwards
 * only hands out pointers to it. The build goes over the record kinds several times: it creates
 * empty records, fills them while resolving links between them, checks the legacy ids, reads the
 * game rules and at last publishes the record lists. An exception in any of these steps leaves the
 * constructor, so no half-built database is ever handed out.
 */
#include "GameDatabase.hpp"

#include "LibraryArtifact.hpp"
#include "LibraryBuilding.hpp"
#include "LibraryContainer.hpp"
#include "LibraryDwelling.hpp"
#include "LibraryFaction.hpp"
#include "LibraryGameRules.hpp"
#include "LibraryHero.hpp"
#include "LibraryMapBank.hpp"
#include "LibraryMapObstacle.hpp"
#include "LibraryMapVisitable.hpp"
#include "LibraryObjectDef.hpp"
#include "LibraryPlayer.hpp"
#include "LibraryResource.hpp"
#include "LibrarySecondarySkill.hpp"
#include "LibrarySpell.hpp"
#include "LibraryTerrain.hpp"
#include "LibraryUnit.hpp"

#include "Logger.hpp"
#include "PropertyTree.hpp"

namespace Zarovia::Core {

using Kestrum::PropertyTree;

// Holds the data behind the accessors together with the steps that fill it. The game rules are a
// single record and therefore a plain member without a container.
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
        // Each call passes a different container type, so f has to be generic. A kind left out
        // here would still have its accessor, but its container would stay empty.
        f(artifacts, "artifacts");
        f(buildings, "buildings");
        f(dwellings, "dwellings");
        f(factions, "factions");
        // The table key may differ from the member name: heroSpecs is read from "specialities" and
        // secSkills from "skills".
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

    void build(const IGameDatabase* database, const PropertyTree& root)
    {
        // This pass has to finish for all kinds before any record is read. A reader of the first
        // kind can then already find a unit, though units are filled last, because the empty
        // record exists and its address no longer changes.
        forEachKind([&root](auto& container, const char* key) { container.prepareObjects(root, key); });
        // A record found through a link during this pass may still hold default values, so a
        // reader can keep its address but cannot rely on its fields.
        forEachKind([&root, database](auto& container, const char* key) {
            container.loadObjects(database, root, key, [](const IGameDatabase* db, auto& record, const PropertyTree& data) {
                readRecord(db, record, data);
            });
        });
        // Has to follow the filling pass, since until then the records hold just their ids and
        // defaults. legacyOrderedRecords sizes its result by the highest legacy id: ids 0 and 5
        // give six entries, with null in the four between.
        forEachKind([](auto& container, const char* key) { container.checkLegacyIds(key); });

        // Read after the tables, when the records are already filled.
        readRecord(database, gameRules, root["gameRules"][""]);
        // A zero cap is only logged; the build goes on with it.
        for (const std::string& cap : zeroCapsWarnings(gameRules))
            Kestrum::Logger(4) << "Game rules cap '" << cap << "' is 0 and clamps every such value to 0";

        // Until this runs, records() is empty for each kind, so readers can look up single ids
        // during the build but cannot walk a list.
        finish();
    }

    // The final record lists, in creation order (the ids in ascending byte order).
    void finish()
    {
        // Nothing is sorted here: records() follows the ids and not the list comparators such as
        // unitOrderLess. Using assign replaces the old content, so a second call would not double
        // the entries.
        forEachKind([](auto& container, const char*) {
            container.m_records.assign(container.m_created.begin(), container.m_created.end());
        });
    }
};

GameDatabase::GameDatabase(const PropertyTree& root)
    : m_impl(std::make_unique<Impl>())
{
    // m_impl has to exist before this call, because the readers receive this object and reach the
    // containers through its accessors while it is still being constructed.
    m_impl->build(this, root);
}

// Defined here, where Impl is a complete type, as unique_ptr needs that to delete it.
GameDatabase::~GameDatabase() = default;

// clang-format off
const IGameDatabase::ContainerInterface<LibraryArtifact>*       GameDatabase::artifacts() const     { return &m_impl->artifacts; }
// These accessors return addresses of Impl members and so are not null even when the tree lacks
// the table; the container is then empty and find gives null.
const IGameDatabase::ContainerInterface<LibraryBuilding>*       GameDatabase::buildings() const     { return &m_impl->buildings; }
const IGameDatabase::ContainerInterface<LibraryDwelling>*       GameDatabase::dwellings() const     { return &m_impl->dwellings; }
const IGameDatabase::ContainerInterface<LibraryFaction>*        GameDatabase::factions() const      { return &m_impl->factions; }
const IGameDatabase::ContainerInterface<LibraryHero>*           GameDatabase::heroes() const        { return &m_impl->heroes; }
const IGameDatabase::ContainerInterface<LibraryHeroSpec>*       GameDatabase::heroSpecs() const     { return &m_impl->heroSpecs; }
const IGameDatabase::ContainerInterface<LibraryMapBank>*        GameDatabase::mapBanks() const      { return &m_impl->mapBanks; }
const IGameDatabase::ContainerInterface<LibraryMapObstacle>*    GameDatabase::mapObstacles() const  { return &m_impl->mapObstacles; }
const IGameDatabase::ContainerInterface<LibraryMapVisitable>*   GameDatabase::mapVisitables() const { return &m_impl->mapVisitables; }
const IGameDatabase::ContainerInterface<LibraryObjectDef>*      GameDatabase::objectDefs() const    { return &m_impl->objectDefs; }
const IGameDatabase::ContainerInterface<LibraryPlayer>*         GameDatabase::players() const       { return &m_impl->players; }
const IGameDatabase::ContainerInterface<LibraryResource>*       GameDatabase::resources() const     { return &m_impl->resources; }
const IGameDatabase::ContainerInterface<LibrarySecondarySkill>* GameDatabase::secSkills() const     { return &m_impl->secSkills; }
const IGameDatabase::ContainerInterface<LibrarySpell>*          GameDatabase::spells() const        { return &m_impl->spells; }
const IGameDatabase::ContainerInterface<LibraryTerrain>*        GameDatabase::terrains() const      { return &m_impl->terrains; }
const IGameDatabase::ContainerInterface<LibraryUnit>*           GameDatabase::units() const         { return &m_impl->units; }
// Readers that ask for the rules during the table passes get default values, as the rules are
// filled afterwards.
const LibraryGameRules*                                         GameDatabase::gameRules() const     { return &m_impl->gameRules; }
// clang-format on

}
