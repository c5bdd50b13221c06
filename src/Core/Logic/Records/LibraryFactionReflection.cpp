#include "Reflection/ReflectionImpl.hpp"

#include "Records/LibraryFaction.hpp"

// Skill and terrain records are completed elsewhere; the writers need their ids.
KESTRUM_REFLECTION_INSTANTIATE_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryFactionHeroClass)
KESTRUM_REFLECTION_INSTANTIATE_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryFaction)
