/*
 * Carries a map, saved game or campaign between files on disk and the converter's in-memory forms,
 * one step per method. The steps share m_buffer, whose state and compression method decide which
 * step may come next; a step that needs another state throws. Binary input is read, has its gzip
 * members detected, is unpacked as one piece or in parts and then parsed; output takes the reverse
 * path. JSON goes through the buffer's tree or is streamed from the map, and a campaign can also
 * live in a folder of map files beside a meta.json. Two checks compare the input and output files
 * of a round trip.
 */
#include "Converter/MapConverter.hpp"

#include "Converter/MapConverterUtils.hpp"
#include "Legacy/TextReading.hpp"
#include "Legacy/ZRToH3MConverter.hpp"

#include "CompressionUtils.hpp"
#include "FileIOUtils.hpp"
#include "JsonTextWriter.hpp"
#include "JsonUtils.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <set>
#include <string_view>
#include <system_error>

namespace Zarovia {

namespace {

// A pos equal to the size is allowed and leaves zero bytes to look at; a larger one must be
// stopped first, because data.size() - pos would wrap around to a huge length.
bool hasGzipSignature(const std::vector<uint8_t>& data, size_t pos)
{
    return pos <= data.size() && Kestrum::isGzipMemberStart(data.data() + pos, data.size() - pos);
}

// Packing, unpacking and the first inflate in detectCompression all take these settings, so a
// change here touches reading and writing alike.
Kestrum::CompressionInfo gzipInfo()
{
    // A member whose trailing check fails is damaged, not accepted.
    return {Kestrum::CompressionInfo::Type::Gzip, 5, false};
}

Kestrum::ByteArrayHolder gzipPack(const Kestrum::ByteArrayHolder& data)
{
    Kestrum::ByteArrayHolder out;
    Kestrum::compressDataBuffer(data, out, gzipInfo());
    return out;
}

// The trailer's size field (modulo 2^32) of a single member sizes the output; only a hint.
size_t gzipSizeHint(const std::vector<uint8_t>& bytes)
{
    // A gzip header takes at least 10 bytes and the trailer 8, so anything shorter holds no whole
    // member and has no size field to read.
    if (bytes.size() < 18)
        return 0;
    const size_t end = bytes.size();
    // The field is little-endian: last bytes 00 10 00 00 give 0x1000, or 4096. Each byte is
    // widened before its shift, since a plain byte would be promoted to int and could reach the
    // sign bit at 24. With several members or bytes after them, the value does not describe the
    // first member.
    return size_t(bytes[end - 4]) | size_t(bytes[end - 3]) << 8 | size_t(bytes[end - 2]) << 16 | size_t(bytes[end - 1]) << 24;
}

// The path serves only the error text; the input is left as it is and the unpacked bytes come back
// in a new holder.
Kestrum::ByteArrayHolder gzipUnpack(const Kestrum::ByteArrayHolder& data, const std::filesystem::path& path)
{
    Kestrum::ByteArrayHolder out;
    try {
        Kestrum::uncompressDataBuffer(data, out, gzipInfo(), gzipSizeHint(data.ref()));
    } catch (const std::exception& e) {
        throw std::runtime_error(
            "Failed to unpack " + pathToUtf8(path) + ": the gzip data is damaged or cut off (" + e.what() + ")");
    }
    return out;
}

Kestrum::PropertyTree readJsonFile(const std::filesystem::path& path)
{
    // Reading stays outside the try block, so its own error passes through unchanged; only a parse
    // error gets the path appended.
    const std::string text = Kestrum::readFileIntoBuffer(path);
    try {
        return Kestrum::readJsonFromBuffer(text);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(e.what()) + ": " + pathToUtf8(path));
    }
}

void writeJsonFile(const std::filesystem::path& path, const Kestrum::PropertyTree& tree, bool pretty)
{
    // The whole text is made before the file is touched, so a tree that cannot be written as JSON
    // leaves an existing file as it was.
    std::string text;
    try {
        text = Kestrum::writeJsonToBuffer(tree, pretty);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(e.what()) + ": " + pathToUtf8(path));
    }
    Kestrum::writeFileFromBuffer(path, text);
}

// New compressed bytes: what detectCompression inflated belongs to the old ones.
void dropFirstMember(MapConverter::FileBuffer& buffer)
{
    buffer.m_firstMember    = Kestrum::ByteArrayHolder();
    // The flag, not the holder's size, tells whether a member was kept, because a member can
    // inflate to zero bytes.
    buffer.m_hasFirstMember = false;
}

