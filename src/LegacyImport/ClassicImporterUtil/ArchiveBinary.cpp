/*
 * Converts archives between file bytes, a binary form of table entries and gaps, and the editable
 * record list. Reading runs detectFormat, readBinary, convertFromBinary; writing runs
 * convertToBinary, then writeBinary, and m_isBinary guards against a step taken in the wrong form.
 * Bytes that no entry claims become padding records, so the data area is one unbroken run that can
 * be written back in place. m_orderedRecords holds raw pointers into m_binaryRecords and
 * m_paddingRecords and must be rebuilt after either vector grows. HDAT goes without table and
 * gaps: its records serve both forms.
 */
#include "Archive.hpp"

#include "PathUtils.hpp"

#include "ByteOrderStream.hpp"
#include "CompressionUtils.hpp"
#include "StringUtils.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace Zarovia {

using Kestrum::ByteOrderDataStream;

namespace {

constexpr uint8_t g_lodSignature[4]  = {'L', 'O', 'D', 0};
constexpr uint8_t g_hdatSignature[4] = {'H', 'D', 'A', 'T'};
// Widths of the fixed name fields: 16 bytes in a LOD entry, 40 in SND and VID. The larger one also
// sizes the local buffers of readNameField and writeNameField.
constexpr size_t  g_lodNameWidth     = 16;
constexpr size_t  g_longNameWidth    = 40;
constexpr size_t  g_lodHeaderSize    = 80;
// Two empty strings, the text count, the blob flag and the parameter count.
constexpr uint64_t g_hdatMinRecordSize = 4 + 4 + 4 + 1 + 4;
// Offsets and sizes are stored as 32-bit numbers, so 64-bit values are tested against this limit
// before they are narrowed.
constexpr uint64_t g_maxU32            = std::numeric_limits<uint32_t>::max();

// Shared by convertFromBinary, which inflates, and convertToBinary, which deflates, so that the
// two stay a matching pair.
const Kestrum::CompressionInfo g_zlib{Kestrum::CompressionInfo::Type::Zlib, 5, false};

// Name field plus 32-bit numbers: LOD 16 + 4 * 4 = 32, SND 40 + 2 * 4 = 48, VID 40 + 4 = 44. It
// must agree with the fields read in readBinaryEntries and written in writeBinary, because
// convertToBinary computes the first data offset from it.
uint64_t tableEntrySize(Archive::BinaryFormat format)
{
    switch (format) {
        case Archive::BinaryFormat::LOD: return 32;
        case Archive::BinaryFormat::SND: return 48;
        default: return 44;
    }
}

// Splits a fixed-width field at its first zero byte into the name and the leftover bytes behind
// the terminator, which are kept so that they can be written back. The width must not exceed
// g_longNameWidth, the size of the buffer.
void readNameField(ByteOrderDataStream& stream, size_t width, std::string& name, std::vector<uint8_t>& garbage)
{
    uint8_t field[g_longNameWidth];
    stream.readBlock(field, width);
    const uint8_t* const fieldStart = field;
    const uint8_t* const fieldEnd   = field + width;
    const uint8_t*       nameEnd    = std::find(fieldStart, fieldEnd, uint8_t(0));
    name.assign(reinterpret_cast<const char*>(fieldStart), static_cast<size_t>(nameEnd - fieldStart));
    garbage.clear();
    // Leftovers need at least one byte after the terminator. A 16-character name in a 16-byte
    // field has no terminator, and nameEnd + 1 would then point past the field.
    if (name.size() + 2 <= width) {
        const uint8_t* garbageEnd = fieldEnd;
        // Trailing zeros are dropped, since writeNameField fills the rest of the field with zeros
        // anyway; zeros in the middle stay. A field of "ab", 0, 7, 0, 9, 0, 0 gives the garbage 7,
        // 0, 9.
        while (garbageEnd > nameEnd + 1 && garbageEnd[-1] == 0)
            --garbageEnd;
        garbage.assign(nameEnd + 1, garbageEnd);
    }
}

void writeNameField(ByteOrderDataStream& stream, size_t width, const std::string& name, const std::vector<uint8_t>& garbage)
{
    if (name.size() + garbage.size() > width)
        throw std::runtime_error("String must be at most " + std::to_string(width) + " symbols: " + name);
    // The zero fill supplies both the terminator and the tail of the field. A name as long as the
    // field leaves no terminator, which readNameField accepts because its search stops at the
    // field's end.
    uint8_t field[g_longNameWidth] = {};
    std::memcpy(field, name.data(), name.size());
    for (size_t i = 0; i < garbage.size() && name.size() + 1 + i < width; ++i)
        field[name.size() + 1 + i] = garbage[i];
    stream.writeBlock(field, width);
}

// Name and extension of a LOD or VID name: the first two dot-separated parts, trimmed.
void splitName(const std::string& fullName, Archive::BinaryRecord& record)
{
    const std::vector<std::string> parts = Kestrum::splitLine(fullName, '.', true);
    record.m_name                        = parts.empty() ? std::string() : parts[0];
    record.m_ext                         = parts.size() >= 2 ? parts[1] : std::string();
}

// Puts back the dot that splitName removed. An SND name is not split, and its "wav" extension is
// set by readBinaryEntries rather than read from the table, so it is left out here.
std::string storedName(Archive::BinaryFormat format, const Archive::BinaryRecord& record)
{
    if (format == Archive::BinaryFormat::SND || record.m_ext.empty())
        return record.m_name;
    return record.m_name + "." + record.m_ext;
}

// The entry's name and extension as stored; a record that gives no stored name (an index written
// by hand) takes its folder name, the extension without the ".gz" of bytes kept compressed.
void setEntryName(const Archive::Record& record, Archive::BinaryRecord& entry)
{
    // For example, a record "foo" with ".pcx.gz" and m_compressOnDisk set becomes the name "foo"
    // and the extension "pcx". Padding is excluded because its name does not go into the table.
    if (record.m_originalBasename.empty() && !record.m_isPadding) {
        std::string ext = record.m_extWithDot;
        if (record.m_compressOnDisk && ext.ends_with(".gz"))
            ext.resize(ext.size() - 3);
        entry.m_name = record.m_basename;
        entry.m_ext  = ext.starts_with('.') ? ext.substr(1) : ext;
        return;
    }
    entry.m_name = record.m_originalBasename;
    entry.m_ext =
        record.m_originalExtWithDot.starts_with('.') ? record.m_originalExtWithDot.substr(1) : record.m_originalExtWithDot;
}

void readBytes(ByteOrderDataStream& stream, Kestrum::ByteArrayHolder& holder)
{
    if (holder.size())
        stream.readBlock(holder.data(), holder.size());
}

void writeBytes(ByteOrderDataStream& stream, const Kestrum::ByteArrayHolder& holder)
{
    if (holder.size())
        stream.writeBlock(holder.data(), holder.size());
}

}

