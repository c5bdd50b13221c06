#pragma once

#include "RngChanceMultiplier.hpp"
#include "SpellFilter.hpp"

namespace Zarovia::Core {

// Conditions shared by both sides of one battle.
struct BattleEnvironment {
    SpellFilter         forbidSpells;
    RngChanceMultiplier rngMult;
    bool                permanentDeath = false;
};

}
