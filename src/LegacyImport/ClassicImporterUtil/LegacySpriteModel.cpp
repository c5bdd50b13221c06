// JSON form of the legacy sprite and the special palette colours.

#include "LegacySprite.hpp"

#include "BitmapMeta.hpp"

namespace Kestrum::Reflection {

using Zarovia::LegacySprite;

// Describes the legacy sprite and its nested types to the reflection-based JSON reader and writer,
// and holds the table of special palette colours. fromJson and toJson walk the field lists below,
// so the strings in them are the JSON format itself, and changing one makes existing descriptions
// unreadable in that place. The colour table is built once and shared by specialColorOverrides,
// which goes from palette index to image colour, and reserveSpecialColors, which goes the other
// way. Both apply an entry under the same conditions and have to stay in step.
template<>
struct EnumNames<LegacySprite::BinaryFormat> {
    using E                       = LegacySprite::BinaryFormat;
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"Invalid", E::Invalid},
            {"DEF", E::DEF},
            {"DEF32", E::DEF32},
            {"BMP", E::BMP},
            {"PCX", E::PCX},
        });
};

template<>
struct EnumNames<LegacySprite::DefType> {
    using E                       = LegacySprite::DefType;
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"Invalid", E::Invalid},
            {"BattleSpells", E::BattleSpells},
            {"Sprite", E::Sprite},
            {"BattleSprite", E::BattleSprite},
            {"AdventureItem", E::AdventureItem},
            {"AdventureHero", E::AdventureHero},
            {"AdventureTerrain", E::AdventureTerrain},
            {"Cursor", E::Cursor},
            {"Interface", E::Interface},
            {"SpriteFrame", E::SpriteFrame},
            {"BattleHero", E::BattleHero},
        });
};

// m_fileOffset is left out on purpose: writeBinary works out new offsets, and the order of the
// blocks is carried by binaryOrder.
template<>
struct MetaInfo<LegacySprite::Frame> {
    using F = LegacySprite::Frame;
    // As a template, the body is instantiated only when a reader or writer asks for the fields.
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"paddingLeft", &F::m_paddingLeft},
            Field{"paddingTop", &F::m_paddingTop},
            Field{"hasBitmap", &F::m_hasBitmap},
            Field{"bitmapIndex", &F::m_bitmapIndex},
            Field{"bitmapWidth", &F::m_bitmapWidth},
            Field{"bitmapHeight", &F::m_bitmapHeight},
            Field{"bitmapOffsetX", &F::m_bitmapOffsetX},
            Field{"bitmapOffsetY", &F::m_bitmapOffsetY},
            Field{"bitmapFilename", &F::m_bitmapFilename},
            Field{"bitmapFilenamePad", &F::m_bitmapFilenamePad},
            Field{"boundaryWidth", &F::m_boundaryWidth},
            Field{"boundaryHeight", &F::m_boundaryHeight},
            Field{"binaryOrder", &F::m_binaryOrder},
            Field{"isDuplicate", &F::m_isDuplicate},
            Field{"dupHeaderIndex", &F::m_dupHeaderIndex},
            Field{"headerIndex", &F::m_headerIndex},
            Field{"shortHeaderFormat", &F::m_shortHeaderFormat},
        };
    }
};

// The frames are flagged because the writer omits default values; with the flag, a group without
// frames still shows an empty list.
template<>
struct MetaInfo<LegacySprite::Group> {
    using G = LegacySprite::Group;
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"groupId", &G::m_groupId},
            Field{"unk1", &G::m_unk1},
            Field{"unk2", &G::m_unk2},
            Field{"frames", &G::m_frames, FieldAlwaysWrite},
        };
    }
};

template<>
struct MetaInfo<LegacySprite::Mask> {
    using M = LegacySprite::Mask;
    template<class = void>
    static constexpr auto fields()
    {
        return std::tuple{
            Field{"width", &M::m_width},
            Field{"height", &M::m_height},
            Field{"draw1", &M::m_draw1},
            Field{"draw2", &M::m_draw2},
        };
    }
};

template<>
struct MetaInfo<LegacySprite> {
    using S = LegacySprite;
    template<class = void>
    static constexpr auto fields()
    {
        // The spelling of "tralilingData" is part of the JSON format and has to stay as it is.
        return std::tuple{
            Field{"format", &S::m_format},
            Field{"defType", &S::m_defType},
            Field{"boundaryWidth", &S::m_boundaryWidth},
            Field{"boundaryHeight", &S::m_boundaryHeight},
            Field{"groups", &S::m_groups, FieldAlwaysWrite},
            Field{"palette", &S::m_palette, FieldAlwaysWrite},
            Field{"tralilingData", &S::m_tralilingData},
            Field{"mask", &S::m_mask, FieldAlwaysWrite},
            Field{"embeddedBitmapData", &S::m_embeddedBitmapData},
            Field{"bitmaps", &S::m_bitmaps, FieldAlwaysWrite},
        };
    }
};

}

