/*
 * Instantiates the reflection code for LibraryPlayer, matching the extern declaration in its
 * header.
 */
#include "Records/LibraryPlayer.hpp"

#include "Values/TranslationMap.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryPlayer)
