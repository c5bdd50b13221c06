/*
 * Turns the score targets of a zone into a list of objects and hands them over for placement.
 * Generator::generate walks the targets in order, builds weighted factories for each, draws
 * objects until no weight is left, bundles guarded pickables and passes unused score on to later
 * targets. The functions before it adjust the targets to the zone's free tiles and to whole units.
 * placeZoneRewards chooses what share of the targets to ask for, learning from the tiles earlier
 * draws needed, then generates and places once. The generator's draws come from one shared random
 * stream, so adding, dropping or reordering a draw changes what follows.
 */
#include "Rmg/ObjectGenerator.hpp"

#include "IRandomGenerator.hpp"
#include "Model/ZRMap.hpp"
#include "Profiler.hpp"
#include "Rmg/ArtifactPool.hpp"
#include "Rmg/ObjectFactories.hpp"
#include "Rmg/ScoreMap.hpp"
#include "Rmg/ZoneObjectGroup.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace Zarovia::ObjectGenerator {

namespace {

const std::string s_indent = "      ";

// A new kind needs an entry in s_kinds, whose size is fixed, and a case in makeFactories; without
// the entry no factory is made for it.
enum class Kind
{
    Banks,
    Artifacts,
    Resources,
    Pandoras,
    Shrines,
    Scrolls,
    Dwellings,
    Visitables,
    Mines,
    SkillHuts,
};

// The names are the keys that the include and exclude sets of a target use. The order matters too:
// factories are made in it, and makeOneObject maps a random number to a factory by position, so
// reordering changes the result of the same random stream.
constexpr std::array<std::pair<std::string_view, Kind>, 10> s_kinds{{
    {"banks", Kind::Banks},
    {"artifacts", Kind::Artifacts},
    {"resources", Kind::Resources},
    {"pandoras", Kind::Pandoras},
    {"shrines", Kind::Shrines},
    {"scrolls", Kind::Scrolls},
    {"dwellings", Kind::Dwellings},
    {"visitables", Kind::Visitables},
    {"mines", Kind::Mines},
    {"skillHuts", Kind::SkillHuts},
}};

// Exclusion wins over inclusion. An empty include set admits every kind that is not excluded,
// while a filled one admits only the kinds it names.
bool isAllowed(const ZRScoreSettings& group, std::string_view name)
{
    const std::string key(name);
    if (!group.m_generatorsExclude.empty() && group.m_generatorsExclude.contains(key))
        return false;
    if (!group.m_generatorsInclude.empty() && !group.m_generatorsInclude.contains(key))
        return false;
    return true;
}

// What the factories of one generate() call share.
struct SharedPools {
    ArtifactPool       artifacts;
    SpellPool          spells;
    UniqueFactionLimit bankFactions;
    // Visitables, skill huts, shrines and pandora boxes: their limits per zone and per map hold over
    // all the zone's targets.
    ZoneCounts zoneCounts;
};

// zone is held by reference, so the caller's zone must live as long as this input.
struct ZoneInput {
    const ZRRngZone&             zone;
    Core::LibraryFactionConstPtr rewardsFaction;
    Core::LibraryFactionConstPtr dwellingFaction;
    Core::LibraryTerrainConstPtr terrain;
};

// Makes a fresh set of factories for one target. Weights and attempts start anew with each set;
// what must carry over from one target to the next goes through pools.
std::vector<IObjectFactoryPtr> makeFactories(ZRMap& map, const Core::IGameDatabase* database, Core::IRandomGenerator* rng,
    const ZoneInput& input, const ZRScoreSettings& group, const std::string& name, SharedPools& pools)
{
    const ZRRngZone::Generators&   gen = input.zone.m_generators;
    std::vector<IObjectFactoryPtr> result;
    for (const auto& [kindName, kind] : s_kinds) {
        if (!isAllowed(group, kindName))
            continue;
        switch (kind) {
            case Kind::Banks:
                result.push_back(std::make_shared<ObjectFactoryBank>(
                    map, gen.m_banks, group, name, database, rng, &pools.artifacts, &pools.bankFactions, input.terrain));
                break;
            case Kind::Artifacts:
                result.push_back(
                    std::make_shared<ObjectFactoryArtifact>(map, gen.m_artifacts, group, name, database, rng, &pools.artifacts));
                break;
            case Kind::Resources:
                result.push_back(std::make_shared<ObjectFactoryResourcePile>(map, gen.m_resources, group, name, database, rng));
                break;
            case Kind::Pandoras:
                result.push_back(std::make_shared<ObjectFactoryPandora>(
                    map, gen.m_pandoras, group, name, database, rng, input.rewardsFaction, &pools.zoneCounts));
                break;
            case Kind::Shrines:
                result.push_back(std::make_shared<ObjectFactoryShrine>(
                    map, gen.m_shrines, group, name, database, rng, &pools.spells, &pools.zoneCounts));
                break;
            case Kind::Scrolls:
                result.push_back(std::make_shared<ObjectFactoryScroll>(map, gen.m_scrolls, group, name, database, rng));
                break;
            case Kind::Dwellings:
                result.push_back(std::make_shared<ObjectFactoryDwelling>(
                    map, gen.m_dwellings, group, name, database, rng, input.dwellingFaction));
                break;
            case Kind::Visitables:
                result.push_back(std::make_shared<ObjectFactoryVisitable>(
                    map, gen.m_visitables, group, name, database, rng, input.terrain, &pools.zoneCounts));
                break;
            case Kind::Mines:
                result.push_back(
                    std::make_shared<ObjectFactoryMine>(map, gen.m_mines, group, name, database, rng, input.terrain));
                break;
            case Kind::SkillHuts:
                result.push_back(
                    std::make_shared<ObjectFactorySkillHut>(map, gen.m_skillHuts, group, name, database, rng, &pools.zoneCounts));
                break;
        }
    }
    return result;
}

bool isPickableType(IZoneObject::Type type)
{
    return type == IZoneObject::Type::Pickable || type == IZoneObject::Type::PickableEnclosed;
}

bool isScatterType(ZRScoreSettings::ObjectType type)
{
    return type == ZRScoreSettings::ObjectType::SegmentScatter || type == ZRScoreSettings::ObjectType::RoadScatter;
}

}

