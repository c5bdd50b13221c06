#pragma once

#include "Battle/BattleFieldGeometry.hpp"
#include "Battle/BattlePosition.hpp"
#include "Values/FieldLayout.hpp"
#include "Reflection/Reflection.hpp"
#include "ZRCoreLogicExport.hpp"

#include <cstdint>
#include <vector>

namespace Zarovia::Core {

enum class ArtifactSlotType : int32_t;

// Obstacles, size and layout of a battle field, with the start cells of stacks and war machines.
struct ZRCORELOGIC_EXPORT BattleFieldPreset {
    using Layout = FieldLayout;

    // The most stacks of one side that any layout places.
    static constexpr int maxStacksPerSide = 7;

    std::vector<BattlePosition> obstacles;
    BattleFieldGeometry         field;
    Layout                      layout = Layout::Standard;

    BattleFieldPreset()                                    = default;
    BattleFieldPreset(const BattleFieldPreset&)            = default;
    BattleFieldPreset& operator=(const BattleFieldPreset&) = default;
    BattleFieldPreset(BattleFieldPreset&& other) noexcept;
    BattleFieldPreset& operator=(BattleFieldPreset&& other) noexcept;

    // Start cell of the stack at index among count stacks of its side. Unset when the stack does
    // not fit the layout. Throws std::out_of_range for an attacker index of 7 or more on a
    // non-standard layout and for an unknown layout on the defender side.
    BattlePosition calcPosition(bool attacker, int index, int count, bool compact) const;
    // Cell of a war machine; only the shooting machine on the standard layout has one.
    BattlePosition calcBM(bool attacker, ArtifactSlotType slot) const;

    friend bool operator==(const BattleFieldPreset& a, const BattleFieldPreset& b) = default;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::BattleFieldPreset> {
    using T = Zarovia::Core::BattleFieldPreset;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"obstacles", &T::obstacles},
            Field{"field", &T::field, FieldAlwaysWrite},
            Field{"layout", &T::layout},
        };
    }
};
