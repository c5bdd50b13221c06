/*
 * Ties a player record to the handle of its icon, requested in the constructor and resolved when
 * the getter is called. The colour is not cached but parsed from the record on each call. Const
 * pointers can travel in a QVariant.
 */
#pragma once

#include "AbstractGuiWrapper.hpp"
#include "IGraphicsLibrary.hpp"
#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtGui/QPixmap>

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

class ZRGUIGAMEWRAPPERS_EXPORT GuiPlayer : public QObject, public AbstractGuiWrapper<GuiPlayer, Core::LibraryPlayer> {
    Q_OBJECT
public:
    GuiPlayer(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryPlayer* source);
    ~GuiPlayer() override;

    QPixmap getIcon() const;
    // The player's colour from its hexadecimal text.
    QColor getColor() const;

private:
    IAsyncPixmapPtr m_icon;
};

using GuiPlayerConstPtr = const GuiPlayer*;

}

Q_DECLARE_METATYPE(Zarovia::Gui::GuiPlayerConstPtr)