namespace Zarovia {

namespace {

constexpr Kestrum::Reflection::PropertyTreeReader s_spriteReader{};
// Leaving out defaults keeps descriptions short, since most frame fields are often zero; fields
// marked FieldAlwaysWrite are the exceptions.
constexpr Kestrum::Reflection::PropertyTreeWriter s_spriteWriter{.resetTarget = true, .omitDefaults = true};

using T = LegacySprite::DefType;

std::vector<SpecialPaletteColor> makeSpecialColors()
{
    // Holds the named types without Invalid, so a sprite of unknown type gets no special colours
    // at all.
    const std::set<T> all{T::BattleSpells, T::Sprite, T::BattleSprite, T::AdventureItem, T::AdventureHero, T::AdventureTerrain,
        T::Cursor, T::Interface, T::SpriteFrame, T::BattleHero};
    // Leaves out BattleSpells and Cursor, for which only index 0 is special.
    const std::set<T> shadow{T::Sprite, T::BattleSprite, T::AdventureItem, T::AdventureHero, T::AdventureTerrain, T::Interface,
        T::SpriteFrame, T::BattleHero};
    const std::set<T> adventure{T::Sprite, T::AdventureItem, T::AdventureHero, T::AdventureTerrain, T::SpriteFrame};
    const std::set<T> selection{T::Sprite, T::BattleSprite, T::AdventureItem, T::AdventureHero, T::SpriteFrame};
    const std::set<T> battle{T::Sprite, T::BattleSprite, T::SpriteFrame};
    // The image colours are all different, as reserveSpecialColors uses them as keys; two equal
    // ones would leave a single index for both. Entries marked true apply only when the palette
    // really has the key colour at that index, because otherwise it may hold an ordinary colour.
    return {
        {0, {0, 255, 255, 255}, {0, 0, 0, 0}, all, false},
        {1, {255, 150, 255, 255}, {0, 0, 0, 64}, shadow, false},
        {2, {255, 100, 255, 255}, {0, 0, 0, 80}, adventure, true},
        {3, {255, 50, 255, 255}, {0, 0, 0, 96}, adventure, true},
        {4, {255, 0, 255, 255}, {0, 0, 0, 128}, shadow, false},
        {5, {255, 255, 0, 255}, {0, 0, 0, 1}, selection, true},
        {6, {180, 0, 255, 255}, {0, 0, 0, 129}, battle, false},
        {7, {0, 255, 0, 255}, {0, 0, 0, 65}, battle, false},
    };
}

// Never changed after its construction, so specialPaletteColors can return a reference to it.
const std::vector<SpecialPaletteColor> s_specialColors = makeSpecialColors();

}

void LegacySprite::fromJson(const Kestrum::PropertyTree& node)
{
    s_spriteReader.readStruct(node, *this);
}

void LegacySprite::toJson(Kestrum::PropertyTree& node) const
{
    s_spriteWriter.writeStruct(*this, node);
}

const std::vector<SpecialPaletteColor>& specialPaletteColors()
{
    return s_specialColors;
}

PaletteOverride specialColorOverrides(const Palette& palette, LegacySprite::DefType type)
{
    // Eight slots match the indices 0 to 7 of the table, so writing to result[entry.index] below
    // stays in range even for a shorter palette.
    PaletteOverride result(8);
    for (size_t i = 0; i < result.size() && i < palette.m_table.size(); ++i)
        result[i] = palette.m_table[i];
    for (const SpecialPaletteColor& entry : s_specialColors) {
        if (!entry.defTypes.count(type))
            continue;
        // A palette too short to have the index counts as not matching. For a Sprite, index 2
        // becomes {0, 0, 0, 80} only if the palette has {255, 100, 255, 255} there, while index 1
        // is replaced whatever it holds.
        const bool matches = entry.index < palette.m_table.size() && palette.m_table[entry.index] == entry.keyColor;
        if (!entry.onlyIfPaletteMatches || matches)
            result[entry.index] = entry.imageColor;
    }
    return result;
}

// Fixes the image colours of the special entries to their indices before other colours are given
// one.
void reserveSpecialColors(WorkPalette& work, LegacySprite::DefType type)
{
    const std::vector<Pixel>& table = work.m_palette.m_table;
    for (const SpecialPaletteColor& entry : s_specialColors) {
        if (!entry.defTypes.count(type))
            continue;
        // The same condition as in specialColorOverrides, written as a skip; if the two differed,
        // a colour could go out under one index and come back under another.
        if (entry.onlyIfPaletteMatches && !(entry.index < table.size() && table[entry.index] == entry.keyColor))
            continue;
        work.m_colorToIndex[entry.imageColor] = static_cast<uint8_t>(entry.index);
        // The colour has its index now, so it must not be counted among those still waiting for a
        // palette entry.
        work.m_histogram.erase(entry.imageColor);
    }
}

}
