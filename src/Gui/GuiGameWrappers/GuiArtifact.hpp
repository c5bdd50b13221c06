#pragma once

#include "AbstractGuiWrapper.hpp"
#include "IGraphicsLibrary.hpp"
#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QPixmap>

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

// An artifact prepared for display. It has no meta-object of its own, so its texts are
// translated in the context "QObject".
class ZRGUIGAMEWRAPPERS_EXPORT GuiArtifact : public QObject, public AbstractGuiWrapper<GuiArtifact, Core::LibraryArtifact> {
public:
    GuiArtifact(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryArtifact* source);
    ~GuiArtifact() override;

    QPixmap getIconStash() const;
    QPixmap getIconBonus() const;

    // A scroll is named SCROLL "<spell name>"; other artifacts by their own name.
    QString getName(int count = -1) const;
    // The description as rich text.
    QString getDescr() const;
    // The parts of a combined artifact, and how to disassemble it.
    QString localizedDisassemblySetDescr() const;
    // Progress of collecting this set: assembledCount parts of it are worn (below 0: not told),
    // lastRemaining is the one part still missing or null.
    QString localizedPartSetDescr(int assembledCount, const Core::LibraryArtifact* lastRemaining) const;

private:
    IAsyncPixmapPtr m_iconStash;
    IAsyncPixmapPtr m_iconBonus;
};

using GuiArtifactConstPtr = const GuiArtifact*;

}

Q_DECLARE_METATYPE(Zarovia::Gui::GuiArtifactConstPtr)
