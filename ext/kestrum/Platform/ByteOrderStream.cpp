/*
 * Implements a bounds-checked window over a shared byte vector and a stream that codes sizes,
 * strings, flags and lists through it. A block transfer takes a pointer for its whole length,
 * copies, and only then advances the offset, so a failed take leaves the offset where it was. The
 * buffer caches the vector's address and size, which must be renewed after each resize. Reader and
 * writer must agree on masks and size width, and on the element count where no prefix is stored.
 */
#include "ByteOrderStream.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Kestrum {

ByteOrderBuffer::ByteOrderBuffer(ByteArrayHolder holder, bool resizeable)
    : m_holder(std::move(holder))
    , m_resizeable(resizeable)
{
    // Picks up bytes the vector already holds. Both offsets start at 0, so writing overwrites them
    // unless the write offset is moved first.
    refresh();
}

void ByteOrderBuffer::refresh()
{
    auto& vec = m_holder.ref();
    // A resize made directly through another holder of the same vector is not seen until this runs
    // again.
    m_data    = vec.empty() ? nullptr : vec.data();
    m_size    = static_cast<int64_t>(vec.size());
}

void ByteOrderBuffer::throwReadError(uint64_t len)
{
    // Set before the throw, so a caller that catches the error still finds the flag. Moving the
    // read offset does not clear it.
    m_eofRead = true;
    throw std::runtime_error("EOF read buffer reached on offset: " + std::to_string(m_readOffset) + ", requested "
        + std::to_string(len) + " more bytes, which is beyond size=" + std::to_string(static_cast<uint64_t>(m_size)));
}

uint8_t* ByteOrderBuffer::growForWrite(uint64_t len)
{
    const uint64_t end = static_cast<uint64_t>(m_writeOffset) + len;
    // The sum is unsigned and may wrap: offset 16 with len 2^64 - 8 gives end 8, which is less
    // than len and is refused.
    if (!m_resizeable || m_writeOffset < 0 || end < len)
        throw std::runtime_error("EOF write buffer reached on offset: " + std::to_string(end));

    // Grows to exactly end. With size 4, offset 10 and len 2 the vector gets 12 bytes, and bytes 4
    // to 9 are zero. The storage may move, so the pointer is formed only after the refresh.
    m_holder.ref().resize(end);
    refresh();
    return m_data + m_writeOffset;
}

void ByteOrderBuffer::resize(int64_t n)
{
    m_holder.ref().resize(static_cast<size_t>(n < 0 ? 0 : n));
    refresh();
}

bool ByteOrderBuffer::resizeIfGrowable(int64_t n)
{
    if (!m_resizeable)
        return false;
    if (n != m_size)
        resize(n);
    // An offset equal to the new size is still valid, as the end of the data, and is kept.
    if (m_readOffset > m_size) {
        m_readOffset = 0;
        m_eofRead    = false;
    }
    if (m_writeOffset > m_size) {
        m_writeOffset = 0;
        m_eofWrite    = false;
    }
    return true;
}

// Only the address of the buffer is kept, so the buffer must outlive the stream.
ByteOrderDataStream::ByteOrderDataStream(ByteOrderBuffer& buffer, uint8_t mask2, uint8_t mask4, uint8_t mask8)
    : m_buffer(&buffer)
{
    setMasks(mask2, mask4, mask8);
}

void ByteOrderDataStream::setMasks(uint8_t mask2, uint8_t mask4, uint8_t mask8)
{
    // A mask only ever permutes the bytes within one scalar.
    m_mask2 = mask2 & 1;
    // Keeping the mask below the width makes k ^ mask a permutation of the byte positions. Mask 3
    // maps 0, 1, 2, 3 to 3, 2, 1, 0, so 0x11223344 is stored as 11 22 33 44.
    m_mask4 = mask4 & 3;
    m_mask8 = mask8 & 7;
}

uint8_t ByteOrderDataStream::readUInt8()
{
    uint8_t value = 0;
    *this >> value;
    return value;
}

uint16_t ByteOrderDataStream::readUInt16()
{
    uint16_t value = 0;
    *this >> value;
    return value;
}

uint32_t ByteOrderDataStream::readUInt32()
{
    uint32_t value = 0;
    *this >> value;
    return value;
}

ByteOrderDataStream& ByteOrderDataStream::readBlock(void* dest, uint64_t len)
{
    const uint8_t* p = m_buffer->takeRead(len);
    // Passing a null pointer to memcpy is undefined even for zero bytes, and an empty buffer or
    // vector may supply one.
    if (len)
        std::memcpy(dest, p, len);
    m_buffer->markRead(static_cast<int64_t>(len));
    return *this;
}

ByteOrderDataStream& ByteOrderDataStream::writeBlock(const void* src, uint64_t len)
{
    // This can grow the vector and move its storage, so src must not point into the same buffer.
    uint8_t* p = m_buffer->takeWrite(len);
    if (len)
        std::memcpy(p, src, len);
    m_buffer->markWrite(static_cast<int64_t>(len));
    return *this;
}

