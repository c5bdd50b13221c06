#pragma once

#include "ZRMapUtilExport.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace Zarovia {

struct ZRMAPUTIL_EXPORT MapTile;

// A list already in set order and free of duplicates; a set takes it over unchecked.
template<class T>
struct FlatSetSortedList : public std::vector<T> {
    using std::vector<T>::vector;
    FlatSetSortedList() = default;
    explicit FlatSetSortedList(std::vector<T> data)
        : std::vector<T>(std::move(data))
    { }
};

// A list in any order, duplicates allowed; sorted and de-duplicated where it enters a set.
template<class T>
struct FlatSetUnsortedList : public std::vector<T> {
    using std::vector<T>::vector;
    FlatSetUnsortedList() = default;
    explicit FlatSetUnsortedList(std::vector<T> data)
        : std::vector<T>(std::move(data))
    { }
};

// A sorted, duplicate-free vector. Tile pointers sort by address, which is the tile
// container's index order (level, row, column): all tiles live in one array.
// Bulk insertion and erasure switch to one linear merge above 16 elements.
// Only FlatSet<MapTile*> is instantiated (in FlatSet.cpp).
template<class T>
class ZRMAPUTIL_EXPORT FlatSet {
public:
    using value_type     = T;
    using Container      = std::vector<T>;
    using const_iterator = typename Container::const_iterator;
    using iterator       = const_iterator;

    static constexpr size_t s_mergeThreshold = 16;

    FlatSet()                              = default;
    FlatSet(const FlatSet&)                = default;
    FlatSet(FlatSet&&) noexcept            = default;
    FlatSet& operator=(const FlatSet&)     = default;
    FlatSet& operator=(FlatSet&&) noexcept = default;

    FlatSet(FlatSetSortedList<T> list)
        : m_data(std::move(static_cast<Container&>(list)))
    { }
    FlatSet(const FlatSetUnsortedList<T>& list);

    size_t   size() const noexcept { return m_data.size(); }
    bool     empty() const noexcept { return m_data.empty(); }
    void     clear() noexcept { m_data.clear(); }
    const T& operator[](size_t index) const { return m_data[index]; }

    const_iterator begin() const noexcept { return m_data.cbegin(); }
    const_iterator end() const noexcept { return m_data.cend(); }
    const_iterator cbegin() const noexcept { return m_data.cbegin(); }
    const_iterator cend() const noexcept { return m_data.cend(); }

    bool operator==(const FlatSet& other) const { return m_data == other.m_data; }

    void reserve(size_t n) { m_data.reserve(n); }
    void reserveExtra(size_t n);

    bool contains(const T& value) const;
    bool contains(const FlatSetSortedList<T>& list) const;

    void insert(const T& value);
    void insert(const FlatSetSortedList<T>& list);
    void insert(const FlatSetUnsortedList<T>& list);
    // The larger of the two sets receives the smaller.
    void insert(FlatSet other);

    void erase(const T& value);
    void erase(const FlatSetSortedList<T>& list);
    void erase(const FlatSetUnsortedList<T>& list);
    void erase(const FlatSet& other);

    FlatSet unionWith(const FlatSet& other) const;
    FlatSet intersectWith(const FlatSet& other) const;
    FlatSet diffWith(const FlatSet& other) const;

private:
    const_iterator binarySearch(const T& value) const;

    void insertSorted(const Container& list);
    void eraseSorted(const Container& list);

    Container m_data;
};

extern template class FlatSet<MapTile*>;

}
