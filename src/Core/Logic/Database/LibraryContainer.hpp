#pragma once

// The record store of one record kind in a game database.

#include "Database/IGameDatabase.hpp"
#include "IdHash.hpp"
#include "PropertyTree.hpp"

#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zarovia::Core {

// Legacy ids index vectors, so they are bounded; larger ones fail the database build.
inline constexpr int32_t maxLegacyId = (1 << 20) - 1;

// Records live in a deque and are never moved, so every pointer handed out stays valid as long
// as the container. T has the members `id` and `legacyId`.
template<class T>
class LibraryContainer : public IGameDatabase::ContainerInterface<T> {
public:
    // Stores the record under the id. An id indexed before now finds the new record; the older
    // one stays stored and in the creation list.
    T* insertObject(std::string id, T record)
    {
        T& stored = m_storage.emplace_back(std::move(record));
        stored.id = id;
        m_index.insert_or_assign(std::move(id), m_storage.size() - 1);
        m_created.push_back(&stored);
        return &stored;
    }

    T* findMutable(const std::string& id)
    {
        auto it = m_index.find(id);
        return it == m_index.end() ? nullptr : &m_storage[it->second];
    }

    const T* find(const std::string& id) const override
    {
        auto it = m_index.find(id);
        return it == m_index.end() ? nullptr : &m_storage[it->second];
    }

    const std::vector<const T*>& records() const override { return m_records; }

    std::vector<std::string> legacyOrderedIds() const override
    {
        std::vector<std::string> result;
        for (const T* record : legacyOrderedRecords())
            result.push_back(record ? record->id : std::string());
        return result;
    }

    std::vector<const T*> legacyOrderedRecords() const override
    {
        std::map<int32_t, const T*> byLegacyId;
        int32_t                     maxId = 0;
        for (const T* record : m_records) {
            if (record->legacyId < 0)
                continue;
            if (!byLegacyId.emplace(record->legacyId, record).second)
                throw std::runtime_error("all legacyIds must be unique");
            maxId = std::max(maxId, record->legacyId);
        }
        std::vector<const T*> result(size_t(maxId) + 1, nullptr);
        for (const auto& [legacyId, record] : byLegacyId)
            result[size_t(legacyId)] = record;
        return result;
    }

    // First load pass: an empty record for every non-null member of the kind's table.
    void prepareObjects(const Kestrum::PropertyTree& root, const std::string& tableKey)
    {
        if (!root.contains(tableKey))
            return;
        const Kestrum::PropertyTreeMap& table = root[tableKey].getMap();
        m_index.clear();
        m_storage.clear();
        m_created.clear();
        m_records.clear();
        for (const auto& [id, data] : table)
            if (!data.isNull())
                insertObject(id, T{});
        m_records.reserve(m_created.size());
    }

    // Second load pass: fills each record with its reader, resolving links through the database.
    template<class Reader>
    void loadObjects(
        const IGameDatabase* database, const Kestrum::PropertyTree& root, const std::string& tableKey, Reader&& reader)
    {
        if (!root.contains(tableKey))
            return;
        for (const auto& [id, data] : root[tableKey].getMap())
            if (!data.isNull())
                reader(database, *findMutable(id), data);
    }

    // Fails the build on a legacy id above the bound or shared by two records, naming them.
    void checkLegacyIds(const std::string& tableKey) const
    {
        std::map<int32_t, const T*> byLegacyId;
        for (const T* record : m_created) {
            const int32_t legacyId = record->legacyId;
            if (legacyId < 0)
                continue;
            if (legacyId > maxLegacyId)
                throw std::runtime_error("Legacy id " + std::to_string(legacyId) + " of '" + record->id + "' in '" + tableKey
                    + "' is above " + std::to_string(maxLegacyId));
            auto [it, inserted] = byLegacyId.emplace(legacyId, record);
            if (!inserted)
                throw std::runtime_error("all legacyIds must be unique: '" + it->second->id + "' and '" + record->id + "' in '"
                    + tableKey + "' share " + std::to_string(legacyId));
        }
    }

    std::unordered_map<std::string, size_t, Kestrum::IdHash, std::equal_to<>> m_index;
    std::deque<T>                                                             m_storage;
    std::vector<T*>                                                           m_created; // insertion order
    std::vector<const T*>                                                     m_records; // final order
};

}
