// Changes of a legacy sprite after reading: state switch, palette reduction, single and multiple
// bitmaps, merging into one sheet, PNG files and the native sprite with its post-processing.

#include "LegacySprite.hpp"
#include "PathUtils.hpp"

#include "Logger.hpp"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace Zarovia {

namespace {

using Kestrum::PropertyTree;

constexpr int    kLogWarning       = 4;
constexpr size_t kReducedColorsMax = 246; // indices 8 to 253 of the reduced palette

// s.json and s.sprite.json both give s.
std::string baseName(const std::filesystem::path& jsonPath)
{
    // Two extensions at most are dropped: a.b.c.json gives a.b, because the second stem call
    // removes one more part only.
    std::filesystem::path base = jsonPath.stem();
    if (base.has_extension())
        base = base.stem();
    return pathToUtf8(base);
}

// Both savePngFiles and loadPngFiles name their files here, so the bitmap count on loading must
// equal the count on saving. A lone bitmap uses the sheet path of the native sprite. Otherwise
// bitmap 1 of 3 for dir/s.json is dir/s/s_001.png.
std::filesystem::path pngPath(const std::filesystem::path& jsonPath, size_t count, size_t index)
{
    if (count == 1)
        return Gui::Sprite::sheetPath(jsonPath);
    const std::string base = baseName(jsonPath);
    return jsonPath.parent_path() / base / pngFileName(base, static_cast<int>(index));
}

// The reference points into the pixmap held by the bitmap, so it must not be used after that
// bitmap is cleared or given another pixmap.
const QPixmap& imageOf(const Bitmap& bitmap)
{
    if (!bitmap.m_pixmap)
        throw std::runtime_error("Qt pixmap is missing.");
    return *bitmap.m_pixmap;
}

const Bitmap& frameBitmap(const std::vector<Bitmap>& bitmaps, const LegacySprite::Frame& frame)
{
    if (frame.m_bitmapIndex >= bitmaps.size())
        throw std::runtime_error("Frame bitmap index " + std::to_string(frame.m_bitmapIndex) + " is outside the "
            + std::to_string(bitmaps.size()) + " bitmaps");
    return bitmaps[frame.m_bitmapIndex];
}

// A missing key is not an error and gives the default; a present value is narrowed to int.
int intValue(const PropertyTree& map, const char* key, int defaultValue)
{
    return map.contains(key) ? static_cast<int>(map[key].getScalar().toInt()) : defaultValue;
}

std::vector<int> intList(const PropertyTree& map, const char* key)
{
    std::vector<int> result;
    if (map.contains(key))
        for (const PropertyTree& element : map[key].getList())
            result.push_back(static_cast<int>(element.getScalar().toInt()));
    return result;
}

// A name taken from the post-processing description stays inside the output folder.
void checkRelativeName(const std::string& name, bool allowFolders)
{
    // Both modes refuse a root and any ".." part. File names must also be non-empty, differ from
    // "." and hold no slash, so a/b passes as a subfolder but throws as a file name. An empty
    // subfolder passes and means the output folder itself.
    const std::filesystem::path path(name);
    bool                        safe = !path.has_root_path();
    for (const auto& part : path)
        if (part == "..")
            safe = false;
    if (!allowFolders && (name.empty() || name == "." || name.find('/') != std::string::npos))
        safe = false;
    if (!safe)
        throw std::runtime_error("Unsafe name in the post-processing description: " + name);
}

// Copies an image into the sheet at (x, y), clipped, pixel for pixel.
void blit(QImage& sheet, const QPixmap& pixmap, int x, int y)
{
    // RGBA8888 fixes four bytes per pixel, which the col * 4 offsets below rely on. The sheet must
    // have the same format. Pixels are overwritten, not blended, so source alpha arrives
    // unchanged.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGBA8888);
    for (int row = 0; row < image.height(); ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= sheet.height())
            continue;
        const uchar* in  = image.constScanLine(row);
        uchar*       out = sheet.scanLine(ty);
        for (int col = 0; col < image.width(); ++col) {
            const int tx = x + col;
            if (tx < 0 || tx >= sheet.width())
                continue;
            std::copy_n(in + col * 4, 4, out + tx * 4);
        }
    }
}

}

