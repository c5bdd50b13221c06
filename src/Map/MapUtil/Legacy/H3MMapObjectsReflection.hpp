/*
 * Ties the members of the map's object records to their JSON keys at compile time, by specialising
 * Kestrum's MetaInfo and EnumNames templates. For a record, fields() returns a tuple of key and
 * member pointer pairs, and the reader, the writer and the text search in the source file all work
 * from that one tuple, so an entry added or dropped affects them together. Nested records are
 * handled through their own specialisations. FieldAlwaysWrite keeps a key even where the writer
 * omits defaults, and FieldRequired makes reading demand it. The specialisations must come before
 * the extern declarations at the end, which use them.
 */
#pragma once

// Field tables of the legacy object records and of the hero sets they share with the map. The key
// of a member is its name without "m_"; widths and count-first of the armies, the dwelling's data
// flags and the visitable's field selectors are not stored.

#include "ZRMapUtilExport.hpp"

#include "Legacy/H3MMapObjects.hpp"

#include "Reflection/EnumNames.hpp"
#include "Reflection/Reflection.hpp"

namespace Kestrum::Reflection {

// A flag is a boolean; a byte other than 0 and 1 is kept as its integer.
template<>
struct MetaInfo<Zarovia::H3MFlag> {
    // Flags bypass the field table and convert themselves to a single scalar, so a flag appears as
    // a plain value under its key, not as an object holding a byte.
    static void readValue(const PropertyTreeReader&, const PropertyTree& node, Zarovia::H3MFlag& value)
    {
        // Integers are tested first so that a stored 7 returns as byte 7 and does not collapse to
        // true. Other scalars go through toBool, and a node that is no scalar gives false.
        if (node.isScalar() && node.getScalar().isInt())
            value.m_byte = static_cast<uint8_t>(node.getScalar().toInt());
        else
            value = Zarovia::H3MFlag(node.isScalar() && node.getScalar().toBool());
    }
    static void writeValue(const PropertyTreeWriter&, const Zarovia::H3MFlag& value, PropertyTree& node)
    {
        // Byte 1 is written as true, but byte 2 as the integer 2. Writing it as a boolean would
        // lose the difference between 1 and 2 on the next read.
        if (value.m_byte > 1)
            node = PropertyTree(PropertyTreeScalar(value.m_byte));
        else
            node = PropertyTree(PropertyTreeScalar(bool(value)));
    }
};

// The strings tie stored data to the enumerators, so changing one changes the stored form. A new
// mission type needs a pair here as well as its enumerator.
template<>
struct EnumNames<Zarovia::MapQuest::Mission> {
    using E                       = Zarovia::MapQuest::Mission;
    static constexpr auto s_table = makeEnumTable<E>(E::NONE,
        {
            {"NONE", E::NONE},
            {"LEVEL", E::LEVEL},
            {"PRIMARY_STAT", E::PRIMARY_STAT},
            {"KILL_HERO", E::KILL_HERO},
            {"KILL_CREATURE", E::KILL_CREATURE},
            {"ART", E::ART},
            {"ARMY", E::ARMY},
            {"RESOURCES", E::RESOURCES},
            {"HERO", E::HERO},
            {"PLAYER", E::PLAYER},
            {"WAIT_FOR_DAY_OR_BE_CLASS", E::WAIT_FOR_DAY_OR_BE_CLASS},
        });
};

// A separate table from the mission type, because MapQuest stores its progress under a key of its
// own and the two vary independently.
template<>
struct EnumNames<Zarovia::MapQuest::Progress> {
    using E                       = Zarovia::MapQuest::Progress;
    static constexpr auto s_table = makeEnumTable<E>(
        E::NOT_ACTIVE, {{"NOT_ACTIVE", E::NOT_ACTIVE}, {"IN_PROGRESS", E::IN_PROGRESS}, {"COMPLETE", E::COMPLETE}});
};

// Some names, such as RESOURCES, also occur in the mission table. They do not clash, since a table
// is looked up through its enum type.
template<>
struct EnumNames<Zarovia::H3MSeerHutEntry::RewardType> {
    using E                       = Zarovia::H3MSeerHutEntry::RewardType;
    static constexpr auto s_table = makeEnumTable<E>(E::NOTHING,
        {
            {"NOTHING", E::NOTHING},
            {"EXPERIENCE", E::EXPERIENCE},
            {"MANA_POINTS", E::MANA_POINTS},
            {"MORALE_BONUS", E::MORALE_BONUS},
            {"LUCK_BONUS", E::LUCK_BONUS},
            {"RESOURCES", E::RESOURCES},
            {"PRIMARY_SKILL", E::PRIMARY_SKILL},
            {"SECONDARY_SKILL", E::SECONDARY_SKILL},
            {"ARTIFACT", E::ARTIFACT},
            {"SPELL", E::SPELL},
            {"CREATURE", E::CREATURE},
        });
};

// ---------------------------------------------------------------- shared records

template<>
struct MetaInfo<Zarovia::H3MSecSkill> {
    using T = Zarovia::H3MSecSkill;
    // Being a template, fields() is instantiated when a codec asks for it. The inner alias hides
    // the outer T and makes the member pointers depend on Self, so they are resolved at that
    // point. The other records follow the same pattern.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Field deduces the record and member types from the member pointer, so changing the type
        // of a member needs no edit here, though it may change the stored form.
        return std::tuple{Field{"id", &T::m_id}, Field{"level", &T::m_level}};
    }
};

