/*
 * Writes the outcome of generation into the map: an entry for each player with the heroes that
 * start at the main town, and marker tiles for the stage chosen for debugging. The player stage
 * reads m_players, where town placement has stored the index of each main town, so it must run
 * after that stage and the map's town list must keep its order in between. The debug part only
 * reads zones and guards and appends to the map's debug tiles, so it shows their state at the
 * moment it is called.
 */
#include "Rmg/ZRTemplateProcessor.hpp"

#include "Model/ZRMap.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"

#include <stdexcept>

namespace Zarovia {

namespace {

using Stage = ZRTemplateProcessor::Stage;

// The record must not be null; both calls are made only after testing it. The hero's own data is
// filled from the record, while position, owner and main flag come from the caller.
ZRHero makeStartingHero(Core::LibraryHeroConstPtr record, Core::LibraryPlayerConstPtr player, ZRPos pos, bool isMain)
{
    ZRHero hero;
    hero.m_pos    = pos;
    hero.m_player = player;
    hero.m_isMain = isMain;
    Core::resetToRecordStart(hero.m_data.m_army.hero, record);
    return hero;
}

ZRDebugTile debugTile(const MapTile* tile, int32_t brushColor, int32_t shape, int32_t shapeRadius)
{
    ZRDebugTile result;
    result.m_pos         = tile->m_pos;
    result.m_brushColor  = brushColor;
    result.m_shape       = shape;
    result.m_shapeRadius = shapeRadius;
    return result;
}

}

void ZRTemplateProcessor::runPlayerInfo()
{
    // m_players is ordered by player id, so heroes are appended in the same order on each run.
    for (const auto& [player, info] : m_players) {
        // Creates the map's entry for the player if it has none yet, else overwrites the fields
        // set here.
        ZRPlayer& entry                = m_map.m_players[player];
        entry.m_humanPossible          = true;
        entry.m_aiPossible             = true;
        entry.m_generateHeroAtMainTown = false;
        entry.m_startingFactions       = {info.faction};
        entry.m_team                   = info.team;

        // Without a main town there is no place to put heroes, so chosen heroes are left out as
        // well.
        if (!info.hasMainTown)
            continue;
        if (info.mainTownIndex < 0 || size_t(info.mainTownIndex) >= m_map.m_towns.size())
            throw std::out_of_range("invalid vector subscript");
        const ZRPos townPos = m_map.m_towns[size_t(info.mainTownIndex)].m_pos;

        if (info.startingHero) {
            // A town's position lies two tiles right of its entrance, as runTownsPlacement sets
            // it. A town entered at x 10 is stored at x 12, so subtracting 2 puts the hero on the
            // entrance tile.
            const ZRPos pos(townPos.m_x - 2, townPos.m_y, townPos.m_z);
            m_map.m_wanderingHeroes.push_back(makeStartingHero(info.startingHero, player, pos, true));
        }
        if (info.extraHero) {
            // One row further down is the road tile below the entrance, so the two heroes don't
            // share a tile.
            const ZRPos pos(townPos.m_x - 2, townPos.m_y + 1, townPos.m_z);
            m_map.m_wanderingHeroes.push_back(makeStartingHero(info.extraHero, player, pos, false));
        }
    }
}

// The zone record's members behind the debug sets:
//   tiles that must be covered by obstacles: m_needBeBlocked (also the towns' outer edges);
//   A1 m_townMids, A2 m_exitMids, A4 m_tentativeBlocked, A5 m_rewardsDebug, A6 m_borderEdge;
//   L1 m_heat (each tile's heat), L2 m_roadHeat.
void ZRTemplateProcessor::placeDebugInfo()
{
    if (m_showDebug == Stage::Invalid)
        return;

    std::vector<ZRDebugTile>& out  = m_map.m_debugTiles;
    const Stage               show = m_showDebug;

    // The adjust callback changes the finished marker before it is stored, so each set of tiles
    // can add pen, palette, alpha or text to the common fields.
    auto addTiles = [&out](const auto& tiles, int32_t brushColor, int32_t shape, int32_t shapeRadius, auto&& adjust) {
        for (const MapTile* tile : tiles) {
            ZRDebugTile debug = debugTile(tile, brushColor, shape, shapeRadius);
            adjust(debug);
            out.push_back(std::move(debug));
        }
    };
    auto keep = [](ZRDebugTile&) {};
    // 1 + (h mod 2), with the sign of h kept.
    auto levelShape = [](int level) { return 1 + level % 2; };
    // Colour is the level plus one, with the zone's maximum heat as palette: heat 3 gives colour 4
    // and shape 2, heat 4 gives colour 5 and shape 1.
    auto addLevels  = [&out, &levelShape](const TileLevelMap& levels, int32_t maxHeat, bool withPen) {
        for (MapTile* tile : levels.m_all) {
            const int   level    = levels.getLevel(tile);
            ZRDebugTile debug    = debugTile(tile, level + 1, levelShape(level), 2);
            debug.m_brushPalette = maxHeat;
            if (withPen)
                debug.m_penColor = -2;
            out.push_back(std::move(debug));
        }
    };

    bool firstZone = true;
    for (const TileZone& zone : m_tileZones) {
        const int32_t maxHeat = zone.m_rngZone.m_maxHeat;

        // The blocks below are not exclusive. RoadsPlacement, for example, gets road nodes and
        // roads from one block and the town and exit middles from another.
        if (show == Stage::ZoneTilesInitial) {
            if (zone.m_startTile)
                out.push_back(debugTile(zone.m_startTile, 1, 1, 4));
            if (zone.m_centroid)
                out.push_back(debugTile(zone.m_centroid, 150, 1, 4));
        }
        if (show == Stage::BorderRoads) {
            // Guards belong to the whole map and not to a zone, so they are added in the first
            // pass only; otherwise they would repeat for each zone.
            if (firstZone) {
                for (const Guard& guard : m_guards) {
                    if (guard.m_tile)
                        out.push_back(debugTile(guard.m_tile, 1, 1, 1));
                }
            }
            addTiles(zone.m_needBeBlocked, 0, 1, 3, [](ZRDebugTile& d) { d.m_penColor = 1; });
            addTiles(zone.m_tentativeBlocked, 0, 1, 3, [](ZRDebugTile& d) { d.m_penColor = 43; });
        }
        if (show == Stage::CellSegmentation) {
            for (const ZoneSegment& segment : zone.m_segments)
                addTiles(segment.m_region.m_innerEdge, 40, 1, 3, keep);
            addTiles(zone.m_needBeBlocked, 330, 1, 1, keep);
        }
        if (show == Stage::BorderRoads || show == Stage::CellSegmentation || show == Stage::RoadsPlacement) {
            for (const auto& [level, tiles] : zone.m_roadNodes.m_byLevel) {
                // Nodes at level -1 are told apart by their brush; the other levels share brush 0
                // and differ by pen colour, level plus one.
                if (level == -1) {
                    addTiles(tiles, 1, 2, 3, keep);
                } else {
                    addTiles(tiles, 0, 2, 3, [pen = level + 1](ZRDebugTile& d) {
                        d.m_penColor   = pen;
                        d.m_penPalette = 6;
                    });
                }
            }
            for (const auto& [level, tiles] : zone.m_roads.m_byLevel)
                addTiles(tiles, level + 1, 2, 1, [](ZRDebugTile& d) { d.m_brushPalette = 6; });
        }
        if (show == Stage::SegmentationRefinement) {
            for (const ZoneSegment& segment : zone.m_segments) {
                // The segment's index is written on its edge tiles, since all segments get the
                // same colour. The callback takes the text by reference, which is fine as addTiles
                // uses it before returning.
                const std::string text = std::to_string(static_cast<uint64_t>(segment.m_index));
                addTiles(segment.m_region.m_innerEdge, 40, 1, 3, [&text](ZRDebugTile& d) { d.m_text = text; });
            }
        }
        if (show == Stage::HeatMap) {
            addLevels(zone.m_roadHeat, maxHeat, true);
            addLevels(zone.m_heat, maxHeat, false);
        }
        if (show == Stage::HeatMap || show == Stage::RoadsPlacement) {
            addTiles(zone.m_townMids, 1, 1, 4, [](ZRDebugTile& d) { d.m_brushAlpha = 200; });
            addTiles(zone.m_exitMids, 50, 1, 4, [](ZRDebugTile& d) { d.m_brushAlpha = 200; });
        }
        if (show == Stage::Rewards) {
            for (const ZoneSegment& segment : zone.m_segments) {
                for (MapTile* tile : segment.m_region.m_innerEdge) {
                    ZRDebugTile debug  = debugTile(tile, 0, 2, 4);
                    // The pen shows the tile's heat, so the segment edges can be compared with the
                    // heat the rewards were placed by.
                    debug.m_penColor   = zone.m_heat.getLevel(tile) + 1;
                    debug.m_penPalette = maxHeat;
                    out.push_back(std::move(debug));
                }
            }
            addTiles(zone.m_rewardsDebug, 55, 1, 1, keep);
            addTiles(zone.m_borderEdge, 1, 1, 4, [](ZRDebugTile& d) { d.m_brushAlpha = 80; });
        }
        firstZone = false;
    }
}

}