// ------------------------------------------------------------------ state switch

void LegacySprite::setEmbeddedBitmapData(bool embedded, bool transparentKeyColor)
{
    // Asking for the current state does nothing, so no conversion runs twice. In that case
    // transparentKeyColor has no effect either.
    if (embedded == m_embeddedBitmapData)
        return;
    if (embedded) {
        // Embedding goes from pixmap to raw pixels, then to palette indices for DEF, then to RLE.
        // The palette step counts and replaces single pixels, so it has to come before the
        // compression.
        for (Bitmap& bitmap : m_bitmaps)
            bitmap.convertFromPixmap();
        if (m_format == BinaryFormat::DEF)
            reducePalette();
        for (Bitmap& bitmap : m_bitmaps)
            bitmap.compressRle();
    } else {
        // The way back mirrors embedding: RLE is undone first, DEF indices then become colours
        // through the palette, and the pixmap is built last from the result.
        for (Bitmap& bitmap : m_bitmaps)
            bitmap.uncompressRle();
        if (m_format == BinaryFormat::DEF) {
            // Without transparentKeyColor the override set is empty and the palette colours are
            // applied as they stand.
            const PaletteOverride overrides =
                transparentKeyColor ? specialColorOverrides(m_palette, m_defType) : PaletteOverride{};
            for (Bitmap& bitmap : m_bitmaps)
                bitmap.applyPalette(m_palette, overrides);
        }
        for (Bitmap& bitmap : m_bitmaps)
            bitmap.convertToPixmap();
    }
    m_embeddedBitmapData = embedded;
}