uint64_t ByteOrderDataStream::readSizeUnchecked()
{
    // Prefixes wider than one byte go through the masks like other scalars. The setter accepts any
    // width, so an unsupported one is noticed only here or in writeSize.
    switch (m_sizeWidth) {
        case 1: return readUInt8();
        case 2: return readUInt16();
        case 4: return readUInt32();
        case 8: {
            uint64_t value = 0;
            *this >> value;
            return value;
        }
        default: break;
    }
    throw std::runtime_error("Invalid sizeof size is set:" + std::to_string(m_sizeWidth));
}

uint64_t ByteOrderDataStream::readSize(uint64_t minElementSize)
{
    const uint64_t size = readSizeUnchecked();
    const uint64_t left = m_buffer->remainingRead();
    // Avoids a division by zero below.
    if (minElementSize == 0)
        minElementSize = 1;
    // Dividing avoids the overflow that size * minElementSize could have. With 10 bytes left and
    // elements of 4 bytes, at most 10 / 4 = 2 are accepted.
    if (size > left / minElementSize)
        throw std::runtime_error("Got size that exceedes remaining buffer!");
    return size;
}

void ByteOrderDataStream::writeSize(uint64_t size)
{
    auto tooLarge = [size] { return std::runtime_error("Container is too large:" + std::to_string(size)); };
    switch (m_sizeWidth) {
        case 1:
            // Checked before anything is written, so a size that does not fit is neither cut short
            // nor leaves a partial prefix.
            if (size > 0xFFu)
                throw tooLarge();
            *this << static_cast<uint8_t>(size);
            return;
        case 2:
            if (size > 0xFFFFu)
                throw tooLarge();
            *this << static_cast<uint16_t>(size);
            return;
        case 4:
            if (size > 0xFFFFFFFFu)
                throw tooLarge();
            *this << static_cast<uint32_t>(size);
            return;
        case 8: *this << size; return;
        default: break;
    }
    throw std::runtime_error("Invalid sizeof size is set:" + std::to_string(m_sizeWidth));
}

ByteOrderDataStream& ByteOrderDataStream::readString(std::string& value)
{
    const uint64_t len = readSize();
    // The flag may remain from an earlier failed read whose exception was caught. The prefix is
    // then consumed, but the text is not.
    if (m_buffer->eofRead()) {
        value.clear();
        return *this;
    }
    const uint8_t* p = m_buffer->takeRead(len);
    value.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
    m_buffer->markRead(static_cast<int64_t>(len));
    return *this;
}

ByteOrderDataStream& ByteOrderDataStream::writeString(const std::string& value)
{
    writeSize(value.size());
    return writeBlock(value.data(), value.size());
}

ByteOrderDataStream& ByteOrderDataStream::readBitVector(std::vector<uint8_t>& list, uint8_t inversion, bool reversedOrder)
{
    // The caller sizes the list beforehand. Ten flags take two bytes, and the upper six bits of
    // the second are ignored.
    const size_t n = list.size();
    for (size_t k = 0; 8 * k < n; ++k) {
        const uint8_t b     = readUInt8();
        const size_t  count = std::min<size_t>(8, n - 8 * k);
        for (size_t i = 0; i < count; ++i) {
            const size_t index                          = 8 * k + i;
            // With n = 10 and reversed order, bit 0 of the first byte goes to entry 9 and bit 1 of
            // the second byte to entry 0. Only the lowest bit of inversion counts.
            list[reversedOrder ? n - 1 - index : index] = static_cast<uint8_t>((inversion ^ (b >> i)) & 1);
        }
    }
    return *this;
}

ByteOrderDataStream& ByteOrderDataStream::writeBitVector(const std::vector<uint8_t>& list, uint8_t inversion, bool reversedOrder)
{
    const size_t n = list.size();
    for (size_t k = 0; 8 * k < n; ++k) {
        uint8_t      b     = 0;
        const size_t count = std::min<size_t>(8, n - 8 * k);
        for (size_t i = 0; i < count; ++i) {
            const size_t  index = 8 * k + i;
            const uint8_t entry = list[reversedOrder ? n - 1 - index : index] ? 1 : 0;
            // Entries 1, 0, 1 give the byte 5, or 2 with inversion 1. Unused upper bits of the
            // last byte stay 0 even when inverting.
            b |= static_cast<uint8_t>(((entry ^ inversion) & 1) << i);
        }
        *this << b;
    }
    return *this;
}

ByteOrderDataStream& ByteOrderDataStream::readByteVector(std::vector<uint8_t>& list)
{
    const uint64_t count = readSizeUnchecked();
    // Tested before the resize, so a corrupt count cannot cause a huge allocation.
    if (count > m_buffer->remainingRead())
        throw std::runtime_error("Got size that exceedes remaining buffer!");
    list.resize(static_cast<size_t>(count));
    return readBlock(list.data(), count);
}

ByteOrderDataStream& ByteOrderDataStream::writeByteVector(const std::vector<uint8_t>& list)
{
    writeSize(list.size());
    return writeBlock(list.data(), list.size());
}

ByteOrderDataStream& ByteOrderDataStream::readUInt32Elements(std::vector<uint32_t>& list)
{
    // If the data runs out midway, the elements read so far keep their new values and the offset
    // stays behind the last of them.
    for (auto& value : list)
        *this >> value;
    return *this;
}

ByteOrderDataStream& ByteOrderDataStream::writeUInt32Elements(const std::vector<uint32_t>& list)
{
    for (uint32_t value : list)
        *this << value;
    return *this;
}

}
