#include "Reflection/ReflectionImpl.hpp"

#include "Records/LibrarySpell.hpp"

// The unit record is completed elsewhere; the writer needs its id.
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibrarySpell>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibrarySpell&) const;
