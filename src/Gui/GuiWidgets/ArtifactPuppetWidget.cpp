/*
 * Shows a hero's worn and carried artifacts as buttons and lets the user move them by picking a
 * piece up with one click and placing it with the next. Each button asks for its artifact when it
 * is refreshed, through its own getter or from the hero's slot, so setSource must run first and
 * refresh after each change of the hero. Presses go from the buttons to clicked, which either
 * starts or ends holding a piece or sends a request to the hero control. The held piece is state
 * of this widget alone: the hero stays unchanged until a request is sent.
 */
#include "ArtifactPuppetWidget.hpp"

#include "AdventureControl.hpp"
#include "FlatButton.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiArtifact.hpp"
#include "HoverHelper.hpp"
#include "LibraryModelsProvider.hpp"
#include "PixmapFit.hpp"
#include "RecordListModels.hpp"
#include "UiCommonModel.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Rules/AdventureHero.hpp"
#include "Rules/IAdventureControl.hpp"

#include <QtCore/QList>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QRadialGradient>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <vector>

namespace Zarovia::Gui {

namespace {

using Slot = Core::ArtifactSlotType;

constexpr QSize s_iconSize(44, 44);
// The bag model's limits of 4 and 6 pieces follow from this number and must change with it.
constexpr int   s_bagButtons = 5;

Core::LibraryArtifactConstPtr wornIn(const Core::AdventureHero* hero, Slot slot)
{
    if (!hero)
        return nullptr;
    const auto it = hero->artifactsOn.find(slot);
    return it == hero->artifactsOn.end() ? nullptr : it->second;
}

// Compares record addresses, so two records with equal contents count as different artifacts. The
// hero must not be null.
bool wears(const Core::AdventureHero* hero, Core::LibraryArtifactConstPtr artifact)
{
    for (const auto& [slot, worn] : hero->artifactsOn)
        if (worn == artifact)
            return true;
    return false;
}

// Shrinks to the icon size with pixelated scaling; a smaller icon keeps its size and a null one
// stays null.
QPixmap iconPicture(const QPixmap& pixmap)
{
    return fitPixmap(pixmap, s_iconSize, true);
}

enum class Special
{
    None,
    Catapult,
    Spellbook,
};

// Positions must leave room for a button of 48 x 48 within the minimum size of PuppetBack, 288 x
// 344: with the offsets of 10 and 12 that allows x up to 230 and y up to 284.
struct DollSlot {
    // Invalid for the special places, which get their artifact from a getter instead of the hero's
    // slots.
    Slot    slot;
    int     x;
    int     y;
    bool    interactive;
    Special special;
};

// In creation order; the button's corner lies at (x + 10, y + 12).
constexpr DollSlot s_dollSlots[] = {
    {Slot::Sword, 0, 39, true, Special::None},
    {Slot::Ring, 49, 39, true, Special::None},
    {Slot::Helm, 124, 0, true, Special::None},
    {Slot::Neck, 124, 48, true, Special::None},
    {Slot::Torso, 124, 102, true, Special::None},
    {Slot::BmShoot, 180, 0, false, Special::None},
    {Slot::BmAmmo, 228, 0, false, Special::None},
    {Slot::BmTent, 228, 48, false, Special::None},
    {Slot::Invalid, 228, 96, false, Special::Catapult},
    {Slot::Misc, 0, 113, true, Special::None},
    {Slot::Misc1, 16, 164, true, Special::None},
    {Slot::Misc2, 33, 215, true, Special::None},
    {Slot::Misc3, 0, 266, true, Special::None},
    {Slot::Misc4, 49, 266, true, Special::None},
    {Slot::Shield, 180, 154, true, Special::None},
    {Slot::Ring1, 228, 154, true, Special::None},
    {Slot::Cape, 185, 215, true, Special::None},
    {Slot::Boots, 124, 266, true, Special::None},
    {Slot::Invalid, 228, 282, false, Special::Spellbook},
};

// The bag as a list of pieces, one entry per carried piece, and the window of five over it.
class BagListModel {
public:
    // The list keeps the pieces of the previous hero until refresh is called.
    void setHero(const Core::AdventureHero* hero) { m_hero = hero; }

