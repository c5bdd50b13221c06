#pragma once

#include "ZRMapUtilExport.hpp"

#include <cstdint>
#include <string>

namespace Zarovia {

// A map position: column, row and level.
struct ZRPos {
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_z = 0;

    constexpr ZRPos() noexcept = default;
    constexpr ZRPos(int32_t x, int32_t y, int32_t z) noexcept
        : m_x(x)
        , m_y(y)
        , m_z(z)
    { }

    constexpr bool operator==(const ZRPos&) const noexcept = default;

    // "(x, y, z)"
    ZRMAPUTIL_EXPORT std::string toPrintableString() const;
};

}
