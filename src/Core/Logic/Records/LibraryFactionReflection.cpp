#include "Reflection/ReflectionImpl.hpp"

#include "Records/LibraryFaction.hpp"

// Skill and terrain records are completed elsewhere; the writers need their ids.
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibraryFactionHeroClass>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibraryFactionHeroClass&) const;
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::LibraryFaction>(
    const Kestrum::PropertyTree&, Zarovia::Core::LibraryFaction&) const;
