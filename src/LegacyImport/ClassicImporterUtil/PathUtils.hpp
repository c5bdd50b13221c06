#pragma once

#include "FileIOUtils.hpp"
#include "ZRClassicImporterUtilExport.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace Zarovia {

// The path as UTF-8 text; empty for an empty path.
using Kestrum::pathToUtf8;
// pathToUtf8 with every byte lower-cased.
ZRCLASSICIMPORTERUTIL_EXPORT std::string pathToLowerUtf8(const std::filesystem::path& path);

// The strings with the separator between each two; empty for an empty list.
ZRCLASSICIMPORTERUTIL_EXPORT std::string joinStrings(const std::vector<std::string>& parts, const std::string& separator);
// The parts between the separator's occurrences; the text after the last one is always the last
// part, even when empty.
ZRCLASSICIMPORTERUTIL_EXPORT std::vector<std::string> splitByString(const std::string& text, const std::string& separator);

// Every byte lower-cased by the C library.
ZRCLASSICIMPORTERUTIL_EXPORT std::string toLowerBytes(std::string text);

}