    void refresh()
    {
        m_artifacts.clear();
        if (!m_hero)
            return;
        // A count of 3 gives three equal entries, so each carried piece takes a place of its own.
        // Null records are skipped, and a negative count is raised to 0, as it would otherwise
        // turn into a huge size.
        for (const auto& [artifact, count] : m_hero->artifactsBag)
            if (artifact)
                m_artifacts.insert(m_artifacts.end(), size_t(std::max(count, 0)), artifact);
        // The map is keyed by address, so the id ends the order.
        std::stable_sort(m_artifacts.begin(), m_artifacts.end(), [](const auto* a, const auto* b) {
            return std::tie(a->pres.orderCategory, a->pres.orderGroup, a->pres.order, a->value, a->id)
                < std::tie(b->pres.orderCategory, b->pres.orderGroup, b->pres.order, b->value, b->id);
        });
    }

    void scroll(int delta)
    {
        const int n = int(m_artifacts.size());
        m_offset += delta;
        // Up to five pieces fit into the window at once, so there is nothing to scroll and the
        // offset returns to 0. The wheel can get here even while the arrow buttons are disabled.
        if (n < 6) {
            m_offset = 0;
            return;
        }
        // The bag is a ring. With 7 pieces, one step back from offset 0 gives -1 and then 6, so
        // the window shows pieces 6, 0, 1, 2 and 3. The offset may also rest at 7, which item
        // treats like 0.
        while (m_offset < 0)
            m_offset += n;
        while (m_offset > n)
            m_offset -= n;
    }

    Core::LibraryArtifactConstPtr item(int k) const
    {
        const int n = int(m_artifacts.size());
        // From five pieces on every place is filled, and the remainder keeps the index in range
        // even if the bag has shrunk since the last scroll. With fewer pieces the offset is
        // ignored and the places past the end are empty.
        if (n > 4)
            return m_artifacts[size_t((k + m_offset) % n)];
        return k < n ? m_artifacts[size_t(k)] : nullptr;
    }

