#include "BattleManager.hpp"

namespace Zarovia::Core {

// Strikes, retaliation, damage and losses: not yet.

void BattleManager::resolveStrikes(BattleStack* stack, BattleStack* target, const BattlePlanMove& plan)
{
}

void BattleManager::makeMelee(BattleStack* attacker, BattleStack* target, const std::vector<const BattleStack*>& extra, bool isRetaliation)
{
}

void BattleManager::makeRanged(BattleStack*                           attacker,
                               BattlePosition                         cell,
                               BattleStack*                           target,
                               const std::vector<const BattleStack*>& extra,
                               int64_t                                denom)
{
}

bool BattleManager::canRetaliate(const BattleStack* attacker, const BattleStack* retaliator) const
{
    return false;
}

DamageResult BattleManager::fullDamageEstimate(BonusRatio         base,
                                               const BattleStack* attacker,
                                               const BattleStack* target,
                                               bool               melee,
                                               BonusRatio         factor,
                                               LuckRoll           luck) const
{
    return {};
}

DamageEstimate BattleManager::estimateDamage(const BattleStack* attacker, const BattleStack* target, BattlePlanMove::Attack mode, int64_t denom) const
{
    return {};
}

DamageEstimate BattleManager::estimateRetaliationDamage(const BattleStack*    attacker,
                                                        const BattleStack*    target,
                                                        BattlePlanMove::Attack mode,
                                                        const DamageEstimate& strike) const
{
    return {};
}

BonusRatio BattleManager::meleeAttackFactor(const BattleStack* attacker, const BattleStack* target) const
{
    return BonusRatio(1, 1);
}

int64_t BattleManager::rangedDenom(const BattleStack* attacker, const BattleStack* target) const
{
    return 1;
}

int64_t BattleManager::rangedDenom(const BattleStack* attacker, BattlePosition cell) const
{
    return 1;
}

int64_t BattleManager::rangedDenom(const BattleStack* attacker, int distance, bool obstacle) const
{
    return 1;
}

BattleManager::LuckRoll BattleManager::makeLuckRoll(const BattleStack* stack)
{
    return LuckRoll::None;
}

void BattleManager::applyLoss(BattleStack* stack, const DamageResult::Loss& loss, bool keepEffects)
{
}

}
