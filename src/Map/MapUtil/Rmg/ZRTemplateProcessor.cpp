/*
 * Drives generation of a map from its template. The constructor gathers the faction, hero and unit
 * pools; run() then sets up tiles, players and zones in that order, because zones take factions
 * from players, and executes the stages in enum order. The stages share the zone records, the tile
 * container and the guard list, and get them through a StageContext or the members. Terrain is
 * written to the tile map at the end, even after an early stop. Random draws come from the one
 * generator, so adding or reordering a draw shifts those after it.
 */
#include "Rmg/ZRTemplateProcessor.hpp"

#include "Model/ZRMap.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"
#include "Reflection/EnumNames.hpp"
#include "Rmg/BorderRoads.hpp"
#include "Rmg/CellSegmentation.hpp"
#include "Rmg/HeatMap.hpp"
#include "Rmg/RoadPlacement.hpp"

#include "IRandomGenerator.hpp"
#include "Profiler.hpp"
#include "ScopeTimer.hpp"

#include <algorithm>
#include <ostream>
#include <stdexcept>

// Ties stage names to values for both directions of conversion. A new stage needs an entry here
// before its name can be given as stopAfter or showDebug, and the specialization must stand before
// the first conversion that uses it.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRTemplateProcessor::Stage> {
    using E                       = Zarovia::ZRTemplateProcessor::Stage;
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"Invalid", E::Invalid},
            {"ZoneCenterPlacement", E::ZoneCenterPlacement},
            {"ZoneTilesInitial", E::ZoneTilesInitial},
            {"BorderRoads", E::BorderRoads},
            {"TownsPlacement", E::TownsPlacement},
            {"CellSegmentation", E::CellSegmentation},
            {"RoadsPlacement", E::RoadsPlacement},
            {"SegmentationRefinement", E::SegmentationRefinement},
            {"HeatMap", E::HeatMap},
            {"Rewards", E::Rewards},
            {"CorrectObjectTerrains", E::CorrectObjectTerrains},
            {"Obstacles", E::Obstacles},
            {"Guards", E::Guards},
            {"PlayerInfo", E::PlayerInfo},
        });
};

