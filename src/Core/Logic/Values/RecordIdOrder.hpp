#pragma once

// Containers keyed by records are ordered by the records' ids, never by their addresses, so that
// walking them gives the same order on every machine and in every run.

#include "ZRCoreLogicExport.hpp"

#include "Records/LibraryFwd.hpp"

#include <map>
#include <set>
#include <string>

namespace Zarovia::Core {

// The id of a record, for orders that do not need the record's definition.
ZRCORELOGIC_EXPORT const std::string& recordOrderId(const LibraryArtifact* record);
ZRCORELOGIC_EXPORT const std::string& recordOrderId(const LibraryFaction* record);
ZRCORELOGIC_EXPORT const std::string& recordOrderId(const LibraryHero* record);
ZRCORELOGIC_EXPORT const std::string& recordOrderId(const LibraryPlayer* record);
ZRCORELOGIC_EXPORT const std::string& recordOrderId(const LibraryResource* record);
ZRCORELOGIC_EXPORT const std::string& recordOrderId(const LibrarySecondarySkill* record);
ZRCORELOGIC_EXPORT const std::string& recordOrderId(const LibrarySpell* record);
ZRCORELOGIC_EXPORT const std::string& recordOrderId(const LibraryTerrain* record);

// Orders records by id; a null record comes first.
struct RecordIdLess {
    template<class T>
    bool operator()(const T* a, const T* b) const
    {
        if (!a || !b)
            return !a && b;
        return recordOrderId(a) < recordOrderId(b);
    }
};

template<class T, class V>
using RecordMap = std::map<const T*, V, RecordIdLess>;

template<class T>
using RecordSet = std::set<const T*, RecordIdLess>;

}
