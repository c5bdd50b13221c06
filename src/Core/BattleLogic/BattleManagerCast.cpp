#include "BattleManager.hpp"

namespace Zarovia::Core {

// Spell plans, casting and summoning: not yet.

BattlePlanCast BattleManager::findPlanCast(const BattlePlanCastParams& castParams) const
{
    return {};
}

bool BattleManager::doCast(BattlePlanCastParams castParams)
{
    return false;
}

BattlePositionSet BattleManager::getSpellArea(BattlePosition center, LibrarySpell::Range range) const
{
    return {};
}

BattlePositionSet BattleManager::getSummonArea(BattleStack::Side side, bool large) const
{
    return {};
}

DamageResult::Loss BattleManager::damageLoss(const BattleStack* stack, int damage) const
{
    return {};
}

DamageResult::Loss BattleManager::risingLoss(const BattleStack* stack, int healing) const
{
    return {};
}

bool BattleManager::checkResist(BonusRatio successChance)
{
    return false;
}

BattleStack* BattleManager::doSummon(const BattlePlanCast& plan, const IBattleNotify::Caster& caster)
{
    return nullptr;
}

}
