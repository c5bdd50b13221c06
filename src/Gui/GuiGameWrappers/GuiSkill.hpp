#pragma once

#include "AbstractGuiWrapper.hpp"
#include "IGraphicsLibrary.hpp"
#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QPixmap>

#include <array>

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

// A secondary skill prepared for display. Levels are 0 basic, 1 advanced and 2 expert; the icon
// getters clamp other levels into that range.
class ZRGUIGAMEWRAPPERS_EXPORT GuiSkill : public QObject, public AbstractGuiWrapper<GuiSkill, Core::LibrarySecondarySkill> {
    Q_OBJECT
public:
    GuiSkill(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, const Core::LibrarySecondarySkill* source);
    ~GuiSkill() override;

    QPixmap getIconSmall(int level) const;
    QPixmap getIconMedium(int level) const;
    QPixmap getIconLarge(int level) const;

    // The description of the level as rich text; empty for other levels.
    QString getDescription(int level) const;
    // "None", "Basic", "Advanced", "Expert" for -1 to 2, translated; empty for other levels.
    static QString getSkillLevelName(int level);

private:
    std::array<IAsyncPixmapPtr, 3> m_iconsSmall;
    std::array<IAsyncPixmapPtr, 3> m_iconsMedium;
    std::array<IAsyncPixmapPtr, 3> m_iconsLarge;
};

using GuiSkillConstPtr = const GuiSkill*;

}

Q_DECLARE_METATYPE(Zarovia::Gui::GuiSkillConstPtr)
