/*
 * Derives the working numbers of a hero, a squad and its stacks from the library records and
 * writes them into their estimated members. calculateArmy fixes the order: hero, squad, the hero's
 * share of morale and luck, stacks, squad speed, and last the hero values that depend on that
 * speed. Skill and artifact effects are scripts that change a copy of the hero's estimate under
 * the global name "h", which is then read back. Level-ups take three steps: the estimate prepares
 * the weights, a second overload draws the choices from them, and applyLevelUpChoice stores the
 * chosen skill.
 */
#include "Rules/AdventureEstimation.hpp"

#include "Rules/GeneralEstimation.hpp"
#include "IRandomGenerator.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"
#include "Logger.hpp"
#include "Lua/LuaBinder.hpp"
#include "Values/RuleMapOps.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia::Core {

namespace {

using Slot           = ArtifactSlotType;
using Handler        = LibrarySecondarySkill::HandlerType;
using SkillWeightMap = RecordMap<LibrarySecondarySkill, int32_t>;

// Capacity by slot kind. The counts must agree with the positions in wearableSlots: Ring has 2
// (Ring, Ring1) and Misc has 5 (Misc, Misc1 to Misc4), which makes 14 in both tables.
const SlotCountMap& slotCapacity()
{
    static const SlotCountMap s_table{
        {Slot::Sword, 1},
        {Slot::Shield, 1},
        {Slot::Helm, 1},
        {Slot::Torso, 1},
        {Slot::Ring, 2},
        {Slot::Neck, 1},
        {Slot::Boots, 1},
        {Slot::Cape, 1},
        {Slot::Misc, 5},
    };
    return s_table;
}

// Single positions rather than kinds. assignSlots reports as free those positions listed here that
// nothing occupies, so a position left out would never show up as free.
const SlotSet& wearableSlots()
{
    static const SlotSet s_table{Slot::Sword, Slot::Shield, Slot::Helm, Slot::Torso, Slot::Ring, Slot::Neck, Slot::Boots,
        Slot::Cape, Slot::Misc, Slot::Ring1, Slot::Misc1, Slot::Misc2, Slot::Misc3, Slot::Misc4};
    return s_table;
}

constexpr std::array<int32_t, 12> s_movePointsBySpeed{1300, 1360, 1430, 1500, 1560, 1630, 1700, 1760, 1830, 1900, 1960, 2000};
constexpr int32_t                 s_waterMovePoints = 1500;

int32_t movePointsBySpeed(int32_t armySpeed)
{
    // A negative speed moves as the slowest one.
    const size_t index = size_t(std::clamp<int32_t>(armySpeed, 0, int32_t(s_movePointsBySpeed.size()) - 1));
    // The clamp also covers the upper end: speed 3 gives 1500, and speed 11 or more gives 2000.
    return s_movePointsBySpeed[index];
}

// The names given here are the ones a calc script uses on "h", so renaming one breaks the scripts
// that use it. The description is built on the first call and shared afterwards.
const Lua::TypeInfo& heroEstimatedType()
{
    using E                         = AdventureHero::EstimatedParams;
    static const Lua::TypeInfo info = Lua::UserType<E>("AdventureHeroEstimatedParams")
                                          .field("meleeAttack", &E::meleeAttack)
                                          .field("rangedAttack", &E::rangedAttack)
                                          .field("defense", &E::defense)
                                          .field("rngParams", &E::rngParams)
                                          .field("primary", &E::primary)
                                          .field("magicIncrease", &E::magicIncrease)
                                          .field("magicResistChance", &E::magicResistChance)
                                          .field("rngParamsOpp", &E::rngParamsOpp)
                                          .field("spReduceOpp", &E::spReduceOpp)
                                          .field("manaIncrease", &E::manaIncrease)
                                          .field("mpIncrease", &E::mpIncrease)
                                          .field("mpWaterIncrease", &E::mpWaterIncrease)
                                          .field("rngMult", &E::rngMult)
                                          .field("unitSpeedAbs", &E::unitSpeedAbs)
                                          .field("unitLifeAbs", &E::unitLifeAbs)
                                          .field("unitLife", &E::unitLife)
                                          .field("extraMP", &E::extraMP)
                                          .field("extraMPWater", &E::extraMPWater)
                                          .field("manaRegenAbs", &E::manaRegenAbs)
                                          .field("scoutingRadius", &E::scoutingRadius)
                                          .field("maxLearningSpell", &E::maxLearningSpell)
                                          .field("maxTeachingSpell", &E::maxTeachingSpell)
                                          .field("schoolLevels", &E::schoolLevels)
                                          .field("extraRounds", &E::extraRounds)
                                          .field("dayIncome", &E::dayIncome)
                                          .field("surrenderDiscount", &E::surrenderDiscount)
                                          .field("neutralJoinChance", &E::neutralJoinChance)
                                          .field("greatLibraryVisitLevel", &E::greatLibraryVisitLevel)
                                          .field("bonusExperience", &E::bonusExperience)
                                          .field("eagleEyeChance", &E::eagleEyeChance)
                                          .field("necromancy", &E::necromancy)
                                          .field("regenerateStackHealth", &E::regenerateStackHealth)
                                          .build();
    return info;
}

// Goes one step down the upgrade link and gives the unit itself when it has no base. A unit and
// its upgrade thus compare equal in calculateSquad and in the unit speciality of calculateStack.
// The unit must not be null.
LibraryUnitConstPtr baseUnitOf(LibraryUnitConstPtr unit)
{
    return unit->baseUpgrade ? unit->baseUpgrade : unit;
}

// Accepts a null hero and a hero without a speciality, so a true result also proves that specId
// can be dereferenced.
bool isSpecType(const LibraryHero* hero, LibraryHeroSpec::Type type)
{
    return hero && hero->specId && hero->specId->type == type;
}

// An ordered set that keeps the first insertion order and holds each member once.
class ArtifactList {
public:
    void insert(LibraryArtifactConstPtr artifact)
    {
        // A null artifact is dropped here, so users of the list can dereference its entries
        // without a check.
        if (artifact && m_seen.insert(artifact).second)
            m_list.push_back(artifact);
    }
    const std::vector<LibraryArtifactConstPtr>& list() const { return m_list; }

private:
    // Serves only to detect repeats; its own order is by pointer and differs between runs, so the
    // list below is the one to iterate.
    std::set<LibraryArtifactConstPtr>    m_seen;
    std::vector<LibraryArtifactConstPtr> m_list;
};

// Fills the slot bookkeeping and gives the worn artifacts, parts included.
std::vector<LibraryArtifactConstPtr> assignSlots(const AdventureHero& hero, AdventureHero::ArtifactSlots& slots)
{
    ArtifactList worn;
    // Starts from the full capacity; what the worn artifacts require is taken off after the loop.
    slots.freeCount = slotCapacity();
    for (const auto& [slot, artifact] : hero.artifactsOn) {
        // Artifacts in these three positions are left out of the slot counts and of the returned
        // list, so calculateHeroStats does not run their scripts or add their bonuses.
        if (!artifact || slot == Slot::BmShoot || slot == Slot::BmAmmo || slot == Slot::BmTent)
            continue;
        worn.insert(artifact);
        // An artifact without an explicit slot list takes one slot of its own kind; otherwise the
        // list alone counts and has to include the main slot too.
        if (artifact->slotsUsed.empty())
            slots.required[artifact->slot] += 1;
        for (const auto& [kind, count] : artifact->slotsUsed)
            slots.required[kind] += count;
        // The kind is counted from the artifact, while the exact position comes from the map key:
        // a ring worn in Ring1 counts under Ring but occupies Ring1.
        slots.mainUsed[artifact->slot] += 1;
        slots.mainUsedSlots.insert(slot);
        // Parts give their effects like worn artifacts but add nothing to the slot counts
        // themselves.
        for (LibraryArtifactConstPtr part : artifact->parts)
            worn.insert(part);
    }
    subtractCounts(slots.freeCount, slots.required);
    // What remains after the main slots are taken off must be found elsewhere. For an artifact
    // worn on Torso that uses Torso 1 and Ring 2, Torso drops to 0 and Ring stays at 2, so both
    // ring positions are sought below.
    slots.extraRequired = slots.required;
    subtractCounts(slots.extraRequired, slots.mainUsed);

    // The lambda lets a return give up the whole placement at the first kind that does not fit,
    // while the code after it still runs. Positions already placed stay in extraUsedSlots.
    [&] {
        for (const auto& [kind, count] : slots.extraRequired) {
            if (count == 0)
                continue;
            std::vector<Slot> candidates;
            if (kind == Slot::Misc)
                candidates = {Slot::Misc, Slot::Misc1, Slot::Misc2, Slot::Misc3, Slot::Misc4};
            else if (kind == Slot::Ring)
                candidates = {Slot::Ring, Slot::Ring1};
            else
                candidates = {kind};
            // More slots are wanted than the kind has positions, so no placement can succeed.
            if (int64_t(candidates.size()) < count)
                return;
            int32_t inserted = 0;
            for (Slot candidate : candidates) {
                if (inserted >= count)
                    break;
                // A position that holds an artifact of its own cannot also serve as an extra slot,
                // so the next candidate is tried.
                if (slots.mainUsedSlots.contains(candidate))
                    continue;
                slots.extraUsedSlots.insert(candidate);
                ++inserted;
            }
            if (inserted < count)
                return;
        }
    }();

    // Needs both sets finished: the free positions are the wearable ones found in neither.
    slots.allUsed = uniteSlots(slots.extraUsedSlots, slots.mainUsedSlots);
    for (Slot slot : wearableSlots()) {
        if (!slots.allUsed.contains(slot))
            slots.freeSlots.insert(slot);
    }
    return worn.list();
}

// The entries in the order of their ids (the map's own order), so that a seed draws the same skill
// on every run.
std::vector<std::pair<LibrarySecondarySkillConstPtr, int32_t>> orderedEntries(const SkillWeightMap& weights)
{
    return {weights.begin(), weights.end()};
}

// Weighted draw with an 8-bit draw: a single entry is taken whatever its weight; all weights 0 draw
// nothing; weights that do not fit one 8-bit draw are refused.
template<class K>
std::optional<K> weightedDraw(const std::vector<std::pair<K, int32_t>>& entries, IRandomGenerator& rng)
{
    if (entries.empty())
        return std::nullopt;
    // Returns before the generator is touched, as do the empty and all-zero cases. Changing that
    // would shift the later draws of the same seed.
    if (entries.size() == 1)
        return entries.front().first;
    // Summed in 64 bits so that large 32-bit weights cannot overflow before the range check.
    int64_t sum = 0;
    for (const auto& entry : entries)
        sum += entry.second;
    if (sum == 0)
        return std::nullopt;
    if (sum < 0 || sum > 256)
        throw std::runtime_error(
            "weighted draw: the weights sum to " + std::to_string(sum) + ", an 8-bit draw takes a sum from 0 to 256");
    // With at most 256 as the sum, sum - 1 fits the 8-bit argument. For weights 3, 0 and 5 the
    // argument is 7; an r of 2 takes the first entry and an r of 3 the third, since the running
    // total must exceed r. A weight of 0 is therefore passed over.
    const int64_t r       = rng.genSmall(uint8_t(sum - 1));
    int64_t       running = 0;
    for (const auto& [key, weight] : entries) {
        running += weight;
        if (running > r)
            return key;
    }
    // Reached only if r is not below the sum, because the last running total equals the sum.
    return std::nullopt;
}

// A forced list replaces the regular one completely; the two are not mixed.
const SkillWeightMap& pick(const AdventureHero::SkillWeights& weights)
{
    return weights.forced.empty() ? weights.regular : weights.forced;
}

// Gives null when nothing can be drawn, which addChoice in the level-up drops.
LibrarySecondarySkillConstPtr drawSkill(const AdventureHero::SkillWeights& weights, IRandomGenerator& rng)
{
    return weightedDraw(orderedEntries(pick(weights)), rng).value_or(nullptr);
}

// Returns -1 for an unknown skill, since 0 is already the first real level. The level-up relies on
// this when it offers the known level plus one.
int32_t knownLevel(const AdventureHero& hero, LibrarySecondarySkillConstPtr skill)
{
    for (const HeroSkill& entry : hero.secSkills) {
        if (entry.skill == skill)
            return entry.level;
    }
    return -1;
}

const char* flag(bool value)
{
    return value ? "1" : "0";
}

std::string stateText(const AdventureHero::LevelupSkillState& state)
{
    return std::string("SuggestUpg: ") + flag(state.suggestUpg) + ", SuggestNew:" + flag(state.suggestNew)
        + ", ForceUpg: " + flag(state.forceUpg) + ", ForceNew:" + flag(state.forceNew);
}

// Decides whether a skill group has waited long enough to be forced. With period 3, counters 0 and
// 1 are not due and 2 is, so the third level-up in a row without the group forces it. A group with
// nothing to offer is not forced even when due, and the possible flag later decides whether the
// counter grows.
void applyGuarantee(AdventureHero::LevelupSkillState& state, int32_t period, int32_t counter, const SkillWeightMap& upgrades,
    const SkillWeightMap& news)
{
    state.period     = period;
    state.suggestUpg = !upgrades.empty();
    state.suggestNew = !news.empty();
    state.possible   = state.suggestUpg || state.suggestNew;
    const bool due   = counter >= period - 1;
    state.forceUpg   = due && state.suggestUpg;
    state.forceNew   = due && state.suggestNew;
}

// Dereferences the keys, so the map must hold no null skill; calculateHeroLevelUp filters nulls
// out while it builds its maps.
SkillWeightMap withHandler(const SkillWeightMap& weights, Handler handler)
{
    SkillWeightMap result;
    for (const auto& [skill, weight] : weights) {
        if (skill->handler == handler)
            result.emplace(skill, weight);
    }
    return result;
}

}

