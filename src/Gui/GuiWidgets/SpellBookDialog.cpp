/*
 * Shows a list of spells as an open book and lets the user pick one. The constructor places all
 * widgets at fixed pixel positions; afterwards the tab, the spell kind and the page number are the
 * state that decides what is visible. The tab, kind and page handlers change one or more of these
 * and then call fillCurrentPage, which filters the spells again and refills the cells. A click
 * travels from a label through its SpellCell, which checks permission and mana, to onSpellClick,
 * which stores the spell and accepts the dialog.
 */
#include "SpellBookDialog.hpp"

#include "DarkFrame.hpp"
#include "GuiSpell.hpp"
#include "HoverHelper.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"
#include "UiCommonModel.hpp"

#include "Records/LibrarySpell.hpp"
#include "Values/HeroPrimaryParams.hpp"

#include <QtCore/QList>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace Zarovia::Gui {

namespace {

constexpr int s_cellCount   = 24;
// Must stay the position of Any in s_tabSchools, since fillCurrentPage uses it to choose the
// layout without a school picture.
constexpr int s_allSpellTab = 4;

// Indexed by tab number, so the order has to agree with the tab names in the constructor and with
// the pictures SpellBg loads.
constexpr Core::MagicSchool s_tabSchools[] = {
    Core::MagicSchool::Air,
    Core::MagicSchool::Earth,
    Core::MagicSchool::Fire,
    Core::MagicSchool::Water,
    Core::MagicSchool::Any,
};

// Splits the spells into the two sets the book switches between, and decides which of the two cast
// permissions applies to a spell.
bool isGlobal(Core::LibrarySpellConstPtr spell)
{
    return spell->type == Core::LibrarySpell::Type::Adventure;
}

}

// The widgets pointed to here are children of the dialog and are deleted by Qt; this record only
// refers to them.
struct SpellBookDialog::Impl {
    const SpellsModel*                             spellsModel    = nullptr;
    HoverHelper*                                   hoverHelper    = nullptr;
    SpellBg*                                       bookBackground = nullptr;
    TransparentLabel*                              manaLabel      = nullptr;
    TransparentLabel*                              nextPage       = nullptr;
    TransparentLabel*                              prevPage       = nullptr;
    bool                                           showAdventure  = false;
    // Counts from 0 within the spells that pass the current filter, not within the whole list.
    int                                            page           = 0;
    QList<SpellCell*>                              cells;
    // The dialog's own copy. fillCurrentPage keeps pointers into it while it works, so it must not
    // be changed during a fill.
    std::vector<Core::AdventureHero::SpellDetails> spells;
    int                                            mana               = 0;
    Core::LibrarySpellConstPtr                     selectedSpell      = nullptr;
    bool                                           allowAdventureCast = false;
    bool                                           allowBattleCast    = false;
};

