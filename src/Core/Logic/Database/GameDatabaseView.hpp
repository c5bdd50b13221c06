/*
 * Answers each accessor of the database interface by looking up one pointer, by record type, in a
 * tuple that holds a container pointer per record kind. A derived class first builds its own
 * containers, then passes them to setContainers and sets m_gameRules itself. Until both are done
 * the accessors return null. Only addresses are stored, so the containers have to stay at the same
 * place in memory for as long as the view is used.
 */
#pragma once

#include "Database/IGameDatabase.hpp"

#include <tuple>

namespace Zarovia::Core {

// A game database over containers that the derived class owns: every accessor hands out the
// container that the derived class has set for its record kind.
class GameDatabaseView : public IGameDatabase {
public:
    // A copy would point at the containers of the source object and dangle once that object is
    // gone. Deleting the copy operations also keeps the compiler from generating moves.
    GameDatabaseView(const GameDatabaseView&)            = delete;
    GameDatabaseView& operator=(const GameDatabaseView&) = delete;

    // clang-format off
    const ContainerInterface<LibraryArtifact>*       artifacts() const override     { return get<LibraryArtifact>(); }
    const ContainerInterface<LibraryBuilding>*       buildings() const override     { return get<LibraryBuilding>(); }
    const ContainerInterface<LibraryDwelling>*       dwellings() const override     { return get<LibraryDwelling>(); }
    const ContainerInterface<LibraryFaction>*        factions() const override      { return get<LibraryFaction>(); }
    const ContainerInterface<LibraryHero>*           heroes() const override        { return get<LibraryHero>(); }
    const ContainerInterface<LibraryHeroSpec>*       heroSpecs() const override     { return get<LibraryHeroSpec>(); }
    const ContainerInterface<LibraryMapBank>*        mapBanks() const override      { return get<LibraryMapBank>(); }
    const ContainerInterface<LibraryMapObstacle>*    mapObstacles() const override  { return get<LibraryMapObstacle>(); }
    const ContainerInterface<LibraryMapVisitable>*   mapVisitables() const override { return get<LibraryMapVisitable>(); }
    const ContainerInterface<LibraryObjectDef>*      objectDefs() const override    { return get<LibraryObjectDef>(); }
    const ContainerInterface<LibraryPlayer>*         players() const override       { return get<LibraryPlayer>(); }
    const ContainerInterface<LibraryResource>*       resources() const override     { return get<LibraryResource>(); }
    const ContainerInterface<LibrarySecondarySkill>* secSkills() const override     { return get<LibrarySecondarySkill>(); }
    const ContainerInterface<LibrarySpell>*          spells() const override        { return get<LibrarySpell>(); }
    const ContainerInterface<LibraryTerrain>*        terrains() const override      { return get<LibraryTerrain>(); }
    const ContainerInterface<LibraryUnit>*           units() const override         { return get<LibraryUnit>(); }
    const LibraryGameRules*                          gameRules() const override     { return m_gameRules; }
    // clang-format on

protected:
    GameDatabaseView() = default;

    // Points every record kind at its member of a tuple of Container<Kind>.
    template<template<class> class Container, class... Kinds>
    void setContainers(const std::tuple<Container<Kinds>...>& containers)
    {
        // The type_identity argument carries no data; it only lets the lambda deduce T for each
        // call. std::get by type compiles only if the tuple holds exactly one Container<T>, so a
        // forgotten or repeated kind is a build error and not a null pointer at run time.
        forEachRecordKind([this, &containers]<class T>(std::type_identity<T>) {
            std::get<const ContainerInterface<T>*>(m_containers) = &std::get<Container<T>>(containers);
        });
    }

    // setContainers does not touch this pointer, so the derived class has to set it separately;
    // gameRules() returns null until then.
    const LibraryGameRules* m_gameRules = nullptr;

private:
    template<class T>
    using ContainerPtr = const ContainerInterface<T>*;

    template<class T>
    ContainerPtr<T> get() const
    {
        // The slot is chosen at compile time from the pointer type, so this costs one member read
        // and no search.
        return std::get<ContainerPtr<T>>(m_containers);
    }

    // Starts out with null pointers, which is what the accessors return before setContainers runs.
    RecordContainers<std::tuple, ContainerPtr> m_containers{};
};

}
