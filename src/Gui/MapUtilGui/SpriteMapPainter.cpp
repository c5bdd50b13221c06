/*
 * Paints one level of a sprite map with a QPainter and keeps its animation clocks. The paint call
 * measures the device scale, empties the label index and walks the plane's items in passes: those
 * of negative priority first, then the rest, then the texts, with grid, block mask and debug marks
 * at fixed points between or after them. For an item the frame comes from its sprite group and a
 * clock; without frames a colour or a footprint stands in. The scene item owns a painter, hands it
 * the clocks that tick() advances, and borrows the map and settings, which must outlive it.
 */
#include "SpriteMapPainter.hpp"

#include "ViewSettings.hpp"

#include <QtGui/QFontMetrics>
#include <QtCore/QLineF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

namespace Zarovia {

namespace {

// Labels smaller than this on the screen can not be read and are left out; so are the grid and the
// outlines of footprints on tiles smaller than this.
constexpr qreal s_minLabelPixels     = 7.0;
// Compared with the tile size times the device scale, and the limit itself still passes: 32-pixel
// tiles at a scale of 0.25 come to exactly 8 and keep their lines.
constexpr qreal s_minLinedTilePixels = 8.0;

// The frame's pixels of alpha exactly 1 in the owner colour, every other pixel transparent.
QImage keyOverlay(const QPixmap& frame, const QColor& color)
{
    // The conversion gives one QRgb per pixel, which the row casts below depend on.
    QImage     source = frame.toImage().convertToFormat(QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the loop has to write every one, the transparent
    // ones too.
    QImage     key(source.size(), QImage::Format_ARGB32);
    const QRgb rgba = color.rgba();
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* in  = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        QRgb*       out = reinterpret_cast<QRgb*>(key.scanLine(y));
        for (int x = 0; x < source.width(); ++x)
            out[x] = qAlpha(in[x]) == 1 ? rgba : 0;
    }
    return key;
}

// The shape has fixed coordinates, about 1 to 20 across and 9 to 17 down from the given corner,
// and does not follow the tile size.
void drawFlag(QPainter* painter, int left, int top, const QColor& color)
{
    painter->save();
    painter->translate(left, top);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawRect(QRect(10, 9, 10, 7));
    // The two triangles overlap near x = 10 and their slanted edges cross at x = 7.75, y = 13,
    // which leaves a notch open to the left.
    painter->drawPolygon(QPolygon({QPoint(1, 10), QPoint(10, 10), QPoint(10, 14)}), Qt::OddEvenFill);
    painter->drawPolygon(QPolygon({QPoint(1, 16), QPoint(10, 16), QPoint(10, 12)}), Qt::OddEvenFill);
    painter->drawRect(QRect(4, 16, 4, 1));
    painter->setBrush(color.darker(120));
    painter->drawRect(QRect(16, 9, 3, 7));
    painter->restore();
}

// Boxes over every cell of the item's mask (its own tile when the mask is empty): a magenta one with
// a cross for an object without its def, one in the colour of its kind for an object without its
// sprite, outlined in the owner's colour where it has one; without outlines on small tiles.
void drawFootprint(QPainter* painter, const SpriteMap::Item& item, int x, int y, int T, double opacity, bool outlined)
{
    // A set, so that a cell both blocked and visitable is filled once; a second translucent fill
    // would make it darker than its neighbours.
    std::set<std::pair<int, int>> cells;
    for (const auto& offset : item.m_mask.blocked)
        cells.insert({offset.x, offset.y});
    for (const auto& offset : item.m_mask.visitable)
        cells.insert({offset.x, offset.y});
    if (cells.empty())
        cells.insert({0, 0});
    const QColor fill = item.m_placeholder ? QColor(255, 0, 255, 150) : SpriteMap::layerColor(item.m_layer);
    // A layer without a colour of its own gets no box at all.
    if (!fill.isValid())
        return;
    QPen pen(item.m_placeholder ? QColor(90, 0, 90) : fill.darker(170), 1);
    if (!item.m_placeholder && item.m_keyColor.isValid())
        pen = QPen(item.m_keyColor, 2);
    painter->save();
    painter->setOpacity(opacity);
    painter->setPen(outlined ? pen : QPen(Qt::NoPen));
    painter->setBrush(fill);
    for (const auto& [dx, dy] : cells) {
        // One less than the tile because a 1-pixel outline adds a pixel: with T = 32 the box is 31
        // wide and covers 32 with its pen, so neighbouring boxes do not share a line.
        const QRect cell((x + dx) * T, (y + dy) * T, T - 1, T - 1);
        painter->drawRect(cell);
        if (item.m_placeholder && outlined) {
            painter->drawLine(cell.topLeft(), cell.bottomRight());
            painter->drawLine(cell.topRight(), cell.bottomLeft());
        }
    }
    painter->restore();
}

// The loaded frames of the item's sprite group; null while the sprite or the group is missing.
Gui::ISprite::SpriteSequencePtr spriteFrames(const SpriteMap::Item& item)
{
    if (!item.m_sprite)
        return {};
    const Gui::ISpritePtr sprite = item.m_sprite->get();
    if (!sprite)
        return {};
    Gui::ISprite::SpriteSequencePtr sequence = sprite->getFramesForGroup(item.m_spriteGroup);
    // An empty group counts as missing, since drawItems takes the frame index modulo the number of
    // frames and would divide by zero.
    return sequence && !sequence->m_frames.empty() ? sequence : nullptr;
}

// True for an item the filters leave out. Only the first filter that is set counts, in the order
// layer, generation layer, attribute: with a layer filter and an attribute filter both set, the
// second is ignored.
bool isFiltered(const SpritePaintSettings& settings, const SpriteMap::Item& item)
{
    if (!settings.m_layerFilter.empty())
        return !settings.m_layerFilter.count(item.m_layer);
    if (!settings.m_genLayerFilter.empty())
        return settings.m_genLayerFilter != item.m_generationId;
    // An item without scores matches no attribute, so it is filtered out as well.
    if (!settings.m_attrFilter.empty())
        return std::none_of(item.m_score.begin(), item.m_score.end(),
            [&](const auto& entry) { return settings.m_attrFilter.count(static_cast<int>(entry.first)) > 0; });
    return false;
}

}

// Keeps the settings pointer without copying, so a change to the settings shows at the next paint.
SpriteMapPainter::SpriteMapPainter(const SpritePaintSettings* settings, int depth)
    : m_settings(settings)
    , m_depth(depth)
{ }

void SpriteMapPainter::paint(QPainter* painter, const SpriteMap& map, int terrainClock, int objectClock)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (m_depth < 0 || static_cast<size_t>(m_depth) >= map.m_planes.size())
        return;
    const SpritePaintSettings& s     = *m_settings;
    const SpriteMap::Plane&    plane = map.m_planes[static_cast<size_t>(m_depth)];
    painter->setRenderHint(QPainter::SmoothPixmapTransform, s.effectiveScalePercent() < 100);
    const QTransform device = painter->worldTransform();
    // The length of one scene unit after the transform, so it stays positive under rotation or
    // mirroring; a view at half size gives 0.5. It must be set before the passes, which compare
    // label and tile sizes with it.
    m_deviceScale           = QLineF(device.map(QPointF(0, 0)), device.map(QPointF(1, 0))).length();
    // Labels left from the last paint would make placeLabel refuse the same labels now.
    m_labels.clear();