// The database is asked for its rules at once, so it must not be null, and it is used again by
// calculateHeroStats, so it must outlive this object.
AdventureEstimation::AdventureEstimation(const IGameDatabase* database)
    : m_database(database)
    , m_rules(database->gameRules())
{ }

// Has to run on a state before the hero estimate is put into it, because that estimate is passed
// as the type bound here.
void AdventureEstimation::bindTypes(Lua::State& state) const
{
    GeneralEstimation::bindTypes(state);
    state.bind(heroEstimatedType());
}

// Rebuilds the estimate in layers: skills first, then worn artifacts, then limits, spells,
// level-up weights and income. The order matters because each read of "h" replaces the whole
// estimate, so values set on the C++ side must be written either before "h" is set or after the
// last read. A hero without a library record is left untouched.
void AdventureEstimation::calculateHeroStats(AdventureHero& hero) const
{
    if (!hero.library)
        return;
    AdventureHero::EstimatedParams& estimated = hero.estimated;
    // Starting from defaults keeps a repeated calculation from adding the same bonuses twice.
    estimated                                 = AdventureHero::EstimatedParams{};
    estimated.primary                         = hero.primary;
    // A set, so a spell that is both in the book and provided by an artifact is listed once.
    RecordSet<LibrarySpell> spells(hero.spellbook.begin(), hero.spellbook.end());

    // Each request flag works once and is cleared. If both are set, the experience is first taken
    // from the level, and the level is then derived from that new experience.
    if (hero.recalcExpFromLevel) {
        hero.experience         = GeneralEstimation::getExperienceForLevel(hero.level);
        hero.recalcExpFromLevel = false;
    }
    if (hero.recalcLevelFromExp) {
        hero.level              = GeneralEstimation::getLevelByExperience(hero.experience);
        hero.recalcLevelFromExp = false;
    }
    estimated.experienceStartLevel = GeneralEstimation::getExperienceForLevel(hero.level);
    // The table has no level after the last: no experience reaches it.
    estimated.experienceNextLevel = hero.level >= kLastHeroLevel ? std::numeric_limits<int64_t>::max()
                                                                 : GeneralEstimation::getExperienceForLevel(hero.level + 1);

    // Gives the scripts an entry for each resource to add to; the entries still at 0 are removed
    // at the end.
    for (LibraryResourceConstPtr resource : m_database->resources()->records())
        estimated.dayIncome.data[resource] = 0;

    // A fresh state for each calculation, so no global of one hero reaches another.
    Lua::State state;
    bindTypes(state);
    Lua::setGlobal(state, "h", estimated);
    Lua::setGlobal(state, "heroLevel", hero.level);

    const LibraryHeroSpec* spec = hero.library->specId;
    for (const HeroSkill& entry : hero.secSkills) {
        // Skills with this handler run no script here.
        if (!entry.skill || entry.skill->handler == Handler::Special)
            continue;
        // The state is shared by all the skills, so both globals must be set again before each
        // script; otherwise it would see the previous skill's values.
        Lua::setGlobal(state, "skillLevel", entry.level);
        Lua::setGlobal(state, "isSpec", spec && spec->type == LibraryHeroSpec::Type::Skill && spec->skillId == entry.skill);
        GeneralEstimation::runLines(state, entry.skill->calc);
    }
    estimated = Lua::getGlobal<AdventureHero::EstimatedParams>(state, "h");

    // So far only skill scripts have run, so the whole morale and luck is credited to skills. The
    // copy kept below lets the artifact share be computed later as a difference.
    estimated.moraleDetails.leadership = estimated.rngParams.morale;
    estimated.luckDetails.skill        = estimated.rngParams.luck;
    const PrimaryRngParams afterSkills = estimated.rngParams;

    // Placed between the two script passes: the read above would have overwritten the slot data,
    // and "h" is set again below with the data included.
    const std::vector<LibraryArtifactConstPtr> worn = assignSlots(hero, estimated.artifactSlots);

    Lua::setGlobal(state, "h", estimated);
    for (LibraryArtifactConstPtr artifact : worn)
        GeneralEstimation::runLines(state, artifact->calc);
    estimated = Lua::getGlobal<AdventureHero::EstimatedParams>(state, "h");

    std::vector<std::pair<SpellCastParams, LibraryArtifactConstPtr>> casts;
    // Runs after the last read of "h", which would otherwise discard these additions. Parts are in
    // the list as well, so their bonuses, spells and casts count too.
    for (LibraryArtifactConstPtr artifact : worn) {
        spells.insert(artifact->providedSpells.begin(), artifact->providedSpells.end());
        if (artifact->scrollSpell)
            spells.insert(artifact->scrollSpell);
        estimated.protectSpells.merge(artifact->protectSpells);
        estimated.forbidSpells.merge(artifact->forbidSpells);
        estimated.primary.ad.attack += artifact->statBonus.ad.attack;
        estimated.primary.ad.defense += artifact->statBonus.ad.defense;
        estimated.primary.magic.sp += artifact->statBonus.magic.sp;
        estimated.primary.magic.intelligence += artifact->statBonus.magic.intelligence;
        estimated.noPenalty.insert(artifact->noPenalty.begin(), artifact->noPenalty.end());
        for (const SpellCastParams& cast : artifact->spellCasts)
            casts.emplace_back(cast, artifact);
        if (artifact->special != LibraryArtifact::Special::None)
            estimated.specials.insert(artifact->special);
    }
    // With morale 1 after the skills and 3 after the artifacts, leadership shows 1 and artifacts
    // 2.
    estimated.moraleDetails.artifacts = estimated.rngParams.morale - afterSkills.morale;
    estimated.luckDetails.artifacts   = estimated.rngParams.luck - afterSkills.luck;
    estimated.spellCasts              = std::move(casts);

    const LibraryGameRules::Limits& limits = m_rules->limits;
    // The limits apply to the sum of own values and artifact bonuses; hero.primary itself stays
    // unlimited. Spell power and intelligence do not fall below 1, while attack and defense may be
    // 0.
    estimated.primary.ad.attack            = capValue(estimated.primary.ad.attack, 0, limits.maxHeroAd.attack);
    estimated.primary.ad.defense           = capValue(estimated.primary.ad.defense, 0, limits.maxHeroAd.defense);
    estimated.primary.magic.sp             = capValue(estimated.primary.magic.sp, 1, limits.maxHeroMagic.sp);
    estimated.primary.magic.intelligence   = capValue(estimated.primary.magic.intelligence, 1, limits.maxHeroMagic.intelligence);

    for (LibrarySpellConstPtr spell : spells) {
        if (!spell)
            continue;
        int32_t       cost  = spell->manaCost;
        const int32_t level = schoolLevelFor(estimated.schoolLevels, spell->school);
        // Any school level above 0 takes the spell's own level off the cost once: a level 3 spell
        // costing 15 costs 12, whether the school level is 1 or 3.
        if (level > 0)
            cost -= spell->level;
        estimated.spells.push_back({spell, cost, level, 0});
    }
    // The id breaks ties, so the list does not depend on the order of the set.
    std::sort(estimated.spells.begin(), estimated.spells.end(), [](const auto& a, const auto& b) {
        if (a.spell->pres.order != b.spell->pres.order)
            return a.spell->pres.order < b.spell->pres.order;
        return a.spell->id < b.spell->id;
    });

    // Needs the final level from the recalculation above, and writes into the estimate after the
    // last script read so that the weights survive.
    calculateHeroLevelUp(hero);

    // A match means the speciality is not null, so spec is used without another check.
    if (isSpecType(hero.library, LibraryHeroSpec::Type::Income)) {
        zeroFillKeys(estimated.dayIncome.data, spec->dayIncome.data);
        for (const auto& [resource, amount] : spec->dayIncome.data)
            estimated.dayIncome.data[resource] += amount;
    }
    // Removes the zero entries made for the scripts, so the income lists only resources that
    // really change.
    dropZeroValues(estimated.dayIncome.data);
}

