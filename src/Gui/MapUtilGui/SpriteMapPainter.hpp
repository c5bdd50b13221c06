#pragma once

#include "ZRMapUtilGuiExport.hpp"

#include "SpriteMap.hpp"

#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsItem>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace Zarovia {

struct SpritePaintSettings;

// Draws one level of a sprite map with the paint settings as they are at each call: terrain,
// rivers, roads and objects with their frames, flips, owner colours and filters, the overlay
// texts, the grid, the block mask and the debug marks; and the same level as a minimap.
class ZRMAPUTILGUI_EXPORT SpriteMapPainter {
public:
    SpriteMapPainter(const SpritePaintSettings* settings, int depth);
    SpriteMapPainter(const SpriteMapPainter&)            = delete;
    SpriteMapPainter& operator=(const SpriteMapPainter&) = delete;

    // In scene pixels: a tile is m_tileSize pixels. A level the map lacks draws nothing.
    void paint(QPainter* painter, const SpriteMap& map, int terrainClock, int objectClock);
    // One pixel per cell stretched over (0, 0, size), then the visible part (in fractions of the
    // map) outlined in white unless it is a null rectangle.
    void paintMinimap(QPainter* painter, const SpriteMap& map, QSize size, QRectF visible) const;

    int depth() const { return m_depth; }
    // Overlay text outlines made so far, one per text and pixel size.
    size_t cachedOutlines() const { return m_textCache.size(); }

private:
    void drawItems(
        QPainter* painter, const SpriteMap::ItemList& items, int x, int y, bool textPass, int terrainClock, int objectClock);
    void drawOverlayText(QPainter* painter, const SpriteMap::Item& item, int x, int y);
    // Whether the label rectangle (in scene pixels) keeps clear of those placed in this paint;
    // a label that does is placed.
    bool placeLabel(const QRectF& rect);
    void drawGrid(QPainter* painter, const SpriteMap& map) const;
    void drawBlockMask(QPainter* painter, const SpriteMap::Plane& plane) const;
    void drawDebugMarks(QPainter* painter, const SpriteMap::Plane& plane) const;

    const SpritePaintSettings*                         m_settings;
    int                                                m_depth;
    std::map<std::pair<QString, int>, QPainterPath>    m_textCache; // outlines by text and pixel size
    std::map<std::pair<int, int>, std::vector<QRectF>> m_labels;    // labels of the current paint, by the tiles they touch
    qreal                                              m_deviceScale = 1.0; // device pixels per scene pixel
};

// The scene item of one level: paints it with its own painter and advances the animation clocks
// once per period of the elapsed time it is given.
class ZRMAPUTILGUI_EXPORT SpriteMapItem : public QGraphicsItem {
public:
    SpriteMapItem(const SpriteMap* map, const SpritePaintSettings* settings, int depth, int periodMs);
    ~SpriteMapItem() override;

    QRectF boundingRect() const override;
    void   paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void tick(int elapsedMs);

    int terrainClock() const { return m_terrainClock; }
    int objectClock() const { return m_objectClock; }

private:
    const SpriteMap*                  m_map;
    const SpritePaintSettings*        m_settings;
    int                               m_depth;
    int                               m_periodMs;
    int                               m_accumulatedMs = 0;
    int                               m_terrainClock  = 0;
    int                               m_objectClock   = 0;
    std::unique_ptr<SpriteMapPainter> m_painter;
};

}
