#include "FlatButton.hpp"

#include "PixmapFit.hpp"

#include <QtCore/QEvent>
#include <QtGui/QFontInfo>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QStyleOption>

namespace Zarovia::Gui {

namespace {

constexpr qreal s_disabledButtonOpacity = 0.45;

// The picture in shades of grey, its transparency kept.
QPixmap greyedPicture(const QPixmap& pixmap)
{
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x]        = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}

}

FlatButton::FlatButton(QWidget* parent)
    : QPushButton(parent)
{
    setFlat(true);
}

FlatButton::~FlatButton() = default;

void FlatButton::enableHoverTracking(bool enabled)
{
    m_hoverTracking = enabled;
}

void FlatButton::setAdditionalCheckedHighlight(bool enabled)
{
    m_additionalCheckedHighlight = enabled;
}

void FlatButton::setBorderWidth(int width, bool fixSize)
{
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
    repaint();
    QPushButton::mousePressEvent(event);
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    m_pressed = false;
    update();
}

void FlatButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The plain widget handling takes the second click as a press.
    QWidget::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter    painter(this);
    const QRect inner   = rect().adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    const bool  enabled = isEnabled();
    const bool  checked = isCheckable() && isChecked();

    // Disabled: the icon's own disabled picture where it has one; otherwise the normal picture, or
    // the text face, greyed and dimmed.
    const QIcon::State state       = enabled && (m_pressed || checked) ? QIcon::On : QIcon::Off;
    const bool         ownDisabled = !icon().availableSizes(QIcon::Disabled, QIcon::Off).isEmpty();
    const QIcon::Mode  mode        = enabled || !ownDisabled ? QIcon::Normal : QIcon::Disabled;
    const bool         dimmed      = !enabled && !ownDisabled;
    const QPixmap      pixmap      = icon().pixmap(inner.size(), mode, state);
    if (dimmed)
        painter.setOpacity(s_disabledButtonOpacity);
    if (!pixmap.isNull())
        painter.drawPixmap(inner.topLeft(), dimmed ? greyedPicture(pixmap) : pixmap);
    else if (!text().isEmpty())
        paintTextFace(painter, inner, enabled && (m_pressed || checked));
    painter.setOpacity(1.0);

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
        for (const auto& [from, to] : edges) {
            QLinearGradient gradient(from, to);
            gradient.setColorAt(0, QColor(255, 255, 255, 50));
            gradient.setColorAt(1, QColor(255, 255, 255, 0));
            gradient.setSpread(QGradient::PadSpread);
            painter.fillRect(area, gradient);
        }
    }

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
    painter.save();
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);

    const QRect textArea = area.adjusted(2, 2, -2, -2).translated(down ? 1 : 0, down ? 1 : 0);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    drawFittedText(painter, textArea, text(), QFontInfo(font()).pixelSize());
    painter.restore();
}

}
