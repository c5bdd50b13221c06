// Legacy archive reader. The first byte picks the kind (LOD, HDAT, SND, VID), the rest is the file.
// An archive that reads must write back to the same size with the same bytes after its table, and
// what the writer makes from it must read again and write back unchanged.

#include "Archive.hpp"

#include "ByteOrderStream.hpp"

#include <cstdlib>
#include <cstring>
#include <sstream>

using Zarovia::Archive;

namespace {

std::vector<uint8_t> write(const Archive& archive)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    Kestrum::ByteOrderDataStream stream(buffer);
    archive.writeBinary(stream);
    return std::vector<uint8_t>(holder.data(), holder.data() + buffer.writeOffset());
}

bool read(Archive& archive, const std::vector<uint8_t>& bytes, Archive::BinaryFormat format)
{
    Kestrum::ByteArrayHolder holder;
    holder.ref() = bytes;
    Kestrum::ByteOrderBuffer     buffer(holder, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    archive.m_format = format;
    try {
        archive.readBinary(stream);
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
    if (size < 1)
        return 0;
    static const Archive::BinaryFormat kinds[] = {
        Archive::BinaryFormat::LOD, Archive::BinaryFormat::HDAT, Archive::BinaryFormat::SND, Archive::BinaryFormat::VID};
    const Archive::BinaryFormat format = kinds[data[0] % 4];
    const std::vector<uint8_t>  file(data + 1, data + size);

    std::ostringstream log;
    Archive            archive(&log);
    if (!read(archive, file, format))
        return 0;

    const std::vector<uint8_t> written = write(archive);
    if (format != Archive::BinaryFormat::HDAT) {
        const size_t tableEnd = (format == Archive::BinaryFormat::LOD ? 92 : 4)
            + archive.m_binaryRecords.size()
                * (format == Archive::BinaryFormat::LOD        ? 32
                        : format == Archive::BinaryFormat::SND ? 48
                                                               : 44);
        check(written.size() == file.size(), "written size");
        check(std::memcmp(written.data() + tableEnd, file.data() + tableEnd, file.size() - tableEnd) == 0, "data bytes");
    }

    // Through the non-binary form without inflating: the same bytes again.
    archive.convertFromBinary(false);
    archive.convertToBinary();
    check(write(archive) == written, "keep-compressed round trip");

    // Inflated and deflated anew: the result reads and writes back unchanged.
    Archive inflated(&log);
    read(inflated, file, format);
    try {
        inflated.convertFromBinary(true);
    } catch (const std::exception&) {
        return 0; // a broken zlib stream
    }
    inflated.convertToBinary();
    const std::vector<uint8_t> rebuilt = write(inflated);
    Archive                    again(&log);
    check(read(again, rebuilt, format), "rebuilt archive reads");
    check(write(again) == rebuilt, "rebuilt archive writes back");
    return 0;
}
