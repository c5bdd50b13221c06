#pragma once

// Checked access by legacy id, shared by both conversion directions.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zarovia::LegacyConversion {

// A legacy id past the end of the database's list: the file holds content the database lacks.
class MissingContent : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// The entry of a legacy-ordered record list at an id read from a file; null for a gap, an error
// naming the kind for an id past the end.
template<class T>
const T* recordAt(const std::vector<const T*>& list, int64_t legacyId, const char* kind)
{
    if (legacyId < 0 || static_cast<uint64_t>(legacyId) >= list.size())
        throw MissingContent(std::string(kind) + " legacy id " + std::to_string(legacyId) + " is not in the database (it has "
            + std::to_string(list.size()) + " legacy ids)");
    return list[static_cast<size_t>(legacyId)];
}

// The legacy id of a link that the legacy form needs; a null link is an error naming what.
template<class T>
int32_t requiredLegacyId(const T* record, const std::string& what)
{
    if (!record)
        throw std::runtime_error(what + " has no database record");
    return record->legacyId;
}

// The legacy id of a record as an index into a list of `size` entries; an error naming the record
// and the list when it does not fit.
template<class T>
size_t legacyIndex(const T* record, size_t size, const std::string& listName)
{
    const int32_t legacyId = requiredLegacyId(record, "An entry of " + listName);
    if (legacyId < 0 || static_cast<size_t>(legacyId) >= size)
        throw std::out_of_range("Record '" + record->id + "' has legacy id " + std::to_string(legacyId) + ", outside the "
            + std::to_string(size) + " entries of " + listName);
    return static_cast<size_t>(legacyId);
}

// The legacy id of an optional link as one byte, 255 for none; an id the byte cannot hold is an
// error naming the record.
template<class T>
uint8_t legacyIdByte(const T* record, const std::string& what)
{
    if (!record)
        return 255;
    if (record->legacyId < 0 || record->legacyId >= 255)
        throw std::out_of_range(what + ": record '" + record->id + "' has legacy id " + std::to_string(record->legacyId)
            + ", which one byte cannot hold");
    return static_cast<uint8_t>(record->legacyId);
}

// Sets the entry of the record's legacy id in a sized list, checked as legacyIndex.
template<class V, class T>
void setAtLegacyId(std::vector<V>& list, const T* record, V value, const std::string& listName)
{
    list[legacyIndex(record, list.size(), listName)] = value;
}

// Legacy flag lists in the native map: the records give back the entries they stand for, one
// character each the entries the database has no record for (ZRMap::Config).

// Whether the database has a record for each legacy id of a legacy-ordered record list.
template<class T>
std::vector<bool> recordedIds(const std::vector<const T*>& records)
{
    std::vector<bool> result(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        result[i] = records[i] != nullptr;
    return result;
}

// The characters of the entries without a record, '1' where the flag is set, '0' where not; empty
// where the count is the format's and every such flag is set.
std::string unrecordedFlags(const std::vector<uint8_t>& flags, const std::vector<bool>& recorded, bool countStored);

// The length of a legacy list: `count` where it is one (not -1) and the layout stores it, else the
// format's. Where `unrecorded` is not empty it must hold '0' and '1' only, one for each entry without
// a record; a stored count without them (documents of earlier writers) gives at most 65,536
// entries. Fails naming `key` before anything is sized.
size_t legacyListLength(int64_t count, bool sized, int32_t formatCount, const std::string& unrecorded,
    const std::vector<bool>& recorded, const std::string& key);

// Sets the entries without a record from `unrecorded` ('1': 1, '0': 0); nothing where it is empty.
void applyUnrecordedFlags(std::vector<uint8_t>& flags, const std::string& unrecorded, const std::vector<bool>& recorded);

}
