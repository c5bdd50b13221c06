#pragma once

#include "ZRMapUtilExport.hpp"

#include "Values/ScoreAttr.hpp"

#include <cstdint>
#include <iosfwd>
#include <map>

namespace Zarovia {

// Score maps: an amount per score attribute; a missing attribute counts as 0.

// "{Army=10, Gold=-5} (sum=5)"
ZRMAPUTIL_EXPORT std::ostream& operator<<(std::ostream& os, const std::map<Core::ScoreAttr, int64_t>& score);

// Adds b attribute by attribute; zero sums stay in the result.
ZRMAPUTIL_EXPORT std::map<Core::ScoreAttr, int64_t> operator+(
    const std::map<Core::ScoreAttr, int64_t>& a, const std::map<Core::ScoreAttr, int64_t>& b);
// Subtracts b attribute by attribute; attributes of b that reach exactly 0 are dropped.
ZRMAPUTIL_EXPORT std::map<Core::ScoreAttr, int64_t> operator-(
    const std::map<Core::ScoreAttr, int64_t>& a, const std::map<Core::ScoreAttr, int64_t>& b);

// The largest value, at least 0.
ZRMAPUTIL_EXPORT int64_t maxScoreValue(const std::map<Core::ScoreAttr, int64_t>& score);
ZRMAPUTIL_EXPORT int64_t totalScoreValue(const std::map<Core::ScoreAttr, int64_t>& score);

}
