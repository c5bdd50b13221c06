#pragma once

// In-memory game database for tests: records are owned by the test and registered by id.

#include "Database/IGameDatabase.hpp"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zarovia::Testing {

using namespace Zarovia::Core;

template<class T>
class FakeContainer : public IGameDatabase::ContainerInterface<T> {
public:
    // legacyId < 0 keeps the record out of the legacy order.
    void add(const std::string& id, const T* record, int legacyId = -1)
    {
        m_index[id] = record;
        m_records.push_back(record);
        m_legacyIds.push_back(legacyId);
    }

    const T* find(const std::string& id) const override
    {
        auto it = m_index.find(id);
        return it == m_index.end() ? nullptr : it->second;
    }
    const std::vector<const T*>& records() const override { return m_records; }

    std::vector<std::string> legacyOrderedIds() const override
    {
        std::vector<std::string> result;
        for (const T* record : legacyOrderedRecords()) {
            std::string id;
            for (const auto& [key, value] : m_index) {
                if (record && value == record)
                    id = key;
            }
            result.push_back(id);
        }
        return result;
    }

    std::vector<const T*> legacyOrderedRecords() const override
    {
        std::map<int, const T*> byLegacy;
        int                     maxId = 0;
        for (size_t i = 0; i < m_records.size(); ++i) {
            if (m_legacyIds[i] < 0)
                continue;
            if (!byLegacy.emplace(m_legacyIds[i], m_records[i]).second)
                throw std::runtime_error("all legacyIds must be unique");
            maxId = std::max(maxId, m_legacyIds[i]);
        }
        std::vector<const T*> result(size_t(maxId) + 1, nullptr);
        for (const auto& [legacyId, record] : byLegacy)
            result[size_t(legacyId)] = record;
        return result;
    }

private:
    std::map<std::string, const T*> m_index;
    std::vector<const T*>           m_records;
    std::vector<int>                m_legacyIds;
};

class FakeGameDatabase : public IGameDatabase {
public:
    FakeContainer<LibraryArtifact>       m_artifacts;
    FakeContainer<LibraryBuilding>       m_buildings;
    FakeContainer<LibraryDwelling>       m_dwellings;
    FakeContainer<LibraryFaction>        m_factions;
    FakeContainer<LibraryHero>           m_heroes;
    FakeContainer<LibraryHeroSpec>       m_heroSpecs;
    FakeContainer<LibraryMapBank>        m_mapBanks;
    FakeContainer<LibraryMapObstacle>    m_mapObstacles;
    FakeContainer<LibraryMapVisitable>   m_mapVisitables;
    FakeContainer<LibraryObjectDef>      m_objectDefs;
    FakeContainer<LibraryPlayer>         m_players;
    FakeContainer<LibraryResource>       m_resources;
    FakeContainer<LibrarySecondarySkill> m_secSkills;
    FakeContainer<LibrarySpell>          m_spells;
    FakeContainer<LibraryTerrain>        m_terrains;
    FakeContainer<LibraryUnit>           m_units;
    const LibraryGameRules*              m_gameRules = nullptr;

    const ContainerInterface<LibraryArtifact>*       artifacts() const override { return &m_artifacts; }
    const ContainerInterface<LibraryBuilding>*       buildings() const override { return &m_buildings; }
    const ContainerInterface<LibraryDwelling>*       dwellings() const override { return &m_dwellings; }
    const ContainerInterface<LibraryFaction>*        factions() const override { return &m_factions; }
    const ContainerInterface<LibraryHero>*           heroes() const override { return &m_heroes; }
    const ContainerInterface<LibraryHeroSpec>*       heroSpecs() const override { return &m_heroSpecs; }
    const ContainerInterface<LibraryMapBank>*        mapBanks() const override { return &m_mapBanks; }
    const ContainerInterface<LibraryMapObstacle>*    mapObstacles() const override { return &m_mapObstacles; }
    const ContainerInterface<LibraryMapVisitable>*   mapVisitables() const override { return &m_mapVisitables; }
    const ContainerInterface<LibraryObjectDef>*      objectDefs() const override { return &m_objectDefs; }
    const ContainerInterface<LibraryPlayer>*         players() const override { return &m_players; }
    const ContainerInterface<LibraryResource>*       resources() const override { return &m_resources; }
    const ContainerInterface<LibrarySecondarySkill>* secSkills() const override { return &m_secSkills; }
    const ContainerInterface<LibrarySpell>*          spells() const override { return &m_spells; }
    const ContainerInterface<LibraryTerrain>*        terrains() const override { return &m_terrains; }
    const ContainerInterface<LibraryUnit>*           units() const override { return &m_units; }
    const LibraryGameRules*                          gameRules() const override { return m_gameRules; }
};

}