SpellBookDialog::SpellBookDialog(const std::vector<Core::AdventureHero::SpellDetails>& spells,
    const LibraryModelsProvider* provider, int mana, bool allowAdventureCast, bool allowBattleCast, QWidget* parent)
    : QDialog(parent)
    , m_impl(std::make_unique<Impl>())
{
    Impl& d              = *m_impl;
    d.spellsModel        = provider->spells();
    d.spells             = spells;
    d.mana               = mana;
    d.allowAdventureCast = allowAdventureCast;
    d.allowBattleCast    = allowBattleCast;
    // The book opens on the global spells if they may be cast, otherwise on the battle spells,
    // even when neither kind may be.
    d.showAdventure      = allowAdventureCast;
    d.hoverHelper        = new HoverHelper(provider, this);

    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(802, 598);

    // Sibling widgets created later lie on top of earlier ones. The background and the outer frame
    // therefore come before the controls; created after them, they would cover the controls and
    // take their clicks.
    d.bookBackground = new SpellBg(provider, this);
    d.bookBackground->setContentsMargins(0, 0, 0, 0);
    d.bookBackground->setFrameStyle(QFrame::Panel);
    d.bookBackground->setProperty("borderStyle", "common2");
    d.bookBackground->setLineWidth(0);
    d.bookBackground->setGeometry(5, 5, 792, 571);

    auto* outer = new QFrame(this);
    outer->setProperty("borderStyle", "common2");
    outer->setLineWidth(0);
    outer->setFrameStyle(QFrame::Panel);
    outer->setGeometry(0, 0, 802, 598);

    // Captures the constructor's locals by reference, so it must not outlive the constructor. The
    // actions handed to it do live on in the connections and capture only the dialog and, for
    // tabs, a number.
    auto addButton = [&](QSize size, QPoint pos, const QString& hoverName, auto action) {
        auto* button = new TransparentButton(this);
        button->setGeometry(QRect(pos, size));
        button->setProperty("hoverName", hoverName);
        d.hoverHelper->addWidgets({button});
        connect(button, &QPushButton::clicked, this, action);
        return button;
    };
    addButton({35, 45}, {632, 463}, tr("Close"), [this] { reject(); });

    d.manaLabel = new TransparentLabel(this);
    d.manaLabel->setGeometry(542, 463, 35, 45);
    d.manaLabel->setAlignment(Qt::AlignCenter);
    d.manaLabel->setProperty("hoverName", provider->ui()->primaryStats.value(Core::HeroPrimaryParamType::Mana).name);
    d.manaLabel->setText(QString("%1").arg(mana));
    d.hoverHelper->addWidgets({d.manaLabel});

    addButton({35, 45}, {312, 463}, tr("Battle spells"), [this] { showBattle(); });
    addButton({35, 45}, {446, 463}, tr("Global spells"), [this] { showAdventure(); });
    const QString tabNames[] = {tr("Air spells"), tr("Earth spells"), tr("Fire spells"), tr("Water spells"), tr("All spells")};
    // The tab number is captured by value because the loop variable is gone by the time of a
    // click.
    for (int i = 0; i < 5; ++i)
        addButton({85, 45}, {708, 84 + 60 * i}, tabNames[i], [this, i] { changeCurrentTab(i); });

    for (int j = 0; j < s_cellCount; ++j) {
        // Cells 0 to 11 fill the left page and 12 to 23 the right, three to a row. Cell 17 has
        // column 2 and row 1 on the right page, so it lies at x = 93 * 2 + 418 = 604 and y = 96 +
        // 62 = 158.
        const bool leftPage = j < 12;
        const int  column   = j % 3;
        const int  row      = (j % 12) / 3;
        auto*      cell     = new SpellCell(this);
        cell->move(93 * column + (leftPage ? 109 : 418), 96 * row + 62);
        TransparentLabel* caption = cell->caption();
        caption->setProperty("popupOffset", leftPage ? QPoint(418, 12 + 96 * row) : QPoint(376, 12 + 96 * row));
        caption->setProperty("popupOffsetAnchorHor", leftPage ? "left" : "right");
        d.hoverHelper->addAlias(caption, cell->icon());
        // The cell calls this only when its spell is allowed and affordable, so onSpellClick does
        // not check again.
        cell->setOnClick([this](Core::LibrarySpellConstPtr spell) { onSpellClick(spell); });
        d.cells.append(cell);
    }

    const UiCommonModel* ui = provider->ui();
    d.prevPage              = new TransparentLabel(this);
    d.prevPage->setGeometry(88, 40, 29, 32);
    d.prevPage->setPixmap(ui->spellBook.pageTurnLeft->get());
    d.prevPage->setProperty("hoverName", tr("Previous page"));
    d.prevPage->setOnClick([this] { prevPage(); });
    d.nextPage = new TransparentLabel(this);
    d.nextPage->setGeometry(684, 37, 29, 32);
    d.nextPage->setPixmap(ui->spellBook.pageTurnRight->get());
    d.nextPage->setProperty("hoverName", tr("Next page"));
    d.nextPage->setOnClick([this] { nextPage(); });
    d.hoverHelper->addWidgets({d.prevPage, d.nextPage});

    auto* hoverLine = new DarkFrameLabel(this);
    hoverLine->setProperty("borderStyle", "common2");
    hoverLine->setAlignment(Qt::AlignCenter);
    hoverLine->setContentsMargins(0, 0, 0, 0);
    hoverLine->setGeometry(0, 575, 802, 22);
    d.hoverHelper->setHoverLabel(hoverLine);

    // Comes last because it uses the cells and both page corners. SpellBg starts with tab 0, so
    // the book opens on the air spells.
    fillCurrentPage();
}

SpellBookDialog::~SpellBookDialog() = default;

