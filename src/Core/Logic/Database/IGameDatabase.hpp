#pragma once

#include "Records/RecordKind.hpp"
#include "Records/LibraryFwd.hpp"

#include <string>
#include <vector>

namespace Zarovia::Core {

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

// The container of record kind T; this is what link resolution asks the database for.
template<class T>
requires isLibraryRecord<T>
const IGameDatabase::ContainerInterface<T>* containerOf(const IGameDatabase& database)
{
    return RecordKind<T>::of(database);
}

}
