/*
 * Ties a faction record to the handle of its unit background sprite. The constructor requests the
 * handle and the getter resolves it when called, while the metatype at the end lets const pointers
 * travel in a QVariant.
 */
#pragma once

#include "AbstractGuiWrapper.hpp"
#include "IGraphicsLibrary.hpp"
#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QMetaType>
#include <QtCore/QObject>

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

class ZRGUIGAMEWRAPPERS_EXPORT GuiFaction : public QObject, public AbstractGuiWrapper<GuiFaction, Core::LibraryFaction> {
    Q_OBJECT
public:
    GuiFaction(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryFaction* source);
    ~GuiFaction() override;

    ISpritePtr getUnitBackground() const;

private:
    IAsyncSpritePtr m_unitBackground;
};

using GuiFactionConstPtr = const GuiFaction*;

}

Q_DECLARE_METATYPE(Zarovia::Gui::GuiFactionConstPtr)
