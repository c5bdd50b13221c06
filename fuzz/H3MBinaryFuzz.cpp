// Legacy h3m map reader. A map that reads must write back (a short trailer as short), read again
// and write the same bytes, and its JSON document (the tree's text and the text written without it
// are the same) must give those bytes too.

#include "Legacy/H3MMap.hpp"

#include "RecordStreamFuzz.hpp"
#include "JsonUtils.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Zarovia::H3MMap;

namespace {

// Enum values without a name are written as the empty name and read back as the miss value, so
// only maps whose enums all have names come back unchanged from the JSON document.
bool namedEnums(const H3MMap& map)
{
    auto named = [](int32_t value, int32_t last) { return (value >= 0 && value <= last) || value == 255; };
    for (const auto& player : map.m_players) {
        if (!named(static_cast<int32_t>(player.m_aiTactic), 3))
            return false;
    }
    return named(static_cast<int32_t>(map.m_victoryCondition.m_type), 12)
        && named(static_cast<int32_t>(map.m_lossCondition.m_type), 2);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    H3MMap                     map;
    if (!ZrFuzz::readRecord(map, file))
        return 0;

    const std::vector<uint8_t> written = ZrFuzz::writeReadRecord(map, "a map that reads writes");
    // A short trailer goes back as short (unless the last event's padding ran past the end too);
    // bytes after the trailer are left out.
    if (map.m_missingTrailerBytes < 124 || map.m_bytesAfterTrailer > 0)
        ZrFuzz::check(written.size() == file.size() - size_t(map.m_bytesAfterTrailer), "written size");

    H3MMap again;
    ZrFuzz::check(ZrFuzz::readRecord(again, written), "written map reads");
    ZrFuzz::check(again.m_missingTrailerBytes == map.m_missingTrailerBytes && again.m_bytesAfterTrailer == 0, "written trailer");
    ZrFuzz::check(ZrFuzz::writeRecord(again) == written, "written map writes back");

    if (!namedEnums(map))
        return 0;
    Kestrum::PropertyTree tree;
    map.toJson(tree);
    const std::string text = Kestrum::writeJsonToBuffer(tree, false);
    ZrFuzz::check(map.toJsonText() == text, "the text written without the tree is the tree's");
    H3MMap fromJson;
    fromJson.fromJson(Kestrum::readJsonFromBuffer(text));
    ZrFuzz::check(ZrFuzz::writeRecord(fromJson) == written, "JSON round trip");
    return 0;
}