    // Runs through one half of the priorities, split at zero, with 0 itself in the second half.
    // The nested maps give the drawing order: priority, then row, then sub, then column, so later
    // entries cover earlier ones.
    auto pass = [&](bool negative, bool textPass) {
        for (const auto& [priority, rows] : plane.m_items) {
            if ((priority < 0) != negative)
                continue;
            for (const auto& [y, subs] : rows)
                for (const auto& [sub, columns] : subs)
                    for (const auto& [x, items] : columns)
                        drawItems(painter, items, x, y, textPass, terrainClock, objectClock);
        }
    };
    const bool grid = s.m_grid && s.m_tileSize * m_deviceScale >= s_minLinedTilePixels;
    pass(true, false);
    // Here the grid lies over the items of negative priority and under all the others.
    if (grid && !s.m_gridOnTop)
        drawGrid(painter, map);
    pass(false, false);
    // The texts wait until every sprite is down, so that no sprite covers a label. Items of
    // negative priority get no text pass.
    if (s.m_overlay)
        pass(false, true);
    if (s.m_blockMask)
        drawBlockMask(painter, plane);
    drawDebugMarks(painter, plane);
    if (grid && s.m_gridOnTop)
        drawGrid(painter, map);
}

void SpriteMapPainter::drawItems(
    QPainter* painter, const SpriteMap::ItemList& items, int x, int y, bool textPass, int terrainClock, int objectClock)
{
    const SpritePaintSettings& s = *m_settings;
    const int                  T = s.m_tileSize;
    for (const SpriteMap::Item& item : items) {
        if (item.m_overlayOnly && !s.m_overlay)
            continue;
        // An item with a flag colour is only a flag: filters, frames and text do not apply to it.
        if (item.m_flagColor.isValid()) {
            drawFlag(painter, x * T, y * T, item.m_flagColor);
            continue;
        }
        const bool filtered = isFiltered(s, item);
        if (filtered && textPass)
            continue;
        double opacity = item.m_opacity;
        // Filtered terrain stays as it is, a fully opaque object fades to 0.25, and one that was
        // already translucent vanishes: 1.0 becomes 0.25, but 0.5 becomes 0.
        if (filtered)
            opacity = item.m_layer == SpriteMap::Terrain ? 1.0 : (item.m_opacity == 1.0 ? 0.25 : 0.0);

        const Gui::ISprite::SpriteSequencePtr sequence = item.m_placeholder ? nullptr : spriteFrames(item);
        if (!sequence) {
            // Without its sprite a tile shows its terrain's colour and an object its footprint,
            // with its text.
            if (textPass) {
                if (!item.m_overlayText.empty() && !item.m_placeholder) {
                    painter->save();
                    // drawOverlayText draws relative to the tile's corner, so the painter has to
                    // be moved there first.
                    painter->translate(x * T, y * T);
                    drawOverlayText(painter, item, x, y);
                    painter->restore();
                }
            } else if (item.m_layer == SpriteMap::Terrain) {
                if (item.m_tileColor.isValid())
                    painter->fillRect(QRect(x * T, y * T, T, T), item.m_tileColor);
            } else if (item.m_layer != SpriteMap::Invalid || item.m_placeholder) {
                drawFootprint(painter, item, x, y, T, opacity, T * m_deviceScale >= s_minLinedTilePixels);
            }
            continue;
        }

        // Neighbouring tiles run the same animation out of phase.
        const int64_t                    clock  = item.m_layer == SpriteMap::Terrain ? terrainClock : objectClock;
        const int64_t                    frames = sequence->m_frames.size();
        // With 8 frames and clock 0, tile (0, 0) shows frame 0, (1, 0) frame 7 and (0, 1) frame 5.
        // The second modulo is for negative columns or rows: x = -1, y = 0 gives -7, then 1.
        const int64_t                    index  = ((int64_t(y) * 13 + int64_t(x) * 7 + clock) % frames + frames) % frames;
        const Gui::ISprite::SpriteFrame& frame  = sequence->m_frames[static_cast<int>(index)];

        const QTransform saved = painter->transform();
        painter->translate(x * T, y * T);
        // Remembered before the shift and the flips, so that the text pass can write unmirrored at
        // the plain tile position.
        const QTransform tileTransform = painter->transform();
        if (item.m_shiftHalfTile)
            painter->translate(0, T / 2);
        const int W = sequence->m_boundarySize.width(), H = sequence->m_boundarySize.height();
        // A negative scale mirrors the sprite out over the tile's left or top edge; the
        // translations by W and H bring it back. With W = 32, sprite column 0 lands at 32 and
        // column 32 at 0.
        painter->scale(item.m_flipHor ? -1 : 1, item.m_flipVert ? -1 : 1);
        if (item.m_flipHor)
            painter->translate(-W, 0);
        if (item.m_flipVert)
            painter->translate(0, -H);
        // An unflipped sprite larger than the tile keeps its bottom right corner on the tile's and
        // reaches up and left: 64 by 32 on a 32-pixel tile moves by (-32, 0).
        if (W > T || H > T)
            painter->translate(T - W, T - H);

        if (!textPass) {
            painter->setOpacity(opacity);
            painter->drawPixmap(frame.m_padding, frame.m_pixmap);
            painter->setOpacity(1.0);
            if (item.m_keyColor.isValid() && !frame.m_pixmap.isNull())
                painter->drawImage(frame.m_padding, keyOverlay(frame.m_pixmap, item.m_keyColor));
        } else if (!item.m_overlayText.empty()) {
            painter->setOpacity(1.0);
            painter->setTransform(tileTransform);
            drawOverlayText(painter, item, x, y);
        }
        painter->setTransform(saved);
    }
}

