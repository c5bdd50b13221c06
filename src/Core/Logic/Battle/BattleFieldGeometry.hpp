#pragma once

#include "Battle/BattlePosition.hpp"
#include "Reflection/Reflection.hpp"
#include "ZRCoreLogicExport.hpp"

#include <climits>
#include <cstdint>
#include <map>
#include <vector>

namespace Zarovia::Core {

// Size of the battle field with its hex-grid operations. An unset size makes every cell invalid.
struct ZRCORELOGIC_EXPORT BattleFieldGeometry {
    int32_t w = INT_MIN;
    int32_t h = INT_MIN;

    bool isValid(BattlePosition cell) const { return !cell.isUnset() && cell.x >= 0 && cell.y >= 0 && cell.x < w && cell.y < h; }

    // The neighbour in a direction, not tested against the field. Unset for an unknown direction
    // or an unset cell.
    static BattlePosition neighbour(BattlePosition cell, BattleDirection direction)
    {
        if (cell.isUnset())
            return {};
        const int32_t odd  = (cell.y % 2 == 1) ? 1 : 0;
        const int32_t even = 1 - odd;
        switch (direction) {
            case BattleDirection::TR: return {cell.x + even, cell.y - 1};
            case BattleDirection::R: return {cell.x + 1, cell.y};
            case BattleDirection::BR: return {cell.x + even, cell.y + 1};
            case BattleDirection::BL: return {cell.x - odd, cell.y + 1};
            case BattleDirection::L: return {cell.x - 1, cell.y};
            case BattleDirection::TL: return {cell.x - odd, cell.y - 1};
        }
        return {};
    }

    std::map<BattleDirection, BattlePosition> getAdjacent(BattlePosition cell) const;
    BattlePositionSet                         getAdjacentSet(BattlePosition cell) const;
    // The cells around a stack: for a large stack those around both of its cells, without them.
    BattlePositionSet getAdjacentSet(const BattlePositionExtended& place) const;
    BattlePositionSet validNeighbours(BattlePosition cell, const std::vector<BattleDirection>& directions) const;
    BattlePositionSet getAllPositions() const;
    // Cells within the given number of steps, obstacles ignored; always holds the start cell.
    BattlePositionSet getFloodFillFrom(BattlePosition cell, int steps) const;
    // The candidates nearest to the cell by decartDistance.
    BattlePositionSet closestTo(BattlePosition cell, const BattlePositionSet& candidates) const;
    // Where the attacker must stand to strike the chosen cell of the target in the direction.
    // Not tested for validity or obstacles.
    BattlePositionExtended suggestPositionForAttack(BattlePositionExtended attacker, const BattlePositionExtended& target,
        BattlePositionExtended::Sub sub, BattleAttackDirection direction) const;

    friend bool operator==(const BattleFieldGeometry& a, const BattleFieldGeometry& b) = default;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::BattleFieldGeometry> {
    using T = Zarovia::Core::BattleFieldGeometry;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"w", &T::w},
            Field{"h", &T::h},
        };
    }
};
