#include "CompressionUtils.hpp"

#include "GzipMembers.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>

using namespace Kestrum;
using Type = CompressionInfo::Type;

namespace {

ByteArrayHolder makeData(size_t size)
{
    ByteArrayHolder h;
    h.ref().resize(size);
    uint32_t x = 12345;
    for (auto& b : h.ref()) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>((x >> 16) % 7); // compressible, not trivial
    }
    return h;
}

ByteArrayHolder pack(const ByteArrayHolder& in, Type t, int level = 5)
{
    ByteArrayHolder out;
    compressDataBuffer(in, out, {t, level, false});
    return out;
}

ByteArrayHolder unpack(const ByteArrayHolder& in, Type t, bool ignoreCheck = false)
{
    ByteArrayHolder out;
    uncompressDataBuffer(in, out, {t, 5, ignoreCheck});
    return out;
}

std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}

}

TEST(Compression, RoundTripSizes)
{
    for (Type t : {Type::Gzip, Type::Zlib}) {
        for (size_t size : {size_t(0), size_t(1), size_t(16384), size_t(3 * 16384), size_t(100000)}) {
            const auto data   = makeData(size);
            const auto packed = pack(data, t);
            EXPECT_FALSE(packed.ref().empty());
            EXPECT_EQ(unpack(packed, t).ref(), data.ref()) << size;
        }
    }
}

TEST(Compression, NoneSharesBuffer)
{
    ByteArrayHolder in = makeData(4);
    ByteArrayHolder out;
    compressDataBuffer(in, out, {Type::None, 5, false});
    in.ref()[0] = 77;
    EXPECT_EQ(out.ref()[0], 77);
    ByteArrayHolder out2;
    uncompressDataBuffer(in, out2, {Type::None, 5, false});
    EXPECT_EQ(out2.data(), in.data());
}

TEST(Compression, TrailingBytesIgnored)
{
    auto data   = makeData(1000);
    auto packed = pack(data, Type::Gzip);
    packed.ref().insert(packed.ref().end(), {'x', 'y', 'z'});
    EXPECT_EQ(unpack(packed, Type::Gzip).ref(), data.ref());
}

TEST(Compression, ChecksumTolerance)
{
    auto data = makeData(5000);
    // gzip: CRC-32 is the 8..5 last bytes; zlib: Adler-32 is the last 4.
    struct Case {
        Type   type;
        size_t fromEnd;
    };
    for (Case c : {Case{Type::Gzip, 8}, Case{Type::Zlib, 4}}) {
        auto packed = pack(data, c.type);
        packed.ref()[packed.ref().size() - c.fromEnd] ^= 0xff;
        const char* text = c.type == Type::Gzip ? "Gzip inflate failed:-3" : "Zlib inflate failed:-3";
        EXPECT_EQ(errorOf([&] { unpack(packed, c.type); }), text);
        EXPECT_EQ(unpack(packed, c.type, true).ref(), data.ref());
    }
    // A wrong length field is never tolerated.
    auto packed = pack(data, Type::Gzip);
    packed.ref().back() ^= 0x01;
    EXPECT_EQ(errorOf([&] { unpack(packed, Type::Gzip, true); }), "Gzip inflate failed:-3");
}

