/*
 * Ties JSON keys to struct members for the map document, so that one table per struct drives both
 * reading and writing. ZRMap::fromJson walks the document's table row by row and looks each key up
 * in the JSON object, while toJson passes the map to the engine's writer. Nested structs such as
 * the config or the packed tiles are handled through their own tables here. The key strings are
 * the stored format: after a rename, older documents appear to lack the key and the member takes
 * its default.
 */
#pragma once

// Field tables of the map document and of the structs only the document holds. The document's
// table is its key order; the template ("template") has no entry: it is read apart, never written.

#include "Json/MapJsonFields.hpp"

#include "Model/ZRMap.hpp"
#include "Model/ZRMapPlayers.hpp"
#include "Model/ZRPackedTileMap.hpp"
#include "Model/ZRTileMap.hpp"

#include "Records/LibraryObjectDef.hpp"
#include "Reflection/Reflection.hpp"

#include <tuple>

// Only the sizes: the tiles are stored in the packed form.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRTileMap> {
    using T = Zarovia::ZRTileMap;
    // Being a template with the members named through Self, the body is compiled only when a table
    // is asked for, not when this header is read. The other tables follow the same pattern.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // After these three are read, readMember calls checkSize, and a refusal is reported under
        // "tileMap". The tiles are allocated later, when ZRMap::fromJson calls updateSize once the
        // whole document has been read.
        return std::tuple{Field{"width", &T::m_width}, Field{"height", &T::m_height}, Field{"depth", &T::m_depth}};
    }
};

