#pragma once

#include "Battle/BattleHero.hpp"
#include "Battle/BattleStack.hpp"
#include "ZRCoreLogicExport.hpp"

#include <deque>
#include <memory>

namespace Zarovia::Core {

struct AdventureArmy;
struct AdventureSquad;

// The stacks of one battle side. The list is filled once when the army is built and never grows,
// so pointers to its stacks stay valid.
struct BattleSquad {
    const AdventureSquad*   adventure = nullptr;
    std::deque<BattleStack> stacks;
};

// One side of a battle, built from an adventure army that must outlive it. Stacks point to the
// army's hero, so the army is neither copied nor moved.
struct ZRCORELOGIC_EXPORT BattleArmy {
    const AdventureArmy*         adventure = nullptr;
    BattleStack::Side            side      = BattleStack::Side::Attacker;
    std::unique_ptr<BattleSquad> squad;
    BattleHero                   hero;
    std::deque<BattleStack>      summoned;
    std::unique_ptr<BattleStack> warMachine;

    // One battle stack per adventure stack with a unit and a positive count, in squad order.
    // Throws std::invalid_argument when more stacks remain than a battle field can place.
    BattleArmy(const AdventureArmy* adventure, BattleStack::Side side);

    BattleArmy(const BattleArmy&)            = delete;
    BattleArmy& operator=(const BattleArmy&) = delete;
};

}
