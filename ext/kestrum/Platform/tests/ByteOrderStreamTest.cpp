/*
 * Checks binary serialization over a byte buffer: scalar byte order, size prefixes, strings, bit
 * vectors, raw blocks and the exact error texts when the data runs out. The buffer holds the bytes
 * with separate read and write offsets; a stream built over it moves those offsets and applies its
 * own masks and size width. A typical test writes through a Writer, compares the raw bytes, then
 * hands them to a Reader and checks the values and the final read offset. The settings belong to
 * one stream and are not part of the bytes, so the reading stream must be given the same ones as
 * the writing stream.
 */
#include "ByteOrderStream.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace Kestrum;
using testing::StrEq;
using testing::ThrowsMessage;

namespace {

using Bytes = std::vector<uint8_t>;

// The vector is copied into a new holder, so a test's own Bytes keep their values whatever is
// later written to the buffer.
ByteArrayHolder holderOf(const Bytes& bytes)
{
    ByteArrayHolder h;
    h.ref() = bytes;
    return h;
}

// A reader over fixed bytes.
struct Reader {
    explicit Reader(const Bytes& bytes, bool resizeable = true)
        : buffer(holderOf(bytes), resizeable)
        , stream(buffer)
    { }
    // Must stay declared before stream: members are constructed in declaration order, and stream
    // is constructed from buffer. Writer needs the same order.
    ByteOrderBuffer     buffer;
    ByteOrderDataStream stream;
};

// A writer over an empty growing vector.
struct Writer {
    Writer()
        : buffer(ByteArrayHolder{}, true)
        , stream(buffer)
    { }
    // A reference, not a copy, so each call shows everything written so far.
    const Bytes& bytes() const { return buffer.holder().ref(); }

    ByteOrderBuffer     buffer;
    ByteOrderDataStream stream;
};

}

TEST(ByteOrderBuffer, ReadsUpToTheEndAndFailsPastIt)
{
    Reader r(Bytes(12, 0xAB));
    // Offset 8 of 12 leaves exactly the four bytes asked for; 8 + 4 = 12 is still within range.
    r.buffer.setReadOffset(8);
    EXPECT_EQ(r.stream.readUInt32(), 0xABABABABu);
    EXPECT_EQ(r.buffer.readOffset(), 12);
    EXPECT_NE(r.buffer.takeRead(0), nullptr); // zero bytes at the end are fine
    // Standing at the end is not yet EOF; the flag turns true below, after a read has failed.
    EXPECT_FALSE(r.buffer.eofRead());

    // 10 + 4 = 14 is beyond 12. The failed read consumes nothing, so the offset stays at 10
    // although two bytes were left.
    r.buffer.setReadOffset(10);
    EXPECT_THAT([&] { r.stream.readUInt32(); },
        ThrowsMessage<std::runtime_error>(
            StrEq("EOF read buffer reached on offset: 10, requested 4 more bytes, which is beyond size=12")));
    EXPECT_TRUE(r.buffer.eofRead());
    EXPECT_EQ(r.buffer.readOffset(), 10);
}

TEST(ByteOrderBuffer, OutOfRangeOffsetsNeverReadOutside)
{
    // A skip past the end, a negative seek and a length that would wrap the offset all fail.
    Reader r(Bytes(4, 1));
    // markRead moves the offset without a range check, here to 6 in a buffer of 4. The next
    // takeRead reports it, even for zero bytes.
    r.buffer.markRead(6);
    EXPECT_THAT([&] { r.buffer.takeRead(0); },
        ThrowsMessage<std::runtime_error>(
            StrEq("EOF read buffer reached on offset: 6, requested 0 more bytes, which is beyond size=4")));
    // A negative offset is accepted by the setter and caught by the read; the message prints it
    // signed.
    r.buffer.setReadOffset(-2);
    EXPECT_THAT([&] { r.stream.readUInt8(); },
        ThrowsMessage<std::runtime_error>(
            StrEq("EOF read buffer reached on offset: -2, requested 1 more bytes, which is beyond size=4")));
    r.buffer.setReadOffset(2);
    // From offset 2 this length wraps the unsigned sum to 1, which looks like a valid end. A check
    // on the plain sum would let it pass.
    EXPECT_THROW(r.buffer.takeRead(std::numeric_limits<uint64_t>::max()), std::runtime_error);
    // One byte is enough because readBlock must throw before it copies. Its length wraps the sum
    // to exactly 0.
    uint8_t block[1];
    EXPECT_THROW(r.stream.readBlock(block, std::numeric_limits<uint64_t>::max() - 1), std::runtime_error);
}

