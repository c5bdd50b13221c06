#pragma once

// Field tables of the map's nested structs in the native map JSON. Each map struct member
// m_<key> is stored under <key>; the tables list the keys in read order.

#include "ZRMapUtilExport.hpp"

#include "Model/ZRMap.hpp"
#include "Model/ZRMapObjects.hpp"
#include "Model/ZRMapPlayers.hpp"
#include "Model/ZRPos.hpp"

#include "Records/LibraryObjectDef.hpp"
#include "Reflection/Reflection.hpp"

#include <tuple>

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRPos> {
    using T = Zarovia::ZRPos;
    static constexpr std::tuple s_fields{Field{"x", &T::m_x}, Field{"y", &T::m_y}, Field{"z", &T::m_z}};
};

// The object-def selector of every map object.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::ObjectDefIndex> {
    using T = Zarovia::Core::ObjectDefIndex;
    static constexpr std::tuple s_fields{Field{"v", &T::variant}, Field{"s", &T::substitution}, Field{"f", &T::forcedIndex}};
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRGuards> {
    using T = Zarovia::ZRGuards;
    static constexpr std::tuple s_fields{Field{"hasGuards", &T::m_hasGuards}, Field{"creatures", &T::m_creatures}};
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRMessageWithBattle> {
    using T = Zarovia::ZRMessageWithBattle;
    static constexpr std::tuple s_fields{
        Field{"hasMessage", &T::m_hasMessage},
        Field{"message", &T::m_message},
        Field{"guards", &T::m_guards},
    };
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRHeroData> {
    using T = Zarovia::ZRHeroData;
    static constexpr std::tuple s_fields{
        Field{"hasExp", &T::m_hasExp},
        Field{"hasSecSkills", &T::m_hasSecSkills},
        Field{"hasPrimSkills", &T::m_hasPrimSkills},
        Field{"hasCustomBio", &T::m_hasCustomBio},
        Field{"hasSpells", &T::m_hasSpells},
        Field{"hasArmy", &T::m_hasArmy},
        Field{"hasArts", &T::m_hasArts},
        Field{"hasName", &T::m_hasName},
        Field{"hasPortrait", &T::m_hasPortrait},
        Field{"portrait", &T::m_portrait},
        Field{"sex", &T::m_sex},
        Field{"name", &T::m_name},
        Field{"bio", &T::m_bio},
        Field{"army", &T::m_army},
    };
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRQuest> {
    using T = Zarovia::ZRQuest;
    static constexpr std::tuple s_fields{
        Field{"type", &T::m_type},
        Field{"artifacts", &T::m_artifacts},
        Field{"units", &T::m_units},
        Field{"resources", &T::m_resources},
        Field{"primary", &T::m_primary},
        Field{"level", &T::m_level},
        Field{"lastDay", &T::m_lastDay},
        Field{"minimumDay", &T::m_minimumDay},
        Field{"expectClasses", &T::m_expectClasses},
        Field{"targetQuestId", &T::m_targetQuestId},
        Field{"firstVisitText", &T::m_firstVisitText},
        Field{"nextVisitText", &T::m_nextVisitText},
        Field{"completedText", &T::m_completedText},
    };
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRDebugTile> {
    using T = Zarovia::ZRDebugTile;
    static constexpr std::tuple s_fields{
        Field{"pos", &T::m_pos},
        Field{"brushColor", &T::m_brushColor},
        Field{"brushAlpha", &T::m_brushAlpha},
        Field{"brushPalette", &T::m_brushPalette},
        Field{"penColor", &T::m_penColor},
        Field{"penAlpha", &T::m_penAlpha},
        Field{"penPalette", &T::m_penPalette},
        Field{"textColor", &T::m_textColor},
        Field{"textAlpha", &T::m_textAlpha},
        Field{"textPalette", &T::m_textPalette},
        Field{"shape", &T::m_shape},
        Field{"shapeRadius", &T::m_shapeRadius},
        Field{"text", &T::m_text},
    };
};

// Stored as the record map itself: reading wraps the node as {"data": node}, writing keeps what
// was written under "data" ({} when it was left out).
template<class R>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRDisabledMap<R>> {
    using T = Zarovia::ZRDisabledMap<R>;
    static constexpr std::tuple s_fields{Field{"data", &T::m_data}};

    static bool transformTreeRead(const PropertyTree& in, PropertyTree& out)
    {
        out = PropertyTree();
        out["data"] = in;
        return true;
    }
    static bool transformTreeWrite(const PropertyTree& written, PropertyTree& out)
    {
        if (written.contains("data"))
            out = written["data"];
        else
            out = PropertyTree(PropertyTreeMap{});
        return true;
    }
};

KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::ZRPos)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::Core::ObjectDefIndex)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::ZRGuards)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::ZRMessageWithBattle)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::ZRHeroData)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::ZRQuest)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::ZRDebugTile)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::ZRDisabledMap<Zarovia::Core::LibraryArtifact>)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::ZRDisabledMap<Zarovia::Core::LibraryHero>)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::ZRDisabledMap<Zarovia::Core::LibraryMapBank>)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::ZRDisabledMap<Zarovia::Core::LibrarySecondarySkill>)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::ZRDisabledMap<Zarovia::Core::LibrarySpell>)