// Builds one palette shared by the whole sprite and turns the bitmaps into indices. Colours
// already in entries 0 to 6 keep their index, the others are ranked by use and numbered from 8.
// The work happens in a copy of the palette that replaces m_palette at the end.
void LegacySprite::reducePalette()
{
    WorkPalette work;
    work.m_palette = m_palette;
    // A short table is padded with opaque black, which the binary palette can hold.
    if (work.m_palette.m_table.size() < 256)
        work.m_palette.m_table.resize(256, Pixel{0, 0, 0, 255});
    std::vector<Pixel>& table = work.m_palette.m_table;

    // The counts run over all bitmaps together, since a colour must have the same index in each of
    // them.
    for (const Bitmap& bitmap : m_bitmaps)
        bitmap.countColors(work.m_histogram);
    // Erasing these colours from the histogram keeps them from getting a second index from 8
    // upwards. If two of the seven entries hold the same colour, the higher index wins, as the
    // later assignment overwrites the earlier one.
    for (size_t i = 0; i < 7; ++i) {
        work.m_colorToIndex[table[i]] = static_cast<uint8_t>(i);
        work.m_histogram.erase(table[i]);
    }
    // This has to happen before the histogram is copied into colors below; a later change to the
    // histogram would not reach the ranking.
    reserveSpecialColors(work, m_defType);

    // Most used first; equal counts keep the ascending colour order.
    std::vector<std::pair<Pixel, int64_t>> colors(work.m_histogram.begin(), work.m_histogram.end());
    std::stable_sort(colors.begin(), colors.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

    // With 250 colours left, ranks 0 to 245 keep a place and the four least used ones map to index
    // 0. They stay in m_colorToIndex so that the conversion below still finds an entry for them.
    if (colors.size() > kReducedColorsMax) {
        Kestrum::Logger(kLogWarning) << "Warning: palette size (" << colors.size() << ") exceeds limit of (" << kReducedColorsMax
                                     << "), less popular colors will be set to 0 (transparent):";
        for (size_t k = kReducedColorsMax; k < colors.size(); ++k) {
            work.m_colorToIndex[colors[k].first] = 0;
            Kestrum::Logger(kLogWarning) << "RGBA " << colors[k].first.toString() << " (" << colors[k].second << " total count) ";
        }
        colors.resize(kReducedColorsMax);
    }
    // The most used colour gets index 8 and the last possible one, k = 245, gets 253, so the cast
    // to uint8_t cannot overflow. Table entries that receive no colour keep their old value: ten
    // colours fill 8 to 17 and leave 18 to 255 as they were.
    for (size_t k = 0; k < colors.size(); ++k) {
        work.m_colorToIndex[colors[k].first] = static_cast<uint8_t>(k + 8);
        table[k + 8]                         = colors[k].first;
    }

    for (Bitmap& bitmap : m_bitmaps)
        bitmap.convertToIndexed(work.m_colorToIndex);
    m_palette = std::move(work.m_palette);
}

// ------------------------------------------------------------------ building

void LegacySprite::setSingleBitmap(Bitmap bitmap)
{
    // The bitmap is taken as split data. Its size comes from the pixmap when there is one,
    // otherwise from its own width and height, and is written back so that both agree.
    m_embeddedBitmapData = false;
    const int w          = bitmap.m_pixmap ? bitmap.m_pixmap->width() : static_cast<int>(bitmap.m_width);
    const int h          = bitmap.m_pixmap ? bitmap.m_pixmap->height() : static_cast<int>(bitmap.m_height);
    bitmap.m_width       = static_cast<uint32_t>(w);
    bitmap.m_height      = static_cast<uint32_t>(h);
    m_bitmaps.clear();
    m_bitmaps.push_back(std::move(bitmap));
    m_boundaryWidth  = w;
    m_boundaryHeight = h;

    // Shrinking or growing to one group with one frame keeps an existing first group and frame.
    // Fields not set below, such as the paddings or the group id, therefore keep earlier values.
    m_groups.resize(1);
    m_groups[0].m_frames.resize(1);
    Frame& frame           = m_groups[0].m_frames[0];
    frame.m_bitmapIndex    = 0;
    frame.m_boundaryWidth  = w;
    frame.m_bitmapWidth    = w;
    frame.m_boundaryHeight = h;
    frame.m_bitmapHeight   = h;
    frame.m_hasBitmap      = true;
}

void LegacySprite::setBitmaps(std::vector<Bitmap> bitmaps, bool singleGroup)
{
    // The size of the first bitmap serves for the sprite boundary and for every frame; the sizes
    // of the other bitmaps are not looked at. Callers should pass bitmaps of equal size. An empty
    // list gives a 0x0 boundary and no frames.
    m_embeddedBitmapData = false;
    m_bitmaps            = std::move(bitmaps);
    int w = 0, h = 0;
    if (!m_bitmaps.empty()) {
        Bitmap& first  = m_bitmaps.front();
        w              = first.m_pixmap ? first.m_pixmap->width() : static_cast<int>(first.m_width);
        h              = first.m_pixmap ? first.m_pixmap->height() : static_cast<int>(first.m_height);
        first.m_width  = static_cast<uint32_t>(w);
        first.m_height = static_cast<uint32_t>(h);
    }
    m_boundaryWidth  = w;
    m_boundaryHeight = h;

    auto fill = [w, h](Frame& frame, size_t index) {
        frame.m_bitmapIndex    = index;
        frame.m_boundaryWidth  = w;
        frame.m_bitmapWidth    = w;
        frame.m_boundaryHeight = h;
        frame.m_bitmapHeight   = h;
        frame.m_hasBitmap      = true;
    };
    const size_t n = m_bitmaps.size();
    // Three bitmaps become either group 0 with frames 0, 1 and 2, or groups 0, 1 and 2 with one
    // frame each. In both layouts the frame refers to the bitmap by its place in the list.
    if (singleGroup) {
        m_groups.resize(1);
        m_groups[0].m_groupId = 0;
        m_groups[0].m_frames.resize(n);
        for (size_t k = 0; k < n; ++k)
            fill(m_groups[0].m_frames[k], k);
    } else {
        m_groups.resize(n);
        for (size_t k = 0; k < n; ++k) {
            m_groups[k].m_groupId = static_cast<int32_t>(k);
            m_groups[k].m_frames.resize(1);
            fill(m_groups[k].m_frames[0], k);
        }
    }
}

// Lays out the frames in two passes: the first measures the rows, the second copies the pixels and
// rewrites the frame offsets. Both passes must skip the same frames and advance by the same
// widths, or the copies would leave their rows.
void LegacySprite::mergeBitmaps()
{
    if (m_embeddedBitmapData)
        throw std::runtime_error("Only split bitmaps can be merged");
    // With at most one bitmap there is nothing to join, so frames keep their offsets and bitmap
    // indices.
    if (m_bitmaps.size() <= 1)
        return;

    // One row per group id, in the order the ids first appear; groups sharing an id share the row.
    struct Row {
        int y = 0, width = 0, height = 0, nextX = 0;
    };
    // The map is sorted by id, so rowOrder separately remembers the order of first appearance,
    // which decides the vertical order of the rows.
    std::map<int32_t, Row> rows;
    std::vector<int32_t>   rowOrder;
    for (const Group& group : m_groups) {
        auto [it, added] = rows.try_emplace(group.m_groupId);
        if (added)
            rowOrder.push_back(group.m_groupId);
        for (const Frame& frame : group.m_frames) {
            if (!frame.m_hasBitmap)
                continue;
            // A row is as high as its highest frame and as wide as all its frames together. Frames
            // of 10x20 and 30x15 in group 0 and one of 25x12 in group 1 give rows of 40x20 and
            // 25x12, the second at y = 20, and a sheet of 40x32.
            it->second.height = std::max(it->second.height, frame.m_bitmapHeight);
            it->second.width += frame.m_bitmapWidth;
        }
    }
    int sheetWidth = 0, sheetHeight = 0;
    for (int32_t id : rowOrder) {
        Row& row = rows[id];
        row.y    = sheetHeight;
        sheetHeight += row.height;
        sheetWidth = std::max(sheetWidth, row.width);
    }

    QImage sheet(sheetWidth, sheetHeight, QImage::Format_RGBA8888);
    // QImage is null both when it cannot be allocated and when a side is 0. Only the first case is
    // an error; a sheet without any area is let through.
    if (sheet.isNull() && sheetWidth > 0 && sheetHeight > 0)
        throw std::runtime_error("Merged sheet is too large: " + std::to_string(sheetWidth) + "x" + std::to_string(sheetHeight));
    // A new QImage has undefined content, and the space beside short rows and below low frames is
    // never copied to, so it must be cleared first.
    sheet.fill(Qt::transparent);
    for (Group& group : m_groups) {
        Row& row = rows[group.m_groupId];
        for (Frame& frame : group.m_frames) {
            if (!frame.m_hasBitmap)
                continue;
            // The source is looked up through the old m_bitmapIndex, so the copy has to come
            // before the index is reset to 0 for the merged sheet.
            blit(sheet, imageOf(frameBitmap(m_bitmaps, frame)), row.nextX, row.y);
            frame.m_bitmapOffsetX = row.nextX;
            frame.m_bitmapOffsetY = row.y;
            frame.m_bitmapIndex   = 0;
            row.nextX += frame.m_bitmapWidth;
        }
    }

    Bitmap merged;
    merged.m_compression         = Bitmap::Compression::None;
    merged.m_compressionOriginal = Bitmap::Compression::None;
    merged.m_pixFormat           = Bitmap::PixFormat::RGBA;
    merged.m_width               = static_cast<uint32_t>(sheetWidth);
    merged.m_height              = static_cast<uint32_t>(sheetHeight);
    merged.m_pixmap              = std::make_shared<QPixmap>(QPixmap::fromImage(std::move(sheet), Qt::NoFormatConversion));
    // The old bitmaps may go only now, since the loop above still reads from them.
    m_bitmaps.clear();
    m_bitmaps.push_back(std::move(merged));
}

// ------------------------------------------------------------------ PNG files

std::string indexSuffix(int index)
{
    // Pads to three digits but never cuts: 7 gives _007 and 1234 gives _1234.
    std::string digits = std::to_string(index);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return "_" + digits;
}

std::string pngFileName(const std::string& base, int index)
{
    // A negative index means no number at all: base s gives s.png for -1 and s_012.png for 12.
    return base + (index >= 0 ? indexSuffix(index) : std::string()) + ".png";
}

void LegacySprite::savePngFiles(const std::filesystem::path& jsonPath) const
{
    if (m_embeddedBitmapData)
        return;
    for (size_t k = 0; k < m_bitmaps.size(); ++k)
        m_bitmaps[k].savePixmap(pngPath(jsonPath, m_bitmaps.size(), k));
}

void LegacySprite::loadPngFiles(const std::filesystem::path& jsonPath)
{
    if (m_embeddedBitmapData)
        return;
    // Loading fills existing entries only. m_bitmaps must already have its final size, because the
    // count also decides between the single sheet path and the numbered files.
    for (size_t k = 0; k < m_bitmaps.size(); ++k)
        m_bitmaps[k].loadPixmap(pngPath(jsonPath, m_bitmaps.size(), k));
}

// ------------------------------------------------------------------ native sprite

void shiftPalette(const std::vector<PaletteShift>& shifts, Palette& palette)
{
    // Reads come from the unchanged table and writes go to a copy, so overlapping shifts all see
    // the original colours, and the later shift wins where they write the same entry. The palette
    // changes only at the end, so an exception leaves it as it was.
    const std::vector<Pixel>& source = palette.m_table;
    std::vector<Pixel>        result = source;
    for (const PaletteShift& shift : shifts) {
        if (shift.len <= 0)
            continue;
        // The sign of from is tested first, because a negative value cast to size_t would become
        // huge. With 12 entries, from 10 and len 3 throws, since 13 is more than 12.
        if (shift.from < 0 || static_cast<size_t>(shift.from) + static_cast<size_t>(shift.len) > source.size())
            throw std::runtime_error("Palette shift " + std::to_string(shift.from) + "+" + std::to_string(shift.len)
                + " is outside the palette of " + std::to_string(source.size()) + " entries");
        // Moves each colour one entry up and the last one back to the start: from 10 and len 3
        // copies 10 to 11, 11 to 12 and 12 to 10.
        for (int32_t k = 0; k < shift.len; ++k)
            result[static_cast<size_t>(shift.from + (k + 1) % shift.len)] = source[static_cast<size_t>(shift.from + k)];
    }
    palette.m_table = std::move(result);
}

void replaceColor(QPixmap& pixmap, const QColor& from, const QColor& to)
{
    QImage      image     = pixmap.toImage().convertToFormat(QImage::Format_RGBA8888);
    // The bytes are in RGBA8888 order so they can be compared directly with a pixel. All four must
    // match, alpha included; a pixel with the same colour but another alpha stays.
    const uchar source[4] = {static_cast<uchar>(from.red()), static_cast<uchar>(from.green()), static_cast<uchar>(from.blue()),
        static_cast<uchar>(from.alpha())};
    const uchar target[4] = {static_cast<uchar>(to.red()), static_cast<uchar>(to.green()), static_cast<uchar>(to.blue()),
        static_cast<uchar>(to.alpha())};
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            uchar* pixel = line + x * 4;
            if (std::equal(source, source + 4, pixel))
                std::copy_n(target, 4, pixel);
        }
    }
    pixmap = QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
}

