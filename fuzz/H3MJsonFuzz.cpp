// Legacy h3m JSON document. A document that reads and writes as binary must read back from those
// bytes and write them again unchanged.

#include "Legacy/H3MMap.hpp"

#include "ByteOrderStream.hpp"
#include "JsonUtils.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Zarovia::H3MMap;

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

std::vector<uint8_t> write(const H3MMap& map)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    Kestrum::ByteOrderDataStream stream(buffer);
    map.writeBinary(stream);
    return std::vector<uint8_t>(holder.data(), holder.data() + buffer.writeOffset());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kestrum::PropertyTree tree;
    if (!Kestrum::readJsonFromBufferNoexcept(std::string(reinterpret_cast<const char*>(data), size), tree))
        return 0;
    H3MMap               map;
    std::vector<uint8_t> written;
    try {
        map.fromJson(tree);
        written = write(map);
    } catch (const std::exception&) {
        return 0;
    }

    Kestrum::ByteArrayHolder holder;
    holder.ref() = written;
    Kestrum::ByteOrderBuffer     buffer(holder, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    H3MMap                       again;
    try {
        again.readBinary(stream);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        check(false, "written map reads");
    }
    check(again.trailerIntact(), "written trailer");
    check(write(again) == written, "written map writes back");
    return 0;
}
