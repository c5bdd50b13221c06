/*
 * Compiles the reflection code of the game rules once, for reading and writing.
 */
#include "Records/LibraryGameRules.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryGameRules)