// Targets given per m_perFreeTiles tiles become totals for the zone: a target of 300 per 100 tiles
// becomes 300 * 250 / 100 = 750 on 250 free tiles. The values are changed in place, so a second
// call would scale them again. Groups with no positive m_perFreeTiles hold fixed amounts and stay
// as they are.
void scaleToFreeTiles(ZRRngZone& zone, int64_t freeTiles)
{
    for (auto& [name, group] : zone.m_scoreTargets) {
        if (group.m_perFreeTiles <= 0)
            continue;
        for (auto& [attr, score] : group.m_score) {
            for (int64_t* value : {&score.m_target, &score.m_maxRemain}) {
                if (*value <= 0)
                    continue;
                // The product is checked by division before it is formed, since a signed overflow
                // would be undefined. Testing freeTiles first also avoids a division by zero; zero
                // or fewer free tiles turn a positive value into 0.
                if (freeTiles > 0 && *value > std::numeric_limits<int64_t>::max() / freeTiles)
                    throw std::runtime_error("Cannot scale score target '" + name + "' to " + std::to_string(freeTiles)
                        + " free tiles: " + std::to_string(*value) + " does not fit");
                *value = *value * std::max<int64_t>(freeTiles, 0) / group.m_perFreeTiles;
            }
        }
    }
}

