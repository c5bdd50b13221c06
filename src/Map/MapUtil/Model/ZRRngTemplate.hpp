#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRMapPlayers.hpp"
#include "Model/ZRPos.hpp"
#include "Model/ZRTileMap.hpp"

#include "Reflection/EnumNames.hpp"
#include "Values/HeroSkill.hpp"
#include "Database/IGameDatabase.hpp"
#include "Values/RecordIdOrder.hpp"
#include "Records/Reward.hpp"
#include "Values/ScoreAttr.hpp"
#include "Records/SpellFilter.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Zarovia {

// Records of the objects a zone generator may place, by id.
struct RecordBank {
    int32_t                      m_frequency = -1;
    int32_t                      m_guard     = -1;
    bool                         m_enabled   = true;
    Core::LibraryMapBankConstPtr m_id        = nullptr;
};
struct RecordVisitable {
    int32_t                           m_frequency = 1000;
    int32_t                           m_guard     = 0;
    bool                              m_enabled   = true;
    Core::LibraryMapVisitableConstPtr m_id        = nullptr;
};
struct RecordMine {
    Core::LibraryResourceConstPtr m_resourceId = nullptr;
    int32_t                       m_frequency  = 1000;
    int32_t                       m_guard      = 1000;
    int32_t                       m_value      = 500;
    int32_t                       m_minZone    = -1;
    int32_t                       m_maxZone    = -1;
};
struct RecordArtifact {
    Core::ArtifactFilter m_filter;
    Core::ArtifactFilter m_pool;
    int32_t              m_frequency = 1000;
};
struct RecordResourcePile {
    std::vector<int32_t>          m_amounts;
    Core::LibraryResourceConstPtr m_resource  = nullptr;
    int32_t                       m_frequency = 1000;
    int32_t                       m_guard     = 0;
};
struct RecordPandora {
    Core::Reward m_reward;
    int32_t      m_frequency = 1000;
    int32_t      m_guard     = -1;
};
struct RecordSpellShrine {
    Core::SpellFilter m_filter;
    int32_t           m_visualLevel = 1;
    int32_t           m_frequency   = 1000;
    int32_t           m_guard       = -1;
};
struct RecordSpellScroll {
    Core::SpellFilter m_filter;
    int32_t           m_frequency = 1000;
    int32_t           m_guard     = -1;
};
struct RecordDwelling {
    int32_t                                         m_level     = 0;
    int32_t                                         m_value     = 2000;
    int32_t                                         m_frequency = 1000;
    int32_t                                         m_guard     = -1;
    std::map<Core::LibraryFactionConstPtr, int32_t> m_factionValues;
};

struct ZRScoreSettings {
    enum class ObjectType : int32_t
    {
        Segment        = 0,
        SegmentScatter = 1,
        RoadScatter    = 2,
        MainTown       = 3,
        TownMid1       = 4,
        TownMid2       = 5,
        TownMid3       = 6,
        ExitMid1       = 7,
    };
    struct AttrSettings {
        int64_t m_target        = 0;
        int64_t m_minSingle     = -1;
        int64_t m_maxSingle     = -1;
        int64_t m_maxGroup      = -1;
        int64_t m_maxRemain     = -1;
        bool    m_consumeRemain = false;
        // > 0: the target is an expected score of objects worth up to this much; it becomes a
        // whole number of them, as the target's m_wholeUnit does (that one when this is 0).
        int64_t m_wholeUnit = 0;

        bool operator==(const AttrSettings&) const = default;
    };

    std::map<Core::ScoreAttr, AttrSettings> m_score;
    bool                                    m_isEnabled       = false;
    int64_t                                 m_guardThreshold  = -1;
    int64_t                                 m_guardMinToGroup = -1;
    int64_t                                 m_guardGroupLimit = -1;
    std::vector<int32_t>                    m_preferredHeats;
    int32_t                                 m_placementOrder = -2;
    ObjectType                              m_objectType     = ObjectType::Segment;
    std::set<std::string>                   m_generatorsInclude;
    std::set<std::string>                   m_generatorsExclude;
    std::set<std::string>                   m_objectIdInclude;
    std::set<std::string>                   m_objectIdExclude;
    bool                                    m_openPandoras = false;
    // > 0: the targets are expected scores of objects worth about this much each; before the
    // zone's objects are drawn each becomes a whole number of them (roundToWholeUnits).
    int64_t m_wholeUnit = 0;
    // The targets are for the zone whatever its area (a zone's mines and the piles beside them):
    // rescaling the template leaves them.
    bool m_perZone = false;
    // > 0: the targets are for this many free tiles of a zone: before the zone's objects are drawn
    // they are scaled by its free tiles (scaleToFreeTiles), so a zone asks for what it can take;
    // rescaling the template leaves them.
    int64_t m_perFreeTiles = 0;
    // The targets are of one-tile objects worth the most per tile of the zone's bands, which the
    // legacy fill still places in its compact mode once groups no longer fit: a zone short of room
    // asks for all of them (shrinkTargets leaves them).
    bool m_compact = false;

