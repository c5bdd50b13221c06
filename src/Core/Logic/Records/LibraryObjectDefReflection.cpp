/*
 * Instantiates reflection for the two object definition types and routes the tree transform of
 * ObjectDefMappings to compactObjectDefMappings, whose bool result is passed on unchanged.
 */
#include "Reflection/ReflectionImpl.hpp"

#include "Reflection/CompactForms.hpp"
#include "Records/LibraryObjectDef.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryObjectDef)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::ObjectDefMappings)

bool Kestrum::Reflection::MetaInfo<Zarovia::Core::ObjectDefMappings>::transformTreeRead(const PropertyTree& in, PropertyTree& out)
{
    return Zarovia::Core::compactObjectDefMappings(in, out);
}