// Gives zones with the same targets the same text. An enabled, compact group "a" per 100 tiles,
// whose attribute 1 has target 500 and no whole unit, gives "a+c100:1=500/0,;". The current
// m_target goes in, so the key changes once targets are scaled, shrunk or rounded.
std::string targetsKey(const ZRRngZone& zone)
{
    std::string key;
    for (const auto& [name, group] : zone.m_scoreTargets) {
        key += name + (group.m_isEnabled ? "+" : "-") + (group.m_compact ? "c" : "") + std::to_string(group.m_perFreeTiles) + ":";
        for (const auto& [attr, score] : group.m_score)
            key += std::to_string(int32_t(attr)) + "=" + std::to_string(score.m_target) + "/" + std::to_string(score.m_wholeUnit)
                + ",";
        key += ";";
    }
    return key;
}

// Lowers the targets that grow with the free tiles to perMille thousandths, so 750 at 400 becomes
// 300. Compact groups and fixed amounts keep their full size, as does everything at 1000 or more.
// Whole units are not respected here, so shrinking after roundToWholeUnits could leave broken
// units.
void shrinkTargets(ZRRngZone& zone, int64_t perMille)
{
    if (perMille >= 1000)
        return;
    for (auto& [name, group] : zone.m_scoreTargets) {
        if (group.m_perFreeTiles <= 0 || group.m_compact)
            continue;
        // Very large values are divided before they are multiplied, which avoids an overflow and
        // costs only a negligible remainder at that size. Smaller ones are multiplied first to
        // keep their precision.
        for (auto& [attr, score] : group.m_score)
            for (int64_t* value : {&score.m_target, &score.m_maxRemain})
                if (*value > 0)
                    *value =
                        *value > std::numeric_limits<int64_t>::max() / 1000 ? *value / 1000 * perMille : *value * perMille / 1000;
    }
}

void roundToWholeUnits(ZRRngZone& zone, Core::IRandomGenerator& rng)
{
    // The fractions of all the zone's targets share one draw (systematic rounding): each target
    // rounds up with the chance of its fraction, and the zone gets the expected number of units,
    // give or take one, instead of a spread that grows with its number of targets.
    constexpr int64_t s_scale = 1000000;
    struct Fraction {
        ZRScoreSettings::AttrSettings* score;
        int64_t                        unit;
        int64_t                        part; // of s_scale
    };
    std::vector<Fraction> fractions;
    for (auto& [name, group] : zone.m_scoreTargets) {
        for (auto& [attr, score] : group.m_score) {
            // A whole unit set on the attribute goes before the group's; with neither, the target
            // is not rounded.
            const int64_t unit = score.m_wholeUnit > 0 ? score.m_wholeUnit : group.m_wholeUnit;
            if (unit <= 0)
                continue;
            const int64_t rest = score.m_target % unit;
            // The target first drops to whole units, and the fraction is only noted for the shared
            // draw. m_maxRemain follows the target, so what may be left over is a matter of whole
            // units as well.
            score.m_target -= rest;
            score.m_maxRemain = score.m_target;
            // The product with s_scale is formed in 128 bits, as rest can be nearly as large as a
            // 64-bit unit.
            if (rest > 0)
                fractions.push_back({&score, unit, int64_t(__int128(rest) * s_scale / unit)});
        }
    }
    if (fractions.empty())
        return;
    // A target rounds up when its part carries the running sum over a multiple of s_scale. With
    // parts 600000 and 700000 and an offset of 500000, the sum goes from 500000 to 1100000, which
    // rounds the first up, then to 1800000, which leaves the second down. Each part is below
    // s_scale, so a target gains at most one unit.
    const int64_t offset = int64_t(rng.gen(uint64_t(s_scale - 1)));
    int64_t       sum    = 0;
    for (const Fraction& fraction : fractions) {
        const int64_t before = (sum + offset) / s_scale;
        sum += fraction.part;
        if ((sum + offset) / s_scale > before) {
            fraction.score->m_target += fraction.unit;
            fraction.score->m_maxRemain = fraction.score->m_target;
        }
    }
}