    bool operator==(const ZRScoreSettings&) const = default;

    // The name of the attribute; empty for a value without one.
    ZRMAPUTIL_EXPORT static std::string attrToString(Core::ScoreAttr attr);
    // Empty scores pass; otherwise some attribute with a non-zero value must have settings and fit
    // their single range.
    ZRMAPUTIL_EXPORT bool isValidScore(const std::map<Core::ScoreAttr, int64_t>& score) const;
};

struct ZRRngZoneTown {
    ZRTown                m_town;
    bool                  m_playerControlled = false;
    bool                  m_useZoneFaction   = false;
    int32_t               m_tilesToTarget    = -1;
    std::string           m_closeToConnection;
    std::set<std::string> m_excludeFactionZones;
};

struct ZRRngZone {
    template<class R>
    struct Generator {
        bool                     m_isEnabled = false;
        std::map<std::string, R> m_records;
    };
    struct GeneratorBanks : Generator<RecordBank> {
        int64_t m_maxUniqueFactions = 100;
    };
    using GeneratorArtifacts  = Generator<RecordArtifact>;
    using GeneratorResources  = Generator<RecordResourcePile>;
    using GeneratorPandoras   = Generator<RecordPandora>;
    using GeneratorShrines    = Generator<RecordSpellShrine>;
    using GeneratorScrolls    = Generator<RecordSpellScroll>;
    using GeneratorDwellings  = Generator<RecordDwelling>;
    using GeneratorVisitables = Generator<RecordVisitable>;
    using GeneratorMines      = Generator<RecordMine>;
    struct GeneratorSkillHuts {
        bool    m_isEnabled = false;
        int32_t m_frequency = 1000;
        int32_t m_guard     = 3000;
        int64_t m_value     = 0; // the score of a hut; 0 takes its skill's worth
    };
    struct Generators {
        GeneratorBanks      m_banks;
        GeneratorArtifacts  m_artifacts;
        GeneratorResources  m_resources;
        GeneratorPandoras   m_pandoras;
        GeneratorShrines    m_shrines;
        GeneratorScrolls    m_scrolls;
        GeneratorDwellings  m_dwellings;
        GeneratorVisitables m_visitables;
        GeneratorMines      m_mines;
        GeneratorSkillHuts  m_skillHuts;
    };

    Core::LibraryPlayerConstPtr  m_player          = nullptr;
    Core::LibraryFactionConstPtr m_mainTownFaction = nullptr;
    Core::LibraryFactionConstPtr m_rewardsFaction  = nullptr;
    Core::LibraryFactionConstPtr m_dwellingFaction = nullptr;
    Core::LibraryTerrainConstPtr m_terrain         = nullptr;
    // Without a terrain, the zone's terrain is drawn from these when there are any.
    std::vector<Core::LibraryTerrainConstPtr> m_allowedTerrains;
    std::map<std::string, ZRRngZoneTown>      m_towns;
    ZRPos                                     m_centerAvg;
    ZRPos                                     m_centerDispersion;
    int32_t                                   m_relativeSizeAvg        = 100;
    int32_t                                   m_relativeSizeDispersion = 0;
    int32_t                                   m_zoneGuardPercent       = 100;
    int32_t                                   m_zoneGuardDispersion    = 5;
    int32_t                                   m_maxHeat                = 10;
    RoadType                                  m_maxRoadLevel           = RoadType::Cobblestone;
    std::set<std::string>                     m_excludeFactionZones;
    std::map<std::string, ZRScoreSettings>    m_scoreTargets;
    Generators                                m_generators;
    int64_t                                   m_guardThreshold   = 0;
    int64_t                                   m_guardMinToGroup  = 0;
    int64_t                                   m_guardGroupLimit  = 0;
    int64_t                                   m_guardMinStrength = 0; // weaker reward guards are not placed
    int64_t                                   m_segmentAreaSize  = 250;
    bool                                      m_isNormal         = false;
};

struct ZRRngConnectionPath {
    enum class Road : int32_t
    {
        NoRoad       = -1,
        Towns        = 0,
        Exits        = 1,
        InnerPoints  = 2,
        BorderPoints = 3,
        Hidden       = 4,
    };

    Road        m_road = Road::Exits;
    std::string m_mirrorGuard;
    int64_t     m_guard  = 0;
    int32_t     m_radius = 7;
};