// Sets m_format from the first four bytes, or from the file extension when they match neither
// signature. The bytes are consumed here, while readBinary begins again at the signature or entry
// count, so the stream has to be back at the start of the file before that call.
void Archive::detectFormat(const std::filesystem::path& path, ByteOrderDataStream& stream)
{
    uint8_t signature[4];
    stream.readBlock(signature, sizeof(signature));
    if (std::memcmp(signature, g_hdatSignature, 4) == 0) {
        m_format = BinaryFormat::HDAT;
        return;
    }
    if (std::memcmp(signature, g_lodSignature, 4) == 0) {
        m_format = BinaryFormat::LOD;
        return;
    }
    // SND and VID files open with the entry count instead of a signature, which leaves the
    // extension to tell them apart. A ".lod" file without the signature passes here, but
    // readBinary then refuses it.
    const std::string ext = pathToLowerUtf8(path.filename().extension());
    if (ext == ".lod")
        m_format = BinaryFormat::LOD;
    else if (ext == ".snd")
        m_format = BinaryFormat::SND;
    else if (ext == ".vid")
        m_format = BinaryFormat::VID;
    else
        throw std::runtime_error("Failed to detect binary format for:" + pathToUtf8(path));
}

// Needs m_format to be set and the stream at the start of the file. It consumes what precedes the
// entry count and hands over to readBinaryEntries; HDAT has a layout of its own and is read whole
// by readHdat.
void Archive::readBinary(ByteOrderDataStream& stream)
{
    switch (m_format) {
        case BinaryFormat::LOD: {
            m_isBinary = true;
            uint8_t signature[4];
            stream.readBlock(signature, sizeof(signature));
            stream >> m_lodFormat;
            if (std::memcmp(signature, g_lodSignature, 4) != 0)
                throw std::runtime_error("LOD signature is not found");
            break;
        }
        case BinaryFormat::HDAT:
            readHdat(stream);
            m_isBinary = true;
            return;
        case BinaryFormat::SND:
        case BinaryFormat::VID: m_isBinary = true; break;
        default: throw std::runtime_error("Invalid binary format is set");
    }
    readBinaryEntries(stream);
}