void requireMethod(const MapConverter::FileBuffer& buffer)
{
    // detectCompression sets Undefined before it looks at the data, so this also stops the steps
    // that follow a detection that threw.
    if (buffer.m_compressionMethod == MapConverter::CompressionMethod::Undefined)
        throw std::runtime_error("CompressionMethod need to be defined (or detected).");
}

std::string asciiLower(std::string text)
{
    // std::tolower is undefined for negative values, which a plain char can have for the bytes of
    // non-ASCII UTF-8 text, hence the detour through unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One plain component that names a file inside the folder, other than the campaign's own document.
bool isFolderEntryName(const std::string& name)
{
    // The length is given because the set includes a NUL character; without it the view would end
    // before that character and hold only three.
    static constexpr std::string_view s_notInName("/\\:\0", 4);
    // The reserved name is compared in lower case, so "META.JSON" is refused too: on a file system
    // that ignores case it would be the same file as the campaign's document.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(s_notInName) == std::string::npos
        && asciiLower(name) != "meta.json";
}

// The last component of a folder list path; anything that would leave the folder is refused.
std::string folderEntryName(const std::string& name)
{
    // Both separators count on every platform: "maps/a.h3m" gives "a.h3m", while "maps/" leaves an
    // empty name and "maps/.." leaves "..", which both throw. The exact spelling "meta.json" is
    // let through because the entry from metaFileBuffer passes here as well.
    const size_t cut  = name.find_last_of("/\\");
    std::string  last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (!isFolderEntryName(last) && last != "meta.json")
        throw std::runtime_error("Invalid file name '" + name + "' for the folder list");
    return last;
}

// A name longer than a file system's names (255 bytes) loses the end of its stem, never inside a
// character; its extension stays.
std::string fittedFileName(const std::string& name)
{
    constexpr size_t s_nameMax = 255;
    if (name.size() <= s_nameMax)
        return name;
    // A leading dot starts no extension, and neither does a tail of more than 16 bytes counted
    // with its dot; such names are simply cut at the end.
    const size_t      dot       = name.find_last_of('.');
    const bool        extension = dot != std::string::npos && dot > 0 && name.size() - dot <= 16;
    const std::string tail      = extension ? name.substr(dot) : std::string();
    // A 300-byte name ending in ".h3m" gets cut = 255 - 4 = 251. Bytes of the form 10xxxxxx
    // continue a UTF-8 character, so if a three-byte character starts at 250, name[251] is such a
    // byte and cut steps back to 250, dropping the character whole.
    size_t            cut       = s_nameMax - tail.size();
    while (cut > 0 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut) + tail;
}

// The names of the scenario maps inside the folder, which meta.json does not keep: the stored
// names, shortened where a file system could not hold them. A name that is not one plain component,
// or that an earlier scenario took already (letter case aside), becomes "file<i>.h3m", made unique
// with a count when even that is taken.
std::vector<std::string> folderFileNames(const std::vector<std::string>& stored)
{
    std::vector<std::string> names;
    std::set<std::string>    taken;
    for (size_t i = 0; i < stored.size(); ++i) {
        // Shortening comes before the duplicate test, so two long names that differ only in the
        // part cut off are seen as equal and the later one gets a "file<i>" name.
        std::string name = fittedFileName(stored[i]);
        if (!isFolderEntryName(name) || taken.contains(asciiLower(name))) {
            const std::string base = "file" + std::to_string(i);
            name                   = base + ".h3m";
            // If scenario 0 is stored as "file1.h3m" and scenario 1 has an empty name, scenario 1
            // first tries "file1.h3m", finds it taken and becomes "file1-2.h3m".
            for (int k = 2; taken.contains(asciiLower(name)); ++k)
                name = base + "-" + std::to_string(k) + ".h3m";
        }
        taken.insert(asciiLower(name));
        names.push_back(std::move(name));
    }
    return names;
}

// The campaign's own document in the folder list: its tree and its compact text.
MapConverter::FileBuffer metaFileBuffer(const Kestrum::PropertyTree& meta)
{
    // The state is set to Uncompressed because writeFolderList demands it of each entry; what it
    // writes is m_data, not the tree.
    MapConverter::FileBuffer file;
    const auto               text = Kestrum::writeJsonToBuffer(meta, false);
    file.m_tree                   = meta;
    file.m_data.ref().assign(text.begin(), text.end());
    file.m_state = MapConverter::BufferState::Uncompressed;
    file.m_path  = "meta.json";
    return file;
}

// "map.json" -> "map.readable.json", beside the original.
std::filesystem::path readableCopyPath(const std::filesystem::path& path)
{
    auto copy = path;
    copy.replace_filename(path.stem().string() + ".readable" + path.extension().string());
    return copy;
}

}