// Runs the whole chain for an army. Each step reads results of earlier ones, so the calls cannot
// be reordered freely. Without a hero the steps for the hero are skipped and the stacks get only
// the squad's and their own values.
void AdventureEstimation::calculateArmy(AdventureArmy& army, LibraryTerrainConstPtr terrain) const
{
    int32_t validCount = 0;
    for (size_t i = 0; i < army.squad.stacks.size(); ++i) {
        AdventureStack& stack = army.squad.stacks[i];
        // squadIndex counts all positions and validIndex only valid stacks: for valid, invalid,
        // valid the squad indexes are 0, 1, 2 and the valid stacks get 0 and 1.
        stack.squadIndex      = int32_t(i);
        if (stack.isValid())
            stack.validIndex = validCount++;
    }
    AdventureHero& hero    = army.hero;
    const bool     hasHero = hero.library != nullptr;
    // Comes before the squad, because the alliance special below and the hero's morale and luck
    // are read from this result.
    if (hasHero)
        calculateHeroStats(hero);
    const bool alliance = hasHero && hero.estimated.specials.contains(LibraryArtifact::Special::FactionsAlliance);
    // Resets the squad estimate, so the hero's share can only be added after it.
    calculateSquad(army.squad, alliance, terrain);
    if (hasHero)
        calculateSquadHeroRng(army.squad, hero);

    // Stands in for a hero without a record, so that calculateStack takes its path without hero
    // bonuses.
    const AdventureHero noHero;
    for (AdventureStack& stack : army.squad.stacks)
        calculateStack(*m_rules, stack, army, terrain, hasHero ? hero : noHero);
    // Must follow the stack loop, where terrain and hero bonuses change the speeds; the hero's
    // move points then need the army speed found here.
    calculateSquadSpeed(army.squad);
    if (hasHero) {
        calculateHeroStatsAfterSquad(hero, army.squad);
        // Cleared after the first full calculation, so later ones do not refill mana and move
        // points.
        hero.newBornHero = false;
    }
    // Weekly income comes from the squad's units alone and daily income from the hero alone.
    army.weekIncome = army.squad.estimated.weekIncome;
    army.dayIncome  = hasHero ? hero.estimated.dayIncome : ResourceAmount{};
}

