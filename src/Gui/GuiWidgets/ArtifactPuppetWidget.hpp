#pragma once

#include "DarkFrame.hpp"
#include "ZRGuiWidgetsExport.hpp"

#include "Records/LibraryFwd.hpp"

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;

namespace Zarovia::Core {
class IAdventureHeroControl;
enum class ArtifactSlotType : int32_t;
struct AdventureHero;
}

namespace Zarovia::Gui {

class ArtifactsModel;
class GuiAdventureHero;
class GuiArtifact;
class LibraryModelsProvider;

// What a hero wears and carries: a doll with one button per worn slot and a row of five bag
// buttons that scrolls round the bag. A click picks an artifact up (the cursor becomes its
// picture) and the next click puts it down on a fitting slot or into the bag; Alt + click puts
// on or takes off, Control + click assembles or disassembles a combined artifact, the wheel
// scrolls the bag. Every change is a request to the hero control; the owner calls refresh after
// the hero has changed. Without a control the doll only shows the hero.
class ZRGUIWIDGETS_EXPORT ArtifactPuppetWidget : public QWidget {
    Q_OBJECT
public:
    class ArtifactButton;

    ArtifactPuppetWidget(const LibraryModelsProvider* provider, QWidget* parent);
    // Drops an artifact in hand, which restores the cursor.
    ~ArtifactPuppetWidget() override;

    // The hero and the control must outlive the binding.
    void setSource(const GuiAdventureHero* hero, Core::IAdventureHeroControl* control);
    // Keeps an artifact in hand.
    void refresh();
    void setHoverLabel(QLabel* label);

    // The artifact in hand; null when nothing is held.
    Core::LibraryArtifactConstPtr heldArtifact() const;

signals:
    void openSpellBook();

private:
    friend class ArtifactButton;

    void scrollBag(int delta);
    void clicked(ArtifactButton* button, Qt::KeyboardModifiers modifiers);
    void pickUp(ArtifactButton* button, Core::LibraryArtifactConstPtr artifact);
    void dropHeld();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// One place of the doll or of the bag row. Slot Invalid (17) stands for the bag and the two
// special places (the catapult and the spell book).
class ZRGUIWIDGETS_EXPORT ArtifactPuppetWidget::ArtifactButton : public DarkFrameLabel {
public:
    using Getter = std::function<const GuiArtifact*()>;

    ArtifactButton(ArtifactPuppetWidget* owner, Core::ArtifactSlotType slot, QWidget* parent);
    ~ArtifactButton() override;

    Core::ArtifactSlotType slot() const { return m_slot; }
    bool                   isBag() const { return m_isBag; }
    bool                   isInteractive() const { return m_interactive; }
    bool                   isHighlighted() const { return m_highlighted; }
    bool                   isBlocked() const { return m_blocked; }
    bool                   canAssemble() const { return m_canAssemble; }
    bool                   canDisassemble() const { return m_canDisassemble; }
    // The artifact the button shows after its last refresh; null for none.
    const GuiArtifact* shownArtifact() const { return m_shown; }

    // Redraws the picture, the texts and the flags from the hero.
    void refresh();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class ArtifactPuppetWidget;

    bool                       m_interactive    = true;
    bool                       m_isBag          = false;
    bool                       m_highlighted    = false;
    bool                       m_blocked        = false;
    bool                       m_allowModal     = false;
    bool                       m_canAssemble    = false;
    bool                       m_canDisassemble = false;
    const ArtifactsModel*      m_artifactsModel = nullptr;
    Getter                     m_getter;
    std::function<void()>      m_onClick;
    ArtifactPuppetWidget*      m_owner;
    Core::ArtifactSlotType     m_slot;
    const Core::AdventureHero* m_hero  = nullptr;
    const GuiArtifact*         m_shown = nullptr;
};

// The doll picture behind the slot buttons.
class ZRGUIWIDGETS_EXPORT PuppetBack : public QWidget {
public:
    explicit PuppetBack(QWidget* parent);
    ~PuppetBack() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
};

}