TEST(Compression, ErrorTexts)
{
    auto data = makeData(3000);
    auto gz   = pack(data, Type::Gzip);
    auto zl   = pack(data, Type::Zlib);
    auto cut  = gz;
    cut.ref().resize(cut.ref().size() / 2);

    struct Case {
        std::function<void()> call;
        std::string           text;
    };
    const Case cases[] = {
        {[&] { unpack(ByteArrayHolder(), Type::Gzip); }, "Gzip inflate failed:-3"},
        {[&] { unpack(ByteArrayHolder(), Type::Zlib); }, "Zlib inflate failed:-3"},
        {[&] { unpack(cut, Type::Gzip); }, "Gzip inflate failed:-3"},
        {[&] { unpack(gz, Type::Zlib); }, "Zlib inflate failed:-3"},
        {[&] { unpack(zl, Type::Gzip); }, "Gzip inflate failed:-3"},
        {[&] { pack(data, Type::Gzip, 10); }, "Gzip deflate failed:-2"},
        {[&] { pack(data, Type::Zlib, 10); }, "Zlib deflate failed:-2"},
        {[&] { pack(data, static_cast<Type>(7)); }, "Unsupported compression type:7"},
        {[&] { unpack(data, static_cast<Type>(7)); }, "Unsupported compression type:7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.call), c.text);
}

TEST(Compression, MemberSizeWalksConcatenatedMembers)
{
    auto            first  = pack(makeData(40000), Type::Gzip); // spans several input chunks
    auto            second = pack(makeData(10), Type::Gzip);
    ByteArrayHolder joined; // holders share their bytes: build a separate one
    joined.ref() = first.ref();
    joined.ref().insert(joined.ref().end(), second.ref().begin(), second.ref().end());

    const CompressionInfo gzip{Type::Gzip, 5, false};
    EXPECT_EQ(compressedMemberSize(joined.data(), joined.size(), gzip), first.size());
    EXPECT_EQ(compressedMemberSize(joined.data() + first.size(), second.size(), gzip), second.size());

    auto& badCheck = second;
    badCheck.ref()[badCheck.size() - 8] ^= 0xff;
    EXPECT_EQ(errorOf([&] { compressedMemberSize(badCheck.data(), badCheck.size(), gzip); }), "Gzip inflate failed:-3");
    EXPECT_EQ(errorOf([&] { compressedMemberSize(joined.data(), first.size() - 1, gzip); }), "Gzip inflate failed:-3");
    EXPECT_EQ(errorOf([&] {
        compressedMemberSize(joined.data(), joined.size(), {Type::None, 5, false});
    }),
        "Unsupported compression type:0");
}

// The output sized from a hint: right, too small, too large, far beyond the member but within what
// the input could inflate to (a gzip size field of the file's last member), or beyond that; the
// bytes are the same each time, and no large unused buffer is left.
TEST(Compression, InflateSizeHint)
{
    const ByteArrayHolder data   = makeData(100000);
    const ByteArrayHolder packed = pack(data, Type::Zlib);
    for (const size_t hint :
        {size_t(0), size_t(1), size_t(100000), size_t(99999), size_t(100001), size_t(5000000), size_t(1) << 40}) {
        ByteArrayHolder out;
        uncompressDataBuffer(packed, out, {Type::Zlib, 5, false}, hint);
        EXPECT_EQ(out.ref(), data.ref()) << hint;
        EXPECT_LE(out.ref().capacity(), 2 * data.size() + 16384) << hint;
    }
}

namespace {

// A zlib (window bits 15) or gzip (31) member made by zlib's own deflate.
std::vector<uint8_t> zlibPacked(const std::vector<uint8_t>& plain, Type type, int level, int strategy)
{
    z_stream strm{};
    EXPECT_EQ(deflateInit2(&strm, level, Z_DEFLATED, type == Type::Gzip ? 31 : 15, 8, strategy), Z_OK);
    std::vector<uint8_t> out(deflateBound(&strm, uLong(plain.size())) + 16);
    strm.next_in   = const_cast<Bytef*>(plain.data());
    strm.avail_in  = uInt(plain.size());
    strm.next_out  = out.data();
    strm.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&strm, Z_FINISH), Z_STREAM_END);
    out.resize(strm.total_out);
    deflateEnd(&strm);
    return out;
}

// zlib's own inflate of a whole member, as the legacy readers read one.
std::vector<uint8_t> zlibInflated(const std::vector<uint8_t>& member, Type type, size_t size)
{
    z_stream strm{};
    EXPECT_EQ(inflateInit2(&strm, type == Type::Gzip ? 31 : 15), Z_OK);
    std::vector<uint8_t> out(size + 1);
    strm.next_in   = const_cast<Bytef*>(member.data());
    strm.avail_in  = uInt(member.size());
    strm.next_out  = out.data();
    strm.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&strm, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(strm.total_in, member.size());
    out.resize(strm.total_out);
    inflateEnd(&strm);
    return out;
}

std::vector<std::vector<uint8_t>> sampleInputs()
{
    std::vector<std::vector<uint8_t>> inputs;
    inputs.push_back({});
    inputs.push_back(makeData(1).ref());
    inputs.push_back(makeData(70000).ref());
    std::vector<uint8_t> letters(40000), runs(50000), noise(30000);
    uint32_t             x = 7;
    for (auto& b : letters)
        b = uint8_t('a' + ((x = x * 1103515245u + 12345u) >> 16) % 16);
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i] = uint8_t((i / 300) % 3);
    for (auto& b : noise)
        b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    inputs.push_back(letters);
    inputs.push_back(runs);
    inputs.push_back(noise);
    return inputs;
}

}

