#include "BattleManager.hpp"

namespace Zarovia::Core {

// Move plans and movement: not yet.

BattlePositionSet BattleManager::findAvailable(const BattleStack* stack) const
{
    return {};
}

std::unordered_map<BattlePosition, int> BattleManager::findDistances(const BattleStack* stack, int limit) const
{
    return {};
}

BattlePlanMove BattleManager::findPlanMove(const BattlePlanMoveParams& moveParams, const BattlePlanAttackParams& attackParams) const
{
    return {};
}

DamageResult BattleManager::estimateAvgDamageFromOpponentAfterMove(const BattleStack* stack, BattlePosition pos) const
{
    return {};
}

bool BattleManager::doMoveAttack(BattlePlanMoveParams moveParams, BattlePlanAttackParams attackParams)
{
    return false;
}

BattleFieldPathFinder BattleManager::setupFinder(const BattleStack* stack) const
{
    return BattleFieldPathFinder(m_field);
}

BattlePositionSet BattleManager::getObstaclePositions(const BattleStack* stack, bool defenderSide, bool large) const
{
    return {};
}

BattlePositionSet BattleManager::getSplashExtraTargets(LibraryUnit::Abilities::SplashAttack kind,
                                                       BattlePositionExtended               attacker,
                                                       BattleAttackDirection                dir) const
{
    return {};
}

}