// Expects the painter at the tile's corner; x and y serve to stagger the label and to find its
// place in the scene.
void SpriteMapPainter::drawOverlayText(QPainter* painter, const SpriteMap::Item& item, int x, int y)
{
    const int pixelSize = std::max(item.m_overlayTextSize, 1);
    // Returns before any font work or label placing, so an unreadable label does not take room
    // from others.
    if (pixelSize * m_deviceScale < s_minLabelPixels)
        return;
    const int     T    = m_settings->m_tileSize;
    const QString text = QString::fromStdString(item.m_overlayText);
    QFont         font = painter->font();
    font.setPixelSize(pixelSize);
    const int    w = QFontMetrics(font).horizontalAdvance(text);
    const int    c = item.m_overlayTextColumn;
    const int    r = (x + c) % 2; // odd columns sit a quarter tile higher
    // The point is the left end of the text's baseline. With T = 32, column 0 and a text 20 wide
    // it is (4, 16), or (4, 8) where x is odd, so wide labels side by side collide less.
    const QPoint origin(T * c + T / 2 - w / 2 - 2, T / 2 - (T / 4) * r);

    // The key has no font family or style, so a stored outline counts on the painter's font being
    // otherwise the same.
    const auto key = std::make_pair(text, font.pixelSize());
    auto       it  = m_textCache.find(key);
    if (it == m_textCache.end()) {
        QPainterPath path;
        // Built at (0, 0) rather than at the label's place, so one outline serves every tile with
        // this text.
        path.addText(0, 0, font, text);
        QPainterPathStroker stroker;
        stroker.setWidth(3);
        it = m_textCache.emplace(key, stroker.createStroke(path)).first;
    }
    // A label that would cross one drawn before it is left out.
    if (!placeLabel(it->second.boundingRect().translated(origin + QPoint(x * T, y * T))))
        return;
    painter->save();
    painter->setFont(font);
    painter->translate(origin);
    painter->setPen(Qt::NoPen);
    // The black stroke goes down first and the white text over it, which keeps the label legible
    // on any ground.
    painter->fillPath(it->second, Qt::black);
    painter->setPen(Qt::white);
    painter->drawText(0, 0, text);
    painter->restore();
}

