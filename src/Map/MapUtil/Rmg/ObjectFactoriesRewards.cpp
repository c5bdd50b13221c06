/*
 * Fills weighted pools with the rewards a zone may hold (banks, artifacts, pandora boxes, resource
 * piles, scrolls, shrines) and turns picks from them into map objects. Each constructor filters
 * library or zone records by its own rules, adds an entry per usable candidate and then refreshes
 * the pool; a disabled generator leaves it without entries. Later a random frequency picks an
 * index, and that same index reads m_payloads, so pool and payloads must stay in step. Banks and
 * artifacts draw from a shared ArtifactPool under the caller's score settings and return null when
 * a pick fails. Scrolls and shrines draw a spell and throw when none is found.
 */
#include "Rmg/ObjectFactories.hpp"

#include "Database/IGameDatabase.hpp"
#include "IRandomGenerator.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rmg/RewardScore.hpp"
#include "Rmg/ScoreMap.hpp"

#include <algorithm>
#include <stdexcept>

namespace Zarovia::ObjectGenerator {

namespace {

// The result goes to addEntry with the bank's entry. Rewards with more artifact filters get a
// higher number because each filter is a separate draw that can fail: no filter gives 1, one gives
// 3, two or more give 9.
int64_t bankAttempts(const Core::Reward& reward)
{
    if (reward.artifacts.empty())
        return 1;
    return reward.artifacts.size() == 1 ? 3 : 9;
}

// Resolves a variant to its reward through rewardIndex. Only rewardIndex is checked, so the caller
// must pass a variant below variants.size(). With two rewards, an index of -1 or 2 throws and 0 or
// 1 passes.
const Core::Reward& variantReward(Core::LibraryMapBankConstPtr bank, size_t variant)
{
    // The index is signed, so the negative test has to come before the cast to size_t.
    const int32_t rewardIndex = bank->variants[variant].rewardIndex;
    if (rewardIndex < 0 || size_t(rewardIndex) >= bank->rewards.size())
        throw std::runtime_error(
            "Bank '" + bank->id + "' variant " + std::to_string(variant) + " has no reward " + std::to_string(rewardIndex) + "!");
    return bank->rewards[size_t(rewardIndex)];
}

}

// Tests a reward against the factions recorded so far without changing them; makeWithScore does
// the recording. With maxUniqueFactions 3 and two factions known, a reward with one unit of a new
// faction passes, as 3 >= 1 + 2. Units of known factions add nothing.
bool UniqueFactionLimit::allows(const Core::Reward& reward) const
{
    int64_t newFactions = 0;
    for (const Core::UnitWithCount& unit : reward.units)
        if (!factions.contains(unit.id->factionId))
            ++newFactions;
    return maxUniqueFactions >= newFactions + int64_t(factions.size());
}

// Adds one entry per bank variant, not per bank, so each variant can be dropped or weighted by
// itself. The artifact pool and faction limit are kept as raw pointers and are used again in
// makeWithScore, so both must outlive the factory.
ObjectFactoryBank::ObjectFactoryBank(ZRMap& map, const ZRRngZone::GeneratorBanks& generator, const ZRScoreSettings& scoreSettings,
    std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng, ArtifactPool* artifactPool,
    UniqueFactionLimit* factionLimit, Core::LibraryTerrainConstPtr terrain)
    : AbstractFactory(map, scoreSettings, std::move(scoreId), database, rng)
    , m_artifactPool(artifactPool)
    , m_factionLimit(factionLimit)
{
    if (generator.m_isEnabled) {
        // Keyed by pointer, so its order may change between runs. The entries follow the database
        // order in the loop below, which keeps a pick with the same random number repeatable.
        std::map<Core::LibraryMapBankConstPtr, const RecordBank*> zoneRecords; // looked up only
        for (const auto& [name, record] : generator.m_records)
            zoneRecords[record.m_id] = &record;

        for (Core::LibraryMapBankConstPtr bank : database->mapBanks()->records()) {
            if (isDisabledContent(map.m_disabledBanks, bank, map.m_isWaterMap))
                continue;
            // An excluded terrain wins even if the override below lists it.
            if (bank->excludeTerrains.contains(terrain))
                continue;
            // A non-empty override replaces the object def test: a listed terrain is accepted
            // without looking for a def that suits it.
            if (!bank->allowedTerrainsOverride.empty()) {
                if (!bank->allowedTerrainsOverride.contains(terrain))
                    continue;
            } else if (!hasDefForTerrain(bank->objectDefs, terrain)) {
                continue;
            }
            int64_t frequency = bank->frequency;
            int64_t guard     = bank->guardValue;
            if (auto it = zoneRecords.find(bank); it != zoneRecords.end()) {
                const RecordBank& record = *it->second;
                // In a zone record -1 means "keep the library's value", so 0 is a real override
                // for frequency and guard.
                if (record.m_frequency != -1)
                    frequency = record.m_frequency;
                if (record.m_guard != -1)
                    guard = record.m_guard;
                if (!record.m_enabled)
                    continue;
            }
            // The sum covers all variants, including those skipped below. Dropping one variant
            // therefore does not raise the weight of the others.
            int64_t sumRel = 0;
            for (const auto& variant : bank->variants)
                sumRel += variant.frequencyRel;
            // Keeps the division by sumRel below valid. A bank without variants may pass with a
            // sum of 0, since the loop that divides never runs for it.
            if (!bank->variants.empty() && sumRel <= 0)
                throw std::runtime_error(
                    "Bank '" + bank->id + "' has no variant weight (frequencyRel sum is " + std::to_string(sumRel) + ")!");

            for (size_t v = 0; v < bank->variants.size(); ++v) {
                const Core::Reward& reward       = variantReward(bank, v);
                bool                hasArtifacts = true;
                for (const Core::ArtifactFilter& filter : reward.artifacts) {
                    // Only the first filter is tested against the score settings. The comparison
                    // is by equality and not by position, so a later filter equal to the first is
                    // tested too. makeWithScore uses the same rule and the two must agree.
                    const bool checkScore = filter == reward.artifacts.front();
                    if (m_artifactPool->isEmpty(filter, checkScore, m_scoreSettings)) {
                        hasArtifacts = false;
                        break;
                    }
                }
                // An early cut with the factions known at this point. The limit can fill up later,
                // so makeWithScore asks again.
                if (!hasArtifacts || !m_factionLimit->allows(reward))
                    continue;
                if (!m_scoreSettings.isValidScore(estimateReward(reward, Core::ScoreAttr::Army)))
                    continue;
                // Multiplying before dividing keeps the precision that whole numbers allow. A
                // frequency of 100 with relative weights 1 and 2 gives 100 * 1 / 3 = 33 and 100 *
                // 2 / 3 = 66.
                const int64_t weight = frequency * bank->variants[v].frequencyRel / sumRel;
                addEntry(BankPayload{bank, int32_t(v), guard}, weight, bankAttempts(reward));
            }
        }
    }
    m_pool.refresh();
}

// Builds a bank in two stages: the fixed reward is scored and checked first, then the artifacts
// are drawn one by one and added to the score. Null means this pick gave nothing, and the caller
// has to handle that.
IZoneObjectPtr ObjectFactoryBank::makeWithScore(size_t rngFreq, const ZRScoreSettings& settings)
{
    const size_t       index   = m_pool.pick(rngFreq);
    const BankPayload& payload = m_payloads[index];

    auto object = std::make_shared<ObjectBank>();
    prepare(*object, index);
    object->m_obj.m_id            = payload.bank;
    object->m_obj.m_guardsVariant = payload.variant;
    // An upgradedStackIndex of -1 means that the bank has no stack to upgrade, so no random number
    // is spent on it.
    if (payload.bank->upgradedStackIndex == -1)
        object->m_obj.m_upgradedStack = ZRBank::UpgradedStack::No;
    else
        object->m_obj.m_upgradedStack = m_rng->genSmall(3) == 0 ? ZRBank::UpgradedStack::Yes : ZRBank::UpgradedStack::No;

    const Core::Reward& reward = variantReward(payload.bank, size_t(payload.variant));
    ZoneObjectScore     score  = estimateReward(reward, Core::ScoreAttr::Army);
    // The settings passed in may differ from those the constructor used, and factions may have
    // been added since. No artifact has been drawn yet, so the failure lies in the entry itself
    // and it is disabled, while a failed draw below only rejects it.
    if (!settings.isValidScore(score) || !m_factionLimit->allows(reward)) {
        m_pool.disable(index);
        return nullptr;
    }
    std::vector<std::function<void()>> discards;
    for (const Core::ArtifactFilter& filter : reward.artifacts) {
        const bool         checkScore = filter == reward.artifacts.front();
        // The same filter serves as both pool and acceptance filter here, whereas
        // ObjectFactoryArtifact passes two different ones.
        AcceptableArtifact drawn      = m_artifactPool->make(filter, filter, checkScore, settings);
        if (!drawn.artifact) {
            m_pool.reject(index);
            return nullptr;
        }
        object->m_obj.m_artifacts.push_back(drawn.artifact);
        estimateArtScore(drawn.artifact, score);
        discards.push_back(std::move(drawn.onDiscard));
    }
    // Stored only now, because estimateArtScore has been adding each drawn artifact to the local
    // score.
    object->m_obj.m_score = score;
    object->m_obj.m_guard = payload.guard;
    // Undoes the pick: it rejects the entry and runs the onDiscard of each artifact drawn for this
    // bank. The lambda holds a plain pointer to m_pool, so the factory must outlive any object
    // whose m_onDisable may still run.
    object->m_onDisable   = [pool = &m_pool, index, discards = std::move(discards)] {
        pool->reject(index);
        for (const auto& discard : discards)
            discard();
    };
    installAccept(*object, index);
    // Recorded only once the bank is complete, so the null returns above leave the faction limit
    // untouched.
    for (const Core::UnitWithCount& unit : reward.units)
        m_factionLimit->factions.insert(unit.id->factionId);
    return object;
}

// Adds one entry per zone record whose filter can still yield an artifact. The artifact itself is
// chosen in makeWithScore, not here.
ObjectFactoryArtifact::ObjectFactoryArtifact(ZRMap& map, const ZRRngZone::GeneratorArtifacts& generator,
    const ZRScoreSettings& scoreSettings, std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng,
    ArtifactPool* artifactPool)
    : AbstractFactory(map, scoreSettings, std::move(scoreId), database, rng)
    , m_artifactPool(artifactPool)
{
    if (generator.m_isEnabled) {
        // An artifact without an object def cannot stand on the map (a bank may still hold it).
        std::vector<Core::LibraryArtifactConstPtr> withoutDef;
        for (Core::LibraryArtifactConstPtr artifact : database->artifacts()->records())
            if (artifact->objectDefs.m.empty())
                withoutDef.push_back(artifact);
        for (const auto& [name, zoneRecord] : generator.m_records) {
            // Works on a copy because the zone's record is const and the artifacts without a def
            // must be added to its exclusions. Both filters get them, so neither the pool nor the
            // acceptance filter can let one through.
            RecordArtifact record = zoneRecord;
            for (Core::ArtifactFilter* filter : {&record.m_pool, &record.m_filter})
                filter->notArtifacts.insert(filter->notArtifacts.end(), withoutDef.begin(), withoutDef.end());
            // The frequency is read from zoneRecord because record is being moved from in the same
            // call.
            if (!m_artifactPool->isEmpty(record.m_filter, true, m_scoreSettings))
                addEntry(std::move(record), zoneRecord.m_frequency, 3);
        }
    }
    m_pool.refresh();
}

// Draws an artifact that suits the record and the given settings. Guard and score come from the
// drawn artifact, not from the zone record. Returns null after rejecting the entry if nothing
// could be drawn.
IZoneObjectPtr ObjectFactoryArtifact::makeWithScore(size_t rngFreq, const ZRScoreSettings& settings)
{
    const size_t          index  = m_pool.pick(rngFreq);
    const RecordArtifact& record = m_payloads[index];
    AcceptableArtifact    drawn  = m_artifactPool->make(record.m_pool, record.m_filter, true, settings);
    if (!drawn.artifact) {
        m_pool.reject(index);
        return nullptr;
    }
    auto object = std::make_shared<ObjectArtifact>();
    prepare(*object, index);
    object->m_obj.m_id = drawn.artifact;
    estimateArtScore(drawn.artifact, object->m_obj.m_score);
    object->m_obj.m_guard = drawn.artifact->guard;
    // As with banks, the callback points into this factory's pool, so the factory has to outlive
    // the object.
    object->m_onDisable   = [pool = &m_pool, index, discard = std::move(drawn.onDiscard)] {
        pool->reject(index);
        discard();
    };
    return object;
}

// Prepares a complete box per zone record, with spells resolved and scored; only the random units
// are left for make. Bad records throw, while boxes that merely do not suit the faction or the
// score are skipped.
ObjectFactoryPandora::ObjectFactoryPandora(ZRMap& map, const ZRRngZone::GeneratorPandoras& generator,
    const ZRScoreSettings& scoreSettings, std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng,
    Core::LibraryFactionConstPtr rewardsFaction, ZoneCounts* zoneCounts)
    : AbstractFactory(map, scoreSettings, std::move(scoreId), database, rng)
{
    if (generator.m_isEnabled) {
        // Every pandora box counts against the pandora box's limits.
        const Core::LibraryMapVisitableConstPtr      pandoraLimits = pandoraRecord(*database);
        // Holds one unit per level: if two units of the faction share a level, the later one
        // replaces the earlier. Without a rewardsFaction it stays empty, so boxes that ask for
        // random units are skipped.
        std::map<int32_t, Core::LibraryUnitConstPtr> unitsByLevel;
        if (rewardsFaction)
            for (Core::LibraryUnitConstPtr unit : rewardsFaction->units)
                unitsByLevel[unit->level] = unit;

        std::vector<Core::LibrarySpellConstPtr> allowedSpells;
        for (Core::LibrarySpellConstPtr spell : database->spells()->records())
            if (!isDisabledContent(map.m_disabledSpells, spell, map.m_isWaterMap) && spell->isTeachable)
                allowedSpells.push_back(spell);

        for (const auto& [name, record] : generator.m_records) {
            PandoraPayload payload;
            ZRPandora&     pandora = payload.object.m_obj;
            pandora.m_key          = name;
            pandora.m_guard        = record.m_guard;
            pandora.m_reward       = record.m_reward;
            // Both conditions are needed: a box without fixed or random units stays closed even if
            // the settings ask for open ones.
            pandora.m_openPandora =
                scoreSettings.m_openPandoras && (!record.m_reward.units.empty() || !record.m_reward.randomUnits.empty());

            ZoneObjectScore score = estimateReward(record.m_reward, Core::ScoreAttr::ArmyAux);
            if (!record.m_reward.spells.isDefault()) {
                std::vector<Core::LibrarySpellConstPtr> spells = record.m_reward.spells.filterPossible(allowedSpells);
                if (spells.empty())
                    throw std::runtime_error("Pandora '" + name + "' has invalid spell filter!");
                // Replaces the filter by the explicit list of spells that are allowed on this map,
                // so the box cannot offer a disabled or unteachable one. The score is taken from
                // that same list.
                pandora.m_reward.spells            = Core::SpellFilter{};
                pandora.m_reward.spells.onlySpells = spells;
                estimateSpellListScore(spells, score, false);
            }
            const int64_t maxValue = maxScoreValue(score);
            if (maxValue == 0)
                throw std::runtime_error("Pandora '" + name + "' has no valid reward!");
            // A guard of -1 means "derive it": a box whose highest score value is 10000 gets a
            // guard of 20000.
            if (pandora.m_guard == -1)
                pandora.m_guard = maxValue * 2;

            bool hasUnits = true;
            for (const Core::RandomUnitGroup& group : record.m_reward.randomUnits) {
                PandoraPayload::RandomUnitChoice choice;
                choice.value = group.value;
                for (int32_t level : group.levels) {
                    auto it = unitsByLevel.find(level);
                    if (it == unitsByLevel.end())
                        continue;
                    // make divides by the unit's value, so a zero must be stopped here.
                    if (it->second->value <= 0)
                        throw std::runtime_error(
                            "Pandora '" + name + "' may draw unit '" + it->second->id + "', which has no value!");
                    choice.candidates.push_back(it->second);
                }
                // One group without a candidate drops the whole box, since it would otherwise be
                // placed with part of its reward gone. Single levels that the faction lacks are
                // simply passed over.
                if (choice.candidates.empty()) {
                    hasUnits = false;
                    break;
                }
                payload.randomUnits.push_back(std::move(choice));
            }
            if (!hasUnits)
                continue;
            // The groups now live in payload.randomUnits as resolved candidates, and make turns
            // them into concrete units.
            pandora.m_reward.randomUnits.clear();
            if (!m_scoreSettings.isValidScore(score))
                continue;
            pandora.m_score = score;
            // pandoraLimits is the same for all records, so m_limited either gets one flag per
            // entry, in entry order, or stays empty. make relies on this when it looks up a flag
            // by index.
            if (pandoraLimits)
                m_limited.push_back(addLimitedEntry(std::move(payload), record.m_frequency, *pandoraLimits, zoneCounts));
            else
                addEntry(std::move(payload), record.m_frequency, 1);
        }
    }
    m_pool.refresh();
}

// Copies the prepared box and settles its random units, one per group. The stored payload is not
// changed, so the same entry can be picked again with other units.
IZoneObjectPtr ObjectFactoryPandora::make(size_t rngFreq)
{
    const size_t          index   = m_pool.pick(rngFreq);
    const PandoraPayload& payload = m_payloads[index];
    auto                  object  = std::make_shared<ObjectPandora>(payload.object);
    prepare(*object, index);
    // The size test covers the case without pandora limits, where m_limited is empty.
    if (index < m_limited.size() && m_limited[index])
        installAccept(*object, index);
    bool first = true;
    for (const PandoraPayload::RandomUnitChoice& choice : payload.randomUnits) {
        // The last valid index is the upper bound. It cannot wrap around, because the constructor
        // skips boxes that have a group without candidates.
        const Core::LibraryUnitConstPtr unit  = choice.candidates[size_t(m_rng->gen(choice.candidates.size() - 1))];
        // A group value of 5000 and a unit worth 300 give 16 units. A value of 100 would give 0,
        // so at least one unit is forced.
        const int32_t                   count = std::max(1, choice.value / unit->value);
        // Only the first group marks the key, using the last digit of the unit's level: 0 adds
        // nothing, 1 adds "u", higher digits add "uu". Key "box" with 16 units of level 41 becomes
        // "boxu-16".
        if (first) {
            const int32_t levelRest = unit->level % 10;
            if (levelRest == 1)
                object->m_obj.m_key += "u";
            else if (levelRest > 1)
                object->m_obj.m_key += "uu";
            object->m_obj.m_key += "-" + std::to_string(count);
            first = false;
        }
        object->m_obj.m_reward.units.push_back(Core::UnitWithCount{unit, count});
    }
    return object;
}

// Each amount of a record becomes an entry of its own with the record's full frequency, so a
// record with three fitting amounts weighs three times as much as one with a single amount.
ObjectFactoryResourcePile::ObjectFactoryResourcePile(ZRMap& map, const ZRRngZone::GeneratorResources& generator,
    const ZRScoreSettings& scoreSettings, std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng)
    : AbstractFactory(map, scoreSettings, std::move(scoreId), database, rng)
{
    if (generator.m_isEnabled) {
        size_t piles = 0;
        for (const auto& [name, record] : generator.m_records)
            piles += record.m_amounts.size();
        m_payloads.reserve(piles);
        for (const auto& [name, record] : generator.m_records) {
            const Core::LibraryResourceConstPtr resource = record.m_resource;
            if (!resource)
                throw std::runtime_error("Resource pile '" + name + "' has no resource!");
            // The value calculation below divides by pileSize.
            if (resource->pileSize <= 0)
                throw std::runtime_error("Resource '" + resource->id + "' has no pile size!");
            const Core::ScoreAttr attr =
                resource->rarity == Core::LibraryResource::Rarity::Gold ? Core::ScoreAttr::Gold : Core::ScoreAttr::Resource;
            for (int32_t amount : record.m_amounts) {
                ObjectResourcePile object;
                object.m_obj.m_amount = uint32_t(amount);
                object.m_obj.m_id     = resource;
                object.m_obj.m_guard  = record.m_guard;
                // Only full piles count: amount 12 with pile size 5 and value 250 gives 2 * 250 =
                // 500. The cast comes before the multiplication so that large products do not
                // overflow 32 bits.
                const int64_t value   = int64_t(amount / resource->pileSize) * resource->value;
                object.m_obj.m_score  = {{attr, value}};
                if (fitsAttribute(m_scoreSettings, attr, value))
                    addEntry(std::move(object), record.m_frequency, 1);
            }
        }
    }
    m_pool.refresh();
}

// Piles are complete when they enter the pool, so this copies the stored object and draws nothing
// more.
IZoneObjectPtr ObjectFactoryResourcePile::make(size_t rngFreq)
{
    const size_t index  = m_pool.pick(rngFreq);
    auto         object = std::make_shared<ObjectResourcePile>(m_payloads[index]);
    prepare(*object, index);
    return object;
}

// Uses a spell pool of its own, built from the ids in m_objectIdInclude, where shrines share one
// passed in from outside. With an empty list no entry is added.
ObjectFactoryScroll::ObjectFactoryScroll(ZRMap& map, const ZRRngZone::GeneratorScrolls& generator,
    const ZRScoreSettings& scoreSettings, std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng)
    : AbstractFactory(map, scoreSettings, std::move(scoreId), database, rng)
    , m_spellPool(scoreSettings.m_objectIdInclude, *database, *rng)
{
    if (generator.m_isEnabled && !scoreSettings.m_objectIdInclude.empty()) {
        // Only a factory with an entry makes scrolls.
        for (Core::LibraryArtifactConstPtr artifact : database->artifacts()->records())
            if (artifact->scrollSpell)
                m_scrollArtifacts[artifact->scrollSpell] = artifact;
        // A single entry stands for all scrolls, as the choice of spell is left to m_spellPool.
        // Its weight has no rival within this factory.
        SpellPayload payload;
        payload.filter.all = true;
        addEntry(std::move(payload), 1000, 1);
    }
    m_pool.refresh();
}

// Draws a spell first and then looks up the artifact that carries it. Both a failed draw and a
// spell without a scroll artifact throw, so this never returns null.
IZoneObjectPtr ObjectFactoryScroll::make(size_t rngFreq)
{
    const size_t        index   = m_pool.pick(rngFreq);
    const SpellPayload& payload = m_payloads[index];
    auto                object  = std::make_shared<ObjectScroll>();
    prepare(*object, index);
    const Core::LibrarySpellConstPtr spell = m_spellPool.make(payload.filter, payload.asAny, m_scoreSettings);
    if (!spell)
        throw std::runtime_error("Scroll of '" + m_scoreId + "' found no spell in its objectIdInclude that its score allows!");
    auto it = m_scrollArtifacts.find(spell);
    if (it == m_scrollArtifacts.end())
        throw std::out_of_range("Spell '" + spell->id + "' has no scroll artifact!");
    object->m_obj.m_id = it->second;
    estimateSpellScore(spell, object->m_obj.m_score, payload.asAny);
    // A guard of -1 becomes twice the spell's value, so 500 gives 1000. The cast widens the value
    // before it is doubled.
    object->m_obj.m_guard = payload.guard == -1 ? int64_t(spell->value) * 2 : payload.guard;
    return object;
}

// Tries each record twice, with asAny off and on, since the spell pool and the spell score both
// depend on that flag. One record can thus give two entries, each with the record's full
// frequency.
ObjectFactoryShrine::ObjectFactoryShrine(ZRMap& map, const ZRRngZone::GeneratorShrines& generator,
    const ZRScoreSettings& scoreSettings, std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng,
    SpellPool* spellPool, ZoneCounts* zoneCounts)
    : AbstractFactory(map, scoreSettings, std::move(scoreId), database, rng)
    , m_spellPool(spellPool)
{
    if (generator.m_isEnabled) {
        std::map<int32_t, Core::LibraryMapVisitableConstPtr> byLevel;
        const char* ids[] = {"sod.visitable.shrine1", "sod.visitable.shrine2", "sod.visitable.shrine3", "hota.visitable.shrine4"};
        for (int32_t level = 1; level <= 4; ++level)
            byLevel[level] = database->mapVisitables()->find(ids[level - 1]);
        // A database without the fourth shrine shows level 4 records with the third one's
        // visitable.
        if (!byLevel[4])
            byLevel[4] = byLevel[3];

        for (const auto& [name, record] : generator.m_records) {
            for (bool asAny : {false, true}) {
                if (m_spellPool->isEmpty(record.m_filter, asAny, m_scoreSettings))
                    continue;
                // Uses find because operator[] would add an empty element for an unknown level and
                // hide the bad record. Records without a possible spell were skipped above, so
                // their level is not checked.
                auto it = byLevel.find(record.m_visualLevel);
                if (it == byLevel.end())
                    throw std::runtime_error(
                        "Shrine '" + name + "' has visual level " + std::to_string(record.m_visualLevel) + ", not 1 to 4!");
                // Level 4 can only be empty here if level 3 is empty too, because of the fallback,
                // so the message names the third id for both.
                if (!it->second)
                    throw std::runtime_error("Shrine '" + name + "' needs the visitable '"
                        + ids[std::min(record.m_visualLevel, 3) - 1] + "', which is not in the database!");
                m_limited.push_back(addLimitedEntry(SpellPayload{record.m_filter, it->second, record.m_guard, asAny, name},
                    record.m_frequency, *it->second, zoneCounts));
            }
        }
    }
    m_pool.refresh();
}

// The visitable was fixed by the record's visual level, while the spell is drawn now; score and
// guard follow the spell. Throws if the shared spell pool has nothing left for the filter.
IZoneObjectPtr ObjectFactoryShrine::make(size_t rngFreq)
{
    const size_t        index   = m_pool.pick(rngFreq);
    const SpellPayload& payload = m_payloads[index];
    auto                object  = std::make_shared<ObjectShrine>();
    prepare(*object, index);
    // Each shrine entry pushed exactly one flag, so the index needs no size test here.
    if (m_limited[index])
        installAccept(*object, index);
    object->m_obj.m_visitableId            = payload.visitable;
    object->m_obj.m_randomLevel            = -1;
    const Core::LibrarySpellConstPtr spell = m_spellPool->make(payload.filter, payload.asAny, m_scoreSettings);
    if (!spell)
        throw std::runtime_error("Shrine '" + payload.recordName + "' found no spell for its filter!");
    object->m_obj.m_spellId = spell;
    estimateSpellScore(spell, object->m_obj.m_score, payload.asAny);
    // Evaluated from left to right, so -1 gives one and a half times the value: 500 * 6 / 4 = 750.
    // Writing 6 / 4 first would round the factor down to 1.
    object->m_obj.m_guard = payload.guard == -1 ? int64_t(spell->value) * 6 / 4 : payload.guard;
    return object;
}

}
