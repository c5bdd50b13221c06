#pragma once

#include "Database/IGameDatabase.hpp"
#include "ZRCoreLogicExport.hpp"

#include <memory>

namespace Kestrum {
class PropertyTree;
}

namespace Zarovia::Core {

// The read-only, fully linked set of game records built from one merged database tree: a map
// from table key ("units", "gameRules", ...) to a map from record id to the record's data.
// Construction builds the whole database or throws; afterwards nothing changes.
class ZRCORELOGIC_EXPORT GameDatabase : public IGameDatabase {
public:
    explicit GameDatabase(const Kestrum::PropertyTree& root);
    ~GameDatabase() override;

    GameDatabase(const GameDatabase&)            = delete;
    GameDatabase& operator=(const GameDatabase&) = delete;

    const ContainerInterface<LibraryArtifact>*       artifacts() const override;
    const ContainerInterface<LibraryBuilding>*       buildings() const override;
    const ContainerInterface<LibraryDwelling>*       dwellings() const override;
    const ContainerInterface<LibraryFaction>*        factions() const override;
    const ContainerInterface<LibraryHero>*           heroes() const override;
    const ContainerInterface<LibraryHeroSpec>*       heroSpecs() const override;
    const ContainerInterface<LibraryMapBank>*        mapBanks() const override;
    const ContainerInterface<LibraryMapObstacle>*    mapObstacles() const override;
    const ContainerInterface<LibraryMapVisitable>*   mapVisitables() const override;
    const ContainerInterface<LibraryObjectDef>*      objectDefs() const override;
    const ContainerInterface<LibraryPlayer>*         players() const override;
    const ContainerInterface<LibraryResource>*       resources() const override;
    const ContainerInterface<LibrarySecondarySkill>* secSkills() const override;
    const ContainerInterface<LibrarySpell>*          spells() const override;
    const ContainerInterface<LibraryTerrain>*        terrains() const override;
    const ContainerInterface<LibraryUnit>*           units() const override;
    const LibraryGameRules*                          gameRules() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
