/*
 * Instantiates and exports the reflection templates for the game rules record.
 */
#include "LibraryGameRules.hpp"

#include "ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryGameRules)