template<>
struct MetaInfo<Zarovia::H3MResourceSet> {
    using T = Zarovia::H3MResourceSet;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // A lone member still gets a one-element tuple and a key, so the record is an object with
        // "resourceAmount" inside, not the bare amounts.
        return std::tuple{Field{"resourceAmount", &T::m_resourceAmount}};
    }
};

template<>
struct MetaInfo<Zarovia::H3MArtSet> {
    using T = Zarovia::H3MArtSet;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // "hasArts" is stored beside the slots and nothing here links them: slots that differ from
        // the default are written even when the flag is off.
        return std::tuple{
            Field{"hasArts", &T::m_hasArts},
            Field{"mainSlots", &T::m_mainSlots},
            Field{"cata", &T::m_cata},
            Field{"book", &T::m_book},
            Field{"misc5", &T::m_misc5},
            Field{"bagSlots", &T::m_bagSlots},
        };
    }
};

template<>
struct MetaInfo<Zarovia::H3MSpellSet> {
    using T = Zarovia::H3MSpellSet;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The flag and the spells are separate entries. When one equals its default and the other
        // does not, the record writer leaves out just the first.
        return std::tuple{Field{"hasCustomSpells", &T::m_hasCustomSpells}, Field{"spells", &T::m_spells}};
    }
};

template<>
struct MetaInfo<Zarovia::H3MPrimSkillSet> {
    using T = Zarovia::H3MPrimSkillSet;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Same arrangement as the spell set: the flag does not decide whether "primSkills" is
        // written.
        return std::tuple{Field{"hasCustomPrimSkills", &T::m_hasCustomPrimSkills}, Field{"primSkills", &T::m_primSkills}};
    }
};

// Unlike H3MStackSet and H3MStackList, this type is not in the extern list at the end of the
// header.
template<>
struct MetaInfo<Zarovia::H3MStack> {
    using T = Zarovia::H3MStack;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"id", &T::m_id}, Field{"count", &T::m_count}};
    }
};

template<>
struct MetaInfo<Zarovia::H3MStackSet> {
    using T = Zarovia::H3MStackSet;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // H3MStackList uses the same single key, so a node does not tell which of the two wrote
        // it; the member being read decides. Widths must likewise come from the object that
        // receives the data.
        return std::tuple{Field{"stacks", &T::m_stacks}};
    }
};