// What we pack reads in zlib itself at every level, for both wrappers; a gzip member starts with
// the signature the map converter looks for (no header flags).
TEST(Compression, PackedMembersReadInZlib)
{
    for (const auto& plain : sampleInputs()) {
        for (const Type type : {Type::Zlib, Type::Gzip}) {
            for (const int level : {-1, 0, 1, 5, 9}) {
                SCOPED_TRACE(::testing::Message() << plain.size() << " bytes, type " << int(type) << ", level " << level);
                ByteArrayHolder in, out;
                in.ref() = plain;
                compressDataBuffer(in, out, {type, level, false});
                EXPECT_EQ(zlibInflated(out.ref(), type, plain.size()), plain);
                if (type == Type::Gzip)
                    EXPECT_EQ(std::vector<uint8_t>(out.ref().begin(), out.ref().begin() + 4),
                        (std::vector<uint8_t>{0x1F, 0x8B, 0x08, 0x00}));
            }
        }
    }
}

// Members whose headers carry the optional fields other tools write (a file name above all) are
// gzip members: recognised, their header sized, and read with and without the size known, as zlib
// reads them. Reserved flag bits or another method are no member; a header cut inside a field has
// no size.
TEST(Compression, GzipMembersWithHeaderFields)
{
    using namespace Zarovia::Testing;
    const std::string plain(3000, 'h');
    const std::string name = "Untitled.h3m";
    const struct Case {
        uint8_t flags;
        size_t  header;
    } cases[] = {
        {0, 10},
        {GzipName, 10 + name.size() + 1},
        {GzipText | GzipComment, 10 + 15},
        {GzipExtra, 10 + 6},
        {GzipHeaderCrc, 12},
        {GzipText | GzipHeaderCrc | GzipExtra | GzipName | GzipComment, 10 + 6 + name.size() + 1 + 15 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flags));
        const std::string member = gzipMember(plain, c.flags, name);
        const auto*       data   = reinterpret_cast<const uint8_t*>(member.data());
        EXPECT_TRUE(isGzipMemberStart(data, member.size()));
        EXPECT_EQ(gzipHeaderSize(data, member.size()), c.header);
        EXPECT_EQ(gzipHeaderSize(data, c.header - 1), 0u);
        ByteArrayHolder input;
        input.ref().assign(member.begin(), member.end());
        EXPECT_EQ(compressedMemberSize(data, member.size(), {Type::Gzip}), member.size());
        for (const size_t hint : {size_t(0), plain.size()}) {
            ByteArrayHolder read;
            EXPECT_EQ(uncompressDataBuffer(input, read, {Type::Gzip}, hint), member.size());
            EXPECT_EQ(std::string(read.ref().begin(), read.ref().end()), plain);
        }
        EXPECT_EQ(zlibInflated(input.ref(), Type::Gzip, plain.size()), std::vector<uint8_t>(plain.begin(), plain.end()));
    }
    // Reserved bit 5, reserved bit 7 beside the name flag, method 7, another identification byte.
    for (const char* head : {"\x1F\x8B\x08\x20", "\x1F\x8B\x08\x88", "\x1F\x8B\x07\x00", "\x1F\x8C\x08\x00"}) {
        std::string member = gzipMember(plain, 0);
        member.replace(0, 4, head, 4);
        const auto* data = reinterpret_cast<const uint8_t*>(member.data());
        EXPECT_FALSE(isGzipMemberStart(data, member.size()));
        EXPECT_EQ(gzipHeaderSize(data, member.size()), 0u);
    }
    const std::string member = gzipMember(plain, GzipName);
    EXPECT_FALSE(isGzipMemberStart(reinterpret_cast<const uint8_t*>(member.data()), 3));
}

