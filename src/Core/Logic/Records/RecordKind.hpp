#pragma once

// The record kinds of a game database: one RecordKind specialisation per kind, and the list of
// the kinds kept in containers, in load pass order.
//
//   key         the table key of the kind in a database tree
//   of(db)      the kind's accessor on the database
//   afterRead   optional: completes a record once its fields are read

#include "Records/LibraryFwd.hpp"
#include "ZRCoreLogicExport.hpp"

#include <type_traits>

namespace Zarovia::Core {

template<class T>
struct RecordKind;

// clang-format off
template<> struct RecordKind<LibraryArtifact>       { static constexpr const char* key = "artifacts";     static auto of(const auto& db) { return db.artifacts(); } };
template<> struct RecordKind<LibraryBuilding>       { static constexpr const char* key = "buildings";     static auto of(const auto& db) { return db.buildings(); } };
template<> struct RecordKind<LibraryDwelling>       { static constexpr const char* key = "dwellings";     static auto of(const auto& db) { return db.dwellings(); } };
template<> struct RecordKind<LibraryFaction>        { static constexpr const char* key = "factions";      static auto of(const auto& db) { return db.factions(); } };
template<> struct RecordKind<LibraryHero>           { static constexpr const char* key = "heroes";        static auto of(const auto& db) { return db.heroes(); } };
template<> struct RecordKind<LibraryHeroSpec>       { static constexpr const char* key = "specialities";  static auto of(const auto& db) { return db.heroSpecs(); } };
template<> struct RecordKind<LibraryMapBank>        { static constexpr const char* key = "mapBanks";      static auto of(const auto& db) { return db.mapBanks(); } };
template<> struct RecordKind<LibraryMapObstacle>    { static constexpr const char* key = "mapObstacles";  static auto of(const auto& db) { return db.mapObstacles(); } };
template<> struct RecordKind<LibraryMapVisitable>   { static constexpr const char* key = "mapVisitables"; static auto of(const auto& db) { return db.mapVisitables(); } };
template<> struct RecordKind<LibraryObjectDef>      { static constexpr const char* key = "objectDefs";    static auto of(const auto& db) { return db.objectDefs(); } };
template<> struct RecordKind<LibraryPlayer>         { static constexpr const char* key = "players";       static auto of(const auto& db) { return db.players(); } };
template<> struct RecordKind<LibraryResource>       { static constexpr const char* key = "resources";     static auto of(const auto& db) { return db.resources(); } };
template<> struct RecordKind<LibrarySecondarySkill> { static constexpr const char* key = "skills";        static auto of(const auto& db) { return db.secSkills(); } };
template<> struct RecordKind<LibrarySpell>          { static constexpr const char* key = "spells";        static auto of(const auto& db) { return db.spells(); } };
// clang-format on

// Border offsets are derived from the read border counts.
template<>
struct RecordKind<LibraryTerrain> {
    static constexpr const char*   key = "terrains";
    static auto                    of(const auto& db) { return db.terrains(); }
    ZRCORELOGIC_EXPORT static void afterRead(LibraryTerrain& record);
};

// An armySpeed of 0 takes the speed.
template<>
struct RecordKind<LibraryUnit> {
    static constexpr const char*   key = "units";
    static auto                    of(const auto& db) { return db.units(); }
    ZRCORELOGIC_EXPORT static void afterRead(LibraryUnit& record);
};

// The single game rules record.
template<>
struct RecordKind<LibraryGameRules> {
    static constexpr const char* key = "gameRules";
    static auto                  of(const auto& db) { return db.gameRules(); }
};

template<class... Kinds>
struct RecordKindList { };

// Every kind kept in a container, in load pass order (the game rules are a single record).
using LibraryRecordKinds = RecordKindList<LibraryArtifact, LibraryBuilding, LibraryDwelling, LibraryFaction, LibraryHeroSpec,
    LibraryHero, LibraryMapBank, LibraryMapObstacle, LibraryMapVisitable, LibraryObjectDef, LibraryPlayer, LibraryResource,
    LibrarySecondarySkill, LibrarySpell, LibraryTerrain, LibraryUnit>;

namespace Detail {
template<class T, class List>
inline constexpr bool inRecordKinds = false;
template<class T, class... Kinds>
inline constexpr bool inRecordKinds<T, RecordKindList<Kinds...>> = (std::is_same_v<T, Kinds> || ...);

template<template<class> class Container, class List>
struct RecordContainersOf;
template<template<class> class Container, class... Kinds>
struct RecordContainersOf<Container, RecordKindList<Kinds...>> {
    template<template<class...> class Holder>
    using Into = Holder<Container<Kinds>...>;
};
}

template<class T>
inline constexpr bool isLibraryRecord = Detail::inRecordKinds<T, LibraryRecordKinds>;

// Holder<Container<Kind>...> over the kinds in the list, e.g. a std::tuple of containers.
template<template<class...> class Holder, template<class> class Container>
using RecordContainers = typename Detail::RecordContainersOf<Container, LibraryRecordKinds>::template Into<Holder>;

// Calls f(std::type_identity<Kind>{}) for every kind in the list, in order.
template<class F>
void forEachRecordKind(F&& f)
{
    [&f]<class... Kinds>(RecordKindList<Kinds...>) { (f(std::type_identity<Kinds>{}), ...); }(LibraryRecordKinds{});
}

}
