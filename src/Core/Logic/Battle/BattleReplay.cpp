/*
 * Records battle commands and plays them back through the same control interface. The recorder
 * sits in front of another control, passes each command on and appends it to the shared data once
 * accepted; the player walks that data by index and issues one command per call. Playback relies
 * on the battle being in the state the commands were recorded from, because a refused command ends
 * the call with an exception.
 */
#include "Battle/BattleReplay.hpp"

#include <stdexcept>
#include <string>

namespace Zarovia::Core {

IReplayHandle::~IReplayHandle() = default;

// Keeps only the addresses, so the control and the data must both outlive the recorder.
BattleReplayRecorder::BattleReplayRecorder(IBattleControl& control, BattleReplayData& data)
    : m_control(&control)
    , m_data(&data)
{ }

BattleReplayRecorder::~BattleReplayRecorder() = default;

namespace {

// A record of the command's type; the blocks it does not use keep their defaults.
BattleReplayData::EventRecord makeRecord(BattleReplayData::EventType type)
{
    BattleReplayData::EventRecord record;
    record.type = type;
    return record;
}

}

bool BattleReplayRecorder::doGuard()
{
    // The control is asked first: a refused command that reached the data could make
    // executeCurrent throw on playback.
    if (!m_control->doGuard())
        return false;
    m_data->records.push_back(makeRecord(BattleReplayData::EventType::guard));
    return true;
}

bool BattleReplayRecorder::doWait()
{
    if (!m_control->doWait())
        return false;
    m_data->records.push_back(makeRecord(BattleReplayData::EventType::wait));
    return true;
}

bool BattleReplayRecorder::doMoveAttack(BattlePlanMoveParams moveParams, BattlePlanAttackParams attackParams)
{
    // The parameters go in by value, so the ones stored below are exactly those received here,
    // whatever the control does with its copies.
    if (!m_control->doMoveAttack(moveParams, attackParams))
        return false;
    BattleReplayData::EventRecord record = makeRecord(BattleReplayData::EventType::move);
    record.move                          = moveParams;
    record.attack                        = attackParams;
    m_data->records.push_back(record);
    return true;
}

bool BattleReplayRecorder::doCast(BattlePlanCastParams castParams)
{
    if (!m_control->doCast(castParams))
        return false;
    BattleReplayData::EventRecord record = makeRecord(BattleReplayData::EventType::cast);
    record.cast                          = castParams;
    m_data->records.push_back(record);
    return true;
}

BattleReplayPlayer::BattleReplayPlayer(IBattleControl& control, BattleReplayData& data)
    : m_control(&control)
    , m_data(&data)
{ }

BattleReplayPlayer::~BattleReplayPlayer() = default;

void BattleReplayPlayer::rewindToStart()
{
    m_pos = 0;
}

uint64_t BattleReplayPlayer::getSize() const
{
    return m_data->records.size();
}

uint64_t BattleReplayPlayer::getPos() const
{
    return m_pos;
}

bool BattleReplayPlayer::executeCurrent()
{
    // The end of the records is an ordinary false, not an exception, so a caller can loop until
    // false.
    if (m_pos >= m_data->records.size())
        return false;
    // A copy: the control may append to the same data while it runs the command.
    const BattleReplayData::EventRecord record   = m_data->records[m_pos];
    bool                                accepted = false;
    switch (record.type) {
        case BattleReplayData::EventType::guard: accepted = m_control->doGuard(); break;
        case BattleReplayData::EventType::wait: accepted = m_control->doWait(); break;
        case BattleReplayData::EventType::move: accepted = m_control->doMoveAttack(record.move, record.attack); break;
        case BattleReplayData::EventType::cast: accepted = m_control->doCast(record.cast); break;
        // A default record carries type 4, which matches no case and lands here.
        default: throw std::runtime_error("Unknown event type");
    }
    if (!accepted)
        throw std::runtime_error("Battle manager can not repeat this from pos:" + std::to_string(m_pos));
    ++m_pos;
    return true;
}

}
