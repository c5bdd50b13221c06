#pragma once

#include <string>
#include <type_traits>
#include <vector>

namespace Zarovia::Core {

struct LibraryArtifact;
struct LibraryBuilding;
struct LibraryDwelling;
struct LibraryFaction;
struct LibraryHero;
struct LibraryHeroSpec;
struct LibraryMapBank;
struct LibraryMapObstacle;
struct LibraryMapVisitable;
struct LibraryObjectDef;
struct LibraryPlayer;
struct LibraryResource;
struct LibrarySecondarySkill;
struct LibrarySpell;
struct LibraryTerrain;
struct LibraryUnit;
struct LibraryGameRules;

using LibraryArtifactConstPtr       = const LibraryArtifact*;
using LibraryBuildingConstPtr       = const LibraryBuilding*;
using LibraryDwellingConstPtr       = const LibraryDwelling*;
using LibraryFactionConstPtr        = const LibraryFaction*;
using LibraryHeroConstPtr           = const LibraryHero*;
using LibraryHeroSpecConstPtr       = const LibraryHeroSpec*;
using LibraryMapBankConstPtr        = const LibraryMapBank*;
using LibraryMapObstacleConstPtr    = const LibraryMapObstacle*;
using LibraryMapVisitableConstPtr   = const LibraryMapVisitable*;
using LibraryObjectDefConstPtr      = const LibraryObjectDef*;
using LibraryPlayerConstPtr         = const LibraryPlayer*;
using LibraryResourceConstPtr       = const LibraryResource*;
using LibrarySecondarySkillConstPtr = const LibrarySecondarySkill*;
using LibrarySpellConstPtr          = const LibrarySpell*;
using LibraryTerrainConstPtr        = const LibraryTerrain*;
using LibraryUnitConstPtr           = const LibraryUnit*;
using LibraryGameRulesConstPtr      = const LibraryGameRules*;

// Read-only view of one loaded game database. It never changes after construction, and the
// record pointers it hands out stay valid as long as the database.
class IGameDatabase {
public:
    template<class T>
    class ContainerInterface {
    public:
        virtual ~ContainerInterface() = default;

        // nullptr when no record has the id (compared byte for byte).
        virtual const T* find(const std::string& id) const = 0;
        // Every record of the kind in its final order.
        virtual const std::vector<const T*>& records() const = 0;
        // Entry k is the record with legacy id k (or ""/nullptr); throws "all legacyIds must be unique".
        virtual std::vector<std::string> legacyOrderedIds() const     = 0;
        virtual std::vector<const T*>    legacyOrderedRecords() const = 0;
    };

    virtual ~IGameDatabase() = default;

    virtual const ContainerInterface<LibraryArtifact>*       artifacts() const     = 0;
    virtual const ContainerInterface<LibraryBuilding>*       buildings() const     = 0;
    virtual const ContainerInterface<LibraryDwelling>*       dwellings() const     = 0;
    virtual const ContainerInterface<LibraryFaction>*        factions() const      = 0;
    virtual const ContainerInterface<LibraryHero>*           heroes() const        = 0;
    virtual const ContainerInterface<LibraryHeroSpec>*       heroSpecs() const     = 0;
    virtual const ContainerInterface<LibraryMapBank>*        mapBanks() const      = 0;
    virtual const ContainerInterface<LibraryMapObstacle>*    mapObstacles() const  = 0;
    virtual const ContainerInterface<LibraryMapVisitable>*   mapVisitables() const = 0;
    virtual const ContainerInterface<LibraryObjectDef>*      objectDefs() const    = 0;
    virtual const ContainerInterface<LibraryPlayer>*         players() const       = 0;
    virtual const ContainerInterface<LibraryResource>*       resources() const     = 0;
    virtual const ContainerInterface<LibrarySecondarySkill>* secSkills() const     = 0;
    virtual const ContainerInterface<LibrarySpell>*          spells() const        = 0;
    virtual const ContainerInterface<LibraryTerrain>*        terrains() const      = 0;
    virtual const ContainerInterface<LibraryUnit>*           units() const         = 0;
    virtual const LibraryGameRules*                          gameRules() const     = 0;
};

template<class T>
inline constexpr bool isLibraryRecord = std::is_same_v<T, LibraryArtifact> || std::is_same_v<T, LibraryBuilding>
                                        || std::is_same_v<T, LibraryDwelling> || std::is_same_v<T, LibraryFaction>
                                        || std::is_same_v<T, LibraryHero> || std::is_same_v<T, LibraryHeroSpec>
                                        || std::is_same_v<T, LibraryMapBank> || std::is_same_v<T, LibraryMapObstacle>
                                        || std::is_same_v<T, LibraryMapVisitable> || std::is_same_v<T, LibraryObjectDef>
                                        || std::is_same_v<T, LibraryPlayer> || std::is_same_v<T, LibraryResource>
                                        || std::is_same_v<T, LibrarySecondarySkill> || std::is_same_v<T, LibrarySpell>
                                        || std::is_same_v<T, LibraryTerrain> || std::is_same_v<T, LibraryUnit>;

// The container of record kind T; this is what link resolution asks the database for.
template<class T>
requires isLibraryRecord<T>
const IGameDatabase::ContainerInterface<T>* containerOf(const IGameDatabase& database)
{
    if constexpr (std::is_same_v<T, LibraryArtifact>)
        return database.artifacts();
    else if constexpr (std::is_same_v<T, LibraryBuilding>)
        return database.buildings();
    else if constexpr (std::is_same_v<T, LibraryDwelling>)
        return database.dwellings();
    else if constexpr (std::is_same_v<T, LibraryFaction>)
        return database.factions();
    else if constexpr (std::is_same_v<T, LibraryHero>)
        return database.heroes();
    else if constexpr (std::is_same_v<T, LibraryHeroSpec>)
        return database.heroSpecs();
    else if constexpr (std::is_same_v<T, LibraryMapBank>)
        return database.mapBanks();
    else if constexpr (std::is_same_v<T, LibraryMapObstacle>)
        return database.mapObstacles();
    else if constexpr (std::is_same_v<T, LibraryMapVisitable>)
        return database.mapVisitables();
    else if constexpr (std::is_same_v<T, LibraryObjectDef>)
        return database.objectDefs();
    else if constexpr (std::is_same_v<T, LibraryPlayer>)
        return database.players();
    else if constexpr (std::is_same_v<T, LibraryResource>)
        return database.resources();
    else if constexpr (std::is_same_v<T, LibrarySecondarySkill>)
        return database.secSkills();
    else if constexpr (std::is_same_v<T, LibrarySpell>)
        return database.spells();
    else if constexpr (std::is_same_v<T, LibraryTerrain>)
        return database.terrains();
    else
        return database.units();
}

}
