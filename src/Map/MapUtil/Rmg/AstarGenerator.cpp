#include "Rmg/AstarGenerator.hpp"

#include "Rmg/MapTile.hpp"

#include <deque>
#include <unordered_map>
#include <vector>

namespace Zarovia {

FlatSetUnsortedList<MapTile*> AstarGenerator::solve()
{
    m_found = false;

    std::deque<Node>                    nodes;
    std::vector<Node*>                  open;
    std::vector<Node*>                  closed;
    std::unordered_map<MapTile*, Node*> openMap;
    std::unordered_map<MapTile*, Node*> closedMap;
    open.reserve(100);
    closed.reserve(100);

    nodes.push_back(Node{0, 0, m_from, nullptr});
    open.push_back(&nodes.back());
    openMap[m_from] = &nodes.back();

    auto estimate = [this](const MapTile* tile) {
        const int64_t dx = int64_t(tile->m_pos.m_x) - m_to->m_pos.m_x;
        const int64_t dy = int64_t(tile->m_pos.m_y) - m_to->m_pos.m_y;
        return 10 * intSqrt(dx * dx + dy * dy);
    };

    Node* current = nullptr;
    auto  expand  = [&](const FlatSetSortedList<MapTile*>& neighbours, int64_t stepCost) {
        for (MapTile* tile : neighbours) {
            if (!m_region.contains(tile) || closedMap.contains(tile))
                continue;
            const int64_t g  = current->m_g + stepCost;
            auto          it = openMap.find(tile);
            if (it == openMap.end()) {
                nodes.push_back(Node{g, estimate(tile), tile, current});
                open.push_back(&nodes.back());
                openMap[tile] = &nodes.back();
            } else if (it->second->m_g > g) {
                it->second->m_parent = current;
                it->second->m_g      = g;
            }
        }
    };

    while (!open.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < open.size(); ++i) {
            if (open[i]->m_g + open[i]->m_h <= open[best]->m_g + open[best]->m_h)
                best = i;
        }
        current = open[best];
        if (current->m_tile == m_to) {
            m_found = true;
            break;
        }
        closed.push_back(current);
        closedMap[current->m_tile] = current;
        openMap.erase(current->m_tile);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));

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
