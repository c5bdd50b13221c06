#pragma once

#include "ICursorLibrary.hpp"
#include "ZRGuiResourceExport.hpp"

#include <QMap>

namespace Zarovia::Gui {

class IGraphicsLibrary;

// Cursors cut from the sprites "wrcombat" (group 0, 16 frames) and "crspell" (group 0), all built
// on construction. Without either sprite there are no cursors.
class ZRGUIRESOURCE_EXPORT CursorLibrary : public ICursorLibrary {
public:
    // The graphics library is used during the call only.
    explicit CursorLibrary(const IGraphicsLibrary* graphicsLibrary);
    ~CursorLibrary() override;
    CursorLibrary(const CursorLibrary&);
    CursorLibrary(CursorLibrary&&) noexcept;
    CursorLibrary& operator=(const CursorLibrary&);
    CursorLibrary& operator=(CursorLibrary&&) noexcept;

    QCursor        getAttackCursor(BattleDirection direction) const override;
    QCursor        getOther(Type type) const override;
    QList<QCursor> getCast() const override;

private:
    QMap<BattleDirection, QCursor> m_attackCursors;
    QMap<Type, QCursor>            m_otherCursors;
    QList<QCursor>                 m_castCursors;
};

}
