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

// A hero prepared for display. The sprites come from the hero's class (the faction's warrior or
// mage class) and its gender; a missing battle sprite falls back to "stub_hero".
class ZRGUIGAMEWRAPPERS_EXPORT GuiHero : public QObject, public AbstractGuiWrapper<GuiHero, Core::LibraryHero> {
    Q_OBJECT
public:
    GuiHero(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryHero* source);
    ~GuiHero() override;

    QPixmap    getPortraitSmall() const;
    QPixmap    getPortraitLarge() const;
    QPixmap    getSpecIcon() const;
    ISpritePtr getBattleSprite() const;
    ISpritePtr getAdventureSprite() const;
    ISpritePtr getAdventureSpriteBoat() const;

    // The biography as rich text.
    QString getBio() const;
    QString getClassName() const;
    // A short text of the speciality: its skill, spell, unit, income, or its kind.
    QString getSpecName() const;

private:
    IAsyncPixmapPtr m_portraitSmall;
    IAsyncPixmapPtr m_portraitLarge;
    IAsyncPixmapPtr m_specIcon;
    IAsyncSpritePtr m_battleSprite;
    IAsyncSpritePtr m_adventureSprite;
    IAsyncSpritePtr m_adventureSpriteBoat;
};

using GuiHeroConstPtr = const GuiHero*;

}

Q_DECLARE_METATYPE(Zarovia::Gui::GuiHeroConstPtr)
