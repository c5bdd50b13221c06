#pragma once

#include "Rules/AdventureHero.hpp"
#include "Rules/AdventureSquad.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/ResourceAmount.hpp"
#include "ZRCoreLogicExport.hpp"

namespace Zarovia::Core {

// A hero and the squad; the incomes are copies made by the army estimation.
struct AdventureArmy {
    AdventureSquad squad;
    AdventureHero  hero;
    ResourceAmount weekIncome;
    ResourceAmount dayIncome;
};

}

// The hero is always written and compared member by member; the squad is left out when it equals
// the default squad.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::AdventureArmy> {
    using T = Zarovia::Core::AdventureArmy;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"hero", &T::hero, FieldAlwaysWrite}, Field{"squad", &T::squad}};
    }
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::AdventureArmy)
