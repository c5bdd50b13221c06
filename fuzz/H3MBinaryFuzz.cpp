// Legacy h3m map reader. A map that reads must write back, read again and write the same bytes,
// and its JSON document must give those bytes too.

#include "Legacy/H3MMap.hpp"

#include "ByteOrderStream.hpp"
#include "JsonUtils.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

using Zarovia::H3MMap;

namespace {

std::vector<uint8_t> write(const H3MMap& map)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    Kestrum::ByteOrderDataStream stream(buffer);
    map.writeBinary(stream);
    return std::vector<uint8_t>(holder.data(), holder.data() + buffer.writeOffset());
}

bool read(H3MMap& map, const std::vector<uint8_t>& bytes)
{
    Kestrum::ByteArrayHolder holder;
    holder.ref() = bytes;
    Kestrum::ByteOrderBuffer     buffer(holder, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    try {
        map.readBinary(stream);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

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

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    H3MMap                     map;
    if (!read(map, file))
        return 0;

    std::vector<uint8_t> written;
    try {
        written = write(map);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        check(false, "a map that reads writes");
    }
    if (map.trailerIntact())
        check(written.size() == file.size(), "written size");

    H3MMap again;
    check(read(again, written), "written map reads");
    check(again.trailerIntact(), "written trailer");
    check(write(again) == written, "written map writes back");

    if (!namedEnums(map))
        return 0;
    Kestrum::PropertyTree tree;
    map.toJson(tree);
    H3MMap fromJson;
    fromJson.fromJson(Kestrum::readJsonFromBuffer(Kestrum::writeJsonToBuffer(tree, false)));
    check(write(fromJson) == written, "JSON round trip");
    return 0;
}