// Two labels that overlap share at least one tile, so it is enough to compare with those filed
// under the tiles this one touches. With T = 32, a label from 20 to 70 across touches columns 0 to
// 2.
bool SpriteMapPainter::placeLabel(const QRectF& rect)
{
    const int  T    = std::max(m_settings->m_tileSize, 1);
    // Rounds down instead of towards zero: -5 belongs to tile -1, not to tile 0.
    const auto tile = [T](qreal v) { return static_cast<int>(std::floor(v / T)); };
    for (int ty = tile(rect.top()); ty <= tile(rect.bottom()); ++ty)
        for (int tx = tile(rect.left()); tx <= tile(rect.right()); ++tx) {
            auto found = m_labels.find({tx, ty});
            // Rectangles that merely share an edge do not intersect and may both stay.
            if (found != m_labels.end() && std::any_of(found->second.begin(), found->second.end(), [&](const QRectF& other) {
                    return other.intersects(rect);
                }))
                return false;
        }
    // Filed only after every touched tile has passed, so a refused label leaves nothing behind.
    for (int ty = tile(rect.top()); ty <= tile(rect.bottom()); ++ty)
        for (int tx = tile(rect.left()); tx <= tile(rect.right()); ++tx)
            m_labels[{tx, ty}].push_back(rect);
    return true;
}

