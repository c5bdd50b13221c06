#pragma once

#include "Bitmap.hpp"
#include "ZRClassicImporterUtilExport.hpp"

#include "PropertyTree.hpp"
#include "Sprite.hpp"

#include <QColor>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

class QPixmap;

namespace Kestrum {
class ByteOrderDataStream;
}

namespace Zarovia {

// A legacy sprite (DEF, DEF32 animation or a single PCX/BMP picture) with its groups, frames,
// bitmaps, palette and mask.
struct ZRCLASSICIMPORTERUTIL_EXPORT LegacySprite {
    enum class BinaryFormat : int32_t
    {
        Invalid = 0,
        DEF     = 1,
        DEF32   = 2,
        BMP     = 3,
        PCX     = 4,
    };
    // The type word of a DEF; any other 32-bit value is kept, without a name.
    enum class DefType : uint32_t
    {
        Invalid          = 0,
        BattleSpells     = 0x40,
        Sprite           = 0x41,
        BattleSprite     = 0x42,
        AdventureItem    = 0x43,
        AdventureHero    = 0x44,
        AdventureTerrain = 0x45,
        Cursor           = 0x46,
        Interface        = 0x47,
        SpriteFrame      = 0x48,
        BattleHero       = 0x49,
    };

    struct Frame {
        int32_t              m_paddingLeft   = 0;
        int32_t              m_paddingTop    = 0;
        bool                 m_hasBitmap     = false;
        uint64_t             m_bitmapIndex   = 0;
        int32_t              m_bitmapWidth   = 0;
        int32_t              m_bitmapHeight  = 0;
        int32_t              m_bitmapOffsetX = 0;
        int32_t              m_bitmapOffsetY = 0;
        std::string          m_bitmapFilename;
        std::vector<uint8_t> m_bitmapFilenamePad; // bytes after the name's zero, trailing zeros removed
        int32_t              m_boundaryWidth     = 0;
        int32_t              m_boundaryHeight    = 0;
        uint64_t             m_binaryOrder       = 0; // rank of the frame's data block in the file
        bool                 m_isDuplicate       = false;
        uint64_t             m_dupHeaderIndex    = 0;
        uint64_t             m_headerIndex       = 0;
        bool                 m_shortHeaderFormat = false;

        uint32_t m_fileOffset = 0; // directory offset as read; not stored, not used for writing

        bool operator==(const Frame&) const = default;
    };

    struct Group {
        int32_t            m_groupId = 0;
        int32_t            m_unk1    = 0;
        int32_t            m_unk2    = 0;
        std::vector<Frame> m_frames;

        bool operator==(const Group&) const = default;
    };

    struct Mask {
        uint8_t              m_width  = 0;
        uint8_t              m_height = 0;
        std::vector<uint8_t> m_draw1; // 48 cells of 0 or 1
        std::vector<uint8_t> m_draw2;

        bool operator==(const Mask&) const = default;
    };

    BinaryFormat             m_format         = BinaryFormat::Invalid;
    DefType                  m_defType        = DefType::Invalid;
    int32_t                  m_boundaryWidth  = 0;
    int32_t                  m_boundaryHeight = 0;
    std::vector<Bitmap>      m_bitmaps;
    std::vector<Group>       m_groups;
    Palette                  m_palette;
    std::vector<std::string> m_tralilingData; // text lines after the last frame of a DEF
    Mask                     m_mask;
    bool                     m_embeddedBitmapData = true; // legacy pixel data (true) or images (false)

    // JSON form ("flat" description); images are not part of it.
    void fromJson(const Kestrum::PropertyTree& node);
    void toJson(Kestrum::PropertyTree& node) const;

    // Sets m_format from the file name and the first four bytes (which it consumes).
    void detectFormat(const std::filesystem::path& path, Kestrum::ByteOrderDataStream& stream);
    // DEF, DEF32 or PCX from offset 0, as m_format says; BMP is read by loadFromImage. With `rows`
    // every frame is read straight into its pixel rows (Bitmap::readBinary), for a sprite that is
    // to become images and is not written back.
    void readBinary(Kestrum::ByteOrderDataStream& stream, bool rows = false);
    void readPcx(Kestrum::ByteOrderDataStream& stream);
    void loadFromImage(const std::filesystem::path& path);
    void readMsk(Kestrum::ByteOrderDataStream& stream);
    // DEF32, DEF or PCX as m_format says, into an empty growing buffer; needs the embedded state.
    // A PCX is written in its 24-bit form, rows top first.
    void writeBinary(Kestrum::ByteOrderDataStream& stream) const;
    void writePcx(Kestrum::ByteOrderDataStream& stream) const;
    void writeFrame(Kestrum::ByteOrderDataStream& stream, const Frame& frame) const;

    // State switch between legacy pixel data and images.
    void setEmbeddedBitmapData(bool embedded, bool transparentKeyColor);
    void reducePalette();

    void setSingleBitmap(Bitmap bitmap);
    void setBitmaps(std::vector<Bitmap> bitmaps, bool singleGroup);
    void mergeBitmaps();

    // Images of the bitmaps beside the JSON description at jsonPath.
    void savePngFiles(const std::filesystem::path& jsonPath) const;
    void loadPngFiles(const std::filesystem::path& jsonPath);

    // Post-processes the sprite as the description says and writes it as a native sprite.
    void saveGuiSprite(const std::filesystem::path& path, const Kestrum::PropertyTree& postProcess);
};

struct ZRCLASSICIMPORTERUTIL_EXPORT SpecialPaletteColor {
    uint64_t                        index = 0;
    Pixel                           keyColor;   // marker colour of legacy palettes at the index
    Pixel                           imageColor; // what stands for the index in images
    std::set<LegacySprite::DefType> defTypes;
    bool                            onlyIfPaletteMatches = false;
};

// The eight special entries of palette indices 0 to 7.
ZRCLASSICIMPORTERUTIL_EXPORT const std::vector<SpecialPaletteColor>& specialPaletteColors();

struct NamedColor {
    std::string name;
    QColor      color;
};

// Palette reduction in progress: the table, the colour histogram and the colour-to-index map.
struct WorkPalette {
    Palette        m_palette;
    ColorHistogram m_histogram;
    ColorIndexMap  m_colorToIndex;
};

// Colours of palette indices 0 to 7 with the special entries of the type applied; a palette of
// fewer than eight entries is padded with transparent black.
ZRCLASSICIMPORTERUTIL_EXPORT PaletteOverride specialColorOverrides(const Palette& palette, LegacySprite::DefType type);
ZRCLASSICIMPORTERUTIL_EXPORT void            reserveSpecialColors(WorkPalette& work, LegacySprite::DefType type);

struct PaletteShift {
    int32_t from = 0;
    int32_t len  = 0;
};

ZRCLASSICIMPORTERUTIL_EXPORT std::string indexSuffix(int index);
ZRCLASSICIMPORTERUTIL_EXPORT std::string pngFileName(const std::string& base, int index);
ZRCLASSICIMPORTERUTIL_EXPORT void        shiftPalette(const std::vector<PaletteShift>& shifts, Palette& palette);
ZRCLASSICIMPORTERUTIL_EXPORT void        replaceColor(QPixmap& pixmap, const QColor& from, const QColor& to);
// Timing and anchor points of a battle animation group from the "battle_unit" map.
ZRCLASSICIMPORTERUTIL_EXPORT void applyBattleUnitParams(
    int groupId, Gui::Sprite::Group& group, const Kestrum::PropertyTree& params);

}
