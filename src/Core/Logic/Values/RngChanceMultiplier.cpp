/*
 * Combines two sets of chance multipliers by multiplying each of the four ratios with its
 * counterpart.
 */
#include "Values/RngChanceMultiplier.hpp"

namespace Zarovia::Core {

RngChanceMultiplier& RngChanceMultiplier::operator*=(const RngChanceMultiplier& other)
{
    moralePositive *= other.moralePositive;
    moraleNegative *= other.moraleNegative;
    luckPositive *= other.luckPositive;
    luckNegative *= other.luckNegative;
    return *this;
}

}
