/*
 * Prints cells and turns directions around: one function reverses a strike, the other mirrors a
 * sprite's facing left to right.
 */
#include "Battle/BattlePosition.hpp"

#include <ostream>

namespace Zarovia::Core {

std::ostream& operator<<(std::ostream& out, const BattlePosition& position)
{
    return out << "(" << position.x << ", " << position.y << ")";
}

BattleAttackDirection attackDirectionInverse(BattleAttackDirection direction)
{
    using D = BattleAttackDirection;
    switch (direction) {
        case D::TR: return D::BL;
        case D::R: return D::L;
        case D::BR: return D::TL;
        case D::BL: return D::TR;
        case D::L: return D::R;
        case D::TL: return D::BR;
        case D::T: return D::B;
        case D::B: return D::T;
        case D::None: break;
    }
    return D::None;
}

BattleDirectionPrecise directionMirrorHor(BattleDirectionPrecise direction)
{
    const int32_t value = static_cast<int32_t>(direction);
    // None has no mirror image, and 0 and 8 lie on the vertical axis; without this test 0 would
    // become 16, outside the sixteen steps.
    if (value == -1 || value == 0 || value == 8)
        return direction;
    // Facing 4 becomes 12, and 5 becomes 11.
    return static_cast<BattleDirectionPrecise>(16 - value);
}

}
