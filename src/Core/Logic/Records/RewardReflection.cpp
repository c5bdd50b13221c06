#include "Records/Reward.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibraryUnit.hpp"

#include "Reflection/ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::Reward)
