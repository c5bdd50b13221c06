/*
 * Turns one side's adventure army into battle stacks that keep pointers to their adventure stack
 * and to the army's hero. The constructor first checks the input and counts the usable stacks,
 * then sets up the hero and last builds the stacks, because a stack takes its hero pointer at
 * construction.
 */
#include "Battle/BattleArmy.hpp"

#include "Rules/AdventureArmy.hpp"
#include "Battle/BattleFieldPreset.hpp"

#include <stdexcept>
#include <string>

namespace Zarovia::Core {

// Without an adventure stack the library is null and the count 0.
BattleStack::BattleStack(const AdventureStack* adventure, const BattleHero* hero, Side side)
    : library(adventure ? adventure->library : nullptr)
    , adventure(adventure)
    , hero(hero)
    , side(side)
    , count(adventure ? adventure->count : 0)
{ }

BattleArmy::BattleArmy(const AdventureArmy* adventure, BattleStack::Side side)
    : adventure(adventure)
    , side(side)
    , squad(std::make_unique<BattleSquad>())
{
    if (!adventure)
        throw std::invalid_argument("battle army needs an adventure army");

    const AdventureSquad& source = adventure->squad;
    int                   valid  = 0;
    for (const AdventureStack& stack : source.stacks)
        valid += stack.isValid() ? 1 : 0;
    // A squad from a map may hold more stacks than the field has start cells; such a squad
    // cannot be placed, so it is refused before anything points into it.
    if (valid > BattleFieldPreset::maxStacksPerSide)
        throw std::invalid_argument("squad of the " + std::string(side == BattleStack::Side::Attacker ? "attacker" : "defender")
            + " has " + std::to_string(valid) + " stacks, at most " + std::to_string(BattleFieldPreset::maxStacksPerSide)
            + " fit on a battle field");

    if (adventure->hero.library) {
        hero.library   = adventure->hero.library;
        hero.adventure = &adventure->hero;
    }
    // Without a hero the stacks get null rather than a pointer to an empty hero, so a null test is
    // enough to tell.
    const BattleHero* stackHero = hero.isPresent() ? &hero : nullptr;

    squad->adventure = &source;
    for (const AdventureStack& stack : source.stacks) {
        if (stack.isValid())
            squad->stacks.emplace_back(&stack, stackHero, side);
    }
}

}
