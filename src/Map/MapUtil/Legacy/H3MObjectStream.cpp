/*
 * Reads and writes the building blocks of the legacy map format on a byte-order stream: flags, ids
 * of varying width, bit arrays, armies, lists and hero sets. The stream's user data points to an
 * H3MStreamContext, whose features decide widths and which parts exist, so it has to be attached
 * before an army or hero set is handled. Readers and writers derive widths from the same features
 * and keep the same field order, because the data carries no tags to recover from a mismatch.
 * Where a reader drops bytes or bits, noteDiffering records the offsets at which written output
 * would differ from the input.
 */
#include "Legacy/H3MObjectStream.hpp"

#include "Legacy/H3MMapObjects.hpp"
#include "Legacy/H3MObjectStreamDetail.hpp"
#include "Legacy/MapFormatFeatures.hpp"

#include "ByteOrderStream.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Zarovia {

namespace Detail {

// Needs minWidth <= maxWidth. With a range of 1 to 2, a width of 4 becomes 2 and a width of 0
// becomes 1.
uint64_t clampWidth(uint64_t width, uint64_t minWidth, uint64_t maxWidth)
{
    if (maxWidth < width)
        return maxWidth;
    if (width < minWidth)
        return minWidth;
    return width;
}

// Maps a width to the bytes that readSizedId and writeSizedId really use: they treat any width but
// 4 and 2 as one byte, so 3 gives 1 here too. Size checks would otherwise count bytes that are not
// read.
uint64_t sizedIdBytes(uint64_t width)
{
    return (width == 4 || width == 2) ? width : 1;
}

void requireBytes(Kestrum::ByteOrderDataStream& stream, uint64_t count, uint64_t elementSize, const char* what)
{
    const auto&    buffer = stream.getBuffer();
    const uint64_t left   = buffer.remainingRead();
    // Dividing avoids the overflow that count * elementSize could have with a huge count. With 10
    // bytes left and 4 per element, 10 / 4 is 2, so 2 entries pass and 3 throw. An element size of
    // 0 skips the check and the division by zero.
    if (elementSize && count > left / elementSize)
        throw std::runtime_error(std::string(what) + " of " + std::to_string(count) + " entries needs "
            + std::to_string(count * elementSize) + " bytes, " + std::to_string(left) + " left at offset "
            + std::to_string(buffer.readOffset()));
}

void skip(Kestrum::ByteOrderDataStream& stream, uint64_t n)
{
    stream.getBuffer().takeRead(n);
    // The current read offset is that of the first skipped byte, so the comparison has to run
    // before markRead moves past it.
    noteDiffering(stream, stream.getBuffer().readOffset(), n);
    stream.getBuffer().markRead(static_cast<int64_t>(n));
}

// Records the offset of each byte in the range that differs from what would be written; a null
// written stands for zeros. For offset 10 and bytes 0, 5, 0, 7 against zeros it inserts 11 and 13.
// Without a context or an offset set it does nothing, so callers need not ask whether recording is
// on.
void noteDiffering(const Kestrum::ByteOrderDataStream& stream, int64_t offset, uint64_t n, const uint8_t* written)
{
    const auto* context = static_cast<const H3MStreamContext*>(stream.getUserData());
    if (!context || !context->m_ignoredOffsets || offset < 0)
        return;
    const auto&    bytes = stream.getBuffer().holder().ref();
    // The range is cut to the smaller of the storage size and the buffer's size, with a negative
    // size taken as 0, so no byte past the end is compared.
    const uint64_t size =
        std::min<uint64_t>(bytes.size(), static_cast<uint64_t>(std::max<int64_t>(stream.getBuffer().size(), 0)));
    for (uint64_t i = 0; i < n && static_cast<uint64_t>(offset) + i < size; ++i) {
        const uint64_t at = static_cast<uint64_t>(offset) + i;
        if (bytes[at] != (written ? written[i] : 0))
            context->m_ignoredOffsets->insert(static_cast<int64_t>(at));
    }
}

uint8_t spareBitsMask(uint64_t entries)
{
    // Ten entries leave 10 % 8 = 2 flags in the last byte, and 0xFF << 2 cut to a byte gives 0xFC,
    // the six unused high bits. Full bytes, and an empty list, give 0.
    return entries % 8 == 0 ? 0 : static_cast<uint8_t>(0xFFu << (entries % 8));
}

void zeros(Kestrum::ByteOrderDataStream& stream, uint64_t n)
{
    // The uint8_t type selects a one-byte write; a plain 0 is an int and would select another
    // overload.
    for (uint64_t i = 0; i < n; ++i)
        stream << uint8_t(0);
}

// Saves the old width before setting the new one, and the destructor puts it back even when a read
// or write throws in between. The scope keeps a reference, so the stream has to outlive it.
SizeWidthScope::SizeWidthScope(Kestrum::ByteOrderDataStream& stream, uint8_t width)
    : m_stream(stream)
    , m_saved(stream.getSizeWidth())
{
    stream.setSizeWidth(width);
}

SizeWidthScope::~SizeWidthScope()
{
    m_stream.setSizeWidth(m_saved);
}

// The army's own limits override the format's id size. Being a template, it serves both
// H3MStackSet and H3MStackList, which have limit members of the same names.
template<class Army>
uint64_t idWidth(const MapFormatFeatures& features, const Army& army)
{
    return sizedIdBytes(clampWidth(features.m_creatureIdSize, army.m_minIdSize, army.m_maxIdSize));
}

template<class Army>
uint64_t countWidth(const MapFormatFeatures& features, const Army& army)
{
    return sizedIdBytes(clampWidth(features.m_stackCountSize, army.m_minCountSize, army.m_maxCountSize));
}

}

