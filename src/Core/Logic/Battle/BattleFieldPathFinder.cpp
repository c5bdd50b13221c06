/*
 * Measures walking distance over the hex field with one breadth-first flood, then reads reachable
 * cells and routes from it. floodFill() writes m_distances, one number per cell, and the queries
 * only read it, so it must run before them. Obstacles act twice: the flood goes around them unless
 * the flag is set, and findAvailable(), findDistances() and fromStartTo() refuse them as a place
 * to stop in either case.
 */
#include "Battle/BattleFieldPathFinder.hpp"

#include <algorithm>

namespace Zarovia::Core {

namespace {

// The order settles only which cell is queued first; the distances come out the same in any order.
constexpr BattleDirection s_floodOrder[] = {
    BattleDirection::TR, BattleDirection::R, BattleDirection::BR, BattleDirection::TL, BattleDirection::L, BattleDirection::BL};

// Rank of the direction from the current cell when walking back between equal distances
// (smaller wins): BR, R, TR, TL, L, BL; indexed by direction value.
constexpr int s_walkBackRank[] = {2, 1, 0, 5, 4, 3};

// Obstacle cells during a flood; they are set back to valEmpty before it ends.
constexpr int32_t s_blocked = -2;

// An unset size is INT_MIN, which becomes 0 and gives an empty distance table; isValid() then
// rejects every cell before it could be indexed.
int32_t clampedSize(int32_t size)
{
    return size > 0 ? size : 0;
}

}

BattleFieldPathFinder::BattleFieldPathFinder(const BattleFieldGeometry& geometry)
    : m_geometry(geometry)
    , m_width(clampedSize(geometry.w))
    , m_height(clampedSize(geometry.h))
{
    m_distances.assign(size_t(m_width) * size_t(m_height), 0);
}

void BattleFieldPathFinder::floodFill(BattlePosition start)
{
    std::fill(m_distances.begin(), m_distances.end(), valEmpty);
    if (!m_goThroughObstacles) {
        for (const BattlePosition& cell : m_obstacles) {
            if (m_geometry.isValid(cell))
                m_distances[index(cell)] = s_blocked;
        }
    }
    // Set after the obstacles, so a start standing on one still counts as 0.
    if (m_geometry.isValid(start))
        m_distances[index(start)] = 0;

    // Breadth-first: a cell is marked with its distance when it is queued, so it is queued once
    // and the queue never holds more than the field.
    std::vector<BattlePosition> queue;
    queue.reserve(m_distances.size());
    // The start's neighbours are seeded apart from the main loop because the start may lie off the
    // field, where it has no slot to read a distance from.
    for (BattleDirection direction : s_floodOrder) {
        const BattlePosition next = m_geometry.neighbour(start, direction);
        if (m_geometry.isValid(next) && m_distances[index(next)] == valEmpty) {
            m_distances[index(next)] = 1;
            queue.push_back(next);
        }
    }
    for (size_t head = 0; head < queue.size(); ++head) {
        const BattlePosition cell  = queue[head];
        const int32_t        level = m_distances[index(cell)] + 1;
        for (BattleDirection direction : s_floodOrder) {
            const BattlePosition next = m_geometry.neighbour(cell, direction);
            if (m_geometry.isValid(next) && m_distances[index(next)] == valEmpty) {
                m_distances[index(next)] = level;
                queue.push_back(next);
            }
        }
    }

    if (!m_goThroughObstacles) {
        for (const BattlePosition& cell : m_obstacles) {
            // Only slots still marked are reset, so a start on an obstacle keeps its 0.
            if (m_geometry.isValid(cell) && m_distances[index(cell)] == s_blocked)
                m_distances[index(cell)] = valEmpty;
        }
    }
}

int BattleFieldPathFinder::distanceTo(BattlePosition cell) const
{
    // The test must come first, since index() maps off-field cells onto others: with width 10,
    // {10, 0} and {0, 1} both give 10.
    return m_geometry.isValid(cell) ? m_distances[index(cell)] : valEmpty;
}

bool BattleFieldPathFinder::isStopCell(int distance, int limit, BattlePosition cell) const
{
    // A distance of at least 1 shuts out the start (0) and unreached cells (-1). The obstacle test
    // matters when the flood went through obstacles and gave them distances.
    return distance >= 1 && (limit == -1 || distance <= limit) && !m_obstacles.contains(cell);
}

BattlePositionSet BattleFieldPathFinder::findAvailable(int limit) const
{
    BattlePositionSet result;
    if (limit == 0)
        return result;
    for (int32_t x = 0; x < m_width; ++x) {
        for (int32_t y = 0; y < m_height; ++y) {
            const BattlePosition cell{x, y};
            if (isStopCell(m_distances[index(cell)], limit, cell))
                result.insert(result.end(), cell);
        }
    }
    return result;
}

std::unordered_map<BattlePosition, int> BattleFieldPathFinder::findDistances(int limit) const
{
    std::unordered_map<BattlePosition, int> result;
    if (limit == 0)
        return result;
    for (int32_t x = 0; x < m_width; ++x) {
        for (int32_t y = 0; y < m_height; ++y) {
            const BattlePosition cell{x, y};
            const int            distance = m_distances[index(cell)];
            if (isStopCell(distance, limit, cell))
                result.emplace(cell, distance);
        }
    }
    return result;
}

BattlePositionPath BattleFieldPathFinder::fromStartTo(BattlePosition target, int limit) const
{
    BattlePositionPath path;
    if (!m_geometry.isValid(target))
        return path;
    const int targetDistance = m_distances[index(target)];
    if (targetDistance < 0 || m_obstacles.contains(target) || (limit != -1 && targetDistance > limit))
        return path;

    // Walk back from the target along falling distances.
    path.push_back(target);
    BattlePositionSet chosen;
    BattlePosition    current = target;
    // Each step takes the neighbour with the smallest distance, rank settling ties: a target at 3
    // leads to 2, 1, 0. No cell enters chosen twice, so the loop ends even if no 0 is met.
    do {
        bool           found = false;
        BattlePosition best;
        int            bestDistance = 0;
        int            bestRank     = 0;
        BattlePosition fallback;
        for (const auto& [direction, next] : m_geometry.getAdjacent(current)) {
            if (chosen.contains(next) || (!m_goThroughObstacles && m_obstacles.contains(next)))
                continue;
            // Used only when no open neighbour has a distance.
            if (fallback.isUnset())
                fallback = next;
            const int distance = m_distances[index(next)];
            const int rank     = s_walkBackRank[static_cast<int>(direction)];
            if (distance >= 0 && (!found || distance < bestDistance || (distance == bestDistance && rank < bestRank))) {
                found        = true;
                best         = next;
                bestDistance = distance;
                bestRank     = rank;
            }
        }
        if (fallback.isUnset())
            break;
        current = found ? best : fallback;
        path.push_back(current);
        chosen.insert(current);
    } while (m_distances[index(current)] != 0);

    // For a target at 3 the list is target, 2, 1, start; reversed and without the start it holds
    // three cells, as many as the distance.
    std::reverse(path.begin(), path.end());
    path.erase(path.begin());
    return path;
}

}
