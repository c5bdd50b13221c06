#pragma once

// The field-descriptor engine's definitions for the files of this library that instantiate it,
// after the declarations of the map codec's exported instances. Every such file includes this
// header (or Json/MapJsonImpl.hpp) instead of Reflection/ReflectionImpl.hpp, so that no file makes
// a hidden copy of an exported instance: the linker would then hide the exported one too.

#include "Json/MapJson.hpp"

#include "Reflection/ReflectionImpl.hpp"

// Links resolve and write ids: the records are complete here.
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryBuilding.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryFaction.hpp"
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