struct ZRRngConnection {
    std::string                                m_from;
    std::string                                m_to;
    std::map<std::string, ZRRngConnectionPath> m_paths;
};

// ZRRngUserSettings::HeroGeneration
enum class ZRRngHeroGeneration : int32_t
{
    None                  = 0,
    RandomAnyFaction      = 1,
    RandomStartingFaction = 2,
    FixedAny              = 3,
    FixedStarting         = 4,
};

struct ZRRngUserPlayerSettings {
    Core::LibraryFactionConstPtr m_faction         = nullptr;
    Core::LibraryHeroConstPtr    m_startingHero    = nullptr;
    Core::LibraryHeroConstPtr    m_extraHero       = nullptr;
    ZRRngHeroGeneration          m_startingHeroGen = ZRRngHeroGeneration::RandomStartingFaction;
    ZRRngHeroGeneration          m_extraHeroGen    = ZRRngHeroGeneration::None;
    int32_t                      m_team            = -1;
    bool                         m_enabled         = false;

    bool operator==(const ZRRngUserPlayerSettings&) const = default;
};

// The user's choices for a random map.
struct ZRRngUserSettings {
    using HeroGeneration = ZRRngHeroGeneration;
    struct Difficulty {
        int32_t m_minGuardsPercent = 100;
        int32_t m_maxGuardsPercent = 100;
        int32_t m_minArmyPercent   = 100;
        int32_t m_maxArmyPercent   = 100;
        int32_t m_minGoldPercent   = 100;
        int32_t m_maxGoldPercent   = 100;

        bool operator==(const Difficulty&) const = default;
    };

    Core::RecordMap<Core::LibraryPlayer, ZRRngUserPlayerSettings> m_players;
    Difficulty                                                    m_difficulty;
    RoadType                                                      m_defaultRoad     = RoadType::Cobblestone;
    RoadType                                                      m_innerRoad       = RoadType::Gravel;
    RoadType                                                      m_borderRoad      = RoadType::Dirt;
    int32_t                                                       m_difficultyScale = 100;
    int32_t                                                       m_mapSize         = 144;
    bool                                                          m_hasUnderground  = false;

    bool operator==(const ZRRngUserSettings&) const = default;
};

struct ZRMAPUTIL_EXPORT ZRRngTemplate {
    std::map<std::string, ZRRngZone>       m_zones;
    std::map<std::string, ZRRngConnection> m_connections;
    ZRRngUserSettings                      m_userSettings;
    int32_t                                m_roughTilePercentage      = 12;
    int32_t                                m_rotationDegreeDispersion = 0;
    bool                                   m_allowFlip                = false;
    std::vector<Core::HeroSkill>           m_stdSkillsWarrior;
    std::vector<Core::HeroSkill>           m_stdSkillsMage;

    // Scales the zone centres and dispersions in x and y from an oldWidth x oldHeight map to
    // newSize x newSize, and the zones' score targets (target and max remain) by the ratio of the
    // areas; throws, changing nothing, when a size is not positive or a coordinate does not fit in
    // 32 bits (a score in 64 bits) at the new size.
    void rescaleToSize(int32_t newSize, int32_t oldWidth, int32_t oldHeight);
};

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRRngHeroGeneration> {
    using E                       = Zarovia::ZRRngHeroGeneration;
    static constexpr auto s_table = makeEnumTable<E>(E::RandomStartingFaction,
        {
            {"None", E::None},
            {"RandomAnyFaction", E::RandomAnyFaction},
            {"RandomStartingFaction", E::RandomStartingFaction},
            {"FixedAny", E::FixedAny},
            {"FixedStarting", E::FixedStarting},
        });
};

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRScoreSettings::ObjectType> {
    using E                       = Zarovia::ZRScoreSettings::ObjectType;
    static constexpr auto s_table = makeEnumTable<E>(E::Segment,
        {
            {"Segment", E::Segment},
            {"SegmentScatter", E::SegmentScatter},
            {"RoadScatter", E::RoadScatter},
            {"MainTown", E::MainTown},
            {"TownMid1", E::TownMid1},
            {"TownMid2", E::TownMid2},
            {"TownMid3", E::TownMid3},
            {"ExitMid1", E::ExitMid1},
        });
};

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRRngConnectionPath::Road> {
    using E                       = Zarovia::ZRRngConnectionPath::Road;
    static constexpr auto s_table = makeEnumTable<E>(E::NoRoad,
        {
            {"NoRoad", E::NoRoad},
            {"Towns", E::Towns},
            {"Exits", E::Exits},
            {"InnerPoints", E::InnerPoints},
            {"BorderPoints", E::BorderPoints},
            {"Hidden", E::Hidden},
        });
};
