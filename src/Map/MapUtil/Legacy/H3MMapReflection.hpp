/*
 * Ties string keys to members and names to enum values in compile-time tables that generic code
 * finds by type. An EnumNames specialization holds a constant table of name and value pairs, while
 * a MetaInfo specialization returns from fields() a tuple with one Field per listed member,
 * pairing a key with a pointer to that member. Nothing here touches a map record: whoever walks
 * the tuple applies the pointers to an object of its own. The specializations have to be visible
 * before the first use that would instantiate the primary templates for the same types, so code
 * that reflects these records includes this header first.
 */
#pragma once

// Field tables of the legacy map record and its sub-records, and the names of their enums. The key
// of a member is its name without "m_"; the object list, the feature set and the ignored offsets
// have no field.

#include "ZRMapUtilExport.hpp"

#include "Legacy/H3MMap.hpp"
#include "Legacy/H3MMapObjectsReflection.hpp"

#include "Reflection/EnumNames.hpp"
#include "Reflection/Reflection.hpp"

namespace Kestrum::Reflection {

// The names are plain literals beside the enumerators, so the compiler rejects an enumerator that
// does not exist but accepts a misspelt name. A new tactic has no name until a pair is added here.
template<>
struct EnumNames<Zarovia::H3MPlayerInfo::AiTactic> {
    using E                       = Zarovia::H3MPlayerInfo::AiTactic;
    // E::NONE is passed on its own ahead of the pairs and has a pair as well. A static constexpr
    // member is implicitly inline, which lets several source files include the header without a
    // duplicate definition.
    static constexpr auto s_table = makeEnumTable<E>(E::NONE,
        {{"NONE", E::NONE}, {"RANDOM", E::RANDOM}, {"WARRIOR", E::WARRIOR}, {"BUILDER", E::BUILDER}, {"EXPLORER", E::EXPLORER}});
};

template<>
struct EnumNames<Zarovia::H3MVictoryCondition::Type> {
    using E                       = Zarovia::H3MVictoryCondition::Type;
    // The separate first argument is E::WINSTANDARD, which closes the list, whereas E::NONE opens
    // the list of tactics. The argument does not depend on a place in the list, so moving a pair
    // leaves it as it is.
    static constexpr auto s_table = makeEnumTable<E>(E::WINSTANDARD,
        {
            {"ARTIFACT", E::ARTIFACT},
            {"GATHERTROOP", E::GATHERTROOP},
            {"GATHERRESOURCE", E::GATHERRESOURCE},
            {"BUILDCITY", E::BUILDCITY},
            {"BUILDGRAIL", E::BUILDGRAIL},
            {"BEATHERO", E::BEATHERO},
            {"CAPTURECITY", E::CAPTURECITY},
            {"BEATMONSTER", E::BEATMONSTER},
            {"TAKEDWELLINGS", E::TAKEDWELLINGS},
            {"TAKEMINES", E::TAKEMINES},
            {"TRANSPORTITEM", E::TRANSPORTITEM},
            {"DEFEATALL", E::DEFEATALL},
            {"SURVIVETIME", E::SURVIVETIME},
            {"WINSTANDARD", E::WINSTANDARD},
        });
};

template<>
struct EnumNames<Zarovia::H3MLossCondition::Type> {
    using E                       = Zarovia::H3MLossCondition::Type;
    // E::LOSSSTANDARD stands in two places, as the separate argument and as the last pair.
    // Renaming the enumerator means changing both, and the string only if the name itself is to
    // change.
    static constexpr auto s_table = makeEnumTable<E>(E::LOSSSTANDARD,
        {{"LOSSCASTLE", E::LOSSCASTLE}, {"LOSSHERO", E::LOSSHERO}, {"TIMEEXPIRES", E::TIMEEXPIRES},
            {"LOSSSTANDARD", E::LOSSSTANDARD}});
};

template<>
struct MetaInfo<Zarovia::H3MPos> {
    using T = Zarovia::H3MPos;
    // Self defaults to the record, so fields() can be called without a template argument. The
    // inner T is Self, which makes &T::m_x a dependent expression: its member is looked up when
    // fields() is instantiated, so a renamed member shows up as an error there and not on merely
    // including the header. The tables below follow the same pattern.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // std::tuple deduces its type from the entries, so adding, removing or moving one changes
        // the return type and the indexes: here index 0 is x and index 2 is z.
        return std::tuple{Field{"x", &T::m_x}, Field{"y", &T::m_y}, Field{"z", &T::m_z}};
    }
};

