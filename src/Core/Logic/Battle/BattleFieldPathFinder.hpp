#pragma once

#include "Battle/BattleFieldGeometry.hpp"
#include "Battle/BattlePosition.hpp"
#include "ZRCoreLogicExport.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Zarovia::Core {

// Breadth-first distances over the field from one start cell around blocked cells. Flood once,
// then query; changed obstacles or flag take effect on the distances at the next flood, while
// the queries that leave out obstacles use the current set.
class ZRCORELOGIC_EXPORT BattleFieldPathFinder {
public:
    static constexpr int valEmpty = -1; // a cell the flood did not reach

    explicit BattleFieldPathFinder(const BattleFieldGeometry& geometry);

    void setObstacles(BattlePositionSet obstacles) { m_obstacles = std::move(obstacles); }
    void setGoThroughObstacles(bool goThrough) { m_goThroughObstacles = goThrough; }

    void floodFill(BattlePosition start);

    // The stored distance; valEmpty for a cell off the field.
    int distanceTo(BattlePosition cell) const;
    // Reached cells other than the start and the obstacles within limit steps (-1: any).
    BattlePositionSet                       findAvailable(int limit) const;
    std::unordered_map<BattlePosition, int> findDistances(int limit) const;
    // Cells walked from the start to the target, the start excluded and the target included;
    // empty when the target is unreached, an obstacle, beyond the limit or off the field.
    BattlePositionPath fromStartTo(BattlePosition target, int limit) const;

private:
    int  index(BattlePosition cell) const { return cell.x + cell.y * m_width; }
    bool isStopCell(int distance, int limit, BattlePosition cell) const;

    BattleFieldGeometry  m_geometry;
    std::vector<int32_t> m_distances;
    int32_t              m_width              = 0;
    int32_t              m_height             = 0;
    bool                 m_goThroughObstacles = false;
    BattlePositionSet    m_obstacles;
};

}
