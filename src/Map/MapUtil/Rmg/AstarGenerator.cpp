/*
 * Finds a cheap path between two tiles of a region with an A* search, where a step to an
 * orthogonal neighbour costs 10 and a diagonal one 14. The result runs from the goal back to the
 * start. If the goal cannot be reached, m_found stays false and the chain leads back from the last
 * tile expanded, so callers have to check m_found before using it as a path.
 */
#include "Rmg/AstarGenerator.hpp"

#include "Rmg/MapTile.hpp"

#include <algorithm>
#include <deque>
#include <queue>
#include <vector>

namespace Zarovia {

FlatSetUnsortedList<MapTile*> AstarGenerator::solve()
{
    m_found = false;

    // Nodes by creation; per region tile the node made for it. A node's open entry with its
    // current cost plus estimate is the live one; the others are stale and skipped.
    std::deque<Node>     nodes;
    std::vector<uint8_t> closed;
    std::vector<int32_t> nodeOf(m_region.size(), -1);

    struct Entry {
        int64_t m_f     = 0;
        size_t  m_index = 0;
    };
    // The least cost plus estimate first; among equal ones the node made last.
    auto later = [](const Entry& a, const Entry& b) {
        if (a.m_f != b.m_f)
            return a.m_f > b.m_f;
        return a.m_index < b.m_index;
    };
    std::priority_queue<Entry, std::vector<Entry>, decltype(later)> open(later);

    // The binary search requires m_region to be sorted by pointer in the order of std::less. Tiles
    // outside the region give -1.
    auto regionIndex = [this](const MapTile* tile) -> ptrdiff_t {
        auto it = std::lower_bound(m_region.begin(), m_region.end(), tile, std::less<const MapTile*>());
        return it != m_region.end() && *it == tile ? it - m_region.begin() : -1;
    };
    // Straight-line distance in units of an orthogonal step. An offset of 3 and 4 gives 10 * 5 =
    // 50, just below the 52 of three diagonal steps and one orthogonal.
    auto estimate = [this](const MapTile* tile) {
        const int64_t dx = int64_t(tile->m_pos.m_x) - m_to->m_pos.m_x;
        const int64_t dy = int64_t(tile->m_pos.m_y) - m_to->m_pos.m_y;
        return 10 * intSqrt(dx * dx + dy * dy);
    };
    auto makeNode = [&](int64_t g, MapTile* tile, Node* parent) {
        // Nodes point to their parents, so they need a container such as std::deque, whose
        // push_back leaves existing elements in place.
        nodes.push_back(Node{g, estimate(tile), tile, parent});
        closed.push_back(0);
        open.push(Entry{g + nodes.back().m_h, nodes.size() - 1});
        return nodes.size() - 1;
    };

    // Index 0 is the node made right below. A start outside the region is still expanded but
    // cannot be entered again.
    if (const ptrdiff_t start = regionIndex(m_from); start >= 0)
        nodeOf[size_t(start)] = 0;
    makeNode(0, m_from, nullptr);

    Node* current = nullptr;
    auto  expand  = [&](const FlatSetSortedList<MapTile*>& neighbours, int64_t stepCost) {
        for (MapTile* tile : neighbours) {
            const ptrdiff_t index = regionIndex(tile);
            if (index < 0)
                continue;
            const int32_t known = nodeOf[size_t(index)];
            if (known >= 0 && closed[size_t(known)])
                continue;
            const int64_t g = current->m_g + stepCost;
            if (known < 0) {
                nodeOf[size_t(index)] = int32_t(makeNode(g, tile, current));
            } else if (Node& node = nodes[size_t(known)]; node.m_g > g) {
                // The queue cannot change an entry in place, so a cheaper way adds a second one
                // and the old entry is skipped when it comes up.
                node.m_parent = current;
                node.m_g      = g;
                open.push(Entry{g + node.m_h, size_t(known)});
            }
        }
    };

    while (!open.empty()) {
        const Entry entry = open.top();
        open.pop();
        Node& node = nodes[entry.m_index];
        if (closed[entry.m_index] || entry.m_f != node.m_g + node.m_h)
            continue;
        current = &node;
        // The goal is tested when it is taken from the queue, not when it is discovered, since a
        // cheaper way to it may still turn up in between.
        if (current->m_tile == m_to) {
            m_found = true;
            break;
        }
        closed[entry.m_index] = 1;

        expand(current->m_tile->m_orthogonalNeighbours, 10);
        if (m_useDiagonals)
            expand(current->m_tile->m_diagonalNeighbours, 14);
    }

    FlatSetUnsortedList<MapTile*> chain;
    for (const Node* node = current; node; node = node->m_parent)
        chain.push_back(node->m_tile);
    return chain;
}

}
