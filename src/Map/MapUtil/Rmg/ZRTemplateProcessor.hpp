#pragma once

#include "ZRMapUtilExport.hpp"

#include "Rmg/MapTile.hpp"
#include "Rmg/TileZone.hpp"

#include "Values/RecordIdOrder.hpp"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Zarovia {
namespace Core {
class IGameDatabase;
class IRandomGenerator;
}
struct ZRMap;

// The random map generator: turns the template held by a map into a complete map.
class ZRMAPUTIL_EXPORT ZRTemplateProcessor {
public:
    enum class Stage : int32_t
    {
        Invalid,
        ZoneCenterPlacement,
        ZoneTilesInitial,
        BorderRoads,
        TownsPlacement,
        CellSegmentation,
        RoadsPlacement,
        SegmentationRefinement,
        HeatMap,
        Rewards,
        CorrectObjectTerrains,
        Obstacles,
        Guards,
        PlayerInfo,
    };

    using Guard = GuardRequest;

    struct PlayerInfo {
        Core::LibraryFactionConstPtr      faction         = nullptr;
        bool                              hasMainTown     = false;
        int64_t                           mainTownIndex   = 0;
        int32_t                           team            = -1;
        Core::LibraryHeroConstPtr         startingHero    = nullptr;
        Core::LibraryHeroConstPtr         extraHero       = nullptr;
        ZRRngUserSettings::HeroGeneration startingHeroGen = ZRRngUserSettings::HeroGeneration::RandomStartingFaction;
        ZRRngUserSettings::HeroGeneration extraHeroGen    = ZRRngUserSettings::HeroGeneration::None;
    };

    // Orders players by their id text, never by address.
    struct PlayerById {
        bool operator()(Core::LibraryPlayerConstPtr a, Core::LibraryPlayerConstPtr b) const;
    };

    ZRTemplateProcessor(ZRMap& map, Core::IRandomGenerator* rng, std::ostream& logOutput, const std::string& stopAfter,
        const std::string& showDebug, const std::string& tileFilter, int32_t stopAfterHeat, bool extraLogs);

    // Generates the map; throws on failure, leaving the map as far as it got.
    void run();

    // "" for a value outside the table.
    static std::string stageToString(Stage stage);

    // The players that the user settings enable and that have no zone of their own in the
    // template, in id order: the generated map has no place for them.
    static std::vector<Core::LibraryPlayerConstPtr> playersWithoutZone(const ZRRngTemplate& rngTemplate);

private:
    void runCurrentStage();

    void runZoneCenterPlacement();
    void runZoneTilesInitial();
    void runBorderRoads();
    void runTownsPlacement();
    void runCellSegmentation();
    void runRoadsPlacement();
    void runSegmentationRefinement();
    void runHeatMap();
    void runRewards();
    void runCorrectObjectTerrains();
    void runObstacles();
    void runGuards();
    void runPlayerInfo();

    void placeTerrainZones();
    void placeDebugInfo();

    bool isFilteredOut(const TileZone& zone) const;

    Core::RecordSet<Core::LibraryFaction> getExcludedFactions(const std::set<std::string>& zoneIds) const;
    Core::LibraryFactionConstPtr          getRandomPlayableFaction(const std::set<std::string>& zoneIds);
    Core::LibraryFactionConstPtr          getRandomFaction(bool nonSpecial);
    Core::LibraryHeroConstPtr             getRandomHero(Core::LibraryFactionConstPtr faction);
    int32_t                               getPossibleCount(Core::LibraryUnitConstPtr unit, int64_t total) const;

    StageContext makeStageContext();

private:
    ZRMap&                     m_map;
    const Core::IGameDatabase* m_database = nullptr;
    Core::IRandomGenerator*    m_rng      = nullptr;
    std::ostream&              m_logOutput;
    Stage                      m_stopAfter = Stage::Invalid;
    Stage                      m_showDebug = Stage::Invalid;
    std::string                m_tileFilter;
    int32_t                    m_stopAfterHeat = 0;
    bool                       m_extraLogs     = false;

    MapTileContainer      m_tileContainer;
    std::vector<TileZone> m_tileZones;

    Stage       m_stage              = Stage::Invalid;
    bool        m_terrainZonesPlaced = false;
    std::string m_indent;

    std::vector<Core::LibraryFactionConstPtr> m_playableFactions;
    std::vector<Core::LibraryFactionConstPtr> m_nonSpecialFactions;
    std::vector<Core::LibraryUnitConstPtr>    m_nonSpecialUnits;

    std::vector<Guard> m_guards;
    int64_t            m_guardPercent = 100;

    std::map<Core::LibraryPlayerConstPtr, PlayerInfo, PlayerById> m_players;
    Core::RecordSet<Core::LibraryHero>                            m_heroPool;

    friend struct ZRTemplateProcessorPeer; // tests
};

// "" gives Invalid; any name but the thirteen stage names throws "Invalid stage name provided:<name>".
ZRMAPUTIL_EXPORT ZRTemplateProcessor::Stage stringToStage(const std::string& name);

}
