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

}