    int pieces() const { return int(m_artifacts.size()); }

private:
    const Core::AdventureHero*                 m_hero   = nullptr;
    int                                        m_offset = 0;
    std::vector<Core::LibraryArtifactConstPtr> m_artifacts;
};

}

struct ArtifactPuppetWidget::Impl {
    // Null while no hero is set; the buttons then have no worn or carried pieces to show. The
    // widget does not own it, and it must outlive its use here.
    const Core::AdventureHero*    hero           = nullptr;
    // Null makes the widget a plain display: pieces can't be picked up or moved, while the spell
    // book still opens.
    Core::IAdventureHeroControl*  control        = nullptr;
    const LibraryModelsProvider*  modelsProvider = nullptr;
    const ArtifactsModel*         artifactsModel = nullptr;
    BagListModel                  bagModel;
    FlatButton*                   scrollLeft  = nullptr;
    FlatButton*                   scrollRight = nullptr;
    QHBoxLayout*                  bagLayout   = nullptr;
    PuppetBack*                   puppetBack  = nullptr;
    QList<ArtifactButton*>        slotButtons;
    QList<ArtifactButton*>        bagButtons;
    // Null means that nothing is held; the two fields below have a meaning only while it is set.
    Core::LibraryArtifactConstPtr heldArtifact = nullptr;
    // The doll slot to move the piece from. It is Invalid for a piece from the bag, which is why
    // heldFromBag is kept as well.
    Slot                          heldFromSlot = Slot::Invalid;
    bool                          heldFromBag  = false;
    HoverHelper*                  hoverHelper  = nullptr;
};

ArtifactPuppetWidget::ArtifactPuppetWidget(const LibraryModelsProvider* provider, QWidget* parent)
    : QWidget(parent)
    , m_impl(std::make_unique<Impl>())
{
    Impl& d          = *m_impl;
    d.modelsProvider = provider;
    // Kept as plain pointers, so the provider and its models must outlive the widget.
    d.artifactsModel = provider->artifacts();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    d.puppetBack = new PuppetBack(this);
    layout->addWidget(d.puppetBack, 1);
    d.hoverHelper = new HoverHelper(provider, this);

    d.bagLayout = new QHBoxLayout;
    d.bagLayout->setSpacing(0);
    d.bagLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(d.bagLayout);
    d.scrollLeft = new FlatButton(this);
    d.scrollLeft->setFixedSize(22, 46);
    d.scrollLeft->setText(QStringLiteral("<"));
    d.scrollLeft->setIcon(provider->ui()->buttons.scrollLeft->get());
    d.bagLayout->addWidget(d.scrollLeft);
    for (int k = 0; k < s_bagButtons; ++k) {
        auto* button     = new ArtifactButton(this, Slot::Invalid, this);
        button->m_isBag  = true;
        // Looks up place k anew at each call, so scrolling needs just a refresh of the buttons and
        // no new getters.
        button->m_getter = [this, k]() -> const GuiArtifact* {
            Core::LibraryArtifactConstPtr record = m_impl->bagModel.item(k);
            return record ? m_impl->artifactsModel->find(record) : nullptr;
        };
        button->setProperty("popupOffset", QPoint(50 + 48 * k, 360));
        button->setProperty("popupOffsetAnchorHor", "center");
        button->setProperty("popupOffsetAnchorVert", "bottom");
        d.hoverHelper->addWidgets({button});
        d.bagButtons.append(button);
        d.bagLayout->addWidget(button);
    }
    d.scrollRight = new FlatButton(this);
    d.scrollRight->setFixedSize(22, 46);
    d.scrollRight->setText(QStringLiteral(">"));
    d.scrollRight->setIcon(provider->ui()->buttons.scrollRight->get());
    d.bagLayout->addWidget(d.scrollRight);

    for (const DollSlot& place : s_dollSlots) {
        auto* button          = new ArtifactButton(this, place.slot, d.puppetBack);
        button->m_interactive = place.interactive;
        button->move(place.x + 10, place.y + 12);
        // Finds the point on the button's edge for its popup offset. It starts at the lower left
        // corner, moves to the middle for x over 100 and to the right corner for x over 170; for y
        // over 200 it moves to the top edge. Helm at (124, 0) gives (124 + 10 + 24, 0 + 12 + 48) =
        // (158, 60), Boots at (124, 266) gives (158, 278).
        int e = 0;
        int f = 48;
        if (place.x > 100) {
            e = 24;
            button->setProperty("popupOffsetAnchorHor", "center");
        }
        if (place.x > 170) {
            e = 48;
            button->setProperty("popupOffsetAnchorHor", "right");
        }
        if (place.y > 200) {
            f = 0;
            button->setProperty("popupOffsetAnchorVert", "bottom");
        }
        button->setProperty("popupOffset", QPoint(place.x + 10 + e, place.y + 12 + f));
        if (place.special == Special::Catapult) {
            button->m_allowModal = true;
            button->m_getter     = [this] { return m_impl->artifactsModel->findCatapult(); };
        } else if (place.special == Special::Spellbook) {
            // The hero is read when the getter runs, so the same button serves every later hero
            // and follows a change of hasSpellBook at the next refresh.
            button->m_getter = [this]() -> const GuiArtifact* {
                return m_impl->hero && m_impl->hero->hasSpellBook ? m_impl->artifactsModel->findSpellbook() : nullptr;
            };
            button->m_onClick = [this] {
                if (m_impl->hero && m_impl->hero->hasSpellBook)
                    emit openSpellBook();
            };
        }
        d.slotButtons.append(button);
        d.hoverHelper->addWidgets({button});
    }
    for (ArtifactButton* button : d.slotButtons + d.bagButtons)
        button->m_artifactsModel = d.artifactsModel;

    connect(d.scrollLeft, &QPushButton::clicked, this, [this] { scrollBag(-1); });
    connect(d.scrollRight, &QPushButton::clicked, this, [this] { scrollBag(1); });
    d.scrollLeft->setEnabled(false);
    d.scrollRight->setEnabled(false);
}

ArtifactPuppetWidget::~ArtifactPuppetWidget()
{
    // The override cursor belongs to the whole application and would outlive the widget. Dropping
    // a held piece also refreshes the bag buttons, which may read the hero, so the hero must still
    // exist then.
    dropHeld();
}

void ArtifactPuppetWidget::setSource(const GuiAdventureHero* hero, Core::IAdventureHeroControl* control)
{
    Impl& d = *m_impl;
    d.hero  = hero ? hero->getSource() : nullptr;
    d.bagModel.setHero(d.hero);
    // Must follow setHero, and come before the piece counts and the button refreshes below, which
    // read the rebuilt list.
    d.bagModel.refresh();
    d.control = control;
    d.scrollLeft->setEnabled(d.bagModel.pieces() > s_bagButtons);
    d.scrollRight->setEnabled(d.bagModel.pieces() > s_bagButtons);
    for (ArtifactButton* button : d.slotButtons + d.bagButtons) {
        button->m_hero = d.hero;
        button->refresh();
    }
}

void ArtifactPuppetWidget::refresh()
{
    Impl& d = *m_impl;
    // The bag is read again but its scroll offset stays, so the view does not jump back to the
    // start after each move.
    d.bagModel.refresh();
    d.scrollLeft->setEnabled(d.bagModel.pieces() > s_bagButtons);
    d.scrollRight->setEnabled(d.bagModel.pieces() > s_bagButtons);
    for (ArtifactButton* button : d.slotButtons + d.bagButtons)
        button->refresh();
}

void ArtifactPuppetWidget::setHoverLabel(QLabel* label)
{
    m_impl->hoverHelper->setHoverLabel(label);
}

Core::LibraryArtifactConstPtr ArtifactPuppetWidget::heldArtifact() const
{
    return m_impl->heldArtifact;
}

void ArtifactPuppetWidget::scrollBag(int delta)
{
    m_impl->bagModel.scroll(delta);
    for (ArtifactButton* button : m_impl->bagButtons)
        button->refresh();
}

void ArtifactPuppetWidget::clicked(ArtifactButton* button, Qt::KeyboardModifiers modifiers)
{
    Impl& d = *m_impl;
    // Comes before the test for a control, so that the spell book also opens in a plain display.
    if (button->m_onClick && modifiers == Qt::NoModifier) {
        button->m_onClick();
        return;
    }
    if (!button->m_interactive || !d.control)
        return;

    const Slot slot = button->m_slot;
    if (Core::LibraryArtifactConstPtr held = d.heldArtifact) {
        // An Invalid slot here is a bag button, as the special places are not interactive and have
        // returned above; the bag takes a piece of any kind. Doll slots are compared by kind, not
        // by exact slot. A mismatch keeps the piece in hand.
        if (slot != Slot::Invalid && artifactSlotKind(slot) != held->slot)
            return;
        if (d.heldFromBag) {
            if (button->m_isBag) {
                // Back into the bag it came from: the hero never changed, so no request is sent.
                dropHeld();
                button->refresh();
            } else if (!button->m_blocked && d.control->putOnArtifact({slot, held, false})) {
                dropHeld();
            }
        } else if (button->m_isBag) {
            // The request must come before dropHeld, which resets heldFromSlot to Invalid.
            d.control->takeOffArtifact(d.heldFromSlot);
            dropHeld();
        } else if (slot == d.heldFromSlot) {
            if (!button->m_blocked) {
                dropHeld();
                // dropHeld refreshes just the bag buttons, so the doll slot has to restore the
                // picture that pickUp removed from it.
                button->refresh();
            }
        } else if (!button->m_blocked) {
            d.control->swapArtifacts({slot, d.heldFromSlot});
            dropHeld();
        }
        return;
    }

    const GuiArtifact* shown = button->m_getter ? button->m_getter() : d.artifactsModel->find(wornIn(d.hero, slot));
    if (!shown)
        return;
    Core::LibraryArtifactConstPtr record = shown->getSource();
    if (modifiers == Qt::AltModifier) {
        if (button->m_isBag) {
            std::vector<Slot> candidates;
            if (record->slot == Slot::Misc)
                candidates = {Slot::Misc, Slot::Misc1, Slot::Misc2, Slot::Misc3, Slot::Misc4};
            else if (record->slot == Slot::Ring)
                candidates = {Slot::Ring, Slot::Ring1};
            else
                candidates = {record->slot};
            // Takes the first free slot of the kind, or the first slot if all are in use. A ring
            // goes to Ring1 when only Ring is taken, and to Ring when both are.
            Slot chosen = candidates.front();
            for (Slot candidate : candidates) {
                if (!wornIn(d.hero, candidate)) {
                    chosen = candidate;
                    break;
                }
            }
            d.control->putOnArtifact({chosen, record, true});
        } else {
            d.control->takeOffArtifact(slot);
        }
        return;
    }
    if (modifiers == Qt::ControlModifier && !button->m_isBag) {
        // Both flags come from the button's last refresh. A piece that completes a set and has
        // parts itself is assembled first; with neither flag the click does nothing.
        if (button->m_canAssemble)
            d.control->assembleArtifact(slot);
        else if (button->m_canDisassemble)
            d.control->disassembleArtifact(slot);
        return;
    }
    if (!button->m_blocked)
        pickUp(button, record);
}

// Reached only with nothing held, because clicked returns earlier otherwise. That gives one
// override cursor for each restore in dropHeld.
void ArtifactPuppetWidget::pickUp(ArtifactButton* button, Core::LibraryArtifactConstPtr artifact)
{
    Impl& d        = *m_impl;
    d.heldArtifact = artifact;
    d.heldFromSlot = button->m_slot;
    d.heldFromBag  = button->m_isBag;
    // Blanks just the button, so the piece seems to move to the cursor while the hero still has
    // it.
    button->setPixmap(QPixmap());

    const GuiArtifact* wrapper = d.artifactsModel->find(artifact);
    const QPixmap      picture = wrapper ? iconPicture(wrapper->getIconStash()) : QPixmap();
    // Without a picture the cursor still shows that something is held.
    QApplication::setOverrideCursor(picture.isNull() ? QCursor(Qt::ClosedHandCursor) : QCursor(picture, 22, 22));
    for (ArtifactButton* slotButton : d.slotButtons) {
        // Marks the unblocked slots of the matching kind, including the one the piece came from.
        // An artifact whose own slot is Invalid marks nothing.
        slotButton->m_highlighted =
            !slotButton->m_blocked && artifact->slot != Slot::Invalid && artifactSlotKind(slotButton->m_slot) == artifact->slot;
        slotButton->update();
    }
}

void ArtifactPuppetWidget::dropHeld()
{
    Impl& d = *m_impl;
    // Without this return, a call with nothing held would remove an override cursor set by other
    // code.
    if (!d.heldArtifact)
        return;
    d.heldArtifact = nullptr;
    d.heldFromSlot = Slot::Invalid;
    QApplication::restoreOverrideCursor();
    for (ArtifactButton* button : d.slotButtons) {
        button->m_highlighted = false;
        button->update();
    }
    // Brings back the picture that pickUp blanked if the piece came from the bag. Doll slots are
    // only repainted; their pictures are up to the caller.
    for (ArtifactButton* button : d.bagButtons)
        button->refresh();
}

// ---- ArtifactButton ----

ArtifactPuppetWidget::ArtifactButton::ArtifactButton(ArtifactPuppetWidget* owner, Core::ArtifactSlotType slot, QWidget* parent)
    : DarkFrameLabel(parent)
    , m_owner(owner)
    , m_slot(slot)
{
    setFixedSize(48, 48);
}

ArtifactPuppetWidget::ArtifactButton::~ArtifactButton() = default;

void ArtifactPuppetWidget::ArtifactButton::refresh()
{
    // A getter takes precedence over the worn slot. The model is still null until the widget's
    // constructor has set it on all buttons.
    const GuiArtifact* shown =
        m_getter ? m_getter() : (m_artifactsModel ? m_artifactsModel->find(wornIn(m_hero, m_slot)) : nullptr);
    m_shown   = shown;
    m_blocked = false;
    if (shown) {
        const Core::LibraryArtifact* record = shown->getSource();
        // An artifact without an icon gets a tile with its name, so its place does not look empty.
        setPixmap(pictureOrName(iconPicture(shown->getIconStash()), shown->getName(), s_iconSize));
        m_canAssemble    = false;
        m_canDisassemble = false;
        QString text     = shown->getDescr();
        // Counts the worn parts of the set this piece belongs to. With two of three parts worn,
        // count is 2 and the last one is passed on by name to the text; with two or more missing,
        // null is passed. Assembly is offered only when none is missing. Pieces in the bag skip
        // this.
        if (!m_isBag && m_hero && record->partOf) {
            const Core::LibraryArtifact*               set = record->partOf;
            std::vector<Core::LibraryArtifactConstPtr> missing;
            int                                        count = 0;
            for (Core::LibraryArtifactConstPtr part : set->parts) {
                if (wears(m_hero, part))
                    ++count;
                else
                    missing.push_back(part);
            }
            m_canAssemble = missing.empty();
            if (const GuiArtifact* setWrapper = m_artifactsModel->find(set))
                text += "<br><br>" + setWrapper->localizedPartSetDescr(count, missing.size() == 1 ? missing.front() : nullptr);
        }
        if (!record->parts.empty()) {
            text += "<br><br>" + shown->localizedDisassemblySetDescr();
            m_canDisassemble = true;
        }
        setProperty("popupDescr", text);
        setProperty("hoverName", shown->getName(-1));
        setProperty("popupAllowModal", m_allowModal);
        return;
    }
    m_canAssemble    = false;
    m_canDisassemble = false;
    // The slot holds nothing itself but is used up by other equipment, so it shows a lock and
    // clicked refuses to place a piece there.
    if (m_hero && m_hero->estimated.artifactSlots.extraUsedSlots.contains(m_slot)) {
        m_blocked = true;
        setPixmap(iconPicture(m_artifactsModel->getLockIcon()));
        setProperty("hoverName", QObject::tr("Blocked"));
    } else {
        setPixmap(QPixmap());
        setProperty("hoverName", QObject::tr("Empty"));
    }
    // Removes the text of the piece shown before, which would otherwise stay on the empty slot.
    setProperty("popupDescr", QString());
}

void ArtifactPuppetWidget::ArtifactButton::mousePressEvent(QMouseEvent* event)
{
    DarkFrameLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_owner->clicked(this, event->modifiers());
}

void ArtifactPuppetWidget::ArtifactButton::wheelEvent(QWheelEvent* event)
{
    int delta = event->angleDelta().y();
    // A purely horizontal movement scrolls the bag as well.
    if (delta == 0)
        delta = event->angleDelta().x();
    if (delta == 0)
        return;
    // One notch of a common wheel is 120 units, and the division drops the remainder. A delta of
    // 240 scrolls by -2; a fine step of 40 gives 0 notches and is raised to one step, so that
    // touchpads work too.
    const int notches = delta / 120;
    if (notches != 0)
        m_owner->scrollBag(-notches);
    else
        m_owner->scrollBag(delta > 0 ? -1 : 1);
}

void ArtifactPuppetWidget::ArtifactButton::paintEvent(QPaintEvent* event)
{
    // One pixel smaller than the widget each way, so that the right and bottom lines of the frame
    // drawn below stay visible.
    const QRect area = rect().adjusted(0, 0, -1, -1);
    if (property("isHovered").toBool()) {
        // This painter ends with its block, before the base class paints, since a widget can have
        // only one active painter. The glow therefore lies beneath the picture, while the
        // highlight frame is drawn last and lies on top.
        QPainter        painter(this);
        QRadialGradient glow(QPointF(area.width() * 0.5, area.height() * 0.5), area.width() * 0.8);
        glow.setColorAt(0, QColor(255, 255, 255, 70));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.fillRect(area, glow);
    }
    DarkFrameLabel::paintEvent(event);
    if (m_highlighted) {
        QPainter painter(this);
        painter.setPen(QColor(255, 255, 255, 150));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area);
    }
}

// ---- PuppetBack ----

PuppetBack::PuppetBack(QWidget* parent)
    : QWidget(parent)
    , m_pixmap(QPixmap::fromImage(QImage(":/Application/puppet_back.png")))
{
    // Room for every doll button.
    setMinimumSize(288, 344);
}

PuppetBack::~PuppetBack() = default;

void PuppetBack::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        // Drawn at its own size; the doll buttons are children of this widget and so appear above
        // it.
        painter.drawPixmap(15, 12, m_pixmap);
    }
    QWidget::paintEvent(event);
}

}
