/*
 * Instantiates the reflection code for LibrarySecondarySkill, which the header declares as extern.
 */
#include "Reflection/ReflectionImpl.hpp"

#include "Records/LibrarySecondarySkill.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibrarySecondarySkill)
