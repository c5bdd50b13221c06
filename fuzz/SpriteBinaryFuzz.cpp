// Legacy sprite readers. The first byte picks the kind (DEF, DEF32, PCX, MSK), the rest is the file.
// A DEF or DEF32 read straight into pixel rows fails as the plain read does, or gives the rows its
// frames uncompress to. A DEF or DEF32 that reads is written; what the writer makes must read
// again and write back unchanged.
// A PCX picture that reads is written in the 24-bit form: an opaque one always, and a 24-bit file as it was.

#include "LegacySprite.hpp"

#include "ByteOrderStream.hpp"
#include "FuzzSupport.hpp"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

using Zarovia::LegacySprite;

namespace {

// Picture readers make pixmaps, which need a GUI application. It lives to the end of the process
// and is never destroyed: its destructor must not run among the exit handlers.
void setUp()
{
    static int              argc   = 1;
    static char             name[] = "SpriteBinaryFuzz";
    static char*            argv[] = {name, nullptr};
    static QGuiApplication* app    = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QGuiApplication(argc, argv);
    ZrFuzz::silenceLogging();
}

std::string s_lastError;

bool read(LegacySprite& sprite, const std::vector<uint8_t>& bytes, bool rows = false)
{
    Kestrum::ByteArrayHolder holder;
    holder.ref() = bytes;
    Kestrum::ByteOrderBuffer     buffer(holder, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    try {
        if (sprite.m_format == LegacySprite::BinaryFormat::Invalid)
            sprite.readMsk(stream);
        else
            sprite.readBinary(stream, rows);
    } catch (const std::exception& e) {
        s_lastError = e.what();
        return false;
    }
    return true;
}

bool write(const LegacySprite& sprite, std::vector<uint8_t>& bytes)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    Kestrum::ByteOrderDataStream stream(buffer);
    try {
        sprite.writeBinary(stream);
    } catch (const std::exception& e) {
        s_lastError = e.what();
        return false;
    }
    bytes = holder.ref();
    return true;
}

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s (%s)\n", what, s_lastError.c_str());
        std::abort();
    }
}

uint32_t word(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

void checkRowsRead(const LegacySprite& sprite, bool plainRead, const std::vector<uint8_t>& file)
{
    const std::string error = s_lastError;
    LegacySprite      rows;
    rows.m_format = sprite.m_format;
    check(read(rows, file, true) == plainRead, "rows read as the plain read");
    if (!plainRead) {
        check(s_lastError == error, "rows read fails as the plain read");
        return;
    }
    check(rows.m_bitmaps.size() == sprite.m_bitmaps.size() && rows.m_groups == sprite.m_groups, "rows read frames");
    for (size_t k = 0; k < sprite.m_bitmaps.size(); ++k) {
        Zarovia::Bitmap uncompressed = sprite.m_bitmaps[k];
        uncompressed.uncompressRle();
        check(rows.m_bitmaps[k] == uncompressed, "rows read gives the uncompressed rows");
    }
}

void checkPicture(LegacySprite& sprite, const std::vector<uint8_t>& file)
{
    // Only the "P32F" form has alpha; the other forms read opaque.
    const bool p32 = word(file, 0) == 0x46323350 && word(file, 4) == 0;
    const bool rgb = !p32 && uint64_t(word(file, 4)) * word(file, 8) * 3 == word(file, 0) && file.size() == word(file, 0) + 12ull;
    sprite.setEmbeddedBitmapData(true, false);
    std::vector<uint8_t> first;
    const bool           written = write(sprite, first);
    check(written || p32, "opaque picture writes");
    if (!written)
        return;
    check(!rgb || first == file, "24-bit picture writes back unchanged");
    LegacySprite again;
    again.m_format = LegacySprite::BinaryFormat::PCX;
    check(read(again, first), "written picture reads");
    again.setEmbeddedBitmapData(true, false);
    std::vector<uint8_t> second;
    check(write(again, second) && first == second, "written picture writes back unchanged");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    setUp();
    static const LegacySprite::BinaryFormat kinds[] = {LegacySprite::BinaryFormat::DEF, LegacySprite::BinaryFormat::DEF32,
        LegacySprite::BinaryFormat::PCX, LegacySprite::BinaryFormat::Invalid};
    const LegacySprite::BinaryFormat        format  = kinds[data[0] % 4];
    const std::vector<uint8_t>              file(data + 1, data + size);

    LegacySprite sprite;
    sprite.m_format    = format;
    const bool isDef   = format == LegacySprite::BinaryFormat::DEF || format == LegacySprite::BinaryFormat::DEF32;
    const bool wasRead = read(sprite, file);
    if (isDef)
        checkRowsRead(sprite, wasRead, file);
    if (!wasRead)
        return 0;
    if (format == LegacySprite::BinaryFormat::PCX) {
        checkPicture(sprite, file);
        return 0;
    }
    if (!isDef)
        return 0;

    std::vector<uint8_t> first;
    check(write(sprite, first), "read sprite writes");
    LegacySprite again;
    again.m_format = format;
    check(read(again, first), "written sprite reads");
    std::vector<uint8_t> second;
    check(write(again, second), "read-back sprite writes");
    check(first == second, "written sprite writes back unchanged");
    return 0;
}