template<>
struct MetaInfo<Zarovia::H3MStackList> {
    using T = Zarovia::H3MStackList;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Keep this key equal to the one in H3MStackSet if both army forms are to stay alike in
        // JSON.
        return std::tuple{Field{"stacks", &T::m_stacks}};
    }
};

template<>
struct MetaInfo<Zarovia::H3MGuards> {
    using T = Zarovia::H3MGuards;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Neither entry is marked FieldAlwaysWrite, so guards equal to the default lose both keys,
        // even though H3MMessage still writes its "guards" key around them.
        return std::tuple{Field{"hasGuards", &T::m_hasGuards}, Field{"creatures", &T::m_creatures}};
    }
};

template<>
struct MetaInfo<Zarovia::H3MMessage> {
    using T = Zarovia::H3MMessage;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // "guards" is kept even for a default message. A message that differs from the default in
        // its text alone is thus written as "message" and "guards".
        return std::tuple{
            Field{"hasMessage", &T::m_hasMessage},
            Field{"message", &T::m_message},
            Field{"guards", &T::m_guards, FieldAlwaysWrite},
        };
    }
};

template<>
struct MetaInfo<Zarovia::H3MPrimSkills> {
    using T = Zarovia::H3MPrimSkills;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The key is "prim", not the "primSkills" used by H3MPrimSkillSet, so the nodes of these
        // two records are not interchangeable.
        return std::tuple{Field{"prim", &T::m_prim}};
    }
};

template<>
struct MetaInfo<Zarovia::H3MReward> {
    using T = Zarovia::H3MReward;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // "secSkills" and "creatures" are present whatever they hold, the rest only when they
        // differ from the default. A reward that changes just "gainedExp" is therefore written
        // with three keys.
        return std::tuple{
            Field{"gainedExp", &T::m_gainedExp},
            Field{"manaDiff", &T::m_manaDiff},
            Field{"moraleDiff", &T::m_moraleDiff},
            Field{"luckDiff", &T::m_luckDiff},
            Field{"resourceSet", &T::m_resourceSet},
            Field{"primSkillSet", &T::m_primSkillSet},
            Field{"secSkills", &T::m_secSkills, FieldAlwaysWrite},
            Field{"artifacts", &T::m_artifacts},
            Field{"spells", &T::m_spells},
            Field{"creatures", &T::m_creatures, FieldAlwaysWrite},
            Field{"movePointMode", &T::m_movePointMode},
            Field{"movePoints", &T::m_movePoints},
        };
    }
};

// One flat record serves all mission types. The table does not look at "missionType", so a value
// left in a member that the current mission does not use is still stored when it differs from the
// default.
template<>
struct MetaInfo<Zarovia::MapQuest> {
    using T = Zarovia::MapQuest;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // MapQuest::collectTexts and findTextKey walk this same table, so a text member missing
        // from it would be skipped by them as well as by the JSON form.
        return std::tuple{
            Field{"missionType", &T::m_missionType},
            Field{"progress", &T::m_progress},
            Field{"lastDay", &T::m_lastDay},
            Field{"134val", &T::m_134val},
            Field{"2stats", &T::m_2stats},
            Field{"5arts", &T::m_5arts},
            Field{"6creatures", &T::m_6creatures, FieldAlwaysWrite},
            Field{"7resources", &T::m_7resources},
            Field{"89val", &T::m_89val},
            Field{"minimumDay", &T::m_minimumDay},
            Field{"expectClasses", &T::m_expectClasses},
            Field{"dayClassDetermine", &T::m_dayClassDetermine},
            Field{"firstVisitText", &T::m_firstVisitText},
            Field{"nextVisitText", &T::m_nextVisitText},
            Field{"completedText", &T::m_completedText},
        };
    }
};