// Derives timing, action point and frame shift of one battle unit group from its id and the
// description. The frames must already be in the group, because the duration may depend on their
// number and the shift is added to their padding.
void applyBattleUnitParams(int groupId, Gui::Sprite::Group& group, const PropertyTree& params)
{
    const bool wide         = params.contains("wide") && params["wide"].getScalar().toBool();
    const auto speed        = intList(params, "speed");
    const auto actionPoints = intList(params, "actionPoints");
    // The mere presence of actionPoints changes the default from -1 to 4; an explicit "special"
    // overrides either one.
    int        special      = params.contains("actionPoints") ? 4 : -1;
    special                 = intValue(params, "special", special);
    // Missing speed values leave the timing unscaled, missing action point values count as 0.
    auto      speedAt = [&speed](size_t i) { return i < speed.size() ? speed[i] : 100; };
    auto      pointAt = [&actionPoints](size_t i) { return i < actionPoints.size() ? actionPoints[i] : 0; };
    const int frames  = static_cast<int>(group.m_frames.size());

    // The multiplier is a percentage of the base. Group 1 with 8 frames and a third speed value of
    // 150 gets 800 * 150 / 100 = 1200. Ids without a rule below keep 1000 and 100.
    int base = 1000, multiplier = 100;
    switch (groupId) {
        case 0: base = 500, multiplier = speedAt(0); break;
        case 1: base = 100 * frames, multiplier = speedAt(2); break;
        case 2: base = 100 * frames, multiplier = speedAt(1); break;
        case 3:
        case 4: base = 400; break;
        case 5: base = 600; break;
        case 7: base = 100 * frames; break;
        case 20:
        case 21: base = 100 * frames, multiplier = speedAt(0); break;
        default:
            if (groupId >= 11 && groupId <= 19)
                base = 500;
            break;
    }
    group.m_params.m_animationCycleDuration = base * multiplier / 100;

    if (!actionPoints.empty()) {
        // Groups 14, 15 and 16 each take one x, y pair from the flat list; group 15 reads elements
        // 2 and 3.
        if (groupId >= 14 && groupId <= 16) {
            const size_t i               = static_cast<size_t>(groupId - 14) * 2;
            group.m_params.m_actionPoint = QPoint(pointAt(i), pointAt(i + 1));
        }
        // A point of (0, 0) counts as no action point, and the special frame index is then left
        // alone.
        if (group.m_params.m_actionPoint != QPoint(0, 0))
            group.m_params.m_specialFrameIndex = special;
    }
    const QPoint shift = wide ? QPoint(6, -10) : QPoint(30, -10);
    for (Gui::Sprite::Frame& frame : group.m_frames)
        frame.m_padding += shift;
}

