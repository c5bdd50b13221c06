#pragma once

#include "Values/ResourceAmount.hpp"

#include <cstdint>

namespace Zarovia::Core {

// The resources and the date of a player's kingdom.
struct AdventureKingdom {
    ResourceAmount currentResources;
    ResourceAmount weekIncome;
    ResourceAmount dayIncome;
    int32_t        month    = 1;
    int32_t        week     = 1;
    int32_t        day      = 1;
    bool           newMonth = true;
    bool           newWeek  = true;
};

}