template<>
struct MetaInfo<Zarovia::H3MSeerHutEntry> {
    using T = Zarovia::H3MSeerHutEntry;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The quest is always present, while the reward triple may vanish as a whole when it
        // equals the defaults. Nothing here checks "rID" or "rVal" against "reward".
        return std::tuple{
            Field{"quest", &T::m_quest, FieldAlwaysWrite},
            Field{"reward", &T::m_reward},
            Field{"rID", &T::m_rID},
            Field{"rVal", &T::m_rVal},
        };
    }
};

template<>
struct MetaInfo<Zarovia::H3MTownEvent> {
    using T = Zarovia::H3MTownEvent;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // No entry is forced, so an event equal to the default is written with no keys at all. The
        // members named unknown have entries too, which lets their values survive a round trip.
        return std::tuple{
            Field{"name", &T::m_name},
            Field{"message", &T::m_message},
            Field{"resourceSet", &T::m_resourceSet},
            Field{"players", &T::m_players},
            Field{"humanAffected", &T::m_humanAffected},
            Field{"computerAffected", &T::m_computerAffected},
            Field{"firstOccurence", &T::m_firstOccurence},
            Field{"nextOccurence", &T::m_nextOccurence},
            Field{"buildings", &T::m_buildings},
            Field{"creaturesAmounts", &T::m_creaturesAmounts},
            Field{"unknown1", &T::m_unknown1},
            Field{"unknown2", &T::m_unknown2},
            Field{"unknown3", &T::m_unknown3},
            Field{"unknown4", &T::m_unknown4},
        };
    }
};

// ---------------------------------------------------------------- object classes

// Written into the caller's node without emptying it; every key is required on reading.
template<>
struct MetaInfo<Zarovia::MapObjectWithOwner> {
    using T = Zarovia::MapObjectWithOwner;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // FieldRequired works here because the class is written with writeDirect, which does not
        // drop defaults. With the record writer, a default owner would be omitted and its own
        // output could not be read back.
        return std::tuple{Field{"owner", &T::m_owner, FieldRequired}};
    }
};

template<>
struct MetaInfo<Zarovia::MapShrine> {
    using T = Zarovia::MapShrine;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // As with the owner, the key must be in the node, and the direct writer makes sure that it
        // is.
        return std::tuple{Field{"spell", &T::m_spell, FieldRequired}};
    }
};

template<>
struct MetaInfo<Zarovia::MapScholar> {
    using T = Zarovia::MapScholar;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Both keys are required together. The table does not interpret "bonusId" by "bonusType",
        // so a pair that does not fit is not noticed here.
        return std::tuple{Field{"bonusType", &T::m_bonusType, FieldRequired}, Field{"bonusId", &T::m_bonusId, FieldRequired}};
    }
};

template<>
struct MetaInfo<Zarovia::MapGrail> {
    using T = Zarovia::MapGrail;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Required as well, so a grail node without a radius is not taken as one with the default
        // radius.
        return std::tuple{Field{"radius", &T::m_radius, FieldRequired}};
    }
};

template<>
struct MetaInfo<Zarovia::MapWitchHut> {
    using T = Zarovia::MapWitchHut;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // This class is written with writeRecord, which omits defaults, so the required key also
        // needs FieldAlwaysWrite. Without it, a hut whose skills equal the default would lose
        // "allowedSkills" and fail to read back. "unusedSkillBits" may be absent, and fromJson
        // sets it to 0 beforehand.
        return std::tuple{
            Field{"allowedSkills", &T::m_allowedSkills, FieldRequired | FieldAlwaysWrite},
            Field{"unusedSkillBits", &T::m_unusedSkillBits},
        };
    }
};

template<>
struct MetaInfo<Zarovia::MapQuestGuard> {
    using T = Zarovia::MapQuestGuard;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Forced so that a guard with a default quest still shows a "quest" key instead of leaving
        // an empty node.
        return std::tuple{Field{"quest", &T::m_quest, FieldAlwaysWrite}};
    }
};

