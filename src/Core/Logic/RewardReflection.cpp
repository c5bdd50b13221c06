/*
 * Instantiates the reflection code for Reward, with the export macro, in this file.
 */
#include "Reward.hpp"

#include "LibraryArtifact.hpp"
#include "LibraryResource.hpp"
#include "LibrarySecondarySkill.hpp"
#include "LibraryUnit.hpp"

#include "ReflectionImpl.hpp"

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::Reward)
