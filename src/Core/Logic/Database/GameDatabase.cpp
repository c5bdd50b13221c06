#include "Database/GameDatabaseImpl.hpp"

namespace Zarovia::Core {

GameDatabase::GameDatabase(const PropertyTree& root)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->build(this, root);
}

GameDatabase::~GameDatabase() = default;

// clang-format off
const IGameDatabase::ContainerInterface<LibraryArtifact>*       GameDatabase::artifacts() const     { return &m_impl->artifacts; }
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
const LibraryGameRules*                                         GameDatabase::gameRules() const     { return &m_impl->gameRules; }
// clang-format on

}