// Calculates one stack against an army that calculateArmy has already processed, since it reads
// the stored squad and hero estimates. The army is const here, so the summoned stack does not
// affect its morale, luck or speed.
void AdventureEstimation::calculateArmySummon(
    const AdventureArmy& army, LibraryTerrainConstPtr terrain, AdventureStack* stack) const
{
    if (!stack)
        return;
    const AdventureHero noHero;
    calculateStack(*m_rules, *stack, army, terrain, army.hero.library ? army.hero : noHero);
}

// Uses the stored estimate, so the hero must have been calculated before. Mana grows by the
// regeneration but not past the maximum: with maximum 30, 28 and a regeneration of 5 give 30. Mana
// already above the maximum is kept, because the missing amount is held at 0.
void AdventureEstimation::calculateDayStart(AdventureHero& hero) const
{
    const AdventureHero::EstimatedParams& h       = hero.estimated;
    const int32_t                         missing = std::max(h.maxMana - hero.mana, 0);
    hero.mana += std::min(h.manaRegenAbs, missing);
    hero.movePointsRemain = hero.thisDayMovePoints = h.nextDayMovePoints;
}

// Collects what the units give the squad as a whole, without the hero. It also sets the basic
// stats of the valid stacks, which calculateStack later sets anew.
void AdventureEstimation::calculateSquad(AdventureSquad& squad, bool alliance, LibraryTerrainConstPtr terrain) const
{
    AdventureSquad::EstimatedParams& q = squad.estimated;
    q                                  = AdventureSquad::EstimatedParams{};
    std::set<LibraryFactionConstPtr> factions;
    std::set<LibraryUnitConstPtr>    baseUnits;
    if (terrain)
        q.rngMult *= terrain->bonusAll.rngMult;

    for (AdventureStack& stack : squad.stacks) {
        if (!stack.isValid())
            continue;
        const LibraryUnit&            unit      = *stack.library;
        const LibraryUnit::Abilities& abilities = unit.abilities;
        factions.insert(unit.factionId);
        stack.estimated.primary = unit.primary;
        // Assigned, not added: one undead stack or five cost the same single point.
        if (abilities.nonLivingType == LibraryUnit::Abilities::NonLivingType::Undead)
            q.moraleDetails.undead = -1;
        // The best squad bonus and the strongest opponent penalty count; they do not add up. Units
        // giving morale 1 and 2 yield 2.
        q.rngParams.luck      = std::max(q.rngParams.luck, abilities.squadBonus.luck);
        q.rngParams.morale    = std::max(q.rngParams.morale, abilities.squadBonus.morale);
        q.rngParamsOpp.luck   = std::min(q.rngParamsOpp.luck, abilities.opponentBonus.luck);
        q.rngParamsOpp.morale = std::min(q.rngParamsOpp.morale, abilities.opponentBonus.morale);
        // The multipliers do add up across units, so each base unit counts once. If a unit and its
        // upgrade are both present, the first in stack order supplies the values.
        if (baseUnits.insert(baseUnitOf(&unit)).second) {
            q.rngMult *= abilities.squadBonus.rngMult;
            q.rngMultOpp *= abilities.opponentBonus.rngMult;
        }
        q.manaCost    = std::min(q.manaCost, abilities.squadBonus.manaCost);
        q.manaCostOpp = std::max(q.manaCostOpp, abilities.opponentBonus.manaCost);
        mergeMax(q.weekIncome.data, abilities.weekIncome.data);
    }
    // Recorded before the faction bonus and the undead penalty enter the morale, so the detail
    // shows the creatures' part alone.
    q.moraleDetails.creatures = q.rngParams.morale;
    q.luckDetails.creatures   = q.rngParams.luck;

    // The number of factions beyond the first. One faction gives x = 0 and a bonus of 1; three
    // give x = 2 and a bonus of -1. Units without a faction count together as one more.
    int32_t x = int32_t(factions.size()) - 1;
    if (alliance) {
        int32_t goodOrNeutral = 0;
        int32_t others        = 0;
        for (LibraryFactionConstPtr faction : factions) {
            using A = LibraryFaction::Alignment;
            if (faction && (faction->alignment == A::Good || faction->alignment == A::Neutral))
                ++goodOrNeutral;
            else
                ++others;
        }
        // Under the alliance, all good and neutral factions count as one, which leaves the others
        // as the extra ones. Two good factions and one of another alignment give x = 1 instead of
        // 2. With no good or neutral faction, x stays as it was.
        if (goodOrNeutral > 0)
            x = others;
    }
    // With no valid stack x is -1, which must not be shown as a negative number of factions.
    q.moraleDetails.extraFactions = std::max(x, 0);
    q.moraleDetails.factionsBonus = 1 - x;
    q.rngParams.morale            = (1 - x) + q.rngParams.morale + q.moraleDetails.undead;

    const GeneralEstimation general(m_rules);
    q.moraleDetails.total  = q.rngParams.morale;
    q.luckDetails.total    = q.rngParams.luck;
    q.moraleDetails.chance = general.estimateMoraleRoll(q.rngParams.morale, q.rngMult);
    q.luckDetails.chance   = general.estimateLuckRoll(q.rngParams.luck, q.rngMult);
}

