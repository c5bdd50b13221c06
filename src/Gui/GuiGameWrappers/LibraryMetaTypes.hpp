#pragma once

// Record pointers carried in QVariant (role SourceRecordRole of the list models), under their
// full names such as "Zarovia::Core::LibraryUnitConstPtr".

#include "Records/LibraryFwd.hpp"

#include <QtCore/QMetaType>
#include <QtCore/QVariant>

Q_DECLARE_OPAQUE_POINTER(const Zarovia::Core::LibraryArtifact*)
Q_DECLARE_OPAQUE_POINTER(const Zarovia::Core::LibraryFaction*)
Q_DECLARE_OPAQUE_POINTER(const Zarovia::Core::LibraryHero*)
Q_DECLARE_OPAQUE_POINTER(const Zarovia::Core::LibraryMapBank*)
Q_DECLARE_OPAQUE_POINTER(const Zarovia::Core::LibraryPlayer*)
Q_DECLARE_OPAQUE_POINTER(const Zarovia::Core::LibrarySecondarySkill*)
Q_DECLARE_OPAQUE_POINTER(const Zarovia::Core::LibrarySpell*)
Q_DECLARE_OPAQUE_POINTER(const Zarovia::Core::LibraryTerrain*)
Q_DECLARE_OPAQUE_POINTER(const Zarovia::Core::LibraryUnit*)

Q_DECLARE_METATYPE(Zarovia::Core::LibraryArtifactConstPtr)
Q_DECLARE_METATYPE(Zarovia::Core::LibraryFactionConstPtr)
Q_DECLARE_METATYPE(Zarovia::Core::LibraryHeroConstPtr)
Q_DECLARE_METATYPE(Zarovia::Core::LibraryMapBankConstPtr)
Q_DECLARE_METATYPE(Zarovia::Core::LibraryPlayerConstPtr)
Q_DECLARE_METATYPE(Zarovia::Core::LibrarySecondarySkillConstPtr)
Q_DECLARE_METATYPE(Zarovia::Core::LibrarySpellConstPtr)
Q_DECLARE_METATYPE(Zarovia::Core::LibraryTerrainConstPtr)
Q_DECLARE_METATYPE(Zarovia::Core::LibraryUnitConstPtr)

namespace Zarovia::Gui {

// The record a value carries; null for a value of any other type.
template<class R>
const R* recordOf(const QVariant& value)
{
    return value.userType() == qMetaTypeId<const R*>() ? value.value<const R*>() : nullptr;
}

}
