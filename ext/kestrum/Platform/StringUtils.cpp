/*
 * Splits text into trimmed parts by moving indices over the original string and copying only the
 * trimmed range of each part.
 */
#include "StringUtils.hpp"

namespace Kestrum {

namespace {

// Only ASCII whitespace: bytes of 0x80 and above are parts of UTF-8 text.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}

std::vector<std::string> splitLine(const std::string& text, char separator, bool skipEmpty)
{
    std::vector<std::string> result;
    size_t                   start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();

        size_t b = start, e = end;
        while (b < e && isBlank(text[b]))
            ++b;
        while (e > b && isBlank(text[e - 1]))
            --e;
        if (b < e || !skipEmpty)
            result.emplace_back(text, b, e - b);
        // Steps past the separator; for "a," start becomes 2, equal to the size, so the loop ends
        // without an empty last part.
        start = end + 1;
    }
    return result;
}

}
