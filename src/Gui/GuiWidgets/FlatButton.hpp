#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtGui/QColor>
#include <QtWidgets/QPushButton>

class QPainter;

namespace Zarovia::Gui {

// A push button that paints its icon, with a white glow while hovered, an optional highlight of the
// checked state (unchecked buttons are darkened) and an optional focus frame of the border width.
// Without a picture (no icon, or one whose pixmap is missing) it paints its text on the style's
// button panel instead; a button without either paints only the glow and the frame.
class ZRGUIWIDGETS_EXPORT FlatButton : public QPushButton {
    Q_OBJECT
public:
    explicit FlatButton(QWidget* parent = nullptr);
    ~FlatButton() override;

    void enableHoverTracking(bool enabled);
    void setAdditionalCheckedHighlight(bool enabled);
    // With fixSize the current size becomes the fixed size.
    void setBorderWidth(int width, bool fixSize);
    void setFocusActiveColor(QColor color);

signals:
    void doubleClicked();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintTextFace(QPainter& painter, const QRect& area, bool down) const;

    bool   m_pressed                    = false;
    bool   m_hovered                    = false;
    bool   m_hoverTracking              = true;
    bool   m_additionalCheckedHighlight = false;
    QColor m_focusActiveColor{0xE8, 0xD4, 0x78};
    int    m_borderWidth = 0;
};

}