// A threshold of 2000 with guards between 100 and 150 percent has a mean of 125 and becomes 2000 *
// 100 / 125 = 1600. Thresholds of zero or less are not scaled.
int64_t scaledGuardThreshold(int64_t threshold, const ZRRngUserSettings& settings)
{
    // Stronger guards make weaker objects worth guarding: the value that gets a guard falls as the
    // user's mean guard percent rises.
    const auto&   difficulty = settings.m_difficulty;
    const int64_t percent    = (int64_t(difficulty.m_minGuardsPercent) + difficulty.m_maxGuardsPercent) / 2;
    if (threshold <= 0 || percent == 100)
        return threshold;
    // No guard at all, or a threshold beyond any guard: nothing takes a guard tile.
    if (percent <= 0 || threshold > std::numeric_limits<int64_t>::max() / 100)
        return std::numeric_limits<int64_t>::max();
    return threshold * 100 / percent;
}

// Both ends can be drawn. When hi is below lo, low becomes hi and the width 0, so the result is
// hi; without the min the width would wrap to a huge unsigned number. A number is requested from
// the generator even for a single possible value.
int64_t genRange(Core::IRandomGenerator& rng, int64_t lo, int64_t hi)
{
    const int64_t low = std::min(lo, hi);
    return low + int64_t(rng.gen(uint64_t(hi - low)));
}

// Only pointers to the arguments are kept, so the map, database, random generator and log must
// outlive the generator.
Generator::Generator(ZRMap& map, const Core::IGameDatabase& database, Core::IRandomGenerator& rng, std::ostream& log)
    : m_map(&map)
    , m_database(&database)
    , m_rng(&rng)
    , m_log(&log)
{ }