TEST(ByteOrderBuffer, Writes)
{
    Reader fixed(Bytes(12, 0), false);
    // A fixed buffer cannot grow, so 10 + 4 = 14 fails. The text names the end the write would
    // have reached, not the current offset, and no part of the value is stored.
    fixed.buffer.setWriteOffset(10);
    EXPECT_THAT(
        [&] { fixed.stream << uint32_t(1); }, ThrowsMessage<std::runtime_error>(StrEq("EOF write buffer reached on offset: 14")));
    EXPECT_EQ(fixed.buffer.holder().ref(), Bytes(12, 0));
    fixed.buffer.setWriteOffset(8);
    fixed.stream << uint32_t(0x01020304);
    EXPECT_EQ(fixed.buffer.writeOffset(), 12);
    // With the default masks the low byte goes first, so 0x04 lands at offset 8.
    EXPECT_EQ(fixed.buffer.holder().ref()[8], 0x04);

    // Growth is exact, bytes skipped over are zero, and the read side is untouched.
    Writer w;
    // Moving the offset past the end of an empty vector does not fail. The two-byte write then
    // grows it to 3 + 2 = 5 bytes.
    w.buffer.setWriteOffset(3);
    w.stream << uint16_t(0xBEEF);
    EXPECT_EQ(w.bytes(), (Bytes{0, 0, 0, 0xEF, 0xBE}));
    EXPECT_EQ(w.buffer.size(), 5);
    EXPECT_EQ(w.buffer.readOffset(), 0);
}

TEST(ByteOrderBuffer, ResizeKeepsSizeWithTheVector)
{
    Reader r(Bytes(8, 7), false);
    // A direct resize works even on a buffer built as not resizeable; resizeIfGrowable below
    // refuses and returns false.
    r.buffer.resize(2);
    EXPECT_EQ(r.buffer.size(), 2);
    r.buffer.setReadOffset(1);
    // 1 + 2 = 3 is beyond the new size 2. Checking against the former size 8 would read past the
    // shrunken vector.
    EXPECT_THROW(r.stream.readUInt16(), std::runtime_error);

    EXPECT_FALSE(r.buffer.resizeIfGrowable(4));
    EXPECT_EQ(r.buffer.size(), 2);

    Reader g(Bytes(8, 7));
    g.buffer.setReadOffset(6);
    g.buffer.setWriteOffset(3);
    // After shrinking to 4, read offset 6 would be outside and becomes 0, while write offset 3 is
    // still inside and is kept.
    EXPECT_TRUE(g.buffer.resizeIfGrowable(4));
    EXPECT_EQ(g.buffer.size(), 4);
    EXPECT_EQ(g.buffer.readOffset(), 0);
    EXPECT_EQ(g.buffer.writeOffset(), 3);
}

TEST(ByteOrderDataStream, ScalarByteOrder)
{
    struct Case {
        // In the expected rows, byte i of a value, counted from the lowest, sits at position i ^
        // mask. Mask 0 is little-endian and size - 1 is big-endian. Mask 2 on 0x12345678 swaps the
        // 16-bit halves, giving 34 12 78 56.
        uint8_t mask2, mask4, mask8;
        Bytes   expected;
    };
    const Case cases[] = {
        {0, 0, 0, {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 8, 7, 6, 5, 4, 3, 2, 1}},
        {1, 3, 7, {0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 1, 2, 3, 4, 5, 6, 7, 8}},
        {0, 2, 4, {0x34, 0x12, 0x34, 0x12, 0x78, 0x56, 4, 3, 2, 1, 8, 7, 6, 5}},
    };
    for (const auto& c : cases) {
        Writer w;
        w.stream.setMasks(c.mask2, c.mask4, c.mask8);
        w.stream << uint16_t(0x1234) << uint32_t(0x12345678) << uint64_t(0x0102030405060708ull);
        // mask4 differs in each case and so labels a failure; the cast makes it print as a number,
        // not as a character.
        EXPECT_EQ(w.bytes(), c.expected) << int(c.mask4);

        Reader r(c.expected);
        r.stream.setMasks(c.mask2, c.mask4, c.mask8);
        uint16_t a = 0;
        uint32_t b = 0;
        uint64_t d = 0;
        r.stream >> a >> b >> d;
        EXPECT_EQ(a, 0x1234);
        EXPECT_EQ(b, 0x12345678u);
        EXPECT_EQ(d, 0x0102030405060708ull);
    }
}

