/*
 * Replaces the painting of QPushButton while leaving clicks, checking and focus to it. The event
 * handlers only record whether the button is hovered or held and ask for a repaint; paintEvent
 * combines these flags with the enabled, checked and focus states. It paints in layers: picture or
 * text first, then the darkening, the glow and the focus frame. The setters change the look only
 * and can be called in any order.
 */
#include "FlatButton.hpp"

#include "PixmapFit.hpp"

#include <QtCore/QEvent>
#include <QtGui/QFontInfo>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QStyleOption>

namespace Zarovia::Gui {

FlatButton::FlatButton(QWidget* parent)
    : QPushButton(parent)
{
    setFlat(true);
}

FlatButton::~FlatButton() = default;

void FlatButton::enableHoverTracking(bool enabled)
{
    // Takes effect in event(): after switching off, the next event of whatever type clears the
    // hover state.
    m_hoverTracking = enabled;
}

void FlatButton::setAdditionalCheckedHighlight(bool enabled)
{
    m_additionalCheckedHighlight = enabled;
}

void FlatButton::setBorderWidth(int width, bool fixSize)
{
    // The width insets the face even without the focus, so the picture does not jump when the
    // frame appears. With width 2 a 64 x 30 button has a 60 x 26 face.
    m_borderWidth = width;
    if (fixSize)
        setFixedSize(size());
    update();
}

void FlatButton::setFocusActiveColor(QColor color)
{
    m_focusActiveColor = color;
    update();
}

bool FlatButton::event(QEvent* event)
{
    const bool result = QPushButton::event(event);
    if (!m_hoverTracking) {
        m_hovered = false;
        return result;
    }
    if (event->type() == QEvent::Enter) {
        m_hovered = true;
        update();
    } else if (event->type() == QEvent::Leave) {
        m_hovered = false;
        update();
    }
    return result;
}

void FlatButton::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    // Paints at once instead of queueing an update, so the held face shows before slots of
    // pressed() run in the base call.
    repaint();
    QPushButton::mousePressEvent(event);
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The base call emits clicked(), so the button still counts as held while those slots run.
    QPushButton::mouseReleaseEvent(event);
    m_pressed = false;
    update();
}

void FlatButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The plain widget handling takes the second click as a press.
    QWidget::mouseDoubleClickEvent(event);
    // The press above is followed by its own release, so a left double click emits clicked,
    // doubleClicked and clicked again.
    emit doubleClicked();
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter    painter(this);
    const QRect inner   = rect().adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    const bool  enabled = isEnabled();
    const bool  checked = isCheckable() && isChecked();

    const QIcon::Mode  mode   = enabled ? QIcon::Normal : QIcon::Disabled;
    const QIcon::State state  = enabled && (m_pressed || checked) ? QIcon::On : QIcon::Off;
    // Drawn unscaled from the top left corner of the face, so a smaller pixmap is not centred.
    const QPixmap      pixmap = icon().pixmap(inner.size(), mode, state);
    if (!pixmap.isNull())
        painter.drawPixmap(inner.topLeft(), pixmap);
    else if (!text().isEmpty())
        paintTextFace(painter, inner, enabled && (m_pressed || checked));

    const QRect area = inner.adjusted(0, 0, -1, -1);
    painter.setPen(Qt::NoPen);
    if (enabled && !checked && m_additionalCheckedHighlight)
        painter.fillRect(area, QColor(0, 0, 0, 30));

    if (enabled && ((m_hovered && !m_pressed) || (checked && m_additionalCheckedHighlight))) {
        const qreal w = area.width();
        const qreal h = area.height();
        // A glow 4 pixels deep along the top, left, right and bottom edges.
        const QPointF edges[4][2] = {
            {{0, 0}, {0, 4}},
            {{0, 0}, {4, 0}},
            {{w, h}, {w - 4, h}},
            {{w, h}, {w, h - 4}},
        };
        // Each pass fills the whole area, but the alpha falls from 50 at the edge to 25 two pixels
        // in and 0 from the fourth on, where PadSpread holds it. Corners get two passes and look
        // brighter.
        for (const auto& [from, to] : edges) {
            QLinearGradient gradient(from, to);
            gradient.setColorAt(0, QColor(255, 255, 255, 50));
            gradient.setColorAt(1, QColor(255, 255, 255, 0));
            gradient.setSpread(QGradient::PadSpread);
            painter.fillRect(area, gradient);
        }
    }

    // The zero test is needed because Qt draws a pen of width 0 as a one-pixel line.
    if (m_borderWidth != 0 && hasFocus()) {
        painter.setPen(QPen(QBrush(m_focusActiveColor), m_borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void FlatButton::paintTextFace(QPainter& painter, const QRect& area, bool down) const
{
    // The style's raised button panel, pressed while held or checked, and the text in the button
    // text colour, in the largest font of at most the widget's that fits.
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect     = area;
    option.features = QStyleOptionButton::None;
    if (down)
        option.state |= QStyle::State_Sunken | QStyle::State_On;
    else
        option.state |= QStyle::State_Raised;
    // Keeps the font and pen set here from leaking into the layers that paintEvent draws
    // afterwards.
    painter.save();
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);

    const QRect textArea = area.adjusted(2, 2, -2, -2).translated(down ? 1 : 0, down ? 1 : 0);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // QFontInfo gives the size in pixels even for a font set in points, for which QFont::pixelSize
    // returns -1.
    drawFittedText(painter, textArea, text(), QFontInfo(font()).pixelSize());
    painter.restore();
}

}