namespace Zarovia {

namespace {

using Stage = ZRTemplateProcessor::Stage;

const std::string s_loopIndent = "      ";

// An entry in the map's own list decides in both directions: false there enables a hero that is
// off by default. Without an entry, a water hero is disabled on a map that is not a water map,
// whatever its default.
bool isHeroDisabled(const ZRMap& map, Core::LibraryHeroConstPtr hero)
{
    auto it = map.m_disabledHeroes.m_data.find(hero);
    if (it != map.m_disabledHeroes.m_data.end())
        return it->second;
    return (hero->isWaterContent && !map.m_isWaterMap) || !hero->isEnabledByDefault;
}

// Entry genSmall(size - 1) of a faction list.
Core::LibraryFactionConstPtr drawFaction(
    const std::vector<Core::LibraryFactionConstPtr>& factions, Core::IRandomGenerator* rng, const std::string& forWhom)
{
    if (factions.empty())
        throw std::runtime_error("No playable faction to choose for " + forWhom);
    // The bound is the last index, 4 for five factions, and is passed as uint8_t, so the list may
    // hold at most 256 entries.
    return factions[rng->genSmall(static_cast<uint8_t>(factions.size() - 1))];
}

// The faction becomes the zone's town faction and fills the unset rewards and dwelling factions;
// the terrain comes from the template zone, else is drawn from its allowed terrains, else comes
// from the faction.
void applyZoneFaction(TileZone& zone, Core::LibraryFactionConstPtr faction, Core::IRandomGenerator* rng)
{
    zone.m_mainTownFaction = faction;
    if (!zone.m_rewardsFaction)
        zone.m_rewardsFaction = faction;
    if (!zone.m_dwellingFaction)
        zone.m_dwellingFaction = faction;

    Core::LibraryTerrainConstPtr terrain = zone.m_rngZone.m_terrain;
    const auto&                  allowed = zone.m_rngZone.m_allowedTerrains;
    // The generator is used only when the template zone names no terrain but lists allowed ones,
    // so the number of draws depends on the template. Three allowed terrains ask for gen(2).
    if (!terrain && !allowed.empty())
        terrain = allowed[size_t(rng->gen(uint64_t(allowed.size() - 1)))];
    if (!terrain && faction)
        terrain = faction->nativeTerrain;
    // Applies wherever the terrain came from, including one the template zone named itself.
    if (terrain && terrain->nonUnderground)
        terrain = terrain->nonUnderground;
    zone.m_terrain = terrain;
}

// The bound covers both sides of the average: with average 10 and dispersion 3, gen gets 6, a draw
// of 0 gives 7 and a draw of 6 gives 13. Dispersion must be zero or more because the bound is cast
// to unsigned. Zero returns without using the generator.
int64_t drawAround(Core::IRandomGenerator* rng, int64_t average, int64_t dispersion)
{
    if (dispersion == 0)
        return average;
    return average + static_cast<int64_t>(rng->gen(static_cast<uint64_t>(2 * dispersion))) - dispersion;
}

// Puts indent after every line break but a final one.
std::string indentReport(const std::string& report, const std::string& indent)
{
    // The first line gets no indent, as the caller writes it, and a final break gets none, so the
    // next log line starts at its own column.
    std::string result;
    result.reserve(report.size());
    for (size_t i = 0; i < report.size(); ++i) {
        result += report[i];
        if (report[i] == '\n' && i + 1 < report.size())
            result += indent;
    }
    return result;
}

// The objects whose defs the terrain pass picks from their records; the document may hold some
// before generation, read without a record.
void requireObjectRecords(const ZRMap::Objects& objects)
{
    // The caller passes the record test because the pointer is m_id in some object types and
    // m_visitableId in others. Objects are counted from 1 in the message.
    auto check = [](const auto& list, const char* kind, const char* key, auto hasRecord) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (!hasRecord(list[i]))
                throw std::runtime_error("Template map object " + std::to_string(i + 1) + " of \"" + kind + "\" at "
                    + list[i].m_pos.toPrintableString() + " has no \"" + key + "\": the generator needs its record");
        }
    };
    check(objects.m_banks, "banks", "id", [](const ZRBank& object) { return object.m_id != nullptr; });
    check(objects.m_dwellings, "dwellings", "id", [](const ZRDwelling& object) { return object.m_id != nullptr; });
    check(objects.m_visitables, "visitables", "visitableId",
        [](const ZRVisitable& object) { return object.m_visitableId != nullptr; });
    check(objects.m_mines, "mines", "id", [](const ZRMine& object) { return object.m_id != nullptr; });
    check(objects.m_shrines, "shrines", "visitableId", [](const ZRShrine& object) { return object.m_visitableId != nullptr; });
}

}

// Null sorts before every player and is equal to itself, as a strict ordering requires. Comparing
// ids rather than addresses keeps the order the same from one process to the next.
bool ZRTemplateProcessor::PlayerById::operator()(Core::LibraryPlayerConstPtr a, Core::LibraryPlayerConstPtr b) const
{
    if (!a || !b)
        return !a && b;
    return a->id < b->id;
}

// Stage names are converted in the initialiser list, so an unknown one throws before any work is
// done. An empty stopAfter becomes Stage::Invalid, which the stage loop never reaches, so
// generation then runs to the end.
ZRTemplateProcessor::ZRTemplateProcessor(ZRMap& map, Core::IRandomGenerator* rng, std::ostream& logOutput,
    const std::string& stopAfter, const std::string& showDebug, const std::string& tileFilter, int32_t stopAfterHeat,
    bool extraLogs)
    : m_map(map)
    , m_database(map.m_database)
    , m_rng(rng)
    , m_logOutput(logOutput)
    , m_stopAfter(stringToStage(stopAfter))
    , m_showDebug(stringToStage(showDebug))
    , m_tileFilter(tileFilter)
    , m_stopAfterHeat(stopAfterHeat)
    , m_extraLogs(extraLogs)
{
    if (!m_database)
        throw std::runtime_error("The map has no game database to generate with");
    requireObjectRecords(m_map.m_objects);

    using Alignment = Core::LibraryFaction::Alignment;
    // Special factions enter no pool, independent ones only the non-special list, and the rest
    // also the playable list. Only heroes of playable factions reach the hero pool.
    for (Core::LibraryFactionConstPtr faction : m_database->factions()->records()) {
        if (faction->alignment == Alignment::Special)
            continue;
        m_nonSpecialFactions.push_back(faction);
        if (faction->alignment == Alignment::Independent)
            continue;
        m_playableFactions.push_back(faction);
        for (Core::LibraryHeroConstPtr hero : faction->heroes) {
            if (!isHeroDisabled(m_map, hero))
                m_heroPool.insert(hero);
        }
    }
    // Units without a faction are left out along with those of special factions.
    for (Core::LibraryUnitConstPtr unit : m_database->units()->records()) {
        if (unit->factionId && unit->factionId->alignment != Alignment::Special)
            m_nonSpecialUnits.push_back(unit);
    }
}