template<>
struct MetaInfo<Zarovia::MapSeerHut> {
    using T = Zarovia::MapSeerHut;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Both groups keep their key even when they equal the default, so the node always shows
        // which of the two a quest belongs to.
        return std::tuple{Field{"questsOneTime", &T::m_questsOneTime, FieldAlwaysWrite},
            Field{"questsRecurring", &T::m_questsRecurring, FieldAlwaysWrite}};
    }
};

template<>
struct MetaInfo<Zarovia::MapAbandonedMine> {
    using T = Zarovia::MapAbandonedMine;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The custom guard settings are independent entries: the creature and the counts are
        // stored whatever "customGuards" says, and the order of "countMin" and "countMax" is not
        // checked.
        return std::tuple{
            Field{"resourceBits", &T::m_resourceBits},
            Field{"customGuards", &T::m_customGuards},
            Field{"creatureId", &T::m_creatureId},
            Field{"countMin", &T::m_countMin},
            Field{"countMax", &T::m_countMax},
        };
    }
};

// No default instance: every member is written.
template<>
struct MetaInfo<Zarovia::MapArtifact> {
    using T = Zarovia::MapArtifact;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // A new member needs FieldAlwaysWrite too, because there is no default to compare it with.
        // On reading, an absent key leaves the value that the constructor gave it.
        return std::tuple{
            Field{"message", &T::m_message, FieldAlwaysWrite},
            Field{"spellId", &T::m_spellId, FieldAlwaysWrite},
            Field{"isSpell", &T::m_isSpell, FieldAlwaysWrite},
            Field{"pickupCondition1", &T::m_pickupCondition1, FieldAlwaysWrite},
            Field{"pickupCondition2", &T::m_pickupCondition2, FieldAlwaysWrite},
        };
    }
};

template<>
struct MetaInfo<Zarovia::MapDwelling> {
    using T = Zarovia::MapDwelling;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // All five keys are written whichever data flags the dwelling was made with. The flags
        // themselves have no entry, so the node alone is not enough to rebuild a dwelling;
        // MapDwelling::fromJson takes them from the existing object.
        return std::tuple{
            Field{"owner", &T::m_owner, FieldAlwaysWrite},
            Field{"factionId", &T::m_factionId, FieldAlwaysWrite},
            Field{"factionMask", &T::m_factionMask, FieldAlwaysWrite},
            Field{"minLevel", &T::m_minLevel, FieldAlwaysWrite},
            Field{"maxLevel", &T::m_maxLevel, FieldAlwaysWrite},
        };
    }
};

template<>
struct MetaInfo<Zarovia::MapVisitableWithReward> {
    using T = Zarovia::MapVisitableWithReward;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // All fifteen members are written whichever of them the selectors pick. m_rewardFields has
        // no entry, and MapVisitableWithReward::fromJson carries it over from the object being
        // read into.
        return std::tuple{
            Field{"customIndex", &T::m_customIndex, FieldAlwaysWrite},
            Field{"artId", &T::m_artId, FieldAlwaysWrite},
            Field{"spellId", &T::m_spellId, FieldAlwaysWrite},
            Field{"unitCount", &T::m_unitCount, FieldAlwaysWrite},
            Field{"resourceId1", &T::m_resourceId1, FieldAlwaysWrite},
            Field{"resourceAmount1", &T::m_resourceAmount1, FieldAlwaysWrite},
            Field{"resourceId2", &T::m_resourceId2, FieldAlwaysWrite},
            Field{"resourceAmount2", &T::m_resourceAmount2, FieldAlwaysWrite},
            Field{"unknown0", &T::m_unknown0, FieldAlwaysWrite},
            Field{"unknown1", &T::m_unknown1, FieldAlwaysWrite},
            Field{"unknown2", &T::m_unknown2, FieldAlwaysWrite},
            Field{"unknown3", &T::m_unknown3, FieldAlwaysWrite},
            Field{"unknown4", &T::m_unknown4, FieldAlwaysWrite},
            Field{"artifactsForSale", &T::m_artifactsForSale, FieldAlwaysWrite},
            Field{"skillsToLearn", &T::m_skillsToLearn, FieldAlwaysWrite},
        };
    }
};

