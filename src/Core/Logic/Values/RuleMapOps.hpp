#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Values/RecordIdOrder.hpp"

#include <cstdint>
#include <map>
#include <set>

namespace Zarovia::Core {

enum class ArtifactSlotType : int32_t;

using ResourceMap  = RecordMap<LibraryResource, int32_t>;
using SlotCountMap = std::map<ArtifactSlotType, int32_t>;
using SlotSet      = std::set<ArtifactSlotType>;

// Every key of b that a lacks enters a with 0.
ZRCORELOGIC_EXPORT void zeroFillKeys(ResourceMap& a, const ResourceMap& b);
// Drops the entries whose value is 0.
ZRCORELOGIC_EXPORT void dropZeroValues(ResourceMap& a);
// a[k] = max(a[k], b[k]) (a missing key counts as 0), then zero values are dropped.
ZRCORELOGIC_EXPORT void mergeMax(ResourceMap& a, const ResourceMap& b);
// a[k] -= b[k] for every key of b; missing keys start at 0.
ZRCORELOGIC_EXPORT void    subtractCounts(SlotCountMap& a, const SlotCountMap& b);
ZRCORELOGIC_EXPORT SlotSet uniteSlots(const SlotSet& a, const SlotSet& b);

}