using namespace Detail;

Kestrum::ByteOrderDataStream& operator>>(Kestrum::ByteOrderDataStream& stream, H3MFlag& flag)
{
    // The byte is stored as read and not reduced to true or false, so a 2 in the input is written
    // back as 2.
    return stream >> flag.m_byte;
}

Kestrum::ByteOrderDataStream& operator<<(Kestrum::ByteOrderDataStream& stream, H3MFlag flag)
{
    return stream << flag.m_byte;
}

// The cast is unchecked: the user data must be null or point to an H3MStreamContext. The returned
// reference lives only as long as the features the context points to.
const MapFormatFeatures& streamFeatures(const Kestrum::ByteOrderDataStream& stream)
{
    const auto* context = static_cast<const H3MStreamContext*>(stream.getUserData());
    if (!context || !context->m_features)
        throw std::runtime_error("Map format features are not set on the stream");
    return *context->m_features;
}

void writeText(Kestrum::ByteOrderDataStream& stream, const LegacyText& text)
{
    const auto* context = static_cast<const H3MStreamContext*>(stream.getUserData());
    // Unlike streamFeatures, a missing context is no error here; the text is then written in
    // Windows-1252.
    writeLegacyText(stream, text, context ? context->m_codePage : CodePage::Windows1252);
}

// Narrow values are widened so that "none" survives: at width 2 the sign is extended, turning
// 0xFFFF into 0xFFFFFFFF, and at width 1 only 0xFF becomes s_h3mNone while 0x80 stays 128.
void readSizedId(Kestrum::ByteOrderDataStream& stream, uint64_t width, uint32_t& value)
{
    if (width == 4) {
        stream >> value;
    } else if (width == 2) {
        int16_t v = 0;
        stream >> v;
        value = static_cast<uint32_t>(static_cast<int32_t>(v));
    } else {
        const uint8_t v = stream.readUInt8();
        value           = v == 0xFF ? s_h3mNone : v;
    }
}

// Keeps the low bytes only, which undoes the sign extension of the reader: 0xFFFFFFFF at width 2
// is 0xFFFF again. The value has to fit the width, since 300 at width 1 would be written as 44.
void writeSizedId(Kestrum::ByteOrderDataStream& stream, uint64_t width, uint32_t value)
{
    if (width == 4)
        stream << value;
    else if (width == 2)
        stream << static_cast<uint16_t>(value);
    else
        stream << static_cast<uint8_t>(value);
}

