#pragma once

#include "ZRMapUtilExport.hpp"

#include "Legacy/H3MCommon.hpp"
#include "Legacy/LegacyText.hpp"

#include <cstdint>
#include <set>
#include <vector>

namespace Kestrum {
class ByteOrderDataStream;
}

namespace Zarovia {

struct MapFormatFeatures;
struct H3MStackSet;
struct H3MStackList;
struct H3MSeerHutEntry;

// Stream operations of the legacy object bodies. Every count read from the stream is checked
// against the bytes left before a list is sized.

// What the record codecs find in the stream's user data: the map's features and, while a map is
// read, the set that collects the offsets of bytes that carry nothing and that the writer does not
// give back (padding that is not zero, spare bits of flag lists that are set), and the code page
// that the writer encodes the texts with.
struct H3MStreamContext {
    const MapFormatFeatures* m_features       = nullptr;
    std::set<int64_t>*       m_ignoredOffsets = nullptr;
    CodePage                 m_codePage       = CodePage::Windows1252;
};

// The map's features from the stream's user data (an H3MStreamContext); a stream without them is
// an error.
ZRMAPUTIL_EXPORT const MapFormatFeatures& streamFeatures(const Kestrum::ByteOrderDataStream& stream);

// A text encoded with the stream's code page (Windows-1252 on a stream without a context). Texts
// are read raw (readString) and decoded once the whole record is read.
ZRMAPUTIL_EXPORT void writeText(Kestrum::ByteOrderDataStream& stream, const LegacyText& text);

// An id of `width` bytes: 4, 2 (sign-extended) or any other width 1 byte (zero-extended, but 0xFF,
// no id, reads as all bits set).
ZRMAPUTIL_EXPORT void readSizedId(Kestrum::ByteOrderDataStream& stream, uint64_t width, uint32_t& value);
ZRMAPUTIL_EXPORT void writeSizedId(Kestrum::ByteOrderDataStream& stream, uint64_t width, uint32_t value);

// A flag list of the list's present size, eight flags to a byte, least significant bit first; an
// inverted list stores 1 - flag. With `sizeStored` a size prefix comes first and gives the list its
// length (the flags it needs must be left to read). Writing sets a bit when the entry differs from 0
// (inverted: from 1).
ZRMAPUTIL_EXPORT void readBitArray(
    Kestrum::ByteOrderDataStream& stream, std::vector<uint8_t>& list, bool sizeStored, bool inverted);
ZRMAPUTIL_EXPORT void writeBitArray(
    Kestrum::ByteOrderDataStream& stream, const std::vector<uint8_t>& list, bool sizeStored, bool inverted);

// Advances the read offset over padding that the writer gives back as zeros; its bytes that are not
// zero are noted as ignored. An overrun shows at the next read.
ZRMAPUTIL_EXPORT void zeroPadding(Kestrum::ByteOrderDataStream& stream, uint64_t count);

// A flag list of the list's present size (Kestrum::ByteOrderDataStream::readBitVector); when the
// spare high bits of its last byte are set, that byte is noted as ignored.
ZRMAPUTIL_EXPORT void readFlags(
    Kestrum::ByteOrderDataStream& stream, std::vector<uint8_t>& list, uint8_t inversion = 0, bool reversedOrder = false);

// A size prefix, then 4-byte values.
ZRMAPUTIL_EXPORT void readU32List(Kestrum::ByteOrderDataStream& stream, std::vector<uint32_t>& list);
ZRMAPUTIL_EXPORT void writeU32List(Kestrum::ByteOrderDataStream& stream, const std::vector<uint32_t>& list);

// A size prefix, then (id, level) byte pairs.
ZRMAPUTIL_EXPORT void readSecSkills(Kestrum::ByteOrderDataStream& stream, std::vector<H3MSecSkill>& list);
ZRMAPUTIL_EXPORT void writeSecSkills(Kestrum::ByteOrderDataStream& stream, const std::vector<H3MSecSkill>& list);

// An army of the format's slot count, no prefix. Writing an army of another slot count is refused.
ZRMAPUTIL_EXPORT void readStackSet(Kestrum::ByteOrderDataStream& stream, H3MStackSet& army);
ZRMAPUTIL_EXPORT void writeStackSet(Kestrum::ByteOrderDataStream& stream, const H3MStackSet& army);

// A one-byte count, then the stacks, id before count; the stream's size width is restored after.
ZRMAPUTIL_EXPORT void readStackList(Kestrum::ByteOrderDataStream& stream, H3MStackList& list);
ZRMAPUTIL_EXPORT void writeStackList(Kestrum::ByteOrderDataStream& stream, const H3MStackList& list);

// A size prefix, then the entries.
ZRMAPUTIL_EXPORT void readSeerHutEntries(Kestrum::ByteOrderDataStream& stream, std::vector<H3MSeerHutEntry>& list);
ZRMAPUTIL_EXPORT void writeSeerHutEntries(Kestrum::ByteOrderDataStream& stream, const std::vector<H3MSeerHutEntry>& list);

}
