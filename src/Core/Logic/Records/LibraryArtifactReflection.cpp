/*
 * Instantiates the artifact record's reader and writer, with LibrarySpell included.
 */
#include "Records/LibraryArtifact.hpp"

#include "Records/LibrarySpell.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryArtifact)
