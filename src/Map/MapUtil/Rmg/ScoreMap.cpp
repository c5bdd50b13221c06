/*
 * Adds, subtracts, sums and prints score maps. Sum and difference start from a copy of a and walk
 * b, so neither operand changes; printing ends with the total from totalScoreValue.
 */
#include "Rmg/ScoreMap.hpp"

#include "Model/ZRRngTemplate.hpp"

#include <algorithm>
#include <ostream>

namespace Zarovia {

std::ostream& operator<<(std::ostream& os, const std::map<Core::ScoreAttr, int64_t>& score)
{
    os << "{";
    bool first = true;
    for (const auto& [attr, value] : score) {
        if (!first)
            os << ", ";
        first = false;
        os << ZRScoreSettings::attrToString(attr) << "=" << value;
    }
    os << "} (sum=" << totalScoreValue(score) << ")";
    return os;
}

std::map<Core::ScoreAttr, int64_t> operator+(
    const std::map<Core::ScoreAttr, int64_t>& a, const std::map<Core::ScoreAttr, int64_t>& b)
{
    std::map<Core::ScoreAttr, int64_t> result = a;
    // The index operator creates a missing attribute at 0 first, so {Army=3} + {Gold=2} holds both
    // entries.
    for (const auto& [attr, value] : b)
        result[attr] += value;
    return result;
}

std::map<Core::ScoreAttr, int64_t> operator-(
    const std::map<Core::ScoreAttr, int64_t>& a, const std::map<Core::ScoreAttr, int64_t>& b)
{
    std::map<Core::ScoreAttr, int64_t> result = a;
    for (const auto& [attr, value] : b) {
        // An attribute found only in b starts from 0 and ends negative: {Army=3} - {Army=3,
        // Gold=2} leaves Gold=-2.
        int64_t& left = result[attr];
        left -= value;
        if (left == 0)
            result.erase(attr);
    }
    return result;
}

int64_t maxScoreValue(const std::map<Core::ScoreAttr, int64_t>& score)
{
    // Starting from 0 makes an empty or all-negative map answer 0.
    int64_t result = 0;
    for (const auto& [attr, value] : score)
        result = std::max(result, value);
    return result;
}

int64_t totalScoreValue(const std::map<Core::ScoreAttr, int64_t>& score)
{
    int64_t result = 0;
    for (const auto& [attr, value] : score)
        result += value;
    return result;
}

}