void requireState(const MapConverter::FileBuffer& buffer, MapConverter::BufferState state)
{
    // Invalid, which a failed read leaves behind, matches neither Compressed nor Uncompressed, so
    // such a buffer is refused by both kinds of step.
    if (buffer.m_state == state)
        return;
    throw std::runtime_error(state == MapConverter::BufferState::Compressed ? "Buffer needs to be in Compressed state."
                                                                            : "Buffer needs to be in Uncompressed state.");
}

void readRecordBytes(const Kestrum::ByteArrayHolder& data, const std::function<void(Kestrum::ByteOrderDataStream&)>& reader)
{
    // The buffer is declared outside the try block so that the handler can still ask it how far
    // reading got; that position is the offset in the message.
    Kestrum::ByteOrderBuffer     buffer(data, true);
    Kestrum::ByteOrderDataStream stream(buffer);
    try {
        reader(stream);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(e.what()) + ", offset=" + std::to_string(buffer.readOffset()));
    }
}

Kestrum::ByteArrayHolder joinParts(const std::vector<Kestrum::ByteArrayHolder>& parts)
{
    Kestrum::ByteArrayHolder joined;
    // The sizes are summed first so that one reservation covers all parts and the inserts need not
    // reallocate.
    size_t                   size = 0;
    for (const auto& part : parts)
        size += part.size();
    joined.ref().reserve(size);
    for (const auto& part : parts)
        joined.ref().insert(joined.ref().end(), part.ref().begin(), part.ref().end());
    return joined;
}

Kestrum::ByteArrayHolder writeRecordBytes(const std::function<void(Kestrum::ByteOrderDataStream&)>& writer)
{
    Kestrum::ByteArrayHolder     data;
    Kestrum::ByteOrderBuffer     buffer(data, true);
    Kestrum::ByteOrderDataStream stream(buffer);
    // An exception from the writer leaves before anything is returned, so a caller that assigns
    // the result to m_buffer.m_data keeps its old bytes.
    writer(stream);
    return data;
}

void MapConverter::readBinaryBufferData()
{
    m_buffer.m_path  = m_inputFilename;
    // Invalid holds while the file is read: if reading throws, the buffer is not mistaken for one
    // that holds the new file.
    m_buffer.m_state = BufferState::Invalid;
    m_buffer.m_data  = Kestrum::readFileIntoHolder(m_inputFilename);
    // Compressed here means "as stored in the file". A plain file gets this state too, and
    // uncompressRaw later changes only the state for it.
    m_buffer.m_state = BufferState::Compressed;
    dropFirstMember(m_buffer);
    m_buffer.m_bytesAfterMembers.clear();
    m_logOutput << m_indent << "Read " << m_buffer.m_data.size() << " bytes from: " << pathToUtf8(m_buffer.m_path) << "\n";
}

// Members are found by inflating one after another: each ends where its trailer ends, and the
// next starts there when a member header follows (whatever optional fields its flags announce).
// Bytes after the last member stay in the last part, also when they begin like a member header
// but do not inflate to a whole member: a map is one member, a campaign one per part, and what
// follows them is no part of the file's content. A member that inflates whole but fails its check
// is damaged.
void MapConverter::detectCompression()
{
    // All results are reset before the state check and the inflating, so a call that throws leaves
    // no offsets and an Undefined method, which the unpacking steps refuse.
    m_buffer.m_compressedOffsets.clear();
    m_buffer.m_compressionMethod = CompressionMethod::Undefined;
    m_buffer.m_bytesAfterMembers.clear();
    m_buffer.m_membersEnd = 0;
    dropFirstMember(m_buffer);
    requireState(m_buffer, BufferState::Compressed);

    const auto& data = m_buffer.m_data.ref();
    // A gzip header has at least 10 bytes, so shorter data counts as plain. The offsets stay empty
    // for plain data: uncompressRaw accepts it as it stands, while uncompressRawParts throws.
    if (data.size() < 10 || !hasGzipSignature(data, 0)) {
        m_buffer.m_compressionMethod = CompressionMethod::NoCompression;
        return;
    }

    const auto damaged = [this](size_t at, const std::string& what) {
        return std::runtime_error("The gzip member at offset " + std::to_string(at) + " of " + pathToUtf8(m_buffer.m_path)
            + " is damaged or cut off (" + what + ")");
    };
    size_t first = 0;
    try {
        // The first member is inflated whole to find its end anyway: its bytes are kept for
        // uncompressRaw, which unpacks that member.
        first = Kestrum::uncompressDataBuffer(m_buffer.m_data, m_buffer.m_firstMember, gzipInfo(), gzipSizeHint(data));
    } catch (const std::exception& e) {
        throw damaged(0, e.what());
    }
    // The walk goes on from where the first member ended, so that member is not inflated twice.
    const Kestrum::GzipMemberWalk walk = Kestrum::walkGzipMembers(data.data(), data.size(), first);
    if (walk.damaged)
        throw damaged(walk.end, walk.damage);
    // Bytes after the last whole member are logged alike, whether they begin like a member or not.
    if (walk.end < data.size()) {
        m_buffer.m_bytesAfterMembers = "the " + std::to_string(data.size() - walk.end) + " bytes from offset "
            + std::to_string(walk.end) + " are no whole gzip member ("
            + (walk.notAMember.empty() ? std::string("no gzip member header") : walk.notAMember) + ")";
        m_logOutput << m_indent << "Ignored: " << m_buffer.m_bytesAfterMembers << "\n";
    }
    m_buffer.m_membersEnd = walk.end;
    // N members give N + 1 offsets, so neighbours bound a part. A 900-byte file with members at 0
    // and 500, the second ending at 880, gives {0, 500, 900}: the closing entry is the data size,
    // which keeps the last 20 bytes in the last part, and m_membersEnd holds 880.
    std::vector<uint64_t> offsets{0};
    offsets.insert(offsets.end(), walk.starts.begin(), walk.starts.end());
    offsets.push_back(data.size());
    m_buffer.m_compressedOffsets = std::move(offsets);
    m_buffer.m_compressionMethod = CompressionMethod::Gzip;
    // Set only after the walk found no damage. If it threw earlier, m_firstMember may hold bytes
    // already, but with the flag unset no later step takes them.
    m_buffer.m_hasFirstMember    = true;
}