// Draws the top and left edge of each tile; the far right and bottom edges of the map get no line.
void SpriteMapPainter::drawGrid(QPainter* painter, const SpriteMap& map) const
{
    const int T     = m_settings->m_tileSize;
    const int alpha = std::clamp(m_settings->m_gridOpacity, 0, 255);
    painter->save();
    // A dark line with a light one beside it shows on any background, dark tiles or none.
    const std::pair<QColor, int> lines[] = {{QColor(0, 0, 0, alpha), 0}, {QColor(255, 255, 255, alpha / 2), 1}};
    for (const auto& [color, shift] : lines) {
        painter->setPen(QPen(color, 1));
        for (int i = 0; i < map.m_height; ++i)
            painter->drawLine(0, i * T + shift, map.m_width * T, i * T + shift);
        for (int i = 0; i < map.m_width; ++i)
            painter->drawLine(i * T + shift, 0, i * T + shift, map.m_height * T);
    }
    painter->restore();
}

void SpriteMapPainter::drawBlockMask(QPainter* painter, const SpriteMap::Plane& plane) const
{
    const int T = m_settings->m_tileSize;
    for (const auto& [y, row] : plane.m_cells)
        for (const auto& [x, cell] : row) {
            // Visitable wins over blocked, so a cell that is both turns yellow.
            if (cell.m_visitable)
                painter->fillRect(QRect(x * T, y * T, T, T), QColor(255, 255, 0, 50));
            else if (cell.m_blocked)
                painter->fillRect(QRect(x * T, y * T, T, T), QColor(255, 0, 0, 70));
        }
}

void SpriteMapPainter::drawDebugMarks(QPainter* painter, const SpriteMap::Plane& plane) const
{
    const int T = m_settings->m_tileSize;
    for (const auto& [y, row] : plane.m_cells)
        for (const auto& [x, cell] : row)
            for (const SpriteMap::DebugMark& mark : cell.m_debug) {
                // Saved for each mark, so the pen, brush and font of one do not reach the next;
                // several marks on a cell lie over one another.
                painter->save();
                painter->translate(x * T, y * T);
                if (mark.m_shape != 0) {
                    painter->setBrush(mark.m_brushColor);
                    painter->setPen(QPen(mark.m_penColor, 3));
                    // The radius counts quarters of a tile and is held to 1..4: with T = 32,
                    // radius 2 gives a side of 16 placed at (8, 8).
                    const int   side = T * std::clamp(mark.m_shapeRadius, 1, 4) / 4;
                    const QRect rect(T / 2 - side / 2, T / 2 - side / 2, side, side);
                    if (mark.m_shape == 1)
                        painter->drawEllipse(rect);
                    else if (mark.m_shape == 2)
                        painter->drawRect(rect);
                }
                if (!mark.m_text.isEmpty()) {
                    QFont font = painter->font();
                    font.setPixelSize(8);
                    painter->setFont(font);
                    painter->setBrush(mark.m_textColor);
                    painter->setPen(mark.m_textColor);
                    painter->drawText(QRect(0, 0, T, T), Qt::AlignCenter, mark.m_text);
                }
                painter->restore();
            }
}

