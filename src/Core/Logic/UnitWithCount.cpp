/*
 * Turns the short text form of a unit and its count into the map form with the keys "id" and "n",
 * so "x=12" becomes id "x" and n 12.
 */
#include "UnitWithCount.hpp"

#include "CompactText.hpp"
#include "StringUtils.hpp"

#include <limits>
#include <string>

bool Kestrum::Reflection::MetaInfo<Zarovia::Core::UnitWithCount>::transformTreeRead(const PropertyTree& in, PropertyTree& out)
{
    if (!in.isScalar())
        return false;
    // Clears the result before the text is read, so in and out must be different trees.
    out = PropertyTree();
    out.convertToMap();
    const std::string& text = in.getScalar().toString();
    if (text.empty())
        return false;
    const std::vector<std::string> parts = splitLine(text, '=', true);
    if (parts.size() != 2)
        return false;
    const int64_t count = leadingInteger(parts[1]);
    // Zero and negative counts are refused, as are those beyond the 32-bit range.
    if (count <= 0 || count > std::numeric_limits<int32_t>::max())
        return false;
    out["id"] = PropertyTree(PropertyTreeScalar(parts[0]));
    out["n"]  = PropertyTree(PropertyTreeScalar(count));
    return true;
}
