#pragma once

#include "ZRMapUtilGuiExport.hpp"

#include <QtCore/QRectF>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>

namespace Zarovia {

struct SpritePaintSettings;

// The scene of the sprite-map items; reports mouse positions as map cells of the level shown.
class ZRMAPUTILGUI_EXPORT MapScene : public QGraphicsScene {
    Q_OBJECT
public:
    MapScene(SpritePaintSettings* settings, QObject* parent);

    // The level the cell signals report.
    void setDepth(int depth) { m_depth = depth; }
    int  depth() const { return m_depth; }

signals:
    void cellHover(int x, int y, int depth);
    void cellPress(int x, int y, int depth);
    void cellRelease(int x, int y, int depth);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    SpritePaintSettings* m_settings;
    int                  m_depth = 0;
};

// The map view: zoom from the paint settings, hand dragging with Ctrl or the middle button, a
// quick double zoom while Ctrl + middle button is held, and the visible part in fractions of the
// scene.
class ZRMAPUTILGUI_EXPORT SceneView : public QGraphicsView {
    Q_OBJECT
public:
    SceneView(SpritePaintSettings* settings, QWidget* parent);

    void applyScale();
    void updateVisibleRect();

signals:
    void scaleChangeRequested(int delta);
    void updateVisible(QRectF visible);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    SpritePaintSettings* m_settings;
};

}
