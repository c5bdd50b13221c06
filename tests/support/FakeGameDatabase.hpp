/*
 * Keeps bare pointers to records in one container per record type, so a record must outlive its
 * use here. Tests pick a container by record type and add to it. Lookup by id goes through a map,
 * while the legacy order is rebuilt from the stored numbers on each call.
 */
#pragma once

// In-memory game database for tests: records are owned by the test and registered by id.

#include "Database/GameDatabaseView.hpp"

#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Testing {

using namespace Zarovia::Core;

template<class T>
class FakeContainer : public IGameDatabase::ContainerInterface<T> {
public:
    // legacyId < 0 keeps the record out of the legacy order.
    void add(const std::string& id, const T* record, int legacyId = -1)
    {
        // A repeated id replaces the earlier entry here, while records() keeps both pointers.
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
            // Stays empty for a gap or a record whose id was taken over, so positions still match
            // legacyOrderedRecords().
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
            // A duplicate legacy id passes add() and throws only here.
            if (!byLegacy.emplace(m_legacyIds[i], m_records[i]).second)
                throw std::runtime_error("all legacyIds must be unique");
            maxId = std::max(maxId, m_legacyIds[i]);
        }
        // Legacy ids 0 and 3 give four slots, null at 1 and 2; without any, one null slot remains.
        std::vector<const T*> result(size_t(maxId) + 1, nullptr);
        for (const auto& [legacyId, record] : byLegacy)
            result[size_t(legacyId)] = record;
        return result;
    }

private:
    std::map<std::string, const T*> m_index;
    std::vector<const T*>           m_records;
    // Parallel to m_records by index.
    std::vector<int>                m_legacyIds;
};

class FakeGameDatabase : public GameDatabaseView {
public:
    // Done in the body, since m_containers is constructed after the base class.
    FakeGameDatabase() { setContainers(m_containers); }

    template<class T>
    FakeContainer<T>& container()
    {
        return std::get<FakeContainer<T>>(m_containers);
    }

    using GameDatabaseView::m_gameRules;

private:
    RecordContainers<std::tuple, FakeContainer> m_containers;
};

}
