/*
 * Gives tests references to the processor's internal state and lets them run one stage alone. A
 * test usually calls initZones, adjusts zones, tiles or guards through the accessors, and then
 * calls runStage or placeDebugInfo. Most accessors return references, so what a test writes is
 * what the stage reads.
 */
#pragma once

#include "Rmg/ZRTemplateProcessor.hpp"

namespace Zarovia {

// Test access to the processor's working state and private stages.
struct ZRTemplateProcessorPeer {
    using Stage = ZRTemplateProcessor::Stage;

    // Tiles point to their zone by address, so growing this vector after tiles were assigned
    // leaves their m_zone dangling.
    static std::vector<TileZone>&                   zones(ZRTemplateProcessor& p) { return p.m_tileZones; }
    static MapTileContainer&                        tiles(ZRTemplateProcessor& p) { return p.m_tileContainer; }
    static auto&                                    players(ZRTemplateProcessor& p) { return p.m_players; }
    static auto&                                    heroPool(ZRTemplateProcessor& p) { return p.m_heroPool; }
    static auto&                                    playableFactions(ZRTemplateProcessor& p) { return p.m_playableFactions; }
    static auto&                                    nonSpecialFactions(ZRTemplateProcessor& p) { return p.m_nonSpecialFactions; }
    static auto&                                    nonSpecialUnits(ZRTemplateProcessor& p) { return p.m_nonSpecialUnits; }
    static std::vector<ZRTemplateProcessor::Guard>& guards(ZRTemplateProcessor& p) { return p.m_guards; }
    static int64_t&                                 guardPercent(ZRTemplateProcessor& p) { return p.m_guardPercent; }
    static Stage                                    stopAfter(const ZRTemplateProcessor& p) { return p.m_stopAfter; }
    static Stage&                                   showDebug(ZRTemplateProcessor& p) { return p.m_showDebug; }
    static bool         terrainZonesPlaced(const ZRTemplateProcessor& p) { return p.m_terrainZonesPlaced; }
    static std::string& indent(ZRTemplateProcessor& p) { return p.m_indent; }

    // Sizes the tile graph and gives the processor one zone record per start position, as run does.
    static void initZones(ZRTemplateProcessor& p, int width, int height, const std::vector<ZRPos>& starts)
    {
        // Stages started without run need this set by hand; tests compare log lines with these
        // eight spaces in front.
        p.m_indent = "        ";
        p.m_tileContainer.init(width, height, 1);
        p.m_tileZones.resize(starts.size());
        for (size_t i = 0; i < starts.size(); ++i) {
            TileZone& zone       = p.m_tileZones[i];
            zone.m_index         = int(i);
            // Ids run "a", "b", "c" by index, which gives letters for up to 26 zones.
            zone.m_id            = std::string(1, char('a' + i));
            // Zones share the processor's generator, so a scripted test sees all draws in one
            // sequence.
            zone.m_rng           = p.m_rng;
            // This points into the processor itself, so the processor must stay where it is once
            // its zones are set up.
            zone.m_tileContainer = &p.m_tileContainer;
            zone.m_startTile     = p.m_tileContainer.find(starts[i]);
        }
    }
    static void runStage(ZRTemplateProcessor& p, Stage stage)
    {
        // runCurrentStage takes the stage from m_stage. No earlier stage is run, so the caller
        // must have prepared whatever this one reads.
        p.m_stage = stage;
        p.runCurrentStage();
    }
    static void placeDebugInfo(ZRTemplateProcessor& p) { p.placeDebugInfo(); }

    // The plain auto return type hands the test its own copy, unlike the auto& accessors above.
    static auto getExcludedFactions(const ZRTemplateProcessor& p, const std::set<std::string>& zoneIds)
    {
        return p.getExcludedFactions(zoneIds);
    }
    static auto getRandomPlayableFaction(ZRTemplateProcessor& p, const std::set<std::string>& zoneIds)
    {
        return p.getRandomPlayableFaction(zoneIds);
    }
    static auto getRandomFaction(ZRTemplateProcessor& p, bool nonSpecial) { return p.getRandomFaction(nonSpecial); }
    static auto getRandomHero(ZRTemplateProcessor& p, Core::LibraryFactionConstPtr faction) { return p.getRandomHero(faction); }
    static int32_t getPossibleCount(const ZRTemplateProcessor& p, Core::LibraryUnitConstPtr unit, int64_t total)
    {
        return p.getPossibleCount(unit, total);
    }
    static bool isFilteredOut(const ZRTemplateProcessor& p, const TileZone& zone) { return p.isFilteredOut(zone); }
};

}
