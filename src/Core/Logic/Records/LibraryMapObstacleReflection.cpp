/*
 * Compiles obstacle reflection once, with object definitions complete for their ids.
 */
#include "Records/LibraryMapObstacle.hpp"

#include "Records/LibraryObjectDef.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryMapObstacle)
