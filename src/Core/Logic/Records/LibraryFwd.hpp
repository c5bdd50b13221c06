/*
 * Names the record types without defining them, so headers can hold links to records they don't
 * include. This is what lets records refer to each other in a circle: a map bank holds object
 * definitions, and an object definition points back to its map bank. Each link is a plain pointer
 * to const that owns nothing, and code that follows one must include the header of that record.
 */
#pragma once

// Forward declarations of the database records and of their link pointers.

namespace Zarovia::Core {

class IGameDatabase;

// An incomplete type is enough to declare a pointer, but not to read a member.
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

}
