#pragma once

#include "ZRMapUtilExport.hpp"

#include "Rmg/MapTileRegion.hpp"

#include <cstdint>

namespace Zarovia {

// A* over the tile links inside a region: 10 per orthogonal step, 14 per diagonal one,
// estimate 10 * the whole-tile Euclidean distance. Among open tiles of equal cost plus
// estimate, the one added last is expanded first.
class ZRMAPUTIL_EXPORT AstarGenerator {
public:
    struct Node {
        int64_t  m_g      = 0;
        int64_t  m_h      = 0;
        MapTile* m_tile   = nullptr;
        Node*    m_parent = nullptr;
    };

    bool          m_useDiagonals = false;
    MapTileRegion m_region;
    MapTile*      m_from  = nullptr;
    MapTile*      m_to    = nullptr;
    bool          m_found = false;

    explicit AstarGenerator(bool useDiagonals = false)
        : m_useDiagonals(useDiagonals)
    { }

    // The chain from the goal (or, without a path, the last expanded tile) back to m_from.
    FlatSetUnsortedList<MapTile*> solve();
};

}
