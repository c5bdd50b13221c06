// Legacy sprite files: DEF, DEF32 and the 24-bit PCX read and written, the other PCX forms, BMP and MSK read.

#include "LegacySprite.hpp"
#include "PathUtils.hpp"

#include "ByteOrderStream.hpp"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace Zarovia {

namespace {

using Kestrum::ByteArrayHolder;
using Kestrum::ByteOrderDataStream;

// Converts between sprite files and the fields of LegacySprite. detectFormat picks m_format, and
// readBinary and writeBinary branch on it, passing a PCX on to readPcx and writePcx. A DEF or
// DEF32 is read as header, directory and frame blocks; each distinct block with a picture becomes
// one entry of m_bitmaps, which its frame refers to by index. Frames that share a directory offset
// are duplicates, linked by m_dupHeaderIndex. The writer first puts zeros in the directory, then
// appends the blocks in m_binaryOrder and patches the real offsets in last.
constexpr uint32_t kSignatureD32F  = 0x46323344; // "D32F"
constexpr uint32_t kSignatureP32F  = 0x46323350; // "P32F"
constexpr size_t   kNameField      = 13;
// A group's id, frame count and two further words take four bytes each, so this is the size of a
// group without frames.
constexpr uint64_t kGroupRecordMin = 16;
// One frame costs 13 name bytes and a 4-byte offset, 17 in all, although a group stores all its
// names before its offsets.
constexpr uint64_t kFrameEntry     = kNameField + 4;

uint32_t readU32(ByteOrderDataStream& stream)
{
    uint32_t value = 0;
    stream >> value;
    return value;
}

// takeRead gives access to the bytes at the read position without moving it, so markRead has to
// follow to step over them.
void skip(ByteOrderDataStream& stream, int64_t bytes)
{
    stream.getBuffer().takeRead(static_cast<uint64_t>(bytes));
    stream.getBuffer().markRead(bytes);
}

// The sides are tested before the product, and both are 64-bit, so the 32-bit sizes the callers
// pass cannot overflow w * h. A size exactly at a limit passes, and so does zero.
void checkImageSize(uint64_t w, uint64_t h)
{
    if (w > kMaxBitmapSide || h > kMaxBitmapSide || w * h > kMaxBitmapPixels)
        throw std::runtime_error("Picture size " + std::to_string(w) + "x" + std::to_string(h) + " exceeds the limit");
}

// Compares what the header's sizes call for with what the stream still holds, so a truncated
// picture fails with both numbers in the message instead of part-way through its rows.
void checkLeft(ByteOrderDataStream& stream, uint64_t need)
{
    const uint64_t left = stream.getBuffer().remainingRead();
    if (need > left)
        throw std::runtime_error(
            "Picture data of " + std::to_string(need) + " bytes exceeds the " + std::to_string(left) + " bytes left");
}

// Splits the fixed 13-byte field into the name and whatever follows its zero byte, so that
// writeNameField can rebuild the same 13 bytes.
void readNameField(ByteOrderDataStream& stream, LegacySprite::Frame& frame)
{
    char field[16] = {};
    stream.readBlock(field, kNameField);
    // The name may fill all 13 bytes without a terminator, hence the bounded length.
    const size_t length = ::strnlen(field, kNameField);
    frame.m_bitmapFilename.assign(field, length);
    frame.m_bitmapFilenamePad.clear();
    // With 12 characters the zero is the last byte, and with 13 there is none, so only shorter
    // names can have a pad. A 5-character name has its zero at byte 5 and its pad in bytes 6 to
    // 12.
    if (length < 12) {
        frame.m_bitmapFilenamePad.assign(field + length + 1, field + 13);
        // Trailing zeros carry no information, because the writer starts from a zeroed field. An
        // ordinary zero-filled field thus ends up with an empty pad.
        while (!frame.m_bitmapFilenamePad.empty() && frame.m_bitmapFilenamePad.back() == 0)
            frame.m_bitmapFilenamePad.pop_back();
    }
}

void writeNameField(ByteOrderDataStream& stream, const LegacySprite::Frame& frame)
{
    const std::string& name = frame.m_bitmapFilename;
    const auto&        pad  = frame.m_bitmapFilenamePad;
    // The pad follows the name's zero byte, so it needs that byte too.
    if (name.size() + (pad.empty() ? 0 : pad.size() + 1) > kNameField)
        throw std::runtime_error("String must be at most " + std::to_string(kNameField) + " symbols: " + name);
    // Bytes covered by neither name nor pad stay zero, which restores the terminator and the zeros
    // the reader trimmed.
    uint8_t field[kNameField] = {};
    std::memcpy(field, name.data(), name.size());
    if (!pad.empty())
        std::memcpy(field + name.size() + 1, pad.data(), pad.size());
    stream.writeBlock(field, kNameField);
}

// Throws on a word above 3, so a damaged block header stops the reading before any pixel data is
// decoded.
Bitmap::Compression compressionOf(uint32_t word)
{
    switch (word) {
        case 0: return Bitmap::Compression::None;
        case 1: return Bitmap::Compression::RLE1;
        case 2: return Bitmap::Compression::RLE2;
        case 3: return Bitmap::Compression::RLE3;
        default: throw std::runtime_error("Unknown RLE variant:" + std::to_string(word));
    }
}

// Inverse of compressionOf; uncompressed data falls to the default and gives 0.
uint32_t compressionWord(Bitmap::Compression compression)
{
    switch (compression) {
        case Bitmap::Compression::RLE1: return 1;
        case Bitmap::Compression::RLE2: return 2;
        case Bitmap::Compression::RLE3: return 3;
        default: return 0;
    }
}

// Wraps a decoded picture as an uncompressed RGBA bitmap. The width and height are taken first,
// because the image is moved into the pixmap afterwards.
Bitmap imageBitmap(QImage image)
{
    Bitmap bitmap;
    bitmap.m_compression         = Bitmap::Compression::None;
    bitmap.m_compressionOriginal = Bitmap::Compression::None;
    bitmap.m_pixFormat           = Bitmap::PixFormat::RGBA;
    bitmap.m_width               = static_cast<uint32_t>(image.width());
    bitmap.m_height              = static_cast<uint32_t>(image.height());
    bitmap.m_pixmap              = std::make_shared<QPixmap>(QPixmap::fromImage(std::move(image), Qt::NoFormatConversion));
    return bitmap;
}

// QImage reports a failed allocation by being null, not by an exception, so this is turned into
// one before a caller asks for scan lines.
QImage newImage(uint32_t w, uint32_t h, QImage::Format format)
{
    QImage image(static_cast<int>(w), static_cast<int>(h), format);
    if (image.isNull())
        throw std::runtime_error("Cannot make a picture of " + std::to_string(w) + "x" + std::to_string(h));
    return image;
}

}