// Adds the hero's share on top of calculateSquad's result. It must run exactly once after each
// calculateSquad, because a second run would add everything again.
void AdventureEstimation::calculateSquadHeroRng(AdventureSquad& squad, const AdventureHero& hero) const
{
    if (!hero.library)
        return;
    const AdventureHero::EstimatedParams& h = hero.estimated;
    AdventureSquad::EstimatedParams&      q = squad.estimated;
    q.moraleDetails.undead += h.moraleDetails.undead;
    q.moraleDetails.extraFactions += h.moraleDetails.extraFactions;
    q.moraleDetails.factionsBonus += h.moraleDetails.factionsBonus;
    q.moraleDetails.creatures += h.moraleDetails.creatures;
    q.moraleDetails.leadership += h.moraleDetails.leadership;
    q.moraleDetails.artifacts += h.moraleDetails.artifacts;
    q.luckDetails.creatures += h.luckDetails.creatures;
    q.luckDetails.skill += h.luckDetails.skill;
    q.luckDetails.artifacts += h.luckDetails.artifacts;
    q.rngParams.luck += h.rngParams.luck;
    q.rngParams.morale += h.rngParams.morale;
    q.rngParamsOpp.luck += h.rngParamsOpp.luck;
    q.rngParamsOpp.morale += h.rngParamsOpp.morale;
    // Multipliers combine by product, whereas the morale and luck values above are summed.
    q.rngMult *= h.rngMult;

    const GeneralEstimation general(m_rules);
    // The totals and chances from calculateSquad no longer match the changed values, so they are
    // worked out again.
    q.moraleDetails.total  = q.rngParams.morale;
    q.luckDetails.total    = q.rngParams.luck;
    q.moraleDetails.chance = general.estimateMoraleRoll(q.rngParams.morale, q.rngMult);
    q.luckDetails.chance   = general.estimateLuckRoll(q.rngParams.luck, q.rngMult);
}

// The army marches as fast as its slowest valid stack, while the battle speed is that of the
// fastest.
void AdventureEstimation::calculateSquadSpeed(AdventureSquad& squad) const
{
    bool    any       = false;
    int32_t armySpeed = 0;
    int32_t maxSpeed  = 0;
    for (const AdventureStack& stack : squad.stacks) {
        if (!stack.isValid())
            continue;
        // The flag makes the first valid stack set the value; a plain minimum starting from 0
        // would stay at 0. Without valid stacks the army speed is 0, which gives the lowest move
        // points.
        armySpeed = any ? std::min(armySpeed, stack.estimated.primary.armySpeed) : stack.estimated.primary.armySpeed;
        maxSpeed  = std::max(maxSpeed, stack.estimated.primary.speed);
        any       = true;
    }
    squad.estimated.armySpeed      = armySpeed;
    squad.estimated.maxBattleSpeed = maxSpeed;
}

