/*
 * Compiles bank reflection with terrain and unit records complete, as writing needs their ids.
 */
#include "Records/LibraryMapBank.hpp"

#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryMapBank)