GeneratedObjectList Generator::generate(const ZRRngZone& zone, Core::LibraryFactionConstPtr rewardsFaction,
    Core::LibraryFactionConstPtr dwellingFaction, Core::LibraryTerrainConstPtr terrain) const
{
    Kestrum::ProfilerScope scope("generate", true);
    SharedPools            pools{ArtifactPool(*m_map, *m_database, *m_rng), SpellPool(*m_map, *m_database, *m_rng), {}, {}};
    pools.bankFactions.maxUniqueFactions = zone.m_generators.m_banks.m_maxUniqueFactions;
    // Counted once, before the first target. The zone's own acceptances are counted apart, and
    // RecordPool adds the two for a limit per map.
    pools.zoneCounts.onMap               = countLimitedObjects(*m_map, *m_database);

    GeneratedObjectList result;
    if (zone.m_scoreTargets.empty())
        return result;

    const ZoneInput input{zone, rewardsFaction, dwellingFaction, terrain};
    // Score that earlier targets left over, waiting for a later target with the same attribute.
    ZoneObjectScore remainder;
    for (const auto& [name, group] : zone.m_scoreTargets) {
        if (!group.m_isEnabled) {
            *m_log << s_indent << name << " is disabled;\n";
            continue;
        }
        ZoneObjectScore targets;
        for (const auto& [attr, settings] : group.m_score)
            targets[attr] = settings.m_target;
        // Takes the waiting score into this target: with 300 left from before, a target of 5000
        // becomes 5300. Attributes this target lacks stay in remainder for a later one. What is
        // taken is erased, so it cannot be spent twice.
        for (auto it = remainder.begin(); it != remainder.end();) {
            auto target = targets.find(it->first);
            if (target == targets.end()) {
                ++it;
                continue;
            }
            target->second += it->second;
            it = remainder.erase(it);
        }

        ZoneObjectScore                      current;
        const std::vector<IObjectFactoryPtr> factories = makeFactories(*m_map, m_database, m_rng, input, group, name, pools);
        std::vector<GeneratedZoneObject>     items;
        size_t                               made = 0;
        // made counts draws, not objects, as a rejected draw also returns true. The loop normally
        // ends when the factories have no weight left; the check below treats a run that comes
        // this close to the limit as endless.
        while (made < s_iterationLimit && makeOneObject(targets, current, factories, items))
            ++made;
        if (made >= s_iterationLimit - 1)
            throw std::runtime_error("Iteration limit reached.");

        // A negative group setting falls back to the zone's. Only the threshold is scaled by the
        // user's difficulty; the two grouping limits below are used as given.
        const int64_t threshold = scaledGuardThreshold(
            group.m_guardThreshold < 0 ? zone.m_guardThreshold : group.m_guardThreshold, m_map->m_rngTemplate.m_userSettings);
        const int64_t minToGroup = group.m_guardMinToGroup < 0 ? zone.m_guardMinToGroup : group.m_guardMinToGroup;
        const int64_t groupLimit = group.m_guardGroupLimit < 0 ? zone.m_guardGroupLimit : group.m_guardGroupLimit;

        for (GeneratedZoneObject& item : items) {
            item.m_targetName = name;
            item.m_objectType = group.m_objectType;
            item.m_isScatter  = isScatterType(group.m_objectType);
            item.m_isGuarded  = !item.m_isScatter && item.m_object->getGuard() >= threshold;
            item.m_heat       = 0;
            // A heat is drawn only when the target names some, so an empty list takes nothing from
            // the random stream.
            if (!group.m_preferredHeats.empty())
                item.m_heat = group.m_preferredHeats[size_t(genRange(*m_rng, 0, int64_t(group.m_preferredHeats.size()) - 1))];
            // -1 and above are orders set by the target; anything lower means that the heat
            // decides the order.
            item.m_placementOrder = group.m_placementOrder >= -1 ? group.m_placementOrder : item.m_heat;
            item.m_isPickable     = isPickableType(item.m_object->getType());
            if (item.m_isScatter && !item.m_isPickable)
                throw std::runtime_error(name + ": all items must be pickable, " + item.m_object->getId() + " is not.");
        }

        // The flags set above must be ready by now: grouping picks its candidates by them, and a
        // bundle inherits the target name, heat and order of one of its members.
        groupGuards(groupLimit, minToGroup, threshold, items);

        std::vector<size_t> scatter, others;
        for (size_t i = 0; i < items.size(); ++i) {
            (items[i].m_isScatter ? scatter : others).push_back(i);
            // The ids are collected after grouping, so a bundle counts as one object.
            result.m_ids.push_back(items[i].m_object->getId());
        }
        // Only the index lists are shuffled. An item's place in its list becomes m_index, which
        // the final sort uses within one placement order, so this is where the random sequence
        // comes from.
        shuffle(others, *m_rng);
        shuffle(scatter, *m_rng);
        // One angle is drawn for the whole target and shared by all its items that are not
        // scattered.
        const int32_t angle = int32_t(genRange(*m_rng, 0, 359));
        for (size_t i = 0; i < others.size(); ++i) {
            GeneratedZoneObject& item = items[others[i]];
            item.m_angle              = angle;
            item.m_index              = i;
            item.m_count              = others.size();
        }
        for (size_t i = 0; i < scatter.size(); ++i) {
            GeneratedZoneObject& item = items[scatter[i]];
            item.m_index              = i;
            item.m_count              = scatter.size();
        }

        // The targets here include the score taken over from earlier ones. With a target of 5300
        // and objects worth 5000, 300 are left, which fails when m_maxRemain is 200.
        const ZoneObjectScore left = targets - current;
        ZoneObjectScore       carry;
        for (const auto& [attr, settings] : group.m_score) {
            auto it = left.find(attr);
            if (it == left.end())
                continue;
            const int64_t value = it->second;
            if (value > settings.m_maxRemain) {
                *m_log << s_indent << name << " remainScore=" << left << ": for attr " << ZRScoreSettings::attrToString(attr)
                       << " max remain is " << settings.m_maxRemain << ", but " << value << " is generated.\n";
                throw std::runtime_error("Incorrect target scores. Make sure to create consume chains.");
            }
            // A target that consumes its remainder lets the leftover lapse; otherwise it goes on
            // to later targets.
            if (!settings.m_consumeRemain)
                carry[attr] = value;
        }
        // Adds to what is still waiting from earlier targets instead of replacing it, since this
        // target may have lacked some of those attributes.
        remainder = carry + remainder;

        *m_log << s_indent << name << " generated: " << items.size() << ", (score=" << current
               << ") unconsumed remain for next target: " << carry << "\n";
        // The items are moved out, so this has to come after the log line that still reads them.
        for (GeneratedZoneObject& item : items)
            result.m_objects.push_back(std::move(item));
    }

    // Stable: items equal in both keys keep the order they were made in.
    std::stable_sort(
        result.m_objects.begin(), result.m_objects.end(), [](const GeneratedZoneObject& a, const GeneratedZoneObject& b) {
            if (a.m_placementOrder != b.m_placementOrder)
                return a.m_placementOrder < b.m_placementOrder;
            return a.m_index < b.m_index;
        });
    std::sort(result.m_ids.begin(), result.m_ids.end());
    *m_log << s_indent << "Total generated:" << result.m_ids.size() << ", remainScore=" << remainder << "\n";
    // Score still waiting after the last target has nobody left to spend it, which means that the
    // targets do not form a complete chain.
    if (totalScoreValue(remainder) > 0)
        throw std::runtime_error("Total remainder must be 0");
    return result;
}

