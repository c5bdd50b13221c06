#pragma once

#include "AdventureHero.hpp"
#include "HeroPrimaryParams.hpp"
#include "IGameDatabase.hpp"
#include "PrimaryParams.hpp"

#include <cstdint>
#include <vector>

namespace Zarovia::Core {

// The hero of one battle side; absent while adventure is null.
struct BattleHero {
    LibraryHeroConstPtr  library   = nullptr;
    const AdventureHero* adventure = nullptr;

    HeroPrimaryParams                       primary;
    PrimaryRngParams                        rng;
    std::vector<AdventureHero::SpellDetails> castableSpells;
    int32_t                                 mana             = 0;
    bool                                    hasCastThisRound = false;

    bool isPresent() const { return adventure != nullptr; }
};

}