template<>
struct MetaInfo<Zarovia::H3MHotaVersion> {
    using T = Zarovia::H3MHotaVersion;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The numbers in the unknown keys follow the member names and are not positions: counted
        // from zero, unknown1 is entry 3 and unknown3 is entry 7. These members have entries like
        // the named ones, so a walk over the tuple meets them too.
        return std::tuple{
            Field{"ver1", &T::m_ver1},
            Field{"ver2", &T::m_ver2},
            Field{"ver3", &T::m_ver3},
            Field{"unknown1", &T::m_unknown1},
            Field{"allowedDifficulties", &T::m_allowedDifficulties},
            Field{"allowSpecialWeeks", &T::m_allowSpecialWeeks},
            Field{"roundLimit", &T::m_roundLimit},
            Field{"unknown3", &T::m_unknown3},
            Field{"unknown4", &T::m_unknown4},
        };
    }
};

// A nested struct is not covered by the table of the struct around it, so HeroName needs a
// specialization of its own beside the one for H3MPlayerInfo.
template<>
struct MetaInfo<Zarovia::H3MPlayerInfo::HeroName> {
    using T = Zarovia::H3MPlayerInfo::HeroName;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"heroId", &T::m_heroId}, Field{"heroName", &T::m_heroName}};
    }
};

template<>
struct MetaInfo<Zarovia::H3MPlayerInfo> {
    using T = Zarovia::H3MPlayerInfo;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Flags and the values near them are independent entries: nothing in the table ties
        // posOfMainTown to hasMainTown, so a walk meets both whatever the flag holds. Only
        // heroesNames carries FieldAlwaysWrite in this table.
        return std::tuple{
            Field{"canHumanPlay", &T::m_canHumanPlay},
            Field{"canComputerPlay", &T::m_canComputerPlay},
            Field{"aiTactic", &T::m_aiTactic},
            Field{"allowedFactionsBitmask", &T::m_allowedFactionsBitmask},
            Field{"isFactionRandom", &T::m_isFactionRandom},
            Field{"hasRandomHero", &T::m_hasRandomHero},
            Field{"mainCustomHeroPortrait", &T::m_mainCustomHeroPortrait},
            Field{"mainCustomHeroName", &T::m_mainCustomHeroName},
            Field{"mainCustomHeroId", &T::m_mainCustomHeroId},
            Field{"hasMainTown", &T::m_hasMainTown},
            Field{"generateHeroAtMainTown", &T::m_generateHeroAtMainTown},
            Field{"posOfMainTown", &T::m_posOfMainTown},
            Field{"team", &T::m_team},
            Field{"generatedHeroTownFaction", &T::m_generatedHeroTownFaction},
            Field{"unused1", &T::m_unused1},
            Field{"placeholder", &T::m_placeholder},
            Field{"heroesNames", &T::m_heroesNames, FieldAlwaysWrite},
        };
    }
};

template<>
struct MetaInfo<Zarovia::H3MVictoryCondition> {
    using T = Zarovia::H3MVictoryCondition;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The list is fixed at compile time and cannot follow m_type. With type ARTIFACT, a walk
        // still reaches creatureID, pos and days, so a member that matters to one type only is
        // still an entry for all of them.
        return std::tuple{
            Field{"type", &T::m_type},
            Field{"allowNormalVictory", &T::m_allowNormalVictory},
            Field{"appliesToAI", &T::m_appliesToAI},
            Field{"artID", &T::m_artID},
            Field{"creatureID", &T::m_creatureID},
            Field{"creatureCount", &T::m_creatureCount},
            Field{"resourceID", &T::m_resourceID},
            Field{"resourceAmount", &T::m_resourceAmount},
            Field{"pos", &T::m_pos},
            Field{"hallLevel", &T::m_hallLevel},
            Field{"castleLevel", &T::m_castleLevel},
            Field{"days", &T::m_days},
        };
    }
};

