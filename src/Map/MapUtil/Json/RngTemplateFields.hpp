/*
 * Describes, as MetaInfo tables, the settings tree that steers random map generation. The tables
 * nest: a template holds zones and connections, a zone holds towns, score targets and generators,
 * a generator holds its records, and a connection holds its paths. The user settings are a second
 * root beside the template. Every struct here is described by its table alone, with no hook that
 * reshapes or checks the tree, so rules between values are not enforced at this level. The map's
 * own tables are included first, which makes their specializations visible before anything here is
 * used.
 */
#pragma once

// Field tables of the random-map template, its object generator settings and the user random
// settings. Included only by the files that read them; the tables list the keys in read order.

#include "Json/MapJsonFields.hpp"
#include "Model/ZRRngTemplate.hpp"

#include "Records/Reward.hpp"
#include "Records/SpellFilter.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/HeroSkill.hpp"

#include <tuple>

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::RecordBank> {
    using T = Zarovia::RecordBank;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // A bank can be switched off one by one through "enabled", while the generator around it
        // has "isEnabled". The two keys differ in spelling and both are stored, so turning off the
        // generator leaves the flags of its records as they were.
        return std::tuple{
            Field{"frequency", &T::m_frequency},
            Field{"guard", &T::m_guard},
            Field{"enabled", &T::m_enabled},
            Field{"id", &T::m_id},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::RecordVisitable> {
    using T = Zarovia::RecordVisitable;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The same four keys as for a bank, but RecordVisitable is a distinct type and MetaInfo is
        // chosen by type, so it needs a table of its own. A key added to one does not appear in
        // the other.
        return std::tuple{
            Field{"frequency", &T::m_frequency},
            Field{"guard", &T::m_guard},
            Field{"enabled", &T::m_enabled},
            Field{"id", &T::m_id},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::RecordArtifact> {
    using T = Zarovia::RecordArtifact;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The one record type here without a "guard" key. It selects by pool and filter and has no
        // id either, so it describes a choice among artifacts and not a single one.
        return std::tuple{
            Field{"frequency", &T::m_frequency},
            Field{"pool", &T::m_pool},
            Field{"filter", &T::m_filter},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::RecordResourcePile> {
    using T = Zarovia::RecordResourcePile;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // "amounts" is a separate entry from "frequency": the first belongs to the pile's content,
        // the second to how the record is weighed against others.
        return std::tuple{
            Field{"amounts", &T::m_amounts},
            Field{"frequency", &T::m_frequency},
            Field{"resource", &T::m_resource},
            Field{"guard", &T::m_guard},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::RecordPandora> {
    using T = Zarovia::RecordPandora;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"reward", &T::m_reward},
            Field{"frequency", &T::m_frequency},
            Field{"guard", &T::m_guard},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::RecordSpellShrine> {
    using T = Zarovia::RecordSpellShrine;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // filter and visualLevel are stored independently, so the level a shrine shows does not
        // have to follow from the spells its filter lets through. RecordSpellScroll has the same
        // keys except visualLevel.
        return std::tuple{
            Field{"filter", &T::m_filter},
            Field{"visualLevel", &T::m_visualLevel},
            Field{"frequency", &T::m_frequency},
            Field{"guard", &T::m_guard},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::RecordSpellScroll> {
    using T = Zarovia::RecordSpellScroll;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"filter", &T::m_filter},
            Field{"frequency", &T::m_frequency},
            Field{"guard", &T::m_guard},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::RecordDwelling> {
    using T = Zarovia::RecordDwelling;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Both a general value and factionValues are stored. The table does not merge them, so
        // which one applies to a faction is for the code that uses the record to settle.
        return std::tuple{
            Field{"level", &T::m_level},
            Field{"value", &T::m_value},
            Field{"frequency", &T::m_frequency},
            Field{"guard", &T::m_guard},
            Field{"factionValues", &T::m_factionValues},
        };
    }
};

// Keys in their stored order, which is not the member order.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::RecordMine> {
    using T = Zarovia::RecordMine;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"resourceId", &T::m_resourceId},
            Field{"frequency", &T::m_frequency},
            Field{"minZone", &T::m_minZone},
            Field{"maxZone", &T::m_maxZone},
            Field{"guard", &T::m_guard},
            Field{"value", &T::m_value},
        };
    }
};

// The eight kinds of one shape; banks add their faction limit.
template<class R>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRngZone::Generator<R>> {
    using T = Zarovia::ZRRngZone::Generator<R>;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Partial specialization covers each Generator<R> at once, and R changes the type of
        // m_records but not the keys. It matches the exact type Generator<R>, not classes derived
        // from it, which is why GeneratorBanks has its own table below.
        return std::tuple{Field{"isEnabled", &T::m_isEnabled}, Field{"records", &T::m_records}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRngZone::GeneratorBanks> {
    using T = Zarovia::ZRRngZone::GeneratorBanks;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The explicit types make GeneratorBanks the owner of each entry, even for a member that
        // comes from a base. They must follow the declarations: records is a map from string to
        // RecordBank, and another container there would have to be repeated here. The first two
        // keys match the generic table, so banks are read like the other kinds, plus
        // maxUniqueFactions.
        return std::tuple{
            Field<T, bool>{"isEnabled", &T::m_isEnabled},
            Field<T, std::map<std::string, Zarovia::RecordBank>>{"records", &T::m_records},
            Field<T, int64_t>{"maxUniqueFactions", &T::m_maxUniqueFactions},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRngZone::GeneratorSkillHuts> {
    using T = Zarovia::ZRRngZone::GeneratorSkillHuts;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Skill huts have no "records": frequency, guard and value sit directly on the generator,
        // so one setting applies to the kind as a whole.
        return std::tuple{
            Field{"isEnabled", &T::m_isEnabled},
            Field{"frequency", &T::m_frequency},
            Field{"guard", &T::m_guard},
            Field{"value", &T::m_value},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRngZone::Generators> {
    using T = Zarovia::ZRRngZone::Generators;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Ten generators, one key each. A new kind needs its record table, a member in Generators
        // and an entry here.
        return std::tuple{
            Field{"banks", &T::m_banks},
            Field{"artifacts", &T::m_artifacts},
            Field{"resources", &T::m_resources},
            Field{"pandoras", &T::m_pandoras},
            Field{"shrines", &T::m_shrines},
            Field{"scrolls", &T::m_scrolls},
            Field{"dwellings", &T::m_dwellings},
            Field{"visitables", &T::m_visitables},
            Field{"mines", &T::m_mines},
            Field{"skillHuts", &T::m_skillHuts},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRScoreSettings::AttrSettings> {
    using T = Zarovia::ZRScoreSettings::AttrSettings;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // These limits belong to a single attribute. wholeUnit also occurs in ZRScoreSettings, as
        // a separate member one level up; neither table copies one into the other.
        return std::tuple{
            Field{"target", &T::m_target},
            Field{"minSingle", &T::m_minSingle},
            Field{"maxSingle", &T::m_maxSingle},
            Field{"maxGroup", &T::m_maxGroup},
            Field{"maxRemain", &T::m_maxRemain},
            Field{"consumeRemain", &T::m_consumeRemain},
            Field{"wholeUnit", &T::m_wholeUnit},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRScoreSettings> {
    using T = Zarovia::ZRScoreSettings;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The include and exclude lists are separate entries, and an id may appear in both as far
        // as the table is concerned. guardThreshold, guardMinToGroup and guardGroupLimit also
        // exist as keys of ZRRngZone, so a change to their meaning has to be considered at both
        // levels.
        return std::tuple{
            Field{"score", &T::m_score},
            Field{"isEnabled", &T::m_isEnabled},
            Field{"guardThreshold", &T::m_guardThreshold},
            Field{"guardMinToGroup", &T::m_guardMinToGroup},
            Field{"guardGroupLimit", &T::m_guardGroupLimit},
            Field{"preferredHeats", &T::m_preferredHeats},
            Field{"placementOrder", &T::m_placementOrder},
            Field{"objectType", &T::m_objectType},
            Field{"generatorsInclude", &T::m_generatorsInclude},
            Field{"generatorsExclude", &T::m_generatorsExclude},
            Field{"objectIdInclude", &T::m_objectIdInclude},
            Field{"objectIdExclude", &T::m_objectIdExclude},
            Field{"openPandoras", &T::m_openPandoras},
            Field{"wholeUnit", &T::m_wholeUnit},
            Field{"perZone", &T::m_perZone},
            Field{"perFreeTiles", &T::m_perFreeTiles},
            Field{"compact", &T::m_compact},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRngZoneTown> {
    using T = Zarovia::ZRRngZoneTown;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The town is nested under its own key, and the remaining keys say how to place it.
        // excludeFactionZones is a key of the zone as well, with its own member there.
        return std::tuple{
            Field{"town", &T::m_town},
            Field{"playerControlled", &T::m_playerControlled},
            Field{"useZoneFaction", &T::m_useZoneFaction},
            Field{"tilesToTarget", &T::m_tilesToTarget},
            Field{"closeToConnection", &T::m_closeToConnection},
            Field{"excludeFactionZones", &T::m_excludeFactionZones},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRngZone> {
    using T = Zarovia::ZRRngZone;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Center and relative size are each stored as an average with a dispersion, and the zone
        // guard as a percent with a dispersion, so changing one half leaves the other as it was.
        // The three faction keys are independent too: a zone can take its main town, rewards and
        // dwellings from different factions.
        return std::tuple{
            Field{"player", &T::m_player},
            Field{"mainTownFaction", &T::m_mainTownFaction},
            Field{"rewardsFaction", &T::m_rewardsFaction},
            Field{"dwellingFaction", &T::m_dwellingFaction},
            Field{"terrain", &T::m_terrain},
            Field{"allowedTerrains", &T::m_allowedTerrains},
            Field{"towns", &T::m_towns},
            Field{"centerAvg", &T::m_centerAvg},
            Field{"centerDispersion", &T::m_centerDispersion},
            Field{"relativeSizeAvg", &T::m_relativeSizeAvg},
            Field{"relativeSizeDispersion", &T::m_relativeSizeDispersion},
            Field{"zoneGuardPercent", &T::m_zoneGuardPercent},
            Field{"zoneGuardDispersion", &T::m_zoneGuardDispersion},
            Field{"maxHeat", &T::m_maxHeat},
            Field{"maxRoadLevel", &T::m_maxRoadLevel},
            Field{"excludeFactionZones", &T::m_excludeFactionZones},
            Field{"scoreTargets", &T::m_scoreTargets},
            Field{"generators", &T::m_generators},
            Field{"guardThreshold", &T::m_guardThreshold},
            Field{"guardMinToGroup", &T::m_guardMinToGroup},
            Field{"guardGroupLimit", &T::m_guardGroupLimit},
            Field{"guardMinStrength", &T::m_guardMinStrength},
            Field{"segmentAreaSize", &T::m_segmentAreaSize},
            Field{"isNormal", &T::m_isNormal},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRngConnectionPath> {
    using T = Zarovia::ZRRngConnectionPath;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Settings of one path, not of the connection: two zones joined by several paths can have
        // a different road, guard and radius on each.
        return std::tuple{
            Field{"road", &T::m_road},
            Field{"mirrorGuard", &T::m_mirrorGuard},
            Field{"guard", &T::m_guard},
            Field{"radius", &T::m_radius},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRngConnection> {
    using T = Zarovia::ZRRngConnection;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The end points are stored once, and the paths between them share them.
        return std::tuple{Field{"from", &T::m_from}, Field{"to", &T::m_to}, Field{"paths", &T::m_paths}};
    }
};

// The user settings are not a key of the template: only the user-settings document fills them.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRngTemplate> {
    using T = Zarovia::ZRRngTemplate;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The root of the template document. A member added to ZRRngTemplate without an entry here
        // is not taken from the file, which is how the user settings stay out of it.
        return std::tuple{
            Field{"zones", &T::m_zones},
            Field{"connections", &T::m_connections},
            Field{"roughTilePercentage", &T::m_roughTilePercentage},
            Field{"rotationDegreeDispersion", &T::m_rotationDegreeDispersion},
            Field{"allowFlip", &T::m_allowFlip},
            Field{"stdSkillsWarrior", &T::m_stdSkillsWarrior},
            Field{"stdSkillsMage", &T::m_stdSkillsMage},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRngUserPlayerSettings> {
    using T = Zarovia::ZRRngUserPlayerSettings;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Each hero has a pair of entries, startingHero with startingHeroGen and extraHero with
        // extraHeroGen, kept apart so that both can be stored at the same time.
        return std::tuple{
            Field{"faction", &T::m_faction},
            Field{"startingHero", &T::m_startingHero},
            Field{"extraHero", &T::m_extraHero},
            Field{"startingHeroGen", &T::m_startingHeroGen},
            Field{"extraHeroGen", &T::m_extraHeroGen},
            Field{"team", &T::m_team},
            Field{"enabled", &T::m_enabled},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRngUserSettings::Difficulty> {
    using T = Zarovia::ZRRngUserSettings::Difficulty;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Three ranges, each as a min and a max entry. The table does not compare the two ends, so
        // code that edits them has to keep min at or below max.
        return std::tuple{
            Field{"minGuardsPercent", &T::m_minGuardsPercent},
            Field{"maxGuardsPercent", &T::m_maxGuardsPercent},
            Field{"minArmyPercent", &T::m_minArmyPercent},
            Field{"maxArmyPercent", &T::m_maxArmyPercent},
            Field{"minGoldPercent", &T::m_minGoldPercent},
            Field{"maxGoldPercent", &T::m_maxGoldPercent},
        };
    }
};

// Keys in their read order, which is not the member order.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRRngUserSettings> {
    using T = Zarovia::ZRRngUserSettings;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Here "difficulty" and "difficultyScale" are two keys with separate members, the first
        // being a nested value. Keep new entries in read order, which a look at the struct's
        // declaration does not give.
        return std::tuple{
            Field{"players", &T::m_players},
            Field{"difficulty", &T::m_difficulty},
            Field{"difficultyScale", &T::m_difficultyScale},
            Field{"defaultRoad", &T::m_defaultRoad},
            Field{"innerRoad", &T::m_innerRoad},
            Field{"borderRoad", &T::m_borderRoad},
            Field{"mapSize", &T::m_mapSize},
            Field{"hasUnderground", &T::m_hasUnderground},
        };
    }
};
