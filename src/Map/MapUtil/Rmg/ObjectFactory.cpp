/*
 * Draws weighted object candidates while keeping a zone's score and count limits. RecordPool lays
 * the weights of its enabled entries end to end, so that a random number below the total picks
 * one; rejections and acceptances feed back into it and disable entries that are used up.
 * makeWithinScoreLimits runs one draw for a factory: it narrows the settings to the room left, has
 * the factory make an object, then accepts or rejects it against the target score. A pool needs a
 * refresh after entries are added, because picks read only the index built there.
 */
#include "Rmg/ObjectFactory.hpp"

#include "Database/IGameDatabase.hpp"
#include "Model/ZRMap.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Rmg/ScoreMap.hpp"

#include <algorithm>
#include <stdexcept>

namespace Zarovia {

namespace {

bool defAllows(Core::LibraryObjectDefConstPtr def, Core::LibraryTerrainConstPtr terrain)
{
    return def && def->terrainsSoftCache.contains(terrain);
}

}

// The first match in the order of the mappings wins. A def that allows the terrain itself goes
// before its substitutions, which are tried only when it does not.
bool findDefIndexForTerrain(
    Core::ObjectDefIndex& index, const Core::ObjectDefMappings& mappings, Core::LibraryTerrainConstPtr terrain)
{
    for (const auto& [variant, def] : mappings.m) {
        if (!def)
            continue;
        if (defAllows(def, terrain)) {
            index.variant      = variant;
            index.substitution = "";
            return true;
        }
        for (const auto& [substitution, subDef] : def->substitutions) {
            if (defAllows(subDef, terrain)) {
                index.variant      = variant;
                index.substitution = substitution;
                return true;
            }
        }
    }
    return false;
}

namespace ObjectGenerator {

int32_t ZoneCounts::placedOnMap(const std::string& id) const
{
    auto it = onMap.find(id);
    return it == onMap.end() ? 0 : it->second;
}

Core::LibraryMapVisitableConstPtr pandoraRecord(const Core::IGameDatabase& database)
{
    return database.mapVisitables()->find("sod.visitable.pandoras_box");
}

std::map<std::string, int32_t> countLimitedObjects(const ZRMap& map, const Core::IGameDatabase& database)
{
    std::map<std::string, int32_t> result;
    auto                           count = [&result](const auto& objects) {
        for (const auto& object : objects)
            if (object.m_visitableId)
                ++result[object.m_visitableId->id];
    };
    count(map.m_objects.m_visitables);
    count(map.m_objects.m_shrines);
    count(map.m_objects.m_skillHuts);
    // All pandora boxes count under one record. Their number is added rather than assigned,
    // because the lists counted above could already have an entry for that record.
    if (const Core::LibraryMapVisitableConstPtr pandora = pandoraRecord(database); pandora && !map.m_objects.m_pandoras.empty())
        result[pandora->id] += int32_t(map.m_objects.m_pandoras.size());
    return result;
}

bool RecordPool::Entry::atLimit() const
{
    if (!zoneCount)
        return false;
    // A limit of -1 means none. With maxMap 5, three objects on the map and a zone count of 2, the
    // sum 5 reaches the limit. The sum is taken in 64 bits so that it cannot overflow.
    return (maxZone != -1 && *zoneCount >= maxZone) || (maxMap != -1 && int64_t(onMap) + *zoneCount >= maxMap);
}

size_t RecordPool::add(
    int64_t frequency, int64_t attempts, int32_t minZone, int32_t maxZone, int32_t* zoneCount, int32_t maxMap, int32_t onMap)
{
    Entry entry;
    entry.frequency = frequency;
    entry.attempts  = attempts;
    entry.minZone   = minZone;
    entry.maxZone   = maxZone;
    entry.zoneCount = zoneCount;
    entry.maxMap    = maxMap;
    entry.onMap     = onMap;
    // A shared zone count can already be full from an earlier factory's acceptances, so the new
    // entry may start out disabled. It is still appended, which keeps the indices in step with the
    // factory's payloads.
    if (entry.atLimit())
        entry.enabled = false;
    m_records.push_back(entry);
    return m_records.size() - 1;
}

// Rebuilds the weight ranges from scratch. Entries with frequencies 30, 0 and 50 give the index
// (0, 0), (30, 2) and a total of 80; the second entry has no range and cannot be picked.
void RecordPool::refresh()
{
    m_totalFreq = 0;
    m_active    = 0;
    m_freqIndex.clear();
    for (size_t i = 0; i < m_records.size(); ++i) {
        const Entry& entry = m_records[i];
        // A weight below 1 keeps the entry out, so the total never wraps.
        if (!entry.enabled || entry.frequency <= 0)
            continue;
        const int64_t weight = entry.minZone > 0 && entry.picked < entry.minZone ? s_minZoneWeight : entry.frequency;
        m_freqIndex.emplace_back(m_totalFreq, i);
        m_totalFreq += size_t(weight);
        ++m_active;
    }
}

size_t RecordPool::pick(size_t rngFreq) const
{
    if (rngFreq >= m_totalFreq)
        throw std::out_of_range("Picking past the weight of an object factory");
    // Finds the first range that starts after rngFreq and steps back to the one holding it. With
    // starts 0 and 30, 29 gives the first entry and 30 the second. The first start is 0, so the
    // step back stays inside the list.
    auto it = std::upper_bound(m_freqIndex.begin(), m_freqIndex.end(), rngFreq,
        [](size_t value, const std::pair<size_t, size_t>& entry) { return value < entry.first; });
    --it;
    return it->second;
}

void RecordPool::reject(size_t index)
{
    Entry& entry = m_records[index];
    --entry.attempts;
    if (entry.attempts <= 0) {
        entry.enabled = false;
        refresh();
    }
}

void RecordPool::accept(size_t index)
{
    Entry& entry = m_records[index];
    ++entry.picked;
    if (!entry.zoneCount) {
        if (entry.maxZone != -1 && entry.picked >= entry.maxZone) {
            entry.enabled = false;
            refresh();
        }
        return;
    }
    ++*entry.zoneCount;
    if (!entry.atLimit())
        return;
    // Entries with the same count pointer stand under the same limit, so they all leave the pool
    // at once, not just the accepted one.
    for (Entry& other : m_records)
        if (other.zoneCount == entry.zoneCount)
            other.enabled = false;
    refresh();
}

void RecordPool::disable(size_t index)
{
    Entry& entry   = m_records[index];
    entry.attempts = 0;
    entry.enabled  = false;
    refresh();
}

void narrowScoreSettingsInto(ZRScoreSettings& narrowed, const ZRScoreSettings& settings, const ZoneObjectScore& currentScore,
    const ZoneObjectScore& targetScore)
{
    // Only m_score is restored from settings, since it is the only part the loop below changes;
    // this undoes the narrowing of the previous draw.
    narrowed.m_score = settings.m_score;
    for (const auto& [attr, current] : currentScore) {
        auto it = narrowed.m_score.find(attr);
        if (it == narrowed.m_score.end())
            continue;
        auto targetIt = targetScore.find(attr);
        if (targetIt == targetScore.end())
            throw std::out_of_range("invalid map<K, T> key");
        // With a target of 5000 and a current score of 3500, 1500 remain, so a m_maxSingle of 2000
        // falls to 1500.
        const int64_t remaining = targetIt->second - current;
        if (remaining <= 0)
            narrowed.m_score.erase(it);
        else
            it->second.m_maxSingle = std::min(it->second.m_maxSingle, remaining);
    }
}

ZRScoreSettings narrowScoreSettings(
    const ZRScoreSettings& settings, const ZoneObjectScore& currentScore, const ZoneObjectScore& targetScore)
{
    ZRScoreSettings result = settings;
    narrowScoreSettingsInto(result, settings, currentScore, targetScore);
    return result;
}

IZoneObjectPtr makeWithinScoreLimits(IObjectFactory& factory, const ZRScoreSettings& settings, ZRScoreSettings& narrowed,
    size_t rngFreq, ZoneObjectScore& currentScore, const ZoneObjectScore& targetScore)
{
    narrowScoreSettingsInto(narrowed, settings, currentScore, targetScore);
    IZoneObjectPtr object = factory.makeWithScore(rngFreq, narrowed);
    if (!object)
        return object;
    const ZoneObjectScore score = object->getScore();
    if (score.empty())
        throw std::runtime_error("Object '" + object->getId() + "' has no score!");
    // Every attribute of currentScore + score stays within its target.
    auto fits = [&targetScore](Core::ScoreAttr attr, int64_t value) {
        auto it = targetScore.find(attr);
        return it != targetScore.end() && value <= it->second;
    };
    bool within = true;
    // The new object leaves these attributes unchanged, but they must still have a target and stay
    // within it. The next loop checks the attributes the object adds to.
    for (const auto& [attr, value] : currentScore)
        if (!score.contains(attr) && !fits(attr, value))
            within = false;
    for (const auto& [attr, value] : score) {
        auto current = currentScore.find(attr);
        if (!fits(attr, (current == currentScore.end() ? 0 : current->second) + value))
            within = false;
    }
    if (!within) {
        object->setAccepted(false);
        return nullptr;
    }
    // The score is raised only once every attribute has passed, so a rejected object leaves no
    // trace in currentScore.
    for (const auto& [attr, value] : score)
        currentScore[attr] += value;
    object->setAccepted(true);
    return object;
}

bool fitsAttribute(const ZRScoreSettings& settings, Core::ScoreAttr attr, int64_t value)
{
    auto it = settings.m_score.find(attr);
    if (it == settings.m_score.end())
        return false;
    const auto& single = it->second;
    // Both bounds are inclusive, and -1 leaves its side open.
    return (single.m_minSingle == -1 || value >= single.m_minSingle) && (single.m_maxSingle == -1 || value <= single.m_maxSingle);
}

bool hasDefForTerrain(const Core::ObjectDefMappings& mappings, Core::LibraryTerrainConstPtr terrain)
{
    Core::ObjectDefIndex index;
    return findDefIndexForTerrain(index, mappings, terrain);
}

}
}
