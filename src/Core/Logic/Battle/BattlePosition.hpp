#pragma once

#include "Reflection/EnumNames.hpp"
#include "Reflection/Reflection.hpp"
#include "ZRCoreLogicExport.hpp"

#include <climits>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <set>
#include <vector>

namespace Zarovia::Core {

// One cell of the hex battle field. Rows are offset: a cell of an even row lies half a cell to
// the right of the cells of the odd rows next to it.
struct BattlePosition {
    int32_t x = INT_MIN;
    int32_t y = INT_MIN;

    constexpr BattlePosition() = default;
    constexpr BattlePosition(int32_t x, int32_t y)
        : x(x)
        , y(y)
    { }

    constexpr bool isUnset() const { return x == INT_MIN || y == INT_MIN; }

    // Steps between the two cells on a field without obstacles.
    constexpr int32_t hexDistance(const BattlePosition& other) const
    {
        const int64_t du = axialU(other) - axialU(*this);
        const int64_t dv = int64_t(other.y) - y;
        const int64_t au = du < 0 ? -du : du;
        const int64_t av = dv < 0 ? -dv : dv;
        if ((du < 0 && dv >= 0) || (du >= 0 && dv < 0))
            return static_cast<int32_t>(au + av);
        return static_cast<int32_t>(au > av ? au : av);
    }

    // Squared distance in doubled coordinates (rows and horizontal neighbours two units apart).
    constexpr int32_t decartDistance(const BattlePosition& other) const
    {
        const int64_t dx = doubledColumn() - other.doubledColumn();
        const int64_t dy = 2 * (int64_t(y) - other.y);
        return static_cast<int32_t>(dx * dx + dy * dy);
    }

    // The column counted in half cells, so that cells of neighbouring rows compare.
    constexpr int64_t doubledColumn() const { return 2 * int64_t(x) + (y % 2 == 0 ? 1 : 0); }

    // Ordered by x, then y.
    friend constexpr auto operator<=>(const BattlePosition& a, const BattlePosition& b) = default;

private:
    static constexpr int64_t axialU(const BattlePosition& p) { return int64_t(p.x) + p.y / 2; }
};

// "(x, y)"
ZRCORELOGIC_EXPORT std::ostream& operator<<(std::ostream& out, const BattlePosition& position);

using BattlePositionSet  = std::set<BattlePosition>;
using BattlePositionPath = std::vector<BattlePosition>;

// The six neighbours of a cell; top is toward smaller y.
enum class BattleDirection : int32_t
{
    TR = 0,
    R  = 1,
    BR = 2,
    BL = 3,
    L  = 4,
    TL = 5,
};

// The direction a melee strike travels. T and B are straight strikes of a two-cell stack standing
// below or above the target.
enum class BattleAttackDirection : int32_t
{
    None = -1,
    TR   = 0,
    R    = 1,
    BR   = 2,
    BL   = 3,
    L    = 4,
    TL   = 5,
    T    = 6,
    B    = 7,
};

// Facing of a sprite: sixteen clockwise steps of 22.5 degrees, 0 toward smaller y, 4 toward
// larger x, 8 toward larger y, 12 toward smaller x.
enum class BattleDirectionPrecise : int32_t
{
    None = -1,
};

ZRCORELOGIC_EXPORT BattleAttackDirection  attackDirectionInverse(BattleAttackDirection direction);
ZRCORELOGIC_EXPORT BattleDirectionPrecise directionMirrorHor(BattleDirectionPrecise direction);

// The place of a one- or two-cell stack. The second cell always follows from the other three
// members: the main cell for a small stack, one column ahead of it (by the sight) for a large one.
class BattlePositionExtended {
public:
    enum class Sight : int32_t
    {
        tr = 0, // faces toward larger x (attacker)
        tl = 1, // faces toward smaller x (defender)
    };
    enum class Sub : int32_t
    {
        Main      = 0,
        Secondary = 1,
    };

    BattlePosition getMainPos() const { return m_main; }
    BattlePosition getSecondaryPos() const { return m_secondary; }
    BattlePosition getPos(Sub sub) const { return (m_large && sub == Sub::Secondary) ? m_secondary : m_main; }
    Sight          getSight() const { return m_sight; }
    bool           isLarge() const { return m_large; }

    void setMainPos(BattlePosition cell)
    {
        m_main = cell;
        update();
    }
    void setSight(Sight sight)
    {
        m_sight = sight;
        update();
    }
    void setLarge(bool large)
    {
        m_large = large;
        update();
    }
    // Places the stack so that its left-most cell is the given one.
    void setLeftPos(BattlePosition cell)
    {
        if (m_large && m_sight == Sight::tl && !cell.isUnset())
            cell.x += 1;
        setMainPos(cell);
    }
    // Places the stack so that its right-most cell is the given one.
    void setRightPos(BattlePosition cell)
    {
        if (m_large && m_sight == Sight::tr && !cell.isUnset())
            cell.x -= 1;
        setMainPos(cell);
    }

    friend bool operator==(const BattlePositionExtended& a, const BattlePositionExtended& b) = default;

private:
    void update()
    {
        m_secondary = m_main;
        if (m_large && !m_main.isUnset())
            m_secondary.x += (m_sight == Sight::tr) ? 1 : -1;
    }

    BattlePosition m_main;
    BattlePosition m_secondary;
    Sight          m_sight = Sight::tr;
    bool           m_large = false;
};

}

template<>
struct std::hash<Zarovia::Core::BattlePosition> {
    std::size_t operator()(const Zarovia::Core::BattlePosition& p) const noexcept
    {
        return std::hash<int32_t>()(p.x) ^ (std::hash<int32_t>()(p.y) << 1);
    }
};

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::BattleAttackDirection> {
    using E                       = Zarovia::Core::BattleAttackDirection;
    static constexpr auto s_table = makeEnumTable<E>(E::None,
        {
            {"TR", E::TR},
            {"R", E::R},
            {"BR", E::BR},
            {"BL", E::BL},
            {"L", E::L},
            {"TL", E::TL},
            {"T", E::T},
            {"B", E::B},
        });
};

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::BattlePositionExtended::Sight> {
    using E                       = Zarovia::Core::BattlePositionExtended::Sight;
    static constexpr auto s_table = makeEnumTable<E>(E::tr, {{"tr", E::tr}, {"tl", E::tl}});
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::BattlePosition> {
    using T = Zarovia::Core::BattlePosition;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"x", &T::x},
            Field{"y", &T::y},
        };
    }
};

// Stored form of a place: "main", "sight" and "large", read in this order through the setters (so
// the second cell is derived again) and written from the getters. The second cell is not stored.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::BattlePositionExtended> {
    using T = Zarovia::Core::BattlePositionExtended;
    ZRCORELOGIC_EXPORT static void readValue(const PropertyTreeReader& reader, const PropertyTree& node, T& value);
    ZRCORELOGIC_EXPORT static void writeValue(const PropertyTreeWriter& writer, const T& value, PropertyTree& node);
};
