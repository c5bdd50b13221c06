#pragma once

#include "Records/LibraryFwd.hpp"

#include <cstdint>
#include <optional>

namespace Zarovia {

// How many creatures of unit the value total buys: the guard multiplier moves linearly from
// guardMult1 at one creature to guardMult100 at a hundred. Empty when the unit's value or
// multipliers would make a divisor of 0.
std::optional<int32_t> possibleUnitCount(const Core::LibraryUnit& unit, int64_t total);

}