// Makes one weighted draw over all factories. False means that there is nothing left to draw; a
// rejected object still gives true, so the caller goes on with the reduced weights.
bool Generator::makeOneObject(const ZoneObjectScore& targets, ZoneObjectScore& currentScore,
    const std::vector<IObjectFactoryPtr>& factories, std::vector<GeneratedZoneObject>& items) const
{
    Kestrum::ProfilerScope scope("oneObject", true);
    size_t                 total = 0;
    for (const IObjectFactoryPtr& factory : factories)
        total += factory->totalFreq();
    if (total == 0)
        return false;

    const size_t    r      = size_t(m_rng->gen(total - 1));
    size_t          before = 0;
    IObjectFactory* chosen = nullptr;
    size_t          offset = 0;
    // Treats the factories' weights as consecutive ranges. With weights 80, 0 and 20 and r = 85,
    // the first range ends at 80, the empty factory is passed over, and the third is chosen with
    // offset 5, which it resolves among its own entries.
    for (const IObjectFactoryPtr& factory : factories) {
        const size_t weight = factory->totalFreq();
        if (weight != 0 && before + weight > r) {
            chosen = factory.get();
            offset = r - before;
            break;
        }
        before += weight;
    }
    if (!chosen)
        return false;

    IZoneObjectPtr object = chosen->makeWithinScoreLimits(offset, currentScore, targets);
    if (object) {
        GeneratedZoneObject item;
        item.m_object    = std::move(object);
        // A provisional value; generate sets the flag from the guard threshold once the target's
        // draws are done.
        item.m_isGuarded = true;
        items.push_back(std::move(item));
    }
    return true;
}