template<>
struct MetaInfo<Zarovia::MapEvent> {
    using T = Zarovia::MapEvent;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // "message" and "reward" are always there. The remaining four entries appear when they
        // differ from a default MapEvent, so changing a default in that class changes the meaning
        // of nodes already stored without the key.
        return std::tuple{
            Field{"message", &T::m_message, FieldAlwaysWrite},
            Field{"reward", &T::m_reward, FieldAlwaysWrite},
            Field{"players", &T::m_players},
            Field{"computerActivate", &T::m_computerActivate},
            Field{"removeAfterVisit", &T::m_removeAfterVisit},
            Field{"humanActivate", &T::m_humanActivate},
        };
    }
};

template<>
struct MetaInfo<Zarovia::MapGarison> {
    using T = Zarovia::MapGarison;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // With no forced entries, a garrison equal to the default becomes an empty node, and
        // reading that node yields the default again.
        return std::tuple{
            Field{"owner", &T::m_owner},
            Field{"garison", &T::m_garison},
            Field{"removableUnits", &T::m_removableUnits},
        };
    }
};

template<>
struct MetaInfo<Zarovia::MapPandora> {
    using T = Zarovia::MapPandora;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Shares the two forced records with MapEvent but has none of its player and activation
        // keys.
        return std::tuple{
            Field{"message", &T::m_message, FieldAlwaysWrite},
            Field{"reward", &T::m_reward, FieldAlwaysWrite},
            Field{"unknown1", &T::m_unknown1},
        };
    }
};

template<>
struct MetaInfo<Zarovia::MapResource> {
    using T = Zarovia::MapResource;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // A default resource still writes "message", with "guards" inside it, because both are
        // forced, while "amount" is left out.
        return std::tuple{Field{"message", &T::m_message, FieldAlwaysWrite}, Field{"amount", &T::m_amount}};
    }
};

template<>
struct MetaInfo<Zarovia::MapHero> {
    using T = Zarovia::MapHero;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The flags and their values are separate entries. If "hasExp" differs from the default
        // but "exp" does not, just "hasExp" is written, and the reset in readRecord supplies the
        // experience. A wholly default hero keeps the one forced key, "secSkills".
        return std::tuple{
            Field{"questIdentifier", &T::m_questIdentifier},
            Field{"playerOwner", &T::m_playerOwner},
            Field{"subID", &T::m_subID},
            Field{"hasName", &T::m_hasName},
            Field{"name", &T::m_name},
            Field{"hasExp", &T::m_hasExp},
            Field{"exp", &T::m_exp},
            Field{"hasPortrait", &T::m_hasPortrait},
            Field{"portrait", &T::m_portrait},
            Field{"hasSecSkills", &T::m_hasSecSkills},
            Field{"secSkills", &T::m_secSkills, FieldAlwaysWrite},
            Field{"hasArmy", &T::m_hasArmy},
            Field{"garison", &T::m_garison},
            Field{"formation", &T::m_formation},
            Field{"artSet", &T::m_artSet},
            Field{"patrolRadius", &T::m_patrolRadius},
            Field{"hasCustomBio", &T::m_hasCustomBio},
            Field{"bio", &T::m_bio},
            Field{"sex", &T::m_sex},
            Field{"spellSet", &T::m_spellSet},
            Field{"primSkillSet", &T::m_primSkillSet},
            Field{"unknown1", &T::m_unknown1},
            Field{"unknown2", &T::m_unknown2},
        };
    }
};