// With the inflated size known, members zlib makes at every level and strategy read to zlib's bytes
// and member size, whether the hint is right, short by one (zlib reads it) or beyond the member.
TEST(Compression, KnownSizeMatchesZlib)
{
    for (const auto& plain : sampleInputs()) {
        for (const Type type : {Type::Zlib, Type::Gzip}) {
            for (int level : {0, 1, 5, 9}) {
                for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE, Z_FILTERED}) {
                    SCOPED_TRACE(::testing::Message()
                        << plain.size() << " bytes, type " << int(type) << ", level " << level << ", strategy " << strategy);
                    ByteArrayHolder input;
                    input.ref()             = zlibPacked(plain, type, level, strategy);
                    const size_t memberSize = input.size();
                    input.ref().push_back(0xAB); // bytes after the member are not read
                    EXPECT_EQ(compressedMemberSize(input.data(), input.size(), {type}), memberSize);
                    for (const size_t hint : {plain.size(), plain.size() - 1, plain.size() + 1000}) {
                        ByteArrayHolder read;
                        EXPECT_EQ(uncompressDataBuffer(input, read, {type}, hint), memberSize) << hint;
                        EXPECT_EQ(read.ref(), plain) << hint;
                    }
                    // The one-pass reader reads it alone, given room for it; short of room it leaves it to zlib.
                    for (const size_t room : {plain.size(), plain.size() + 1000, plain.size() - 1}) {
                        if (room > plain.size() + 1000)
                            continue;
                        std::vector<uint8_t> out{7};
                        size_t               used = 0;
                        const bool           read = inflateOnePass(input.data(), input.size(), out, {type}, room, &used);
                        EXPECT_EQ(read, room >= plain.size()) << room;
                        if (read) {
                            EXPECT_EQ(used, memberSize);
                            EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end()), plain);
                        } else {
                            EXPECT_EQ(out, std::vector<uint8_t>{7});
                        }
                    }
                }
            }
        }
    }
}