void LegacySprite::detectFormat(const std::filesystem::path& path, ByteOrderDataStream& stream)
{
    // The word is read for every extension, so the stream is always four bytes on afterwards and
    // has to be rewound before readBinary.
    const uint32_t signature = readU32(stream);
    std::string    extension = path.filename().extension().string();
    // tolower needs a value in the unsigned char range, so the lambda takes its argument as one.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Only .def and .d32 files are told apart by content: either extension gives DEF32 when the
    // file starts with the signature, and DEF otherwise.
    if (extension == ".pcx" || extension == ".p32")
        m_format = BinaryFormat::PCX;
    else if (extension == ".bmp")
        m_format = BinaryFormat::BMP;
    else if (extension == ".def" || extension == ".d32")
        m_format = signature == kSignatureD32F ? BinaryFormat::DEF32 : BinaryFormat::DEF;
    else
        throw std::runtime_error("Failed to detect binary format for:" + pathToUtf8(path));
}

void LegacySprite::readBinary(ByteOrderDataStream& stream, bool rows)
{
    if (m_format == BinaryFormat::PCX) {
        readPcx(stream);
        return;
    }
    if (m_format == BinaryFormat::BMP)
        return;
    const bool def32 = m_format == BinaryFormat::DEF32;
    // A sprite without a readable format is accepted quietly as long as it has no groups.
    if (m_format != BinaryFormat::DEF && !def32) {
        if (!m_groups.empty())
            throw std::runtime_error("Unknown/unsupported format");
        return;
    }

    // Header.
    if (def32) {
        if (readU32(stream) != kSignatureD32F)
            throw std::runtime_error("DEF32 signature is not found");
        skip(stream, 8);
        stream >> m_boundaryWidth >> m_boundaryHeight;
        // Five words that writeBinary fills with 1, 8, 1, the directory size and 0; the frame
        // count comes right after them.
        skip(stream, 20);
        const uint32_t frames = readU32(stream);
        skip(stream, 4);
        // The count is checked against 17 bytes per frame in 64-bit arithmetic before the resize,
        // so a false count cannot cause a huge allocation.
        if (uint64_t(frames) * kFrameEntry > stream.getBuffer().remainingRead())
            throw std::runtime_error("Got size that exceedes remaining buffer!");
        m_groups.assign(1, Group{});
        m_groups[0].m_frames.resize(frames);
    } else {
        uint32_t type = 0;
        stream >> type >> m_boundaryWidth >> m_boundaryHeight;
        // Any 32-bit value is kept, so a type without an enumerator survives being written back.
        m_defType = static_cast<DefType>(type);
        m_groups.assign(stream.readSize(kGroupRecordMin), Group{});
        readPaletteBinary(m_palette, stream);
    }

    // Directory.
    std::map<uint32_t, uint64_t> seenOffsets; // offset -> header index of its first frame
    // Counts frames across all groups, so a header index identifies a frame in the whole file and
    // not just in its group.
    uint64_t                     headerIndex = 0;
    for (Group& group : m_groups) {
        if (!def32) {
            stream >> group.m_groupId;
            group.m_frames.resize(stream.readSize(kFrameEntry));
            stream >> group.m_unk1 >> group.m_unk2;
        }
        // All names of a group come before all of its offsets, hence two passes over the same
        // frames.
        for (Frame& frame : group.m_frames)
            readNameField(stream, frame);
        for (Frame& frame : group.m_frames) {
            stream >> frame.m_fileOffset;
            frame.m_headerIndex = headerIndex++;
            // The first frame with an offset owns the block. With offsets 800, 1200, 800 the third
            // frame, header index 2, becomes a duplicate of header index 0 and gets no bitmap of
            // its own.
            auto [it, added]    = seenOffsets.try_emplace(frame.m_fileOffset, frame.m_headerIndex);
            if (!added) {
                frame.m_isDuplicate    = true;
                frame.m_dupHeaderIndex = it->second;
            }
        }
    }

    // Frame blocks, each at the offset the directory gives. Their rank by offset is the order the
    // writer stores them in; a block ends at the next one or at the end of the file.
    std::vector<Frame*> unique;
    // The pointers stay valid because no group or frame vector is resized after this point.
    for (Group& group : m_groups)
        for (Frame& frame : group.m_frames)
            if (!frame.m_isDuplicate)
                unique.push_back(&frame);
    std::stable_sort(
        unique.begin(), unique.end(), [](const Frame* a, const Frame* b) { return a->m_fileOffset < b->m_fileOffset; });
    Kestrum::ByteOrderBuffer& buffer = stream.getBuffer();
    const uint64_t            end    = static_cast<uint64_t>(buffer.size());
    // Bitmaps are appended to those already present, so the index stored in a frame counts from
    // the start of m_bitmaps.
    m_bitmaps.reserve(m_bitmaps.size() + unique.size());
    for (size_t order = 0; order < unique.size(); ++order) {
        Frame&         frame      = *unique[order];
        const uint64_t blockStart = frame.m_fileOffset;
        // The next offset is capped at the file size, so a bad offset further on cannot stretch
        // this block past the end.
        const uint64_t blockEnd   = order + 1 < unique.size() ? std::min<uint64_t>(unique[order + 1]->m_fileOffset, end) : end;
        frame.m_binaryOrder       = order;
        if (blockStart > end)
            throw std::runtime_error("Frame " + std::to_string(frame.m_headerIndex) + " at offset " + std::to_string(blockStart)
                + " is past the end of the file of " + std::to_string(end) + " bytes");
        buffer.setReadOffset(static_cast<int64_t>(blockStart));

        // The defaults stand in for words a format lacks: a DEF frame has no depth word and is
        // taken as 8 bits, and a DEF32 frame has no compression word and stays uncompressed.
        uint32_t bitsPerPixel = 8, size = 0, compression = 0, fullWidth = 0, fullHeight = 0;
        uint32_t width = 0, height = 0, left = 0, top = 0;
        if (def32) {
            uint32_t unused = 0, groupId = 0;
            stream >> bitsPerPixel >> size >> fullWidth >> fullHeight >> width >> height >> left >> top >> unused >> groupId;
            // Frames without a picture are written with a zero header, so only pictures carry the group id.
            if (fullWidth != 0 && fullHeight != 0)
                m_groups[0].m_groupId = static_cast<int32_t>(groupId);
        } else {
            stream >> size >> compression >> fullWidth >> fullHeight;
            // An RLE1 frame whose next two words exceed the full size has the short header; the
            // words are peeked, so that a short-header frame may end the file.
            bool isShort = false;
            if (compression == 1 && buffer.remainingRead() >= 8) {
                stream >> width >> height;
                // Steps back over the two peeked words, as they are either the start of the pixel
                // data or the width and height of the long header.
                buffer.markRead(-8);
                // For a full size of 58x64, next words of 256 and 300 both exceed it and mean a
                // short header. A long header with a 40x50 picture does not, since a cropped
                // picture fits inside the full size.
                isShort = width > fullWidth && height > fullHeight;
            }
            if (isShort) {
                // A short header has no crop, so the picture covers the full size without padding.
                width = fullWidth, height = fullHeight, left = 0, top = 0;
                frame.m_shortHeaderFormat = true;
            } else {
                stream >> width >> height >> left >> top;
            }
        }

        // A frame with a zero full size gets no bitmap, but its header values are still stored
        // below.
        if (fullWidth != 0 && fullHeight != 0) {
            // Some writers count the block's header in its size word.
            const uint64_t dataStart = static_cast<uint64_t>(buffer.readOffset());
            // Depends on the header form just read: 40 bytes for DEF32, 32 for a long DEF header
            // and 16 for a short one.
            const uint64_t header    = dataStart - blockStart;
            const uint64_t room      = blockEnd > dataStart ? blockEnd - dataStart : 0;
            // The size is corrected only when it does not fit as it stands. With a 32-byte header
            // and 500 bytes of room, a size of 532 becomes 500, while 500 is used unchanged and
            // 540 fails the check below.
            if (size > room && size >= header && size - header <= room)
                size -= static_cast<uint32_t>(header);
            if (size > room)
                throw std::runtime_error("Frame data of " + std::to_string(size) + " bytes exceeds the " + std::to_string(room)
                    + " bytes left in its block");
            Bitmap bitmap;
            bitmap.m_compression            = compressionOf(compression);
            bitmap.m_compressionOriginal    = bitmap.m_compression;
            bitmap.m_pixFormat              = bitsPerPixel == 32 ? Bitmap::PixFormat::BGRA : Bitmap::PixFormat::Gray;
            bitmap.m_width                  = width;
            bitmap.m_height                 = height;
            // DEF32 and DEF store their rows in opposite vertical order, which the bitmap has to
            // know when it reads and writes them.
            bitmap.m_inverseRowOrder        = def32;
            bitmap.m_rleData.m_originalSize = bitmap.m_compression == Bitmap::Compression::None ? 0 : size;
            ByteArrayHolder data;
            const uint8_t*  block = buffer.takeRead(size);
            data.ref().assign(block, block + size);
            buffer.markRead(size);
            bitmap.readBinary(data, rows);
            m_bitmaps.push_back(std::move(bitmap));
            frame.m_bitmapIndex = m_bitmaps.size() - 1;
            frame.m_hasBitmap   = true;
        }
        frame.m_paddingLeft    = static_cast<int32_t>(left);
        frame.m_paddingTop     = static_cast<int32_t>(top);
        frame.m_bitmapWidth    = static_cast<int32_t>(width);
        frame.m_bitmapHeight   = static_cast<int32_t>(height);
        frame.m_bitmapOffsetX  = 0;
        frame.m_boundaryWidth  = static_cast<int32_t>(fullWidth);
        frame.m_boundaryHeight = static_cast<int32_t>(fullHeight);
    }

    // Trailing text lines after CR LF.
    const uint64_t left = stream.getBuffer().remainingRead();
    // The read position is now behind the last block by offset, so whatever is left belongs to no
    // frame. Without a leading CR LF it is ignored.
    if (left >= 2) {
        uint8_t cr = 0, lf = 0;
        stream >> cr >> lf;
        if (cr == 13 && lf == 10) {
            std::string rest(left - 2, '\0');
            stream.readBlock(rest.data(), rest.size());
            size_t start = 0;
            while (true) {
                const size_t end = rest.find("\r\n", start);
                // The text after the last CR LF is kept even when empty, so "ab" followed by CR LF
                // gives "ab" and "". The writer puts separators between the entries only and so
                // restores the same bytes.
                m_tralilingData.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos)
                    break;
                start = end + 2;
            }
        }
    }
}

