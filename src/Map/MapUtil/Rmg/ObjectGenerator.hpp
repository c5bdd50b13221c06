#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRRngTemplate.hpp"
#include "Rmg/ObjectFactory.hpp"
#include "Rmg/RewardPlacement.hpp"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace Zarovia {
namespace Core {
class IGameDatabase;
class IRandomGenerator;
}
struct ZRMap;

namespace ObjectGenerator {

// Turns the score targets of a zone into the reward objects it gets.
class ZRMAPUTIL_EXPORT Generator {
public:
    static constexpr size_t s_iterationLimit = 100000;

    Generator(ZRMap& map, const Core::IGameDatabase& database, Core::IRandomGenerator& rng, std::ostream& log);

    // Groups are generated in name order; what a group leaves unmet (or overshoots) is carried to
    // the next groups asking for the same attribute.
    GeneratedObjectList generate(const ZRRngZone& zone, Core::LibraryFactionConstPtr rewardsFaction,
        Core::LibraryFactionConstPtr dwellingFaction, Core::LibraryTerrainConstPtr terrain) const;

    // Draws a factory by weight and lets it make an object within targets; false when no factory
    // has weight left. An accepted object is appended to items.
    bool makeOneObject(const ZoneObjectScore& targets, ZoneObjectScore& currentScore,
        const std::vector<IObjectFactoryPtr>& factories, std::vector<GeneratedZoneObject>& items) const;

    // Bundles the pickables of at least minToGroup guard into groups under one guard of at most
    // groupLimit; a group is guarded when its summed guard reaches threshold, so small pickables
    // are guarded together. The groups follow the other items. minToGroup <= 0 leaves items alone.
    void groupGuards(int64_t groupLimit, int64_t minToGroup, int64_t threshold, std::vector<GeneratedZoneObject>& items) const;

private:
    ZRMap*                     m_map      = nullptr;
    const Core::IGameDatabase* m_database = nullptr;
    Core::IRandomGenerator*    m_rng      = nullptr;
    std::ostream*              m_log      = nullptr;
};

// Turns the targets with a whole unit (the attribute's, else its group's) into whole numbers of units: a target
// of k units and a fraction r gets k + 1 with the chance r, drawn from rng (one draw per target
// with a fraction), so an expectation under one object still yields objects over the maps.
ZRMAPUTIL_EXPORT void roundToWholeUnits(ZRRngZone& zone, Core::IRandomGenerator& rng);

// The guard threshold of a score target at the user's guard percents: threshold * 100 / their mean
// (none gets a guard at 0 % and below).
ZRMAPUTIL_EXPORT int64_t scaledGuardThreshold(int64_t threshold, const ZRRngUserSettings& settings);
// genRange(lo, hi): the smaller of the two plus a draw up to their difference, so hi when lo > hi.
ZRMAPUTIL_EXPORT int64_t genRange(Core::IRandomGenerator& rng, int64_t lo, int64_t hi);

using GenerateRewards = std::function<GeneratedObjectList()>;
// placeWhatFits is set for the last attempt: the objects without room are left out there.
using PlaceRewards = std::function<bool(RewardPlacementContext& state, const GeneratedObjectList& objects, bool placeWhatFits)>;

// Generates and places the rewards of zone into copies of prepared, in up to three attempts; gives
// the state of the attempt that fitted. Before a retry the map's object lists and debug tiles and
// the zone's must-block tiles are put back as they were before the first attempt. The last attempt
// places what fits; a placement that fails even so ends the generation. A placement that fails
// with m_overArea set places the same objects at once, what fits, without another attempt.
ZRMAPUTIL_EXPORT RewardPlacementContext placeWithRetries(ZRMap& map, TileZone& zone, const RewardPlacementContext& prepared,
    const GenerateRewards& generate, const PlaceRewards& place, std::ostream& log, const std::string& indent);

// Two debug tiles per placed object of state: the heat it asked for and the heat where it landed.
ZRMAPUTIL_EXPORT void addRewardsDebugTiles(ZRMap& map, const TileZone& zone, const RewardPlacementContext& state);

}
}