TEST(ByteOrderDataStream, SignedAndSingleByteValues)
{
    Writer w;
    w.stream << int8_t(-2) << int16_t(-3) << int32_t(-4) << int64_t(-5) << true << 'z';
    Reader  r(w.bytes());
    int8_t  a = 0;
    int16_t b = 0;
    int32_t c = 0;
    int64_t d = 0;
    bool    e = false;
    char    f = 0;
    r.stream >> a >> b >> c >> d >> e >> f;
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, -3);
    EXPECT_EQ(c, -4);
    EXPECT_EQ(d, -5);
    EXPECT_TRUE(e);
    EXPECT_EQ(f, 'z');
    // 1 + 2 + 4 + 8 + 1 + 1 = 17: bool and char take one byte each.
    EXPECT_EQ(r.buffer.readOffset(), 17);

    // A stored 2 must read as true, so the reader cannot compare the byte with 1.
    Reader flag(Bytes{2, 0});
    bool   x = false, y = true;
    flag.stream >> x >> y;
    EXPECT_TRUE(x);
    EXPECT_FALSE(y);
}

TEST(ByteOrderDataStream, SizePrefixWidths)
{
    struct Case {
        uint8_t  width;
        uint64_t maxValue; // largest size the width holds
        Bytes    maxBytes;
    };
    const Case cases[] = {
        {1, 255, {0xFF}},
        {2, 65535, {0xFF, 0xFF}},
        {4, 4294967295ull, {0xFF, 0xFF, 0xFF, 0xFF}},
        {8, std::numeric_limits<uint64_t>::max(), Bytes(8, 0xFF)},
    };
    for (const auto& c : cases) {
        Writer w;
        w.stream.setSizeWidth(c.width);
        w.stream.writeSize(c.maxValue);
        EXPECT_EQ(w.bytes(), c.maxBytes) << int(c.width);
        // Width 8 is left out because maxValue + 1 would wrap to 0, a size that fits.
        if (c.width != 8) {
            EXPECT_THAT([&] { w.stream.writeSize(c.maxValue + 1); },
                ThrowsMessage<std::runtime_error>(StrEq("Container is too large:" + std::to_string(c.maxValue + 1))));
            // The refused size added nothing: with width 1, writing 256 throws and the one byte
            // from before remains.
            EXPECT_EQ(w.bytes().size(), c.width);
        }

        Reader r(c.maxBytes);
        r.stream.setSizeWidth(c.width);
        // The unchecked form is needed here, since no data follows the prefix and readSize would
        // refuse the value.
        EXPECT_EQ(r.stream.readSizeUnchecked(), c.maxValue);

        // Size 3 followed by exactly three bytes passes the check; four bytes would not fit.
        Writer ok;
        ok.stream.setSizeWidth(c.width);
        ok.stream.writeSize(3);
        ok.stream << uint8_t(1) << uint8_t(2) << uint8_t(3);
        Reader fits(ok.bytes());
        fits.stream.setSizeWidth(c.width);
        EXPECT_EQ(fits.stream.readSize(), 3u);

        // Dropping the last byte leaves a prefix of 3 with two bytes behind it.
        Bytes short_ = ok.bytes();
        short_.pop_back();
        Reader tooBig(short_);
        tooBig.stream.setSizeWidth(c.width);
        EXPECT_THAT([&] { tooBig.stream.readSize(); },
            ThrowsMessage<std::runtime_error>(StrEq("Got size that exceedes remaining buffer!")));
        // A failed check does not rewind, so a caller that wants to try again must set the read
        // offset back itself.
        EXPECT_EQ(tooBig.buffer.readOffset(), c.width); // the prefix is consumed
    }
}

TEST(ByteOrderDataStream, InvalidSizeWidth)
{
    Writer w;
    // The setter takes any width without complaint; the error comes at first use, before a byte is
    // written or consumed.
    w.stream.setSizeWidth(3);
    EXPECT_THAT([&] { w.stream.writeSize(1); }, ThrowsMessage<std::runtime_error>(StrEq("Invalid sizeof size is set:3")));
    EXPECT_TRUE(w.bytes().empty());

    // Eight bytes are plenty for a prefix, so the failure comes from the width and not from
    // missing data.
    Reader r(Bytes(8, 0));
    r.stream.setSizeWidth(3);
    EXPECT_THAT([&] { r.stream.readSize(); }, ThrowsMessage<std::runtime_error>(StrEq("Invalid sizeof size is set:3")));
    EXPECT_THAT([&] { r.stream.readSizeUnchecked(); }, ThrowsMessage<std::runtime_error>(StrEq("Invalid sizeof size is set:3")));
    EXPECT_EQ(r.buffer.readOffset(), 0);
}