// First collects the playable players that zones name, then returns the enabled players of the
// user settings who are not among them. The caller only logs the result; it does not stop
// generation.
std::vector<Core::LibraryPlayerConstPtr> ZRTemplateProcessor::playersWithoutZone(const ZRRngTemplate& rngTemplate)
{
    Core::RecordSet<Core::LibraryPlayer> withZone;
    for (const auto& [zoneId, zone] : rngTemplate.m_zones) {
        if (zone.m_player && zone.m_player->isPlayable)
            withZone.insert(zone.m_player);
    }
    std::vector<Core::LibraryPlayerConstPtr> leftOut;
    for (const auto& [player, settings] : rngTemplate.m_userSettings.m_players) {
        if (player && settings.m_enabled && !withZone.contains(player))
            leftOut.push_back(player);
    }
    return leftOut;
}

void ZRTemplateProcessor::run()
{
    m_indent = "        ";

    // A reference into the map, so the settings entries added below for unknown players stay in
    // the map's template after the run.
    ZRRngTemplate& rngTemplate = m_map.m_rngTemplate;
    if (rngTemplate.m_zones.size() < 2)
        throw std::runtime_error("need at least two zones");

    ZRTileMap& tileMap = m_map.m_tileMap;
    m_logOutput << s_loopIndent << "Start generating map (seed=" << m_map.m_seed << ") " << tileMap.m_width << "x"
                << tileMap.m_height << " " << (tileMap.m_depth == 2 ? "+U" : "no U") << "\n";

    // The template may have been rescaled since its tiles were read.
    tileMap.updateSize();
    if (tileMap.m_width < 1 || tileMap.m_height < 1 || tileMap.m_depth < 1)
        throw std::runtime_error("Map of " + std::to_string(tileMap.m_width) + "x" + std::to_string(tileMap.m_height) + "x"
            + std::to_string(tileMap.m_depth) + " tiles has no room for zones");
    m_tileContainer.init(tileMap.m_width, tileMap.m_height, tileMap.m_depth);

    auto& userPlayers = rngTemplate.m_userSettings.m_players;
    // A player who owns several zones still gets one entry, because try_emplace leaves an existing
    // one alone.
    for (const auto& [zoneId, zone] : rngTemplate.m_zones) {
        if (!zone.m_player || !zone.m_player->isPlayable)
            continue;
        // A player the user settings do not know gets a disabled entry.
        if (userPlayers[zone.m_player].m_enabled)
            m_players.try_emplace(zone.m_player);
    }
    for (auto& [player, info] : m_players) {
        const ZRRngUserPlayerSettings& settings = userPlayers[player];
        info.faction                            = settings.m_faction;
        info.startingHero                       = settings.m_startingHero;
        info.extraHero                          = settings.m_extraHero;
        info.startingHeroGen                    = settings.m_startingHeroGen;
        info.extraHeroGen                       = settings.m_extraHeroGen;
        info.team                               = settings.m_team;
        m_logOutput << s_loopIndent << "add player: " << player->id << "\n";
    }
    if (const auto leftOut = playersWithoutZone(rngTemplate); !leftOut.empty()) {
        m_logOutput << s_loopIndent << "Players left out, the template has no zone for them:";
        for (size_t i = 0; i < leftOut.size(); ++i)
            m_logOutput << (i == 0 ? " " : ", ") << leftOut[i]->id;
        m_logOutput << "\n";
    }

    // Turns a generation mode into a hero. A fixed hero is taken out of m_heroPool so that later
    // draws from the pool cannot give it out again; a random one is drawn from any faction or from
    // the player's own.
    auto chooseHero = [this](Core::LibraryHeroConstPtr given, ZRRngUserSettings::HeroGeneration mode,
                          Core::LibraryFactionConstPtr faction) -> Core::LibraryHeroConstPtr {
        using Gen = ZRRngUserSettings::HeroGeneration;
        switch (mode) {
            case Gen::None: return nullptr;
            case Gen::FixedAny:
            case Gen::FixedStarting: m_heroPool.erase(given); return given;
            case Gen::RandomAnyFaction: return getRandomHero(nullptr);
            case Gen::RandomStartingFaction: return getRandomHero(faction);
        }
        return nullptr;
    };
    // The faction is settled first because RandomStartingFaction needs it, and the starting hero
    // comes before the extra one, so a fixed starting hero has left the pool by the time the extra
    // hero is drawn.
    for (auto& [player, info] : m_players) {
        if (!info.faction)
            info.faction = drawFaction(m_playableFactions, m_rng, "player '" + player->id + "'");
        info.startingHero = chooseHero(info.startingHero, info.startingHeroGen, info.faction);
        info.extraHero    = chooseHero(info.extraHero, info.extraHeroGen, info.faction);
    }

    Core::LibraryPlayerConstPtr nonePlayer = m_database->players()->find("None");

    // Zones are stored in the order of the template's zone map, and m_index is the position in
    // that order.
    m_tileZones.resize(rngTemplate.m_zones.size());
    int index = 0;
    for (const auto& [zoneId, rngZone] : rngTemplate.m_zones) {
        TileZone& zone = m_tileZones[size_t(index)];
        // A zone whose player is absent, not playable or disabled goes to the None player.
        zone.m_player  = m_players.contains(rngZone.m_player) ? rngZone.m_player : nonePlayer;

        zone.m_mainTownFaction = rngZone.m_mainTownFaction;
        zone.m_rewardsFaction  = rngZone.m_rewardsFaction;
        zone.m_dwellingFaction = rngZone.m_dwellingFaction;
        zone.m_rngZone         = rngZone;

        // Zones with an exclusion list wait for the second loop, when each zone without one
        // already has its faction. Here the template's faction comes first, then that of the
        // zone's player, then a draw.
        if (rngZone.m_excludeFactionZones.empty()) {
            Core::LibraryFactionConstPtr faction = rngZone.m_mainTownFaction;
            if (!faction) {
                auto it = m_players.find(zone.m_player);
                faction =
                    it != m_players.end() ? it->second.faction : drawFaction(m_playableFactions, m_rng, "zone '" + zoneId + "'");
            }
            applyZoneFaction(zone, faction, m_rng);
        }

        zone.m_id            = zoneId;
        zone.m_index         = index;
        zone.m_rng           = m_rng;
        zone.m_tileContainer = &m_tileContainer;

        // x is drawn before y, and the point may fall outside the map; the start tile is then the
        // closest existing one. The level is not drawn: centre level 1 on a map of depth 1 is
        // clamped to 0.
        const int64_t x = drawAround(m_rng, rngZone.m_centerAvg.m_x, rngZone.m_centerDispersion.m_x);
        const int64_t y = drawAround(m_rng, rngZone.m_centerAvg.m_y, rngZone.m_centerDispersion.m_y);
        // The zone starts on the level its centre names, clamped to the map's levels.
        const int32_t z  = std::clamp(rngZone.m_centerAvg.m_z, 0, std::max(m_tileContainer.m_depth - 1, 0));
        zone.m_startTile = m_tileContainer.m_all.findClosestPoint(ZRPos(int32_t(x), int32_t(y), z));

        // The dispersion can push the area to zero or below: average 5 with dispersion 5 and a
        // draw of 0 gives 0, which stops generation.
        zone.m_relativeArea = drawAround(m_rng, rngZone.m_relativeSizeAvg, rngZone.m_relativeSizeDispersion);
        if (zone.m_relativeArea < 1)
            throw std::runtime_error("Zone: " + zoneId + " has nonpositive relative size");
        ++index;
    }

    const ZRRngUserSettings& userSettings = rngTemplate.m_userSettings;
    for (TileZone& zone : m_tileZones) {
        if (!zone.m_rngZone.m_excludeFactionZones.empty()) {
            // A null answer means no faction could be chosen under the exclusions, and the zone
            // falls back to its player's faction or a free draw.
            Core::LibraryFactionConstPtr faction = getRandomPlayableFaction(zone.m_rngZone.m_excludeFactionZones);
            if (!faction) {
                auto it = m_players.find(zone.m_player);
                faction = it != m_players.end() ? it->second.faction
                                                : drawFaction(m_playableFactions, m_rng, "zone '" + zone.m_id + "'");
            }
            applyZoneFaction(zone, faction, m_rng);
        }

        using Road                      = ZRRngConnectionPath::Road;
        // The zone's limit caps the user's road choice by the order of the RoadType values. Exits
        // share the type of Towns, while Hidden and NoRoad map to RoadType::None.
        const RoadType maxLevel         = zone.m_rngZone.m_maxRoadLevel;
        auto&          levels           = zone.m_roadLevelTypes;
        levels[int(Road::Towns)]        = std::min(maxLevel, userSettings.m_defaultRoad);
        levels[int(Road::Exits)]        = levels[int(Road::Towns)];
        levels[int(Road::InnerPoints)]  = std::min(maxLevel, userSettings.m_innerRoad);
        levels[int(Road::BorderPoints)] = std::min(maxLevel, userSettings.m_borderRoad);
        levels[int(Road::Hidden)]       = RoadType::None;
        levels[int(Road::NoRoad)]       = RoadType::None;
    }

    {
        // The switcher makes this profiler the default one for the block, so measurements taken
        // inside the stages land here.
        Kestrum::ProfilerContext                profiler;
        Kestrum::ProfilerDefaultContextSwitcher switcher(profiler);
        // Relies on the enum values being consecutive and declared in running order; a stage
        // inserted in the enum runs at that place.
        for (int stage = int(Stage::ZoneCenterPlacement); stage <= int(Stage::PlayerInfo); ++stage) {
            m_stage = Stage(stage);
            Kestrum::ScopeTimer timer;
            const std::string   name = stageToString(m_stage);
            m_logOutput << s_loopIndent << "Start stage: " << name << "\n";

            runCurrentStage();

            const std::string report = profiler.printToStr();
            // Cleared after each stage so that the next report covers one stage only.
            profiler.clearAll();
            if (!report.empty())
                m_logOutput << s_loopIndent << "Profiler data:\n" << m_indent << indentReport(report, m_indent);
            m_logOutput << s_loopIndent << "End stage: " << name << " (" << timer.elapsedUS() << " us.)\n";

            // Tested after the stage has run, so the named stage is still carried out. The break
            // leaves only the loop, and the terrain and debug steps below still happen, which
            // gives a partial map that can be looked at.
            if (m_stopAfter == m_stage) {
                m_logOutput << s_loopIndent << "stopping further generation, as 'stopAfter' was provided.\n";
                break;
            }
        }

        placeTerrainZones();
        placeDebugInfo();
    }
}