// Rebuilds the pointer list from scratch over both vectors. It has to run again after addPadding,
// whose push_back may move the padding records and leave the old pointers dangling.
void Archive::sortByOffset()
{
    m_orderedRecords.clear();
    m_orderedRecords.reserve(m_binaryRecords.size() + m_paddingRecords.size());
    for (BinaryRecord& record : m_binaryRecords)
        m_orderedRecords.push_back(&record);
    for (BinaryRecord& record : m_paddingRecords)
        m_orderedRecords.push_back(&record);
    // At equal offsets an empty entry comes first; then table entries in table order, then gaps.
    std::stable_sort(m_orderedRecords.begin(), m_orderedRecords.end(), [](const BinaryRecord* a, const BinaryRecord* b) {
        // The size breaks ties so that an empty entry is not taken for an overlap. With sizes 0
        // and 50 at offset 100, the empty one comes first and spans 100 - 100 = 0 bytes, while the
        // other runs on to the next offset. In reverse order the 50 bytes would have a span of 0
        // and be refused.
        if (a->m_offset != b->m_offset)
            return a->m_offset < b->m_offset;
        return a->m_storedSize < b->m_storedSize;
    });
}

// Records a gap as a padding entry, with its size and offset checked before they are narrowed to
// 32 bits. The new entry is not yet in m_orderedRecords, so the caller sorts again afterwards. The
// end offset is capped, not refused, when it lies beyond 32 bits.
void Archive::addPadding(std::string name, uint64_t offset, uint64_t size, uint64_t logEnd)
{
    if (size > g_maxU32 || offset > g_maxU32)
        throw std::runtime_error(
            "Gap at offset " + std::to_string(offset) + " of size " + std::to_string(size) + " does not fit an archive entry");
    *m_log << "detected GAP in binary data at [" << offset << ".." << logEnd << "], creating padding blob '" << name
           << "' of size=" << size << "\n";
    BinaryRecord padding;
    padding.m_name             = std::move(name);
    padding.m_offset           = static_cast<uint32_t>(offset);
    padding.m_storedSize       = static_cast<uint32_t>(size);
    padding.m_uncompressedSize = static_cast<uint32_t>(size);
    padding.m_endOffset        = static_cast<uint32_t>(std::min(logEnd, g_maxU32));
    m_paddingRecords.push_back(std::move(padding));
}

