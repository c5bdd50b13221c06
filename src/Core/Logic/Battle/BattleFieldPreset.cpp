/*
 * Turns a side, stack index and stack count into a start cell by table lookup. The standard layout
 * lines the sides up on the outer columns, with rows chosen by count; other layouts give attackers
 * fixed cells and find defender cells through place codes. Moving a preset empties the source's
 * obstacles but leaves its field and layout as they were.
 */
#include "Battle/BattleFieldPreset.hpp"

#include "Reflection/ReflectionImpl.hpp"

#include <array>
#include <climits>
#include <stdexcept>
#include <string>

namespace Zarovia::Core {

namespace {

constexpr int s_maxStacks = BattleFieldPreset::maxStacksPerSide;

// Rows of the standard layout by stack count (1 to 7) and index.
using RowTable = std::array<std::array<int32_t, s_maxStacks>, s_maxStacks + 1>;

// Indexed by count first, so entry 0 stays empty. Rows mirror around row 5, and the two tables
// differ only for two to five stacks.
constexpr RowTable s_rowsNormal{{
    {},
    {5},
    {2, 8},
    {2, 5, 8},
    {0, 4, 6, 10},
    {0, 2, 5, 8, 10},
    {0, 2, 4, 6, 8, 10},
    {0, 2, 4, 5, 6, 8, 10},
}};

constexpr RowTable s_rowsCompact{{
    {},
    {5},
    {4, 6},
    {4, 5, 6},
    {2, 4, 6, 8},
    {2, 4, 5, 6, 8},
    {0, 2, 4, 6, 8, 10},
    {0, 2, 4, 5, 6, 8, 10},
}};

// Attacker cells of every other layout, by index.
constexpr std::array<BattlePosition, s_maxStacks> s_attackerMiddle{{
    {5, 3},
    {9, 3},
    {4, 5},
    {7, 5},
    {10, 5},
    {5, 7},
    {9, 7},
}};

struct PlaceCodes {
    // Tells how many codes are in use, since 0 is itself a place and the unused tail is zero too.
    int count = 0;
    int codes[6]{};
};

// Defender place codes by layout (the standard layout has its own rows).
constexpr std::array<PlaceCodes, 6> s_defenderCodes{{
    {},
    {5, {0, 2, 3, 5, 1}},
    {6, {0, 2, 3, 5, 1, 4}},
    {6, {0, 2, 3, 5, 6, 7}},
    {5, {0, 2, 3, 5, 6}},
    {4, {1, 4, 7, 6}},
}};

// The right-most column; unset while the field size is.
int32_t lastColumn(int32_t width)
{
    // INT_MIN minus 1 would overflow, which is undefined for signed integers.
    return width == INT_MIN ? INT_MIN : width - 1;
}

// Columns follow the width while rows are fixed: with width 12, code 0 is {11, 0} and code 6 is
// {6, 0}.
BattlePosition defenderCell(int code, int32_t width)
{
    switch (code) {
        case 0: return {lastColumn(width), 0};
        case 1: return {lastColumn(width), 5};
        case 2: return {lastColumn(width), 10};
        case 3: return {1, 10};
        case 4: return {1, 5};
        case 5: return {1, 0};
        case 6: return {width / 2, 0};
        case 7: return {width / 2, 10};
    }
    return {};
}

// The header declares the enum without enumerators, hence the cast from a number; the int32_t base
// makes it valid.
constexpr auto s_slotShoot = static_cast<ArtifactSlotType>(9);

}

BattleFieldPreset::BattleFieldPreset(BattleFieldPreset&& other) noexcept
    : obstacles(std::move(other.obstacles))
    , field(other.field)
    , layout(other.layout)
{
    other.obstacles.clear();
}

BattleFieldPreset& BattleFieldPreset::operator=(BattleFieldPreset&& other) noexcept
{
    // Without this test, assigning a preset to itself would clear its own obstacles.
    if (this != &other) {
        obstacles = std::move(other.obstacles);
        other.obstacles.clear();
        field  = other.field;
        layout = other.layout;
    }
    return *this;
}

BattlePosition BattleFieldPreset::calcPosition(bool attacker, int index, int count, bool compact) const
{
    const int32_t width = field.w;
    if (layout == Layout::Standard) {
        // Outside the tables the stack gets no cell.
        if (count < 1 || count > s_maxStacks || index < 0 || index >= count)
            return {};
        // For three stacks, index 2 gives row 8 normally and row 6 when compact.
        const int32_t row = (compact ? s_rowsCompact : s_rowsNormal)[count][index];
        return {attacker ? 0 : lastColumn(width), row};
    }
    if (attacker) {
        if (index < 0 || index >= s_maxStacks)
            throw std::out_of_range("attacker stack index " + std::to_string(index) + " is out of range");
        return s_attackerMiddle[index];
    }
    const int32_t layoutValue = static_cast<int32_t>(layout);
    if (layoutValue < 0 || layoutValue >= int32_t(s_defenderCodes.size()))
        throw std::out_of_range("battle field layout " + std::to_string(layoutValue) + " is out of range");
    // Neither count nor compact plays a part here. Layout value 2 with index 5 reads code 4, so
    // cell {1, 5}.
    const PlaceCodes& codes = s_defenderCodes[layoutValue];
    if (index < 0 || index >= codes.count)
        return {};
    return defenderCell(codes.codes[index], width);
}

BattlePosition BattleFieldPreset::calcBM(bool attacker, ArtifactSlotType slot) const
{
    if (layout != Layout::Standard || slot != s_slotShoot)
        return {};
    // Row 3 is in neither row table, so calcPosition() never hands out this cell on the standard
    // layout.
    return {attacker ? 0 : lastColumn(field.w), 3};
}

}

KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::BattlePosition)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::BattleFieldGeometry)
KESTRUM_REFLECTION_INSTANTIATE(ZRCORELOGIC_EXPORT, Zarovia::Core::BattleFieldPreset)