std::string ZRTemplateProcessor::stageToString(Stage stage)
{
    return std::string(Kestrum::Reflection::enumToName(stage));
}

// An empty name means that no stage was given and is no error. The literal name Invalid throws
// just like an unknown one, since both end as Stage::Invalid.
ZRTemplateProcessor::Stage stringToStage(const std::string& name)
{
    if (name.empty())
        return Stage::Invalid;
    const Stage stage = Kestrum::Reflection::enumFromName<Stage>(name);
    if (stage == Stage::Invalid)
        throw std::runtime_error("Invalid stage name provided:" + name);
    return stage;
}

// Picks the method from m_stage, which run() sets just before the call. The switch has no default,
// so a compiler can warn when a new enum value lacks a case.
void ZRTemplateProcessor::runCurrentStage()
{
    switch (m_stage) {
        case Stage::Invalid: throw std::runtime_error("Invalid stage, that shouldn't happen");
        case Stage::ZoneCenterPlacement: runZoneCenterPlacement(); break;
        case Stage::ZoneTilesInitial: runZoneTilesInitial(); break;
        case Stage::BorderRoads: runBorderRoads(); break;
        case Stage::TownsPlacement: runTownsPlacement(); break;
        case Stage::CellSegmentation: runCellSegmentation(); break;
        case Stage::RoadsPlacement: runRoadsPlacement(); break;
        case Stage::SegmentationRefinement: runSegmentationRefinement(); break;
        case Stage::HeatMap: runHeatMap(); break;
        case Stage::Rewards: runRewards(); break;
        case Stage::CorrectObjectTerrains: runCorrectObjectTerrains(); break;
        case Stage::Obstacles: runObstacles(); break;
        case Stage::Guards: runGuards(); break;
        case Stage::PlayerInfo: runPlayerInfo(); break;
    }
}