TEST(ByteOrderDataStream, SizeCheckedByElementSize)
{
    // Five 4-byte elements need twenty bytes: five bytes left are not enough.
    Reader r(Bytes{5, 0, 0, 0, 1, 2, 3, 4, 5});
    EXPECT_THAT(
        [&] { r.stream.readSize(4); }, ThrowsMessage<std::runtime_error>(StrEq("Got size that exceedes remaining buffer!")));
    // The failed check has consumed the prefix, so go back to read it again. With one-byte
    // elements, five bytes left are just enough.
    r.buffer.setReadOffset(0);
    EXPECT_EQ(r.stream.readSize(1), 5u);

    // A huge count cannot wrap the check.
    Reader huge(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0});
    // The count is 2^63 - 1. Times 16 it wraps to -16 as a signed 64-bit value, which would
    // compare as less than the one byte left.
    huge.stream.setSizeWidth(8);
    EXPECT_THROW(huge.stream.readSize(16), std::runtime_error);
}

TEST(ByteOrderDataStream, Strings)
{
    Writer w;
    w.stream.writeString("");
    // The explicit length keeps the embedded zero; built from the bare literal the string would
    // end at "ab". The prefix counts bytes and no terminator is stored.
    w.stream.writeString(std::string("ab\0c", 4));
    w.stream.writeString(std::string("x\0y", 3));
    EXPECT_EQ(w.bytes(), (Bytes{0, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 0, 'c', 3, 0, 0, 0, 'x', 0, 'y'}));

    Reader      r(w.bytes());
    // The old content shows that reading a zero length clears the target.
    std::string a = "old", b, c;
    r.stream.readString(a).readString(b).readString(c);
    EXPECT_EQ(a, "");
    EXPECT_EQ(b, std::string("ab\0c", 4));
    EXPECT_EQ(c, std::string("x\0y", 3));
    EXPECT_EQ(r.buffer.readOffset(), 19);

    Reader      fits(Bytes{5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'});
    std::string s;
    fits.stream.readString(s);
    EXPECT_EQ(s, "hello");
    Reader tooShort(Bytes{5, 0, 0, 0, 'h', 'e', 'l', 'l'});
    EXPECT_THAT([&] { tooShort.stream.readString(s); },
        ThrowsMessage<std::runtime_error>(StrEq("Got size that exceedes remaining buffer!")));
}

TEST(ByteOrderDataStream, BitVectors)
{
    struct Case {
        uint8_t inversion;
        // Reversal runs over the whole list, not within each byte: with ten entries stored bit k
        // goes to entry 9 - k, so bit 0 ends up in entry 9.
        bool    reversed;
        Bytes   flags; // entries for the stored bytes 0x05 0xFD over ten entries
    };
    // 0x05 = bits 0 and 2; 0xFD keeps bit 0 and drops bit 1 for entries 8 and 9.
    const Case cases[] = {
        {0, false, {1, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
        {1, false, {0, 1, 0, 1, 1, 1, 1, 1, 0, 1}},
        {0, true, {0, 1, 0, 0, 0, 0, 0, 1, 0, 1}},
        {1, true, {1, 0, 1, 1, 1, 1, 1, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        Reader r(Bytes{0x05, 0xFD, 0x77});
        // No count is stored, so the list's size decides how many bits are read. The 9s would show
        // up in any entry left unset.
        Bytes  list(10, 9);
        r.stream.readBitVector(list, c.inversion, c.reversed);
        EXPECT_EQ(list, c.flags) << int(c.inversion) << c.reversed;
        // Ten entries take two bytes; the 0x77 behind them is not consumed.
        EXPECT_EQ(r.buffer.readOffset(), 2);

        // Writing gives the same packing with the unused high bits zero.
        Writer w;
        // Inversion applies to the entries alone: with inversion 1 the six padding bits are still
        // 0, which flipping whole bytes would break.
        w.stream.writeBitVector(c.flags, c.inversion, c.reversed);
        EXPECT_EQ(w.bytes(), (Bytes{0x05, 0x01})) << int(c.inversion) << c.reversed;
    }

    Reader empty(Bytes{});
    Bytes  none;
    // Zero entries need zero bytes, so this succeeds even on an empty buffer.
    empty.stream.readBitVector(none, 0, false);
    EXPECT_TRUE(none.empty());

    Reader truncated(Bytes{0xFF});
    Bytes  nine(9, 0);
    // Nine entries need two bytes. Offset 1 in the text shows that the first had been taken when
    // the second was missing.
    EXPECT_THAT([&] { truncated.stream.readBitVector(nine); },
        ThrowsMessage<std::runtime_error>(
            StrEq("EOF read buffer reached on offset: 1, requested 1 more bytes, which is beyond size=1")));
    EXPECT_EQ(nine.size(), 9u);
}

TEST(ByteOrderDataStream, ByteVectors)
{
    Writer w;
    w.stream.writeByteVector({}).writeByteVector({7, 8, 9});
    EXPECT_EQ(w.bytes(), (Bytes{0, 0, 0, 0, 3, 0, 0, 0, 7, 8, 9}));

    Reader r(w.bytes());
    Bytes  a{1}, b;
    r.stream.readByteVector(a).readByteVector(b);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b, (Bytes{7, 8, 9}));
    EXPECT_EQ(r.buffer.readOffset(), r.buffer.size());

    Reader tooBig(Bytes{4, 0, 0, 0, 7, 8, 9});
    // The size check comes before the target is changed, so a failed read keeps the old content.
    Bytes  kept{42};
    EXPECT_THAT([&] { tooBig.stream.readByteVector(kept); },
        ThrowsMessage<std::runtime_error>(StrEq("Got size that exceedes remaining buffer!")));
    EXPECT_EQ(kept, Bytes{42});
}

TEST(ByteOrderDataStream, UInt32Elements)
{
    std::vector<uint32_t> values{1, 0xFFFFFFFFu, 0x01020304u, 0, 5, 6, 7};
    Writer                w;
    w.stream.writeUInt32Elements(values);
    // Seven elements of four bytes and no count in front, so the reader must size its vector
    // beforehand; an empty one reads nothing.
    ASSERT_EQ(w.bytes().size(), 28u);
    EXPECT_EQ(Bytes(w.bytes().begin(), w.bytes().begin() + 4), (Bytes{1, 0, 0, 0}));

    Reader                r(w.bytes());
    std::vector<uint32_t> none, seven(7, 0);
    r.stream.readUInt32Elements(none).readUInt32Elements(seven);
    EXPECT_EQ(seven, values);
    EXPECT_EQ(r.buffer.readOffset(), 28);

    // Elements before the end keep what was read.
    Reader                partial(Bytes{2, 0, 0, 0, 3, 0});
    std::vector<uint32_t> two(2, 9);
    EXPECT_THROW(partial.stream.readUInt32Elements(two), std::runtime_error);
    // The second element had two of its four bytes available and keeps its old 9.
    EXPECT_EQ(two, (std::vector<uint32_t>{2, 9}));
}

TEST(ByteOrderDataStream, Positions)
{
    // A type local to the test shows that writePos and readPos work on a caller's own struct with
    // these member names.
    struct Pos {
        uint8_t m_x = 0, m_y = 0, m_z = 0;
    };
    Writer w;
    w.stream.writePos(Pos{3, 5, 1});
    EXPECT_EQ(w.bytes(), (Bytes{3, 5, 1}));
    Reader r(w.bytes());
    Pos    p;
    r.stream.readPos(p);
    EXPECT_EQ(p.m_x, 3);
    EXPECT_EQ(p.m_y, 5);
    EXPECT_EQ(p.m_z, 1);
    EXPECT_THROW(r.stream.readPos(p), std::runtime_error);
}

TEST(ByteOrderDataStream, BlocksAndUserData)
{
    Writer     w;
    const char sig[4]  = {'L', 'O', 'D', 0};
    int        context = 0;
    w.stream.setUserData(&context);
    // Blocks are raw, with no size prefix, and a null pointer is accepted when the length is 0.
    w.stream.writeBlock(sig, 4).writeBlock(nullptr, 0);
    EXPECT_EQ(w.stream.getUserData(), &context);
    // The default prefix width, which the string and byte vector tests rely on.
    EXPECT_EQ(w.stream.getSizeWidth(), 4);

    Reader r(w.bytes());
    char   back[4] = {};
    r.stream.readBlock(back, 4);
    EXPECT_EQ(std::string(back, 3), "LOD");
    // The pointer belongs to the writer's stream; a new stream starts with none.
    EXPECT_EQ(r.stream.getUserData(), nullptr);
}