void readBitArray(Kestrum::ByteOrderDataStream& stream, std::vector<uint8_t>& list, bool sizeStored, bool inverted)
{
    if (sizeStored) {
        // The stored size gives the length, bounded by the bytes its flags need.
        const uint64_t size = stream.readSizeUnchecked();
        // The size counts bits, so it is rounded up to bytes without adding 7, which could
        // overflow: 10 flags need 10 / 8 + 1 = 2 bytes. When no size is stored, the caller must
        // have sized the list beforehand.
        if (size / 8 + (size % 8 != 0) > stream.getBuffer().remainingRead())
            throw std::runtime_error("Got size that exceedes remaining buffer!");
        list.assign(static_cast<size_t>(size), 0);
    }
    readFlags(stream, list, inverted ? 1 : 0);
}

void writeBitArray(Kestrum::ByteOrderDataStream& stream, const std::vector<uint8_t>& list, bool sizeStored, bool inverted)
{
    if (sizeStored)
        stream.writeSize(list.size());
    // A bit is set for an entry that differs from this value, lowest bit first. The list 1, 0, 1
    // gives 0x05 normally and 0x02 when inverted; unused high bits stay 0 in both cases.
    const uint8_t clear = inverted ? 1 : 0;
    for (size_t k = 0; 8 * k < list.size(); ++k) {
        uint8_t      b     = 0;
        const size_t count = std::min<size_t>(8, list.size() - 8 * k);
        for (size_t i = 0; i < count; ++i) {
            if (list[8 * k + i] != clear)
                b |= static_cast<uint8_t>(1u << i);
        }
        stream << b;
    }
}

void zeroPadding(Kestrum::ByteOrderDataStream& stream, uint64_t count)
{
    // Same order as in skip: compare at the current offset, then advance. Padding bytes that are
    // not zero are recorded and their values dropped.
    noteDiffering(stream, stream.getBuffer().readOffset(), count);
    stream.getBuffer().markRead(static_cast<int64_t>(count));
}

void readFlags(Kestrum::ByteOrderDataStream& stream, std::vector<uint8_t>& list, uint8_t inversion, bool reversedOrder)
{
    stream.readBitVector(list, inversion, reversedOrder);
    // An empty list has no spare bits and returns below, so the step back to the last byte is
    // taken only after at least one byte of flags.
    const uint8_t spare = spareBitsMask(list.size());
    if (spare == 0)
        return;
    // The writer leaves the spare bits clear: the last byte comes back with only its flags.
    const int64_t last  = stream.getBuffer().readOffset() - 1;
    // With 10 entries and a last byte of 0xF6, spare is 0xFC and flags is 0x02. The two differ, so
    // the offset of that byte is recorded.
    const uint8_t flags = static_cast<uint8_t>(stream.getBuffer().holder().ref()[static_cast<size_t>(last)] & ~spare);
    noteDiffering(stream, last, 1, &flags);
}

void readU32List(Kestrum::ByteOrderDataStream& stream, std::vector<uint32_t>& list)
{
    // The argument is the byte size of one entry, handed to readSize before the list is resized to
    // the count it returns.
    const uint64_t size = stream.readSize(4);
    list.resize(size);
    stream.readUInt32Elements(list);
}

void writeU32List(Kestrum::ByteOrderDataStream& stream, const std::vector<uint32_t>& list)
{
    stream.writeSize(list.size());
    stream.writeUInt32Elements(list);
}

void readSecSkills(Kestrum::ByteOrderDataStream& stream, std::vector<H3MSecSkill>& list)
{
    const uint64_t size = stream.readSize(2);
    list.resize(size);
    for (auto& skill : list)
        stream >> skill.m_id >> skill.m_level;
}

void writeSecSkills(Kestrum::ByteOrderDataStream& stream, const std::vector<H3MSecSkill>& list)
{
    stream.writeSize(list.size());
    for (const auto& skill : list)
        stream << skill.m_id << skill.m_level;
}

