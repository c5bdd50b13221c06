/*
 * Forwards static calls to member functions of the BattleManager given as first argument and hands
 * their results back unchanged, which lets a test exercise one rule without playing a battle. The
 * struct holds no state, so whatever a call leaves behind is in the manager and its stacks. Calls
 * that take a const manager work out a value, while those that take a mutable one may change the
 * battle.
 */
#pragma once

// The battle fixture of the test harness (BattleFixture.hpp) and the private operations of the
// battle manager that its tests call directly.

#include "BattleFixture.hpp"
#include "BattleManager.hpp"

#include <vector>

namespace Zarovia::Core {

// The private operations that the battle tests call directly. Add to it here, in one place.
struct BattleManagerPeer {
    static bool                            checkRngRoll(BattleManager& m, BonusRatio chance) { return m.checkRngRoll(chance); }
    static void                            recalcStack(BattleManager& m, BattleStack* stack) { m.recalcStack(stack); }
    static std::vector<const BattleStack*> findNeighboursOf(const BattleManager& m, const BattleStack* stack)
    {
        return m.findNeighboursOf(stack);
    }
    static void applyGoodMorale(BattleManager& m, BattleStack* stack) { m.applyGoodMorale(stack); }

    // Strikes, damage and movement.
    static DamageResult fullDamageEstimate(const BattleManager& m, BonusRatio base, const BattleStack* attacker,
        const BattleStack* target, bool melee, BonusRatio factor, BattleManager::LuckRoll luck)
    {
        return m.fullDamageEstimate(base, attacker, target, melee, factor, luck);
    }
    static void makeMelee(BattleManager& m, BattleStack* attacker, BattleStack* target, bool isRetaliation)
    {
        // The empty braces value-initialise the third parameter, so a test cannot choose it
        // through this call; a test that needs another value needs a further parameter here.
        m.makeMelee(attacker, target, {}, isRetaliation);
    }
    static void applyLoss(BattleManager& m, BattleStack* stack, const DamageResult::Loss& loss, bool keepEffects)
    {
        // Working out a loss and applying it are two steps: damageLoss and risingLoss take a const
        // manager and return the loss, which a test can then pass on here.
        m.applyLoss(stack, loss, keepEffects);
    }
    static int64_t rangedDenom(const BattleManager& m, const BattleStack* attacker, const BattleStack* target)
    {
        return m.rangedDenom(attacker, target);
    }
    static int64_t rangedDenom(const BattleManager& m, const BattleStack* attacker, int distance, bool obstacle)
    {
        // Takes the distance and the obstacle flag directly, so a test can probe a range limit
        // without placing a target. The number of arguments tells the two overloads apart.
        return m.rangedDenom(attacker, distance, obstacle);
    }
    static BattlePositionSet getObstaclePositions(const BattleManager& m, const BattleStack* stack, bool defenderSide, bool large)
    {
        return m.getObstaclePositions(stack, defenderSide, large);
    }
    static BattlePositionSet getSplashExtraTargets(const BattleManager& m, LibraryUnit::Abilities::SplashAttack kind,
        BattlePositionExtended attacker, BattleAttackDirection dir)
    {
        return m.getSplashExtraTargets(kind, attacker, dir);
    }

    // Spells and summons.
    static BattlePositionSet getSpellArea(const BattleManager& m, BattlePosition center, LibrarySpell::Range range)
    {
        return m.getSpellArea(center, range);
    }
    static BattlePositionSet getSummonArea(const BattleManager& m, BattleStack::Side side, bool large)
    {
        return m.getSummonArea(side, large);
    }
    static DamageResult::Loss damageLoss(const BattleManager& m, const BattleStack* stack, int damage)
    {
        return m.damageLoss(stack, damage);
    }
    static DamageResult::Loss risingLoss(const BattleManager& m, const BattleStack* stack, int healing)
    {
        return m.risingLoss(stack, healing);
    }
    static bool checkResist(BattleManager& m, BonusRatio chance) { return m.checkResist(chance); }
};

}