// Reads the table, derives each entry's span from the sorted offsets, turns unclaimed bytes into
// padding and then takes the data in one forward pass. Table entries may be in a different order
// from their data. An empty table, overlapping entries or data that starts inside the table throw.
void Archive::readBinaryEntries(ByteOrderDataStream& stream)
{
    Kestrum::ByteOrderBuffer& buffer    = stream.getBuffer();
    const uint64_t            entrySize = tableEntrySize(m_format);

    // The whole table must fit in the bytes left before any entry is made.
    const uint64_t count = stream.readSize(entrySize);
    if (count == 0)
        throw std::runtime_error("Archive contains 0 records, probably it's corrupted");
    // The LOD header lies between the count and the table, so the check made by readSize counted
    // its 80 bytes as room for entries. Two entries pass that check with 64 bytes left, though
    // header and table need 144; hence the second check.
    if (m_format == BinaryFormat::LOD) {
        m_lodHeader.resize(g_lodHeaderSize);
        stream.readBlock(m_lodHeader.data(), g_lodHeaderSize);
        if (count * entrySize > buffer.remainingRead())
            throw std::runtime_error("Got size that exceedes remaining buffer!");
    }

    m_paddingRecords.clear();
    m_binaryRecords.clear();
    m_binaryRecords.resize(count); // each entry with a byte vector of its own
    for (uint64_t i = 0; i < count; ++i) {
        BinaryRecord& record = m_binaryRecords[i];
        std::string   name;
        switch (m_format) {
            case BinaryFormat::LOD:
                readNameField(stream, g_lodNameWidth, name, record.m_filenameGarbage);
                splitName(name, record);
                stream >> record.m_offset >> record.m_uncompressedSize >> record.m_unknown1 >> record.m_compressedSize;
                // A compressed size of 0 marks an entry stored as it is. Sizes of 500 uncompressed
                // and 0 compressed give 500 stored bytes; 500 and 200 give 200.
                record.m_storedSize = record.m_compressedSize ? record.m_compressedSize : record.m_uncompressedSize;
                break;
            case BinaryFormat::SND:
                readNameField(stream, g_longNameWidth, record.m_name, record.m_filenameGarbage);
                record.m_ext = "wav";
                stream >> record.m_offset >> record.m_uncompressedSize;
                record.m_storedSize = record.m_uncompressedSize;
                break;
            default:
                readNameField(stream, g_longNameWidth, name, record.m_filenameGarbage);
                splitName(name, record);
                // A VID table holds no sizes. The stored size stays 0 until it is derived from the
                // next offset below.
                stream >> record.m_offset;
                break;
        }
        record.m_index = i;
    }

    sortByOffset();
    const uint64_t fileSize    = static_cast<uint64_t>(buffer.size());
    const uint64_t tableEnd    = static_cast<uint64_t>(buffer.readOffset());
    // front() is valid because a count of 0 was refused above. The padding list is still empty, so
    // this is the lowest offset in the table.
    const uint64_t firstOffset = m_orderedRecords.front()->m_offset;

    // Every span is checked against the file and the next entry before any bytes are allocated.
    std::vector<uint64_t> ends(m_orderedRecords.size());
    for (size_t k = 0; k < m_orderedRecords.size(); ++k) {
        BinaryRecord& record = *m_orderedRecords[k];
        ends[k]              = k + 1 < m_orderedRecords.size() ? m_orderedRecords[k + 1]->m_offset : fileSize;
        record.m_endOffset   = static_cast<uint32_t>(std::min(ends[k], g_maxU32));
        // Tested before the subtraction below, which is unsigned: for the last entry, an offset
        // beyond fileSize would wrap to a huge span. For the others the sort order keeps the next
        // offset from being smaller.
        if (record.m_offset > fileSize)
            throw std::runtime_error("Record '" + storedName(m_format, record) + "' at offset " + std::to_string(record.m_offset)
                + " starts past the end of the file of size " + std::to_string(fileSize));
        const uint64_t span = ends[k] - record.m_offset;
        if (record.m_storedSize > span) {
            const bool last = k + 1 == m_orderedRecords.size();
            throw std::runtime_error("Record '" + storedName(m_format, record) + "' at offset " + std::to_string(record.m_offset)
                + " of size " + std::to_string(record.m_storedSize)
                + (last ? " reaches past the end of the file of size " + std::to_string(fileSize)
                        : " overlaps the next record at offset " + std::to_string(ends[k])));
        }
    }

    // These pointers lead to table entries alone, as the padding list was empty at the last sort.
    // They stay valid while addPadding grows m_paddingRecords in the loop.
    const std::vector<BinaryRecord*> ordered    = m_orderedRecords;
    uint64_t                         gapCounter = 0;
    for (size_t k = 0; k < ordered.size(); ++k) {
        BinaryRecord&  record = *ordered[k];
        const uint64_t span   = ends[k] - record.m_offset;
        // An entry without a size takes its whole span, which is how VID entries get theirs: at
        // offset 100 with the next at 180, it holds 80 bytes. The uncompressed size of a VID entry
        // stays 0, as its table has no such field.
        if (record.m_storedSize == 0) {
            if (span > g_maxU32)
                throw std::runtime_error("Record '" + storedName(m_format, record) + "' at offset "
                    + std::to_string(record.m_offset) + " spans more than 4 GiB");
            record.m_storedSize = static_cast<uint32_t>(span);
            if (m_format != BinaryFormat::VID && record.m_compressedSize == 0)
                record.m_uncompressedSize = record.m_storedSize;
        }
        if (span > record.m_storedSize) {
            // An entry of 50 bytes at offset 100 with the next at 180 has a span of 80 and a gap
            // of 30, so the padding covers 150 to 180. Behind the last entry the gap runs to the
            // end of the file.
            const uint64_t gap = span - record.m_storedSize;
            addPadding("__PAD_" + std::to_string(gapCounter++), ends[k] - gap, gap, ends[k]);
        }
    }
    sortByOffset();

    if (firstOffset < tableEnd)
        throw std::runtime_error("First record offset [" + std::to_string(firstOffset) + "] is less than current offset ["
            + std::to_string(tableEnd) + "]");
    // Bytes between the table and the first entry become padding too. When both offsets are equal,
    // the data follows the table directly and nothing is added.
    if (firstOffset > tableEnd) {
        addPadding("__PAD", tableEnd, firstOffset - tableEnd, firstOffset);
        sortByOffset();
    }

    // Numbers entries and gaps in one sequence, by which convertToBinary later restores the order
    // of the data. With the gaps filled, each record has to begin where the one before it ended,
    // and the offset check holds the stream to that.
    int64_t order = 0;
    for (BinaryRecord* record : m_orderedRecords) {
        record->m_binaryOrder = order++;
        if (static_cast<uint64_t>(buffer.readOffset()) != record->m_offset)
            throw std::runtime_error("Record offset mismatch for '" + record->m_name
                + "', expected=" + std::to_string(record->m_offset) + ", but get=" + std::to_string(buffer.readOffset()));
        // Copied straight from the file's bytes: the spans were checked above.
        const uint8_t* bytes = buffer.takeRead(record->m_storedSize);
        record->m_blob.ref().assign(bytes, bytes + record->m_storedSize);
        buffer.markRead(record->m_storedSize);
    }
}

