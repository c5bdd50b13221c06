#pragma once

#include "ByteArrayHolder.hpp"
#include "KestrumPlatformExport.hpp"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Kestrum {

// A window over a shared byte vector with independent read and write offsets.
// Reads never leave the valid bytes; writes grow the vector when the buffer is resizeable.
class KESTRUMPLATFORM_EXPORT ByteOrderBuffer {
public:
    explicit ByteOrderBuffer(ByteArrayHolder holder, bool resizeable = true);

    int64_t readOffset() const { return m_readOffset; }
    int64_t writeOffset() const { return m_writeOffset; }
    int64_t size() const { return m_size; }
    bool    eofRead() const { return m_eofRead; }
    bool    eofWrite() const { return m_eofWrite; }
    bool    isResizeable() const { return m_resizeable; }

    const ByteArrayHolder& holder() const { return m_holder; }

    // Seeking and skipping are not checked here; the next take fails when an offset is out of range.
    void setReadOffset(int64_t offset) { m_readOffset = offset; }
    void setWriteOffset(int64_t offset) { m_writeOffset = offset; }
    void markRead(int64_t len) { m_readOffset += len; }
    void markWrite(int64_t len) { m_writeOffset += len; }

    // Bytes left to read: 0 when the read offset is out of range.
    uint64_t remainingRead() const
    {
        return (m_readOffset >= 0 && m_readOffset <= m_size) ? static_cast<uint64_t>(m_size - m_readOffset) : 0;
    }

    // `len` readable bytes at the read offset; does not advance.
    const uint8_t* takeRead(uint64_t len)
    {
        if (m_readOffset < 0 || m_readOffset > m_size || len > static_cast<uint64_t>(m_size - m_readOffset))
            throwReadError(len);
        return m_data + m_readOffset;
    }

    // `len` writable bytes at the write offset, growing the vector when needed; does not advance.
    uint8_t* takeWrite(uint64_t len)
    {
        if (m_writeOffset >= 0 && m_writeOffset <= m_size && len <= static_cast<uint64_t>(m_size - m_writeOffset))
            return m_data + m_writeOffset;
        return growForWrite(len);
    }

    // Resizes the vector to `n` bytes (new bytes zero); offsets are kept.
    void resize(int64_t n);
    // As resize, but only for a resizeable buffer; an offset past the new end goes back to 0.
    bool resizeIfGrowable(int64_t n);

private:
    [[noreturn]] void throwReadError(uint64_t len);
    uint8_t*          growForWrite(uint64_t len);
    void              refresh();

private:
    ByteArrayHolder m_holder;
    int64_t         m_readOffset  = 0;
    int64_t         m_writeOffset = 0;
    uint8_t*        m_data        = nullptr;
    int64_t         m_size        = 0;
    bool            m_eofRead     = false;
    bool            m_eofWrite    = false;
    bool            m_resizeable  = true;
};

// Reads and writes scalars over a ByteOrderBuffer in a configurable byte order: byte k of the
// stored form is byte (k XOR mask) of the value, so masks 0 give little-endian order.
// Containers carry a size prefix of `sizeWidth` bytes. The user data is context for nested
// codecs; the stream neither owns nor interprets it.
class KESTRUMPLATFORM_EXPORT ByteOrderDataStream {
public:
    explicit ByteOrderDataStream(ByteOrderBuffer& buffer, uint8_t mask2 = 0, uint8_t mask4 = 0, uint8_t mask8 = 0);

    ByteOrderBuffer&       getBuffer() { return *m_buffer; }
    const ByteOrderBuffer& getBuffer() const { return *m_buffer; }

    void    setMasks(uint8_t mask2, uint8_t mask4, uint8_t mask8);
    uint8_t getMask2() const { return m_mask2; }
    uint8_t getMask4() const { return m_mask4; }
    uint8_t getMask8() const { return m_mask8; }

    uint8_t getSizeWidth() const { return m_sizeWidth; }
    void    setSizeWidth(uint8_t width) { m_sizeWidth = width; }

    void* getUserData() const { return m_userData; }
    void  setUserData(void* userData) { m_userData = userData; }

    // Single bytes.
    ByteOrderDataStream& operator>>(uint8_t& value)
    {
        value = *m_buffer->takeRead(1);
        m_buffer->markRead(1);
        return *this;
    }
    ByteOrderDataStream& operator>>(int8_t& value) { return readByteAs(value); }
    ByteOrderDataStream& operator>>(char& value) { return readByteAs(value); }
    // Any non-zero byte reads as true.
    ByteOrderDataStream& operator>>(bool& value)
    {
        uint8_t b = 0;
        *this >> b;
        value = b != 0;
        return *this;
    }
    ByteOrderDataStream& operator<<(uint8_t value)
    {
        *m_buffer->takeWrite(1) = value;
        m_buffer->markWrite(1);
        return *this;
    }
    ByteOrderDataStream& operator<<(int8_t value) { return *this << static_cast<uint8_t>(value); }
    ByteOrderDataStream& operator<<(char value) { return *this << static_cast<uint8_t>(value); }
    ByteOrderDataStream& operator<<(bool value) { return *this << static_cast<uint8_t>(value ? 1 : 0); }

