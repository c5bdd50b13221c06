/*
 * Carries out three generation stages that work on what earlier placement has left behind: it
 * matches the look of placed objects to the terrain under them, has obstacles laid over the zones,
 * and turns guard requests into monster stacks. The stages share the tile container, the zones and
 * the map's object lists. Requests collect in m_guards beforehand, so the guard stage has to run
 * after the steps that add them. Its random draws come from the shared generator, so their number
 * and order decide the resulting map.
 */
#include "Rmg/ZRTemplateProcessor.hpp"

#include "Rmg/GuardCount.hpp"
#include "Rmg/ObjectFactory.hpp"
#include "Rmg/ObstaclePlacement.hpp"

#include "IRandomGenerator.hpp"
#include "Model/ZRMap.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <algorithm>
#include <map>
#include <ostream>
#include <stdexcept>

namespace Zarovia {

namespace {

struct GuardCandidate {
    Core::LibraryUnitConstPtr m_unit  = nullptr;
    int32_t                   m_count = 0;
};

// The weight peaks at 5 for counts of 25 to 34 and falls off on both sides, so a tier wins by
// having units in that range and not just by having many units. Each bound belongs to the band
// above it: 24 gives 2, 25 gives 5, 35 gives 3.
int64_t tierWeight(int32_t count)
{
    if (count < 10)
        return 1;
    if (count < 25)
        return 2;
    if (count < 35)
        return 5;
    if (count < 50)
        return 3;
    if (count < 100)
        return 2;
    return 1;
}

// Units that make a stack worth guarding for strength, around the tier that suits it best.
// A unit whose figures would divide by zero is left out.
std::vector<GuardCandidate> guardCandidates(const std::vector<Core::LibraryUnitConstPtr>& units, int64_t strength)
{
    std::vector<GuardCandidate> qualifying;
    for (Core::LibraryUnitConstPtr unit : units) {
        const std::optional<int32_t> count = possibleUnitCount(*unit, strength);
        if (!count)
            continue;
        const int32_t c = *count;
        // Stacks of 5 to 9 pass only for units of level 50 and up: a count of 7 is dropped at
        // level 40 and kept at level 50.
        if (c > 4 && (c > 9 || unit->level >= 50))
            qualifying.push_back({unit, c});
    }
    if (qualifying.empty())
        return {};

    // A tier is ten levels wide, so levels 50 to 59 add up under 5. The map is ordered and the
    // comparison below is strict, so the lowest tier wins a tie.
    std::map<int32_t, int64_t> tierSums;
    for (const GuardCandidate& candidate : qualifying)
        tierSums[candidate.m_unit->level / 10] += tierWeight(candidate.m_count);
    int32_t bestTier = tierSums.begin()->first;
    int64_t bestSum  = tierSums.begin()->second;
    for (const auto& [tier, sum] : tierSums) {
        if (sum > bestSum) {
            bestTier = tier;
            bestSum  = sum;
        }
    }

    std::vector<GuardCandidate> result;
    for (const GuardCandidate& candidate : qualifying) {
        const int32_t tier = candidate.m_unit->level / 10;
        // The window reaches one tier down and two up: a best tier of 4 admits levels 30 to 69.
        if (tier < bestTier - 1 || tier > bestTier + 2)
            continue;
        // Below level 80 a stack must stay under 100 creatures. This can leave the result empty
        // although units qualified, so callers have to test for that.
        if (candidate.m_unit->level >= 80 || candidate.m_count < 100)
            result.push_back(candidate);
    }
    return result;
}

}

void ZRTemplateProcessor::runCorrectObjectTerrains()
{
    auto terrainAt = [this](const ZRPos& pos) -> Core::LibraryTerrainConstPtr {
        auto it = m_tileContainer.m_tileIndex.find(pos);
        if (it == m_tileContainer.m_tileIndex.end())
            throw std::out_of_range("invalid unordered_map<K, T> key");
        const TileZone* zone = it->second->m_zone;
        // A tile without a zone yields a null terrain, which is passed on to the lookup and shows
        // as an empty id in the error text.
        return zone ? zone->m_terrain : nullptr;
    };
    auto correct = [&terrainAt](ZRCommonObject& object, const Core::ObjectDefMappings& mappings, const std::string& recordId) {
        const Core::LibraryTerrainConstPtr terrain = terrainAt(object.m_pos);
        // Copied before the lookup so that the error can name the look the object had.
        const Core::ObjectDefIndex         old     = object.m_defIndex;
        if (!findDefIndexForTerrain(object.m_defIndex, mappings, terrain))
            throw std::runtime_error("Failed to replace '" + recordId + "' def ('" + old.variant + "','" + old.substitution
                + "') for '" + (terrain ? terrain->id : std::string()) + "'");
    };

    ZRMap::Objects& objects = m_map.m_objects;
    for (ZRBank& bank : objects.m_banks) {
        // Banks whose record overrides the allowed terrains keep the look they already have.
        if (!bank.m_id->allowedTerrainsOverride.empty())
            continue;
        correct(bank, bank.m_id->objectDefs, bank.m_id->id);
    }
    for (ZRDwelling& dwelling : objects.m_dwellings)
        correct(dwelling, dwelling.m_id->objectDefs, dwelling.m_id->id);
    for (ZRVisitable& visitable : objects.m_visitables)
        correct(visitable, visitable.m_visitableId->objectDefs, visitable.m_visitableId->id);
    for (ZRMine& mine : objects.m_mines)
        correct(mine, mine.m_id->minesDefs, mine.m_id->id);
    for (ZRShrine& shrine : objects.m_shrines)
        correct(shrine, shrine.m_visitableId->objectDefs, shrine.m_visitableId->id);
}

void ZRTemplateProcessor::runObstacles()
{
    ObstacleContext context;
    context.m_map           = &m_map;
    context.m_zones         = &m_tileZones;
    context.m_tileContainer = &m_tileContainer;
    context.m_rng           = m_rng;
    context.m_database      = m_database;
    context.m_log           = &m_logOutput;
    placeObstacles(context, 3);

    for (TileZone& zone : m_tileZones) {
        // The uncovered tiles of the failing zone are logged before the throw, since the exception
        // itself doesn't say where they are. Tentative tiles are simply dropped: only
        // m_needBeBlocked must end up empty.
        for (MapTile* tile : zone.m_needBeBlocked)
            m_logOutput << m_indent << "still require to be blocked: " << tile->toPrintableString() << "\n";
        zone.m_tentativeBlocked.clear();
        if (!zone.m_needBeBlocked.empty())
            throw std::runtime_error("Some block tiles are not set.");
    }
}

void ZRTemplateProcessor::runGuards()
{
    const auto&   difficulty = m_map.m_rngTemplate.m_userSettings.m_difficulty;
    // With a minimum above the maximum, low becomes the maximum and the span below is 0. Without
    // this the subtraction would go negative and turn into a huge unsigned bound.
    const int64_t low        = std::min(difficulty.m_minGuardsPercent, difficulty.m_maxGuardsPercent);
    m_guardPercent           = low + static_cast<int64_t>(m_rng->gen(static_cast<uint64_t>(difficulty.m_maxGuardsPercent - low)));

    std::vector<ZRMonster>&       monsters = m_map.m_objects.m_monsters;
    std::map<std::string, size_t> mirrors;
    for (const Guard& guard : m_guards) {
        // Requests of value 0 get no strength of their own; those that name another guard are
        // served by the second loop.
        if (guard.m_value == 0)
            continue;
        // Each step multiplies before it divides, to lose less to truncation. Value 10000 at 120
        // percent gives 12000, a zone percent of 50 makes it 6000, and a shift of -10 ends at
        // 5400.
        int64_t strength = guard.m_value * m_guardPercent / 100;
        if (guard.m_zone) {
            const int64_t dispersion = guard.m_zone->m_rngZone.m_zoneGuardDispersion;
            // A dispersion of 20 draws from 0 to 40 and shifts by -20 to 20 percent. A dispersion
            // of 0 takes no number from the generator.
            const int64_t shift =
                dispersion != 0 ? static_cast<int64_t>(m_rng->gen(static_cast<uint64_t>(2 * dispersion))) - dispersion : 0;
            strength = strength * guard.m_zone->m_rngZone.m_zoneGuardPercent / 100;
            strength = strength + shift * strength / 100;
            if (strength < guard.m_zone->m_rngZone.m_guardMinStrength)
                continue;
        }

        const std::vector<GuardCandidate> candidates = guardCandidates(m_nonSpecialUnits, strength);
        if (candidates.empty())
            continue;
        const GuardCandidate& chosen   = candidates[m_rng->gen(candidates.size() - 1)];
        const bool            upgraded = !chosen.m_unit->upgrades.empty() && m_rng->genSmall(3) == 0;

        ZRMonster monster;
        monster.m_pos = guard.m_tile->m_pos;
        monster.m_id  = chosen.m_unit;
        int64_t count = chosen.m_count;
        // An upgraded stack blends a quarter of the upgrade's count with three quarters of the
        // base count: 12 and 20 give 3 + 15 = 18. The monster keeps the base unit as its id, and
        // the flag below marks the upgrade.
        if (upgraded)
            count = getPossibleCount(chosen.m_unit->upgrades[0], strength) / 4 + count * 3 / 4;
        monster.m_count            = static_cast<uint32_t>(count);
        monster.m_guardValue       = strength;
        monster.m_score            = guard.m_score;
        monster.m_generationId     = guard.m_generationId;
        monster.m_aggressionMin    = guard.m_isRewardGuard ? 4 : 10;
        monster.m_aggressionMax    = 10;
        monster.m_joinOnlyForMoney = true;
        monster.m_joinPercent      = 50;
        monster.m_upgradedStack    = upgraded ? ZRMonster::UpgradedStack::Yes : ZRMonster::UpgradedStack::No;

        // Holds an index and not a pointer, because the vector may move its elements as it grows.
        // The size before the push is the new monster's index.
        if (!guard.m_id.empty())
            mirrors[guard.m_id] = monsters.size();
        monsters.push_back(std::move(monster));
    }

    // Runs after the first loop so that a mirror may stand before its source in m_guards.
    for (const Guard& guard : m_guards) {
        if (guard.m_value != 0 || guard.m_mirrorFromId.empty())
            continue;
        auto it = mirrors.find(guard.m_mirrorFromId);
        if (it == mirrors.end())
            throw std::out_of_range("invalid map<K, T> key");
        // Copied out first, as pushing an element may reallocate the vector that holds the source.
        ZRMonster copy = monsters[it->second];
        copy.m_pos     = guard.m_tile->m_pos;
        monsters.push_back(std::move(copy));
    }
}

}