void MapConverter::uncompressRaw()
{
    requireState(m_buffer, BufferState::Compressed);
    requireMethod(m_buffer);
    switch (m_buffer.m_compressionMethod) {
        case CompressionMethod::NoCompression: m_buffer.m_state = BufferState::Uncompressed; break;
        case CompressionMethod::Gzip:
            // A map or saved game is the first member; whole members after it are no part of it.
            if (m_buffer.m_compressedOffsets.size() > 2) {
                // With offsets {0, 500, 900} and m_membersEnd 880, the log reports 880 - 500 = 380
                // bytes and 3 - 2 = 1 further member. Bytes after the last whole member are left
                // out, as detectCompression has logged them.
                const uint64_t from = m_buffer.m_compressedOffsets[1];
                m_logOutput << m_indent << "Ignored: the " << (m_buffer.m_membersEnd - from) << " bytes from offset " << from
                            << " are " << (m_buffer.m_compressedOffsets.size() - 2)
                            << " more whole gzip member(s) after the first, which alone is read\n";
            }
            // The kept bytes spare a second inflate. They are gone once compressRaw has repacked
            // the data, and then the member is unpacked from m_data.
            if (m_buffer.m_hasFirstMember)
                m_buffer.m_data = std::move(m_buffer.m_firstMember);
            else
                m_buffer.m_data = gzipUnpack(m_buffer.m_data, m_buffer.m_path);
            // The kept holder may just have been moved from, so the flag must be cleared before
            // another step could take it for valid content.
            dropFirstMember(m_buffer);
            m_buffer.m_state = BufferState::Uncompressed;
            break;
        default: break;
    }
}

void MapConverter::uncompressRawParts()
{
    const auto& offsets = m_buffer.m_compressedOffsets;
    if (offsets.empty())
        throw std::runtime_error("No compress offsets were detected.");

    const auto& data = m_buffer.m_data.ref();
    m_buffer.m_parts.clear();
    // Offsets {0, 500, 900} give the parts [0, 500) and [500, 900). These are copies of the stored
    // bytes; the second loop replaces each with its inflated content.
    for (size_t i = 0; i + 1 < offsets.size(); ++i) {
        Kestrum::ByteArrayHolder part;
        part.ref().assign(
            data.begin() + static_cast<ptrdiff_t>(offsets[i]), data.begin() + static_cast<ptrdiff_t>(offsets[i + 1]));
        m_buffer.m_parts.push_back(std::move(part));
    }
    requireState(m_buffer, BufferState::Compressed);
    requireMethod(m_buffer);

    for (size_t i = 0; i < m_buffer.m_parts.size(); ++i) {
        auto& part = m_buffer.m_parts[i];
        // The first part was inflated by detectCompression already, so its stored copy is replaced
        // by those bytes instead of being unpacked again.
        if (i == 0 && m_buffer.m_hasFirstMember && m_buffer.m_compressionMethod == CompressionMethod::Gzip)
            part = std::move(m_buffer.m_firstMember);
        else
            part = gzipUnpack(part, m_buffer.m_path);
    }
    dropFirstMember(m_buffer);
    // The state now speaks for m_parts: m_data still holds the stored bytes until compressRawParts
    // joins the parts into it again.
    m_buffer.m_state = BufferState::Uncompressed;
}