void SpriteMapPainter::paintMinimap(QPainter* painter, const SpriteMap& map, QSize size, QRectF visible) const
{
    if (map.m_planes.empty() || m_depth < 0 || static_cast<size_t>(m_depth) >= map.m_planes.size())
        return;
    QImage image(std::max(map.m_width, 0), std::max(map.m_height, 0), QImage::Format_ARGB32);
    // Cells that get no colour below stay transparent.
    image.fill(Qt::transparent);
    for (const auto& [y, row] : map.m_planes[static_cast<size_t>(m_depth)].m_cells) {
        // The plane may hold cells outside the map's bounds, and the image has no pixels for them.
        if (y < 0 || y >= image.height())
            continue;
        for (const auto& [x, cell] : row) {
            if (x < 0 || x >= image.width() || !cell.m_colorUnblocked.isValid() || !cell.m_colorBlocked.isValid())
                continue;
            // The owner's colour comes first. Without an owner, a blocked cell that can be visited
            // still counts as open ground.
            const QColor& color = cell.m_hasOwner       ? cell.m_colorOwner
                : (!cell.m_blocked || cell.m_visitable) ? cell.m_colorUnblocked
                                                        : cell.m_colorBlocked;
            image.setPixelColor(x, y, color);
        }
    }
    painter->drawImage(QRectF(0, 0, size.width(), size.height()), image);
    if (!visible.isNull()) {
        painter->save();
        painter->setPen(Qt::white);
        painter->setBrush(Qt::NoBrush);
        // Fractions times the size: left 0.25 and width 0.5 on a 200-pixel minimap give 50 and
        // 100.
        painter->drawRect(QRectF(visible.left() * size.width(), visible.top() * size.height(), visible.width() * size.width(),
            visible.height() * size.height()));
        painter->restore();
    }
}

// The period is at least 1 because tick() divides by it.
SpriteMapItem::SpriteMapItem(const SpriteMap* map, const SpritePaintSettings* settings, int depth, int periodMs)
    : m_map(map)
    , m_settings(settings)
    , m_depth(depth)
    , m_periodMs(std::max(periodMs, 1))
    , m_painter(std::make_unique<SpriteMapPainter>(settings, depth))
{ }

SpriteMapItem::~SpriteMapItem() = default;

QRectF SpriteMapItem::boundingRect() const
{
    const int T = m_settings->m_tileSize;
    return QRectF(0, 0, qreal(T) * m_map->m_width, qreal(T) * m_map->m_height);
}

void SpriteMapItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    m_painter->paint(painter, *m_map, m_terrainClock, m_objectClock);
}

// Turns elapsed time into whole steps and carries the rest over. With a period of 180 and 100
// already gathered, 300 more make 400: two steps, and 40 kept. Negative times count as 0.
void SpriteMapItem::tick(int elapsedMs)
{
    const int64_t total = int64_t(m_accumulatedMs) + std::max(elapsedMs, 0);
    const int64_t steps = total / m_periodMs;
    // Stored before the early return, or calls shorter than a period would never add up to a step.
    m_accumulatedMs     = static_cast<int>(total % m_periodMs);
    if (steps == 0)
        return;
    // The clocks only grow; past the int range they start again from 0.
    auto advance = [steps](int& clock) { clock = static_cast<int>((int64_t(clock) + steps) & 0x7fffffff); };
    // A clock stands still while its setting is off, yet the time is used up, so switching it on
    // causes no jump.
    if (m_settings->m_animateTerrain)
        advance(m_terrainClock);
    if (m_settings->m_animateObjects)
        advance(m_objectClock);
    if (m_settings->m_animateTerrain || m_settings->m_animateObjects)
        update();
}

}
