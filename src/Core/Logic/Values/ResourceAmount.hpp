#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/RecordIdOrder.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace Zarovia::Core {

// Amounts of resources, one entry per resource.
struct ResourceAmount {
    RecordMap<LibraryResource, int32_t> data;

    bool operator==(const ResourceAmount&) const = default;

    // "gold=500,wood=-5,": one "id=amount," per entry in id order. Entries of 0 are left out (the
    // compact reader refuses them), so an amount without other entries gives "", which reads
    // back as the empty amount.
    ZRCORELOGIC_EXPORT std::string toCompactString() const;
};

}

// Map form {"data": {resource id: amount}} or the compact text "gold=500,wood=5" (a bare number is gold).
// Written as the compact text.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::ResourceAmount> {
    using T = Zarovia::Core::ResourceAmount;
    static constexpr std::tuple    s_fields{Field{"data", &T::data}};
    ZRCORELOGIC_EXPORT static bool transformTreeRead(const PropertyTree& in, PropertyTree& out);
    ZRCORELOGIC_EXPORT static void writeValue(const PropertyTreeWriter& writer, const T& value, PropertyTree& node);
};

KESTRUM_REFLECTION_EXTERN_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::ResourceAmount)