void MapConverter::compressRaw()
{
    requireState(m_buffer, BufferState::Uncompressed);
    requireMethod(m_buffer);
    switch (m_buffer.m_compressionMethod) {
        case CompressionMethod::NoCompression: m_buffer.m_state = BufferState::Compressed; break;
        case CompressionMethod::Gzip:
            // The state changes only after packing succeeded; if gzipPack throws, the plain bytes
            // and the Uncompressed state still match.
            m_buffer.m_data  = gzipPack(m_buffer.m_data);
            m_buffer.m_state = BufferState::Compressed;
            dropFirstMember(m_buffer);
            break;
        default: break;
    }
}

void MapConverter::compressRawParts()
{
    requireState(m_buffer, BufferState::Uncompressed);
    requireMethod(m_buffer);
    const auto method = m_buffer.m_compressionMethod;
    // For a method without a packing rule here nothing changes, and the state stays Uncompressed,
    // so writeBinaryBufferData will refuse the buffer.
    if (method != CompressionMethod::Gzip && method != CompressionMethod::NoCompression)
        return;
    // m_data becomes the stored file: the parts one after another, each a gzip member when packed.
    m_buffer.m_compressedOffsets.clear();
    // The offsets take the form that detectCompression gives: parts packed to 300 and 200 bytes
    // yield {0, 300, 500} and m_membersEnd 500. Without compression they stay empty, as for a
    // plain file. Packing replaces the parts in place, so m_parts holds gzip members afterwards.
    if (method == CompressionMethod::Gzip) {
        m_buffer.m_compressedOffsets.push_back(0);
        for (auto& part : m_buffer.m_parts) {
            part = gzipPack(part);
            m_buffer.m_compressedOffsets.push_back(m_buffer.m_compressedOffsets.back() + part.size());
        }
        m_buffer.m_membersEnd = m_buffer.m_compressedOffsets.back();
    }
    m_buffer.m_data  = joinParts(m_buffer.m_parts);
    m_buffer.m_state = BufferState::Compressed;
    dropFirstMember(m_buffer);
}

void MapConverter::writeBinaryBufferData()
{
    // This line is logged before the state check and the write, so it can appear for a write that
    // then fails.
    m_logOutput << m_indent << "Write " << m_buffer.m_data.size() << " bytes to: " << pathToUtf8(m_outputFilename) << "\n";
    m_buffer.m_path = m_outputFilename;
    requireState(m_buffer, BufferState::Compressed);
    Kestrum::writeFileFromHolder(m_buffer.m_path, m_buffer.m_data);
    // Noted after the write returned, so a file whose writing threw is not recorded as written.
    noteWritten(m_buffer.m_path);
}

void MapConverter::writeBinaryBufferDataAsUncompressed()
{
    m_logOutput << m_indent << "Write " << m_buffer.m_data.size() << " bytes to: " << pathToUtf8(m_outputFilename) << "\n";
    m_buffer.m_path = m_outputFilename;
    // Demands the plain state, so this step has to run before compressRaw, whereas
    // writeBinaryBufferData has to run after it.
    requireState(m_buffer, BufferState::Uncompressed);
    Kestrum::writeFileFromHolder(m_buffer.m_path, m_buffer.m_data);
    noteWritten(m_buffer.m_path);
}

void MapConverter::readJsonToProperty()
{
    m_logOutput << m_indent << "Read: " << pathToUtf8(m_inputFilename) << "\n";
    m_buffer.m_path = m_inputFilename;
    // Only the path and the tree change; m_data and m_state stay as an earlier step left them,
    // since the JSON steps do not look at them.
    m_buffer.m_tree = readJsonFile(m_buffer.m_path);
}

void MapConverter::writeJsonFromProperty()
{
    m_logOutput << m_indent << "Write: " << pathToUtf8(m_outputFilename) << "\n";
    m_buffer.m_path = m_outputFilename;
    writeJsonFile(m_buffer.m_path, m_buffer.m_tree, false);
    noteWritten(m_buffer.m_path);
}

// The same text as propertySerializeH3M's tree gives, in parts as it is made: the whole text is
// never held. A failure leaves the file as it was.
void MapConverter::writeJsonText()
{
    m_logOutput << m_indent << "Write: " << pathToUtf8(m_outputFilename) << "\n";
    m_buffer.m_path = m_outputFilename;
    Kestrum::FileWriter     file(m_buffer.m_path);
    // The writer receives a plain callback plus a context pointer, and that pointer leads back to
    // the FileWriter. The file is declared first so that it outlives the writer that refers to it.
    Kestrum::JsonTextWriter out(
        [](void* context, const char* data, size_t size) { static_cast<Kestrum::FileWriter*>(context)->write(data, size); },
        &file);
    m_h3mMap.writeJsonText(out);
    // Text still held by the JSON writer has to reach the file before commit, or the end of the
    // document would be missing.
    out.flush();
    file.commit();
    noteWritten(m_buffer.m_path);
}

