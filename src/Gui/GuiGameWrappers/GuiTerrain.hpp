#pragma once

#include "AbstractGuiWrapper.hpp"
#include "IGraphicsLibrary.hpp"
#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtGui/QPixmap>

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

class ZRGUIGAMEWRAPPERS_EXPORT GuiTerrain : public QObject, public AbstractGuiWrapper<GuiTerrain, Core::LibraryTerrain> {
    Q_OBJECT
public:
    GuiTerrain(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryTerrain* source);
    ~GuiTerrain() override;

    QPixmap getIcon() const;
    // Centre tile index, taken round the terrain's centre tiles. A terrain without centre tiles
    // gives a null picture and logs that once.
    QPixmap getTile(int index) const;

private:
    IAsyncPixmapPtr         m_icon;
    const IGraphicsLibrary* m_graphicsLibrary;
    mutable bool            m_noTilesLogged = false;
};

using GuiTerrainConstPtr = const GuiTerrain*;

}

Q_DECLARE_METATYPE(Zarovia::Gui::GuiTerrainConstPtr)