void LegacySprite::readPcx(ByteOrderDataStream& stream)
{
    const uint64_t fileSize = static_cast<uint64_t>(stream.getBuffer().size());
    // Each initializer is complete before the next begins, so the three words are read in file
    // order.
    const uint32_t a = readU32(stream), w = readU32(stream), h = readU32(stream);

    // The 32-bit form has a signature where the others have a data size, and a zero where they
    // have the width. The third word then has to be 32 and is no height.
    if (a == kSignatureP32F && w == 0) {
        if (h != 32)
            throw std::runtime_error("Invalid PCX.");
        skip(stream, 12);
        const uint32_t width = readU32(stream), height = readU32(stream);
        skip(stream, 8);
        checkImageSize(width, height);
        checkLeft(stream, uint64_t(4) * width * height);
        QImage image = newImage(width, height, QImage::Format_RGBA8888);
        for (uint32_t i = 0; i < height; ++i) {
            uchar* line = image.scanLine(static_cast<int>(height - 1 - i));
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t b = 0, g = 0, r = 0, alpha = 0;
                stream >> b >> g >> r >> alpha;
                uchar* out = line + size_t(x) * 4;
                // The file has blue, green, red, alpha, while the image format wants red first.
                out[0] = r, out[1] = g, out[2] = b, out[3] = alpha;
            }
        }
        setSingleBitmap(imageBitmap(std::move(image)));
        return;
    }

    if (w == 0 || h == 0)
        throw std::runtime_error("Invalid PCX.");
    checkImageSize(w, h);
    const uint64_t pixels = uint64_t(w) * h;
    QImage         image  = newImage(w, h, QImage::Format_RGB888);
    // The 24-bit form is recognised by size alone. A 4x2 picture needs a first word of 24 and a
    // file of exactly 36 bytes, 12 of them header; anything else is read as palette indices.
    if (uint64_t(a) == pixels * 3 && fileSize == uint64_t(a) + 12) {
        // Rows top first, as the 8-bit form has them.
        const uint8_t* in = stream.getBuffer().takeRead(a);
        for (uint32_t y = 0; y < h; ++y) {
            uchar* out = image.scanLine(static_cast<int>(y));
            for (uint32_t x = 0; x < w; ++x, in += 3, out += 3)
                out[0] = in[2], out[1] = in[1], out[2] = in[0];
        }
        stream.getBuffer().markRead(a);
    } else {
        // One index byte per pixel, then 768 bytes of palette.
        checkLeft(stream, pixels + 768);
        // The palette comes after the indices, so they are held back until the colours are known.
        std::vector<uint8_t> indices(pixels);
        stream.readBlock(indices.data(), indices.size());
        Palette palette;
        readPaletteBinary(palette, stream);
        for (uint32_t y = 0; y < h; ++y) {
            uchar* line = image.scanLine(static_cast<int>(y));
            for (uint32_t x = 0; x < w; ++x) {
                const Pixel& color = palette.m_table[indices[size_t(y) * w + x]];
                uchar*       out   = line + size_t(x) * 3;
                out[0] = color.m_r, out[1] = color.m_g, out[2] = color.m_b;
            }
        }
    }
    setSingleBitmap(imageBitmap(std::move(image)));
}

