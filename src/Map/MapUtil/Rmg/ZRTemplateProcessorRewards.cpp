/*
 * Fills the zones that have score targets with generated objects and passes on the guards and
 * blocked tiles these bring. For each zone it counts the free tiles, scales the targets to them
 * and lets placeZoneRewards work through three callbacks that generate, estimate and distribute
 * objects; the state it returns is then committed to the map. Zones are handled in order and share
 * both the random generator and the measured needs, so an earlier zone affects the later ones.
 */
#include "Rmg/ZRTemplateProcessor.hpp"

#include "IRandomGenerator.hpp"
#include "Model/ZRMap.hpp"
#include "Rmg/ObjectGenerator.hpp"
#include "Rmg/RewardPlacement.hpp"

#include <map>
#include <ostream>
#include <string>

namespace Zarovia {

void ZRTemplateProcessor::runRewards()
{
    // The logged number is a real draw: removing the line would shift the generator and change the
    // map that follows.
    m_logOutput << m_indent << "RNG TEST A:" << m_rng->gen(1000000) << "\n";
    const ZRRngUserSettings::Difficulty& difficulty = m_map.m_rngTemplate.m_userSettings.m_difficulty;
    const int64_t armyPercent = ObjectGenerator::genRange(*m_rng, difficulty.m_minArmyPercent, difficulty.m_maxArmyPercent);
    const int64_t goldPercent = ObjectGenerator::genRange(*m_rng, difficulty.m_minGoldPercent, difficulty.m_maxGoldPercent);
    m_logOutput << m_indent << "armyPercent=" << armyPercent << ", goldPercent=" << goldPercent << "\n";

    const ObjectGenerator::Generator generator(m_map, *m_database, *m_rng, m_logOutput);
    StageContext                     placement = makeStageContext();
    placement.m_indent                         = std::string(9, ' ');

    std::map<std::string, ObjectGenerator::RewardNeed> needs;
    for (TileZone& zone : m_tileZones) {
        if (zone.m_rngZone.m_scoreTargets.empty() || isFilteredOut(zone))
            continue;
        // A zone whose town and roads take all of its open ground takes no objects.
        if (zone.m_segments.empty() || zone.m_spaceHeat.m_all.empty()) {
            // The objects are still generated, for targets scaled to 0 tiles, so that the log can
            // name what the zone goes without.
            ObjectGenerator::scaleToFreeTiles(zone.m_rngZone, 0);
            ObjectGenerator::roundToWholeUnits(zone.m_rngZone, *m_rng);
            const GeneratedObjectList objects =
                generator.generate(zone.m_rngZone, zone.m_rewardsFaction, zone.m_dwellingFaction, zone.m_terrain);
            for (const GeneratedZoneObject& object : objects.m_objects)
                m_logOutput << placement.m_indent << "Left out the object= id=" << object.m_object->getId()
                            << ", heat=" << object.m_heat << ": zone '" << zone.m_id << "' has no open ground\n";
            continue;
        }
        RewardPlacementContext prepared = buildRewardPlacementContext(zone);
        prepared.m_heatLimit            = m_stopAfterHeat;
        int64_t freeTiles               = 0;
        for (const RewardSegment& segment : prepared.m_segments)
            freeTiles += int64_t(segment.m_free.size());
        // Zones of the same targets per free tile need alike: the first one's measure sizes the
        // draws of the others.
        ObjectGenerator::RewardNeed& need = needs[ObjectGenerator::targetsKey(zone.m_rngZone)];
        // Changes the zone's own targets, so it must run once per zone, and only after the key
        // above was taken from the unscaled values.
        ObjectGenerator::scaleToFreeTiles(zone.m_rngZone, freeTiles);

        RewardPlacementContext state = ObjectGenerator::placeZoneRewards(
            zone, prepared,
            [&](int64_t perMille, std::ostream& lines) {
                // Each attempt shrinks a fresh copy, so the reductions of repeated attempts don't
                // pile up.
                ZRRngZone asked = zone.m_rngZone;
                ObjectGenerator::shrinkTargets(asked, perMille);
                ObjectGenerator::roundToWholeUnits(asked, *m_rng);
                // A generator of its own sends the draft's log to the stream handed in and not to
                // the main log.
                const ObjectGenerator::Generator draft(m_map, *m_database, *m_rng, lines);
                return draft.generate(asked, zone.m_rewardsFaction, zone.m_dwellingFaction, zone.m_terrain);
            },
            [&](const GeneratedObjectList& objects) { return estimateTiles(placement, objects); },
            [&](RewardPlacementContext& attempt, const GeneratedObjectList& objects, bool placeWhatFits) {
                return distributeRewards(placement, attempt, objects, placeWhatFits);
            },
            m_logOutput, m_indent, need);
        commitRewards(placement, state);
        if (m_showDebug == Stage::Rewards)
            ObjectGenerator::addRewardsDebugTiles(m_map, zone, state);

        for (GuardRequest& guard : state.m_guards) {
            // Points into m_tileZones, so that vector must not be resized before runGuards has
            // read the zone's guard settings.
            guard.m_zone          = &zone;
            guard.m_isRewardGuard = true;
            m_guards.push_back(std::move(guard));
        }
        // runObstacles throws if any of these tiles is still uncovered after its placement.
        zone.m_needBeBlocked.insert(state.m_needBeBlocked);
    }

    m_logOutput << m_indent << "RNG TEST B:" << m_rng->gen(1000000) << "\n";
}

}
