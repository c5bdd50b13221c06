#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Reflection/Reflection.hpp"

#include <cstdint>
#include <tuple>

namespace Zarovia::Core {

struct UnitWithCount {
    LibraryUnitConstPtr id = nullptr;
    int32_t             n  = 0;

    bool operator==(const UnitWithCount&) const = default;
};

}

// Map form {"id": unit id, "n": count} or the compact text "unit.id=3" with a count above 0.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::UnitWithCount> {
    using T = Zarovia::Core::UnitWithCount;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"id", &T::id}, Field{"n", &T::n}};
    }
    ZRCORELOGIC_EXPORT static bool transformTreeRead(const PropertyTree& in, PropertyTree& out);
};

KESTRUM_REFLECTION_EXTERN(ZRCORELOGIC_EXPORT, Zarovia::Core::UnitWithCount)
