/*
 * Holds a pair of int32_t bounds, both 0 by default, with memberwise equality and the reflection
 * keys "min" and "max". The struct itself does not enforce that min is at most max.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Reflection/Reflection.hpp"

#include <cstdint>
#include <tuple>

namespace Zarovia::Core {

struct MinMax {
    int32_t min = 0;
    int32_t max = 0;

    bool operator==(const MinMax&) const = default;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::MinMax> {
    using T = Zarovia::Core::MinMax;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"min", &T::min}, Field{"max", &T::max}};
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::MinMax)