// One line where the code page of the texts was a close call.
void MapConverter::noteCodePage(const CodePageGuess& guess)
{
    // An empty note means the guess was clear, and then nothing is logged.
    if (const std::string note = unsureCodePageNote(guess); !note.empty())
        m_logOutput << m_indent << note << "\n";
}

void MapConverter::binaryDeserializeH3M()
{
    requireState(m_buffer, BufferState::Uncompressed);
    // Inflated bytes that begin a gzip member again are no map format.
    if (m_buffer.m_compressionMethod == CompressionMethod::Gzip && hasGzipSignature(m_buffer.m_data.ref(), 0)) {
        // The first four bytes are shown as a little-endian number, the way a map's format field
        // would read: 1f 8b 08 00 gives 0x00088b1f, or 559903.
        const auto& data = m_buffer.m_data.ref();
        throw std::runtime_error(
            "The map is gzip-compressed twice: its inflated bytes begin another gzip member (Invalid map format:"
            + std::to_string(static_cast<int32_t>(
                uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24))
            + "), offset=0");
    }
    readRecordBytes(m_buffer.m_data,
        [this](Kestrum::ByteOrderDataStream& stream) { noteCodePage(m_h3mMap.readBinary(stream, m_settings.m_codePage)); });
    // A short trailer is written back as short; bytes after the trailer are not kept.
    if (m_h3mMap.m_missingTrailerBytes > 0)
        m_logOutput << m_indent << "The map lacks " << m_h3mMap.m_missingTrailerBytes << " of the 124 trailer bytes\n";
    // Only extra bytes after the trailer mark the map as damaged, because they are lost on
    // writing; a merely short trailer is written back short and can still round-trip. An earlier
    // finding is not overwritten.
    if (m_h3mMap.m_bytesAfterTrailer > 0 && m_damagedTrailer.empty()) {
        m_damagedTrailer = "missing trailer bytes: " + std::to_string(m_h3mMap.m_missingTrailerBytes)
            + ", bytes after the trailer: " + std::to_string(m_h3mMap.m_bytesAfterTrailer);
    }
    // Kept for checkBinaryInputOutputEquality, which passes them to the comparison; the map has to
    // be parsed before that check for them to be current.
    m_ignoredOffsets = m_h3mMap.m_ignoredOffsets;
}

void MapConverter::binarySerializeH3M()
{
    m_buffer.m_data  = writeRecordBytes([this](Kestrum::ByteOrderDataStream& stream) { m_h3mMap.writeBinary(stream); });
    // The compression method is left alone, so the one detected on input or set beforehand decides
    // how compressRaw packs these bytes.
    m_buffer.m_state = BufferState::Uncompressed;
}

// The record made of the native map: a refused text is named by the native map's key.
void MapConverter::binarySerializeMapAsH3M()
{
    m_buffer.m_data =
        writeRecordBytes([this](Kestrum::ByteOrderDataStream& stream) { writeLegacyRecordOfMap(m_map, m_h3mMap, stream); });
    m_buffer.m_state = BufferState::Uncompressed;
}

void MapConverter::binaryDeserializeH3SVG()
{
    requireState(m_buffer, BufferState::Uncompressed);
    readRecordBytes(m_buffer.m_data,
        [this](Kestrum::ByteOrderDataStream& stream) { noteCodePage(m_h3svgSave.readBinary(stream, m_settings.m_codePage)); });
    m_logOutput << m_indent << "Saved game: only the header up to the map description is converted.\n";
}

void MapConverter::binarySerializeH3SVG()
{
    m_buffer.m_data  = writeRecordBytes([this](Kestrum::ByteOrderDataStream& stream) { m_h3svgSave.writeBinary(stream); });
    m_buffer.m_state = BufferState::Uncompressed;
}

