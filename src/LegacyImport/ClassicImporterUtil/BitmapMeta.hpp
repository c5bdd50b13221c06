/*
 * Maps the bitmap records to and from property trees, by tables that pair each JSON key with a
 * member or each enum value with its name. The reflection reader and writer find these
 * specializations by type and descend through them, from a bitmap to its RLE data, rows, items and
 * pixels. Pixels are the exception: they have their own read and write functions instead of a
 * field list. Keys and names are part of the stored format, so changing one makes existing JSON
 * unreadable for that field.
 */
#pragma once

// Field tables and name tables of the bitmap records, for the reflection reader and writer.
// Include only from .cpp files of this library, after ReflectionImpl.hpp.

#include "Bitmap.hpp"

#include "Reflection/ReflectionImpl.hpp"

#include <stdexcept>
#include <string>

namespace Kestrum::Reflection {

using Zarovia::Bitmap;
using Zarovia::Pixel;
using Zarovia::RleData;
using Zarovia::RleItem;
using Zarovia::RleRaw;
using Zarovia::RleRow;
using Zarovia::RleRun;

template<>
struct EnumNames<Bitmap::Compression> {
    using E                       = Bitmap::Compression;
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"Invalid", E::Invalid},
            {"None", E::None},
            {"RLE1", E::RLE1},
            {"RLE2", E::RLE2},
            {"RLE3", E::RLE3},
        });
};

template<>
struct EnumNames<Bitmap::PixFormat> {
    using E                       = Bitmap::PixFormat;
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"Invalid", E::Invalid},
            {"Gray", E::Gray},
            {"RGBA", E::RGBA},
            {"BGRA", E::BGRA},
            {"ARGB", E::ARGB},
            {"ABGR", E::ABGR},
        });
};

// A pixel is written as its hex string and read from a hex string or an {r, g, b, alphaOrGray} map.
template<>
struct MetaInfo<Pixel> {
    // Accepts both forms: a string is parsed as one hex number, anything else has to be a map of
    // channels.
    static void readValue(const PropertyTreeReader&, const PropertyTree& node, Pixel& pixel)
    {
        if (node.isScalar() && node.getScalar().isString()) {
            const std::string& text  = node.getScalar().toString();
            unsigned long long value = 0;
            try {
                // Parsing stops at the first character that is not a hex digit. Short text fills
                // from the low end: "ff" gives alphaOrGray 255 and zero for the colours.
                value = std::stoull(text, nullptr, 16);
            } catch (const std::invalid_argument&) {
                // The standard exception text differs between libraries, so it is replaced by a
                // fixed message.
                throw std::invalid_argument("invalid stoul argument");
            } catch (const std::out_of_range&) {
                throw std::out_of_range("stoul argument out of range");
            }
            // stoull accepts 64 bits, so a text of nine significant digits gets through it and has
            // to be refused here.
            if (value > 0xffffffffull)
                throw std::out_of_range("stoul argument out of range");
            // The first two digits of a full eight-digit text are red, matching Pixel::toString;
            // each cast keeps the low 8 bits.
            pixel.m_r           = static_cast<uint8_t>(value >> 24);
            pixel.m_g           = static_cast<uint8_t>(value >> 16);
            pixel.m_b           = static_cast<uint8_t>(value >> 8);
            pixel.m_alphaOrGray = static_cast<uint8_t>(value);
            return;
        }
        const PropertyTreeMap& map  = node.getMap();
        // A missing channel counts as 0. Larger numbers keep their low 8 bits, so 256 becomes 0.
        auto                   byte = [&map](const char* key) -> uint8_t {
            auto it = map.find(key);
            return it == map.end() ? 0 : static_cast<uint8_t>(it->second.getScalar().toInt());
        };
        pixel = Pixel{byte("r"), byte("g"), byte("b"), byte("alphaOrGray")};
    }
    static void writeValue(const PropertyTreeWriter&, const Pixel& pixel, PropertyTree& node)
    {
        node = PropertyTree(PropertyTreeScalar(pixel.toString()));
    }
};

template<>
struct MetaInfo<RleRun> {
    // As a template, the body is instantiated on first use rather than where the specialization is
    // defined. The other field tables do the same.
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"v", &RleRun::v},
            Field{"l", &RleRun::l},
        };
    }
};

template<>
struct MetaInfo<RleRaw> {
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"data", &RleRaw::data},
        };
    }
};

// Both the raw and the run part are listed, whichever one the item uses; isRaw tells uncompressRle
// which to read.
template<>
struct MetaInfo<RleItem> {
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"isRaw", &RleItem::isRaw},
            Field{"c", &RleItem::c},
            Field{"r", &RleItem::r, FieldAlwaysWrite},
            Field{"n", &RleItem::n, FieldAlwaysWrite},
        };
    }
};

template<>
struct MetaInfo<RleRow> {
    // m_compact has no entry here, so it does not travel through the JSON; the form is still
    // listed for each item.
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"items", &RleRow::m_items, FieldAlwaysWrite},
            Field{"width", &RleRow::m_width},
        };
    }
};

template<>
struct MetaInfo<RleData> {
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"rle1offsets", &RleData::m_rle1offsets},
            Field{"rle2offsets", &RleData::m_rle2offsets},
            Field{"rle3offsets", &RleData::m_rle3offsets},
            Field{"rleRows", &RleData::m_rleRows, FieldAlwaysWrite},
            Field{"originalSize", &RleData::m_originalSize},
        };
    }
};

template<>
struct MetaInfo<Zarovia::Palette> {
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"table", &Zarovia::Palette::m_table},
        };
    }
};

// The pixmap is not listed. After convertToPixmap the rows are empty, so the pixels are then
// missing from the JSON and have to be stored by savePixmap.
template<>
struct MetaInfo<Bitmap> {
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"compression", &Bitmap::m_compression},
            Field{"compressionOriginal", &Bitmap::m_compressionOriginal},
            Field{"pixFormat", &Bitmap::m_pixFormat},
            Field{"width", &Bitmap::m_width},
            Field{"height", &Bitmap::m_height},
            Field{"inverseRowOrder", &Bitmap::m_inverseRowOrder},
            Field{"rows", &Bitmap::m_rows},
            Field{"rleData", &Bitmap::m_rleData, FieldAlwaysWrite},
        };
    }
};

}
