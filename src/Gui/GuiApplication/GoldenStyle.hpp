#pragma once

#include "ZRGuiApplicationExport.hpp"

#include <QtGui/QPalette>
#include <QtWidgets/QProxyStyle>

namespace Zarovia::Gui {

// The style of the GUI programs, over "Fusion": brown textures, pale gold text, golden frames.
// A QFrame with the Box or Panel shape draws the rings of its dynamic properties:
//   "borderStyle"   "main", "common", "common2", "commonDark", "softDark" or "wide";
//   "bottomBorder", "rightBorder", "leftBorder", "topBorder": a side's own ring colours (a string
//                   of colour digits from the outside in; its length is the side's thickness);
//   "leftTopFix", "leftBottomFix": the left line of the first N rings reaches N - ring pixels
//                   above the top (below the bottom) edge;
//   "fill"          darkens the inside; "specialColor" is the colour of the digits 8 and 9;
//   "dbg"           1 fills the frame red instead.
// Panel frames are fainter than Box frames. HLine and VLine frames draw a light and a dark line.
// Disabled texts and pictures are greyed and dimmed.
class ZRGUIAPPLICATION_EXPORT GoldenStyle : public QProxyStyle {
    Q_OBJECT
public:
    GoldenStyle();
    ~GoldenStyle() override;

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    // Built on the first call from ":/Application/back_brown.png", then reused.
    QPalette standardPalette() const override;

    void drawPrimitive(
        PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget = nullptr) const override;
    void drawControl(
        ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
        QStyleHintReturn* returnData = nullptr) const override;
    // A disabled picture (a button's icon without one of its own) is greyed and dimmed.
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override;

private:
    mutable QPalette m_palette;
};

}