template<>
struct MetaInfo<Zarovia::H3MLossCondition> {
    using T = Zarovia::H3MLossCondition;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The keys type, pos and days also occur in the victory table. They do not clash, because
        // each table belongs to one record type; a key has to be unique within its own list only.
        return std::tuple{Field{"type", &T::m_type}, Field{"pos", &T::m_pos}, Field{"days", &T::m_days}};
    }
};

template<>
struct MetaInfo<Zarovia::H3MDisposedHero> {
    using T = Zarovia::H3MDisposedHero;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The key heroId is shared with HeroName, but the pointer to member carries its class in
        // its type, so an entry of one record cannot be applied to the other by mistake.
        return std::tuple{
            Field{"heroId", &T::m_heroId},
            Field{"portrait", &T::m_portrait},
            Field{"name", &T::m_name},
            Field{"players", &T::m_players},
        };
    }
};

template<>
struct MetaInfo<Zarovia::H3MRumor> {
    using T = Zarovia::H3MRumor;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"name", &T::m_name}, Field{"text", &T::m_text}};
    }
};

template<>
struct MetaInfo<Zarovia::H3MCustomHeroData> {
    using T = Zarovia::H3MCustomHeroData;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // In tuple order hasExp comes right before exp, hasSkills before skills and hasCustomBio
        // before bio, so a walk meets the flag first. The entries artSet, spellSet and
        // primSkillSet have no such flag beside them in this list.
        return std::tuple{
            Field{"enabled", &T::m_enabled},
            Field{"hasExp", &T::m_hasExp},
            Field{"exp", &T::m_exp},
            Field{"hasSkills", &T::m_hasSkills},
            Field{"skills", &T::m_skills},
            Field{"artSet", &T::m_artSet},
            Field{"hasCustomBio", &T::m_hasCustomBio},
            Field{"bio", &T::m_bio},
            Field{"sex", &T::m_sex},
            Field{"spellSet", &T::m_spellSet},
            Field{"primSkillSet", &T::m_primSkillSet},
        };
    }
};

template<>
struct MetaInfo<Zarovia::H3MCustomHeroDataExt> {
    using T = Zarovia::H3MCustomHeroDataExt;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // This record is reflected apart from H3MCustomHeroData, under its own set of keys, so an
        // entry added to one table does not appear in the other.
        return std::tuple{Field{"unknown1", &T::m_unknown1}, Field{"unknown2", &T::m_unknown2}};
    }
};

// The first six keys run opposite to the record's order.
template<>
struct MetaInfo<Zarovia::H3MTile> {
    using T = Zarovia::H3MTile;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The order cannot mix up values, since a key travels with its own pointer: roadDir
        // reaches m_roadDir wherever the entry stands. Only code that goes by index or output
        // order notices it; index 0 is roadDir and index 5 is terType.
        return std::tuple{
            Field{"roadDir", &T::m_roadDir},
            Field{"roadType", &T::m_roadType},
            Field{"riverDir", &T::m_riverDir},
            Field{"riverType", &T::m_riverType},
            Field{"terView", &T::m_terView},
            Field{"terType", &T::m_terType},
            Field{"flipHor", &T::m_flipHor},
            Field{"flipVert", &T::m_flipVert},
            Field{"riverFlipHor", &T::m_riverFlipHor},
            Field{"riverFlipVert", &T::m_riverFlipVert},
            Field{"roadFlipHor", &T::m_roadFlipHor},
            Field{"roadFlipVert", &T::m_roadFlipVert},
            Field{"coastal", &T::m_coastal},
            Field{"unused", &T::m_unused},
        };
    }
};

template<>
struct MetaInfo<Zarovia::H3MTileMap> {
    using T = Zarovia::H3MTileMap;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The size and hasUnderground entries come before tiles, so a walk in tuple order has both
        // before it gets to the tiles.
        return std::tuple{
            Field{"size", &T::m_size},
            Field{"hasUnderground", &T::m_hasUnderground},
            Field{"tiles", &T::m_tiles, FieldAlwaysWrite},
        };
    }
};

