#pragma once

#include "Battle/BattlePlan.hpp"
#include "ZRCoreLogicExport.hpp"

namespace Zarovia::Core {

// Commands for the active stack, available between onControlAvailableChanged(true) and the next
// onControlAvailableChanged(false). Each returns false when refused; nothing changes then.
class ZRCORELOGIC_EXPORT IBattleControl {
public:
    virtual ~IBattleControl();

    virtual bool doGuard()                                                                          = 0;
    virtual bool doWait()                                                                           = 0;
    virtual bool doMoveAttack(BattlePlanMoveParams moveParams, BattlePlanAttackParams attackParams) = 0;
    virtual bool doCast(BattlePlanCastParams castParams)                                            = 0;
};

}