// Passes all zones in one call, so the tile filter is not applied here, unlike in the per-zone
// stages below. The guards it returns are moved to the end of m_guards, after those already there.
void ZRTemplateProcessor::runBorderRoads()
{
    std::vector<Guard> guards = placeBorderRoads(makeStageContext(), m_tileZones);
    m_guards.insert(m_guards.end(), std::make_move_iterator(guards.begin()), std::make_move_iterator(guards.end()));
}

void ZRTemplateProcessor::runCellSegmentation()
{
    const StageContext context = makeStageContext();
    for (TileZone& zone : m_tileZones) {
        if (!isFilteredOut(zone))
            makeSegments(context, zone);
    }
}

// After placeRoads the zone's roads are copied to the tile map. m_roads uses the RoadType value as
// its level, so the group key casts straight back; a group left empty writes nothing. Tiles of
// filtered zones keep the road type they had.
void ZRTemplateProcessor::runRoadsPlacement()
{
    const StageContext context = makeStageContext();
    ZRTileMap&         tileMap = m_map.m_tileMap;
    for (TileZone& zone : m_tileZones) {
        if (isFilteredOut(zone))
            continue;
        placeRoads(context, zone);
        for (const auto& [level, tiles] : zone.m_roads.m_byLevel) {
            for (MapTile* tile : tiles)
                tileMap.get(tile->m_pos).m_roadType = static_cast<RoadType>(level);
        }
    }
}