// Every check, including the one on each pixel, is done before the first byte goes to the stream,
// so a refused picture leaves the stream as it was.
void LegacySprite::writePcx(ByteOrderDataStream& stream) const
{
    if (m_bitmaps.size() != 1)
        throw std::runtime_error("A PCX picture holds one bitmap, not " + std::to_string(m_bitmaps.size()));
    // The pixels are taken from m_rows as colours, so the bitmap has to be in its decoded form.
    if (m_bitmaps[0].m_compression != Bitmap::Compression::None || m_bitmaps[0].m_pixFormat == Bitmap::PixFormat::Gray)
        throw std::runtime_error("A PCX picture holds colour pixels, neither RLE data nor palette indices");
    const Bitmap&  bitmap = m_bitmaps[0];
    const uint32_t w = bitmap.m_width, h = bitmap.m_height;
    if (w == 0 || h == 0 || bitmap.m_rows.size() != h)
        throw std::runtime_error("Bitmap rows do not match its size");
    checkImageSize(w, h);
    const uint64_t       size = uint64_t(w) * h * 3;
    std::vector<uint8_t> bytes(size);
    uint8_t*             out = bytes.data();
    for (uint32_t y = 0; y < h; ++y) {
        const PixelRow& row = bitmap.m_rows[y];
        if (row.size() != w)
            throw std::runtime_error("Bitmap rows do not match its size");
        for (uint32_t x = 0; x < w; ++x, out += 3) {
            const Pixel& p = row[x];
            if (p.m_alphaOrGray != 255)
                throw std::runtime_error("Pixel " + std::to_string(x) + "," + std::to_string(y)
                    + " is not opaque: the 24-bit PCX picture has no alpha");
            out[0] = p.m_b, out[1] = p.m_g, out[2] = p.m_r;
        }
    }
    // The first word is the byte count that readPcx compares with w * h * 3. A 2x2 picture gives
    // 12 and a file of 24 bytes, provided the stream was empty before.
    stream << static_cast<uint32_t>(size) << w << h;
    stream.writeBlock(bytes.data(), bytes.size());
}

