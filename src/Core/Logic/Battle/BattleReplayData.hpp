#pragma once

#include "Battle/BattlePlan.hpp"
#include "Reflection/EnumNames.hpp"
#include "Reflection/Reflection.hpp"
#include "ZRCoreLogicExport.hpp"

#include <cstdint>
#include <deque>

namespace Zarovia::Core {

// The accepted commands of one battle, in command order.
struct BattleReplayData {
    enum class EventType : int32_t
    {
        guard = 0,
        wait  = 1,
        move  = 2,
        cast  = 3,
    };

    // Only the blocks of the record's type carry data; the others stay at their defaults.
    struct EventRecord {
        EventType              type = static_cast<EventType>(4); // no command
        BattlePlanMoveParams   move;
        BattlePlanAttackParams attack;
        BattlePlanCastParams   cast;

        bool operator==(const EventRecord&) const = default;
    };

    std::deque<EventRecord> records;

    bool operator==(const BattleReplayData&) const = default;
};

// A record's "type" must be one of the four command names: any other name, the empty one included,
// and a node that is not a string raise a runtime error naming the value, so that a damaged replay
// never runs a different command.
ZRCORELOGIC_EXPORT void readReplayEventType(
    const Kestrum::Reflection::PropertyTreeReader& reader, const Kestrum::PropertyTree& node, BattleReplayData::EventType& value);

}

template<>
struct Kestrum::Reflection::EnumNames<Zarovia::Core::BattleReplayData::EventType> {
    using E                       = Zarovia::Core::BattleReplayData::EventType;
    static constexpr auto s_table = makeEnumTable<E>(E::guard,
        {
            {"guard", E::guard},
            {"wait", E::wait},
            {"move", E::move},
            {"cast", E::cast},
        });
};

// The three parameter blocks are always written, as maps that may be empty.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::BattleReplayData::EventRecord> {
    using T = Zarovia::Core::BattleReplayData::EventRecord;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"type", &T::type}.withCodec(&Zarovia::Core::readReplayEventType, nullptr),
            Field{"move", &T::move, FieldAlwaysWrite},
            Field{"attack", &T::attack, FieldAlwaysWrite},
            Field{"cast", &T::cast, FieldAlwaysWrite},
        };
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::BattleReplayData::EventRecord)