// No slot count is stored: it comes from the format, with a negative count taken as 0. The width
// limits and m_countFirst are not in the stream either, so the caller must set them first. Seven
// slots of 2 + 2 bytes need 28 bytes, checked before the resize.
void readStackSet(Kestrum::ByteOrderDataStream& stream, H3MStackSet& army)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    const uint64_t           idW      = idWidth(features, army);
    const uint64_t           countW   = countWidth(features, army);
    const uint64_t           slots    = static_cast<uint64_t>(std::max(features.m_armySlotsCount, 0));
    requireBytes(stream, slots, idW + countW, "Army");
    army.m_stacks.resize(slots);
    for (auto& stack : army.m_stacks) {
        if (army.m_countFirst) {
            readSizedId(stream, countW, stack.m_count);
            readSizedId(stream, idW, stack.m_id);
        } else {
            readSizedId(stream, idW, stack.m_id);
            readSizedId(stream, countW, stack.m_count);
        }
    }
}

void writeStackSet(Kestrum::ByteOrderDataStream& stream, const H3MStackSet& army)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    // Since no count is written, an army with another number of slots would shift everything that
    // follows it for the reader, so it is refused before the first byte goes out.
    if (army.m_stacks.size() != static_cast<size_t>(std::max(features.m_armySlotsCount, 0)))
        throw std::runtime_error("Army has " + std::to_string(army.m_stacks.size()) + " slots, the format needs "
            + std::to_string(features.m_armySlotsCount));
    const uint64_t idW    = idWidth(features, army);
    const uint64_t countW = countWidth(features, army);
    for (const auto& stack : army.m_stacks) {
        if (army.m_countFirst) {
            writeSizedId(stream, countW, stack.m_count);
            writeSizedId(stream, idW, stack.m_id);
        } else {
            writeSizedId(stream, idW, stack.m_id);
            writeSizedId(stream, countW, stack.m_count);
        }
    }
}

void readStackList(Kestrum::ByteOrderDataStream& stream, H3MStackList& list)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    const uint64_t           idW      = idWidth(features, list);
    const uint64_t           countW   = countWidth(features, list);
    // The entry count of this list is one byte wide whatever size width the stream has; the old
    // width returns when the function ends. The writer needs the same scope to match.
    SizeWidthScope           width(stream, 1);
    const uint64_t           size = stream.readSize(idW + countW);
    list.m_stacks.resize(size);
    for (auto& stack : list.m_stacks) {
        readSizedId(stream, idW, stack.m_id);
        readSizedId(stream, countW, stack.m_count);
    }
}

void writeStackList(Kestrum::ByteOrderDataStream& stream, const H3MStackList& list)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    const uint64_t           idW      = idWidth(features, list);
    const uint64_t           countW   = countWidth(features, list);
    SizeWidthScope           width(stream, 1);
    stream.writeSize(list.m_stacks.size());
    for (const auto& stack : list.m_stacks) {
        writeSizedId(stream, idW, stack.m_id);
        writeSizedId(stream, countW, stack.m_count);
    }
}

void readSeerHutEntries(Kestrum::ByteOrderDataStream& stream, std::vector<H3MSeerHutEntry>& list)
{
    // The shortest entry is a mission byte and a reward byte.
    const uint64_t size = stream.readSize(2);
    list.resize(size);
    for (auto& entry : list)
        entry.readBinary(stream);
}

void writeSeerHutEntries(Kestrum::ByteOrderDataStream& stream, const std::vector<H3MSeerHutEntry>& list)
{
    stream.writeSize(list.size());
    for (const auto& entry : list)
        entry.writeBinary(stream);
}

// ---------------------------------------------------------------- hero sets

void H3MArtSet::readBinary(Kestrum::ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    const uint64_t           artW     = sizedIdBytes(clampWidth(features.m_artifactIdSize, 1, 4));
    // Resized before the flag is read, so a hero without artifacts still has all main slots
    // present.
    m_mainSlots.resize(s_mainSlotsCount);
    stream >> m_hasArts;
    if (!m_hasArts)
        return;
    for (auto& slot : m_mainSlots)
        readSizedId(stream, artW, slot);
    readSizedId(stream, artW, m_cata);
    readSizedId(stream, artW, m_book);
    // This slot sits between the book and the bag only in formats that have it. Reading it
    // elsewhere would take the bag count for an artifact id.
    if (features.m_artSetMisc5)
        readSizedId(stream, artW, m_misc5);
    const uint16_t bagCount = stream.readUInt16();
    requireBytes(stream, bagCount, artW, "Artifact bag");
    m_bagSlots.resize(bagCount);
    for (auto& slot : m_bagSlots)
        readSizedId(stream, artW, slot);
}