void LegacySprite::loadFromImage(const std::filesystem::path& path)
{
    QImage image(QString::fromStdString(pathToUtf8(path)));
    setSingleBitmap(imageBitmap(std::move(image)));
}

void LegacySprite::readMsk(ByteOrderDataStream& stream)
{
    stream >> m_mask.m_width >> m_mask.m_height;
    // Both vectors are sized beforehand because readBitVector is given no count of its own.
    m_mask.m_draw1.assign(48, 0);
    m_mask.m_draw2.assign(48, 0);
    stream.readBitVector(m_mask.m_draw1);
    stream.readBitVector(m_mask.m_draw2);
}

void LegacySprite::writeBinary(ByteOrderDataStream& stream) const
{
    if (m_format == BinaryFormat::PCX) {
        writePcx(stream);
        return;
    }
    const bool                def32  = m_format == BinaryFormat::DEF32;
    const bool                def    = m_format == BinaryFormat::DEF;
    Kestrum::ByteOrderBuffer& buffer = stream.getBuffer();

    std::vector<const Frame*> all, unique;
    for (const Group& group : m_groups)
        for (const Frame& frame : group.m_frames) {
            all.push_back(&frame);
            if (!frame.m_isDuplicate)
                unique.push_back(&frame);
        }
    // Blocks go out in the order they had in the file that was read; the stable sort leaves frames
    // of equal rank in group order.
    std::stable_sort(
        unique.begin(), unique.end(), [](const Frame* a, const Frame* b) { return a->m_binaryOrder < b->m_binaryOrder; });

    std::map<uint64_t, int64_t> slotOffsets; // header index -> write offset of its offset slot
    // Writes one group's part of the directory, with a zero for each offset, and remembers where
    // each zero lies, because the blocks have no position yet.
    auto                        writeSlots = [&](const Group& group) {
        for (const Frame& frame : group.m_frames)
            writeNameField(stream, frame);
        for (const Frame& frame : group.m_frames) {
            // The header index is the key for patching, so two frames with the same one could not
            // be told apart.
            if (!slotOffsets.try_emplace(frame.m_headerIndex, buffer.writeOffset()).second)
                throw std::runtime_error("Frame header index " + std::to_string(frame.m_headerIndex) + " repeats");
            stream << uint32_t(0);
        }
    };
    if (def32) {
        if (m_groups.size() != 1)
            throw std::runtime_error("There must be exactly 1 frame group.");
        const auto frames = static_cast<uint32_t>(all.size());
        // The word 16 + 17 * frames covers the directory entries of 13 name bytes and 4 offset
        // bytes; for 3 frames it is 67.
        stream << kSignatureD32F << uint32_t(1) << uint32_t(24) << m_boundaryWidth << m_boundaryHeight << uint32_t(1)
               << uint32_t(8) << uint32_t(1) << uint32_t(16 + 17 * frames) << uint32_t(0) << frames << uint32_t(4);
        writeSlots(m_groups[0]);
    } else if (def) {
        stream << static_cast<uint32_t>(m_defType) << m_boundaryWidth << m_boundaryHeight;
        stream.writeSize(m_groups.size());
        writePaletteBinary(m_palette, stream);
        for (const Group& group : m_groups) {
            stream << group.m_groupId;
            stream.writeSize(group.m_frames.size());
            stream << group.m_unk1 << group.m_unk2;
            writeSlots(group);
        }
    }

    std::map<uint64_t, uint32_t> dataOffsets; // header index -> data offset
    for (const Frame* frame : unique) {
        // Offsets are stored in 32 bits, so a block starting beyond that range could not be
        // addressed.
        if (buffer.writeOffset() > int64_t(0xffffffff))
            throw std::runtime_error("Sprite data exceeds the 32-bit offsets");
        dataOffsets[frame->m_headerIndex] = static_cast<uint32_t>(buffer.writeOffset());
        writeFrame(stream, *frame);
    }
    if (!m_tralilingData.empty()) {
        stream << uint8_t(13) << uint8_t(10);
        for (size_t i = 0; i < m_tralilingData.size(); ++i) {
            if (i > 0)
                stream << uint8_t(13) << uint8_t(10);
            stream.writeBlock(m_tralilingData[i].data(), m_tralilingData[i].size());
        }
    }

    std::map<uint64_t, const Frame*> byHeader;
    for (const Frame* frame : all)
        byHeader.emplace(frame->m_headerIndex, frame);
    const int64_t end = buffer.writeOffset();
    for (const auto& [index, slot] : slotOffsets) {
        const Frame*   frame  = byHeader.at(index);
        // A duplicate takes the offset of the frame it refers to, which has to be a frame with its
        // own block; a reference to another duplicate ends in the exception.
        const uint64_t source = frame->m_isDuplicate ? frame->m_dupHeaderIndex : index;
        auto           it     = dataOffsets.find(source);
        if (it == dataOffsets.end())
            throw std::runtime_error(
                "Duplicate frame " + std::to_string(index) + " refers to frame " + std::to_string(source) + " which has no data");
        buffer.setWriteOffset(slot);
        stream << it->second;
    }
    // The patching moved the write position back into the directory, so it is returned to the end
    // of the data.
    buffer.setWriteOffset(end);
}

