/*
 * Groups converted sprites and later joins each group into one GUI sprite. Jobs hand their results
 * to add, which files them under a mutex by group id and target path; run then walks the groups
 * without taking that mutex, which is why it must wait for the last add. Because members are kept
 * in a map keyed by path, frames and stacked pictures come out in path order, whatever order the
 * jobs finished in.
 */
#include "GameExtractConcat.hpp"

#include "PathUtils.hpp"

#include "Logger.hpp"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <vector>

namespace Zarovia {

GameExtract::ConcatProcessor::ConcatProcessor()  = default;
GameExtract::ConcatProcessor::~ConcatProcessor() = default;

void GameExtract::ConcatProcessor::add(const LegacySprite& sprite, const std::filesystem::path& targetPath,
    const std::string& groupId, bool frames, bool singleGroup)
{
    std::lock_guard lock(m_mutex);
    Group&          group = m_groups[groupId];
    group.frames          = frames;
    group.singleGroup     = singleGroup;
    // Stores a copy of the sprite, so the caller's object may go away before run uses it.
    group.sprites.insert_or_assign(targetPath, sprite);
}

void GameExtract::ConcatProcessor::run()
{
    for (const auto& [id, group] : m_groups) {
        if (group.sprites.empty())
            continue;
        std::vector<std::shared_ptr<QPixmap>> pixmaps;
        for (const auto& [path, sprite] : group.sprites) {
            if (sprite.m_bitmaps.empty() || !sprite.m_bitmaps.front().m_pixmap) {
                Kestrum::Logger(Kestrum::LogLevel::Warning)
                    << "Sprite " << pathToUtf8(path) << " has no picture and is left out of " << id;
                continue;
            }
            // Only the first bitmap of a member is joined; further bitmaps it may hold are
            // ignored.
            pixmaps.push_back(sprite.m_bitmaps.front().m_pixmap);
        }
        if (pixmaps.empty())
            continue;
        // The first member by path decides the folder, even if it was itself left out for having
        // no picture.
        const std::filesystem::path folder = group.sprites.begin()->first.parent_path();

        LegacySprite joined;
        if (group.frames) {
            std::vector<Bitmap> bitmaps(pixmaps.size());
            for (size_t i = 0; i < pixmaps.size(); ++i)
                bitmaps[i].m_pixmap = pixmaps[i];
            joined.setBitmaps(std::move(bitmaps), group.singleGroup);
        } else {
            int width = 0, height = 0;
            for (const auto& pixmap : pixmaps) {
                // The canvas is as wide as the widest picture and as high as all together: 40x10
                // and 30x20 give 40x30, with the second picture drawn at y = 10.
                width = std::max(width, pixmap->width());
                height += pixmap->height();
            }
            // Uncovered pixels stay transparent.
            QImage canvas(width, height, QImage::Format_RGBA8888);
            canvas.fill(Qt::transparent);
            {
                // The inner block ends the painter before the canvas is turned into a pixmap.
                QPainter painter(&canvas);
                // Source mode writes colour and alpha as they are instead of blending them with
                // the canvas.
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                int y = 0;
                for (const auto& pixmap : pixmaps) {
                    painter.drawImage(0, y, pixmap->toImage());
                    y += pixmap->height();
                }
            }
            Bitmap bitmap;
            bitmap.m_pixmap = std::make_shared<QPixmap>(QPixmap::fromImage(canvas, Qt::NoFormatConversion));
            joined.setSingleBitmap(std::move(bitmap));
        }
        joined.saveGuiSprite(folder / (id + ".zrsprite.json"), Kestrum::PropertyTree());
    }
}

}
