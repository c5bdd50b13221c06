#include "LibraryGameRules.hpp"

#include "ReflectionImpl.hpp"

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::BonusRatio)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::PrimaryAttackParams)
KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::PrimaryMagicParams)

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryGameRules)
