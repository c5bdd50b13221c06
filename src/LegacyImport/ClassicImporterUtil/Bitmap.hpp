#pragma once

#include "ByteArrayHolder.hpp"
#include "PropertyTree.hpp"
#include "ZRClassicImporterUtilExport.hpp"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QPixmap;

namespace Kestrum {
class ByteOrderDataStream;
}

namespace Zarovia {

// One pixel or palette entry; in memory always r, g, b, alphaOrGray whatever the pixel format.
struct ZRCLASSICIMPORTERUTIL_EXPORT Pixel {
    uint8_t m_r           = 0;
    uint8_t m_g           = 0;
    uint8_t m_b           = 0;
    uint8_t m_alphaOrGray = 0; // alpha, or the gray level / palette index of Gray bitmaps

    bool operator==(const Pixel&) const  = default;
    auto operator<=>(const Pixel&) const = default;

    // Eight lowercase hex digits r, g, b, alphaOrGray: ff001001.
    std::string toString() const;
};

using PixelRow        = std::vector<Pixel>;
using ColorHistogram  = std::map<Pixel, int64_t>;
using ColorIndexMap   = std::map<Pixel, uint8_t>;
using PaletteOverride = std::vector<Pixel>;

struct ZRCLASSICIMPORTERUTIL_EXPORT Palette {
    std::vector<Pixel> m_table; // indexed by palette index

    bool operator==(const Palette&) const = default;
};

struct RleRun {
    uint8_t v = 0; // the value repeated
    int32_t l = 0; // the run length in pixels

    bool operator==(const RleRun&) const = default;
};

struct RleRaw {
    std::vector<uint8_t> data; // one value per pixel

    bool operator==(const RleRaw&) const = default;
};

// The header values that mark a raw item: 255 in the two-byte form, code 7 in the one-byte form.
constexpr uint8_t kWideRawMarker  = 255;
constexpr uint8_t kCompactRawCode = 7;

struct RleItem {
    bool   isRaw = false;
    bool   c     = true; // one-byte header (RLE2, RLE3); false for the two-byte header of RLE1
    RleRaw r;
    RleRun n;

    int32_t length() const { return isRaw ? static_cast<int32_t>(r.data.size()) : n.l; }

    bool operator==(const RleItem&) const = default;
};

struct ZRCLASSICIMPORTERUTIL_EXPORT RleRow {
    std::vector<RleItem> m_items;
    int32_t              m_width   = 0;
    bool                 m_compact = true; // header form used for binary reading; not stored in JSON

    // Items until m_width pixels are covered; the last item may reach past it and stays as read.
    void readBinary(Kestrum::ByteOrderDataStream& stream);
    void writeBinary(Kestrum::ByteOrderDataStream& stream) const;

    bool operator==(const RleRow& other) const { return m_items == other.m_items && m_width == other.m_width; }
};

struct RleData {
    std::vector<uint32_t> m_rle1offsets;
    std::vector<uint16_t> m_rle2offsets;
    std::vector<uint16_t> m_rle3offsets;
    std::vector<RleRow>   m_rleRows;
    uint32_t              m_originalSize = 0;

    bool operator==(const RleData&) const = default;
};

// The image of one legacy frame in its compressed, row or pixmap form.
struct ZRCLASSICIMPORTERUTIL_EXPORT Bitmap {
    enum class Compression : int32_t
    {
        Invalid = 0,
        None    = 1,
        RLE1    = 2,
        RLE2    = 3,
        RLE3    = 4,
    };
    enum class PixFormat : int32_t
    {
        Invalid = 0,
        Gray    = 1,
        RGBA    = 2,
        BGRA    = 3,
        ARGB    = 4,
        ABGR    = 5,
    };

    Compression              m_compression         = Compression::Invalid;
    Compression              m_compressionOriginal = Compression::Invalid;
    PixFormat                m_pixFormat           = PixFormat::Invalid;
    uint32_t                 m_width               = 0;
    uint32_t                 m_height              = 0;
    bool                     m_inverseRowOrder     = false; // binary form stores the bottom row first
    std::vector<PixelRow>    m_rows;
    RleData                  m_rleData;
    std::shared_ptr<QPixmap> m_pixmap; // the image form; shared by copies

    // JSON form; the pixmap is not part of it.
    void fromJson(const Kestrum::PropertyTree& node);
    void toJson(Kestrum::PropertyTree& node) const;

    // Binary data block of one frame. With `rows` an RLE block is read straight into the row
    // state, as readBinary followed by uncompressRle leaves the bitmap, without the RLE items.
    void readBinary(const Kestrum::ByteArrayHolder& data, bool rows = false);
    void writeBinary(Kestrum::ByteArrayHolder& data) const;

    void uncompressRle();
    void compressRle();
    void convertToPixmap();
    void convertFromPixmap();
    void loadPixmap(const std::filesystem::path& path);
    void savePixmap(const std::filesystem::path& path) const;

    // Member by member; the pixmaps compare by identity.
    bool operator==(const Bitmap&) const = default;

    void countColors(ColorHistogram& histogram) const;
    void convertToIndexed(const ColorIndexMap& colorToIndex);
    void applyPalette(const Palette& palette, const PaletteOverride& overrides);
};

// Binary palette: 256 entries of r, g, b; alpha 255 on reading and required on writing.
ZRCLASSICIMPORTERUTIL_EXPORT void readPaletteBinary(Palette& palette, Kestrum::ByteOrderDataStream& stream);
ZRCLASSICIMPORTERUTIL_EXPORT void writePaletteBinary(const Palette& palette, Kestrum::ByteOrderDataStream& stream);

// Largest bitmap read from a file: each side and the pixel count.
constexpr uint32_t kMaxBitmapSide   = 16384;
constexpr uint64_t kMaxBitmapPixels = uint64_t(1) << 24;

// A list of pixels, each a hex string or an {r, g, b, alphaOrGray} map; a non-list leaves the list as it is.
ZRCLASSICIMPORTERUTIL_EXPORT void readPixelList(const Kestrum::PropertyTree& node, std::vector<Pixel>& pixels);

}
