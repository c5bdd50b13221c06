#pragma once

#include "ZRMapUtilGuiExport.hpp"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtWidgets/QWidget>

class QCheckBox;
class QComboBox;
class QVBoxLayout;

namespace Zarovia {

struct SpriteMap;
struct SpritePaintSettings;

// The zoom chooser: 21 steps from 5 % to 100 % and the "2X" box, both written into the paint
// settings.
class ZRMAPUTILGUI_EXPORT ScaleWidget : public QWidget {
    Q_OBJECT
public:
    ScaleWidget(SpritePaintSettings* settings, QWidget* parent);

    // Selects the step of that percent; nothing for a percent that is no step.
    void setScale(int percent);
    // The next (delta > 0) or previous (delta < 0) step, within the list; 0 selects 100 %.
    void stepScale(int delta);

signals:
    void scaleChanged();

private:
    SpritePaintSettings* m_settings;
    QComboBox*           m_steps;
    QCheckBox*           m_double;
};

// The minimap of the level shown, in the largest centred square, with the visible part framed;
// a press or a drag in it asks to centre the view on the point (in fractions of the map).
class ZRMAPUTILGUI_EXPORT MiniMapWidget : public QWidget {
    Q_OBJECT
public:
    MiniMapWidget(SpritePaintSettings* settings, const SpriteMap* spriteMap, QWidget* parent);

    // Ignored for a level the sprite map lacks.
    void setDepth(int depth);
    void setVisibleRect(QRectF rect);

    int    depth() const { return m_depth; }
    QRectF visibleRect() const { return m_visible; }

signals:
    void minimapDrag(QPointF point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int    side() const;
    QPoint offset() const;
    // Emits the point of the square under the widget position; nothing outside the square.
    void requestCentre(QPointF position);

    SpritePaintSettings* m_settings;
    const SpriteMap*     m_spriteMap;
    int                  m_depth = 0;
    QRectF               m_visible;
    bool                 m_dragging = false;
};

// What lies on one cell: its position, then per item on it (its own or covered by its footprint)
// its layer and inspector rows. It keeps its width; its rows scroll.
class ZRMAPUTILGUI_EXPORT InspectorWidget : public QWidget {
    Q_OBJECT
public:
    InspectorWidget(const SpriteMap* spriteMap, QWidget* parent);

    void showCell(int x, int y, int depth);
    // Shows nothing, as before the first cell.
    void clear();

private:
    void addRow(const QString& key, const QString& value);

    const SpriteMap* m_spriteMap;
    QVBoxLayout*     m_layout = nullptr;
};

}