// A frame without a bitmap is written as a header of zeros with no data, which readBinary
// recognises by the zero full size.
void LegacySprite::writeFrame(ByteOrderDataStream& stream, const Frame& frame) const
{
    const bool      def32 = m_format == BinaryFormat::DEF32;
    ByteArrayHolder data;
    uint32_t        bitsPerPixel = 0, compression = 0, fullWidth = 0, fullHeight = 0;
    uint32_t        width = 0, height = 0, left = 0, top = 0;
    if (frame.m_hasBitmap) {
        if (frame.m_bitmapIndex >= m_bitmaps.size())
            throw std::runtime_error("Frame bitmap index " + std::to_string(frame.m_bitmapIndex) + " is outside the "
                + std::to_string(m_bitmaps.size()) + " bitmaps");
        const Bitmap& bitmap = m_bitmaps[frame.m_bitmapIndex];
        bitmap.writeBinary(data);
        bitsPerPixel = bitmap.m_pixFormat == Bitmap::PixFormat::Gray ? 8 : 32;
        compression  = compressionWord(bitmap.m_compression);
        fullWidth    = static_cast<uint32_t>(frame.m_boundaryWidth);
        fullHeight   = static_cast<uint32_t>(frame.m_boundaryHeight);
        // The header sizes come from the frame and not from the bitmap, so the two have to agree
        // for the block to be read back.
        width        = static_cast<uint32_t>(frame.m_bitmapWidth);
        height       = static_cast<uint32_t>(frame.m_bitmapHeight);
        left         = static_cast<uint32_t>(frame.m_paddingLeft);
        top          = static_cast<uint32_t>(frame.m_paddingTop);
    }
    const auto size = static_cast<uint32_t>(data.size());
    if (def32) {
        const uint32_t groupId = m_groups.empty() ? 0 : static_cast<uint32_t>(m_groups[0].m_groupId);
        stream << bitsPerPixel << size << fullWidth << fullHeight << width << height << left << top
               << uint32_t(frame.m_hasBitmap ? 8 : 0) << (frame.m_hasBitmap ? groupId : 0u);
    } else {
        // The reader tells a short header by the first two data words exceeding the full size; a
        // frame whose data would not tell it so gets the long header, which reads back the same.
        auto word = [&data](size_t at) {
            return uint32_t(data.data()[at]) | uint32_t(data.data()[at + 1]) << 8 | uint32_t(data.data()[at + 2]) << 16
                | uint32_t(data.data()[at + 3]) << 24;
        };
        // The length test comes first because word(4) reads bytes 4 to 7 of the data. The two
        // comparisons are the same as those readBinary uses.
        const bool shortHeader =
            frame.m_shortHeaderFormat && compression == 1 && data.size() >= 8 && word(0) > fullWidth && word(4) > fullHeight;
        stream << size << compression << fullWidth << fullHeight;
        if (!shortHeader)
            stream << width << height << left << top;
    }
    stream.writeBlock(data.data(), data.size());
}

}
