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
    static constexpr std::tuple s_fields{Field{"ad", &T::ad}, Field{"magic", &T::magic}};
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::HeroPrimaryParams)
