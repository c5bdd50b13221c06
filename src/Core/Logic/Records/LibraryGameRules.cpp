/*
 * Limits a value to a range whose upper end is optional.
 */
#include "Records/LibraryGameRules.hpp"

#include <algorithm>

namespace Zarovia::Core {

int32_t capValue(int32_t value, int32_t low, int32_t cap)
{
    // low is applied last and so wins over a smaller cap: value 5, low 10, cap 8 gives 10.
    return std::max(cap != 0 ? std::min(value, cap) : value, low);
}

}
