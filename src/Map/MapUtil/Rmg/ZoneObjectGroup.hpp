#pragma once

#include "ZRMapUtilExport.hpp"

#include "Rmg/ZoneObject.hpp"

#include <cstdint>
#include <memory>

namespace Zarovia {

// Several guarded pickables under one guard, placed as a compact block.
class IZoneObjectGroup : public IZoneObject {
public:
    // False when the object cannot join: not Pickable, the group is full, the guard limit is passed
    // or a duplicate id is refused.
    virtual bool tryPush(const IZoneObjectPtr& object) = 0;
    // Lays the members out, two cells wide up to five members and three from six on.
    virtual void updateMask() = 0;
};
using IZoneObjectGroupPtr = std::shared_ptr<IZoneObjectGroup>;

ZRMAPUTIL_EXPORT IZoneObjectGroupPtr makeZoneObjectGroup(int64_t guardLimit, uint64_t maxItems);

}
