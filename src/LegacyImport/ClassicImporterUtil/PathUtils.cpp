/*
 * Small text helpers for paths and lists. Splitting a text and joining the parts with the same
 * separator gives the text back.
 */
#include "PathUtils.hpp"

#include <cctype>

namespace Zarovia {

std::string pathToLowerUtf8(const std::filesystem::path& path)
{
    return toLowerBytes(pathToUtf8(path));
}

std::string joinStrings(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string result;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            result += separator;
        result += parts[i];
    }
    return result;
}

std::vector<std::string> splitByString(const std::string& text, const std::string& separator)
{
    std::vector<std::string> result;
    // An empty separator would match without moving start on, and the loop would never end.
    if (separator.empty())
        return {text};
    size_t start = 0;
    for (size_t pos = text.find(separator); pos != std::string::npos; pos = text.find(separator, start)) {
        result.push_back(text.substr(start, pos - start));
        start = pos + separator.size();
    }
    // "a,b," split at "," gives "a", "b" and "".
    result.push_back(text.substr(start));
    return result;
}

std::string toLowerBytes(std::string text)
{
    // tolower is undefined for negative values, hence the unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}