// Reads the records in the field order that writeHdat uses. Each list size is checked against the
// smallest size of its elements before the list is resized: 4 bytes for a text, which has at least
// a length, 4 for a parameter and 1 for a blob byte.
void Archive::readHdat(ByteOrderDataStream& stream)
{
    uint8_t signature[4];
    stream.readBlock(signature, sizeof(signature));
    if (std::memcmp(signature, g_hdatSignature, 4) != 0)
        throw std::runtime_error("HDAT signature is not found");
    stream >> m_lodFormat;

    // Checked against the smallest record before the list is made.
    const uint64_t count = stream.readSize(g_hdatMinRecordSize);
    m_hdatRecords.clear();
    m_hdatRecords.resize(count); // each record with a byte vector of its own
    for (HdatRecord& record : m_hdatRecords) {
        stream.readString(record.m_basename);
        stream.readString(record.m_filenameAlt);
        record.m_texts.resize(stream.readSize(4));
        for (std::string& text : record.m_texts)
            stream.readString(text);
        uint8_t hasBlob = 0;
        stream >> hasBlob;
        // A nonzero flag counts as true, and writeHdat writes it back as 1.
        record.m_hasBlob = hasBlob != 0;
        if (record.m_hasBlob) {
            record.m_blob.m_data.ref().resize(stream.readSize(1));
            readBytes(stream, record.m_blob.m_data);
            record.m_blob.m_loaded = true;
        }
        record.m_params.resize(stream.readSize(4));
        for (uint32_t& param : record.m_params)
            stream >> param;
    }
}

