/*
 * Answers hex-grid questions for a field of w by h cells: neighbours, areas by step count, nearest
 * cells and the place to attack from. Adjacency and flood results come from neighbour(), which
 * works out a raw cell from row parity, and isValid(), which drops cells off the field. Nothing is
 * cached, so the methods need no order of calls.
 */
#include "Battle/BattleFieldGeometry.hpp"

namespace Zarovia::Core {

namespace {
// Neighbour order of every adjacency walk.
constexpr BattleDirection s_walkOrder[] = {
    BattleDirection::TR, BattleDirection::R, BattleDirection::BR, BattleDirection::TL, BattleDirection::L, BattleDirection::BL};
}

// The map sorts by direction value, so callers do not see the order of s_walkOrder. The cell
// itself is not tested: one just off the field still yields its neighbours on it, an unset one
// yields nothing.
std::map<BattleDirection, BattlePosition> BattleFieldGeometry::getAdjacent(BattlePosition cell) const
{
    std::map<BattleDirection, BattlePosition> result;
    for (BattleDirection direction : s_walkOrder) {
        const BattlePosition next = neighbour(cell, direction);
        if (isValid(next))
            result.emplace(direction, next);
    }
    return result;
}

BattlePositionSet BattleFieldGeometry::getAdjacentSet(BattlePosition cell) const
{
    BattlePositionSet result;
    for (BattleDirection direction : s_walkOrder) {
        const BattlePosition next = neighbour(cell, direction);
        if (isValid(next))
            result.insert(next);
    }
    return result;
}

BattlePositionSet BattleFieldGeometry::getAdjacentSet(const BattlePositionExtended& place) const
{
    BattlePositionSet result = getAdjacentSet(place.getMainPos());
    // Where the two halves touch, each turns up among the other's neighbours, so both are erased
    // after the merge.
    if (place.isLarge()) {
        result.merge(getAdjacentSet(place.getSecondaryPos()));
        result.erase(place.getMainPos());
        result.erase(place.getSecondaryPos());
    }
    return result;
}

BattlePositionSet BattleFieldGeometry::validNeighbours(BattlePosition cell, const std::vector<BattleDirection>& directions) const
{
    BattlePositionSet result;
    // Unlike in getAdjacentSet(), an off-field cell gives nothing, even if a neighbour would be on
    // the field.
    if (!isValid(cell))
        return result;
    for (BattleDirection direction : directions) {
        const BattlePosition next = neighbour(cell, direction);
        if (isValid(next))
            result.insert(next);
    }
    return result;
}

BattlePositionSet BattleFieldGeometry::getAllPositions() const
{
    BattlePositionSet result;
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            result.insert(result.end(), BattlePosition{x, y});
    return result;
}

BattlePositionSet BattleFieldGeometry::getFloodFillFrom(BattlePosition cell, int steps) const
{
    // Cells already in the result add nothing new, so only the newly reached ones go on.
    BattlePositionSet           result{cell};
    std::vector<BattlePosition> frontier{cell};
    std::vector<BattlePosition> next;
    // The frontier holds the cells first reached in the previous step. On open field 1 step gives
    // 7 cells and 2 steps give 19; zero or less leaves just the start, which is kept even when off
    // the field.
    for (int step = 0; step < steps && !frontier.empty(); ++step) {
        next.clear();
        for (const BattlePosition& from : frontier) {
            for (BattleDirection direction : s_walkOrder) {
                const BattlePosition to = neighbour(from, direction);
                if (isValid(to) && result.insert(to).second)
                    next.push_back(to);
            }
        }
        frontier.swap(next);
    }
    return result;
}

BattlePositionSet BattleFieldGeometry::closestTo(BattlePosition cell, const BattlePositionSet& candidates) const
{
    BattlePositionSet result;
    int32_t           best = 0;
    for (const BattlePosition& candidate : candidates) {
        const int32_t distance = cell.decartDistance(candidate);
        // An empty result means there is no best yet. Distances 5, 3, 3 drop the first candidate
        // and keep both others.
        if (result.empty() || distance < best) {
            result.clear();
            best = distance;
        }
        if (distance == best)
            result.insert(result.end(), candidate);
    }
    return result;
}

BattlePositionExtended BattleFieldGeometry::suggestPositionForAttack(BattlePositionExtended attacker,
    const BattlePositionExtended& target, BattlePositionExtended::Sub sub, BattleAttackDirection direction) const
{
    const BattlePosition c = target.getPos(sub);
    if (c.isUnset())
        return attacker;
    // Undoes neighbour(): for target cell {5, 3} and TR, odd is 1 and the attacker's right cell
    // becomes {4, 4}, whose TR neighbour is {5, 3}. T and B use the same cells as TR and BR, but
    // for the left cell.
    const int32_t odd  = (c.y % 2 == 1) ? 1 : 0;
    const int32_t even = 1 - odd;
    using D            = BattleAttackDirection;
    switch (direction) {
        case D::TR: attacker.setRightPos({c.x - odd, c.y + 1}); break;
        case D::R: attacker.setRightPos({c.x - 1, c.y}); break;
        case D::BR: attacker.setRightPos({c.x - odd, c.y - 1}); break;
        case D::BL: attacker.setLeftPos({c.x + even, c.y - 1}); break;
        case D::L: attacker.setLeftPos({c.x + 1, c.y}); break;
        case D::TL: attacker.setLeftPos({c.x + even, c.y + 1}); break;
        case D::T: attacker.setLeftPos({c.x - odd, c.y + 1}); break;
        case D::B: attacker.setLeftPos({c.x - odd, c.y - 1}); break;
        case D::None: break;
    }
    return attacker;
}

}