void ZRTemplateProcessor::runSegmentationRefinement()
{
    const StageContext context = makeStageContext();
    for (TileZone& zone : m_tileZones) {
        if (!isFilteredOut(zone))
            refineSegments(context, zone);
    }
}

void ZRTemplateProcessor::runHeatMap()
{
    const StageContext context = makeStageContext();
    for (TileZone& zone : m_tileZones) {
        if (!isFilteredOut(zone))
            makeHeatMap(context, zone);
    }
}

// Paints each zone's inner area with its terrain and then derives the tile views. The flag makes a
// repeated call do nothing; a second pass would use the generator again in makeRngView.
void ZRTemplateProcessor::placeTerrainZones()
{
    if (m_terrainZonesPlaced)
        return;
    m_terrainZonesPlaced = true;

    ZRTileMap& tileMap = m_map.m_tileMap;
    // Ignores the tile filter, so zones skipped by the filtered stages still get their terrain.
    // All zones are painted before the view steps, which work on the whole tile map.
    for (const TileZone& zone : m_tileZones) {
        for (MapTile* tile : zone.m_area.m_innerArea)
            tileMap.get(tile->m_pos).m_terrain = zone.m_terrain;
    }
    tileMap.determineViewRotation(m_database);
    tileMap.makeRecommendedRotation();
    tileMap.makeRngView(m_rng, m_map.m_rngTemplate.m_roughTilePercentage);
}

// An empty filter lets every zone through; otherwise the id must match in full, so filter "1"
// skips zone "10".
bool ZRTemplateProcessor::isFilteredOut(const TileZone& zone) const
{
    return !m_tileFilter.empty() && zone.m_id != m_tileFilter;
}

// The context points at the processor's own members and the caller's log, so it must not outlive
// them. The indent and the logging flag are copied, and a later change to them does not reach a
// context already made.
StageContext ZRTemplateProcessor::makeStageContext()
{
    StageContext context;
    context.m_map           = &m_map;
    context.m_tileContainer = &m_tileContainer;
    context.m_rng           = m_rng;
    context.m_log           = &m_logOutput;
    context.m_extraLogging  = m_extraLogs;
    context.m_indent        = m_indent;
    return context;
}

}