void AdventureEstimation::calculateHeroStatsAfterSquad(AdventureHero& hero, const AdventureSquad& squad) const
{
    if (!hero.library)
        return;
    AdventureHero::EstimatedParams& h = hero.estimated;
    // Ten mana for each point of intelligence before the bonus, so intelligence 3 starts from 30.
    h.maxMana                         = int32_t(applyBonus(h.primary.magic.intelligence * 10, h.manaIncrease));
    hero.armyMaxBattleSpeed           = squad.estimated.maxBattleSpeed;
    hero.armySpeed                    = squad.estimated.armySpeed;

    const int32_t points     = movePointsBySpeed(hero.armySpeed);
    h.armyMovePoints         = points;
    // The flat extra is added after the bonus and is not increased by it. Movement on water starts
    // from a fixed value and ignores the army speed.
    h.nextDayMovePoints      = int32_t(applyBonus(points, h.mpIncrease)) + h.extraMP;
    h.nextDayMovePointsWater = int32_t(applyBonus(s_waterMovePoints, h.mpWaterIncrease)) + h.extraMPWater;
    // Only a new hero starts with full mana and move points; for others the current values stay as
    // they are until calculateDayStart.
    if (hero.newBornHero) {
        hero.mana              = h.maxMana;
        hero.thisDayMovePoints = hero.movePointsRemain = h.nextDayMovePoints;
    }
    hero.armyRngParams     = squad.estimated.rngParams;
    hero.armyRngParamsOpp  = squad.estimated.rngParamsOpp;
    hero.armyMoraleDetails = squad.estimated.moraleDetails;
    hero.armyLuckDetails   = squad.estimated.luckDetails;
}

// Builds the stack's numbers from its unit, the squad estimate and, if there is one, the hero. It
// relies on the squad estimate being complete, the hero's morale and luck included.
void AdventureEstimation::calculateStack(const LibraryGameRules& rules, AdventureStack& stack, const AdventureArmy& army,
    LibraryTerrainConstPtr terrain, const AdventureHero& hero) const
{
    if (!stack.isValid())
        return;
    using Abilities                             = LibraryUnit::Abilities;
    const LibraryUnit&                     unit = *stack.library;
    const Abilities&                       ab   = unit.abilities;
    AdventureStack::EstimatedParams&       e    = stack.estimated;
    const AdventureSquad::EstimatedParams& q    = army.squad.estimated;

    e.moraleDetails = q.moraleDetails;
    e.luckDetails   = q.luckDetails;
    // Starts again from the unit's own values, so the bonuses below do not pile up when the army
    // is recalculated.
    e.primary       = unit.primary;
    e.rngParams     = q.rngParams;
    // Units that are not living ignore the squad's morale, and their details are reset so that
    // none of the squad's parts are shown. Gargoyles are the exception and keep it.
    if (ab.type != Abilities::Type::Living && ab.nonLivingType != Abilities::NonLivingType::Gargoyle) {
        e.hasMorale                = false;
        e.rngParams.morale         = 0;
        e.moraleDetails            = MoraleDetails{};
        e.moraleDetails.unaffected = true;
    } else {
        e.hasMorale = true;
    }
    // Taken before the minimum levels are applied. With luck -2 and a minimum of 0, the total
    // still shows -2 while the chance is computed from 0.
    e.moraleDetails.total = e.rngParams.morale;
    e.luckDetails.total   = e.rngParams.luck;
    e.rngMult             = q.rngMult;

    e.moraleDetails.minimalMoraleLevel = ab.minimalMoraleLevel;
    e.luckDetails.minimalLuckLevel     = ab.minimalLuckLevel;
    e.rngParams.morale                 = std::max(e.rngParams.morale, ab.minimalMoraleLevel);
    e.rngParams.luck                   = std::max(e.rngParams.luck, ab.minimalLuckLevel);

    const GeneralEstimation general(m_rules);
    e.moraleDetails.chance = general.estimateMoraleRoll(e.rngParams.morale, e.rngMult);
    e.luckDetails.chance   = general.estimateLuckRoll(e.rngParams.luck, e.rngMult);

    // On its home terrain a stack gains one point each of battle speed, attack and defense; its
    // army speed is unchanged. A unit without a faction gets nothing.
    if (terrain && unit.factionId && unit.factionId->nativeTerrain == terrain) {
        e.primary.speed += 1;
        e.primary.ad.attack += 1;
        e.primary.ad.defense += 1;
    }
    e.magicReduce           = ab.magicReduce;
    e.magicOppSuccessChance = ab.magicOppSuccessChance;
    e.immunities            = ab.immunes;
    // Keeps the part of the immunities that cannot be broken: all of them, or none if the unit's
    // immunities are breakable.
    e.unbreakableImmunities = ab.immuneBreakable ? SpellFilter{} : ab.immunes;
    e.immunitiesBrokenBad = e.immunitiesBrokenGood = false;
    e.regenerate                                   = ab.regenerate;
    e.noPenalty                                    = std::set<RangeAttackPenalty>(ab.noPenalty.begin(), ab.noPenalty.end());
    e.castsOnHit                                   = ab.castsOnHit;
    e.fixedCast                                    = ab.fixedCast;

    // All that follows comes from the hero, so a stack without one is finished here, before the
    // attack and defense limits.
    if (!hero.library)
        return;
    const AdventureHero::EstimatedParams& h = hero.estimated;
    e.primary.ad.attack += h.primary.ad.attack;
    e.primary.ad.defense += h.primary.ad.defense;
    e.primary.speed += h.unitSpeedAbs;
    // Scales the damage with the hero's attack, already limited and with artifacts included:
    // attack 4 turns damage 2 to 3 into 10 to 15.
    if (unit.bmArtifact) {
        e.primary.dmg.min *= h.primary.ad.attack + 1;
        e.primary.dmg.max *= h.primary.ad.attack + 1;
    }
    e.magicReduce.all *= h.unitMagicReduce.all;
    e.magicReduce.air *= h.unitMagicReduce.air;
    e.magicReduce.earth *= h.unitMagicReduce.earth;
    e.magicReduce.fire *= h.unitMagicReduce.fire;
    e.magicReduce.water *= h.unitMagicReduce.water;
    // Multiplies by one minus the resist chance, so a chance of 1/4 leaves 3/4 of the value. The
    // chance is held at 99/100 at most, so the factor stays at 1/100 or more.
    e.magicOppSuccessChance *= BonusRatio(1, 1) + -std::min(h.magicResistChance, BonusRatio(99, 100));
    // Regeneration and the relative life bonus from the hero reach living units only, while the
    // flat life below is given to every stack and is not scaled.
    if (ab.type == Abilities::Type::Living) {
        e.regenerate        = e.regenerate || h.regenerateStackHealth;
        e.primary.maxHealth = int32_t(applyBonus(e.primary.maxHealth, h.unitLife));
    }
    e.primary.maxHealth += h.unitLifeAbs;
    e.primary.ad.attack  = capValue(e.primary.ad.attack, 0, rules.limits.maxUnitAd.attack);
    e.primary.ad.defense = capValue(e.primary.ad.defense, 0, rules.limits.maxUnitAd.defense);
    // Protection from the hero's artifacts enters both filters, so it also counts among the
    // immunities that cannot be broken.
    e.immunities.merge(h.protectSpells);
    e.unbreakableImmunities.merge(h.protectSpells);
    e.immunitiesBrokenBad = e.immunitiesBrokenGood = h.specials.contains(LibraryArtifact::Special::BreakImmunities);
    e.noPenalty.insert(h.noPenalty.begin(), h.noPenalty.end());

    const LibraryHeroSpec* spec = hero.library->specId;
    if (!spec)
        return;
    if (spec->type == LibraryHeroSpec::Type::SpecialSpeed) {
        e.primary.speed += 2;
    } else if (spec->type == LibraryHeroSpec::Type::Unit && spec->unitId == baseUnitOf(&unit)) {
        e.primary.armySpeed += 1;
        e.primary.speed += 1;
        const int32_t tier = unit.level / 10;
        // Guards the division below: a unit level under 10 gives tier 0.
        if (tier == 0)
            throw std::runtime_error("unit '" + unit.id + "' has level " + std::to_string(unit.level)
                + ": the speciality bonus needs a level of at least 10");
        // Whole steps only: a hero of level 10 with a unit of level 35 has tier 3 and m = 3.
        const int32_t m = hero.level / tier;
        // Adds a twentieth of the unit's basic value per step, and the 19 rounds up: m = 3 and
        // attack 6 give (18 + 19) / 20 = 1. The unit's own value is used, not the one already
        // raised by the hero.
        e.primary.ad.attack += (m * unit.primary.ad.attack + 19) / 20;
        e.primary.ad.defense += (m * unit.primary.ad.defense + 19) / 20;
        // Limited a second time, because the speciality is added after the first limit.
        e.primary.ad.attack  = capValue(e.primary.ad.attack, 0, rules.limits.maxUnitAd.attack);
        e.primary.ad.defense = capValue(e.primary.ad.defense, 0, rules.limits.maxUnitAd.defense);
    }
}

