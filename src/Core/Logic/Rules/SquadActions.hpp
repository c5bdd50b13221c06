#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Rules/AdventureSquad.hpp"
#include "Rules/IAdventureControl.hpp"
#include "Values/UnitWithCount.hpp"

#include <cstdint>
#include <vector>

namespace Zarovia::Core {

// What every slot of the squad holds after the action, in squad order; the squad is not changed.
// An empty slot is {null, 0}; a slot counts as empty unless it has a unit and a count above 0.
// The action's stacks are found among the squad's own stacks; a stack of another squad, an empty
// acting stack (other than for SwapItems and DeleteStack) or a swap of a slot with itself changes
// nothing.
ZRCORELOGIC_EXPORT std::vector<UnitWithCount> squadAfterAction(
    const AdventureSquad& squad, const IAdventureSquadControl::StackAction& action);

// The total shared into the number of parts: the parts differ by at most one, the larger ones
// first, and add up to the total. Empty for fewer than one part.
ZRCORELOGIC_EXPORT std::vector<int32_t> equalSplitCounts(int64_t total, int32_t parts);

}
