// Legacy h3m JSON document. A document whose strings are all UTF-8 keeps its texts on its first read.
// A document that reads and writes as binary must read back from those bytes and write them again
// unchanged but at the offsets the reader notes as carrying nothing, and those bytes once read
// write back unchanged.

#include "Legacy/H3MMap.hpp"

#include "DocumentTexts.hpp"
#include "RecordStreamFuzz.hpp"
#include "JsonUtils.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Zarovia::H3MMap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (ZrFuzz::silenceLogging(), true);
    (void)silenced;

    Kestrum::PropertyTree tree;
    if (!Kestrum::readJsonFromBufferNoexcept(std::string(reinterpret_cast<const char*>(data), size), tree))
        return 0;
    H3MMap               map;
    std::vector<uint8_t> written;
    try {
        map.fromJson(tree);
    } catch (const std::exception&) {
        return 0;
    }
    const ZrFuzz::GivenTexts given(tree);
    for (const Zarovia::LegacyText* text : map.texts())
        given.checkKept(*text);
    try {
        written = ZrFuzz::writeRecord(map);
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
        ZrFuzz::check(false, "written map reads");
    }
    ZrFuzz::check(again.m_missingTrailerBytes == map.m_missingTrailerBytes && again.m_bytesAfterTrailer == 0, "written trailer");
    // The bytes the reader notes as carrying nothing (an unplayable player's) come back as it reads
    // them; what it made of them writes back unchanged.
    const std::vector<uint8_t> rewritten = ZrFuzz::writeRecord(again);
    ZrFuzz::check(
        Zarovia::compareH3MBytes(written.data(), written.size(), rewritten.data(), rewritten.size(), again.m_ignoredOffsets)
            .conditionallyEqual(),
        "written map writes back");
    H3MMap third;
    ZrFuzz::check(ZrFuzz::readRecord(third, rewritten) && ZrFuzz::writeRecord(third) == rewritten, "written map writes back");
    return 0;
}
