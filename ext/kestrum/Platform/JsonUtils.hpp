#pragma once

#include "KestrumPlatformExport.hpp"
#include "PropertyTree.hpp"

#include <string>

namespace Kestrum {

// JSON text (root object or array, optional UTF-8 byte order mark) into a tree.
// Parse errors are logged; the throwing form then throws "Failed to read JSON", the other gives
// the error and its byte offset ("Missing a comma or ']' after an array element. (at byte 12)").
KESTRUMPLATFORM_EXPORT PropertyTree readJsonFromBuffer(const std::string& text);
KESTRUMPLATFORM_EXPORT bool         readJsonFromBufferNoexcept(
            const std::string& text, PropertyTree& out, std::string* error = nullptr) noexcept;

// Compact or readable JSON text of a tree. Fails on a null root (compact form)
// and on NaN or infinite doubles; the throwing form then throws "Failed to write JSON".
KESTRUMPLATFORM_EXPORT std::string writeJsonToBuffer(const PropertyTree& tree, bool pretty);
KESTRUMPLATFORM_EXPORT bool        writeJsonToBufferNoexcept(std::string& out, const PropertyTree& tree, bool pretty) noexcept;

}
