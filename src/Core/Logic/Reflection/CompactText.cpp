/*
 * Parses the number at the start of a text, building its magnitude unsigned and applying the sign
 * last.
 */
#include "Reflection/CompactText.hpp"

#include <limits>

namespace Kestrum::Reflection {

int64_t leadingInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The negative limit is one larger because int64_t reaches one further below zero than above.
    const uint64_t limit =
        negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = unsigned(text[i] - '0');
        // Tested before multiplying, so value * 10 + digit never exceeds limit.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? int64_t(uint64_t(0) - value) : int64_t(value);
}

}
