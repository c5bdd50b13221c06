#pragma once

#include "AbstractGuiWrapper.hpp"
#include "IGraphicsLibrary.hpp"
#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

// A unit prepared for display. A missing battle sprite falls back to "stub_unit_wide" (large
// units) or "stub_unit_normal", a missing projectile to "stub_projectile".
class ZRGUIGAMEWRAPPERS_EXPORT GuiUnit : public QObject, public AbstractGuiWrapper<GuiUnit, Core::LibraryUnit> {
    Q_OBJECT
public:
    // The name forms: plain, or as the target of an action.
    enum class Variation
    {
        Normal   = 0,
        AsTarget = 1,
    };

    GuiUnit(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, const Core::LibraryUnit* source);
    ~GuiUnit() override;

    QPixmap    getPortraitSmall() const;
    QPixmap    getPortraitLarge() const;
    ISpritePtr getBattleSprite() const;
    // False where the battle sprite is the stub (or missing).
    bool       hasOwnBattleSprite() const { return m_ownBattleSprite; }
    ISpritePtr getProjectileSprite() const;
    // One picture per id of the splash buttons.
    QIcon getSplashControl() const;

    // The name form for the count; -1 is the plural in every locale but "zh_CN".
    QString getName(int count = -1) const;
    // The count and the name form ("7 Pikemen"); the name alone for counts below 1.
    QString getNameWithCount(int count, Variation variation) const;
    QString getNameWithCountImpl(int count, Variation variation) const;

private:
    IAsyncPixmapPtr m_portraitSmall;
    IAsyncPixmapPtr m_portraitLarge;
    IAsyncSpritePtr m_battleSprite;
    IAsyncSpritePtr m_projectileSprite;
    IAsyncIconPtr   m_splashControl;
    bool            m_ownBattleSprite = false;
};

using GuiUnitConstPtr = const GuiUnit*;

}

Q_DECLARE_METATYPE(Zarovia::Gui::GuiUnitConstPtr)