void MapConverter::setFolderListFiles(const std::vector<FolderEntry>& scenarios, const Kestrum::PropertyTree& meta)
{
    std::vector<std::string> stored;
    for (const FolderEntry& scenario : scenarios)
        stored.push_back(scenario.m_fileName);
    // Names are made from all scenarios, also those without a map, because the fallback "file<i>"
    // and the duplicate test depend on position. readFolderList does the same and so arrives at
    // the same names.
    const std::vector<std::string> names = folderFileNames(stored);

    std::vector<FileBuffer> files;
    for (size_t i = 0; i < scenarios.size(); ++i) {
        if (!scenarios[i].m_hasMap)
            continue;
        if (names[i] != stored[i])
            m_logOutput << m_indent << "Scenario " << i << " file name '" << stored[i] << "' is written as '" << names[i]
                        << "'\n";
        FileBuffer file;
        file.m_path  = names[i];
        file.m_data  = scenarios[i].m_data;
        file.m_state = BufferState::Uncompressed;
        files.push_back(std::move(file));
    }
    // The document goes in last, so writeFolderList writes it after the maps.
    files.push_back(metaFileBuffer(meta));

    m_folderList.m_files = std::move(files);
}

void MapConverter::writeFolderList()
{
    const auto&     root = m_folderList.m_root;
    std::error_code ec;
    // The error code separates a folder that is not there, which is created with its parents, from
    // one whose existence cannot be determined, which throws.
    const bool      exists = std::filesystem::exists(root, ec);
    if (ec)
        throw std::filesystem::filesystem_error("exists", root, ec);
    if (!exists) {
        std::filesystem::create_directories(root, ec);
        if (ec)
            throw std::filesystem::filesystem_error("create_directories", root, ec);
    }
    for (auto& file : m_folderList.m_files) {
        // The entry's path is replaced by the full one. Cutting to the last component first keeps
        // a repeated call right: with root "out", "a.h3m" becomes "out/a.h3m", and the next call
        // cuts that back to "a.h3m" before joining.
        file.m_path = root / folderEntryName(pathToUtf8(file.m_path));
        requireState(file, BufferState::Uncompressed);
        Kestrum::writeFileFromHolder(file.m_path, file.m_data);
        noteWritten(file.m_path);
    }
}

// The folder form back into the campaign: the record from "meta.json", the map of each scenario
// that holds one from the file that the folder export gives it.
void MapConverter::readFolderList()
{
    const auto                  metaPath = m_folderList.m_root / "meta.json";
    const Kestrum::PropertyTree meta     = readJsonFile(metaPath);
    // The campaign and the file list are built in locals and moved into the members at the end, so
    // a missing map file or bad document leaves both members as they were.
    H3CCampaign                 campaign;
    try {
        campaign.fromJson(meta);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(e.what()) + ": " + pathToUtf8(metaPath));
    }

    std::vector<std::string> stored;
    for (const H3CScenario& scenario : campaign.m_scenarios)
        stored.push_back(scenario.m_filename);
    const std::vector<std::string> names = folderFileNames(stored);

    std::vector<FileBuffer> files;
    for (size_t i = 0; i < names.size(); ++i) {
        // As a binary read sets them.
        H3CScenario& scenario    = campaign.m_scenarios[i];
        // Filled in before the hasMap test, so scenarios without a map get these values too.
        scenario.m_version       = campaign.m_version;
        scenario.m_scenarioCount = static_cast<uint32_t>(names.size());
        scenario.m_index         = static_cast<uint32_t>(i);
        if (!scenario.hasMap())
            continue;
        FileBuffer file;
        file.m_path = m_folderList.m_root / names[i];
        std::error_code ec;
        // The error code is not looked at: on an error the call returns false, so a file that
        // cannot be examined is reported like a missing one.
        if (!std::filesystem::is_regular_file(file.m_path, ec))
            throw std::runtime_error("Scenario " + std::to_string(i) + " has no map file " + pathToUtf8(file.m_path));
        file.m_data = Kestrum::readFileIntoHolder(file.m_path);
        if (file.m_data.size() == 0)
            throw std::runtime_error("Scenario " + std::to_string(i) + " map file " + pathToUtf8(file.m_path) + " is empty");
        file.m_state = BufferState::Uncompressed;
        m_logOutput << m_indent << "Read " << file.m_data.size() << " bytes from: " << pathToUtf8(file.m_path) << "\n";
        // The bytes are needed twice, by the campaign and by the folder list, so they are copied
        // here before the buffer is moved away.
        scenario.m_mapData = file.m_data;
        files.push_back(std::move(file));
    }
    files.push_back(metaFileBuffer(meta));

    m_folderList.m_files = std::move(files);
    m_campaign           = std::move(campaign);
}

