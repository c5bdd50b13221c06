/*
 * Turns the compact text form of resources into a tree whose "data" map holds the amounts by name.
 * The text is split at commas, then at equals signs, so "500,wood=5" gives gold 500 and wood 5. A
 * false result refuses the input.
 */
#include "ResourceAmount.hpp"

#include "CompactText.hpp"
#include "StringUtils.hpp"

#include <limits>
#include <string>

namespace {

// A compact amount: the leading integer of the text, which must fit the 32-bit member.
bool amountOf(const std::string& text, int64_t& amount)
{
    amount = Kestrum::Reflection::leadingInteger(text);
    return amount >= std::numeric_limits<int32_t>::min() && amount <= std::numeric_limits<int32_t>::max();
}

}

bool Kestrum::Reflection::MetaInfo<Zarovia::Core::ResourceAmount>::transformTreeRead(const PropertyTree& in, PropertyTree& out)
{
    if (!in.isScalar())
        return false;
    out = PropertyTree();
    PropertyTree& data = out["data"];
    data.convertToMap();
    const std::string& text = in.getScalar().toString();
    // Empty text and "0" are valid and leave the map empty.
    if (text.empty() || text == "0")
        return true;

    bool goldSeen = false;
    for (const std::string& piece : splitLine(text, ',', true)) {
        const std::vector<std::string> parts  = splitLine(piece, '=', true);
        int64_t                        amount = 0;
        if (parts.size() == 1) {
            // A bare number is gold and may appear once; a named amount of 0 is refused below,
            // while a bare 0 is kept.
            if (goldSeen || !amountOf(parts[0], amount))
                return false;
            goldSeen       = true;
            data["gold"] = PropertyTree(PropertyTreeScalar(amount));
        } else if (parts.size() == 2) {
            if (!amountOf(parts[1], amount) || amount == 0)
                return false;
            data[parts[0]] = PropertyTree(PropertyTreeScalar(amount));
        } else {
            return false;
        }
    }
    return true;
}
