/*
 * Implements a set as a sorted vector without duplicates, so lookups are binary searches and set
 * algebra is a single pass over two ordered ranges. Public bulk insertions and erasures end in
 * insertSorted and eraseSorted, which expect input in the same order; unsorted lists are first
 * turned into a temporary set. Each operation relies on that order and preserves it, and all
 * comparisons go through Less, as mixing in another order would break the searches.
 */
#include "Rmg/FlatSet.hpp"

#include "Rmg/MapTile.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace Zarovia {

namespace {

// One total order for every comparison, also for pointers.
template<class T>
using Less = std::less<T>;

}

template<class T>
FlatSet<T>::FlatSet(const FlatSetUnsortedList<T>& list)
    : m_data(list.begin(), list.end())
{
    // std::unique removes only adjacent duplicates, so the sort has to come first.
    std::sort(m_data.begin(), m_data.end(), Less<T>());
    m_data.erase(std::unique(m_data.begin(), m_data.end()), m_data.end());
}

template<class T>
void FlatSet<T>::reserveExtra(size_t n)
{
    // Written as a subtraction because size() + n could wrap around and slip past the check.
    if (n > m_data.max_size() - m_data.size())
        throw std::length_error("vector::reserve");
    m_data.reserve(m_data.size() + n);
}

template<class T>
typename FlatSet<T>::const_iterator FlatSet<T>::binarySearch(const T& value) const
{
    // lower_bound finds the first element not less than value; it is a match if value is not less
    // than it either. A missing value gives end().
    auto it = std::lower_bound(m_data.cbegin(), m_data.cend(), value, Less<T>());
    if (it != m_data.cend() && !Less<T>()(value, *it))
        return it;
    return m_data.cend();
}

template<class T>
bool FlatSet<T>::contains(const T& value) const
{
    return binarySearch(value) != m_data.cend();
}

// One pass over both ranges, which needs the list to be sorted. An empty list counts as contained.
template<class T>
bool FlatSet<T>::contains(const FlatSetSortedList<T>& list) const
{
    return std::includes(m_data.cbegin(), m_data.cend(), list.cbegin(), list.cend(), Less<T>());
}

template<class T>
void FlatSet<T>::insert(const T& value)
{
    // The search result is also the place where the value keeps the order, so one lookup serves
    // both the duplicate check and the insertion.
    auto it = std::lower_bound(m_data.begin(), m_data.end(), value, Less<T>());
    if (it != m_data.end() && !Less<T>()(value, *it))
        return;
    m_data.insert(it, value);
}

template<class T>
void FlatSet<T>::insertSorted(const Container& list)
{
    if (list.empty())
        return;
    if (m_data.empty()) {
        // Copied as it is, so a list that is unsorted or holds duplicates would break the set from
        // here on.
        m_data = list;
        return;
    }
    // 16 elements are still inserted one at a time, 17 are merged. The buffer is sized for no
    // overlap and cut to what set_union wrote.
    if (list.size() > s_mergeThreshold) {
        Container merged(m_data.size() + list.size());
        auto      last = std::set_union(m_data.cbegin(), m_data.cend(), list.cbegin(), list.cend(), merged.begin(), Less<T>());
        merged.resize(static_cast<size_t>(std::distance(merged.begin(), last)));
        m_data = std::move(merged);
        return;
    }
    m_data.reserve(m_data.size() + list.size());
    for (const T& value : list)
        insert(value);
}

template<class T>
void FlatSet<T>::insert(const FlatSetSortedList<T>& list)
{
    insertSorted(list);
}

template<class T>
void FlatSet<T>::insert(const FlatSetUnsortedList<T>& list)
{
    insertSorted(FlatSet<T>(list).m_data);
}

// Taken by value so that the argument can be grown and its storage kept: when 5 elements receive
// 500, the 5 go into the copy, which then replaces m_data.
template<class T>
void FlatSet<T>::insert(FlatSet other)
{
    if (m_data.size() >= other.m_data.size()) {
        insertSorted(other.m_data);
    } else {
        other.insertSorted(m_data);
        m_data = std::move(other.m_data);
    }
}

template<class T>
void FlatSet<T>::erase(const T& value)
{
    // Erasing a value that is not in the set does nothing.
    auto it = binarySearch(value);
    if (it != m_data.cend())
        m_data.erase(it);
}

template<class T>
void FlatSet<T>::eraseSorted(const Container& list)
{
    if (list.empty() || m_data.empty())
        return;
    if (list.size() > s_mergeThreshold) {
        // The rest can't be larger than the present set, so that size is enough; the tail is
        // trimmed afterwards.
        Container rest(m_data.size());
        auto      last = std::set_difference(m_data.cbegin(), m_data.cend(), list.cbegin(), list.cend(), rest.begin(), Less<T>());
        rest.resize(static_cast<size_t>(std::distance(rest.begin(), last)));
        m_data = std::move(rest);
        return;
    }
    for (const T& value : list)
        erase(value);
}

template<class T>
void FlatSet<T>::erase(const FlatSetSortedList<T>& list)
{
    eraseSorted(list);
}

template<class T>
void FlatSet<T>::erase(const FlatSetUnsortedList<T>& list)
{
    eraseSorted(FlatSet<T>(list).m_data);
}

template<class T>
void FlatSet<T>::erase(const FlatSet& other)
{
    eraseSorted(other.m_data);
}

template<class T>
FlatSet<T> FlatSet<T>::unionWith(const FlatSet& other) const
{
    // With one side empty the other is the answer, and the merge is skipped.
    if (m_data.empty())
        return other;
    if (other.m_data.empty())
        return *this;
    FlatSet result;
    result.m_data.resize(m_data.size() + other.m_data.size());
    auto last = std::set_union(
        m_data.cbegin(), m_data.cend(), other.m_data.cbegin(), other.m_data.cend(), result.m_data.begin(), Less<T>());
    result.m_data.resize(static_cast<size_t>(std::distance(result.m_data.begin(), last)));
    return result;
}

template<class T>
FlatSet<T> FlatSet<T>::intersectWith(const FlatSet& other) const
{
    if (m_data.empty() || other.m_data.empty())
        return {};
    FlatSet result;
    // An upper bound for the result, since the algorithm writes through a plain iterator and can't
    // grow the vector. The unused null entries are cut off below.
    result.m_data.resize(std::max(m_data.size(), other.m_data.size()));
    auto last = std::set_intersection(
        m_data.cbegin(), m_data.cend(), other.m_data.cbegin(), other.m_data.cend(), result.m_data.begin(), Less<T>());
    result.m_data.resize(static_cast<size_t>(std::distance(result.m_data.begin(), last)));
    return result;
}

template<class T>
FlatSet<T> FlatSet<T>::diffWith(const FlatSet& other) const
{
    if (m_data.empty())
        return {};
    // Nothing to take away, so the set is returned as a copy.
    if (other.m_data.empty())
        return *this;
    FlatSet result;
    result.m_data.resize(std::max(m_data.size(), other.m_data.size()));
    auto last = std::set_difference(
        m_data.cbegin(), m_data.cend(), other.m_data.cbegin(), other.m_data.cend(), result.m_data.begin(), Less<T>());
    result.m_data.resize(static_cast<size_t>(std::distance(result.m_data.begin(), last)));
    return result;
}

// The member bodies are visible only here, so a set of another element type needs its own
// instantiation line.
template class FlatSet<MapTile*>;

}
