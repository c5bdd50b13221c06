#pragma once

#include "ZRCoreLogicExport.hpp"

#include <cstdint>
#include <string_view>

namespace Kestrum::Reflection {

// The leading decimal integer of a compact-form piece, read as C atoi does: leading blanks,
// an optional sign, then digits; anything else gives 0. Saturates instead of overflowing.
ZRCORELOGIC_EXPORT int64_t leadingInteger(std::string_view text);

}
