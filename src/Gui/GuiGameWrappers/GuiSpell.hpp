#pragma once

#include "AbstractGuiWrapper.hpp"
#include "IGraphicsLibrary.hpp"
#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QPixmap>

#include <memory>

namespace Zarovia::Sound {
class IMusicBox;
class ISoundResource;
}

namespace Zarovia::Gui {

class ZRGUIGAMEWRAPPERS_EXPORT GuiSpell : public QObject, public AbstractGuiWrapper<GuiSpell, Core::LibrarySpell> {
    Q_OBJECT
public:
    // Prepares the spell's sound effect once.
    GuiSpell(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, const Core::LibrarySpell* source);
    ~GuiSpell() override;

    QPixmap    getIconBonus() const;
    QPixmap    getIconInt() const;
    QPixmap    getIconTrans() const;
    QPixmap    getIconScroll() const;
    ISpritePtr getAnimation() const;
    ISpritePtr getBottomAnimation() const;
    ISpritePtr getProjectile() const;
    // Whether the sprites exist; nothing is loaded.
    bool hasBottomAnimation() const;
    bool hasProjectile() const;

    std::shared_ptr<const Sound::ISoundResource> getSound() const { return m_sound; }

    // The description of mastery level 0 (none) to 3 (expert) as rich text, with the damage
    // when above 0. Other levels are clamped into that range.
    QString getDescription(int level, int damage) const;
    // "{name} (level lvl.)" when compact, else the name, the level and the mana cost on three lines.
    QString spellBookInfo(int manaCost, bool compact) const;

private:
    IAsyncPixmapPtr                              m_iconBonus;
    IAsyncPixmapPtr                              m_iconInt;
    IAsyncPixmapPtr                              m_iconTrans;
    IAsyncPixmapPtr                              m_iconScroll;
    IAsyncSpritePtr                              m_animation;
    IAsyncSpritePtr                              m_bottomAnimation;
    IAsyncSpritePtr                              m_projectile;
    std::shared_ptr<const Sound::ISoundResource> m_sound;
};

using GuiSpellConstPtr = const GuiSpell*;

}

Q_DECLARE_METATYPE(Zarovia::Gui::GuiSpellConstPtr)
