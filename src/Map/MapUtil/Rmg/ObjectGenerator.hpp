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

// Scales the targets given per free tiles (m_perFreeTiles) to the zone's freeTiles.
ZRMAPUTIL_EXPORT void scaleToFreeTiles(ZRRngZone& zone, int64_t freeTiles);

// Turns the targets with a whole unit (the attribute's, else its group's) into whole numbers of
// units: a target of k units and a fraction r gets k + 1 with the chance r, so an expectation under
// one object still yields objects over the maps. The fractions of the zone share one draw from rng
// (none when no target has a fraction), taken in target and attribute order: the zone gets the sum
// of its fractions in extra units, give or take one.
ZRMAPUTIL_EXPORT void roundToWholeUnits(ZRRngZone& zone, Core::IRandomGenerator& rng);

// The guard threshold of a score target at the user's guard percents: threshold * 100 / their mean
// (none gets a guard at 0 % and below).
ZRMAPUTIL_EXPORT int64_t scaledGuardThreshold(int64_t threshold, const ZRRngUserSettings& settings);
// genRange(lo, hi): the smaller of the two plus a draw up to their difference, so hi when lo > hi.
ZRMAPUTIL_EXPORT int64_t genRange(Core::IRandomGenerator& rng, int64_t lo, int64_t hi);

// The zone's score targets as a text: zones of the same text ask alike.
ZRMAPUTIL_EXPORT std::string targetsKey(const ZRRngZone& zone);
// Scales the targets given per free tiles by perMille / 1000, but for the compact ones: what a draw
// asks of a zone.
ZRMAPUTIL_EXPORT void shrinkTargets(ZRRngZone& zone, int64_t perMille);

// perMille: the share of the zone's targets the draw asks for, in thousandths; the draw logs to log.
using GenerateRewards = std::function<GeneratedObjectList(int64_t perMille, std::ostream& log)>;
// The tiles the objects need by the placement's estimate.
using MeasureRewards = std::function<int64_t(const GeneratedObjectList& objects)>;
// placeWhatFits is set for the last attempt: the objects without room are left out there.
using PlaceRewards = std::function<bool(RewardPlacementContext& state, const GeneratedObjectList& objects, bool placeWhatFits)>;

// The share of a zone's free tiles, in thousandths, that the estimate of the objects it takes aims
// at: the rest goes to the rings and lanes between the objects and to what packing leaves.
constexpr int64_t s_fillPerMille = 800;

// The tiles a zone's targets need per 1000 free tiles by the placement's estimate: all of its shrunk
// targets (m_shrunk, 0 for no measure yet) and its compact ones (m_compact), which it asks for in
// full whatever the share.
struct RewardNeed {
    int64_t m_shrunk  = 0;
    int64_t m_compact = 0;
};

// Generates and places the rewards of zone into a copy of prepared; gives that state. need holds
// what the targets need, as earlier zones of the same targets measured it: the zone's draw asks for
// the share of its shrunk targets whose objects need what s_fillPerMille of its free tiles leaves
// beside the compact targets' objects, at most all of them, and is placed as it comes; without a
// measure the zone first draws all of its targets for the measure only. The call takes its draws
// into need. Only the draw placed keeps its lines in the log; what does not fit is left out, and a
// placement that fails even so ends the generation.
ZRMAPUTIL_EXPORT RewardPlacementContext placeZoneRewards(const TileZone& zone, const RewardPlacementContext& prepared,
    const GenerateRewards& generate, const MeasureRewards& measure, const PlaceRewards& place, std::ostream& log,
    const std::string& indent, RewardNeed& need);

// Two debug tiles per placed object of state: the heat it asked for and the heat where it landed.
ZRMAPUTIL_EXPORT void addRewardsDebugTiles(ZRMap& map, const TileZone& zone, const RewardPlacementContext& state);

}
}
