#pragma once

#include "Battle/BattleReplayData.hpp"
#include "Battle/IBattleControl.hpp"
#include "Battle/IReplayHandle.hpp"
#include "ZRCoreLogicExport.hpp"

#include <cstdint>

namespace Zarovia::Core {

// Forwards every command to the wrapped control and appends each accepted one to the data.
// Owns neither; copies refer to the same control and data.
class ZRCORELOGIC_EXPORT BattleReplayRecorder : public IBattleControl {
public:
    BattleReplayRecorder(IBattleControl& control, BattleReplayData& data);
    ~BattleReplayRecorder() override;

    bool doGuard() override;
    bool doWait() override;
    bool doMoveAttack(BattlePlanMoveParams moveParams, BattlePlanAttackParams attackParams) override;
    bool doCast(BattlePlanCastParams castParams) override;

private:
    IBattleControl*   m_control;
    BattleReplayData* m_data;
};

// Feeds recorded commands into a battle started from the recorded start state. Rewinding only
// moves the position back; the battle itself is not reset.
class ZRCORELOGIC_EXPORT BattleReplayPlayer : public IReplayHandle {
public:
    BattleReplayPlayer(IBattleControl& control, BattleReplayData& data);
    ~BattleReplayPlayer() override;

    void     rewindToStart() override;
    uint64_t getSize() const override;
    uint64_t getPos() const override;
    // Throws "Unknown event type" for a record that is no command, and "Battle manager can not
    // repeat this from pos:<n>" when the battle refuses the command; the position stays then.
    bool executeCurrent() override;

private:
    IBattleControl*   m_control;
    BattleReplayData* m_data;
    uint64_t          m_pos = 0;
};

}
