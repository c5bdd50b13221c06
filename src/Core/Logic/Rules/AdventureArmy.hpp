#pragma once

#include "AdventureHero.hpp"
#include "AdventureSquad.hpp"
#include "ResourceAmount.hpp"

namespace Zarovia::Core {

// A hero and the squad; the incomes are copies made by the army estimation.
struct AdventureArmy {
    AdventureSquad squad;
    AdventureHero  hero;
    ResourceAmount weekIncome;
    ResourceAmount dayIncome;
};

}
