#pragma once

// The texts of real maps beside the repository (shared/texts/legacy-map-texts.jsonl): for each map,
// its texts beyond ASCII as raw bytes and the code page its author wrote in. Tests and benchmarks of
// the code-page choice read them.

#include "JsonUtils.hpp"
#include "Legacy/LegacyText.hpp"
#include "PropertyTree.hpp"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zarovia::Testing {

struct RealMapTexts {
    std::string              source;
    CodePage                 codePage;
    bool                     mixed = false;
    std::vector<std::string> texts;
};

inline std::string realMapTextsPath()
{
    return std::string(ZR_TEST_DATA_DIR) + "/../../../shared/texts/legacy-map-texts.jsonl";
}

inline std::string decodeBase64(const std::string& text)
{
    std::string out;
    uint32_t    bits = 0;
    int         have = 0;
    for (const char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else
            continue;
        bits = bits << 6 | static_cast<uint32_t>(value);
        have += 6;
        if (have >= 8) {
            have -= 8;
            out.push_back(static_cast<char>(bits >> have & 0xFF));
        }
    }
    return out;
}

// Throws where the file is missing or a line is not what the file's README says.
inline std::vector<RealMapTexts> loadRealMapTexts()
{
    std::ifstream file(realMapTextsPath(), std::ios::binary);
    if (!file)
        throw std::runtime_error("No texts of real maps at " + realMapTextsPath());
    std::vector<RealMapTexts> maps;
    std::string               line;
    while (std::getline(file, line)) {
        if (line.empty())
            continue;
        const Kestrum::PropertyTree tree = Kestrum::readJsonFromBuffer(line);
        RealMapTexts                map;
        map.source    = tree["source"].getScalar().toString();
        const auto cp = codePageFromName(tree["codePage"].getScalar().toString());
        if (!cp)
            throw std::runtime_error("Unknown code page in " + map.source);
        map.codePage = *cp;
        map.mixed    = tree["mixed"].getScalar().toBool();
        for (const Kestrum::PropertyTree& text : tree["texts"].getList())
            map.texts.push_back(decodeBase64(text.getScalar().toString()));
        maps.push_back(std::move(map));
    }
    return maps;
}

}
