// The compact text of an amount names its resources by id, so it lives with the records.
#include "Values/ResourceAmount.hpp"

#include "Records/LibraryResource.hpp"

#include "PropertyTree.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace Zarovia::Core {

std::string ResourceAmount::toCompactString() const
{
    std::vector<std::pair<std::string_view, int32_t>> entries;
    entries.reserve(data.size());
    for (const auto& [resource, amount] : data) {
        if (amount != 0)
            entries.emplace_back(resource ? std::string_view(resource->id) : std::string_view(), amount);
    }
    std::sort(entries.begin(), entries.end()); // ids are unique, so the order is total

    std::string text;
    for (const auto& [id, amount] : entries) {
        text += id;
        text += '=';
        text += std::to_string(amount);
        text += ',';
    }
    return text;
}

}

void Kestrum::Reflection::MetaInfo<Zarovia::Core::ResourceAmount>::writeValue(
    const PropertyTreeWriter&, const T& value, PropertyTree& node)
{
    node = PropertyTree(PropertyTreeScalar(value.toCompactString()));
}
