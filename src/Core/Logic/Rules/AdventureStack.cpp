/*
 * Builds a stack whose count becomes 0 without a unit.
 */
#include "Rules/AdventureStack.hpp"

namespace Zarovia::Core {

AdventureStack::AdventureStack(LibraryUnitConstPtr unit, int32_t count)
    : library(unit)
    , count(unit ? count : 0)
{ }

}
