#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRMapObjects.hpp"
#include "Model/ZRMapPlayers.hpp"
#include "Model/ZRPackedTileMap.hpp"
#include "Model/ZRRngTemplate.hpp"
#include "Model/ZRTileMap.hpp"

#include "Database/IGameDatabase.hpp"
#include "Values/RecordIdOrder.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "PropertyTree.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zarovia {

enum class MapFormat : int32_t
{
    Invalid = 0,
    ROE     = 0x0e,
    AB      = 0x15,
    SOD     = 0x1c,
    HC      = 0x1d,
    HOTA1   = 0x1e,
    HOTA2   = 0x1f,
    HOTA3   = 0x20,
    WOG     = 0x33,
    VCMI    = 0xf0,
};

// Overrides of the default availability of records: true takes a record out of the map's game.
template<class T>
struct ZRDisabledMap {
    std::map<const T*, bool> m_data;

    bool operator==(const ZRDisabledMap&) const = default;
};

struct ZRCustomHeroDataExt {
    uint16_t m_unknown1 = 1;
    uint32_t m_unknown2 = 1;

    bool operator==(const ZRCustomHeroDataExt&) const = default;
};

// The native map document; it borrows its database, which must outlive every use of its links.
struct ZRMAPUTIL_EXPORT ZRMap {
    struct Objects {
        std::vector<ZRResource>            m_resources;
        std::vector<ZRRandomResource>      m_resourcesRandom;
        std::vector<ZRArtifact>            m_artifacts;
        std::vector<ZRRandomArtifact>      m_artifactsRandom;
        std::vector<ZRMonster>             m_monsters;
        std::vector<ZRDwelling>            m_dwellings;
        std::vector<ZRRandomDwelling>      m_randomDwellings;
        std::vector<ZRBank>                m_banks;
        std::vector<ZRObstacle>            m_obstacles;
        std::vector<ZRVisitable>           m_visitables;
        std::vector<ZRControlledVisitable> m_controlledVisitables;
        std::vector<ZRMine>                m_mines;
        std::vector<ZRAbandonedMine>       m_abandonedMines;
        std::vector<ZRPandora>             m_pandoras;
        std::vector<ZRShrine>              m_shrines;
        std::vector<ZRSkillHut>            m_skillHuts;
        std::vector<ZRScholar>             m_scholars;
        std::vector<ZRQuestHut>            m_questHuts;
        std::vector<ZRQuestGuard>          m_questGuards;
        std::vector<ZRLocalEvent>          m_localEvents;
        std::vector<ZRSign>                m_signs;
        std::vector<ZRGarison>             m_garisons;
        std::vector<ZRHeroPlaceholder>     m_heroPlaceholders;
        std::vector<ZRGrail>               m_grails;
        std::vector<ZRUnknownObject>       m_unknownObjects;
    };

    struct Config {
        struct HotaVersion {
            uint32_t m_ver1 = 0;
            uint16_t m_ver2 = 0;
            uint32_t m_ver3 = 0;

            bool operator==(const HotaVersion&) const = default;
        };

        bool                 m_allowSpecialWeeks = true;
        bool                 m_hasRoundLimit     = false;
        int32_t              m_roundLimit        = 100;
        int32_t              m_levelLimit        = 0;
        HotaVersion          m_hotaVersion;
        uint32_t             m_unknown1 = 0;
        std::vector<uint8_t> m_allowedDifficulties;
        uint32_t             m_unknown3 = 0;
        uint32_t             m_unknown4 = 0;
        // What the records do not give back of the legacy map this one was read from. The list
        // counts it stored where they differ from its format's (-1: the format's): allowed heroes,
        // allowed artifacts, hero settings. The flags of the entries of its lists that the database
        // has no record for, one character each in list order ('1' allowed, '0' not; such hero
        // settings are never enabled: '0'): kept where the count is, or where one is not allowed;
        // without them such entries come back allowed.
        int64_t     m_allowedHeroesCount    = -1;
        int64_t     m_allowedArtifactsCount = -1;
        int64_t     m_heroSettingsCount     = -1;
        std::string m_allowedHeroesUnrecorded;
        std::string m_allowedArtifactsUnrecorded;
        std::string m_heroSettingsUnrecorded;
        std::string m_allowedSpellsUnrecorded;
        std::string m_allowedSkillsUnrecorded;
        // The team count it stored where the players' teams give another (-1: theirs), its trailer
        // bytes as the legacy map record holds them.
        int32_t              m_teamCount           = -1;
        int32_t              m_missingTrailerBytes = 0;
        std::vector<uint8_t> m_trailer;