void MapConverter::checkBinaryInputOutputEquality()
{
    // Both files are read from disk again instead of using the buffers, so the check covers what
    // was really written.
    const std::string in  = Kestrum::readFileIntoBuffer(m_inputFilename);
    const std::string out = Kestrum::readFileIntoBuffer(m_outputFilename);
    m_logOutput << "(Input size=" << in.size() << ", Output size=" << out.size() << ")\n";
    // A map whose trailer is followed by more bytes cannot round-trip faithfully.
    if (!m_damagedTrailer.empty()) {
        m_logOutput << "Input map has no intact trailer (" << m_damagedTrailer << ")\n"
                    << "Round-trip binary result: FAILED\n";
        throw RoundTripException("Failed input == output");
    }
    const auto result = compareH3MBytes(reinterpret_cast<const uint8_t*>(in.data()), in.size(),
        reinterpret_cast<const uint8_t*>(out.data()), out.size(), m_ignoredOffsets);
    if (result.equal()) {
        m_logOutput << "Round-trip binary result: "
                    << "PASSED"
                    << "\n";
        return;
    }
    // Full equality was ruled out above, so files that agree over their common part differ in
    // length, and that fails as well.
    if (result.m_commonPartEqual) {
        m_logOutput << "Common part is: EQUAL\n"
                    << "Round-trip binary result: FAILED\n";
        throw RoundTripException("Failed input == output");
    }
    for (const uint64_t pos : result.m_firstDifferences) {
        char line[96];
        // The casts through uint8_t keep a byte such as 0xff at two digits; a negative char would
        // print as ffffffff. The longest line, with 20 decimal and 16 hex digits, takes 79
        // characters and fits the array.
        std::snprintf(line, sizeof(line), "difference at [%llu / 0x%llx], in: 0x%02x, out: 0x%02x\n",
            static_cast<unsigned long long>(pos), static_cast<unsigned long long>(pos),
            static_cast<unsigned>(static_cast<uint8_t>(in[pos])), static_cast<unsigned>(static_cast<uint8_t>(out[pos])));
        m_logOutput << line;
    }
    // Differences confined to the ignored offsets do not throw; the result is then only reported
    // as conditional.
    if (!result.conditionallyEqual()) {
        m_logOutput << "Common part is: DIFFERENT (diff bytes: " << result.m_differences
                    << ", skippedIgnored:" << result.m_skippedIgnored << ")\n"
                    << "Round-trip binary result: FAILED\n";
        throw RoundTripException("Failed input == output");
    }
    m_logOutput << "Common part is: CONDITIONALLY EQUAL (skippedIgnored:" << result.m_skippedIgnored << ")\n"
                << "Round-trip binary result: "
                << "CONDITIONALLY PASSED"
                << "\n";
}

// The compared files are never rewritten: readable copies and the reduced difference go beside them.
void MapConverter::checkJsonInputOutputEquality()
{
    // Parsed trees are compared, not text, so spacing and line breaks between values make no
    // difference.
    Kestrum::PropertyTree inTree  = readJsonFile(m_inputFilename);
    Kestrum::PropertyTree outTree = readJsonFile(m_outputFilename);
    const bool            equal   = inTree == outTree;
    m_logOutput << "Round-trip JSON result: " << (equal ? "PASSED" : "FAILED") << "\n";
    if (equal)
        return;

    const auto inCopy  = readableCopyPath(m_inputFilename);
    const auto outCopy = readableCopyPath(m_outputFilename);
    const auto inDiff  = m_settings.m_inputs.m_jsonDiff;
    const auto outDiff = m_settings.m_outputs.m_jsonDiff;
    // All four targets are checked before the first one is written, so a clash leaves no half-done
    // set of files. Normalizing makes "x/../a.json" and "a.json" compare equal; a diff path that
    // was not given stays empty and matches no real file name.
    for (const auto& target : {inCopy, outCopy, inDiff, outDiff}) {
        const auto normal = target.lexically_normal();
        if (normal == m_inputFilename.lexically_normal() || normal == m_outputFilename.lexically_normal())
            throw std::runtime_error("Round trip would overwrite the compared file '" + pathToUtf8(target) + "'");
    }
    m_logOutput << "Saving readable copies to: in=" << std::quoted(pathToUtf8(inCopy))
                << ", out=" << std::quoted(pathToUtf8(outCopy)) << "\n";
    writeJsonFile(inCopy, inTree, true);
    writeJsonFile(outCopy, outTree, true);

    if (inDiff.empty() || outDiff.empty()) {
        m_logOutput << "Provide jsonDiff fields to save difference to file.\n";
    } else {
        m_logOutput << "Saving diff to: in=" << std::quoted(pathToUtf8(inDiff)) << ", out=" << std::quoted(pathToUtf8(outDiff))
                    << "\n";
        // This reduces both trees in place, so the full readable copies must have been written
        // before it.
        Kestrum::PropertyTree::removeEqualValues(inTree, outTree);
        writeJsonFile(inDiff, inTree, true);
        writeJsonFile(outDiff, outTree, true);
    }
    // Reached with or without the diff files: saving them only helps to look into the mismatch,
    // and the round trip still counts as failed.
    throw RoundTripException("Failed input == output");
}

}