// Prepares the weights for the next level-up without drawing anything. The forced lists are set
// here but never cleared, so the estimate must have been reset first, as calculateHeroStats does.
void AdventureEstimation::calculateHeroLevelUp(AdventureHero& hero) const
{
    if (!hero.library)
        return;
    const LibraryHero& record = *hero.library;
    if (!record.factionId)
        throw std::runtime_error("hero '" + record.id + "' has no faction, so no hero class for its level-ups");
    const bool                      warrior   = record.isWarrior;
    const LibraryFactionHeroClass&  heroClass = warrior ? record.factionId->warriorClass : record.factionId->mageClass;
    AdventureHero::EstimatedParams& h         = hero.estimated;

    h.levelupPrimaryWeights.clear();
    // Levels 1 to 9 use the low-level table; from level 10 on the other one applies.
    for (const auto& [type, weight] : hero.level < 10 ? heroClass.lowLevelIncrease : heroClass.highLevelIncrease)
        h.levelupPrimaryWeights[type] = weight;

    SkillWeightMap weights;
    for (const auto& [skill, weight] : heroClass.skills) {
        // The class weight and the skill's own frequency for this kind of hero are added together.
        if (skill)
            weights[skill] = weight + (warrior ? skill->frequencyWarrior : skill->frequencyMage);
    }

    SkillWeightMap upgrades;
    for (const HeroSkill& entry : hero.secSkills) {
        // Level 2 is the highest, so such a skill cannot be offered as an upgrade.
        if (!entry.skill || entry.level >= 2)
            continue;
        // A skill the class does not list has weight 0 here.
        auto          it      = weights.find(entry.skill);
        const int32_t weight  = it == weights.end() ? 0 : it->second;
        // At least 1, so that a known skill the class does not list can still be drawn.
        upgrades[entry.skill] = std::max(weight, 1);
    }
    const SkillWeightMap schoolUpgrades = withHandler(upgrades, Handler::School);
    h.levelupUnupgradedSkills           = int32_t(upgrades.size());

    const SkillWeightMap wisdom = withHandler(weights, Handler::Wisdom);

    SkillWeightMap news;
    // A hero holds at most 8 skills; with all places taken the map stays empty and only upgrades
    // can be offered.
    if (hero.secSkills.size() < 8) {
        for (const auto& [skill, weight] : weights) {
            if (knownLevel(hero, skill) < 0)
                news.emplace(skill, weight);
        }
    }
    const SkillWeightMap schoolNews = withHandler(news, Handler::School);

    // A warrior is due for wisdom once the counter reaches 5 and for a school once it reaches 3;
    // for a mage both are due at 2.
    applyGuarantee(h.levelupWisdom, warrior ? 6 : 3, hero.levelupsWithoutWisdom, withHandler(upgrades, Handler::Wisdom),
        withHandler(news, Handler::Wisdom));
    applyGuarantee(h.levelupSchool, warrior ? 4 : 3, hero.levelupsWithoutSchool, schoolUpgrades, schoolNews);

    h.levelupNewSkills.regular     = news;
    h.levelupUpgradeSkills.regular = upgrades;
    // If both groups are due, wisdom goes first; the school counter is not reset by that, so the
    // school remains due.
    if (h.levelupWisdom.forceNew)
        h.levelupNewSkills.forced = wisdom;
    else if (h.levelupSchool.forceNew)
        h.levelupNewSkills.forced = schoolNews;
    if (h.levelupWisdom.forceUpg)
        h.levelupUpgradeSkills.forced = wisdom;
    else if (h.levelupSchool.forceUpg && !schoolUpgrades.empty())
        h.levelupUpgradeSkills.forced = schoolUpgrades;
}

