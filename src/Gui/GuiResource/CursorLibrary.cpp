/*
 * Fills three containers with ready-made cursors in the constructor; the getters afterwards only
 * look them up. Fixed cursors take one frame each, the attack cursors are all turned from a single
 * frame, and the cast cursors use the spell frames in their order. If loading stops early the
 * containers stay empty, and the getters still answer, with default cursors or an empty list.
 */
#include "CursorLibrary.hpp"

#include "IGraphicsLibrary.hpp"
#include "Logger.hpp"

#include <QTransform>

namespace Zarovia::Gui {

ICursorLibrary::~ICursorLibrary() = default;

namespace {

struct OtherCursor {
    ICursorLibrary::Type type;
    int                  frame;
    QPoint               hotSpot;
};

// Hot spots are pixels from the top left corner of the frame. The highest frame here is 15, so a
// set of 15 frames loses just ShootAlt.
const OtherCursor otherCursors[] = {
    {ICursorLibrary::Type::NoAction, 0, {13, 13}},
    {ICursorLibrary::Type::Walk, 1, {12, 25}},
    {ICursorLibrary::Type::Fly, 2, {12, 25}},
    {ICursorLibrary::Type::Shoot, 3, {22, 3}},
    {ICursorLibrary::Type::Hero, 4, {14, 12}},
    {ICursorLibrary::Type::Info, 5, {9, 12}},
    {ICursorLibrary::Type::Pointer, 6, {0, 0}},
    {ICursorLibrary::Type::ShootAlt, 15, {27, 15}},
};

struct AttackCursor {
    ICursorLibrary::BattleDirection direction;
    qreal                           rotation; // degrees, clockwise
    QPoint                          hotSpot;
};

// Hot spots refer to the picture after turning, not to the base frame: T is unturned with its spot
// on the top edge, R is turned by 90 degrees with its spot at x = 31.
const AttackCursor attackCursors[] = {
    {ICursorLibrary::BattleDirection::TR, 30, {22, 4}},
    {ICursorLibrary::BattleDirection::R, 90, {31, 6}},
    {ICursorLibrary::BattleDirection::BR, 150, {22, 28}},
    {ICursorLibrary::BattleDirection::BL, 210, {6, 31}},
    {ICursorLibrary::BattleDirection::L, 270, {0, 6}},
    {ICursorLibrary::BattleDirection::TL, 330, {6, 4}},
    {ICursorLibrary::BattleDirection::T, 0, {6, 0}},
    {ICursorLibrary::BattleDirection::B, 180, {6, 31}},
};

constexpr int attackBaseFrame  = 13;
constexpr int combatFrameCount = 16;

}

CursorLibrary::CursorLibrary(const IGraphicsLibrary* graphicsLibrary)
{
    const ISpritePtr combat = graphicsLibrary->getObjectAnimation("wrcombat")->get();
    const ISpritePtr spell  = graphicsLibrary->getObjectAnimation("crspell")->get();
    // No message here, since the graphics library reports a sprite that is missing or fails to
    // load.
    if (!combat || !spell)
        return;

    const auto combatFrames = combat->getFramesForGroup(0);
    const auto spellFrames  = spell->getFramesForGroup(0);
    if (!combatFrames || !spellFrames) {
        Kestrum::Logger(3) << "Cursor sprites \"wrcombat\" and \"crspell\" need a group 0, no cursors are made";
        return;
    }
    const auto& frames = combatFrames->m_frames;
    // A short set loses only the cursors whose frames are missing.
    if (frames.size() < combatFrameCount)
        Kestrum::Logger(3) << "Cursor sprite \"wrcombat\" has " << frames.size() << " frames in group 0 instead of "
                           << combatFrameCount << ", cursors of the missing frames are left out";

    for (const auto& cursor : otherCursors)
        if (cursor.frame < frames.size())
            m_otherCursors.insert(cursor.type, QCursor(frames[cursor.frame].m_pixmap, cursor.hotSpot.x(), cursor.hotSpot.y()));

    for (const auto& frame : spellFrames->m_frames) {
        const QPixmap& pixmap = frame.m_pixmap;
        // The hot spot is the middle of the bottom row: a picture of 32 by 32 pixels gets (16,
        // 31).
        m_castCursors.append(QCursor(pixmap, pixmap.width() / 2, pixmap.height() - 1));
    }

    // All eight directions depend on this one frame, so a set with 13 frames or fewer has no
    // attack cursors at all.
    if (attackBaseFrame < frames.size()) {
        const QPixmap& base = frames[attackBaseFrame].m_pixmap;
        for (const auto& cursor : attackCursors) {
            // The fast mode picks existing pixels and does not blend them, which keeps the outline
            // hard.
            const QPixmap rotated = base.transformed(QTransform().rotate(cursor.rotation), Qt::FastTransformation);
            m_attackCursors.insert(cursor.direction, QCursor(rotated, cursor.hotSpot.x(), cursor.hotSpot.y()));
        }
    }
}

CursorLibrary::~CursorLibrary()                                   = default;
CursorLibrary::CursorLibrary(const CursorLibrary&)                = default;
CursorLibrary::CursorLibrary(CursorLibrary&&) noexcept            = default;
CursorLibrary& CursorLibrary::operator=(const CursorLibrary&)     = default;
CursorLibrary& CursorLibrary::operator=(CursorLibrary&&) noexcept = default;

QCursor CursorLibrary::getAttackCursor(BattleDirection direction) const
{
    // A direction without an entry gives a default QCursor, the normal arrow.
    return m_attackCursors.value(direction, QCursor());
}

QCursor CursorLibrary::getOther(Type type) const
{
    return m_otherCursors.value(type, QCursor());
}

QList<QCursor> CursorLibrary::getCast() const
{
    return m_castCursors;
}

}