// A river or road entry; rivers and roads differ only in the enum of "type".
template<class Type>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRPackedTileMap::Layer<Type>> {
    using T = Zarovia::ZRPackedTileMap::Layer<Type>;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"type", &T::m_type},
            Field{"tiles", &T::m_tiles},
            Field{"views", &T::m_views},
            Field{"flipHor", &T::m_flipHor},
            Field{"flipVert", &T::m_flipVert},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRPackedTileMap> {
    using T = Zarovia::ZRPackedTileMap;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // These members are a stored copy of the tile map: packFromMap fills them before a write,
        // and unpackToMap spreads them over the tiles after a read, once updateSize has run. A
        // failure in here is reported under "packedTileMap" as a whole, since the path is followed
        // only into the objects container and lists of structs.
        return std::tuple{
            Field{"terrains", &T::m_terrains},
            Field{"tileTerrianIndexes", &T::m_tileTerrianIndexes},
            Field{"tileViews", &T::m_tileViews},
            Field{"terrainFlipHor", &T::m_terrainFlipHor},
            Field{"terrainFlipVert", &T::m_terrainFlipVert},
            Field{"coastal", &T::m_coastal},
            Field{"rivers", &T::m_rivers},
            Field{"roads", &T::m_roads},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRMap::Config::HotaVersion> {
    using T = Zarovia::ZRMap::Config::HotaVersion;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // propertyDeserializeZR looks up "config", "hotaVersion" and "ver1" by name in the raw
        // tree, before this table is used, to choose the database. Renaming any of those keys has
        // to be done there too.
        return std::tuple{Field{"ver1", &T::m_ver1}, Field{"ver2", &T::m_ver2}, Field{"ver3", &T::m_ver3}};
    }
};

// There is no "unknown2".
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRMap::Config> {
    using T = Zarovia::ZRMap::Config;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // A new member of the struct needs a row here to be saved. Without one it is not written,
        // and a difference in it alone does not count when the writer decides whether "config"
        // equals the default and can be left out.
        return std::tuple{
            Field{"allowSpecialWeeks", &T::m_allowSpecialWeeks},
            Field{"hasRoundLimit", &T::m_hasRoundLimit},
            Field{"roundLimit", &T::m_roundLimit},
            Field{"levelLimit", &T::m_levelLimit},
            Field{"hotaVersion", &T::m_hotaVersion},
            Field{"unknown1", &T::m_unknown1},
            Field{"allowedDifficulties", &T::m_allowedDifficulties},
            Field{"unknown3", &T::m_unknown3},
            Field{"unknown4", &T::m_unknown4},
            Field{"allowedHeroesCount", &T::m_allowedHeroesCount},
            Field{"allowedArtifactsCount", &T::m_allowedArtifactsCount},
            Field{"heroSettingsCount", &T::m_heroSettingsCount},
            Field{"allowedHeroesUnrecorded", &T::m_allowedHeroesUnrecorded},
            Field{"allowedArtifactsUnrecorded", &T::m_allowedArtifactsUnrecorded},
            Field{"heroSettingsUnrecorded", &T::m_heroSettingsUnrecorded},
            Field{"allowedSpellsUnrecorded", &T::m_allowedSpellsUnrecorded},
            Field{"allowedSkillsUnrecorded", &T::m_allowedSkillsUnrecorded},
            Field{"teamCount", &T::m_teamCount},
            Field{"missingTrailerBytes", &T::m_missingTrailerBytes},
            Field{"trailer", &T::m_trailer},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRDisposedHero> {
    using T = Zarovia::ZRDisposedHero;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // In a std::vector of these structs, an entry that is not a JSON object fails the read
        // with its index in the message, such as "[2]" for the third.
        return std::tuple{
            Field{"heroId", &T::m_heroId},
            Field{"portrait", &T::m_portrait},
            Field{"name", &T::m_name},
            Field{"players", &T::m_players},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRGlobalMapEvent> {
    using T = Zarovia::ZRGlobalMapEvent;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Keys are matched by exact spelling, so "firstOccurence" and "nextOccurence" must stay as
        // they are for saved documents to keep their values.
        return std::tuple{
            Field{"name", &T::m_name},
            Field{"message", &T::m_message},
            Field{"resources", &T::m_resources},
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

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRumor> {
    using T = Zarovia::ZRRumor;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Both strings come from a tree whose non-ASCII texts ZRMap::fromJson has already passed
        // through decodeRawJsonTexts, so no code page is handled at this level.
        return std::tuple{Field{"name", &T::m_name}, Field{"text", &T::m_text}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRVictoryCondition> {
    using T = Zarovia::ZRVictoryCondition;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // No row depends on "type": all eleven are read and written by the same rule whatever the
        // condition is. If only "type" and "days" differ from the default, the object holds those
        // two keys, and reading takes the other nine from the default instance.
        return std::tuple{
            Field{"type", &T::m_type},
            Field{"allowNormalVictory", &T::m_allowNormalVictory},
            Field{"appliesToAI", &T::m_appliesToAI},
            Field{"artID", &T::m_artID},
            Field{"creature", &T::m_creature},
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
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRLossCondition> {
    using T = Zarovia::ZRLossCondition;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Flat like the victory table: "pos" and "days" are handled the same way for every "type".
        return std::tuple{Field{"type", &T::m_type}, Field{"pos", &T::m_pos}, Field{"days", &T::m_days}};
    }
};

// The document. "tileMap", "codePage", "debugTiles", "objects" and the disabled sets are written even when
// default.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRMap> {
    using T = Zarovia::ZRMap;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Rows are also read in this order. "tileMap" stands before the packed tiles and the lists
        // so that bad sizes stop the read before those are decoded. The value read for "codePage"
        // does not last: fromJson replaces it with the name of the page used to decode the texts.
        // The database has no row, because it is chosen before the read and carried into the fresh
        // map. A seed with all 64 bits set appears as -1.
        return std::tuple{
            Field{"format", &T::m_format},
            Field{"seed", &T::m_seed}, // the 64 bits as a signed integer
            Field{"tileMap", &T::m_tileMap, FieldAlwaysWrite},
            Field{"packedTileMap", &T::m_packedTileMap},
            Field{"name", &T::m_name},
            Field{"descr", &T::m_descr},
            Field{"codePage", &T::m_legacyCodePage, FieldAlwaysWrite},
            Field{"difficulty", &T::m_difficulty},
            Field{"isWaterMap", &T::m_isWaterMap},
            Field{"anyPlayers", &T::m_anyPlayers},
            Field{"players", &T::m_players},
            Field{"wanderingHeroes", &T::m_wanderingHeroes},
            Field{"towns", &T::m_towns},
            Field{"debugTiles", &T::m_debugTiles, FieldAlwaysWrite},
            Field{"objects", &T::m_objects, FieldAlwaysWrite},
            Field{"config", &T::m_config},
            Field{"disabledHeroes", &T::m_disabledHeroes, FieldAlwaysWrite},
            Field{"disabledArtifacts", &T::m_disabledArtifacts, FieldAlwaysWrite},
            Field{"disabledSpells", &T::m_disabledSpells, FieldAlwaysWrite},
            Field{"disabledSkills", &T::m_disabledSkills, FieldAlwaysWrite},
            Field{"disabledBanks", &T::m_disabledBanks, FieldAlwaysWrite},
            Field{"placeholderHeroes", &T::m_placeholderHeroes},
            Field{"disposedHeroes", &T::m_disposedHeroes},
            Field{"customHeroes", &T::m_customHeroes},
            Field{"customHeroDataExt", &T::m_customHeroDataExt},
            Field{"globalEvents", &T::m_globalEvents},
            Field{"objectDefs", &T::m_objectDefs},
            Field{"victoryCondition", &T::m_victoryCondition},
            Field{"lossCondition", &T::m_lossCondition},
            Field{"rumors", &T::m_rumors},
        };
    }
};
