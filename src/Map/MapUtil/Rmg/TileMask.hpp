#pragma once

#include "Rmg/MapTileRegion.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zarovia {

// The tiles of one region as bits over the span of its tile array, for many membership
// questions on a large region: one lookup instead of a binary search. The tiles of a region lie
// in one container's array, in address order.
class TileMask {
public:
    explicit TileMask(const MapTileRegion& region)
    {
        if (region.empty())
            return;
        m_first = region[0];
        m_size  = size_t(region[region.size() - 1] - m_first) + 1;
        m_bits.assign((m_size + 63) / 64, 0);
        for (const MapTile* tile : region)
            set(tile, true);
    }

    bool contains(const MapTile* tile) const
    {
        const size_t i = indexOf(tile);
        return i < m_size && (m_bits[i / 64] >> (i % 64) & 1u);
    }

    void set(const MapTile* tile, bool on)
    {
        const size_t i = indexOf(tile);
        if (i >= m_size)
            return;
        if (on)
            m_bits[i / 64] |= uint64_t(1) << (i % 64);
        else
            m_bits[i / 64] &= ~(uint64_t(1) << (i % 64));
    }

private:
    // Past the span (also below its first tile, by wrap-around) answers m_size or more.
    size_t indexOf(const MapTile* tile) const
    {
        return (reinterpret_cast<uintptr_t>(tile) - reinterpret_cast<uintptr_t>(m_first)) / sizeof(MapTile);
    }

    const MapTile*        m_first = nullptr;
    size_t                m_size  = 0;
    std::vector<uint64_t> m_bits;
};

}
