#pragma once

#include "AbstractGuiWrapper.hpp"
#include "IGraphicsLibrary.hpp"
#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtGui/QPixmap>

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

class ZRGUIGAMEWRAPPERS_EXPORT GuiMapBank : public QObject, public AbstractGuiWrapper<GuiMapBank, Core::LibraryMapBank> {
    Q_OBJECT
public:
    GuiMapBank(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryMapBank* source);
    ~GuiMapBank() override;

    // Frame 0 of the bank's default object definition; null when the bank has none.
    QPixmap            getIcon() const;
    const QStringList& getVariantNames() const { return m_variantNames; }

private:
    IAsyncPixmapPtr m_icon; // empty without a default object definition
    QStringList     m_variantNames;
};

using GuiMapBankConstPtr = const GuiMapBank*;

}

Q_DECLARE_METATYPE(Zarovia::Gui::GuiMapBankConstPtr)
