/*
 * Works out what each slot of an army row holds after one requested action. The squad is copied
 * into a plain list with the same indices, the acting stack is located in the squad by address,
 * and the edits then touch the copy alone. A request that can't be carried out returns the copy as
 * it was made, so callers get a full row either way.
 */
#include "Rules/SquadActions.hpp"

#include <algorithm>
#include <optional>

namespace Zarovia::Core {

// Out-of-line destructors keep each interface's type information in this library.
IAdventureSquadControl::~IAdventureSquadControl() = default;
IAdventureHeroControl::~IAdventureHeroControl()   = default;

namespace {

using Type = IAdventureSquadControl::StackAction::Type;

bool occupied(const UnitWithCount& slot)
{
    return slot.id && slot.n > 0;
}

// Compares addresses, not contents, so two stacks of the same unit and count stay distinct. A null
// pointer or a copy of a stack matches nothing.
std::optional<size_t> slotOf(const AdventureSquad& squad, const AdventureStack* stack)
{
    for (size_t i = 0; i < squad.stacks.size(); ++i)
        if (&squad.stacks[i] == stack)
            return i;
    return std::nullopt;
}

std::optional<size_t> firstEmpty(const std::vector<UnitWithCount>& slots)
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (!occupied(slots[i]))
            return i;
    return std::nullopt;
}

// Needs an occupied slot at from, which the caller checks. Only the first empty slot is filled,
// and the total over all stacks of the unit is preserved.
void equalSplit(std::vector<UnitWithCount>& slots, size_t from)
{
    const LibraryUnitConstPtr unit = slots[from].id;
    std::vector<size_t>       members;
    int64_t                   total = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (occupied(slots[i]) && slots[i].id == unit) {
            members.push_back(i);
            total += slots[i].n;
        }
    }
    const std::optional<size_t> empty = firstEmpty(slots);
    // Every member holds one creature at least, so with the total above their number each of
    // the parts gets one at least.
    const int64_t stacks = int64_t(members.size());
    if (!empty || total <= stacks)
        return;
    // The stacks get the share rounded up and the new slot the rest; when that rest would be
    // empty or negative, the parts differ by one at most instead.
    const int64_t each = (total + stacks) / (stacks + 1);
    if (total - stacks * each >= 1) {
        for (size_t member : members)
            slots[member] = {unit, int32_t(each)};
        slots[*empty] = {unit, int32_t(total - stacks * each)};
        return;
    }
    // Reached when rounding up leaves no rest: 4 creatures in 2 stacks give 2 each and 0 over, so
    // the counts become 2, 1, 1. The empty slot goes last so that the larger parts stay in the
    // existing stacks.
    members.push_back(*empty);
    const std::vector<int32_t> counts = equalSplitCounts(total, int32_t(members.size()));
    for (size_t k = 0; k < members.size(); ++k)
        slots[members[k]] = {unit, counts[k]};
}

}

std::vector<int32_t> equalSplitCounts(int64_t total, int32_t parts)
{
    if (parts < 1)
        return {};
    const int64_t        base  = total / parts;
    const int64_t        extra = total % parts;
    std::vector<int32_t> counts(static_cast<size_t>(parts), static_cast<int32_t>(base));
    // The remainder is below parts, so the index stays in range: 11 into 4 gives 3, 3, 3, 2.
    for (int64_t k = 0; k < extra; ++k)
        counts[size_t(k)] += 1;
    return counts;
}

std::vector<UnitWithCount> squadAfterAction(const AdventureSquad& squad, const IAdventureSquadControl::StackAction& action)
{
    std::vector<UnitWithCount> slots;
    slots.reserve(squad.stacks.size());
    // Invalid stacks still take up a slot; skipping them would break the match between squad and
    // list indices.
    for (const AdventureStack& stack : squad.stacks)
        slots.push_back(stack.isValid() ? UnitWithCount{stack.library, stack.count} : UnitWithCount{});

    const std::optional<size_t> from = slotOf(squad, action.from);
    if (!from)
        return slots;
    // The reference stays valid because the list is never resized below.
    UnitWithCount& acting = slots[*from];

    switch (action.type) {
        case Type::DeleteStack: acting = {}; break;
        case Type::SwapItems: {
            const std::optional<size_t> to = slotOf(squad, action.to);
            if (!to || *to == *from)
                break;
            UnitWithCount& other = slots[*to];
            // Merging needs both slots occupied; with one of them empty the exchange simply moves
            // the stack.
            if (occupied(acting) && occupied(other) && acting.id == other.id) {
                acting.n += other.n;
                other = {};
            } else {
                std::swap(acting, other);
            }
            break;
        }
        case Type::EqualSplit:
            if (occupied(acting))
                equalSplit(slots, *from);
            break;
        case Type::SplitOneUnit: {
            const std::optional<size_t> empty = firstEmpty(slots);
            if (occupied(acting) && acting.n >= 2 && empty) {
                slots[*empty] = {acting.id, 1};
                acting.n -= 1;
            }
            break;
        }
        case Type::SplitOnesFill:
            if (!occupied(acting))
                break;
            for (UnitWithCount& slot : slots) {
                // Checked before each slot so that the acting stack keeps its last creature: 3
                // creatures and 4 empty slots fill 2 of them.
                if (acting.n <= 1)
                    break;
                if (!occupied(slot)) {
                    slot = {acting.id, 1};
                    acting.n -= 1;
                }
            }
            break;
        case Type::GroupTogether:
            if (!occupied(acting))
                break;
            for (size_t i = 0; i < slots.size(); ++i) {
                // Without the index test the acting stack would add its own count and then be
                // cleared.
                if (i != *from && occupied(slots[i]) && slots[i].id == acting.id) {
                    acting.n += slots[i].n;
                    slots[i] = {};
                }
            }
            break;
    }
    return slots;
}

}