// Packs pickable segment objects with enough guard into bundles that are guarded as one. Items are
// filled in order: a bundle takes candidates until it refuses one, which then opens the next.
// Items that do not qualify come first in the new list, followed by the bundles. A minToGroup of
// zero or less switches grouping off without a random draw.
void Generator::groupGuards(
    int64_t groupLimit, int64_t minToGroup, int64_t threshold, std::vector<GeneratedZoneObject>& items) const
{
    if (minToGroup <= 0)
        return;
    std::vector<GeneratedZoneObject> candidates, result;
    for (GeneratedZoneObject& item : items) {
        const bool candidate = item.m_objectType == ZRScoreSettings::ObjectType::Segment && item.m_isPickable && !item.m_isScatter
            && item.m_object->getGuard() >= minToGroup;
        (candidate ? candidates : result).push_back(std::move(item));
    }
    if (candidates.empty()) {
        items = std::move(result);
        return;
    }

    IZoneObjectGroupPtr group;
    GeneratedZoneObject templateItem;
    size_t              members     = 0;
    auto                createGroup = [&] {
        (void)m_rng->genSmall(101); // a group setting that nothing reads; drawn all the same
        // The bound of the draw is inclusive, so the group is made with 2, 3 or 4.
        const uint64_t extra = m_rng->gen(2);
        group                = makeZoneObjectGroup(groupLimit, 2 + extra);
        members              = 0;
    };
    // Closes the current bundle and opens a new one. An empty bundle is neither stored nor
    // replaced, so it costs no draws. The last call also opens a bundle that stays unused, and its
    // draws are part of the random sequence.
    auto finalize = [&] {
        if (members == 0)
            return;
        group->updateMask();
        // The bundle takes its target name, heat and placement order from the member pushed last.
        // Only the object and the guard flag are its own, the latter judged by the guard of the
        // whole group.
        GeneratedZoneObject bundled = templateItem;
        bundled.m_object            = group;
        bundled.m_isGuarded         = group->getGuard() >= threshold;
        result.push_back(std::move(bundled));
        createGroup();
    };

    createGroup();
    for (size_t i = 0; i < candidates.size(); ++i) {
        GeneratedZoneObject& candidate = candidates[i];
        // The first candidate skips the push in the condition and goes into the empty group below.
        // A later one that is refused closes the bundle and is tried again on a new one; if even
        // an empty bundle refuses it, no other would help, so this throws.
        if (i == 0 || !group->tryPush(candidate.m_object)) {
            finalize();
            if (!group->tryPush(candidate.m_object))
                throw std::runtime_error("sanity check failed: failed push to empty bundle.");
        }
        ++members;
        templateItem = candidate;
    }
    finalize();
    items = std::move(result);
}