// Writes the sprite in a fixed order: unpack single frames, transpose, merge, build the native
// sprite, change its colours, save. The steps work on this object itself, so afterwards its groups
// and bitmaps may be merged or rearranged.
void LegacySprite::saveGuiSprite(const std::filesystem::path& path, const PropertyTree& postProcess)
{
    const bool animate = postProcess.contains("animatePalette");
    if (animate) {
        // Palette animation needs the palette indices, so the bitmaps are only unpacked here and
        // the transpose step colours copies of them. The flag is cleared because mergeBitmaps
        // refuses embedded data.
        for (Bitmap& bitmap : m_bitmaps)
            bitmap.uncompressRle();
        m_embeddedBitmapData = false;
    } else if (m_embeddedBitmapData) {
        throw std::runtime_error("Only split bitmaps can be saved");
    }
    const std::filesystem::path folder = path.parent_path();

    // Must run before transposing and merging: frame numbers refer to the first group as read, and
    // each frame still has a bitmap of its own.
    if (postProcess.contains("unpack")) {
        for (const PropertyTree& entry : postProcess["unpack"].getList()) {
            const std::string subdir = entry.contains("subdir") ? entry["subdir"].getScalar().toString() : "";
            std::string       name   = entry.contains("template") ? entry["template"].getScalar().toString() : "";
            checkRelativeName(subdir, true);
            const int idOffset = intValue(entry, "idOffset", 0);
            const int start    = intValue(entry, "startFrame", 0);
            const int end      = intValue(entry, "endFrame", 0);
            // endFrame is included: 2 to 4 covers three frames, and the defaults 0 and 0 cover
            // just the first.
            for (int i = start; i <= end; ++i) {
                if (m_groups.empty() || i < 0 || static_cast<size_t>(i) >= m_groups[0].m_frames.size())
                    throw std::runtime_error("Frame " + std::to_string(i) + " to unpack is outside the first group");
                const Frame& frame = m_groups[0].m_frames[static_cast<size_t>(i)];
                if (!frame.m_hasBitmap)
                    continue;
                LegacySprite single;
                single.setSingleBitmap(frameBitmap(m_bitmaps, frame));
                // setSingleBitmap has set the boundary to the bitmap size. Padding and boundary of
                // the original frame are put back so that the picture keeps its place within the
                // frame.
                Frame& out              = single.m_groups[0].m_frames[0];
                out.m_paddingLeft       = frame.m_paddingLeft;
                out.m_paddingTop        = frame.m_paddingTop;
                out.m_boundaryWidth     = frame.m_boundaryWidth;
                out.m_boundaryHeight    = frame.m_boundaryHeight;
                single.m_boundaryWidth  = frame.m_boundaryWidth;
                single.m_boundaryHeight = frame.m_boundaryHeight;

                std::string fileName = name;
                // Only the first %1 is replaced. With idOffset 100 and startFrame 2, frame 4 gets
                // number 102; a frame skipped for lack of a bitmap leaves a gap in the numbers.
                const auto  marker   = fileName.find("%1");
                if (marker != std::string::npos)
                    fileName.replace(marker, 2, std::to_string(idOffset + (i - start)));
                fileName += ".zrsprite.json";
                // The check sees the finished name, after the number and the extension have been
                // added.
                checkRelativeName(fileName, false);
                // The empty description makes the nested call do no post-processing, so the
                // recursion ends after one level.
                single.saveGuiSprite(folder / subdir / fileName, PropertyTree());
            }
        }
    }

    if (postProcess.contains("transpose") && !m_groups.empty()) {
        // Frame n of the first group becomes group n, and any other group is dropped. A copy is
        // needed because m_groups is cleared before it is refilled.
        const Group source = m_groups[0];
        m_groups.clear();
        int                       count = 0;
        std::vector<PaletteShift> shifts;
        PaletteOverride           overrides;
        if (animate) {
            const PropertyTree& settings = postProcess["animatePalette"];
            count                        = intValue(settings, "count", 0);
            if (settings.contains("shifts"))
                for (const PropertyTree& shift : settings["shifts"].getList())
                    shifts.push_back({intValue(shift, "from", 0), intValue(shift, "len", 0)});
            overrides = specialColorOverrides(m_palette, m_defType);
        }
        for (size_t n = 0; n < source.m_frames.size(); ++n) {
            Group group;
            group.m_groupId    = static_cast<int32_t>(n);
            const Frame& frame = source.m_frames[n];
            if (!animate || !frame.m_hasBitmap) {
                group.m_frames.push_back(frame);
            } else {
                // Every frame starts again from the unshifted palette, so step 0 shows the
                // original colours and step 2 shows them shifted twice. A range of len entries is
                // back at its start after len steps.
                Palette palette = m_palette;
                for (int step = 0; step < count; ++step) {
                    // Works on a copy, because the indexed original is needed again for the next
                    // step and because push_back may move the elements of m_bitmaps.
                    Bitmap bitmap = frameBitmap(m_bitmaps, frame);
                    bitmap.applyPalette(palette, overrides);
                    bitmap.convertToPixmap();
                    m_bitmaps.push_back(std::move(bitmap));
                    Frame copy         = frame;
                    copy.m_bitmapIndex = m_bitmaps.size() - 1;
                    group.m_frames.push_back(copy);
                    shiftPalette(shifts, palette);
                }
            }
            m_groups.push_back(std::move(group));
        }
    }

    // Merging after the transpose gives each new group its own row, so the animation steps of one
    // frame lie side by side.
    mergeBitmaps();
    if (!folder.empty())
        std::filesystem::create_directories(folder);

    // The extra space enlarges the boundary of the sprite and of its frames; bitmap sizes and
    // offsets stay as they are.
    int padRight = 0, padBottom = 0;
    if (postProcess.contains("pad")) {
        const PropertyTree& pad = postProcess["pad"];
        pad.getMap();
        padRight  = intValue(pad, "right", 0);
        padBottom = intValue(pad, "bottom", 0);
    }

    Gui::Sprite sprite;
    if (!m_bitmaps.empty())
        sprite.m_bitmap = imageOf(m_bitmaps[0]);
    sprite.m_boundarySize = QSize(m_boundaryWidth + padRight, m_boundaryHeight + padBottom);

    // Duplicate frames refer to others by a running number across all groups. With groups of 3 and
    // 2 frames, number 4 is the second frame of the second group.
    std::vector<const Frame*> allFrames;
    for (const Group& group : m_groups)
        for (const Frame& frame : group.m_frames)
            allFrames.push_back(&frame);
    for (const Group& group : m_groups) {
        Gui::Sprite::Group out;
        out.m_groupId = group.m_groupId;
        for (const Frame& frame : group.m_frames) {
            const Frame* from = &frame;
            if (frame.m_isDuplicate) {
                if (frame.m_dupHeaderIndex >= allFrames.size())
                    throw std::runtime_error("Duplicate frame refers to frame " + std::to_string(frame.m_dupHeaderIndex) + " of "
                        + std::to_string(allFrames.size()));
                // All values, padding included, come from the target frame. Only one step is
                // followed: a target that is itself a duplicate is used with the values stored in
                // it.
                from = allFrames[frame.m_dupHeaderIndex];
            }
            Gui::Sprite::Frame result;
            result.m_bitmapOffset = QPoint(from->m_bitmapOffsetX, from->m_bitmapOffsetY);
            result.m_hasBitmap    = from->m_hasBitmap;
            result.m_bitmapSize   = QSize(from->m_bitmapWidth, from->m_bitmapHeight);
            result.m_boundarySize = QSize(from->m_boundaryWidth + padRight, from->m_boundaryHeight + padBottom);
            result.m_padding      = QPoint(from->m_paddingLeft, from->m_paddingTop);
            out.m_frames.push_back(result);
        }
        if (postProcess.contains("battle_unit"))
            applyBattleUnitParams(group.m_groupId, out, postProcess["battle_unit"]);
        // If several groups share an id, the last one replaces those before it.
        sprite.m_groups.insert_or_assign(group.m_groupId, std::move(out));
    }

    if (postProcess.isMap()) {
        for (const auto& [key, value] : postProcess.getMap()) {
            // The presence of the key is enough to flip the picture; its value is not read.
            if (key == "flip_vertical") {
                sprite.m_bitmap = QPixmap::fromImage(sprite.m_bitmap.toImage().mirrored(false, true), Qt::NoFormatConversion);
            } else if (key == "fix_colors") {
                static const std::map<std::string, NamedColor> s_targets{
                    {"key", {"key", QColor(0, 0, 0, 1)}},
                    {"shadow", {"shadow", QColor(0, 0, 0, 128)}},
                    {"shadowborder", {"shadowborder", QColor(0, 0, 0, 64)}},
                    {"tr", {"tr", QColor(0, 0, 0, 0)}},
                };
                // The targets are tried in sorted order: key, shadow, shadowborder, tr. Each
                // replacement works on the result of the one before.
                for (const auto& [name, target] : s_targets) {
                    if (!value.contains(name))
                        continue;
                    const std::string text = value[name].getScalar().toString();
                    // A colour given as #RRGGBB has alpha 255, so replaceColor changes only fully
                    // opaque pixels for it.
                    const QColor      source(QString::fromStdString(text));
                    if (!source.isValid())
                        throw std::runtime_error("Invalid colour for \"" + name + "\" in fix_colors: " + text);
                    replaceColor(sprite.m_bitmap, source, target.color);
                }
                // Puts the recoloured picture back into the legacy sprite too, so that a later
                // savePngFiles writes the same colours.
                if (!m_bitmaps.empty())
                    m_bitmaps[0].m_pixmap = std::make_shared<QPixmap>(sprite.m_bitmap);
            }
        }
    }

    sprite.m_mask.m_width  = m_mask.m_width;
    sprite.m_mask.m_height = m_mask.m_height;
    sprite.m_mask.m_draw1  = m_mask.m_draw1;
    sprite.m_mask.m_draw2  = m_mask.m_draw2;
    sprite.save(path);
}

}