    // Multi-byte scalars through the mask of their width; signed values in two's complement.
    ByteOrderDataStream& operator>>(uint16_t& value) { return readScalar(value, m_mask2); }
    ByteOrderDataStream& operator>>(int16_t& value) { return readScalar(value, m_mask2); }
    ByteOrderDataStream& operator>>(uint32_t& value) { return readScalar(value, m_mask4); }
    ByteOrderDataStream& operator>>(int32_t& value) { return readScalar(value, m_mask4); }
    ByteOrderDataStream& operator>>(uint64_t& value) { return readScalar(value, m_mask8); }
    ByteOrderDataStream& operator>>(int64_t& value) { return readScalar(value, m_mask8); }
    ByteOrderDataStream& operator<<(uint16_t value) { return writeScalar(value, m_mask2); }
    ByteOrderDataStream& operator<<(int16_t value) { return writeScalar(value, m_mask2); }
    ByteOrderDataStream& operator<<(uint32_t value) { return writeScalar(value, m_mask4); }
    ByteOrderDataStream& operator<<(int32_t value) { return writeScalar(value, m_mask4); }
    ByteOrderDataStream& operator<<(uint64_t value) { return writeScalar(value, m_mask8); }
    ByteOrderDataStream& operator<<(int64_t value) { return writeScalar(value, m_mask8); }

    uint8_t  readUInt8();
    uint16_t readUInt16();
    uint32_t readUInt32();
    // The 2-byte read into a caller's variable, for chaining.
    ByteOrderDataStream& readUInt16(uint16_t& value) { return *this >> value; }

    // Raw bytes, no byte-order change.
    ByteOrderDataStream& readBlock(void* dest, uint64_t len);
    ByteOrderDataStream& writeBlock(const void* src, uint64_t len);

    // A size prefix of `sizeWidth` bytes. readSize checks that `size * minElementSize` bytes are
    // left after the prefix ("Got size that exceedes remaining buffer!"; the prefix is consumed).
    uint64_t readSize(uint64_t minElementSize = 1);
    uint64_t readSizeUnchecked();
    void     writeSize(uint64_t size);

    // Length-prefixed bytes, no terminator, no character conversion.
    ByteOrderDataStream& readString(std::string& value);
    ByteOrderDataStream& writeString(const std::string& value);

    // Flags packed eight to a byte, least significant bit first; one list entry (0 or 1) per flag.
    // The entry count is the list's present size, which never changes. Each flag is XOR `inversion`;
    // with `reversedOrder` bit 0 of the first byte is the last entry.
    ByteOrderDataStream& readBitVector(std::vector<uint8_t>& list, uint8_t inversion = 0, bool reversedOrder = false);
    ByteOrderDataStream& writeBitVector(const std::vector<uint8_t>& list, uint8_t inversion = 0, bool reversedOrder = false);

    // A size prefix, then that many bytes.
    ByteOrderDataStream& readByteVector(std::vector<uint8_t>& list);
    ByteOrderDataStream& writeByteVector(const std::vector<uint8_t>& list);

    // One 32-bit value per present element; no size prefix, the list's size does not change.
    ByteOrderDataStream& readUInt32Elements(std::vector<uint32_t>& list);
    ByteOrderDataStream& writeUInt32Elements(const std::vector<uint32_t>& list);

    // A position of three bytes x, y, z (any record with uint8_t members m_x, m_y, m_z).
    template<class Pos>
    ByteOrderDataStream& readPos(Pos& pos)
    {
        return *this >> pos.m_x >> pos.m_y >> pos.m_z;
    }
    template<class Pos>
    ByteOrderDataStream& writePos(const Pos& pos)
    {
        return *this << pos.m_x << pos.m_y << pos.m_z;
    }

private:
    template<class T>
    ByteOrderDataStream& readByteAs(T& value)
    {
        uint8_t b = 0;
        *this >> b;
        value = static_cast<T>(b);
        return *this;
    }

    template<class T>
    ByteOrderDataStream& readScalar(T& value, uint8_t mask)
    {
        const uint8_t* p = m_buffer->takeRead(sizeof(T));
        using U          = std::make_unsigned_t<T>;
        U result         = 0;
        for (unsigned k = 0; k < sizeof(T); ++k)
            result |= static_cast<U>(static_cast<U>(p[k]) << (8 * (k ^ mask)));
        value = static_cast<T>(result);
        m_buffer->markRead(sizeof(T));
        return *this;
    }

    template<class T>
    ByteOrderDataStream& writeScalar(T value, uint8_t mask)
    {
        uint8_t* p = m_buffer->takeWrite(sizeof(T));
        using U    = std::make_unsigned_t<T>;
        const U v  = static_cast<U>(value);
        for (unsigned k = 0; k < sizeof(T); ++k)
            p[k] = static_cast<uint8_t>(v >> (8 * (k ^ mask)));
        m_buffer->markWrite(sizeof(T));
        return *this;
    }

private:
    ByteOrderBuffer* m_buffer    = nullptr;
    uint8_t          m_mask2     = 0;
    uint8_t          m_mask4     = 0;
    uint8_t          m_mask8     = 0;
    uint8_t          m_sizeWidth = 4;
    void*            m_userData  = nullptr;
};

}
