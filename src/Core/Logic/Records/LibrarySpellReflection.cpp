#include "Reflection/ReflectionImpl.hpp"

#include "Records/LibrarySpell.hpp"

// The unit record is completed elsewhere; the writer needs its id.
KESTRUM_REFLECTION_INSTANTIATE_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::LibrarySpell)
