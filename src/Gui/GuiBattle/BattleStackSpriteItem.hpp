#pragma once

#include "SpriteItem.hpp"
#include "ZRGuiBattleExport.hpp"

#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <map>
#include <vector>

namespace Zarovia::Gui {

class BattleStackOverlayItem;

// One stack on the battle field: the unit's animated sprite at its sheet's own scale, mirrored
// when the stack faces left, a pulsing outline while it is marked, and the count plate with an
// optional plate of the expected change of the count under it.
class ZRGUIBATTLE_EXPORT BattleStackSpriteItem : public SpriteItemObj {
    Q_OBJECT
public:
    // How the name plate sets its name: the font, the text as drawn, its flags and the plate's size.
    struct NameLayout {
        QFont   font;
        QString text;
        int     flags = 0;
        QSizeF  size;
    };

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
    // A name plate across the figure in the colour of the stack's side, for a unit that stands as
    // the placeholder figure; an empty name shows none. Shown while the count plate is visible.
    void setPlaceholderName(const QString& name, const QColor& sideColour);
    // Hands the plates to an overlay drawn over every stack; the item then paints its sprite only.
    void setOverlay(BattleStackOverlayItem* overlay);

    int            count() const { return m_count; }
    int            countDelta() const { return m_countDelta; }
    int            countScheme() const { return m_countScheme; }
    bool           isCountVisible() const { return m_countVisible; }
    bool           isCountAllowed() const { return m_countAllowed; }
    bool           isCountShifted() const { return m_countShifted; }
    bool           isFacingRight() const { return m_facingRight; }
    bool           hasHighlight(int kind) const;
    const QString& placeholderName() const { return m_placeholderName; }

    // Where the count plate is drawn, in item coordinates; the delta plate lies right below it.
    QRectF countPlateRect() const;
    // Where the name plate is drawn, in item coordinates; empty without a name.
    QRectF namePlateRect() const;
    // The outline colour at the elapsed time of the current group; invalid without a marker.
    QColor outlineColor() const;
    // Everything the overlay draws, in item coordinates, and its two layers: the name plate,
    // then the count plates.
    QRectF overlayRect() const;
    void   paintNamePlate(QPainter* painter) const;
    void   paintCountPlates(QPainter* painter) const;

    QRectF boundingRect() const override;
    void   paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // 100 / the frame sequence's scale percent.
    double  spriteScale() const;
    QPointF plateAnchor() const;
    void    layoutPlaceholderName();

    double                  m_cellWidth;
    std::map<int, bool>     m_highlights;
    bool                    m_facingRight  = true;
    bool                    m_large        = false;
    int                     m_count        = 0;
    int                     m_countDelta   = 0;
    bool                    m_countVisible = true;
    bool                    m_countAllowed = true;
    int                     m_countScheme  = 0;
    bool                    m_countShifted = false;
    QString                 m_placeholderName;
    NameLayout              m_nameLayout;
    QColor                  m_sideColour;
    BattleStackOverlayItem* m_overlay = nullptr;
};

// Draws the name and count plates of its stack items over all of them, so that a stack standing in
// front never hides another one's count: first every name plate, then every count plate. An
// item's bounding rectangle holds its plates, so its own repaints bring the plates up to date.
class ZRGUIBATTLE_EXPORT BattleStackOverlayItem : public QGraphicsItem {
public:
    explicit BattleStackOverlayItem(QGraphicsItem* parent);
    ~BattleStackOverlayItem() override;

    // The item paints its plates here from now on.
    void addStack(BattleStackSpriteItem* item);
    // A destroyed item leaves by itself.
    void removeStack(const BattleStackSpriteItem* item);

    QRectF boundingRect() const override;
    void   paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    std::vector<BattleStackSpriteItem*> m_stacks;
};

}