        bool operator==(const Config&) const = default;
    };

    MapFormat       m_format = MapFormat::Invalid;
    uint64_t        m_seed   = 0;
    ZRTileMap       m_tileMap;
    ZRPackedTileMap m_packedTileMap;
    std::string     m_name;
    std::string     m_descr;
    // The code page of the legacy map's texts by name ("Windows-1251", ...), always written; empty:
    // Windows-1252.
    std::string                                    m_legacyCodePage = "Windows-1252";
    uint8_t                                        m_difficulty     = 0;
    bool                                           m_isWaterMap     = false;
    bool                                           m_anyPlayers     = true;
    Core::RecordMap<Core::LibraryPlayer, ZRPlayer> m_players;
    std::vector<ZRHero>                            m_wanderingHeroes;
    std::vector<ZRTown>                            m_towns;
    std::vector<ZRDebugTile>                       m_debugTiles;
    ZRRngTemplate                                  m_rngTemplate; // read from "template", never written
    Objects                                        m_objects;
    Config                                         m_config;
    ZRDisabledMap<Core::LibraryHero>               m_disabledHeroes;
    ZRDisabledMap<Core::LibraryArtifact>           m_disabledArtifacts;
    ZRDisabledMap<Core::LibrarySpell>              m_disabledSpells;
    ZRDisabledMap<Core::LibrarySecondarySkill>     m_disabledSkills;
    ZRDisabledMap<Core::LibraryMapBank>            m_disabledBanks;
    std::vector<Core::LibraryHeroConstPtr>         m_placeholderHeroes;
    std::vector<ZRDisposedHero>                    m_disposedHeroes;
    std::vector<ZRHeroData>                        m_customHeroes;
    std::vector<ZRCustomHeroDataExt>               m_customHeroDataExt;
    std::vector<ZRGlobalMapEvent>                  m_globalEvents;
    std::vector<Core::LibraryObjectDef>            m_objectDefs;
    ZRVictoryCondition                             m_victoryCondition;
    ZRLossCondition                                m_lossCondition;
    std::vector<ZRRumor>                           m_rumors;

    const Core::IGameDatabase* m_database = nullptr;

    // The native JSON document; m_database must be set before fromJson.
    void fromJson(Kestrum::PropertyTree data);
    void toJson(Kestrum::PropertyTree& data) const;
    // The document's key of the first of the map's texts that holds `text` ("objects.signs[2].text");
    // empty when none does.
    std::string textKey(std::string_view text) const;

    // Replaces the random-map user settings from a settings object; links resolve against m_database.
    void applyRngUserSettings(const Kestrum::PropertyTree& settings);
    // Scales the template's zones to the user's map size and sets the tile map's width and height to it.
    void rescaleToUserSize();
};

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::MapFormat> {
    using E                       = Zarovia::MapFormat;
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"Invalid", E::Invalid},
            {"ROE", E::ROE},
            {"AB", E::AB},
            {"SOD", E::SOD},
            {"HC", E::HC},
            {"HOTA1", E::HOTA1},
            {"HOTA2", E::HOTA2},
            {"HOTA3", E::HOTA3},
            {"WOG", E::WOG},
            {"VCMI", E::VCMI},
        });
};
