#include "CompressionUtils.hpp"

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

// The output sized from a hint: right, too small, too large, or far beyond what the input can
// inflate to (cut, so nothing huge is allocated); the bytes are the same each time.
TEST(Compression, InflateSizeHint)
{
    const ByteArrayHolder data   = makeData(100000);
    const ByteArrayHolder packed = pack(data, Type::Zlib);
    for (const size_t hint : {size_t(0), size_t(1), size_t(100000), size_t(99999), size_t(100001), size_t(1) << 40}) {
        ByteArrayHolder out;
        uncompressDataBuffer(packed, out, {Type::Zlib, 5, false}, hint);
        EXPECT_EQ(out.ref(), data.ref()) << hint;
        EXPECT_LE(out.ref().capacity(), packed.size() * 1032 + 64) << hint;
    }
}

// Deflating the whole input at once gives the bytes of feeding zlib in 16 kB pieces (the
// former form), for both wrappers.
TEST(Compression, DeflateBytesMatchPiecewiseFeeding)
{
    const ByteArrayHolder data = makeData(300000);
    for (const Type type : {Type::Zlib, Type::Gzip}) {
        z_stream strm{};
        ASSERT_EQ(deflateInit2(&strm, 5, Z_DEFLATED, type == Type::Gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
        std::vector<uint8_t> expected;
        uint8_t              chunk[16384];
        size_t               offset = 0;
        int                  flush  = Z_NO_FLUSH;
        do {
            const size_t len = std::min(sizeof(chunk), data.size() - offset);
            strm.next_in     = const_cast<Bytef*>(data.data() + offset);
            strm.avail_in    = static_cast<uInt>(len);
            offset += len;
            flush = offset >= data.size() ? Z_FINISH : Z_NO_FLUSH;
            do {
                strm.next_out  = chunk;
                strm.avail_out = sizeof(chunk);
                deflate(&strm, flush);
                expected.insert(expected.end(), chunk, chunk + (sizeof(chunk) - strm.avail_out));
            } while (strm.avail_out == 0);
        } while (flush != Z_FINISH);
        deflateEnd(&strm);
        EXPECT_EQ(pack(data, type).ref(), expected);
    }
}

namespace {

std::vector<uint8_t> zlibPacked(const std::vector<uint8_t>& plain, int level, int strategy)
{
    z_stream strm{};
    EXPECT_EQ(deflateInit2(&strm, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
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

}

// The quick inflate takes what zlib makes at every level and strategy and gives zlib's bytes and
// member size; a member it refuses still reads through zlib.
TEST(Compression, QuickInflateMatchesZlib)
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

    for (const auto& plain : inputs) {
        for (int level : {0, 1, 5, 9}) {
            for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE, Z_FILTERED}) {
                SCOPED_TRACE(::testing::Message() << plain.size() << " bytes, level " << level << ", strategy " << strategy);
                std::vector<uint8_t> member = zlibPacked(plain, level, strategy);
                member.push_back(0xAB); // bytes after the member are not read
                std::vector<uint8_t> out(plain.size() + 1);
                size_t               produced = 0, consumed = 0;
                ASSERT_TRUE(
                    Detail::inflateZlibMember(member.data(), member.size(), out.data(), out.size(), &produced, &consumed));
                out.resize(produced);
                EXPECT_EQ(out, plain);
                EXPECT_EQ(consumed, member.size() - 1);
                EXPECT_EQ(consumed, compressedMemberSize(member.data(), member.size(), {Type::Zlib}));

                if (!plain.empty()) {
                    std::vector<uint8_t> small(plain.size() - 1);
                    EXPECT_FALSE(Detail::inflateZlibMember(
                        member.data(), member.size(), small.data(), small.size(), &produced, &consumed));
                    ByteArrayHolder input, read;
                    input.ref() = member;
                    uncompressDataBuffer(input, read, {Type::Zlib}, plain.size() - 1);
                    EXPECT_EQ(read.ref(), plain);
                }
            }
        }
    }
}

// Broken members: the quick inflate refuses each, and reading gives zlib's error.
TEST(Compression, QuickInflateRefusesBrokenMembers)
{
    const std::vector<uint8_t> plain  = makeData(5000).ref();
    const std::vector<uint8_t> member = zlibPacked(plain, 6, Z_DEFAULT_STRATEGY);
    struct Case {
        const char*                                name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"truncated", [](auto& m) { m.resize(m.size() - 5); }},
        {"no check value", [](auto& m) { m.resize(m.size() - 4); }},
        {"wrong check value", [](auto& m) { m.back() ^= 1; }},
        {"bad header check", [](auto& m) { m[1] ^= 1; }},
        {"preset dictionary", [](auto& m) { m[1] = 0xBB; }}, // 0x78BB: a valid header asking for one
        {"block type 3", [](auto& m) { m[2] |= 6; }},
        {"distance before the start", [](auto&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> broken = member;
        if (std::string(c.name) == "distance before the start") {
            // A fixed block: literal 'a', then length 3 at distance 2.
            broken = {0x78, 0x01, 0x4b, 0x04, 0x02, 0x00};
        } else {
            c.damage(broken);
        }
        std::vector<uint8_t> out(plain.size());
        size_t               produced = 0, consumed = 0;
        EXPECT_FALSE(Detail::inflateZlibMember(broken.data(), broken.size(), out.data(), out.size(), &produced, &consumed));
        ByteArrayHolder input, viaHint, viaZlib;
        input.ref()            = broken;
        const std::string hint = errorOf([&] { uncompressDataBuffer(input, viaHint, {Type::Zlib}, plain.size()); });
        const std::string none = errorOf([&] { uncompressDataBuffer(input, viaZlib, {Type::Zlib}); });
        EXPECT_EQ(hint, none);
        EXPECT_NE(hint, "<no error>");
    }
}
