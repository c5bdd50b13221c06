/*
 * Turns a few small numbers, such as a seed and a size, into the bytes of sprites, pictures and
 * sounds, then packs them into archives and puts them on disk. Data moves by value: content bytes
 * become a named entry, a list of entries goes through buildArchive, and the archive bytes can be
 * handed to writeBytes. No state is shared and no random values are drawn here, so a test tells
 * its fixtures apart by the seeds it passes.
 */
#pragma once

// A generated legacy installation: archives of small DEF and PCX sprites, sounds and videos.

#include "ArchiveFixtures.hpp"
#include "LegacySprite.hpp"

#include "ByteOrderStream.hpp"

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Zarovia::Testing {

// Parent folders are made first because an ofstream does not create them. An existing file is
// replaced.
inline void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Goes through the binary path so that line endings reach the disk exactly as given.
inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A stand-in "ffmpeg" made of a shell script body.
inline std::filesystem::path makeFakeFfmpeg(const std::filesystem::path& folder, const std::string& body)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path script = folder / "ffmpeg";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before anyone can run it.
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    // A newly written file has no execute bit; this sets the mode to read, write and execute for
    // the owner alone.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

// A DEF of `groups` groups of two frames of side by side pixels; the palette depends on seed. Colour
// 8 + k is used less often as k grows, as the palette reduction orders them, so the sprite comes
// back byte for byte from its images.
inline std::vector<uint8_t> makeDefBytes(int seed, int side = 16, int groups = 1)
{
    LegacySprite sprite;
    sprite.m_format         = LegacySprite::BinaryFormat::DEF;
    sprite.m_defType        = LegacySprite::DefType::Interface;
    sprite.m_boundaryWidth  = side;
    sprite.m_boundaryHeight = side;
    // The casts wrap modulo 256. With seed 3, entry 10 is (10, 73, 245, 255).
    for (int i = 0; i < 256; ++i)
        sprite.m_palette.m_table.push_back(
            Pixel{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7 + seed), static_cast<uint8_t>(255 - i), 255});
    // Runs on across groups instead of restarting, since it is the position in m_bitmaps. Group 1
    // therefore holds bitmaps 2 and 3.
    uint64_t index = 0;
    for (int g = 0; g < groups; ++g) {
        LegacySprite::Group group;
        group.m_groupId = g;
        for (int f = 0; f < 2; ++f, ++index) {
            Bitmap bitmap;
            bitmap.m_compression         = Bitmap::Compression::None;
            bitmap.m_compressionOriginal = Bitmap::Compression::RLE1;
            bitmap.m_pixFormat           = Bitmap::PixFormat::Gray;
            bitmap.m_width = bitmap.m_height = static_cast<uint32_t>(side);
            bitmap.m_rows.assign(size_t(side), PixelRow(size_t(side)));
            // min(x, y) = k occurs 2 * (side - k) - 1 times: for side 16, colour 8 fills 31 pixels
            // and colour 23 just one. A side above 248 would wrap past 255 and break this order.
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    bitmap.m_rows[size_t(y)][size_t(x)].m_alphaOrGray = static_cast<uint8_t>(8 + std::min(x, y));
            // Must follow the filling of the rows, which are its input.
            bitmap.compressRle();
            sprite.m_bitmaps.push_back(std::move(bitmap));

            LegacySprite::Frame frame;
            frame.m_hasBitmap      = true;
            frame.m_bitmapIndex    = index;
            frame.m_headerIndex    = index;
            frame.m_binaryOrder    = index;
            frame.m_bitmapWidth    = side;
            frame.m_bitmapHeight   = side;
            frame.m_boundaryWidth  = side;
            frame.m_boundaryHeight = side;
            frame.m_bitmapFilename = "f" + std::to_string(seed) + "_" + std::to_string(index);
            group.m_frames.push_back(frame);
        }
        sprite.m_groups.push_back(group);
    }
    // The stream writes through the buffer into the holder, so the holder is declared first and
    // outlives both. The bytes are copied out on return.
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder, true);
    Kestrum::ByteOrderDataStream stream(buffer);
    sprite.writeBinary(stream);
    return holder.ref();
}

// A paletted PCX: size, width, height, one index per pixel, then the 256-colour palette.
inline std::vector<uint8_t> makePcxBytes(int seed, int w = 12, int h = 8)
{
    ByteWriter out;
    out.u32(static_cast<uint32_t>(w * h));
    out.u32(static_cast<uint32_t>(w));
    out.u32(static_cast<uint32_t>(h));
    // Neighbouring pixels differ by one index, and the seed shifts the whole pattern.
    for (int i = 0; i < w * h; ++i)
        out.u8(static_cast<uint8_t>((i + seed) % 256));
    // Entry 10 with seed 3 is the triple 10, 245, 3.
    for (int i = 0; i < 256; ++i) {
        out.u8(static_cast<uint8_t>(i));
        out.u8(static_cast<uint8_t>(255 - i));
        out.u8(static_cast<uint8_t>(seed));
    }
    return out.bytes();
}

// A valid 8-bit mono PCM wave of `samples` samples.
inline std::vector<uint8_t> makeWavBytes(int samples = 800)
{
    ByteWriter out;
    out.raw(std::string("RIFF"));
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk, 8 for
    // the data header, then the samples.
    out.u32(static_cast<uint32_t>(36 + samples));
    out.raw(std::string("WAVEfmt "));
    out.u32(16);
    // 16-bit fields are written as two bytes, low byte first.
    out.u8(1), out.u8(0); // PCM
    out.u8(1), out.u8(0); // mono
    out.u32(8000);
    // Bytes per second, equal to the sample rate because a mono 8-bit sample takes one byte.
    out.u32(8000);
    out.u8(1), out.u8(0); // block align
    out.u8(8), out.u8(0); // bits
    out.raw(std::string("data"));
    out.u32(static_cast<uint32_t>(samples));
    // A square wave around the midpoint 128: ten samples of 88, then ten of 168.
    for (int i = 0; i < samples; ++i)
        out.u8(static_cast<uint8_t>(128 + ((i / 10) % 2 ? 40 : -40)));
    return out.bytes();
}

inline FixtureEntry bytesEntry(const std::string& name, std::vector<uint8_t> bytes)
{
    FixtureEntry entry;
    entry.nameField = name;
    entry.stored    = std::move(bytes);
    return entry;
}

inline std::vector<uint8_t> lodOf(std::vector<FixtureEntry> entries)
{
    FixtureLayout layout;
    layout.kind    = FixtureKind::LOD;
    layout.entries = std::move(entries);
    return buildArchive(layout);
}

inline std::vector<uint8_t> sndOf(std::vector<FixtureEntry> entries)
{
    FixtureLayout layout;
    layout.kind    = FixtureKind::SND;
    layout.entries = std::move(entries);
    return buildArchive(layout);
}

inline std::vector<uint8_t> vidOf(std::vector<FixtureEntry> entries)
{
    FixtureLayout layout;
    layout.kind    = FixtureKind::VID;
    layout.entries = std::move(entries);
    return buildArchive(layout);
}

}
