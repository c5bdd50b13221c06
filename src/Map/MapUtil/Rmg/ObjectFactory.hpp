#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRRngTemplate.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Rmg/ZoneObject.hpp"

#include "IRandomGenerator.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia {
namespace Core {
class IGameDatabase;
}
struct ZRMap;

// The variant (and substitution) of mappings whose def allows terrain; false leaves index as it was.
ZRMAPUTIL_EXPORT bool findDefIndexForTerrain(
    Core::ObjectDefIndex& index, const Core::ObjectDefMappings& mappings, Core::LibraryTerrainConstPtr terrain);

namespace ObjectGenerator {

// A weighted pool of object candidates.
class ZRMAPUTIL_EXPORT IObjectFactory {
public:
    virtual ~IObjectFactory() = default;

    // Makes an object under the remaining room of targetScore and keeps it when currentScore stays
    // within the target; on success currentScore has the object's score added.
    virtual IZoneObjectPtr makeWithinScoreLimits(
        size_t rngFreq, ZoneObjectScore& currentScore, const ZoneObjectScore& targetScore) = 0;
    virtual size_t         totalFreq() const                                               = 0;
    virtual size_t         activeRecordCount() const                                       = 0;
    virtual IZoneObjectPtr make(size_t rngFreq)                                            = 0;
    virtual IZoneObjectPtr makeWithScore(size_t rngFreq, const ZRScoreSettings& settings)  = 0;
};
using IObjectFactoryPtr = std::shared_ptr<IObjectFactory>;

// The limited objects of one zone's draw by record id: those its score targets accepted, counted
// across the factories of all of them, and those the map held before the zone (a limit per map
// counts both).
struct ZRMAPUTIL_EXPORT ZoneCounts {
    std::map<std::string, int32_t> accepted;
    std::map<std::string, int32_t> onMap;

    int32_t placedOnMap(const std::string& id) const;
};

// The objects of the map that count against a limit per map, by record id: visitables, shrines and
// skill huts by their visitable record, pandora boxes under the pandora box's.
ZRMAPUTIL_EXPORT std::map<std::string, int32_t> countLimitedObjects(const ZRMap& map, const Core::IGameDatabase& database);
// The record of the pandora box, whose limits hold for every pandora box; null when the database has none.
ZRMAPUTIL_EXPORT Core::LibraryMapVisitableConstPtr pandoraRecord(const Core::IGameDatabase& database);

// The weighted candidate list of a factory; payloads are kept by the factory at the same index.
class ZRMAPUTIL_EXPORT RecordPool {
public:
    static constexpr int64_t s_minZoneWeight = 1000000;

    struct Entry {
        bool    enabled   = true;
        int64_t frequency = 0;
        int64_t attempts  = 1;
        int32_t picked    = 0;
        int32_t minZone   = -1;
        int32_t maxZone   = -1;
        // The zone's count of the record, when maxZone counts over the zone rather than the factory;
        // with it, maxMap limits the zone's count plus onMap, the record's objects already on the map.
        int32_t* zoneCount = nullptr;
        int32_t  maxMap    = -1;
        int32_t  onMap     = 0;

        // The zone's (and the map's) count has reached a limit.
        bool atLimit() const;
    };

    std::vector<Entry> m_records;
    size_t             m_active    = 0;
    size_t             m_totalFreq = 0;
    // (the first weight of the entry, its index), by weight
    std::vector<std::pair<size_t, size_t>> m_freqIndex;

    // Appends an entry and gives its index; weights change only with refresh(). With zoneCount,
    // maxZone limits the zone's count, which the entries sharing it raise together, and maxMap that
    // count plus onMap.
    size_t add(int64_t frequency, int64_t attempts, int32_t minZone = -1, int32_t maxZone = -1, int32_t* zoneCount = nullptr,
        int32_t maxMap = -1, int32_t onMap = 0);
    void   refresh();
    // The entry whose weight range holds rngFreq; throws when rngFreq is past the total.
    size_t pick(size_t rngFreq) const;

