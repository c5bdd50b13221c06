#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Reflection/Reflection.hpp"

#include <cstdint>
#include <map>
#include <tuple>

namespace Zarovia::Core {

// Amounts of resources, one entry per resource.
struct ResourceAmount {
    std::map<LibraryResourceConstPtr, int32_t> data;

    bool operator==(const ResourceAmount&) const = default;
};

}

// Map form {"data": {resource id: amount}} or the compact text "gold=500,wood=5" (a bare number is gold).
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::ResourceAmount> {
    using T = Zarovia::Core::ResourceAmount;
    static constexpr std::tuple s_fields{Field{"data", &T::data}};
    ZRCORELOGIC_EXPORT static bool transformTreeRead(const PropertyTree& in, PropertyTree& out);
};

KESTRUM_REFLECTION_EXTERN_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::ResourceAmount)
