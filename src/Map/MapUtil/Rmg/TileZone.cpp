/*
 * Keeps one level per tile in a dense array indexed by the tile's distance from a base address,
 * next to the set of all tiles and one group per level. The slot tells which group a tile has to
 * leave, so set, groups and slots must change together. Single changes go through slot() or
 * find(), while a first fill builds all three in one pass.
 */
#include "TileZone.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace Zarovia {

// The reference points into m_levels and is valid only until the array next grows or is cleared.
int& TileLevelMap::slot(MapTile* tile)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(tile);
    if (m_levels.empty()) {
        m_base = address;
        m_levels.assign(1, s_none);
        return m_levels[0];
    }
    // For a tile below m_base the subtraction wraps to a huge index, which fails the size test and
    // reaches the downward growth.
    const size_t i = (address - m_base) / sizeof(MapTile);
    // The remainder is taken of the true distance, since a wrapped one need not stay a multiple of
    // the tile size.
    if ((address > m_base ? address - m_base : m_base - address) % sizeof(MapTile) != 0)
        throw std::logic_error("Tile level map given tiles of two tile containers");
    if (i < m_levels.size())
        return m_levels[i];

    // Grows by at least half the span towards the tile, so that tiles added one by one cost
    // amortised constant time. The span never starts below the address 0.
    const size_t size  = m_levels.size();
    const size_t slack = size / 2 + 1;
    if (address < m_base) {
        const size_t below = (m_base - address) / sizeof(MapTile);
        // With 10 slots and a tile 2 below the base, slack is 6, so 6 slots go in front and the
        // tile gets index 6 - 2 = 4. The cap at m_base cannot cut grow under below.
        const size_t grow  = std::min(std::max(below, slack), m_base / sizeof(MapTile));
        m_levels.insert(m_levels.begin(), grow, s_none);
        m_base -= grow * sizeof(MapTile);
        return m_levels[grow - below];
    }
    m_levels.resize(std::max(i + 1, size + slack), s_none);
    return m_levels[i];
}

// The level must not be s_none, which marks an empty slot. A group that loses its last tile stays
// in m_byLevel as an empty region.
void TileLevelMap::setLevel(MapTile* tile, int level)
{
    m_all.insert(tile);
    int& current = slot(tile);
    if (current != s_none) {
        if (current == level)
            return;
        m_byLevel[current].erase(tile);
    }
    current = level;
    m_byLevel[level].insert(tile);
}

void TileLevelMap::setLevels(const std::vector<std::pair<MapTile*, int>>& entries)
{
    if (entries.empty())
        return;
    auto one = [this, &entries] {
        for (const auto& [tile, level] : entries)
            setLevel(tile, level);
    };
    if (!m_all.empty()) {
        one();
        return;
    }
    // In bulk: the levels go into their slots, then one walk over the span in tile order
    // makes the set and the groups. A repeated tile or tiles of two containers take the
    // one-by-one way.
    MapTile* first = entries[0].first;
    MapTile* last  = first;
    for (const auto& entry : entries) {
        first = std::min(first, entry.first);
        last  = std::max(last, entry.first);
    }
    const uintptr_t span = reinterpret_cast<uintptr_t>(last) - reinterpret_cast<uintptr_t>(first);
    if (span % sizeof(MapTile) != 0) {
        one();
        return;
    }
    m_base = reinterpret_cast<uintptr_t>(first);
    m_levels.assign(span / sizeof(MapTile) + 1, s_none);
    int low  = entries[0].second;
    int high = low;
    for (const auto& [tile, level] : entries) {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(tile) - m_base;
        int&            slot   = m_levels[offset / sizeof(MapTile)];
        // The partly filled slots must go before the fallback: setLevel would find the level
        // already there and return without adding the tile to its group. One by one, the last
        // entry of a repeated tile wins.
        if (offset % sizeof(MapTile) != 0 || slot != s_none) {
            m_base = 0;
            m_levels.clear();
            one();
            return;
        }
        slot = level;
        low  = std::min(low, level);
        high = std::max(high, level);
    }
    FlatSetSortedList<MapTile*> all;
    all.reserve(entries.size());
    // Widened to 64 bits because high - low can overflow int. Levels 3 to 7 give 5; two entries at
    // 0 and 1000 give 1001, over the limit of 72, and take the map way instead of 1001 mostly
    // empty groups.
    const uint64_t range = uint64_t(int64_t(high) - int64_t(low)) + 1;
    if (range > 4 * uint64_t(entries.size()) + 64) {
        std::map<int, FlatSetSortedList<MapTile*>> groups;
        for (size_t i = 0; i < m_levels.size(); ++i) {
            if (m_levels[i] == s_none)
                continue;
            // Slots are walked upwards, so tiles arrive in address order and push_back keeps the
            // lists sorted.
            MapTile* tile = first + i;
            all.push_back(tile);
            groups[m_levels[i]].push_back(tile);
        }
        m_all = MapTileRegion(std::move(all));
        for (auto& [level, tiles] : groups)
            m_byLevel[level] = MapTileRegion(std::move(tiles));
        return;
    }
    // Levels of a narrow range: the groups are counted first and kept by level offset.
    std::vector<uint32_t> counts(range, 0);
    for (const auto& entry : entries)
        ++counts[size_t(entry.second - low)];
    std::vector<FlatSetSortedList<MapTile*>> groups(range);
    for (size_t r = 0; r < range; ++r)
        groups[r].reserve(counts[r]);
    for (size_t i = 0; i < m_levels.size(); ++i) {
        if (m_levels[i] == s_none)
            continue;
        MapTile* tile = first + i;
        all.push_back(tile);
        groups[size_t(m_levels[i] - low)].push_back(tile);
    }
    m_all = MapTileRegion(std::move(all));
    for (size_t r = 0; r < range; ++r) {
        // A leftover empty group may already hold this key, so it is replaced rather than kept.
        if (counts[r])
            m_byLevel.insert_or_assign(m_byLevel.end(), low + int(r), MapTileRegion(std::move(groups[r])));
    }
}

void TileLevelMap::erase(MapTile* tile)
{
    // Uses find, not slot, so that an unknown tile does not widen the span.
    int* found = const_cast<int*>(find(tile));
    if (!found)
        return;
    // The slot still names the group here, so it is reset only afterwards.
    m_byLevel[*found].erase(tile);
    *found = s_none;
    m_all.erase(tile);
}

MapTileRegion TileLevelMap::tilesAbove(int level) const
{
    MapTileRegion result;
    for (auto it = m_byLevel.upper_bound(level); it != m_byLevel.end(); ++it)
        result.insert(it->second);
    return result;
}

void TileLevelMap::clear()
{
    m_all.clear();
    m_byLevel.clear();
    m_base = 0;
    m_levels.clear();
}

}
