#pragma once

// A cursor library whose cursors are Qt's standard shapes, a different one for every cursor, so a
// test tells them apart by shape: other cursors of type 0 to 7 are shapes 1 to 8, attack cursors
// of direction 0 to 7 shapes 9 to 16, the one cast cursor shape 17 (17 is never the default arrow,
// shape 0). Part of the GUI test harness; link ZRGuiResource.

#include "ICursorLibrary.hpp"

#include <QtGui/QCursor>

namespace Zarovia::Testing {

class ShapeCursorLibrary : public Gui::ICursorLibrary {
public:
    static Qt::CursorShape otherShape(Type type) { return Qt::CursorShape(1 + static_cast<int>(type)); }
    static Qt::CursorShape attackShape(BattleDirection direction) { return Qt::CursorShape(9 + static_cast<int>(direction)); }
    static Qt::CursorShape castShape() { return Qt::CursorShape(17); }

    QCursor        getAttackCursor(BattleDirection direction) const override { return QCursor(attackShape(direction)); }
    QCursor        getOther(Type type) const override { return QCursor(otherShape(type)); }
    QList<QCursor> getCast() const override
    {
        if (!m_hasCast)
            return {};
        return {QCursor(castShape())};
    }

    // Without cast cursors getCast is empty, as for a library without the cast sprite.
    bool m_hasCast = true;
};

}