Core::LibrarySpellConstPtr SpellBookDialog::getSelectedSpell() const
{
    return m_impl->selectedSpell;
}

void SpellBookDialog::changeCurrentTab(int tab)
{
    // The new tab may have fewer pages, and the old page number could lie past its end.
    m_impl->page = 0;
    m_impl->bookBackground->setCurrentTab(tab);
    m_impl->bookBackground->update();
    fillCurrentPage();
}

void SpellBookDialog::showBattle()
{
    m_impl->page          = 0;
    m_impl->showAdventure = false;
    fillCurrentPage();
}

void SpellBookDialog::showAdventure()
{
    m_impl->page          = 0;
    m_impl->showAdventure = true;
    fillCurrentPage();
}

void SpellBookDialog::nextPage()
{
    // There is no range check here: fillCurrentPage shows this corner only while a further page
    // exists, and the other one only after page 0.
    m_impl->page += 1;
    fillCurrentPage();
}

void SpellBookDialog::prevPage()
{
    m_impl->page -= 1;
    fillCurrentPage();
}

void SpellBookDialog::onSpellClick(Core::LibrarySpellConstPtr spell)
{
    // An emptied cell keeps its permission flags but has a null spell, so its click can still
    // arrive here and must not close the book.
    if (!spell)
        return;
    // Stored before accept, so that the choice is already there when the caller sees the dialog
    // finish.
    m_impl->selectedSpell = spell;
    accept();
}

void SpellBookDialog::fillCurrentPage()
{
    Impl&                   d         = *m_impl;
    const int               tab       = d.bookBackground->currentTab();
    // On a school tab the school's picture takes the place of the first two cells, which leaves 22
    // for spells.
    const int               firstCell = tab == s_allSpellTab ? 0 : 2;
    const int               perPage   = tab == s_allSpellTab ? 24 : 22;
    const Core::MagicSchool filter    = s_tabSchools[std::clamp(tab, 0, 4)];

    std::vector<const Core::AdventureHero::SpellDetails*> shown;
    for (const Core::AdventureHero::SpellDetails& entry : d.spells) {
        // The null test must stay first, because isGlobal dereferences the spell.
        if (!entry.spell || isGlobal(entry.spell) != d.showAdventure)
            continue;
        const Core::MagicSchool school = entry.spell->school;
        // A spell of school Any appears on every school tab as well as on the tab of all spells.
        if (filter == Core::MagicSchool::Any || school == Core::MagicSchool::Any || school == filter)
            shown.push_back(&entry);
    }

    d.bookBackground->update();
    // On a school tab the loop below starts at cell 2 and would leave old spells in these two; on
    // the tab of all spells it fills them again.
    d.cells[0]->clear();
    d.cells[1]->clear();
    const int count = int(shown.size());
    d.prevPage->setVisible(d.page > 0);
    // With 30 matching spells on the tab of all spells, page 0 gives 24 < 30 and shows the corner;
    // page 1 gives 48 and hides it, with entries 24 to 29 in cells 0 to 5.
    d.nextPage->setVisible((d.page + 1) * perPage < count);
    for (int i = 0; i < perPage; ++i) {
        const int  index = d.page * perPage + i;
        SpellCell* cell  = d.cells[firstCell + i];
        // Empties the rest of a partly filled page, which would otherwise keep spells from the
        // page shown before.
        if (index < 0 || index >= count) {
            cell->clear();
            continue;
        }
        const Core::AdventureHero::SpellDetails& entry   = *shown[size_t(index)];
        const bool                               allowed = isGlobal(entry.spell) ? d.allowAdventureCast : d.allowBattleCast;
        cell->fill(d.spellsModel, entry, allowed, entry.manaCost <= d.mana);
    }
}

// ---- TransparentLabel, TransparentButton ----

TransparentLabel::TransparentLabel(QWidget* parent)
    : QLabel(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setAttribute(Qt::WA_Hover);
}

TransparentLabel::~TransparentLabel() = default;

void TransparentLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    // Labels such as the mana count have no click function, and calling an empty std::function
    // throws.
    if (event->button() == Qt::LeftButton && m_onClick)
        m_onClick();
}

TransparentButton::TransparentButton(QWidget* parent)
    : QPushButton(parent)
{ }

TransparentButton::~TransparentButton() = default;

// Draws nothing, so the book picture shows through while the button still takes clicks.
void TransparentButton::paintEvent(QPaintEvent*) { }

