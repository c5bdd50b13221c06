/*
 * Gathers what a battle tracks for one side's hero: links to its records, its parameters, castable
 * spells, mana and whether it has cast this round.
 */
#pragma once

#include "Rules/AdventureHero.hpp"
#include "Values/HeroPrimaryParams.hpp"
#include "Database/IGameDatabase.hpp"
#include "Values/PrimaryParams.hpp"

#include <cstdint>
#include <vector>

namespace Zarovia::Core {

// The hero of one battle side; absent while adventure is null.
struct BattleHero {
    LibraryHeroConstPtr  library   = nullptr;
    // Not owned: nothing here frees it, so the hero must outlive each use of this pointer.
    const AdventureHero* adventure = nullptr;

    HeroPrimaryParams                        primary;
    PrimaryRngParams                         rng;
    std::vector<AdventureHero::SpellDetails> castableSpells;
    int32_t                                  mana             = 0;
    bool                                     hasCastThisRound = false;

    bool isPresent() const { return adventure != nullptr; }
};

}
