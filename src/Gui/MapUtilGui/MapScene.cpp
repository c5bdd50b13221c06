/*
 * Translates mouse input over the map into cell signals, zoom requests and reports of the visible
 * part of the scene. SceneView gets the widget events and hands them through QGraphicsView to
 * MapScene, which divides the scene position by the tile size and adds the level last given to
 * setDepth. Both classes read the paint settings through a pointer, so a new tile size counts from
 * the next mouse event, while a new zoom shows only after applyScale.
 */
#include "MapScene.hpp"

#include "ViewSettings.hpp"

#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace Zarovia {

namespace {

// Truncated toward zero, so a fraction of a tile left of or above the map is cell 0.
int cellOf(qreal coordinate, int tileSize)
{
    // The lower bound of 1 prevents a division by zero. With 32-pixel tiles, 100 gives cell 3 and
    // -40 gives cell -1; nothing is clamped to the map, so receivers can get cells outside it.
    return static_cast<int>(coordinate / std::max(tileSize, 1));
}

}

MapScene::MapScene(SpritePaintSettings* settings, QObject* parent)
    : QGraphicsScene(parent)
    , m_settings(settings)
{ }

void MapScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseMoveEvent(event);
    const QPointF pos = event->scenePos();
    emit          cellHover(cellOf(pos.x(), m_settings->m_tileSize), cellOf(pos.y(), m_settings->m_tileSize), m_depth);
}

void MapScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mousePressEvent(event);
    const QPointF pos = event->scenePos();
    emit          cellPress(cellOf(pos.x(), m_settings->m_tileSize), cellOf(pos.y(), m_settings->m_tileSize), m_depth);
}

void MapScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    const QPointF pos = event->scenePos();
    emit          cellRelease(cellOf(pos.x(), m_settings->m_tileSize), cellOf(pos.y(), m_settings->m_tileSize), m_depth);
}

SceneView::SceneView(SpritePaintSettings* settings, QWidget* parent)
    : QGraphicsView(parent)
    , m_settings(settings)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setBackgroundBrush(Qt::black);
    setDragMode(QGraphicsView::NoDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
}

void SceneView::applyScale()
{
    const qreal factor = m_settings->effectiveScalePercent() / 100.0;
    // scale() multiplies the current transform, so without the reset a second call at 50 % would
    // leave the view at 25 %.
    resetTransform();
    scale(factor, factor);
    // The minimap's frame follows the zoom.
    updateVisibleRect();
}

void SceneView::updateVisibleRect()
{
    const QPoint corner(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The scroll values are view pixels, which the inverse transform turns into scene units. At 50
    // %, a scroll value of 100 and a viewport 401 pixels wide give left 200 and width 800; in a
    // scene 3200 wide that is reported as 0.0625 and 0.25.
    const QRectF visible = transform().inverted().mapRect(QRectF(corner, corner + viewport()->rect().bottomRight()));
    const QRectF scene   = sceneRect();
    if (scene.width() <= 0 || scene.height() <= 0)
        return;
    emit updateVisible(QRectF(visible.left() / scene.width(), visible.top() / scene.height(),
        std::min(visible.width() / scene.width(), 1.0), std::min(visible.height() / scene.height(), 1.0)));
}

void SceneView::mousePressEvent(QMouseEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl || event->button() == Qt::MiddleButton)
        setDragMode(QGraphicsView::ScrollHandDrag);
    if (event->button() == Qt::MiddleButton) {
        if (ctrl) {
            m_settings->m_quickZoom = true;
            applyScale();
            return;
        }
        // The hand drag starts on a left press.
        QMouseEvent left(QEvent::MouseButtonPress, event->localPos(), event->windowPos(), event->screenPos(), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        // This call re-enters the handler as a plain left press, so it passes both tests and
        // reaches the base class with the hand drag mode already set.
        mousePressEvent(&left);
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void SceneView::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    setDragMode(QGraphicsView::NoDrag);
    if (m_settings->m_quickZoom) {
        // Cleared before applyScale, which takes its factor from the settings at once.
        m_settings->m_quickZoom = false;
        applyScale();
    }
}

void SceneView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QGraphicsView::mouseDoubleClickEvent(event);
    if ((event->modifiers() & Qt::ControlModifier) || event->button() == Qt::MiddleButton)
        emit scaleChangeRequested(0);
}

void SceneView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->angleDelta().y() > 0)
            emit scaleChangeRequested(1);
        else if (event->angleDelta().y() < 0)
            emit scaleChangeRequested(-1);
    }
    // Never scrolls the view.
    QWidget::wheelEvent(event);
}

void SceneView::resizeEvent(QResizeEvent* event)
{
    updateVisibleRect();
    QGraphicsView::resizeEvent(event);
}

void SceneView::scrollContentsBy(int dx, int dy)
{
    // The scroll bars already hold their new values here, so the report is right before the
    // contents move.
    updateVisibleRect();
    QGraphicsView::scrollContentsBy(dx, dy);
}

}
