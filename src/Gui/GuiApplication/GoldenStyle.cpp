/*
 * Paints a brown and gold look on top of Qt's Fusion style. Qt calls the overridden drawing
 * methods; button panels, Box and Panel frames and separator lines go to the helper functions
 * here, and other elements are passed to the base style. The frame painter reads its settings from
 * the widget's dynamic properties at each paint, while the button painter works from the palette
 * in the style option. standardPalette() supplies a palette made for it, built once and kept. The
 * helpers change the painter's pen freely, because their callers save and restore the painter
 * around them.
 */
#include "GoldenStyle.hpp"

#include <QtCore/QVariant>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>

#include <array>
#include <map>

namespace Zarovia::Gui {

namespace {

// Ring colours by side, from the outside in, in the order bottom, right, left, top.
using SideBorders = std::array<QString, 4>;
// Indexes the ring strings, the steps and the override names in drawGoldenFrame, so its order must
// stay that of the strings in borderStyles().
enum Side
{
    Bottom,
    Right,
    Left,
    Top,
};

// Each digit is an index into frameColours(). "common" has "123" on the left and "321" on the
// right: counted from the outside in they differ, but read from left to right on the screen both
// run 1, 2, 3.
const std::map<QString, SideBorders>& borderStyles()
{
    static const std::map<QString, SideBorders> styles{
        {"main", {"03200321", "03200321", "12300123", "12300321"}},
        {"common", {"321", "321", "123", "321"}},
        {"common2", {"321", "321", "321", "321"}},
        {"commonDark", {"05", "05", "50", "50"}},
        {"softDark", {"76", "56", "65", "67"}},
        {"wide", {"321999920", "321999920", "123999920", "321999920"}},
    };
    return styles;
}

// The colours of the digits 0 to 7. The digits 8 and 9 have no entry; drawGoldenFrame gives them
// the widget's special colour, so a longer table also needs a new bound there.
std::array<QColor, 8> frameColours()
{
    return {QColor(0, 0, 0, 255), QColor(82, 60, 24, 255), QColor(173, 140, 66, 255), QColor(255, 239, 150, 255),
        QColor(250, 240, 190, 255), QColor(250, 240, 190, 150), QColor(50, 50, 50, 100), QColor(255, 255, 255, 160)};
}

// The square cap covers the end point of a line; a flat cap would stop short of it and leave gaps
// at the corners.
QPen linePen(const QColor& colour)
{
    return QPen(QBrush(colour), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Draws one ring at a time from the outside in, shrinking a rectangle after each, and at the end
// fills what is left of it. The widget must not be null, which drawControl checks.
void drawGoldenFrame(const QStyleOptionFrame& option, QPainter* painter, const QWidget* widget)
{
    if (widget->property("dbg").toInt() == 1) {
        painter->fillRect(option.rect, QColor(255, 0, 0));
        return;
    }
    const std::array<QColor, 8> colours = frameColours();

    const QString styleName = widget->property("borderStyle").toString();
    SideBorders   borders;
    // An unknown or missing style name leaves the four strings empty, and then only the side
    // properties below can give the frame any rings.
    if (const auto it = borderStyles().find(styleName); it != borderStyles().end())
        borders = it->second;
    const char* overrides[4] = {"bottomBorder", "rightBorder", "leftBorder", "topBorder"};
    for (int side = 0; side < 4; ++side)
        if (const QVariant value = widget->property(overrides[side]); value.isValid())
            borders[side] = value.toString();

    const int  leftBottomFix = widget->property("leftBottomFix").toInt();
    const int  leftTopFix    = widget->property("leftTopFix").toInt();
    const bool fill          = widget->property("fill").toBool();

    QColor special(Qt::transparent);
    if (const QVariant value = widget->property("specialColor"); value.isValid())
        special = value.value<QColor>();

    const bool panel      = option.frameShape == QFrame::Panel;
    auto       ringColour = [&](const QString& border, int ring) {
        // A side shorter than the longest one is transparent in the remaining rings.
        if (ring >= border.size())
            return QColor(Qt::transparent);
        // A character that is no digit has the value -1 and counts as 0, black.
        const int digit  = std::max(border[ring].digitValue(), 0);
        QColor    colour = digit < 8 ? colours[size_t(digit)] : special;
        // A Panel takes 100 off the alpha: 255 becomes 155 and 150 becomes 50. The limit keeps the
        // result above zero; digit 6, whose alpha is exactly 100, stays as it is.
        if (panel && colour.alpha() > 100)
            colour.setAlpha(colour.alpha() - 100);
        return colour;
    };

    int rings = 0;
    for (const QString& border : borders)
        rings = std::max(rings, int(border.size()));

    QRect r = option.rect;
    int   steps[4]{1, 1, 1, 1};
    for (int ring = 0; ring < rings; ++ring) {
        // The fixes lengthen the left line and shorten the horizontal one by the same amount. With
        // leftTopFix 2, ring 0 starts its top line at column 2 and ring 1, already one pixel
        // further in, at 1 + 1 = 2, so the two left columns run up past the top edge unbroken.
        const int tf     = leftTopFix > 0 && ring < leftTopFix ? leftTopFix - ring : 0;
        const int bf     = leftBottomFix > 0 && ring < leftBottomFix ? leftBottomFix - ring : 0;
        const int x      = r.left();
        const int y      = r.top();
        const int right  = x + r.width() - 1;
        const int bottom = y + r.height() - 1;

        // The horizontal lines come after the vertical ones, so where they meet at a corner the
        // top or bottom colour lies on top.
        painter->setPen(linePen(ringColour(borders[Left], ring)));
        painter->drawLine(QPoint(x, y - tf), QPoint(x, bottom + bf));
        painter->setPen(linePen(ringColour(borders[Right], ring)));
        painter->drawLine(QPoint(right, y), QPoint(right, bottom));
        painter->setPen(linePen(ringColour(borders[Top], ring)));
        painter->drawLine(QPoint(x + tf, y), QPoint(right, y));
        painter->setPen(linePen(ringColour(borders[Bottom], ring)));
        painter->drawLine(QPoint(x + bf, bottom), QPoint(right, bottom));

        r.setLeft(r.left() + steps[Left]);
        r.setTop(r.top() + steps[Top]);
        r.setRight(r.right() - steps[Right]);
        r.setBottom(r.bottom() - steps[Bottom]);
        // A side stops moving after its last ring, so that the fill begins right behind it. With
        // "05" on the left and "321" at the top, the left edge moves in by 2 pixels and the top
        // edge by 3. The test must follow the shrinking, or the last ring would not be counted.
        for (int side = 0; side < 4; ++side)
            if (borders[side].size() - 1 <= ring)
                steps[side] = 0;
    }
    if (fill)
        painter->fillRect(r, QColor(0, 0, 0, 80));

    // The one corner picture is mirrored for the other three corners. right() is the last column
    // inside the rectangle, so for a width of 100 and a picture 10 wide the right copy covers
    // columns 89 to 98 and leaves column 99 clear, as the left copy leaves column 0.
    if (styleName == QLatin1String("wide")) {
        const QImage corner(":/Application/corner.png");
        if (corner.isNull())
            return;
        const QRect& o = option.rect;
        const int    w = corner.width(), h = corner.height();
        painter->drawImage(QPoint(o.left() + 1, o.top() + 1), corner);
        painter->drawImage(QPoint(o.right() - w, o.top() + 1), corner.mirrored(true, false));
        painter->drawImage(QPoint(o.right() - w, o.bottom() - h), corner.mirrored(true, true));
        painter->drawImage(QPoint(o.left() + 1, o.bottom() - h), corner.mirrored(false, true));
    }
}

// Draws a light line with a dark one beside it through the middle of the rectangle, beginning 10
// pixels in from its end. Any shape but HLine is drawn upright; drawControl sends only HLine and
// VLine.
void drawSeparator(const QStyleOptionFrame& option, QPainter* painter)
{
    const QPen light = linePen(QColor(250, 240, 190, 100));
    const QPen dark  = linePen(QColor(0, 0, 0, 80));
    if (option.frameShape == QFrame::HLine) {
        const QRect r = option.rect.adjusted(10, 0, -10, 0);
        const int   y = r.top() + r.height() / 2;
        painter->setPen(light);
        painter->drawLine(QPoint(r.left(), y), QPoint(r.left() + r.width(), y));
        painter->setPen(dark);
        painter->drawLine(QPoint(r.left(), y + 1), QPoint(r.left() + r.width(), y + 1));
    } else {
        const QRect r = option.rect.adjusted(0, 10, 0, -10);
        const int   x = r.left() + r.width() / 2;
        painter->setPen(light);
        painter->drawLine(QPoint(x, r.top()), QPoint(x, r.top() + r.height()));
        painter->setPen(dark);
        painter->drawLine(QPoint(x + 1, r.top()), QPoint(x + 1, r.top() + r.height()));
    }
}

// Draws two rings of bevel and a filled inside. A checked button looks the same as one held down,
// and a disabled one that is not flat never looks pressed.
void drawButtonPanel(const QStyleOption& option, QPainter* painter)
{
    const QPalette::ColorGroup group   = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
          : (option.state & QStyle::State_Active)                                ? QPalette::Active
                                                                                 : QPalette::Inactive;
    bool                       pressed = option.state & (QStyle::State_Sunken | QStyle::State_On);

    QBrush     brush;
    const auto button = qstyleoption_cast<const QStyleOptionButton*>(&option);
    if (button && (button->features & QStyleOptionButton::Flat)) {
        brush = option.palette.brush(group, QPalette::Window);
    } else {
        brush = option.palette.brush(group, pressed ? QPalette::Mid : QPalette::Button);
        if (!(option.state & QStyle::State_Enabled)) {
            brush   = option.palette.brush(group, QPalette::Dark);
            pressed = false;
        }
    }

    // In the palette of standardPalette() Light is a translucent black and Dark a translucent
    // grey, so the inner ring is lighter at the top left and the button looks raised. Swapping
    // both pairs turns the bevel round.
    QColor c1 = option.palette.color(group, QPalette::Shadow);
    QColor c2 = option.palette.color(group, QPalette::Light);
    QColor c3 = option.palette.color(group, QPalette::Dark);
    QColor c4(0, 0, 0, 120);
    if (pressed) {
        std::swap(c1, c2);
        std::swap(c3, c4);
    }

    const int x = option.rect.x(), y = option.rect.y(), w = option.rect.width(), h = option.rect.height();
    painter->setPen(linePen(c1));
    // The two halves share no corner point: for a button of 20 by 10 at the origin this one runs
    // (0,8), (0,0), (18,0) and the next (0,9), (19,9), (19,0). Translucent colours would show a
    // darker spot where lines overlap.
    const QPoint outerTopLeft[] = {{x, y + h - 2}, {x, y}, {x + w - 2, y}};
    painter->drawPolyline(outerTopLeft, 3);
    painter->setPen(linePen(c2));
    const QPoint outerBottomRight[] = {{x, y + h - 1}, {x + w - 1, y + h - 1}, {x + w - 1, y}};
    painter->drawPolyline(outerBottomRight, 3);
    // The two rings take 4 pixels of each dimension; a smaller button has no inside to fill.
    if (w > 4 && h > 4) {
        painter->setPen(linePen(c3));
        const QPoint innerTopLeft[] = {{x + 1, y + h - 3}, {x + 1, y + 1}, {x + w - 3, y + 1}};
        painter->drawPolyline(innerTopLeft, 3);
        painter->setPen(linePen(c4));
        const QPoint innerBottomRight[] = {{x + 1, y + h - 2}, {x + w - 2, y + h - 2}, {x + w - 2, y + 1}};
        painter->drawPolyline(innerBottomRight, 3);
        painter->fillRect(QRect(x + 2, y + 2, w - 4, h - 4), brush);
    }
}

}

// The proxy style takes ownership of the Fusion style made here.
GoldenStyle::GoldenStyle()
    : QProxyStyle(QStyleFactory::create("Fusion"))
{
    setObjectName("ZaroviaGolden");
}

GoldenStyle::~GoldenStyle() = default;

// With WA_Hover set, Qt repaints the widget when the mouse enters or leaves it.
void GoldenStyle::polish(QWidget* widget)
{
    if (qobject_cast<QPushButton*>(widget) || qobject_cast<QComboBox*>(widget))
        widget->setAttribute(Qt::WA_Hover, true);
}

void GoldenStyle::unpolish(QWidget* widget)
{
    if (qobject_cast<QPushButton*>(widget) || qobject_cast<QComboBox*>(widget))
        widget->setAttribute(Qt::WA_Hover, false);
}

// Needs the QApplication, because it creates pixmaps. The result is kept in a mutable member.
QPalette GoldenStyle::standardPalette() const
{
    // A default palette has no brush set for Mid, while the constructor below sets one, so this
    // tells whether the palette was built.
    if (!m_palette.isBrushSet(QPalette::Active, QPalette::Mid)) {
        const QImage texture(":/Application/back_brown.png");
        QImage       darker = texture.convertToFormat(QImage::Format_RGB32);
        if (!darker.isNull()) {
            QPainter painter(&darker);
            painter.setPen(Qt::NoPen);
            // Black at alpha 40 leaves about 84 percent of the brightness: a channel of 200
            // becomes roughly 168.
            painter.fillRect(darker.rect(), QColor(0, 0, 0, 40));
        }
        const QPixmap plainPixmap  = QPixmap::fromImage(texture);
        const QPixmap darkerPixmap = QPixmap::fromImage(darker);

        const QColor gold(250, 228, 150), highlight(224, 207, 140);
        const QColor brownA(69, 37, 9), brownB(87, 55, 24), brownC(78, 46, 17);

        QBrush window(brownC, plainPixmap);
        // A textured brush paints its pixmap; this colour is what code gets that asks the palette
        // for the plain Window colour.
        window.setColor(brownB.lighter(150));
        // The brushes are, in order, window text, button, light, dark, mid, text, bright text,
        // base and window. The constructor fills all colour groups and gives the other roles
        // defaults, so the changes below must come after it.
        QPalette palette(QBrush(gold.lighter(150)), QBrush(brownA, darkerPixmap), QBrush(QColor(0, 0, 0, 150)),
            QBrush(QColor(160, 160, 160, 128)), QBrush(brownA.darker(150), darkerPixmap), QBrush(gold), QBrush(Qt::white),
            QBrush(QColor(0, 0, 0, 90)), window);
        palette.setColor(QPalette::Shadow, QColor(0, 0, 0, 120));
        palette.setColor(QPalette::Highlight, highlight);
        palette.setColor(QPalette::HighlightedText, Qt::black);
        // The texts of disabled controls are greyed and dimmed, so that they look out of use.
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(QPalette::Disabled, role, QColor(190, 185, 170, 120));
        m_palette = palette;
    }
    return m_palette;
}

void GoldenStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element == PE_PanelButtonCommand && option) {
        painter->save();
        drawButtonPanel(*option, painter);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void GoldenStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // Other frame shapes, and options that are no frame options, fall through to the base style.
    if (element == CE_ShapedFrame) {
        if (const auto frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            const int shape = frame->frameShape;
            // A box or panel without its widget has no properties to read; the base style draws it.
            const bool box       = (shape == QFrame::Box || shape == QFrame::Panel) && widget;
            const bool separator = shape == QFrame::HLine || shape == QFrame::VLine;
            if (box || separator) {
                painter->save();
                if (box)
                    drawGoldenFrame(*frame, painter, widget);
                else
                    drawSeparator(*frame, painter);
                painter->restore();
                return;
            }
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int GoldenStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int GoldenStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    switch (hint) {
        case SH_EtchDisabledText: return 1;
        case SH_DitherDisabledText: return 0;
        // With 0 the combo box opens a list below itself instead of a menu-like popup over the
        // current item.
        case SH_ComboBox_Popup: return 0;
        default: return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QPixmap GoldenStyle::generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const
{
    if (mode != QIcon::Disabled || pixmap.isNull())
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    // Shades of grey at a little under half the opacity: on the brown backgrounds the base style's
    // disabled picture keeps the golden tone of the enabled one.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            // The pixels are not premultiplied in this format, so the grey does not depend on the
            // alpha. An alpha of 255 becomes 115, one of 128 becomes 57, and 0 stays 0.
            line[x]        = qRgba(grey, grey, grey, qAlpha(line[x]) * 115 / 255);
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    // Without the ratio, a picture for a high-density screen would be shown too large.
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}

}