void H3MArtSet::writeBinary(Kestrum::ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    const uint64_t           artW     = sizedIdBytes(clampWidth(features.m_artifactIdSize, 1, 4));
    stream << m_hasArts;
    if (!m_hasArts)
        return;
    // No slot count is written, so m_mainSlots must hold s_mainSlotsCount entries, as readBinary
    // leaves it, for the result to be readable.
    for (const auto slot : m_mainSlots)
        writeSizedId(stream, artW, slot);
    writeSizedId(stream, artW, m_cata);
    writeSizedId(stream, artW, m_book);
    if (features.m_artSetMisc5)
        writeSizedId(stream, artW, m_misc5);
    // The bag count is a 16-bit field, and the cast below would turn 65536 into 0.
    if (m_bagSlots.size() > 0xFFFFu)
        throw std::runtime_error("Container is too large:" + std::to_string(m_bagSlots.size()));
    stream << static_cast<uint16_t>(m_bagSlots.size());
    for (const auto slot : m_bagSlots)
        writeSizedId(stream, artW, slot);
}

void H3MSpellSet::readBinary(Kestrum::ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    // The format stores either a bit per spell, a single byte or nothing; in the last case the
    // members keep their values.
    if (features.m_heroSpellBits) {
        stream >> m_hasCustomSpells;
        if (m_hasCustomSpells) {
            m_spells.resize(static_cast<size_t>(std::max(features.m_spellsCount, 0)));
            readFlags(stream, m_spells);
        }
    } else if (features.m_heroSpellByte) {
        // One spell: 254 leaves the hero's default spells, 255 gives none, any other byte is the
        // one spell's flag (the list grows for an id past the format's spells).
        const uint8_t spell = stream.readUInt8();
        m_hasCustomSpells   = spell != 254;
        if (m_hasCustomSpells && spell != 255) {
            // Spell 10 needs at least 11 entries. Taking the larger size keeps a longer list from
            // being cut.
            m_spells.resize(std::max<size_t>(m_spells.size(), size_t(spell) + 1));
            m_spells[spell] = 1;
        }
    }
}

void H3MSpellSet::writeBinary(Kestrum::ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    if (features.m_heroSpellBits) {
        stream << m_hasCustomSpells;
        if (m_hasCustomSpells)
            stream.writeBitVector(m_spells);
    } else if (features.m_heroSpellByte) {
        // The byte holds one spell: the first flagged one.
        uint8_t spell = 254;
        if (m_hasCustomSpells) {
            const auto first = std::find_if(m_spells.begin(), m_spells.end(), [](uint8_t flag) { return flag != 0; });
            const auto index = static_cast<size_t>(first - m_spells.begin());
            // Indexes 254 and 255 would be read back as "default" and "none". The end test comes
            // first because a list of 300 clear flags gives index 300, yet is a valid "none" and
            // is written as 255.
            if (first != m_spells.end() && index >= 254)
                throw std::runtime_error("The hero's spell " + std::to_string(index) + " does not fit the spell byte");
            spell = first == m_spells.end() ? uint8_t(255) : static_cast<uint8_t>(index);
        }
        stream << spell;
    }
}

void H3MPrimSkillSet::readBinary(Kestrum::ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    // Such formats have not even the flag byte, so reading it would shift the rest of the record.
    if (!features.m_heroPrimarySkills)
        return;
    stream >> m_hasCustomPrimSkills;
    if (m_hasCustomPrimSkills) {
        m_primSkills.resize(static_cast<size_t>(std::max(features.m_primarySkillsCount, 0)));
        stream.readBlock(m_primSkills.data(), m_primSkills.size());
    }
}

void H3MPrimSkillSet::writeBinary(Kestrum::ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    if (!features.m_heroPrimarySkills)
        return;
    stream << m_hasCustomPrimSkills;
    // The block is as long as the list, with no count in front, so the list must have
    // m_primarySkillsCount entries to match what readBinary takes.
    if (m_hasCustomPrimSkills)
        stream.writeBlock(m_primSkills.data(), m_primSkills.size());
}

}
