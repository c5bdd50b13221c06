/*
 * Holds the state of one creature stack during a battle: what it was created from, where it
 * stands, what it has used up and which effects lie on it. Two full sets of parameters sit side by
 * side, estimatedOnStart and current, and share one type, so they can be compared or copied whole.
 * Counters such as retaliationsDone and castsDone are kept outside those sets, so replacing a set
 * does not lose them.
 */
#pragma once

#include "Battle/BattlePosition.hpp"
#include "Values/BonusRatio.hpp"
#include "Records/LibraryUnit.hpp"
#include "Values/MagicParams.hpp"
#include "Values/PrimaryParams.hpp"
#include "Values/RngChanceMultiplier.hpp"
#include "Values/SpellCastParams.hpp"
#include "Records/SpellFilter.hpp"
#include "ZRCoreLogicExport.hpp"

#include <cstdint>
#include <vector>

namespace Zarovia::Core {

struct AdventureStack;
struct BattleHero;

// One creature stack in a battle. Views and the battle manager hold pointers to stacks, so a stack
// never moves while the battle lasts.
struct ZRCORELOGIC_EXPORT BattleStack {
    enum class Side : int32_t
    {
        // The values match BattleResult::winner, where 0 is the attacker and 1 the defender; its
        // third value, 2, has no side.
        Attacker = 0,
        Defender = 1,
    };

    // A spell effect on the stack.
    struct AppliedEffect {
        SpellCastParams params;
        int32_t         roundsLeft = 0;

        bool operator==(const AppliedEffect&) const = default;
    };

    struct EstimatedParams {
        UnitPrimaryParams   primary;
        PrimaryAttackParams adMelee;
        PrimaryAttackParams adRanged;
        PrimaryRngParams    rng;
        RngChanceMultiplier rngMult;
        bool                hasMorale       = false;
        // Test for -1 before comparing with retaliationsDone: a plain 0 < -1 is false and would
        // deny an unlimited stack its first retaliation.
        int32_t             maxRetaliations = 0; // -1: unlimited
        int32_t             meleeAttacks    = 0;
        int32_t             rangedAttacks   = 0;
        bool                hasGoodEffect   = false;
        bool                hasBadEffect    = false;
        BonusRatio          meleeAttack;
        BonusRatio          rangedAttack;
        BonusRatio          meleeDefense;
        BonusRatio          rangedDefense;
        BonusRatio          retaliationPower{1, 1}; // numerator 0: cannot retaliate
        BonusRatio          luckChance{0, 0};
        BonusRatio          moraleChance{0, 0};
        MagicReduce         magicReduce;
        BonusRatio          magicOppSuccessChance{1, 1};
        SpellFilter         immunities;
        SpellFilter         unbreakableImmunities;
        bool                immunitiesBrokenBad  = false;
        bool                immunitiesBrokenGood = false;

        std::vector<LibraryUnit::Abilities::CastOnHit> castsOnHit;
        LibraryUnit::Abilities::FixedCast              fixedCast;

        bool canAct                = false;
        bool canCast               = false;
        bool canMove               = false;
        bool canAttackMelee        = false;
        bool canAttackRanged       = false;
        bool canAttackSplashRanged = false;
        bool rangedBlocked         = false;

        bool operator==(const EstimatedParams&) const = default;
    };

    LibraryUnitConstPtr   library   = nullptr;
    const AdventureStack* adventure = nullptr;
    const BattleHero*     hero      = nullptr;
    Side                  side      = Side::Attacker;

    EstimatedParams estimatedOnStart;

    int32_t count                = 0;
    int32_t health               = 0;
    int32_t remainingShoots      = 0;
    int32_t castsDone            = 0;
    int32_t roundDamageRoll      = -1; // -1: not rolled this round
    int32_t roundDamageRollCount = 0;
    bool    hasMoved             = false;
    bool    hasWaited            = false;
    bool    hadGoodMorale        = false;
    bool    hadBadMorale         = false;
    int32_t retaliationsDone     = 0;
    int32_t guardBonus           = 0;
    int32_t speedOrder           = 0;
    int32_t sameSpeedOrder       = 0;

    // Change the place through its setters, which derive the second cell: a large stack with its
    // main cell at x 5 and sight tr also covers x 6. The sight starts as tr and does not follow
    // the side member by itself.
    BattlePositionExtended     pos;
    std::vector<AppliedEffect> appliedEffects;

    EstimatedParams current;

    BattleStack() = default;
    // Takes the unit and the count of the adventure stack; everything else starts empty.
    BattleStack(const AdventureStack* adventure, const BattleHero* hero, Side side);

    // Only count decides; health is not looked at, so a stack with count 0 is dead whatever health
    // holds.
    bool isAlive() const { return count > 0; }
};

}
