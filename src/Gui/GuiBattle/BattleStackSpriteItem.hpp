#pragma once

#include "SpriteItem.hpp"
#include "ZRGuiBattleExport.hpp"

#include <QtCore/QRectF>

#include <map>

namespace Zarovia::Gui {

// One stack on the battle field: the unit's animated sprite at its sheet's own scale, mirrored
// when the stack faces left, a pulsing outline while it is marked, and the count plate with an
// optional plate of the expected change of the count under it.
class ZRGUIBATTLE_EXPORT BattleStackSpriteItem : public SpriteItemObj {
    Q_OBJECT
public:
    // Marker kinds of the outline.
    enum Highlight
    {
        Selected = 0,
        Targeted = 1, // hovered or reached by the planned action; wins over Selected
    };

    BattleStackSpriteItem(const ISpritePtr& sprite, double cellWidth, QGraphicsItem* parent);
    ~BattleStackSpriteItem() override;

    void setCount(int count);
    void setCountDelta(int delta);
    // 0 to 3: bit 0 positive effects, bit 1 negative effects.
    void setCountScheme(int scheme);
    void setCountVisible(bool visible);
    // The plate moves aside when the cell in front of the stack is taken.
    void setCountShifted(bool shifted);
    // False for war machines: no plate whatever else is set. Takes effect at the next repaint.
    void setCountAllowed(bool allowed);
    void setLarge(bool large);
    void setFacingRight(bool facingRight);
    void setHighlight(int kind, bool on);

    int  count() const { return m_count; }
    int  countDelta() const { return m_countDelta; }
    int  countScheme() const { return m_countScheme; }
    bool isCountVisible() const { return m_countVisible; }
    bool isCountAllowed() const { return m_countAllowed; }
    bool isCountShifted() const { return m_countShifted; }
    bool isFacingRight() const { return m_facingRight; }
    bool hasHighlight(int kind) const;

    // Where the count plate is drawn, in item coordinates; the delta plate lies right below it.
    QRectF countPlateRect() const;
    // The outline colour at the elapsed time of the current group; invalid without a marker.
    QColor outlineColor() const;

    QRectF boundingRect() const override;
    void   paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // 100 / the frame sequence's scale percent.
    double  spriteScale() const;
    QPointF plateAnchor() const;

    double              m_cellWidth;
    std::map<int, bool> m_highlights;
    bool                m_facingRight  = true;
    bool                m_large        = false;
    int                 m_count        = 0;
    int                 m_countDelta   = 0;
    bool                m_countVisible = true;
    bool                m_countAllowed = true;
    int                 m_countScheme  = 0;
    bool                m_countShifted = false;
};

}
