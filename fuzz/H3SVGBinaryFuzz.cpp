// Legacy saved-game header reader. A header that reads must write back, read again and write the
// same bytes, and its JSON document must give those bytes too.

#include "Legacy/H3SVGSaveGame.hpp"

#include "ByteOrderStream.hpp"
#include "JsonUtils.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

using Zarovia::H3SVGSaveGame;

namespace {

std::vector<uint8_t> write(const H3SVGSaveGame& save)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    Kestrum::ByteOrderDataStream stream(buffer);
    save.writeBinary(stream);
    return std::vector<uint8_t>(holder.data(), holder.data() + buffer.writeOffset());
}

bool read(H3SVGSaveGame& save, const std::vector<uint8_t>& bytes)
{
    Kestrum::ByteArrayHolder holder;
    holder.ref() = bytes;
    Kestrum::ByteOrderBuffer     buffer(holder, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    try {
        save.readBinary(stream);
    } catch (const std::exception&) {
        return false;
    }
    return true;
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
    H3SVGSaveGame              save;
    if (!read(save, file))
        return 0;

    std::vector<uint8_t> written;
    try {
        written = write(save);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        check(false, "a header that reads writes");
    }
    check(written.size() <= file.size(), "written size");

    H3SVGSaveGame again;
    check(read(again, written), "written header reads");
    check(again == save, "written header reads the same record");
    check(write(again) == written, "written header writes back");

    // JSON keeps the flag as a boolean, so only a 0 or 1 byte gives the same bytes back.
    if (save.m_anyPlayers > 1)
        return 0;
    Kestrum::PropertyTree tree;
    save.toJson(tree);
    H3SVGSaveGame fromJson;
    fromJson.fromJson(Kestrum::readJsonFromBuffer(Kestrum::writeJsonToBuffer(tree, false)));
    check(write(fromJson) == written, "JSON round trip");
    return 0;
}
