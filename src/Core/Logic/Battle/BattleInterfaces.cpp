/*
 * Anchors the destructors of the battle interfaces and supplies the default tuning for the battle
 * AI, which a caller can pass to IAIFactory::makeAI.
 */
#include "Battle/IAI.hpp"
#include "Battle/IBattleControl.hpp"
#include "Battle/IBattleNotify.hpp"
#include "Battle/IBattleView.hpp"

namespace Zarovia::Core {

// Out-of-line destructors keep each interface's type information in this library.
IBattleNotify::~IBattleNotify()         = default;
BattleNotifyEmpty::~BattleNotifyEmpty() = default;
IBattleView::~IBattleView()             = default;
IBattleControl::~IBattleControl()       = default;
IAI::~IAI()                             = default;
IAIFactory::~IAIFactory()               = default;

IAI::AIParams IAI::defaultParams()
{
    AIParams params;
    params.paramA                  = 0;
    params.wipeOutMultiplier       = 3;
    params.killWeight              = 10;
    params.damageWeight            = 3;
    // Both retaliation weights are negative, opposite in sign to killWeight and damageWeight: 10
    // against -10 for kills, 3 against -1 for damage.
    params.retaliationKillWeight   = -10;
    params.retaliationDamageWeight = -1;
    params.extraTargetWeight       = 2;
    params.paramB                  = 3;
    return params;
}

}
