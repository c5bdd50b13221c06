/*
 * Instantiates the dwelling's reader and writer, with LibraryUnit included.
 */
#include "Records/LibraryDwelling.hpp"

#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryUnit.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryDwelling)