// The blobs must already be in memory, because nothing is loaded here; convertToBinary does that
// for blobs known by their path.
void Archive::writeHdat(ByteOrderDataStream& stream) const
{
    stream.writeBlock(g_hdatSignature, sizeof(g_hdatSignature));
    stream << m_lodFormat;
    stream.writeSize(m_hdatRecords.size());
    for (const HdatRecord& record : m_hdatRecords) {
        stream.writeString(record.m_basename);
        stream.writeString(record.m_filenameAlt);
        stream.writeSize(record.m_texts.size());
        for (const std::string& text : record.m_texts)
            stream.writeString(text);
        stream << static_cast<uint8_t>(record.m_hasBlob ? 1 : 0);
        if (record.m_hasBlob) {
            stream.writeSize(record.m_blob.m_data.size());
            writeBytes(stream, record.m_blob.m_data);
        }
        stream.writeSize(record.m_params.size());
        for (uint32_t param : record.m_params)
            stream << param;
    }
}

// Writes the table in m_binaryRecords order, then the data in m_orderedRecords order. Offsets are
// written as they stand, so they must already match that data order, as readBinary and
// convertToBinary leave them.
void Archive::writeBinary(ByteOrderDataStream& stream) const
{
    if (!m_isBinary)
        throw std::runtime_error("Need to convertToBinary() first!");
    switch (m_format) {
        case BinaryFormat::HDAT: writeHdat(stream); return;
        case BinaryFormat::LOD:
            stream.writeBlock(g_lodSignature, sizeof(g_lodSignature));
            stream << m_lodFormat;
            break;
        case BinaryFormat::SND:
        case BinaryFormat::VID: break;
        default: throw std::runtime_error("Invalid binary format is set");
    }

    stream.writeSize(m_binaryRecords.size());
    if (m_format == BinaryFormat::LOD)
        stream.writeBlock(m_lodHeader.data(), m_lodHeader.size());
    for (const BinaryRecord& record : m_binaryRecords) {
        switch (m_format) {
            case BinaryFormat::LOD:
                writeNameField(stream, g_lodNameWidth, storedName(m_format, record), record.m_filenameGarbage);
                stream << record.m_offset << record.m_uncompressedSize << record.m_unknown1 << record.m_compressedSize;
                break;
            case BinaryFormat::SND:
                writeNameField(stream, g_longNameWidth, record.m_name, record.m_filenameGarbage);
                stream << record.m_offset << record.m_uncompressedSize;
                break;
            default:
                writeNameField(stream, g_longNameWidth, storedName(m_format, record), record.m_filenameGarbage);
                stream << record.m_offset;
                break;
        }
    }
    // Padding has no table entry, but its bytes are written here in their place; without them the
    // offsets of later entries would be wrong.
    for (const BinaryRecord* record : m_orderedRecords)
        writeBytes(stream, record->m_blob);
}