// Performs one level-up from the weights that the last calculation stored. The level and one
// primary stat are raised at once, while the skills are only offered. The estimate is not
// refreshed, so the hero must be recalculated before the next call. If no level is due, the result
// keeps its defaults and nothing changes.
AdventureEstimation::LevelUpResult AdventureEstimation::calculateHeroLevelUp(AdventureHero& hero, IRandomGenerator& rng) const
{
    LevelUpResult                         result;
    const AdventureHero::EstimatedParams& h = hero.estimated;
    if (!hero.library || hero.level >= kLastHeroLevel || hero.experience < h.experienceNextLevel)
        return result;

    const bool possibleNew     = !h.levelupNewSkills.forced.empty() || !h.levelupNewSkills.regular.empty();
    const bool possibleUpgrade = !h.levelupUpgradeSkills.forced.empty() || !h.levelupUpgradeSkills.regular.empty();

    auto addChoice = [&](LibrarySecondarySkillConstPtr skill, int32_t level) {
        // Skipping null here keeps the two lists the same length and lets the code below
        // dereference each choice.
        if (!skill)
            return;
        result.choices.push_back(skill);
        result.choiceLevels.push_back(level);
    };
    auto drawTwo = [&](const AdventureHero::SkillWeights& pair, bool upgrade) {
        LibrarySecondarySkillConstPtr first = drawSkill(pair, rng);
        addChoice(first, upgrade ? knownLevel(hero, first) + 1 : 0);
        // The first skill is removed from a copy of both lists, so the second cannot repeat it. If
        // that empties the forced list, the second draw falls back to the regular one.
        AdventureHero::SkillWeights rest = pair;
        rest.forced.erase(first);
        rest.regular.erase(first);
        if (!pick(rest).empty()) {
            LibrarySecondarySkillConstPtr second = drawSkill(rest, rng);
            addChoice(second, upgrade ? knownLevel(hero, second) + 1 : 0);
        }
    };
    // When both kinds are available, one of each is offered. The order of the draws decides which
    // skill a seed gives, so it must stay fixed.
    if (possibleNew && possibleUpgrade) {
        LibrarySecondarySkillConstPtr upgrade = drawSkill(h.levelupUpgradeSkills, rng);
        addChoice(upgrade, knownLevel(hero, upgrade) + 1);
        addChoice(drawSkill(h.levelupNewSkills, rng), 0);
    } else if (possibleUpgrade) {
        drawTwo(h.levelupUpgradeSkills, true);
    } else if (possibleNew) {
        drawTwo(h.levelupNewSkills, false);
    }

    const std::vector<std::pair<HeroPrimaryParamType, int32_t>> primaryWeights(
        h.levelupPrimaryWeights.begin(), h.levelupPrimaryWeights.end());
    // Attack is the fallback when the class has no usable weight.
    const HeroPrimaryParamType type = weightedDraw(primaryWeights, rng).value_or(HeroPrimaryParamType::Attack);
    switch (type) {
        case HeroPrimaryParamType::Attack: hero.primary.ad.attack += 1; break;
        case HeroPrimaryParamType::Defense: hero.primary.ad.defense += 1; break;
        case HeroPrimaryParamType::SpellPower: hero.primary.magic.sp += 1; break;
        case HeroPrimaryParamType::Intelligence: hero.primary.magic.intelligence += 1; break;
        default: break;
    }
    hero.level += 1;

    auto hasHandler = [&](Handler handler) {
        return std::any_of(
            result.choices.begin(), result.choices.end(), [handler](auto skill) { return skill->handler == handler; });
    };
    // The counter is reset when the group is offered, even if the player then takes the other
    // skill. It grows only if the group could have been offered.
    if (hasHandler(Handler::Wisdom))
        hero.levelupsWithoutWisdom = 0;
    else if (h.levelupWisdom.possible)
        hero.levelupsWithoutWisdom += 1;
    if (hasHandler(Handler::School))
        hero.levelupsWithoutSchool = 0;
    else if (h.levelupSchool.possible)
        hero.levelupsWithoutSchool += 1;

    std::string message = "Hero " + hero.library->id + " levelup to " + std::to_string(hero.level) + ". Choices:";
    for (LibrarySecondarySkillConstPtr skill : result.choices)
        message += skill->id + ", ";
    message += std::string("possibleNew: ") + flag(possibleNew) + ", possibleUpgrade:" + flag(possibleUpgrade)
        + ", total non-upgraded skills:" + std::to_string(h.levelupUnupgradedSkills);
    if (possibleNew || possibleUpgrade)
        message += "\nwisdom:" + stateText(h.levelupWisdom) + ", school:" + stateText(h.levelupSchool);
    Kestrum::Logger(Kestrum::LogLevel::Info) << message;

    result.valid               = true;
    result.newLevel            = hero.level;
    result.primarySkillUpgrade = type;
    return result;
}

// Raises a known skill by one level, up to 2, or adds a new one at level 0 while there are fewer
// than 8. The estimate is left as it is, so the effect shows after the next calculation.
void AdventureEstimation::applyLevelUpChoice(AdventureHero& hero, LibrarySecondarySkillConstPtr skill) const
{
    if (!skill)
        return;
    for (HeroSkill& entry : hero.secSkills) {
        if (entry.skill == skill) {
            if (entry.level < 2)
                entry.level += 1;
            // Leaves even when the skill is already at the top level, so it is never added a
            // second time.
            return;
        }
    }
    if (hero.secSkills.size() < 8)
        hero.secSkills.push_back({skill, 0});
}

// A spell that belongs to any school uses the hero's best one: air 1 and fire 3 give 3.
int32_t schoolLevelFor(const MagicSchoolLevels& levels, MagicSchool school)
{
    switch (school) {
        case MagicSchool::Any: return std::max({levels.air, levels.earth, levels.fire, levels.water});
        case MagicSchool::Air: return levels.air;
        case MagicSchool::Earth: return levels.earth;
        case MagicSchool::Fire: return levels.fire;
        case MagicSchool::Water: return levels.water;
    }
    // Reached only for a value outside the listed schools, which counts as having no school level.
    return 0;
}

}