// ---- SpellBg ----

SpellBg::SpellBg(const LibraryModelsProvider* provider, QWidget* parent)
    : QFrame(parent)
{
    const UiCommonModel::SpellBook& book = provider->ui()->spellBook;
    m_background                         = book.background->get();
    // Bounded by the list as well as the array; a picture that is not supplied stays a null
    // pixmap.
    for (int i = 0; i < 5 && i < book.tabs.size(); ++i)
        m_tabPictures[i] = book.tabs[i]->get();
    for (int i = 0; i < 4 && i < book.schools.size(); ++i)
        m_schoolPictures[i] = book.schools[i]->get();
}

SpellBg::~SpellBg() = default;

void SpellBg::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QFrame paints, since a widget may have only one
        // active painter at a time. The frame thus lands on top of the pictures.
        QPainter painter(this);
        painter.drawPixmap(QRect(0, 0, 792, 571), m_background, QRect(4, 4, 792, 571));
        painter.drawPixmap(708, 84, m_tabPictures[std::clamp(m_currentTab, 0, 4)]);
        // Tab 4 shows all spells and has no school picture.
        if (m_currentTab >= 0 && m_currentTab < 4)
            painter.drawPixmap(109, 32, m_schoolPictures[m_currentTab]);
    }
    QFrame::paintEvent(event);
}

// ---- SpellCell ----

SpellCell::SpellCell(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* iconRow = new QHBoxLayout;
    iconRow->setSpacing(0);
    iconRow->setContentsMargins(0, 0, 0, 0);
    m_icon = new TransparentLabel(this);
    m_icon->setFixedSize(78, 65);
    // The icon is centred by its margins: 9 + 78 + 9 gives the cell's width of 96.
    iconRow->addSpacing(9);
    iconRow->addWidget(m_icon);
    iconRow->addSpacing(9);
    layout->addLayout(iconRow);
    m_caption = new TransparentLabel(this);
    m_caption->setFixedWidth(96);
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont captionFont = m_caption->font();
    captionFont.setPointSize(captionFont.pointSize() - 1);
    m_caption->setFont(captionFont);
    layout->addWidget(m_caption);
    setFixedSize(96, 90);
}

SpellCell::~SpellCell() = default;

void SpellCell::setOnClick(std::function<void(Core::LibrarySpellConstPtr)> onClick)
{
    // The flags and the spell are read at the time of the click, so one call of setOnClick serves
    // the cell through all later refills.
    auto click = [this, onClick] {
        if (m_allowed && m_affordable)
            onClick(m_spell);
    };
    m_icon->setOnClick(click);
    m_caption->setOnClick(click);
}

void SpellCell::fill(const SpellsModel* spells, const Core::AdventureHero::SpellDetails& entry, bool allowed, bool affordable)
{
    m_spell      = entry.spell;
    m_guiSpell   = spells->find(entry.spell);
    m_allowed    = allowed;
    m_affordable = affordable;
    // Without a GUI record there is no text or picture to show, so the cell is left empty, with a
    // null spell.
    if (!m_guiSpell) {
        clear();
        return;
    }
    // The caption takes the three lines of name, level and cost; the one-line hover text the short form.
    QString text = m_guiSpell->spellBookInfo(entry.manaCost, false);
    if (!affordable)
        text = QString("<font color=\"#EBB923\">%1</font>").arg(text);
    m_caption->setText(text);
    m_icon->setPixmap(m_guiSpell->getIconTrans());
    m_caption->setProperty("hoverName", m_guiSpell->spellBookInfo(entry.manaCost, true));
    m_caption->setProperty("popupDescr", m_guiSpell->getDescription(entry.level, entry.extra));
    m_caption->setProperty("popupPixmap", m_guiSpell->getIconScroll());
    m_caption->setProperty("popupBottom", m_guiSpell->getName(-1));
    m_caption->setProperty("popupAllowModal", false);
}

void SpellCell::clear()
{
    m_icon->setPixmap(QPixmap());
    m_caption->setText(QString());
    m_caption->setProperty("hoverName", QString());
    m_caption->setProperty("popupDescr", QString());
    // The null spell marks the cell as empty; the permission flags keep their last values.
    m_spell    = nullptr;
    m_guiSpell = nullptr;
}

}