// Builds m_records from the table entries and then the gaps, with names in lower case and the
// stored spelling kept beside them. With uncompress set, compressed entries are inflated;
// otherwise they keep their bytes and gain ".gz", so "Foo.PCX" becomes "foo.pcx.gz".
void Archive::convertFromBinary(bool uncompress)
{
    if (!m_isBinary)
        throw std::runtime_error("Archive is already in non-binary format, no need for convertToBinary()");
    m_isBinary = false;
    if (m_format == BinaryFormat::HDAT)
        return;

    m_records.clear();
    m_records.reserve(m_binaryRecords.size() + m_paddingRecords.size());
    for (const BinaryRecord& entry : m_binaryRecords) {
        Record record;
        record.m_blob.m_data           = entry.m_blob;
        record.m_blob.m_loaded         = true;
        record.m_originalBasename      = entry.m_name;
        record.m_basename              = toLowerBytes(entry.m_name);
        record.m_originalExtWithDot    = entry.m_ext.empty() ? std::string() : "." + entry.m_ext;
        record.m_extWithDot            = toLowerBytes(record.m_originalExtWithDot);
        record.m_unknown1              = entry.m_unknown1;
        record.m_filenameGarbage       = entry.m_filenameGarbage;
        record.m_binaryOrder           = entry.m_binaryOrder;
        record.m_compressInArchive     = entry.m_compressedSize != 0;
        // Kept for compressed entries because convertToBinary cannot tell the inflated size from
        // bytes that are still compressed.
        record.m_uncompressedSizeCache = record.m_compressInArchive ? entry.m_uncompressedSize : 0;
        record.m_compressOnDisk        = record.m_compressInArchive && !uncompress;
        if (record.m_compressOnDisk) {
            record.m_extWithDot += ".gz";
        } else if (record.m_compressInArchive) {
            Kestrum::ByteArrayHolder inflated;
            Kestrum::uncompressDataBuffer(entry.m_blob, inflated, g_zlib, entry.m_uncompressedSize);
            record.m_blob.m_data = inflated;
        }
        m_records.push_back(std::move(record));
    }
    for (const BinaryRecord& entry : m_paddingRecords) {
        Record record;
        // The flag keeps this record out of the table when convertToBinary runs. Unlike an entry's
        // name, a padding name keeps its case.
        record.m_isPadding        = true;
        record.m_originalBasename = entry.m_name;
        record.m_basename         = entry.m_name;
        record.m_binaryOrder      = entry.m_binaryOrder;
        record.m_blob.m_data      = entry.m_blob;
        record.m_blob.m_loaded    = true;
        m_records.push_back(std::move(record));
    }
}

