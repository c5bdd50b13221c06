// Legacy h3m map reader, faithful: a map that reads writes back the bytes it was read from, but at
// the offsets the reader notes as carrying nothing, compared as the converter's round trip
// compares them. Left out: bytes after the trailer (not kept, the round trip reports them) and a
// file that ends before its trailer begins (the skipped padding of its last event comes back).

#include "Legacy/H3MMap.hpp"

#include "RecordStreamFuzz.hpp"

#include <cstdio>
#include <vector>

using Zarovia::H3MMap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    H3MMap                     map;
    if (!ZrFuzz::readRecord(map, file) || map.m_bytesAfterTrailer > 0)
        return 0;

    const std::vector<uint8_t> written = ZrFuzz::writeReadRecord(map, "a map that reads writes");
    if (map.m_missingTrailerBytes == 124 && written.size() > file.size())
        return 0;

    const auto result = Zarovia::compareH3MBytes(file.data(), file.size(), written.data(), written.size(), map.m_ignoredOffsets);
    if (!result.conditionallyEqual()) {
        std::fprintf(stderr, "read %zu bytes, wrote %zu, %u differ outside the ignored offsets\n", file.size(), written.size(),
            result.m_differences);
        for (const uint64_t at : result.m_firstDifferences)
            std::fprintf(
                stderr, "  offset %llu: read 0x%02x, wrote 0x%02x\n", static_cast<unsigned long long>(at), file[at], written[at]);
        ZrFuzz::check(false, "a map writes back the bytes it was read from");
    }
    return 0;
}
