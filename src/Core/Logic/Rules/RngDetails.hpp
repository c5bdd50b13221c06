#pragma once

#include "Values/BonusRatio.hpp"

#include <cstdint>

namespace Zarovia::Core {

// Where the morale of a squad or stack comes from.
struct MoraleDetails {
    int32_t    undead             = 0; // -1 with an undead stack in the squad
    int32_t    extraFactions      = 0; // factions beyond the first, at least 0
    int32_t    factionsBonus      = 0; // 1 minus the factions beyond the first
    int32_t    creatures          = 0;
    int32_t    leadership         = 0;
    int32_t    artifacts          = 0;
    bool       unaffected         = false;
    int32_t    total              = 0;
    int32_t    minimalMoraleLevel = -99; // -99: no minimum
    BonusRatio chance;

    bool operator==(const MoraleDetails&) const = default;
};

// Where the luck of a squad or stack comes from.
struct LuckDetails {
    int32_t    creatures        = 0;
    int32_t    skill            = 0;
    int32_t    artifacts        = 0;
    int32_t    total            = 0;
    int32_t    minimalLuckLevel = -99; // -99: no minimum
    BonusRatio chance;

    bool operator==(const LuckDetails&) const = default;
};

}