// Checks counts, header and names first, then loads the blobs, settles their sizes and lays the
// data out behind the table. Offsets are assigned anew, so records may have changed size since
// they were read.
void Archive::convertToBinary()
{
    if (m_isBinary)
        throw std::runtime_error("Archive is already in binary format, no need for convertToBinary()");
    // A file the readers refuse is not made: they need at least one table entry and, in a LOD, the
    // whole header (an index without one gets zeros).
    if (m_format != BinaryFormat::HDAT && m_format != BinaryFormat::Invalid
        && std::none_of(m_records.begin(), m_records.end(), [](const Record& record) { return !record.m_isPadding; }))
        throw std::runtime_error("Archive has no records to write; an archive file needs at least one");
    if (m_format == BinaryFormat::LOD && !m_lodHeader.empty() && m_lodHeader.size() != g_lodHeaderSize)
        throw std::runtime_error("LOD header must hold " + std::to_string(g_lodHeaderSize) + " bytes, the archive has "
            + std::to_string(m_lodHeader.size()));
    // Every table entry's name fits its field before anything is converted.
    if (m_format != BinaryFormat::HDAT) {
        const size_t width = m_format == BinaryFormat::LOD ? g_lodNameWidth : g_longNameWidth;
        for (size_t i = 0; i < m_records.size(); ++i) {
            const Record& record = m_records[i];
            if (record.m_isPadding)
                continue;
            BinaryRecord entry;
            setEntryName(record, entry);
            const std::string name = storedName(m_format, entry);
            if (name.size() + record.m_filenameGarbage.size() > width)
                throw std::runtime_error("Record #" + std::to_string(i) + " '" + name + "': the name does not fit the "
                    + std::to_string(width) + " bytes of a table entry's name field");
        }
    }
    m_isBinary = true;
    // After the check above the header has either 0 or 80 bytes, so this adds 80 zeros or changes
    // nothing.
    if (m_format == BinaryFormat::LOD)
        m_lodHeader.resize(g_lodHeaderSize);
    if (m_format == BinaryFormat::HDAT) {
        for (HdatRecord& record : m_hdatRecords) {
            if (record.m_hasBlob)
                record.m_blob.load();
        }
        return;
    }

    m_binaryRecords.clear();
    m_paddingRecords.clear();
    m_orderedRecords.clear();
    for (size_t i = 0; i < m_records.size(); ++i) {
        Record&      record = m_records[i];
        BinaryRecord entry;
        setEntryName(record, entry);
        entry.m_filenameGarbage = record.m_filenameGarbage;
        entry.m_unknown1        = record.m_unknown1;

        record.m_blob.load();
        entry.m_blob        = record.m_blob.m_data;
        const uint64_t size = entry.m_blob.size();
        if (size > g_maxU32)
            throw std::runtime_error(
                "Record '" + record.fullName() + "' of " + std::to_string(size) + " bytes is too large for an archive entry");
        entry.m_storedSize       = static_cast<uint32_t>(size);
        entry.m_uncompressedSize = static_cast<uint32_t>(size);
        // Bytes already compressed on disk go in unchanged, with the inflated size taken from the
        // cache. An entry stored plain keeps a compressed size of 0, which readers take as the
        // mark of uncompressed data.
        if (record.m_compressInArchive) {
            entry.m_uncompressedSize = record.m_uncompressedSizeCache;
            entry.m_compressedSize   = static_cast<uint32_t>(size);
        }
        entry.m_binaryOrder = record.m_binaryOrder;
        entry.m_index       = i;
        // Plain bytes that belong compressed in the archive are deflated here. Their present
        // length replaces the cached size, which may be out of date or 0; 500 bytes deflated to
        // 200 give 500 uncompressed, 200 compressed and 200 stored.
        if (record.m_compressInArchive && !record.m_compressOnDisk) {
            entry.m_uncompressedSize = static_cast<uint32_t>(size);
            Kestrum::ByteArrayHolder deflated;
            Kestrum::compressDataBuffer(record.m_blob.m_data, deflated, g_zlib);
            if (deflated.size() > g_maxU32)
                throw std::runtime_error("Record '" + record.fullName() + "' is too large for an archive entry");
            entry.m_blob           = deflated;
            entry.m_storedSize     = static_cast<uint32_t>(deflated.size());
            entry.m_compressedSize = entry.m_storedSize;
        }
        (record.m_isPadding ? m_paddingRecords : m_binaryRecords).push_back(std::move(entry));
    }

    // Pointers are taken once both vectors are complete, since a later push_back could move the
    // entries.
    for (BinaryRecord& entry : m_binaryRecords)
        m_orderedRecords.push_back(&entry);
    for (BinaryRecord& entry : m_paddingRecords)
        m_orderedRecords.push_back(&entry);
    // Stable: equal binary orders keep table entries first, in table order.
    std::stable_sort(m_orderedRecords.begin(), m_orderedRecords.end(),
        [](const BinaryRecord* a, const BinaryRecord* b) { return a->m_binaryOrder < b->m_binaryOrder; });

    // The data starts behind signature, format and count (3 * 4 = 12 bytes) in a LOD, or behind
    // the count alone (4 bytes) otherwise, plus the LOD header and the table. A LOD with two
    // entries starts its data at 64 + 12 + 80 = 156; if the first record stores 100 bytes, the
    // next starts at 256.
    const uint64_t headerSize = m_format == BinaryFormat::LOD ? 12 : 4;
    const uint64_t lodHeader  = m_format == BinaryFormat::LOD ? g_lodHeaderSize : 0;
    uint64_t       offset     = tableEntrySize(m_format) * m_binaryRecords.size() + headerSize + lodHeader;
    for (BinaryRecord* entry : m_orderedRecords) {
        // The running offset is 64-bit, so passing the limit is noticed here instead of wrapping
        // when it is narrowed.
        if (offset > g_maxU32)
            throw std::runtime_error("Archive data of more than 4 GiB: record '" + storedName(m_format, *entry)
                + "' would start at offset " + std::to_string(offset));
        entry->m_offset = static_cast<uint32_t>(offset);
        offset += entry->m_storedSize;
    }
}

}
