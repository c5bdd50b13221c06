#pragma once

// Helpers shared by the object body codecs; not part of the library's interface.

#include <cstdint>

namespace Kestrum {
class ByteOrderDataStream;
}

namespace Zarovia::Detail {

// The format width bounded by an army's or a record's limits.
uint64_t clampWidth(uint64_t width, uint64_t minWidth, uint64_t maxWidth);
// Bytes an id of `width` takes: 4, 2, otherwise 1.
uint64_t sizedIdBytes(uint64_t width);
// Fails unless `count` entries of `elementSize` bytes are left to read; nothing is consumed.
void requireBytes(Kestrum::ByteOrderDataStream& stream, uint64_t count, uint64_t elementSize, const char* what);
// Consumes `n` bytes that carry nothing (checked; those not zero are noted as ignored), or writes
// `n` zero bytes.
void skip(Kestrum::ByteOrderDataStream& stream, uint64_t n);
void zeros(Kestrum::ByteOrderDataStream& stream, uint64_t n);
// Notes those of the `n` bytes from `offset` that differ from `written` (what the writer puts
// there; zeros when null) as ignored, when the stream is reading a map. Bytes past the end are
// left out.
void noteDiffering(const Kestrum::ByteOrderDataStream& stream, int64_t offset, uint64_t n, const uint8_t* written = nullptr);
// The spare high bits of the last byte of a flag list of `entries` flags; 0 when it has none.
uint8_t spareBitsMask(uint64_t entries);

// Sets the stream's size width for a scope and restores it, also when an exception leaves.
class SizeWidthScope {
public:
    SizeWidthScope(Kestrum::ByteOrderDataStream& stream, uint8_t width);
    ~SizeWidthScope();
    SizeWidthScope(const SizeWidthScope&)            = delete;
    SizeWidthScope& operator=(const SizeWidthScope&) = delete;

private:
    Kestrum::ByteOrderDataStream& m_stream;
    uint8_t                       m_saved;
};

}
