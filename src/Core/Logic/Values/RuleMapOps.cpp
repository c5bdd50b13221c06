/*
 * Implements small in-place operations on the resource and slot maps, plus a slot set union that
 * leaves its inputs unchanged.
 */
#include "Values/RuleMapOps.hpp"

#include <algorithm>

namespace Zarovia::Core {

void zeroFillKeys(ResourceMap& a, const ResourceMap& b)
{
    for (const auto& entry : b)
        a.try_emplace(entry.first, 0);
}

void dropZeroValues(ResourceMap& a)
{
    std::erase_if(a, [](const auto& entry) { return entry.second == 0; });
}

void mergeMax(ResourceMap& a, const ResourceMap& b)
{
    ResourceMap result = a;
    zeroFillKeys(a, b);
    for (const auto& [key, value] : b) {
        // A missing key starts at 0, so a negative value cannot enter through it: for -5 the
        // maximum is 0, and that entry is dropped below.
        int32_t& target = result[key];
        target          = std::max(target, value);
    }
    a = std::move(result);
    dropZeroValues(a);
}

void subtractCounts(SlotCountMap& a, const SlotCountMap& b)
{
    for (const auto& [key, value] : b)
        a[key] -= value;
}

SlotSet uniteSlots(const SlotSet& a, const SlotSet& b)
{
    SlotSet result = a;
    result.insert(b.begin(), b.end());
    return result;
}

}
