// Reader and writer instances of the map's nested structs.

#include "Json/MapJson.hpp"

#include "Reflection/ReflectionImpl.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRPos)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::Core::ObjectDefIndex)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRGuards)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRMessageWithBattle)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRHeroData)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRQuest)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRDebugTile)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRDisabledMap<Zarovia::Core::LibraryArtifact>)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRDisabledMap<Zarovia::Core::LibraryHero>)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRDisabledMap<Zarovia::Core::LibraryMapBank>)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRDisabledMap<Zarovia::Core::LibrarySecondarySkill>)
KESTRUM_REFLECTION_INSTANTIATE(ZRMAPUTIL_EXPORT, Zarovia::ZRDisabledMap<Zarovia::Core::LibrarySpell>)
