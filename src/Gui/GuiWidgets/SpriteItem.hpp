#pragma once

#include "ISprite.hpp"
#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtGui/QPixmap>
#include <QtWidgets/QGraphicsItem>

#include <cstdint>

namespace Zarovia::Gui {

// A scene item that shows one animation group of a sprite, advanced by the elapsed milliseconds its
// owner passes to tick, and an occasional (sporadic) group that plays once and returns to the normal
// one. Without a sprite, or for a group the sprite lacks, it shows nothing.
class ZRGUIWIDGETS_EXPORT SpriteItem : public QGraphicsItem {
public:
    struct AnimGroupSettings {
        int  group               = -1;
        int  durationMs          = 0; // one pass over all frames; 0 or less shows the first frame
        int  startFrame          = 0;
        int  pauseAtFrame        = -1; // holds there for pauseDurationFrames frame slots, first pass only
        int  pauseDurationFrames = -1;
        bool loop                = false; // else the last frame stays
        bool reverse             = false;
    };

    // Which point of the group's bounding box lies at the item's position.
    enum class DrawOriginH
    {
        Left   = 0,
        Center = 1,
        Right  = 2,
    };
    enum class DrawOriginV
    {
        Top    = 0,
        Center = 1,
        Bottom = 2,
    };

    explicit SpriteItem(QGraphicsItem* parent = nullptr);
    ~SpriteItem() override;

    // Shows nothing new until a group is set.
    void       setSprite(const ISpritePtr& sprite);
    ISpritePtr getSprite() const { return m_sprite; }

    // Leaves a playing sporadic group and enters the normal group at once.
    void setAnimGroup(const AnimGroupSettings& settings);
    void setAnimGroupSporadic(const AnimGroupSettings& settings);
    // Plays the sporadic group once; nothing for a group of 0 or less or while it plays.
    void triggerSporadic();

    // A new origin takes effect at the next frame change.
    void setDrawOriginH(DrawOriginH origin);
    void setDrawOriginV(DrawOriginV origin);
    void setMirrorHor(bool mirror);
    void setMirrorVert(bool mirror);

    void tick(int msElapsed);

    // The frame index in the group before the reverse mapping, and the picture shown.
    int     currentFrame() const { return m_currentFrame; }
    QPixmap currentPixmap() const { return m_pixmap; }
    bool    isSporadicActive() const { return m_sporadicActive; }

    QRectF       boundingRect() const override;
    QPainterPath shape() const override;
    bool         contains(const QPointF& point) const override;
    bool         isObscuredBy(const QGraphicsItem* item) const override;
    QPainterPath opaqueArea() const override;
    void         paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int          type() const override;

protected:
    void setAnimGroupInternal();
    void displayCurrentPixmap();

private:
    const AnimGroupSettings& activeSettings() const { return m_sporadicActive ? m_animSettingsSporadic : m_animSettings; }
    int                      frameCount() const;

    ISpritePtr                 m_sprite;
    ISprite::SpriteSequencePtr m_currentSequence;
    DrawOriginH                m_drawOriginH = DrawOriginH::Center;
    DrawOriginV                m_drawOriginV = DrawOriginV::Center;
    QPixmap                    m_pixmap;
    QSizeF                     m_boundingSize;
    QPointF                    m_drawOrigin;
    QPointF                    m_frameOffset;
    bool                       m_mirrorHor    = false;
    bool                       m_mirrorVert   = false;
    int64_t                    m_elapsedMs    = 0; // 64 bits: a looping group runs for days
    int                        m_currentFrame = 0;
    AnimGroupSettings          m_animSettings;
    AnimGroupSettings          m_animSettingsSporadic;
    bool                       m_sporadicActive = false;
};

}

Q_DECLARE_INTERFACE(Zarovia::Gui::SpriteItem, "SpriteItem")

namespace Zarovia::Gui {

// The sprite item with a Qt object side: hover signals (when the owner accepts hover events) and the
// animatable properties pos, zValue and opacity.
class ZRGUIWIDGETS_EXPORT SpriteItemObj : public QObject, public SpriteItem {
    Q_OBJECT
    Q_INTERFACES(Zarovia::Gui::SpriteItem)
    Q_PROPERTY(QPointF pos READ pos WRITE setPos)
    Q_PROPERTY(qreal zValue READ zValue WRITE setZValue)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    SpriteItemObj();
    explicit SpriteItemObj(QGraphicsItem* parent);
    ~SpriteItemObj() override;

signals:
    void hoverIn();
    void hoverOut();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
};

}
