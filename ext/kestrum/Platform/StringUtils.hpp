#pragma once

#include "KestrumPlatformExport.hpp"

#include <string>
#include <vector>

namespace Kestrum {

// Cuts text at every separator and trims each part of ASCII whitespace;
// a separator at the very end yields no extra part. Empty parts are kept
// only when skipEmpty is false.
KESTRUMPLATFORM_EXPORT std::vector<std::string> splitLine(const std::string& text, char separator, bool skipEmpty);

}
