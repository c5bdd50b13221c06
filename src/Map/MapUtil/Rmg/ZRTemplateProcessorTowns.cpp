/*
 * Chooses a tile for each town, writes the towns to the map and reserves the ground and roads
 * around them; it also holds the unit count formula and the random picks of factions and heroes. A
 * zone's towns first get an entrance tile each, from a wanted distance to a connection, the zone's
 * centroid or a split of its area. They are then given owner, faction and garrison, and last their
 * tiles leave the usable area. This needs centroids, path nodes and usable areas to be ready. The
 * main town's index stored in m_players is what runPlayerInfo later uses to place heroes.
 */
#include "Rmg/ZRTemplateProcessor.hpp"

#include "Rmg/GuardCount.hpp"
#include "Rmg/MapTileRegionSegmentation.hpp"

#include "Database/IGameDatabase.hpp"
#include "Database/RecordOrder.hpp"
#include "IRandomGenerator.hpp"
#include "Model/ZRMap.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryUnit.hpp"

#include <algorithm>
#include <stdexcept>

namespace Zarovia {

namespace {

std::string levelsText(const std::set<int32_t>& levels)
{
    std::string result;
    for (int32_t level : levels)
        result += (result.empty() ? "" : ",") + std::to_string(level);
    return result;
}

// The last unit of the faction's list whose level the group names.
Core::LibraryUnitConstPtr garrisonUnit(Core::LibraryFactionConstPtr faction, const Core::RandomUnitGroup& group)
{
    for (auto it = faction->units.rbegin(); it != faction->units.rend(); ++it) {
        if (group.levels.contains((*it)->level))
            return *it;
    }
    return nullptr;
}

// Whether a town entered at e stands on the zone's own tiles, with the tile below its entrance,
// and covers no exit road of a connection.
bool townFits(const TileZone& zone, MapTile* e)
{
    // A null tile counts as not free, so a town that would reach over the map's edge doesn't fit.
    auto free = [&](MapTile* tile) {
        return tile && zone.m_area.m_innerArea.contains(tile) && !zone.m_roads.m_all.contains(tile);
    };
    if (!free(e->m_neighbourB))
        return false;
    // The footprint is five wide and three high with the entrance in the middle of the bottom row:
    // an entrance at (10,10) covers x 8 to 12 and y 8 to 10.
    for (int dy = -2; dy <= 0; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (!free(e->neighbourByOffset(ZRPos(dx, dy, 0))))
                return false;
    return true;
}

// The town tile wanted, or where a small zone's town there would cover an exit road, the nearest
// tile of the usable area, then of the zone, where it fits (the first on ties); the wanted tile
// when none does.
MapTile* townTileNear(const TileZone& zone, MapTile* wanted)
{
    if (townFits(zone, wanted))
        return wanted;
    for (const MapTileRegion* area : {&zone.m_usableArea.m_innerArea, &zone.m_area.m_innerArea}) {
        MapTile* best     = nullptr;
        int64_t  bestDist = 0;
        for (MapTile* tile : *area) {
            const int64_t d = posDistance(tile->m_pos, wanted->m_pos, 100);
            // The distance is tested first, so the footprint is checked only for tiles that would
            // beat the best so far.
            if ((!best || d < bestDist) && townFits(zone, tile)) {
                best     = tile;
                bestDist = d;
            }
        }
        if (best)
            return best;
    }
    return wanted;
}

}

std::optional<int32_t> possibleUnitCount(const Core::LibraryUnit& unit, int64_t total)
{
    const int64_t value = unit.value;
    if (value == 0)
        return std::nullopt;
    // A first estimate by plain value, used only to pick the multiplier. Estimates of 0 or 1 are
    // returned as they are.
    const int64_t n = total / value;
    if (n <= 1)
        return static_cast<int32_t>(n);
    // Blends the two multipliers by the estimate: their weights add up to 100, going from
    // guardMult1 alone at 1 towards guardMult100, which stands alone from 100 on.
    const int64_t multiplier =
        n < 100 ? (101 - n) * unit.guardMult1 + (n - 1) * unit.guardMult100 : 100 * int64_t(unit.guardMult100);
    // The multipliers act as percentages. Total 5000 with value 100 estimates 50; multipliers 100
    // and 60 give 51 * 100 + 49 * 60 = 8040, the divisor becomes 80 and the count 62.
    const int64_t divisor = value * multiplier / 10000;
    // Truncation can bring the divisor to 0 for a small value: 1 * 8040 / 10000 is 0.
    if (divisor == 0)
        return std::nullopt;
    return static_cast<int32_t>(total / divisor);
}

Core::RecordSet<Core::LibraryFaction> ZRTemplateProcessor::getExcludedFactions(const std::set<std::string>& zoneIds) const
{
    Core::RecordSet<Core::LibraryFaction> result;
    // Zones that have no main town faction yet add nothing, so the result depends on when it is
    // asked for.
    for (const TileZone& zone : m_tileZones) {
        if (zoneIds.contains(zone.m_id) && zone.m_mainTownFaction)
            result.insert(zone.m_mainTownFaction);
    }
    return result;
}

Core::LibraryFactionConstPtr ZRTemplateProcessor::getRandomPlayableFaction(const std::set<std::string>& zoneIds)
{
    const auto                                excluded = getExcludedFactions(zoneIds);
    std::vector<Core::LibraryFactionConstPtr> candidates;
    for (Core::LibraryFactionConstPtr faction : m_playableFactions) {
        if (!excluded.contains(faction))
            candidates.push_back(faction);
    }
    // Returns null when the named zones use up the playable factions, where getRandomFaction
    // throws on an empty list. Callers must handle it.
    if (candidates.empty())
        return nullptr;
    // The bound is the highest index that may be drawn, hence size - 1. It has to fit in uint8_t,
    // which limits the list to 256 factions.
    return candidates[m_rng->genSmall(static_cast<uint8_t>(candidates.size() - 1))];
}

Core::LibraryFactionConstPtr ZRTemplateProcessor::getRandomFaction(bool nonSpecial)
{
    const auto& factions = nonSpecial ? m_nonSpecialFactions : m_playableFactions;
    if (factions.empty())
        throw std::runtime_error(nonSpecial ? "No non-special faction to choose from" : "No playable faction to choose from");
    return factions[m_rng->genSmall(static_cast<uint8_t>(factions.size() - 1))];
}

Core::LibraryHeroConstPtr ZRTemplateProcessor::getRandomHero(Core::LibraryFactionConstPtr faction)
{
    std::vector<Core::LibraryHeroConstPtr> candidates;
    // With a faction, only those of its heroes still in the pool can be drawn; without one, the
    // whole pool is open.
    if (faction) {
        for (Core::LibraryHeroConstPtr hero : faction->heroes) {
            if (m_heroPool.contains(hero))
                candidates.push_back(hero);
        }
    } else {
        candidates.assign(m_heroPool.begin(), m_heroPool.end());
    }
    if (candidates.empty())
        return nullptr;

    // The database's hero order, ending in the id, fixes the draw.
    std::sort(candidates.begin(), candidates.end(), Core::heroOrderLess);
    Core::LibraryHeroConstPtr hero = candidates[m_rng->gen(candidates.size() - 1)];
    // Taking the hero out of the pool keeps it from being drawn for a second player.
    m_heroPool.erase(hero);
    return hero;
}

int32_t ZRTemplateProcessor::getPossibleCount(Core::LibraryUnitConstPtr unit, int64_t total) const
{
    const std::optional<int32_t> count = possibleUnitCount(*unit, total);
    // possibleUnitCount gives no count in two cases, and the unit's value tells them apart for the
    // message. guardCandidates skips such units; here the count is required, so it throws.
    if (!count) {
        if (unit->value == 0)
            throw std::runtime_error("Unit '" + unit->id + "' has no value, its creatures can't be counted");
        throw std::runtime_error(
            "Unit '" + unit->id + "' guard multipliers give a zero divisor for value " + std::to_string(total));
    }
    return *count;
}

void ZRTemplateProcessor::runTownsPlacement()
{
    using Road                                   = ZRRngConnectionPath::Road;
    const Core::LibraryPlayerConstPtr nonePlayer = m_database->players()->find("None");

    // A null player or one without an entry in m_players counts as not playing.
    auto isPlaying = [this](Core::LibraryPlayerConstPtr player) { return player && m_players.contains(player); };

    for (TileZone& zone : m_tileZones) {
        const auto& towns = zone.m_rngZone.m_towns;
        if (towns.empty())
            continue;

        const size_t          n = towns.size();
        // A slot's index is the town's position in the iteration order of towns, and the later
        // walk relies on the same order. That is why k also advances for towns that get no slot
        // here.
        std::vector<MapTile*> slots(n, nullptr);

        // Towns asked to stand near a connection take the tile at that distance closest to the centroid.
        size_t k = 0;
        for (const auto& [key, town] : towns) {
            const int32_t t = town.m_tilesToTarget;
            if (!town.m_closeToConnection.empty() && t > 0) {
                auto it = zone.m_pathNodes.find(town.m_closeToConnection);
                if (it == zone.m_pathNodes.end())
                    throw std::out_of_range("invalid map<K, T> key");
                const MapTile* target   = it->second;
                MapTile*       best     = nullptr;
                int64_t        bestDist = 0;
                for (MapTile* tile : zone.m_usableArea.m_innerArea) {
                    const int64_t d = posDistance(tile->m_pos, target->m_pos, 1);
                    // Accepts one tile either way: a wanted distance of 8 takes tiles at 7 to 9.
                    if (d < t - 1 || d > t + 1)
                        continue;
                    const int64_t centroidDist = posDistance(tile->m_pos, zone.m_centroid->m_pos, 1);
                    if (!best || centroidDist < bestDist) {
                        best     = tile;
                        bestDist = centroidDist;
                    }
                }
                if (!best)
                    throw std::runtime_error("Zone '" + zone.m_id + "' has no tile " + std::to_string(t)
                        + " tiles away from connection '" + town.m_closeToConnection + "' for town '" + key + "'");
                slots[k] = best;
            }
            ++k;
        }

        if (n == 1) {
            // A lone town without a wanted distance goes to the centroid or the nearest tile where
            // it fits.
            if (!slots[0])
                slots[0] = townTileNear(zone, zone.m_centroid);
        } else {
            const MapTileRegion& area = zone.m_usableArea.m_innerArea;
            // Each town needs a seed tile of its own, so a smaller area could never supply enough.
            if (area.size() < n)
                throw std::runtime_error("Zone '" + zone.m_id + "' has " + std::to_string(area.size()) + " placeable tiles for "
                    + std::to_string(n) + " towns");
            // A seed that lands on a tile already chosen is drawn again.
            MapTileRegion seeds;
            // Inserting a tile twice leaves the size unchanged. The limit of 100 draws per town,
            // 300 for three towns, keeps bad luck from looping without end.
            for (size_t draws = 0; seeds.size() < n && draws < 100 * n; ++draws)
                seeds.insert(area[m_rng->gen(area.size() - 1)]);
            if (seeds.size() < n)
                throw std::runtime_error("Zone '" + zone.m_id + "' got " + std::to_string(seeds.size())
                    + " distinct town seeds for " + std::to_string(n) + " towns");

            KMeansSegmentationSettings settings;
            settings.m_items.resize(n);
            for (size_t j = 0; j < n; ++j) {
                auto& item             = settings.m_items[j];
                item.m_initialCentroid = seeds[j];
                // A town that already has its tile starts its part there and not at the drawn
                // seed, and names the tile as attractor with twice the area's tile count as
                // weight: 800 for 400 tiles.
                if (slots[j]) {
                    item.m_initialCentroid = slots[j];
                    item.m_attractorTile   = slots[j];
                    item.m_attractorWeight = 2 * static_cast<int64_t>(area.size());
                }
            }
            const std::vector<MapTileRegion> parts = area.splitByKExt(settings, 100);
            for (size_t j = 0; j < n; ++j) {
                // Tiles chosen by distance are kept whatever the split gives. A town left without
                // a part stays null and is reported in the loop below.
                if (!slots[j] && j < parts.size())
                    slots[j] = townTileNear(zone, parts[j].makeCentroid(true));
            }
        }

        k = 0;
        for (const auto& [key, town] : towns) {
            MapTile* e = slots[k++];
            if (!e)
                throw std::runtime_error("Zone '" + zone.m_id + "' has no tile for town '" + key + "'");

            const Core::LibraryPlayerConstPtr  owner   = town.m_playerControlled ? zone.m_player : nonePlayer;
            // The random pick happens only if the zone's faction isn't used or isn't set. It may
            // return null, which is accepted for a town without a garrison.
            const Core::LibraryFactionConstPtr faction = town.m_useZoneFaction && zone.m_mainTownFaction
                ? zone.m_mainTownFaction
                : getRandomPlayableFaction(town.m_excludeFactionZones);

            ZRTown mapTown      = town.m_town;
            mapTown.m_factionId = faction;
            // The stored position is the footprint's bottom right corner, two tiles right of the
            // entrance. Code that needs the entrance has to subtract the 2 again.
            mapTown.m_pos       = ZRPos(e->m_pos.m_x + 2, e->m_pos.m_y, e->m_pos.m_z);
            mapTown.m_player    = owner;
            if (mapTown.m_hasFort)
                mapTown.m_defIndex.variant = "FORT";

            if (mapTown.m_isMain && isPlaying(owner)) {
                PlayerInfo& info = m_players[owner];
                if (info.hasMainTown)
                    throw std::runtime_error("Multiple main towns is not allowed");
                info.hasMainTown   = true;
                // The town is pushed further down, so the current size is the index it will get.
                info.mainTownIndex = static_cast<int64_t>(m_map.m_towns.size());
            }

            if (!mapTown.m_garisonRmg.empty()) {
                mapTown.m_hasGarison = true;
                if (!faction)
                    throw std::runtime_error("Town '" + key + "' of zone '" + zone.m_id + "' has a garrison but no faction");
                for (const Core::RandomUnitGroup& group : mapTown.m_garisonRmg) {
                    const Core::LibraryUnitConstPtr unit = garrisonUnit(faction, group);
                    if (!unit)
                        throw std::runtime_error("Faction '" + faction->id + "' has no unit of level " + levelsText(group.levels)
                            + " for the garrison of town '" + key + "' of zone '" + zone.m_id + "'");
                    int32_t count = 0;
                    // A playing owner's garrison is counted by plain value, while others go
                    // through the guard multipliers. A group of 5000 with units of 100 gives 50
                    // here, and 62 there with multipliers 100 and 60.
                    if (isPlaying(owner)) {
                        if (unit->value == 0)
                            throw std::runtime_error("Unit '" + unit->id + "' has no value, its creatures can't be counted");
                        count = group.value / unit->value;
                    } else {
                        count = getPossibleCount(unit, group.value);
                    }
                    mapTown.m_garison.stacks.push_back(Core::AdventureStack(unit, count));
                }
            }

            m_map.m_towns.push_back(std::move(mapTown));

            MapTileRegionWithEdge footprint;
            for (int y = e->m_pos.m_y - 2; y <= e->m_pos.m_y; ++y) {
                for (int x = e->m_pos.m_x - 2; x <= e->m_pos.m_x + 2; ++x) {
                    // Positions that have no tile are skipped, which matters when the wanted tile
                    // was taken although the town doesn't fit there.
                    if (MapTile* tile = m_tileContainer.find(ZRPos(x, y, e->m_pos.m_z)))
                        footprint.m_innerArea.insert(tile);
                }
            }
            footprint.makeEdgeFromInnerArea();
            zone.m_occupiedTiles.insert(footprint.m_innerArea);
            zone.m_townArea.insert(footprint.m_innerArea);
            // The town area also takes in the ring around the footprint, while the occupied tiles
            // stop at the footprint itself.
            zone.m_townArea.insert(footprint.m_outerEdge);
        }

        // Objects and segments stay off the towns, and so do obstacles where a small zone's town
        // reaches into its border bands.
        zone.m_usableArea.m_innerArea.erase(zone.m_occupiedTiles);
        // The edge was derived from the inner area before the towns were cut out, so it has to be
        // built anew.
        zone.m_usableArea.makeEdgeFromInnerArea();
        zone.m_needBeBlocked.erase(zone.m_occupiedTiles);
        zone.m_tentativeBlocked.erase(zone.m_occupiedTiles);

        const int      townsLevel = static_cast<int>(Road::Towns);
        const RoadType roadType   = zone.m_roadLevelTypes[townsLevel];
        for (MapTile* e : slots) {
            MapTile* b = e->m_neighbourB;
            if (!b)
                throw std::runtime_error(
                    "Town entrance " + e->toPrintableString() + " of zone '" + zone.m_id + "' has no tile below it");
            // The tile below the entrance becomes the node that roads can lead to. It lies outside
            // the footprint, so the erasures above didn't cover it and it must be taken off the
            // blocked sets here, or obstacles could close the town.
            zone.m_roadNodes.setLevel(b, townsLevel);
            zone.m_needBeBlocked.erase(b);
            zone.m_tentativeBlocked.erase(b);
            zone.m_roads.setLevel(e, static_cast<int>(roadType));
            zone.m_roads.setLevel(b, static_cast<int>(roadType));
            // Entrance and node are recorded as fixed as well as set as roads, so both sets have
            // to be kept in step.
            zone.m_fixedRoads.insert(e);
            zone.m_fixedRoads.insert(b);
        }
    }
}

}