template<>
struct MetaInfo<Zarovia::H3MObjectDef> {
    using T = Zarovia::H3MObjectDef;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The two entries for unused bits stand at the end, away from terrainsHard and
        // terrainsSoft. They are separate members, so changing a terrain mask through its key
        // leaves its unused bits as they were.
        return std::tuple{
            Field{"animationFile", &T::m_animationFile},
            Field{"visitMask", &T::m_visitMask},
            Field{"blockMask", &T::m_blockMask},
            Field{"terrainsHard", &T::m_terrainsHard},
            Field{"terrainsSoft", &T::m_terrainsSoft},
            Field{"id", &T::m_id},
            Field{"subid", &T::m_subid},
            Field{"type", &T::m_type},
            Field{"drawPriority", &T::m_drawPriority},
            Field{"terrainsHardUnusedBits", &T::m_terrainsHardUnusedBits},
            Field{"terrainsSoftUnusedBits", &T::m_terrainsSoftUnusedBits},
        };
    }
};

template<>
struct MetaInfo<Zarovia::H3MGlobalEvent> {
    using T = Zarovia::H3MGlobalEvent;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The keys firstOccurence and nextOccurence are spelled exactly like their members. Any
        // other spelling would be a different key, and data stored under the present one would no
        // longer match it.
        return std::tuple{
            Field{"name", &T::m_name},
            Field{"message", &T::m_message},
            Field{"resourceSet", &T::m_resourceSet},
            Field{"players", &T::m_players},
            Field{"humanAffected", &T::m_humanAffected},
            Field{"computerAffected", &T::m_computerAffected},
            Field{"firstOccurence", &T::m_firstOccurence},
            Field{"nextOccurence", &T::m_nextOccurence},
            Field{"unknown1", &T::m_unknown1},
            Field{"unknown2", &T::m_unknown2},
            Field{"unknown3", &T::m_unknown3},
            Field{"unknown4", &T::m_unknown4},
        };
    }
};

// The document's members; "objects" is written and read by H3MMap itself.
template<>
struct MetaInfo<Zarovia::H3MMap> {
    using T = Zarovia::H3MMap;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // A member added to H3MMap does not show up here by itself: until it has an entry, code
        // that walks the tuple passes over it without an error. The tuple starts with format and
        // hotaVer and ends with codePage. Moving an entry keeps its key and pointer together but
        // changes the order in which a walk meets it.
        return std::tuple{
            Field{"format", &T::m_format},
            Field{"hotaVer", &T::m_hotaVer, FieldAlwaysWrite},
            Field{"anyPlayers", &T::m_anyPlayers},
            Field{"mapName", &T::m_mapName},
            Field{"mapDescr", &T::m_mapDescr},
            Field{"difficulty", &T::m_difficulty},
            Field{"levelLimit", &T::m_levelLimit},
            Field{"players", &T::m_players, FieldAlwaysWrite},
            Field{"victoryCondition", &T::m_victoryCondition},
            Field{"lossCondition", &T::m_lossCondition},
            Field{"teamCount", &T::m_teamCount},
            Field{"allowedHeroes", &T::m_allowedHeroes},
            Field{"placeholderHeroes", &T::m_placeholderHeroes},
            Field{"disposedHeroes", &T::m_disposedHeroes, FieldAlwaysWrite},
            Field{"allowedArtifacts", &T::m_allowedArtifacts},
            Field{"allowedSpells", &T::m_allowedSpells},
            Field{"allowedSecSkills", &T::m_allowedSecSkills},
            Field{"rumors", &T::m_rumors, FieldAlwaysWrite},
            Field{"customHeroData", &T::m_customHeroData},
            Field{"customHeroDataExt", &T::m_customHeroDataExt},
            Field{"tiles", &T::m_tiles, FieldAlwaysWrite},
            Field{"objectDefs", &T::m_objectDefs, FieldAlwaysWrite},
            Field{"globalEvents", &T::m_globalEvents, FieldAlwaysWrite},
            Field{"missingTrailerBytes", &T::m_missingTrailerBytes},
            Field{"trailer", &T::m_trailer},
            Field{"codePage", &T::m_codePage, FieldAlwaysWrite},
        };
    }
};

}
