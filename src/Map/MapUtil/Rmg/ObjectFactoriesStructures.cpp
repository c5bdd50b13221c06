/*
 * Fills weighted pools with the structures a zone may get (dwellings, mines, visitables, skill
 * huts) and turns picks from them into map objects. The constructors do nearly all the work: they
 * filter records, settle value and guard, keep what fits the score settings and refresh the pool
 * at the end. make then picks an index, reads the payload at that index and fills an object, with
 * no further random draw of its own. Mines, visitables and huts also get installAccept, which
 * dwellings do without.
 */
#include "Rmg/ObjectFactories.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibraryUnit.hpp"

#include <algorithm>
#include <stdexcept>

namespace Zarovia::ObjectGenerator {

namespace {

// Looks up the player that dwellings and mines are given. It is called only for enabled
// generators, so a database without "None" fails only when one of them is in use.
Core::LibraryPlayerConstPtr nonePlayer(const Core::IGameDatabase* database)
{
    Core::LibraryPlayerConstPtr player = database->players()->find("None");
    if (!player)
        throw std::runtime_error("Player 'None' is not in the database!");
    return player;
}

}

// Groups the faction's dwellings by level, then matches them with the zone records, so one record
// can add several entries, each with the record's full frequency.
ObjectFactoryDwelling::ObjectFactoryDwelling(ZRMap& map, const ZRRngZone::GeneratorDwellings& generator,
    const ZRScoreSettings& scoreSettings, std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng,
    Core::LibraryFactionConstPtr dwellingFaction)
    : AbstractFactory(map, scoreSettings, std::move(scoreId), database, rng)
{
    if (generator.m_isEnabled) {
        m_nonePlayer = nonePlayer(database);
        std::map<int32_t, std::vector<Core::LibraryDwellingConstPtr>> byLevel;
        for (Core::LibraryDwellingConstPtr dwelling : database->dwellings()->records()) {
            // The first creature alone decides the dwelling's faction. The empty test must come
            // first, as front() on an empty list is undefined.
            if (dwelling->creatureIds.empty() || dwelling->creatureIds.front()->factionId != dwellingFaction)
                continue;
            // A dwelling counts under its strongest creature: levels 1 and 3 put it at level 3.
            int32_t level = 0;
            for (Core::LibraryUnitConstPtr unit : dwelling->creatureIds)
                level = std::max(level, unit->level);
            byLevel[level].push_back(dwelling);
        }
        for (const auto& [name, record] : generator.m_records) {
            auto it = byLevel.find(record.m_level);
            // A faction without a dwelling of this level is no error; the record just adds
            // nothing.
            if (it == byLevel.end())
                continue;
            for (Core::LibraryDwellingConstPtr dwelling : it->second) {
                int64_t value = record.m_value;
                // A value of -1 means "derive it" from growth times value, summed over the
                // creatures: growth 14 and value 80 give 1120.
                if (value == -1) {
                    value = 0;
                    for (Core::LibraryUnitConstPtr unit : dwelling->creatureIds)
                        value += int64_t(unit->growth) * unit->value;
                }
                // Taken before the faction's own value is applied, so that override changes the
                // score but not the guard. With a derived value of 1120 and a faction value of
                // 1500, the guard is 2240 and the score 1500.
                const int64_t guard = record.m_guard == -1 ? value * 2 : record.m_guard;
                if (auto factionValue = record.m_factionValues.find(dwellingFaction);
                    factionValue != record.m_factionValues.end())
                    value = factionValue->second;
                if (fitsAttribute(m_scoreSettings, Core::ScoreAttr::ArmyDwelling, value))
                    addEntry(DwellingPayload{dwelling, value, guard}, record.m_frequency, 1);
            }
        }
    }
    m_pool.refresh();
}

// Value and guard were settled in the constructor and are only copied. The score holds the single
// attribute ArmyDwelling.
IZoneObjectPtr ObjectFactoryDwelling::make(size_t rngFreq)
{
    const size_t           index   = m_pool.pick(rngFreq);
    const DwellingPayload& payload = m_payloads[index];
    auto                   object  = std::make_shared<ObjectDwelling>();
    prepare(*object, index);
    object->m_obj.m_player = m_nonePlayer;
    object->m_obj.m_id     = payload.dwelling;
    object->m_obj.m_score  = {{Core::ScoreAttr::ArmyDwelling, payload.value}};
    object->m_obj.m_guard  = payload.guard;
    return object;
}

// Adds one entry per zone record whose value fits. A record without a resource throws, since the
// mine's id and its defs both come from that resource.
ObjectFactoryMine::ObjectFactoryMine(ZRMap& map, const ZRRngZone::GeneratorMines& generator, const ZRScoreSettings& scoreSettings,
    std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng, Core::LibraryTerrainConstPtr terrain)
    : AbstractFactory(map, scoreSettings, std::move(scoreId), database, rng)
{
    if (generator.m_isEnabled) {
        const Core::LibraryPlayerConstPtr player = nonePlayer(database);
        for (const auto& [name, record] : generator.m_records) {
            if (!record.m_resourceId)
                throw std::runtime_error("Mine '" + name + "' has no resource!");
            ZRMine mine;
            mine.m_player = player;
            mine.m_id     = record.m_resourceId;
            // The def depends on the zone's terrain, so the stored mine suits only the terrain
            // given to this factory.
            findDefIndexForTerrain(mine.m_defIndex, record.m_resourceId->minesDefs, terrain);
            mine.m_guard = record.m_guard;
            mine.m_score = {{Core::ScoreAttr::ResourceGen, record.m_value}};
            // Unlike the dwelling entries, these carry the record's zone minimum and maximum, and
            // make calls installAccept for each mine.
            if (fitsAttribute(m_scoreSettings, Core::ScoreAttr::ResourceGen, record.m_value))
                addEntry(std::move(mine), record.m_frequency, 1, record.m_minZone, record.m_maxZone);
        }
    }
    m_pool.refresh();
}

// The assignment replaces m_obj as a whole, so it has to come before prepare and installAccept.
IZoneObjectPtr ObjectFactoryMine::make(size_t rngFreq)
{
    const size_t index  = m_pool.pick(rngFreq);
    auto         object = std::make_shared<ObjectMine>();
    object->m_obj       = m_payloads[index];
    prepare(*object, index);
    installAccept(*object, index);
    return object;
}

// Goes through the whole library and not just the zone records, so a visitable without a record
// still takes part with its own frequency. Records only override or switch off.
ObjectFactoryVisitable::ObjectFactoryVisitable(ZRMap& map, const ZRRngZone::GeneratorVisitables& generator,
    const ZRScoreSettings& scoreSettings, std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng,
    Core::LibraryTerrainConstPtr terrain, ZoneCounts* zoneCounts)
    : AbstractFactory(map, scoreSettings, std::move(scoreId), database, rng)
{
    if (generator.m_isEnabled) {
        // Pointer keys have no stable order, so entries are added in database order and this map
        // only answers lookups.
        std::map<Core::LibraryMapVisitableConstPtr, const RecordVisitable*> zoneRecords; // looked up only
        for (const auto& [name, record] : generator.m_records)
            zoneRecords[record.m_id] = &record;

        for (Core::LibraryMapVisitableConstPtr visitable : database->mapVisitables()->records()) {
            if (visitable->attr == Core::ScoreAttr::Invalid)
                continue;
            if (!hasDefForTerrain(visitable->objectDefs, terrain))
                continue;
            // Exclusion is tested before inclusion, so an id on both lists is left out. An empty
            // include list sets no restriction.
            if (!scoreSettings.m_objectIdExclude.empty() && scoreSettings.m_objectIdExclude.contains(visitable->id))
                continue;
            if (!scoreSettings.m_objectIdInclude.empty() && !scoreSettings.m_objectIdInclude.contains(visitable->id))
                continue;
            int64_t frequency = visitable->frequency;
            int64_t guard     = -1;
            if (auto it = zoneRecords.find(visitable); it != zoneRecords.end()) {
                const RecordVisitable& record = *it->second;
                // Here too -1 keeps the default, while a frequency of 0 is a real override.
                if (record.m_frequency != -1)
                    frequency = record.m_frequency;
                if (record.m_guard != -1)
                    guard = record.m_guard;
                if (!record.m_enabled)
                    continue;
            }
            const int64_t value = visitable->value;
            // Placed after the filters, so a visitable without value is an error only if this zone
            // could otherwise use it.
            if (value == 0)
                throw std::runtime_error("'" + visitable->id + "' has no valid score!");
            ZRVisitable object;
            object.m_visitableId = visitable;
            object.m_score       = {{visitable->attr, value}};
            // Without a guard from the record, a visitable worth 2500 gets a guard of 5000.
            object.m_guard       = guard == -1 ? value * 2 : guard;
            if (fitsAttribute(m_scoreSettings, visitable->attr, value))
                addLimitedEntry(std::move(object), frequency, *visitable, zoneCounts);
        }
    }
    m_pool.refresh();
}

// Value, guard and score come ready from the payload; installAccept runs for each object, as all
// entries were added with limits.
IZoneObjectPtr ObjectFactoryVisitable::make(size_t rngFreq)
{
    const size_t index  = m_pool.pick(rngFreq);
    auto         object = std::make_shared<ObjectVisitable>();
    object->m_obj       = m_payloads[index];
    prepare(*object, index);
    installAccept(*object, index);
    return object;
}

// Adds one entry per teachable skill that is not disabled on this map. All of them use the witch
// hut's visitable and so count against its limits.
ObjectFactorySkillHut::ObjectFactorySkillHut(ZRMap& map, const ZRRngZone::GeneratorSkillHuts& generator,
    const ZRScoreSettings& scoreSettings, std::string scoreId, const Core::IGameDatabase* database, Core::IRandomGenerator* rng,
    ZoneCounts* zoneCounts)
    : AbstractFactory(map, scoreSettings, std::move(scoreId), database, rng)
{
    if (generator.m_isEnabled) {
        const Core::LibraryMapVisitableConstPtr witchHut = database->mapVisitables()->find("sod.visitable.witchHut");
        if (!witchHut)
            throw std::runtime_error("Visitable 'sod.visitable.witchHut' is not in the database!");
        for (Core::LibrarySecondarySkillConstPtr skill : database->secSkills()->records()) {
            if (isDisabledContent(map.m_disabledSkills, skill, map.m_isWaterMap) || !skill->isTeachable)
                continue;
            // A skill without a worth of its own takes the hut's; without either it is not offered.
            const int64_t value = generator.m_value > 0 ? generator.m_value : skill->value;
            // A positive generator.m_value takes precedence: with 2000 a skill worth 1500 counts
            // as 2000, with 0 it stays 1500. If the result is not positive, the skill is skipped
            // without an error.
            if (value <= 0)
                continue;
            ZRSkillHut hut;
            hut.m_visitableId = witchHut;
            hut.m_score       = {{Core::ScoreAttr::Upgrade, value}};
            hut.m_guard       = generator.m_guard;
            // Each entry carries the full generator frequency, so the pool's total weight grows
            // with the number of skills that pass.
            if (fitsAttribute(m_scoreSettings, Core::ScoreAttr::Upgrade, value))
                addLimitedEntry(std::move(hut), generator.m_frequency, *witchHut, zoneCounts);
        }
    }
    m_pool.refresh();
}

// Works like the mines: m_obj is replaced first, then prepare and installAccept act on the
// finished object.
IZoneObjectPtr ObjectFactorySkillHut::make(size_t rngFreq)
{
    const size_t index  = m_pool.pick(rngFreq);
    auto         object = std::make_shared<ObjectSkillHut>();
    object->m_obj       = m_payloads[index];
    prepare(*object, index);
    installAccept(*object, index);
    return object;
}

}
