#pragma once

#include "Values/RngChanceMultiplier.hpp"
#include "Records/SpellFilter.hpp"

namespace Zarovia::Core {

// Conditions shared by both sides of one battle.
struct BattleEnvironment {
    SpellFilter         forbidSpells;
    RngChanceMultiplier rngMult;
    bool                permanentDeath = false;
};

}
