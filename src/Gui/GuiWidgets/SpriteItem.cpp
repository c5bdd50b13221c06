/*
 * Plays frame sequences of a sprite as a graphics item. Setting a group loads its sequence and
 * shows a first frame; tick then derives the frame from the total time elapsed, not step by step,
 * so uneven ticks do not add up to drift. A sporadic group temporarily replaces the normal one:
 * the active flag selects which settings are used, and it must be changed before
 * setAnimGroupInternal reloads the sequence. SpriteItemObj adds signals on hover.
 */
#include "SpriteItem.hpp"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

namespace Zarovia::Gui {

SpriteItem::SpriteItem(QGraphicsItem* parent)
    : QGraphicsItem(parent)
{ }

SpriteItem::~SpriteItem() = default;

void SpriteItem::setSprite(const ISpritePtr& sprite)
{
    m_sprite = sprite;
}

void SpriteItem::setAnimGroup(const AnimGroupSettings& settings)
{
    m_animSettings   = settings;
    m_sporadicActive = false;
    setAnimGroupInternal();
}

void SpriteItem::setAnimGroupSporadic(const AnimGroupSettings& settings)
{
    // Only stores the settings; triggerSporadic is what loads the frames, so call this first.
    m_animSettingsSporadic = settings;
}

void SpriteItem::triggerSporadic()
{
    if (m_animSettingsSporadic.group <= 0 || m_sporadicActive)
        return;
    m_sporadicActive = true;
    setAnimGroupInternal();
}

void SpriteItem::setDrawOriginH(DrawOriginH origin)
{
    m_drawOriginH = origin;
    update();
}

void SpriteItem::setDrawOriginV(DrawOriginV origin)
{
    m_drawOriginV = origin;
    update();
}

void SpriteItem::setMirrorHor(bool mirror)
{
    m_mirrorHor = mirror;
    update();
}

void SpriteItem::setMirrorVert(bool mirror)
{
    m_mirrorVert = mirror;
    update();
}

int SpriteItem::frameCount() const
{
    return m_currentSequence ? int(m_currentSequence->m_frames.size()) : 0;
}

void SpriteItem::setAnimGroupInternal()
{
    const AnimGroupSettings& settings = activeSettings();
    m_currentSequence                 = m_sprite ? m_sprite->getFramesForGroup(settings.group) : nullptr;
    const int count                   = frameCount();
    m_currentFrame                    = settings.startFrame >= 0 && settings.startFrame < count ? settings.startFrame : 0;
    m_elapsedMs                       = 0;

    // Qt requires this call before the bounding rectangle changes, or the scene's index goes
    // stale. Both the size and the pixmap set below affect that rectangle.
    prepareGeometryChange();
    if (count == 0) {
        m_pixmap       = QPixmap();
        m_boundingSize = QSizeF();
        return;
    }
    m_boundingSize = m_currentSequence->m_boundarySize;
    displayCurrentPixmap();
}

void SpriteItem::displayCurrentPixmap()
{
    const int count = frameCount();
    if (count == 0)
        return;
    // In reverse, frame 2 of 8 shows picture 5, while m_currentFrame still counts upwards.
    const int                   index = activeSettings().reverse ? count - m_currentFrame - 1 : m_currentFrame;
    const ISprite::SpriteFrame& frame = m_currentSequence->m_frames[index];
    m_pixmap                          = frame.m_pixmap;

    // The offset moves the chosen point of the box onto the item's position: a centred box of 100
    // by 60 starts at (-50, -30).
    m_drawOrigin = QPointF(0, 0);
    if (m_drawOriginH == DrawOriginH::Right)
        m_drawOrigin.rx() -= m_boundingSize.width();
    else if (m_drawOriginH == DrawOriginH::Center)
        m_drawOrigin.rx() -= m_boundingSize.width() / 2;
    if (m_drawOriginV == DrawOriginV::Bottom)
        m_drawOrigin.ry() -= m_boundingSize.height();
    else if (m_drawOriginV == DrawOriginV::Center)
        m_drawOrigin.ry() -= m_boundingSize.height() / 2;
    // Places the frame's picture within the box that is common to the group.
    m_frameOffset = QPointF(frame.m_padding);
    update();
}

void SpriteItem::tick(int msElapsed)
{
    const AnimGroupSettings& settings = activeSettings();
    const int64_t            count    = frameCount();
    if (count == 0)
        return;
    m_elapsedMs += msElapsed;
    const int previous = m_currentFrame;

    // With 8 frames in 800 ms, 250 ms gives frame 2. The product is computed in 64 bits, as count
    // is int64_t.
    int64_t frame = settings.durationMs > 0 ? count * m_elapsedMs / settings.durationMs : 0;
    if (settings.pauseAtFrame >= 0 && frame >= settings.pauseAtFrame) {
        // With a pause at frame 3 for 4 slots, raw frames 3 to 7 all show frame 3, and raw frame 8
        // continues with 4.
        if (frame > settings.pauseAtFrame + settings.pauseDurationFrames)
            frame -= settings.pauseDurationFrames;
        else
            frame = settings.pauseAtFrame;
    }
    if (frame >= count) {
        // A sporadic group ends after one pass whatever its loop setting, and the normal group
        // starts afresh.
        if (m_sporadicActive) {
            m_sporadicActive = false;
            setAnimGroupInternal();
            return;
        }
        frame = settings.loop ? frame % count : count - 1;
    }
    m_currentFrame = int(frame);
    if (m_currentFrame != previous)
        displayCurrentPixmap();
}

QRectF SpriteItem::boundingRect() const
{
    return m_pixmap.isNull() ? QRectF() : QRectF(m_drawOrigin, m_boundingSize);
}

QPainterPath SpriteItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

bool SpriteItem::contains(const QPointF& point) const
{
    return QGraphicsItem::contains(point);
}

bool SpriteItem::isObscuredBy(const QGraphicsItem* item) const
{
    return QGraphicsItem::isObscuredBy(item);
}

QPainterPath SpriteItem::opaqueArea() const
{
    return shape();
}

void SpriteItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform saved = painter->transform();
    if (m_mirrorHor || m_mirrorVert) {
        QTransform mirrored = saved;
        // Scaling by -1 mirrors about the item's position, so a centred picture flips in place.
        mirrored.scale(m_mirrorHor ? -1 : 1, m_mirrorVert ? -1 : 1);
        painter->setTransform(mirrored);
    }
    painter->drawPixmap(m_drawOrigin + m_frameOffset, m_pixmap);
    // The painter is handed in by the caller, so its transform is put back.
    painter->setTransform(saved);
}

int SpriteItem::type() const
{
    return QGraphicsItem::UserType + 1;
}

SpriteItemObj::SpriteItemObj()
    : SpriteItem(nullptr)
{ }

SpriteItemObj::SpriteItemObj(QGraphicsItem* parent)
    : SpriteItem(parent)
{ }

SpriteItemObj::~SpriteItemObj() = default;

void SpriteItemObj::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    emit hoverIn();
    SpriteItem::hoverEnterEvent(event);
}

void SpriteItemObj::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    SpriteItem::hoverLeaveEvent(event);
    emit hoverOut();
}

}
