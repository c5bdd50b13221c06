// Recording accepted battle commands and replaying them step by step.

#include "Battle/BattleReplay.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia::Core;

namespace {

using EventType = BattleReplayData::EventType;

// A battle control that logs every command and accepts or refuses by call number.
class FakeControl : public IBattleControl {
public:
    // One logged command. Parameters that the command does not take stay at their defaults.
    struct Call {
        EventType              type;
        BattlePlanMoveParams   move;
        BattlePlanAttackParams attack;
        BattlePlanCastParams   cast;
    };

    bool              acceptAll  = true;
    // With -1 no call is refused by number, since the index of a call is at least 0.
    int               refuseCall = -1; // this call (counted from 0) is refused
    bool              throwing   = false;
    std::vector<Call> calls;

    bool doGuard() override { return answer({EventType::guard, {}, {}, {}}); }
    bool doWait() override { return answer({EventType::wait, {}, {}, {}}); }
    bool doMoveAttack(BattlePlanMoveParams move, BattlePlanAttackParams attack) override
    {
        return answer({EventType::move, move, attack, {}});
    }
    bool doCast(BattlePlanCastParams cast) override { return answer({EventType::cast, {}, {}, cast}); }

private:
    bool answer(Call call)
    {
        // Thrown before the call is logged, so a throwing control leaves no trace in calls.
        if (throwing)
            throw std::runtime_error("battle is over");
        // Refused calls are logged as well: the log shows what reached the control, not what it
        // accepted.
        calls.push_back(call);
        // The call just logged has the index size - 1. With refuseCall at 1, the second call finds
        // a size of 2 and is refused. When acceptAll is false the call number no longer matters.
        return acceptAll && int(calls.size()) - 1 != refuseCall;
    }
};

// The two positions differ from each other and from the default, so losing or swapping one breaks
// the comparison with the recorded move.
BattlePlanMoveParams someMove()
{
    BattlePlanMoveParams move;
    move.target.setLarge(true);
    move.target.setMainPos({4, 5});
    move.targetDbg.setMainPos({1, 1});
    return move;
}

BattlePlanAttackParams someAttack()
{
    return {.target = {5, 6}, .dir = BattleAttackDirection::BL, .alt = BattlePlanAttackParams::Alteration::forceMelee};
}

BattlePlanCastParams someCast()
{
    return {.target = {7, 2}, .spell = nullptr, .isHeroCast = true, .isUnitCast = false};
}

// Guard, wait, move and cast through the control.
void giveFourCommands(IBattleControl& control, std::vector<bool>* results = nullptr)
{
    // A braced list is evaluated from left to right, so the commands reach the control in the
    // order written. Function arguments would not guarantee that.
    std::vector<bool> got{
        control.doGuard(), control.doWait(), control.doMoveAttack(someMove(), someAttack()), control.doCast(someCast())};
    if (results)
        *results = got;
}

TEST(BattleReplayTest, RecorderKeepsOnlyAcceptedCommands)
{
    {
        FakeControl          refusing;
        BattleReplayData     data;
        BattleReplayRecorder recorder(refusing, data);
        // Set after the recorder was built and still effective, because the recorder passes its
        // calls to this object and not to a copy.
        refusing.acceptAll = false;
        std::vector<bool> results;
        giveFourCommands(recorder, &results);
        EXPECT_EQ(results, (std::vector<bool>{false, false, false, false}));
        EXPECT_EQ(refusing.calls.size(), 4u);
        EXPECT_TRUE(data.records.empty());
    }
    {
        FakeControl          control;
        BattleReplayData     data;
        BattleReplayRecorder recorder(control, data);
        control.refuseCall = 1; // the wait
        std::vector<bool> results;
        giveFourCommands(recorder, &results);
        EXPECT_EQ(results, (std::vector<bool>{true, false, true, true}));

        using Record = BattleReplayData::EventRecord;
        // The refused wait leaves no gap: the move was call 2 but becomes record 1. Fields not
        // named here take their defaults.
        const std::deque<Record> expected{
            {.type = EventType::guard},
            {.type = EventType::move, .move = someMove(), .attack = someAttack()},
            {.type = EventType::cast, .cast = someCast()},
        };
        EXPECT_EQ(data.records, expected);
        EXPECT_EQ(data.records[0].move, BattlePlanMoveParams());
        EXPECT_EQ(data.records[2].attack, BattlePlanAttackParams());

        // A copy appends to the same data.
        BattleReplayRecorder copy(recorder);
        // For the control this is call 4, past the refused call 1, so it is accepted and recorded.
        EXPECT_TRUE(copy.doWait());
        ASSERT_EQ(data.records.size(), 4u);
        EXPECT_EQ(data.records[3].type, EventType::wait);
    }
    {
        FakeControl          throwing;
        BattleReplayData     data;
        BattleReplayRecorder recorder(throwing, data);
        throwing.throwing = true;
        // The exception passes through the recorder to the caller, and the command is not
        // recorded.
        EXPECT_THROW(recorder.doGuard(), std::runtime_error);
        EXPECT_THROW(recorder.doCast(someCast()), std::runtime_error);
        EXPECT_TRUE(data.records.empty());
    }
}

TEST(BattleReplayTest, PlayerRepeatsTheRecordedCommands)
{
    BattleReplayData data;
    {
        // Control and recorder are gone after this block, so the replay has to work from the
        // records alone.
        FakeControl          original;
        BattleReplayRecorder recorder(original, data);
        giveFourCommands(recorder);
    }

    FakeControl        battle;
    BattleReplayPlayer player(battle, data);
    EXPECT_EQ(player.getSize(), 4u);
    EXPECT_EQ(player.getPos(), 0u);
    for (uint64_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(player.executeCurrent());
        EXPECT_EQ(player.getPos(), i + 1);
    }
    // At the end nothing is sent: the result is false, the position stays at 4 and the battle
    // still has four calls.
    EXPECT_FALSE(player.executeCurrent());
    EXPECT_EQ(player.getPos(), player.getSize());

    ASSERT_EQ(battle.calls.size(), 4u);
    EXPECT_EQ(battle.calls[0].type, EventType::guard);
    EXPECT_EQ(battle.calls[1].type, EventType::wait);
    EXPECT_EQ(battle.calls[2].type, EventType::move);
    EXPECT_EQ(battle.calls[2].move, someMove());
    EXPECT_EQ(battle.calls[2].attack, someAttack());
    EXPECT_EQ(battle.calls[3].type, EventType::cast);
    EXPECT_EQ(battle.calls[3].cast, someCast());

    // Rewinding moves the position only: the next step runs record 0 against the same battle.
    player.rewindToStart();
    EXPECT_EQ(player.getPos(), 0u);
    EXPECT_TRUE(player.executeCurrent());
    ASSERT_EQ(battle.calls.size(), 5u);
    EXPECT_EQ(battle.calls[4].type, EventType::guard);

    // A copy starts at the same position over the same data.
    BattleReplayPlayer copy(player);
    // The original ran record 0 after the rewind and stands at 1, and the copy takes over that
    // position instead of starting at 0.
    EXPECT_EQ(copy.getPos(), 1u);
    EXPECT_EQ(copy.getSize(), 4u);
}

TEST(BattleReplayTest, PlayerErrors)
{
    // Shared by the three players below, so its call numbers run on from one player to the next.
    FakeControl        battle;
    BattleReplayData   empty;
    BattleReplayPlayer idle(battle, empty);
    EXPECT_FALSE(idle.executeCurrent());
    EXPECT_EQ(idle.getPos(), 0u);

    // A default record holds no command.
    BattleReplayData unknown;
    unknown.records.resize(1);
    BattleReplayPlayer broken(battle, unknown);
    try {
        broken.executeCurrent();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unknown event type");
    }
    // The error comes before a command is sent. The position stays where it was and the battle has
    // still counted no call, which the refusal by number below relies on.
    EXPECT_EQ(broken.getPos(), 0u);
    EXPECT_TRUE(battle.calls.empty());

    // The battle refuses the sixth record.
    BattleReplayData waits;
    // Seven records put the refused one before the end, so the error cannot be confused with
    // running out of records.
    waits.records.assign(7, {.type = EventType::wait});
    // Calls count from 0, so 5 means the sixth wait: five steps succeed and the next one throws.
    battle.refuseCall = 5;
    BattleReplayPlayer player(battle, waits);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(player.executeCurrent());
    try {
        player.executeCurrent();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Battle manager can not repeat this from pos:5");
    }
    // The position moves on only after the battle accepts, so the refused record is still the
    // current one.
    EXPECT_EQ(player.getPos(), 5u);
}

}