// need carries the measures from zone to zone as thousandths of the free tiles that the full
// targets would take; a m_shrunk of zero or less means not measured yet. prepared stays untouched,
// as placement works on a copy.
RewardPlacementContext placeZoneRewards(const TileZone& zone, const RewardPlacementContext& prepared,
    const GenerateRewards& generate, const MeasureRewards& measure, const PlaceRewards& place, std::ostream& log,
    const std::string& indent, RewardNeed& need)
{
    int64_t freeTiles = 0;
    for (const RewardSegment& segment : prepared.m_segments)
        freeTiles += int64_t(segment.m_free.size());
    const int64_t aim = s_fillPerMille * freeTiles / 1000;
    log << indent << " --- generate : " << zone.m_id << " --- \n";
    auto percent = [](int64_t perMille) { return std::to_string(perMille / 10) + "." + std::to_string(perMille % 10) + " %"; };

    // The share of the targets a draw asks for comes from what all of them need by the measure of
    // earlier draws: the zone's own draw is placed as it comes, whatever it needs, so that no kind of
    // object is kept or dropped by the room it takes. The compact targets are asked for in full
    // whatever the share: the others share the room they leave. The first zone of its targets draws
    // once for the measure only.
    auto share = [&] {
        // With 1000 free tiles, an aim of 600, compact targets needing 100 and the others 800, 500
        // tiles of room are left and the share is 500 * 1000 / 800 = 625. The share is at least 1,
        // because perFree divides by it.
        const int64_t room = std::max<int64_t>(aim - need.m_compact * freeTiles / 1000, 0);
        const int64_t all  = need.m_shrunk * freeTiles / 1000;
        return all > room ? std::max<int64_t>(room * 1000 / all, 1) : int64_t(1000);
    };
    auto perFree = [&](int64_t perMille, int64_t estimate) {
        // Projects a measured estimate back to the full targets: 500 tiles drawn at a share of 625
        // on 1000 free tiles give 500 * 1000000 / 625000 = 800 thousandths.
        return freeTiles > 0 ? estimate * 1000 * 1000 / (perMille * freeTiles) : int64_t(0);
    };
    // The measures of a draw at perMille: its shrunk targets' objects and its compact ones'.
    auto measured = [&](int64_t perMille, const GeneratedObjectList& objects) {
        GeneratedObjectList shrunk, compact;
        for (const GeneratedZoneObject& object : objects.m_objects) {
            auto it = zone.m_rngZone.m_scoreTargets.find(object.m_targetName);
            (it != zone.m_rngZone.m_scoreTargets.end() && it->second.m_compact ? compact : shrunk).m_objects.push_back(object);
        }
        const int64_t shrunkTiles  = measure(shrunk);
        const int64_t compactTiles = compact.m_objects.empty() ? 0 : measure(compact);
        // Compact targets are measured at 1000, as they are asked for in full at any share. The
        // shrunk need is kept at 1 or more, so that a draw needing no tiles is not mistaken for a
        // missing measure.
        return std::pair{RewardNeed{std::max<int64_t>(perFree(perMille, shrunkTiles), 1), perFree(1000, compactTiles)},
            shrunkTiles + compactTiles};
    };
    std::ostringstream lines;
    if (need.m_shrunk <= 0) {
        const GeneratedObjectList draft = generate(1000, lines);
        int64_t                   estimate;
        std::tie(need, estimate) = measured(1000, draft);
        log << indent << "Drew " << draft.m_objects.size() << " objects needing " << estimate << " tiles of " << freeTiles
            << " free for all of the targets\n";
        // Drops the draft's log, so that only the draw that gets placed is reported.
        lines.str("");
    }
    const int64_t       perMille = share();
    GeneratedObjectList objects  = generate(perMille, lines);
    // The next zones of the same targets take a running mean of the measures.
    const RewardNeed now = measured(perMille, objects).first;
    // A need of 800 and a new measure of 600 give 700, so the weight of older zones halves with
    // each new one. Both shrunk values are at least 1, which keeps the mean above zero and the
    // draft from being repeated.
    need                 = {(need.m_shrunk + now.m_shrunk) / 2, (need.m_compact + now.m_compact) / 2};
    log << indent << "Asked for " << percent(perMille) << " of the targets\n";
    log << lines.str();
    // A new draw would change the zone's content, not its room: what does not fit is left out.
    RewardPlacementContext state = prepared;
    if (!place(state, objects, true))
        throw std::runtime_error("Failed to fit some objects into zone '" + zone.m_id + "'");
    return state;
}


// Puts two marks on each anchored item: a large one coloured by the heat it asked for and a small
// one by the heat it was placed at. Differing colours show an item that did not get its requested
// heat.
void addRewardsDebugTiles(ZRMap& map, const TileZone& zone, const RewardPlacementContext& state)
{
    for (const RewardSegment& segment : state.m_segments) {
        for (const RewardPlacementItem* item : segment.m_items) {
            // An item without an anchor has no position to mark.
            if (!item->m_anchor)
                continue;
            ZRDebugTile tile;
            tile.m_pos          = item->m_anchor->m_pos;
            tile.m_brushColor   = 0;
            tile.m_brushAlpha   = 120;
            tile.m_brushPalette = 0;
            tile.m_penAlpha     = 120;
            tile.m_penPalette   = zone.m_rngZone.m_maxHeat;
            tile.m_textColor    = -2;
            tile.m_textAlpha    = 255;
            tile.m_textPalette  = 0;
            tile.m_shape        = 1;

            ZRDebugTile requested   = tile;
            requested.m_penColor    = item->m_heat + 1;
            requested.m_shapeRadius = 4;
            ZRDebugTile placed      = tile;
            placed.m_penColor       = item->m_placedHeat + 1;
            placed.m_shapeRadius    = 1;
            map.m_debugTiles.push_back(std::move(requested));
            map.m_debugTiles.push_back(std::move(placed));
        }
    }
}

}