// Broken members, with and without the size known: zlib's error each time. A gzip header check
// value is checked, and a tolerated wrong check value reads with the size known too.
TEST(Compression, KnownSizeBrokenMembersGiveZlibErrors)
{
    const std::vector<uint8_t> plain = makeData(5000).ref();
    struct Case {
        const char*                                name;
        Type                                       type;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"truncated", Type::Zlib, [](auto& m) { m.resize(m.size() - 5); }},
        {"no check value", Type::Zlib, [](auto& m) { m.resize(m.size() - 4); }},
        {"wrong check value", Type::Zlib, [](auto& m) { m.back() ^= 1; }},
        {"bad header check", Type::Zlib, [](auto& m) { m[1] ^= 1; }},
        {"preset dictionary", Type::Zlib, [](auto& m) { m[1] = 0xBB; }}, // 0x78BB: a valid header asking for one
        {"block type 3", Type::Zlib, [](auto& m) { m[2] |= 6; }},
        // A fixed block: literal 'a', then length 3 at distance 2.
        {"distance before the start", Type::Zlib,
            [](auto& m) {
                m = {0x78, 0x01, 0x4b, 0x04, 0x02, 0x00};
            }},
        {"gzip truncated", Type::Gzip, [](auto& m) { m.resize(m.size() - 9); }},
        {"gzip wrong length", Type::Gzip, [](auto& m) { m.back() ^= 1; }},
        {"gzip reserved flag", Type::Gzip, [](auto& m) { m[3] = 0x20; }},
        // A header check value (flag 2) that does not match the header: libdeflate skips it.
        {"gzip header check value", Type::Gzip,
            [](auto& m) {
                m[3] = 0x02;
                m.insert(m.begin() + 10, {0x12, 0x34});
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteArrayHolder input, viaHint, viaZlib;
        input.ref() = zlibPacked(plain, c.type, 6, Z_DEFAULT_STRATEGY);
        c.damage(input.ref());
        const std::string hint = errorOf([&] { uncompressDataBuffer(input, viaHint, {c.type}, plain.size()); });
        const std::string none = errorOf([&] { uncompressDataBuffer(input, viaZlib, {c.type}); });
        EXPECT_EQ(hint, none);
        EXPECT_EQ(hint, c.type == Type::Gzip ? "Gzip inflate failed:-3" : "Zlib inflate failed:-3");
    }
    for (const Type type : {Type::Zlib, Type::Gzip}) {
        ByteArrayHolder input, read;
        input.ref() = zlibPacked(plain, type, 6, Z_DEFAULT_STRATEGY);
        input.ref()[input.size() - (type == Type::Gzip ? 8 : 1)] ^= 1;
        uncompressDataBuffer(input, read, {type, 5, true}, plain.size());
        EXPECT_EQ(read.ref(), plain);
    }
}

// Deflate streams that zlib refuses and a laxer inflater (libdeflate) decodes, found by the fuzz
// target, wrapped with the check value and size of what that inflater makes of them: with the size
// known they fail as zlib has them.
TEST(Compression, KnownSizeReservedCodesGiveZlibErrors)
{
    struct Case {
        const char*          name;
        std::vector<uint8_t> stream;
        uint32_t             size, adler, crc;
    };
    const Case cases[] = {
        {"repeat past the last length",
            {0x8d, 0xc1, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0xfc, 0x1f, 0xed, 0x42, 0xfb, 0xff}, 0, 0x00000001,
            0x00000000},
        {"more than 286 lengths", {0xfd, 0xc1, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0xfc, 0x1f, 0xed, 0x42, 0xfb, 0xff}, 0,
            0x00000001, 0x00000000},
        {"distance outside its code",
            {0x8d, 0xc0, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0xfc, 0x1f, 0xed, 0x42, 0x15, 0x32, 0x77}, 119, 0x1c5b0078,
            0x93dc9736},
        {"length code 286", {0x4b, 0x4d, 0xb1, 0x52, 0x48, 0x55, 0xc8, 0xa5, 0x1b, 0xd5, 0x35, 0xaa, 0x6d, 0x5c, 0x00, 0x00}, 629,
            0x9305b90d, 0xf001e101},
    };
    const auto le32 = [](std::vector<uint8_t>& m, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m.push_back(uint8_t(v >> (8 * i)));
    };
    for (const Case& c : cases) {
        for (const Type type : {Type::Zlib, Type::Gzip}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", type " << int(type));
            ByteArrayHolder input, viaHint, viaZlib;
            auto&           m = input.ref();
            if (type == Type::Zlib) {
                m = {0x78, 0x01};
                m.insert(m.end(), c.stream.begin(), c.stream.end());
                for (int i = 3; i >= 0; --i)
                    m.push_back(uint8_t(c.adler >> (8 * i)));
            } else {
                m = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
                m.insert(m.end(), c.stream.begin(), c.stream.end());
                le32(m, c.crc);
                le32(m, c.size);
            }
            const std::string hint = errorOf([&] { uncompressDataBuffer(input, viaHint, {type}, c.size ? c.size : 1); });
            EXPECT_EQ(hint, errorOf([&] { uncompressDataBuffer(input, viaZlib, {type}); }));
            EXPECT_EQ(hint, type == Type::Gzip ? "Gzip inflate failed:-3" : "Zlib inflate failed:-3");
        }
    }
}
