#pragma once

#include "ZRGuiResourceExport.hpp"

#include <QCursor>
#include <QList>

namespace Zarovia::Gui {

// The mouse cursors of the battle screen.
class ZRGUIRESOURCE_EXPORT ICursorLibrary {
public:
    // Attack directions, numbered as in the battle rules.
    enum class BattleDirection
    {
        TR = 0,
        R  = 1,
        BR = 2,
        BL = 3,
        L  = 4,
        TL = 5,
        T  = 6,
        B  = 7,
    };

    enum class Type
    {
        NoAction = 0,
        Walk     = 1,
        Fly      = 2,
        Shoot    = 3,
        ShootAlt = 4,
        Hero     = 5,
        Info     = 6,
        Pointer  = 7,
    };

    virtual ~ICursorLibrary();

    // Qt's default cursor where none was built.
    virtual QCursor        getAttackCursor(BattleDirection direction) const = 0;
    virtual QCursor        getOther(Type type) const                        = 0;
    virtual QList<QCursor> getCast() const                                  = 0;
};

}
