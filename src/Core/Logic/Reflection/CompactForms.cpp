/*
 * Rewrites short JSON texts and lists into the map trees that the reflection reader reads by key.
 * Each function checks the node's kind, resets out, then fills it piece by piece. A malformed
 * piece can end the work halfway, so out has meaning only when the result is true; readStruct
 * reads the original node otherwise.
 */
#include "Reflection/CompactForms.hpp"

#include "Reflection/CompactText.hpp"
#include "StringUtils.hpp"

#include <limits>
#include <string>
#include <vector>

namespace Zarovia::Core {

using Kestrum::PropertyTree;
using Kestrum::PropertyTreeScalar;
using Kestrum::Reflection::leadingInteger;

namespace {

PropertyTree scalar(PropertyTreeScalar value)
{
    return PropertyTree(std::move(value));
}

std::vector<std::string> pieces(const std::string& text, char separator)
{
    return Kestrum::splitLine(text, separator, true);
}

// The leading integer of a piece, which must fit the 32-bit member it is read into: a number
// out of that range makes the compact text malformed instead of being cut to its low bits.
bool intOf(const std::string& text, int64_t& value)
{
    // Text without leading digits gives 0, and characters after the digits are ignored, so "5x"
    // gives 5. Numbers too long for 64 bits arrive saturated and fail the range test below.
    value = leadingInteger(text);
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

}

bool compactObjectDefMappings(const PropertyTree& in, PropertyTree& out)
{
    if (!in.isScalar())
        return false;
    out = PropertyTree();
    out.convertToMap();
    const std::string& text = in.getScalar().toString();
    if (!text.empty())
        out["m"][""] = scalar(text);
    return true;
}

bool compactResourceAmount(const PropertyTree& in, PropertyTree& out)
{
    if (!in.isScalar())
        return false;
    out                = PropertyTree();
    PropertyTree& data = out["data"];
    // Makes "data" a map before the early return, so that "" and "0" give {"data": {}}.
    data.convertToMap();
    const std::string& text = in.getScalar().toString();
    if (text.empty() || text == "0")
        return true;

    // Only one piece may be a bare number: "500,wood=5" gives gold 500 and wood 5, while "500,300"
    // is malformed.
    bool bareAmountSeen = false;
    for (const std::string& part : pieces(text, ',')) {
        const std::vector<std::string> idAndAmount = pieces(part, '=');
        if (idAndAmount.size() == 1) {
            int64_t amount = 0;
            if (bareAmountSeen || !intOf(idAndAmount[0], amount))
                return false;
            bareAmountSeen = true;
            data["gold"]   = scalar(amount);
        } else if (idAndAmount.size() == 2) {
            int64_t amount = 0;
            // Rejects "wood=0" and also "wood=x", which reads as 0. Negative amounts pass.
            if (!intOf(idAndAmount[1], amount) || amount == 0)
                return false;
            data[idAndAmount[0]] = scalar(amount);
        } else {
            return false;
        }
    }
    return true;
}

bool compactStartStack(const PropertyTree& in, PropertyTree& out)
{
    if (!in.isScalar())
        return false;
    const std::vector<std::string> parts = pieces(in.getScalar().toString(), '=');
    if (parts.size() != 1 && parts.size() != 2)
        return false;
    out       = PropertyTree();
    out["id"] = scalar(parts[0]);
    // Without bounds only "id" is set, and the reader sees "stackSize" as an absent key.
    if (parts.size() == 1)
        return true;
    const std::vector<std::string> bounds = pieces(parts[1], '-');
    if (bounds.size() != 2)
        return false;
    int64_t min = 0, max = 0;
    // The test for 0 also catches bounds without digits. "unit=10-20" passes and gives min 10 and
    // max 20.
    if (!intOf(bounds[0], min) || !intOf(bounds[1], max) || min <= 0 || max <= 0)
        return false;
    out["stackSize"]["min"] = scalar(min);
    out["stackSize"]["max"] = scalar(max);
    return true;
}

bool compactUnitTraits(const PropertyTree& in, PropertyTree& out)
{
    if (!in.isList())
        return false;
    out = PropertyTree();
    out.convertToMap();
    // A repeated name sets the same key again, and an empty list leaves an empty map.
    for (const PropertyTree& element : in.getList())
        out[element.getScalar().toString()] = scalar(true);
    return true;
}

bool compactUnitWithCount(const PropertyTree& in, PropertyTree& out)
{
    if (!in.isScalar())
        return false;
    out = PropertyTree();
    out.convertToMap();
    const std::string& text = in.getScalar().toString();
    if (text.empty())
        return false;
    const std::vector<std::string> parts = pieces(text, '=');
    // The count is mandatory here, unlike the bounds of a start stack: "unit" alone is malformed.
    if (parts.size() != 2)
        return false;
    int64_t count = 0;
    if (!intOf(parts[1], count) || count <= 0)
        return false;
    out["id"] = scalar(parts[0]);
    out["n"]  = scalar(count);
    return true;
}

}
