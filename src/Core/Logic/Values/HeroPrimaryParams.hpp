/*
 * Joins a hero's attack and magic parameters into one value that compares as a whole and is
 * described to reflection as two nested members, "ad" and "magic".
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Values/PrimaryParams.hpp"

namespace Zarovia::Core {

struct HeroPrimaryParams {
    PrimaryAttackParams ad;
    PrimaryMagicParams  magic;

    bool operator==(const HeroPrimaryParams&) const = default;
};

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::HeroPrimaryParams> {
    using T = Zarovia::Core::HeroPrimaryParams;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"ad", &T::ad}, Field{"magic", &T::magic}};
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::HeroPrimaryParams)