template<>
struct MetaInfo<Zarovia::MapHeroPlaceholder> {
    using T = Zarovia::MapHeroPlaceholder;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The types are written out instead of deduced, which fixes this entry as a uint8_t member
        // of MapHeroPlaceholder. Deduction takes the class from the member pointer, and for an
        // inherited member that is the base class which declares it.
        return std::tuple{
            Field<T, uint8_t>{"owner", &T::m_owner},
            Field{"hero", &T::m_hero},
            Field{"powerRank", &T::m_powerRank},
            Field{"hasArmy", &T::m_hasArmy},
            Field{"garison", &T::m_garison},
            Field{"bagSlots", &T::m_bagSlots},
        };
    }
};

template<>
struct MetaInfo<Zarovia::MapMonster> {
    using T = Zarovia::MapMonster;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The quantity and joining settings are stored side by side without checks between them;
        // for example, "count" is written regardless of "quantityMode" when it differs from the
        // default.
        return std::tuple{
            Field{"questIdentifier", &T::m_questIdentifier},
            Field{"count", &T::m_count},
            Field{"joinAppeal", &T::m_joinAppeal},
            Field{"hasMessage", &T::m_hasMessage},
            Field{"message", &T::m_message},
            Field{"resourceSet", &T::m_resourceSet},
            Field{"artID", &T::m_artID},
            Field{"neverFlees", &T::m_neverFlees},
            Field{"notGrowingTeam", &T::m_notGrowingTeam},
            Field{"joinPercent", &T::m_joinPercent},
            Field{"aggressionExact", &T::m_aggressionExact},
            Field{"joinOnlyForMoney", &T::m_joinOnlyForMoney},
            Field{"upgradedStack", &T::m_upgradedStack},
            Field{"splitStack", &T::m_splitStack},
            Field{"quantityMode", &T::m_quantityMode},
            Field{"quantityByAiValue", &T::m_quantityByAiValue},
        };
    }
};

template<>
struct MetaInfo<Zarovia::MapObjectCreatureBank> {
    using T = Zarovia::MapObjectCreatureBank;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // None of the three is forced, so a missing key means the default of a new
        // MapObjectCreatureBank, not an error.
        return std::tuple{
            Field{"content", &T::m_content}, Field{"upgraded", &T::m_upgraded}, Field{"artifacts", &T::m_artifacts}};
    }
};

template<>
struct MetaInfo<Zarovia::MapTown> {
    using T = Zarovia::MapTown;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Even "events" and the spell and building entries are dropped when they equal the
        // default. Reading relies on readRecord making a new town first; otherwise events from the
        // previous contents could remain when the key is absent.
        return std::tuple{
            Field{"questIdentifier", &T::m_questIdentifier},
            Field{"playerOwner", &T::m_playerOwner},
            Field{"hasName", &T::m_hasName},
            Field{"name", &T::m_name},
            Field{"hasGarison", &T::m_hasGarison},
            Field{"garison", &T::m_garison},
            Field{"formation", &T::m_formation},
            Field{"hasCustomBuildings", &T::m_hasCustomBuildings},
            Field{"builtBuildings", &T::m_builtBuildings},
            Field{"forbiddenBuildings", &T::m_forbiddenBuildings},
            Field{"hasFort", &T::m_hasFort},
            Field{"obligatorySpells", &T::m_obligatorySpells},
            Field{"possibleSpells", &T::m_possibleSpells},
            Field{"spellResearch", &T::m_spellResearch},
            Field{"events", &T::m_events},
            Field{"alignment", &T::m_alignment},
            Field{"somethingBuildingRelated", &T::m_somethingBuildingRelated},
        };
    }
};

}

// The record codecs that the map's own JSON form reuses.
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::H3MSecSkill)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::H3MResourceSet)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::H3MArtSet)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::H3MSpellSet)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::H3MPrimSkillSet)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::H3MStackSet)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::H3MStackList)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::H3MMessage)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::H3MReward)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::MapQuest)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::H3MSeerHutEntry)
KESTRUM_REFLECTION_EXTERN(ZRMAPUTIL_EXPORT, Zarovia::H3MTownEvent)