    // A rejection: one attempt less, disabled at none left.
    void reject(size_t index);
    // An acceptance: counted, disabled when maxZone is reached.
    void accept(size_t index);
    // Out of the pool for good.
    void disable(size_t index);
};

// The remaining room of target in settings: attributes without room are removed, maxSingle is capped.
ZRMAPUTIL_EXPORT ZRScoreSettings narrowScoreSettings(
    const ZRScoreSettings& settings, const ZoneObjectScore& currentScore, const ZoneObjectScore& targetScore);
// narrowScoreSettings into narrowed, which holds settings but for m_score.
ZRMAPUTIL_EXPORT void narrowScoreSettingsInto(ZRScoreSettings& narrowed, const ZRScoreSettings& settings,
    const ZoneObjectScore& currentScore, const ZoneObjectScore& targetScore);
// The score-limit check shared by all factories; narrowed is as for narrowScoreSettingsInto, kept
// between the calls.
ZRMAPUTIL_EXPORT IZoneObjectPtr makeWithinScoreLimits(IObjectFactory& factory, const ZRScoreSettings& settings,
    ZRScoreSettings& narrowed, size_t rngFreq, ZoneObjectScore& currentScore, const ZoneObjectScore& targetScore);

// value fits the single range of the attribute in settings; an attribute without settings does not.
ZRMAPUTIL_EXPORT bool fitsAttribute(const ZRScoreSettings& settings, Core::ScoreAttr attr, int64_t value);
// findDefIndexForTerrain finds a def for terrain.
ZRMAPUTIL_EXPORT bool hasDefForTerrain(const Core::ObjectDefMappings& mappings, Core::LibraryTerrainConstPtr terrain);
// The map's list decides when it names the record; else water content on a land map and records
// not enabled by default are disabled.
template<class T>
bool isDisabledContent(const ZRDisabledMap<T>& list, const T* record, bool isWaterMap)
{
    auto it = list.m_data.find(record);
    if (it != list.m_data.end())
        return it->second;
    return (!isWaterMap && record->isWaterContent) || !record->isEnabledByDefault;
}

// The common part of all factories over one generator record type.
template<class Record, class Payload>
class AbstractFactory : public IObjectFactory {
public:
    AbstractFactory(ZRMap& map, const ZRScoreSettings& scoreSettings, std::string scoreId, const Core::IGameDatabase* database,
        Core::IRandomGenerator* rng)
        : m_map(&map)
        , m_scoreSettings(scoreSettings)
        , m_scoreId(std::move(scoreId))
        , m_database(database)
        , m_rng(rng)
        , m_narrowed(scoreSettings)
    { }

    IZoneObjectPtr makeWithinScoreLimits(
        size_t rngFreq, ZoneObjectScore& currentScore, const ZoneObjectScore& targetScore) override
    {
        return ObjectGenerator::makeWithinScoreLimits(*this, m_scoreSettings, m_narrowed, rngFreq, currentScore, targetScore);
    }
    size_t         totalFreq() const override { return m_pool.m_totalFreq; }
    size_t         activeRecordCount() const override { return m_pool.m_active; }
    IZoneObjectPtr makeWithScore(size_t rngFreq, const ZRScoreSettings&) override
    {
        IZoneObjectPtr result = make(rngFreq);
        if (!result)
            throw std::runtime_error("Object factory failed to make an object!");
        return result;
    }

    RecordPool                 m_pool;
    ZRMap*                     m_map = nullptr;
    ZRScoreSettings            m_scoreSettings;
    std::string                m_scoreId;
    const Core::IGameDatabase* m_database = nullptr;
    Core::IRandomGenerator*    m_rng      = nullptr;
    std::vector<Payload>       m_payloads; // one per pool entry

protected:
    ZRScoreSettings m_narrowed; // m_scoreSettings with the score room of the current draw


    void addEntry(Payload payload, int64_t frequency, int64_t attempts, int32_t minZone = -1, int32_t maxZone = -1,
        int32_t* zoneCount = nullptr)
    {
        m_pool.add(frequency, attempts, minZone, maxZone, zoneCount);
        m_payloads.push_back(std::move(payload));
    }
    // An entry of a visitable record with its limits: with counts, those per zone and per map hold
    // over all the zone's targets and the map; without, maxZone counts within this factory. Gives
    // whether the entry is limited, so that its acceptances must be counted.
    bool addLimitedEntry(Payload payload, int64_t frequency, const Core::LibraryMapVisitable& record, ZoneCounts* counts)
    {
        const bool shared = counts && (record.maxZone != -1 || record.maxMap != -1);
        m_pool.add(frequency, 1, record.minZone, record.maxZone, shared ? &counts->accepted[record.id] : nullptr,
            shared ? record.maxMap : -1, shared ? counts->placedOnMap(record.id) : 0);
        m_payloads.push_back(std::move(payload));
        return shared || record.maxZone != -1;
    }
    // The object gets the map and the score id; a rejection costs its entry an attempt.
    template<class Object>
    void prepare(Object& object, size_t index)
    {
        object.m_map                = m_map;
        object.m_obj.m_generationId = m_scoreId;
        object.m_onDisable          = [pool = &m_pool, index] { pool->reject(index); };
    }
    template<class Object>
    void installAccept(Object& object, size_t index)
    {
        object.m_onAccept = [pool = &m_pool, index] { pool->accept(index); };
    }
};

// Puts list into random order: each draw takes one of the remaining elements.
template<class T>
void shuffle(std::vector<T>& list, Core::IRandomGenerator& rng)
{
    std::vector<T> result;
    result.reserve(list.size());
    while (list.size() > 1) {
        const size_t index = size_t(rng.gen(list.size() - 1));
        result.push_back(std::move(list[index]));
        list.erase(list.begin() + ptrdiff_t(index));
    }
    if (!list.empty())
        result.push_back(std::move(list.front()));
    list = std::move(result);
}

}
}
