/*
 * Builds and runs the editor pages for one hero and the army that goes with it. Ui makes the
 * widgets, and the constructor ties their signals to handlers that write into the
 * Core::AdventureHero behind m_hero and then announce the change with emitChanges. The way back is
 * refresh, which copies the hero into the widgets while the signals of the boxes it sets are
 * blocked, so a redraw is not taken for an edit. setModels and setSource both have to run before
 * refresh has its lists and a hero to show.
 */
#include "HeroWithArmyConfigWidget.hpp"

#include "ComboModels.hpp"
#include "PageNavigation.hpp"
#include "SelectorDelegates.hpp"
#include "StackSelectors.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "FormatUtils.hpp"
#include "GuiAdventureArmy.hpp"
#include "GuiHero.hpp"
#include "HeroParameterWidget.hpp"
#include "LibraryMetaTypes.hpp"
#include "LibraryModelsProvider.hpp"
#include "PixmapFit.hpp"
#include "RecordListModels.hpp"
#include "ResizeableComboBox.hpp"

#include "IRandomGenerator.hpp"
#include "Logger.hpp"
#include "Profiler.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/AdventureHero.hpp"

#include <QtCore/QCoreApplication>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace Zarovia::Gui {

namespace {

// The helpers here and Ui have no tr of their own, so the translation context is named by hand. It
// must stay the same as in the QT_TRANSLATE_NOOP marks of setupUi, or those texts are looked up
// where they have no entry.
QString text(const char* source)
{
    return QCoreApplication::translate("HeroWithArmyConfigWidget", source);
}

// Hands the widget back with its own type, so that creating, naming and storing it fit in one
// expression.
template<class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// A label made without a source text starts empty. The experience and speciality labels are such;
// displayHeroSummary and displayHeroAppearence fill them later.
QLabel* label(QWidget* parent, const char* name, const char* source = "")
{
    return named(new QLabel(*source ? text(source) : QString(), parent), name);
}

QPushButton* button(QWidget* parent, const char* name, const char* source, bool checkable)
{
    auto* result = named(new QPushButton(text(source), parent), name);
    result->setCheckable(checkable);
    return result;
}

// The range also binds values set from code: QSpinBox moves one outside it to the nearer end,
// which matters when displayHeroPrimary copies the hero's values in.
QSpinBox* spinBox(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* result = named(new QSpinBox(parent), name);
    result->setRange(minimum, maximum);
    return result;
}

// A button whose text is wider than its maximum width allows gets the largest font, narrowed
// before it shrinks, that holds the text on one line inside the style's frame.
void fitTextToMaximumWidth(QPushButton* button)
{
    // Asks the style how much room for text a button has at its maximum width. The rectangle is
    // put together by hand because the button has not been laid out yet and its real size says
    // nothing.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text          = button->text();
    option.rect          = QRect(0, 0, button->maximumWidth(), button->sizeHint().height());
    // Two pixels come off each side of the style's content area, so an area 50 wide leaves 46 for
    // the text.
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).adjusted(2, 0, -2, 0);
    if (button->fontMetrics().horizontalAdvance(button->text()) <= contents.width())
        return;
    // The search starts at the pixel size of the current font. When it finds no font that holds
    // the text, the button keeps the one it has.
    if (const auto font =
            fontForWholeWords(button->font(), contents.size(), button->text(), QFontInfo(button->font()).pixelSize(), false))
        button->setFont(*font);
}

// Artifact class values of the treasure-class buttons after "Any" (the class bm has none), and the
// order categories of the category buttons after "Any".
const QList<int> g_classValues    = {0, 1, 2, 3, 4, 5, 7, 8};
// The filter handlers read both lists at the button's position minus one, since "Any" has no
// value. Adding or moving a filter button in setupUi therefore means changing the list here at the
// same place.
const QList<int> g_categoryValues = {1, 2, 3, 4, 5};

}

// Holds plain pointers to widgets that belong to their Qt parents, so Ui deletes none of them. The
// pointers can be used only after setupUi has run.
struct HeroWithArmyConfigWidget::Ui {
    // This list and pages run in the same order and are handed together to showPageOf, so the n-th
    // button must stand for the n-th page.
    QList<QAbstractButton*> pageButtons;
    QList<QWidget*>         pages;
    QList<QAbstractButton*> classButtons;
    QList<QAbstractButton*> categoryButtons;

    QPushButton*    pushButtonShowHeroDialog = nullptr;
    QFrame*         stackedWidgetFrame       = nullptr;
    QStackedWidget* stackedWidget            = nullptr;

    QCheckBox*               checkBoxUseDefaultArmy = nullptr;
    StackSelectorPackWidget* stackEditorPack        = nullptr;

    ResizeableComboBox* comboBoxHeroIdentity = nullptr;
    QSpinBox*           spinBoxLevel         = nullptr;
    QSpinBox*           spinBoxExp           = nullptr;
    QLabel*             labelExperienceMin   = nullptr;
    QLabel*             labelExperienceMax   = nullptr;
    QSpinBox*           spinBoxAttack        = nullptr;
    QSpinBox*           spinBoxDefense       = nullptr;
    QSpinBox*           spinBoxSp            = nullptr;
    QSpinBox*           spinBoxInt           = nullptr;
    QPushButton*        pushButtonResetHero  = nullptr;

    QLineEdit* lineEditCustomName  = nullptr;
    QLabel*    labelPortraitLarge  = nullptr;
    QLabel*    labelPortraitSmall  = nullptr;
    QLabel*    labelSpecialityIcon = nullptr;
    QLabel*    labelSpecialityText = nullptr;

    QTableView*  tableViewSecondarySkills    = nullptr;
    QCheckBox*   checkBoxHasSpellbook        = nullptr;
    QTableView*  tableViewWearing            = nullptr;
    QPushButton* pushButtonAddAllArtifacts   = nullptr;
    QPushButton* pushButtonClearArtifactsBag = nullptr;
    QTableView*  tableViewBag                = nullptr;

    QPushButton* pushButtonSelectAllSpells  = nullptr;
    QPushButton* pushButtonSelectNoneSpells = nullptr;
    QListView*   listViewSpells             = nullptr;

    HeroParameterWidget* currentStatsWidget = nullptr;

    QWidget* addPage(const char* name)
    {
        // The page starts without a parent; addWidget gives it to the stacked widget, which
        // therefore has to exist before the first call. Pages are listed in the order of the
        // calls.
        auto* page = named(new QWidget, name);
        stackedWidget->addWidget(page);
        pages.append(page);
        return page;
    }

    // Two rows of checkable buttons under a caption, "Any" first and on.
    QList<QAbstractButton*> filterButtons(QWidget* page, QGridLayout* grid, int row, QLabel* caption,
        std::initializer_list<std::pair<const char*, const char*>> buttons, int firstRowCount, QList<int> widths)
    {
        // The caption covers two grid rows, as the buttons do. That is why the class filters start
        // at row 0 and the category filters at row 2.
        grid->addWidget(caption, row, 0, 2, 1);
        QList<QAbstractButton*> result;
        int                     i = 0;
        for (const auto& [name, source] : buttons) {
            QPushButton* filter = button(page, name, source, true);
            // The last width serves all further buttons. With widths 60, 90 and 50, button 0 gets
            // 60, button 1 gets 90 and buttons 2 to 8 get 50.
            filter->setMaximumWidth(widths[std::min<int>(i, int(widths.size()) - 1)]);
            // Measures against the maximum width, so it has to come after the line that sets it.
            fitTextToMaximumWidth(filter);
            // Column 0 belongs to the caption, so buttons start at column 1. With four in the
            // first row, button 3 goes to column 4 of that row and button 6 to the second row at
            // column 1 + 6 - 4 = 3.
            grid->addWidget(filter, row + (i < firstRowCount ? 0 : 1), 1 + (i < firstRowCount ? i : i - firstRowCount));
            result.append(filter);
            ++i;
        }
        result[0]->setChecked(true);
        return result;
    }

    // Runs once, before the constructor connects anything, so the starting states set here call no
    // handler. The provider is only passed on to the stats widget.
    void setupUi(QWidget* widget, const LibraryModelsProvider* provider)
    {
        widget->setObjectName("HeroWithArmyConfigWidget");
        widget->resize(420, 403);
        auto* outer = new QHBoxLayout(widget);

        auto* column = new QVBoxLayout;
        // The texts reach translate through a variable, where Qt's text extraction cannot see
        // them; the marks make it collect them. The order of the entries must match the order of
        // the addPage calls below.
        for (const auto& [name, source] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"pushButtonSelectArmy", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Army")},
                 {"pushButtonSelectPrimary", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Primary\nparameters")},
                 {"pushButtonSelectAppearence", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Appearence")},
                 {"pushButtonSelectSecondary", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Secondary\nskills")},
                 {"pushButtonSelectArtifactsWearing", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Artifacts\non hero")},
                 {"pushButtonSelectArtifactsBag", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Artifacts\nin the bag")},
                 {"pushButtonSelectSpells", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Spells")},
                 {"pushButtonSelectOverview", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Stats\noverview")},
             }) {
            QPushButton* page = button(widget, name, source, true);
            page->setMinimumHeight(35);
            column->addWidget(page);
            pageButtons.append(page);
        }
        // Goes with the constructor's choice of pages[0], so that the pressed button and the
        // visible page agree at the start.
        pageButtons[0]->setChecked(true);
        pushButtonShowHeroDialog = button(widget, "pushButtonShowHeroDialog", "View in\nhero dialog", false);
        pushButtonShowHeroDialog->setMinimumHeight(35);
        column->addWidget(pushButtonShowHeroDialog);
        column->addStretch(1);
        outer->addLayout(column);

        stackedWidgetFrame = named(new QFrame(widget), "stackedWidgetFrame");
        stackedWidgetFrame->setFrameShape(QFrame::Box);
        stackedWidgetFrame->setFrameShadow(QFrame::Raised);
        stackedWidgetFrame->setLineWidth(3);
        stackedWidgetFrame->setMidLineWidth(1);
        stackedWidgetFrame->setProperty("borderStyle", text("commonDark"));
        auto* frameLayout = new QVBoxLayout(stackedWidgetFrame);
        stackedWidget     = named(new QStackedWidget(stackedWidgetFrame), "stackedWidget");
        frameLayout->addWidget(stackedWidget);
        outer->addWidget(stackedWidgetFrame, 1);

        {
            QWidget* page          = addPage("pageArmy");
            auto*    layout        = new QVBoxLayout(page);
            checkBoxUseDefaultArmy = named(new QCheckBox(text("Use default army"), page), "checkBoxUseDefaultArmy");
            // On from the start, so choosing or resetting a hero also replaces the army until the
            // user clears this box.
            checkBoxUseDefaultArmy->setChecked(true);
            stackEditorPack = named(new StackSelectorPackWidget(page), "stackEditorPack");
            stackEditorPack->setMinimumHeight(250);
            layout->addWidget(checkBoxUseDefaultArmy);
            layout->addWidget(stackEditorPack);
            layout->addStretch(1);
        }
        QWidget* primaryPage = nullptr;
        {
            QWidget* page = primaryPage = addPage("pagePrimary");
            auto*    layout             = new QVBoxLayout(page);
            auto*    grid               = new QGridLayout;
            comboBoxHeroIdentity        = named(new ResizeableComboBox(page), "comboBoxHeroIdentity");
            spinBoxLevel                = spinBox(page, "spinBoxLevel", 1, 75);
            // QSpinBox works in int, and this limit stays below the largest 32-bit value,
            // 2147483647. The hero's experience is handled in 64 bits, so displayHeroPrimary
            // clamps it to this limit.
            spinBoxExp                  = spinBox(page, "spinBoxExp", 0, 2000000000);
            grid->addWidget(label(page, "label_141", "Hero identity:"), 0, 0);
            grid->addWidget(comboBoxHeroIdentity, 0, 1);
            grid->addWidget(label(page, "label_143", "Level:"), 1, 0);
            grid->addWidget(spinBoxLevel, 1, 1);
            grid->addWidget(label(page, "label_145", "Experience:"), 2, 0);
            grid->addWidget(spinBoxExp, 2, 1);
            auto* range        = new QHBoxLayout;
            labelExperienceMin = label(page, "labelExperienceMin");
            labelExperienceMax = label(page, "labelExperienceMax");
            range->addWidget(labelExperienceMin);
            range->addWidget(label(page, "label_102", " - "));
            range->addWidget(labelExperienceMax);
            range->addStretch(1);
            grid->addWidget(label(page, "label_101", "Exp. range:"), 3, 0);
            grid->addLayout(range, 3, 1);
            layout->addLayout(grid);
            layout->addWidget(label(page, "label_142", "Primary stats:"));
            auto* stats    = new QGridLayout;
            spinBoxAttack  = spinBox(page, "spinBoxAttack", 0, 99);
            spinBoxDefense = spinBox(page, "spinBoxDefense", 0, 99);
            spinBoxSp      = spinBox(page, "spinBoxSp", 1, 99);
            spinBoxInt     = spinBox(page, "spinBoxInt", 1, 99);
            stats->addWidget(label(page, "label_5", "Attack"), 0, 0);
            stats->addWidget(label(page, "label_6", "Defense"), 0, 1);
            stats->addWidget(label(page, "label_7", "Spell power"), 0, 2);
            stats->addWidget(label(page, "label_8", "Intelligence"), 0, 3);
            stats->addWidget(spinBoxAttack, 1, 0);
            stats->addWidget(spinBoxDefense, 1, 1);
            stats->addWidget(spinBoxSp, 1, 2);
            stats->addWidget(spinBoxInt, 1, 3);
            layout->addLayout(stats);
            pushButtonResetHero = button(page, "pushButtonResetHero", "Reset hero stats and artifacts", false);
            layout->addWidget(pushButtonResetHero);
            layout->addStretch(1);
        }
        {
            QWidget* page      = addPage("pageAppearence");
            auto*    grid      = new QGridLayout(page);
            auto*    name      = new QVBoxLayout;
            lineEditCustomName = named(new QLineEdit(page), "lineEditCustomName");
            name->addWidget(named(new QCheckBox(text("Use default name"), page), "checkBoxUseDefaulName"));
            name->addWidget(lineEditCustomName);
            grid->addWidget(label(page, "label_3", "Display name:"), 0, 0);
            grid->addLayout(name, 0, 1);
            auto* portraits    = new QHBoxLayout;
            labelPortraitLarge = label(page, "labelPortraitLarge");
            labelPortraitLarge->setMinimumSize(58, 64);
            labelPortraitSmall = label(page, "labelPortraitSmall");
            labelPortraitSmall->setMinimumSize(48, 32);
            for (QLabel* portrait : {labelPortraitLarge, labelPortraitSmall}) {
                portrait->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                portraits->addWidget(portrait);
            }
            portraits->addStretch(1);
            grid->addWidget(label(page, "label_4", "Portraits:"), 1, 0);
            grid->addLayout(portraits, 1, 1);
            auto* speciality    = new QHBoxLayout;
            labelSpecialityIcon = label(page, "labelSpecialityIcon");
            labelSpecialityIcon->setMinimumSize(44, 44);
            labelSpecialityText = label(page, "labelSpecialityText");
            speciality->addWidget(labelSpecialityIcon);
            speciality->addWidget(labelSpecialityText, 1);
            grid->addWidget(label(page, "label_10", "Speciality:"), 2, 0);
            grid->addLayout(speciality, 2, 1);
            auto* bio = new QVBoxLayout;
            bio->addWidget(named(new QCheckBox(text("Default biography"), page), "checkBoxUseDefaultBio"));
            bio->addWidget(named(new QTextEdit(page), "textEditBiography"));
            grid->addWidget(label(page, "label_9", "Biography:"), 3, 0, Qt::AlignTop);
            grid->addLayout(bio, 3, 1);
        }
        {
            QWidget* page   = addPage("pageSecondary");
            auto*    layout = new QVBoxLayout(page);
            layout->addWidget(named(new QCheckBox(text("Use default skills"), page), "checkBoxUseDefaultSecondary"));
            tableViewSecondarySkills = named(new QTableView(page), "tableViewSecondarySkills");
            layout->addWidget(tableViewSecondarySkills);
        }
        {
            QWidget* page        = addPage("pageArtifactsWearing");
            auto*    layout      = new QVBoxLayout(page);
            checkBoxHasSpellbook = named(new QCheckBox(text("Hero has book of spells"), page), "checkBoxHasSpellbook");
            tableViewWearing     = named(new QTableView(page), "tableViewWearing");
            layout->addWidget(checkBoxHasSpellbook);
            layout->addWidget(tableViewWearing);
        }
        {
            QWidget* page               = addPage("pageArtifactsBag");
            auto*    layout             = new QVBoxLayout(page);
            auto*    actions            = new QHBoxLayout;
            pushButtonAddAllArtifacts   = button(page, "pushButtonAddAllArtifacts", "Add all artifacts", false);
            pushButtonClearArtifactsBag = button(page, "pushButtonClearArtifactsBag", "Clear artifacts bag", false);
            actions->addWidget(pushButtonAddAllArtifacts);
            actions->addWidget(pushButtonClearArtifactsBag);
            layout->addLayout(actions);
            auto* filters = new QGridLayout;
            filters->setSpacing(2);
            // Nine buttons, four in the first row and five in the second. Apart from "Any", their
            // order is that of g_classValues.
            classButtons    = filterButtons(page, filters, 0, label(page, "label_2", "Treasure\nClass"),
                   {{"pushButtonTSAny", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Any")},
                       {"pushButtonTSTreasure", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Treasure")},
                       {"pushButtonTSMinor", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Minor")},
                       {"pushButtonTSMajor", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Major")},
                       {"pushButtonTSRelic", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Relic")},
                       {"pushButtonTSUnique", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Unique")},
                       {"pushButtonTSComplex", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Complex")},
                       {"pushButtonTSScroll", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Scroll")},
                       {"pushButtonTSSpecial", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Special")}},
                   4, {60, 90, 50});
            // Six buttons in two rows of three, each at most 50 wide. Apart from "Any", their
            // order is that of g_categoryValues.
            categoryButtons = filterButtons(page, filters, 2, label(page, "label_2a", "Category"),
                {{"pushButtonOCAny", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Any")},
                    {"pushButtonOCStats", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Stats")},
                    {"pushButtonOCSkills", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Skills")},
                    {"pushButtonOCMagic", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Magic")},
                    {"pushButtonOCIncome", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Income")},
                    {"pushButtonOCMisc", QT_TRANSLATE_NOOP("HeroWithArmyConfigWidget", "Misc")}},
                3, {50});
            // Only the ninth class button, "Special", reaches column 5. Giving that column the
            // spare width keeps the ones before it close together.
            filters->setColumnStretch(5, 1);
            layout->addLayout(filters);
            tableViewBag = named(new QTableView(page), "tableViewBag");
            layout->addWidget(tableViewBag);
        }
        {
            QWidget* page              = addPage("pageSpells");
            auto*    layout            = new QVBoxLayout(page);
            auto*    actions           = new QHBoxLayout;
            pushButtonSelectAllSpells  = button(page, "pushButtonSelectAllSpells", "All spells", false);
            pushButtonSelectNoneSpells = button(page, "pushButtonSelectNoneSpells", "No spells", false);
            actions->addWidget(pushButtonSelectAllSpells);
            actions->addWidget(pushButtonSelectNoneSpells);
            layout->addWidget(named(new QCheckBox(text("Use default spells"), page), "checkBoxUseDefaultSpells"));
            layout->addLayout(actions);
            listViewSpells = named(new QListView(page), "listViewSpells");
            layout->addWidget(listViewSpells);
        }
        {
            QWidget* page      = addPage("pageOverview");
            auto*    layout    = new QVBoxLayout(page);
            currentStatsWidget = named(new HeroParameterWidget(provider, page), "currentStatsWidget");
            layout->addWidget(label(page, "label", "Current stats:"));
            layout->addWidget(currentStatsWidget, 1);
        }
        stackedWidget->setCurrentWidget(primaryPage);
    }
};

// The widget may stand without a hero for a while: the handlers connected here that edit the hero
// or set a filter first check m_hero or m_quickFilterModel, which setSource fills in.
HeroWithArmyConfigWidget::HeroWithArmyConfigWidget(
    const LibraryModelsProvider* modelsProvider, Core::IRandomGenerator* rng, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui>())
    , m_modelsProvider(modelsProvider)
    , m_rng(rng)
{
    Kestrum::ProfilerScope scope("HeroWithArmyConfigWidget()", true);
    {
        // The inner block ends this scope before the "remain" scope opens, so the two are measured
        // one after the other inside the outer scope.
        Kestrum::ProfilerScope setupScope("setupUi", true);
        m_ui->setupUi(this, modelsProvider);
    }
    Kestrum::ProfilerScope remainScope("remain", true);
    Ui&                    ui = *m_ui;
    // The four boxes share one handler, which reads all of them again instead of being told which
    // one changed.
    for (QSpinBox* stat : {ui.spinBoxAttack, ui.spinBoxDefense, ui.spinBoxSp, ui.spinBoxInt})
        connect(stat, qOverload<int>(&QSpinBox::valueChanged), this, [this] { primaryStatEdited(); });
    connect(ui.spinBoxLevel, qOverload<int>(&QSpinBox::valueChanged), this, [this] { levelEdited(); });
    connect(ui.spinBoxExp, qOverload<int>(&QSpinBox::valueChanged), this, [this] { expEdited(); });
    for (QAbstractButton* page : ui.pageButtons)
        connect(page, &QAbstractButton::clicked, this,
            [this, page] { showPageOf(page, m_ui->pageButtons, m_ui->pages, m_ui->stackedWidget); });
    // Replaces the primary page that setupUi left on top with the army page, whose button is the
    // checked one.
    ui.stackedWidget->setCurrentWidget(ui.pages[0]);
    connect(ui.pushButtonShowHeroDialog, &QPushButton::clicked, this, &HeroWithArmyConfigWidget::showHeroDialog);
    connect(ui.pushButtonAddAllArtifacts, &QPushButton::clicked, this, [this] { makeAllArtifacts(); });
    connect(ui.pushButtonClearArtifactsBag, &QPushButton::clicked, this, [this] { makeNoArtifacts(); });
    connect(ui.pushButtonSelectAllSpells, &QPushButton::clicked, this, [this] { makeAllSpells(); });
    connect(ui.pushButtonSelectNoneSpells, &QPushButton::clicked, this, [this] { makeNoSpells(); });
    // Listens to clicked, which setChecked does not emit, so displayHeroArtifacts can set the box
    // without coming here. The click() call in makeAllSpells does emit it and relies on this
    // handler to give the hero the book.
    connect(ui.checkBoxHasSpellbook, &QCheckBox::clicked, this, [this] {
        if (!m_hero)
            return;
        m_hero->getSource()->hasSpellBook = m_ui->checkBoxHasSpellbook->isChecked();
        m_hero->emitChanges();
    });
    connect(ui.pushButtonResetHero, &QPushButton::clicked, this, [this] { resetHero(); });
    connect(ui.comboBoxHeroIdentity, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { heroIndexChanged(); });

    // The group lets only one class button be checked at a time. The category buttons get a group
    // of their own, so one choice of each kind can stand together.
    auto* classGroup = new QButtonGroup(this);
    for (int i = 0; i < ui.classButtons.size(); ++i) {
        QAbstractButton* filter = ui.classButtons[i];
        classGroup->addButton(filter);
        filter->setContentsMargins(1, 2, 1, 2);
        // The position is captured by value, since the loop variable is gone by the time of a
        // click.
        connect(filter, &QAbstractButton::clicked, this, [this, i] {
            if (!m_quickFilterModel)
                return;
            // Button 0 is "Any" and lifts the filter. The others are shifted by one: button 6,
            // "Complex", gives g_classValues[5] = 5, and button 7, "Scroll", gives
            // g_classValues[6] = 7.
            if (i == 0)
                m_quickFilterModel->clearClassFilter();
            else
                m_quickFilterModel->setClassFilter(g_classValues[i - 1]);
        });
    }
    auto* categoryGroup = new QButtonGroup(this);
    for (int i = 0; i < ui.categoryButtons.size(); ++i) {
        QAbstractButton* filter = ui.categoryButtons[i];
        categoryGroup->addButton(filter);
        filter->setContentsMargins(1, 2, 1, 2);
        connect(filter, &QAbstractButton::clicked, this, [this, i] {
            if (!m_quickFilterModel)
                return;
            // The same shift as for the classes: button 3, "Magic", gives g_categoryValues[2] = 3.
            // The class filter is left as it is.
            if (i == 0)
                m_quickFilterModel->clearCategoryFilter();
            else
                m_quickFilterModel->setCategoryFilter(g_categoryValues[i - 1]);
        });
    }
}

// Takes the two services packed into one value, the provider first, and leaves all work to the
// main constructor.
HeroWithArmyConfigWidget::HeroWithArmyConfigWidget(
    std::tuple<const LibraryModelsProvider*, Core::IRandomGenerator*> services, QWidget* parent)
    : HeroWithArmyConfigWidget(std::get<0>(services), std::get<1>(services), parent)
{ }

// Defaulted here and not in the class, because deleting m_ui needs the full definition of Ui,
// which only this source file has.
HeroWithArmyConfigWidget::~HeroWithArmyConfigWidget() = default;

// Fills the lists that do not depend on the hero. It belongs before refresh, as
// displayHeroAppearence looks for the hero among the rows of the combo box.
void HeroWithArmyConfigWidget::setModels()
{
    m_ui->stackEditorPack->setModels(m_modelsProvider->units());
    // The same size that HeroesComboModel fits its pictures into, so the box does not scale them a
    // second time.
    m_ui->comboBoxHeroIdentity->setIconSize(QSize(48, 32));
    m_ui->comboBoxHeroIdentity->setModel(new HeroesComboModel(m_modelsProvider->heroes(), m_ui->comboBoxHeroIdentity));
}

// Points the widget at another army and its hero. Both are used without a check, so the army must
// exist and have a hero with a source. The tables get their models here, but the boxes and labels
// show the new hero only after refresh.
void HeroWithArmyConfigWidget::setSource(GuiAdventureArmy* army)
{
    Ui& ui = *m_ui;
    m_army = army;
    m_hero = army->getHero();
    ui.currentStatsWidget->setSource(m_hero->getSource());
    ui.stackEditorPack->setSource(army->getSquad());
    // The three calls come before the edit models are fetched below, because they see to it that
    // the hero has those models.
    m_hero->createArtifactsModelsIfNeeded(m_modelsProvider->artifacts());
    m_hero->createSpellsModelsIfNeeded(m_modelsProvider->spells());
    m_hero->createSkillsModelsIfNeeded(m_modelsProvider->skills());
    // One filter model serves every army shown; later calls only swap the bag model under it.
    // Until the first call it is null, which the filter buttons check.
    if (!m_quickFilterModel)
        m_quickFilterModel = new ArtifactQuickFilterModel(this);
    m_quickFilterModel->setSourceModel(m_hero->getBagEditModel());

    ui.tableViewBag->setModel(m_quickFilterModel);
    // Widths are set after the model, because a header has no columns to size before it knows the
    // model. The other tables below keep the same order.
    ui.tableViewBag->setColumnWidth(0, 240);
    ui.tableViewBag->setColumnWidth(1, 40);

    ui.tableViewWearing->setModel(m_hero->getWearingEditModel());
    // Only column 1 gets the artifact chooser; column 0 keeps the table's usual delegate.
    ui.tableViewWearing->setItemDelegateForColumn(1, new ArtifactSelectDelegate(m_modelsProvider->artifacts(), this));
    ui.tableViewWearing->setTextElideMode(Qt::ElideNone);
    ui.tableViewWearing->setColumnWidth(0, 100);
    ui.tableViewWearing->setColumnWidth(1, 200);
    // Both artifact tables get fixed rows 32 pixels high, so the rows do not follow the size of
    // their contents.
    for (QTableView* table : {ui.tableViewWearing, ui.tableViewBag}) {
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setDefaultSectionSize(32);
    }

    ui.listViewSpells->setModel(m_hero->getSpellbookEditModel());

    ui.tableViewSecondarySkills->setModel(m_hero->getSkillsEditModel());
    ui.tableViewSecondarySkills->setItemDelegate(new SkillSelectDelegate(m_modelsProvider->skills(), this));
    ui.tableViewSecondarySkills->setColumnWidth(0, 150);
    ui.tableViewSecondarySkills->setColumnWidth(1, 150);
}

// Copies the hero into all pages without changing the army. Nothing happens without a hero, or
// while the hero has no library record yet, so the widgets then keep what they showed before.
void HeroWithArmyConfigWidget::refresh()
{
    if (!m_hero || !m_hero->getSource()->library)
        return;
    displayHeroSummary();
    displayHeroAppearence();
    displayHeroArtifacts();
    displayHeroSkills();
    displayHeroSpells();
    displayHeroPrimary();
    m_ui->currentStatsWidget->refresh();
}

// Turns the hero into the one chosen in the combo box. The record comes from the current row's
// SourceRecordRole, so the box must already stand on the new row.
void HeroWithArmyConfigWidget::initHero()
{
    if (!m_hero)
        return;
    const auto* record = recordOf<Core::LibraryHero>(m_ui->comboBoxHeroIdentity->currentData(SourceRecordRole));
    m_hero->setHero(record);
    // The army follows the new hero only while the box is checked; otherwise the stacks set by the
    // user stay. This has to come after setHero, because the start stacks are read from the hero's
    // record.
    if (m_ui->checkBoxUseDefaultArmy->isChecked())
        useHeroDefaultArmy();
}

void HeroWithArmyConfigWidget::displayHeroSummary()
{
    const auto& estimated = m_hero->getSource()->estimated;
    m_ui->labelExperienceMin->setText(FormatUtils::formatLargeInt(estimated.experienceStartLevel));
    // The next level begins at experienceNextLevel, so the last value still inside this level is
    // one less. A level from 1000 to a next level at 2000 is shown as 1000 - 1999.
    m_ui->labelExperienceMax->setText(FormatUtils::formatLargeInt(estimated.experienceNextLevel - 1));
}

// Shows the name, pictures and speciality, and moves the combo box to the hero's row. Without a
// GuiHero the page is left as it was.
void HeroWithArmyConfigWidget::displayHeroAppearence()
{
    Ui&            ui   = *m_ui;
    const GuiHero* hero = m_hero->getGuiHero();
    if (!hero)
        return;
    const QString name = hero->getName(-1);
    ui.lineEditCustomName->setText(name);
    ui.labelPortraitLarge->setPixmap(pictureOrName(hero->getPortraitLarge(), name, PictureSize::portraitLarge));
    ui.labelPortraitSmall->setPixmap(pictureOrName(hero->getPortraitSmall(), name, PictureSize::heroSmall));
    ui.labelSpecialityIcon->setPixmap(pictureOrName(hero->getSpecIcon(), hero->getSpecName(), PictureSize::icon));
    ui.labelSpecialityText->setText(hero->getSpecName());
    QComboBox* combo = ui.comboBoxHeroIdentity;
    // Looks for the row whose GUI object is this very hero and stops at the first match. If no row
    // matches, the box keeps its current row.
    for (int row = 0; row < combo->count(); ++row) {
        if (combo->itemData(row, GuiObjectRole).value<GuiHeroConstPtr>() == hero) {
            // With signals on, the new index would reach heroIndexChanged and then initHero, which
            // sets the hero anew and may replace the army just because the display was refreshed.
            const bool blocked = combo->blockSignals(true);
            combo->setCurrentIndex(row);
            combo->blockSignals(blocked);
            break;
        }
    }
}

void HeroWithArmyConfigWidget::displayHeroArtifacts()
{
    m_hero->refreshArtifactsModels();
    // The box follows the hero, who may have got or lost the book elsewhere.
    const bool blocked = m_ui->checkBoxHasSpellbook->blockSignals(true);
    m_ui->checkBoxHasSpellbook->setChecked(m_hero->getSource()->hasSpellBook);
    // Puts back the earlier state instead of plain false, so a block set by a caller stays in
    // force.
    m_ui->checkBoxHasSpellbook->blockSignals(blocked);
}

void HeroWithArmyConfigWidget::displayHeroSkills()
{
    m_hero->refreshSkillsModels();
}

void HeroWithArmyConfigWidget::displayHeroSpells()
{
    m_hero->refreshSpellsModels();
}

// Copies primary values, level and experience into their six boxes, all of which have edit
// handlers connected.
void HeroWithArmyConfigWidget::displayHeroPrimary()
{
    Ui&                        ui    = *m_ui;
    const Core::AdventureHero& hero  = *m_hero->getSource();
    const QList<QSpinBox*>     boxes = {
            ui.spinBoxAttack, ui.spinBoxDefense, ui.spinBoxSp, ui.spinBoxInt, ui.spinBoxLevel, ui.spinBoxExp};
    // All six boxes are blocked before the first value is set. Otherwise setting attack would run
    // primaryStatEdited, which writes the old contents of the other three boxes into the hero, and
    // the next lines would read those back.
    QList<bool> blocked;
    for (QSpinBox* box : boxes)
        blocked.append(box->blockSignals(true));
    ui.spinBoxAttack->setValue(hero.primary.ad.attack);
    ui.spinBoxDefense->setValue(hero.primary.ad.defense);
    ui.spinBoxSp->setValue(hero.primary.magic.sp);
    ui.spinBoxInt->setValue(hero.primary.magic.intelligence);
    ui.spinBoxLevel->setValue(hero.level);
    // Clamped in 64 bits before the cast, so a large value cannot wrap to a negative int:
    // 3000000000 is shown as 2000000000. As signals are blocked, the hero keeps the full value.
    ui.spinBoxExp->setValue(int(std::clamp<int64_t>(hero.experience, 0, ui.spinBoxExp->maximum())));
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->blockSignals(blocked[i]);
}

// Writes all four boxes into the hero, whichever of them changed. This is right only while the
// boxes agree with the hero, which displayHeroPrimary sees to on each refresh.
void HeroWithArmyConfigWidget::primaryStatEdited()
{
    if (!m_hero)
        return;
    Core::HeroPrimaryParams&      primary = m_hero->getSource()->primary;
    const Core::HeroPrimaryParams before  = primary;
    primary.ad.attack                     = m_ui->spinBoxAttack->value();
    primary.ad.defense                    = m_ui->spinBoxDefense->value();
    primary.magic.sp                      = m_ui->spinBoxSp->value();
    primary.magic.intelligence            = m_ui->spinBoxInt->value();
    // Listeners are told only when a value really differs from the copy taken above.
    if (!(primary == before))
        m_hero->emitChanges();
}

// Takes the level from its box. An equal value returns early, so nothing is announced and the
// experience is not marked for recalculation.
void HeroWithArmyConfigWidget::levelEdited()
{
    if (!m_hero)
        return;
    Core::AdventureHero& hero = *m_hero->getSource();
    if (m_ui->spinBoxLevel->value() == hero.level)
        return;
    hero.level              = m_ui->spinBoxLevel->value();
    // Marks the level as the value to go by and the experience as the one to derive. It is set
    // before emitChanges, so listeners already see it.
    hero.recalcExpFromLevel = true;
    m_hero->emitChanges();
}

// The mirror of levelEdited: here the experience leads and the level is marked to be derived from
// it. An unchanged value stops before either is touched.
void HeroWithArmyConfigWidget::expEdited()
{
    if (!m_hero)
        return;
    Core::AdventureHero& hero = *m_hero->getSource();
    if (m_ui->spinBoxExp->value() == hero.experience)
        return;
    hero.experience         = m_ui->spinBoxExp->value();
    hero.recalcLevelFromExp = true;
    m_hero->emitChanges();
}

// Filling the combo box in setModels can already change its index. Before setSource there is no
// hero to set up, so that change is ignored.
void HeroWithArmyConfigWidget::heroIndexChanged()
{
    if (m_hero)
        initHero();
}

// Keeps the chosen hero but puts its values back to their defaults. The army is reset too if "Use
// default army" is checked, by the same rule as in initHero.
void HeroWithArmyConfigWidget::resetHero()
{
    if (!m_hero)
        return;
    m_hero->resetHeroToDefault();
    if (m_ui->checkBoxUseDefaultArmy->isChecked())
        useHeroDefaultArmy();
}

// Replaces the squad with the start stacks of the hero's record, drawing each size at random
// within its limits, so two calls may give different numbers. War machines among the stacks go to
// the hero as artifacts. Callers must have checked m_hero.
void HeroWithArmyConfigWidget::useHeroDefaultArmy()
{
    Core::AdventureHero&     hero   = *m_hero->getSource();
    const Core::LibraryHero* record = hero.library;
    // Leaves before clearAll, so a hero without a record keeps the present squad.
    if (!record)
        return;
    GuiAdventureSquad* squad = m_army->getSquad();
    squad->clearAll();
    // Counts the stacks placed, not the entries read. An entry that is skipped or becomes an
    // artifact leaves no gap: if the second of three is a war machine, the third goes to slot 1.
    size_t position = 0;
    for (const Core::LibraryHero::StartStack& start : record->startStacks) {
        const Core::LibraryUnit* unit = start.id;
        if (!unit)
            continue;
        // A size counts as given only if both ends are above zero. Otherwise the unit's own
        // countWithHeroBase is used, so limits of 0 and 5 are replaced as a whole.
        Core::MinMax size = start.stackSize;
        if (size.min <= 0 || size.max <= 0)
            size = unit->countWithHeroBase;
        // Units of a special faction never take a squad slot. One with a bmArtifact puts that
        // artifact into its slot on the hero, replacing what was there; one without is passed
        // over.
        if (unit->factionId && unit->factionId->alignment == Core::LibraryFaction::Alignment::Special) {
            if (unit->bmArtifact)
                hero.artifactsOn[unit->bmArtifact->slot] = unit->bmArtifact;
            continue;
        }
        // Goes on to the next entry instead of ending the loop, because a war machine further down
        // needs no squad slot and must still reach the hero.
        if (position >= squad->getCount()) {
            Kestrum::Logger(Kestrum::LogLevel::Warning)
                << "Hero '" << record->id << "': start stack of '" << unit->id << "' has no free squad slot";
            continue;
        }
        // Ranges wider than 255 are drawn in full, not cut to 8 bits.
        const int64_t  range = std::max<int64_t>(0, int64_t(size.max) - size.min);
        // The draw is added to the lower limit. Limits of 20 and 50 give a range of 30, and a draw
        // of 12 then makes a stack of 32. Limits of 100 and 600 give 500 and take the wider
        // generator. If the upper limit is below the lower, the range is 0.
        const uint64_t draw  = range <= 255 ? m_rng->genSmall(uint8_t(range)) : m_rng->gen(uint64_t(range));
        squad->getStack(position)->setParams(unit, int(size.min + int64_t(draw)));
        ++position;
    }
    // Announced once, after the whole squad is in place, so the stacks set one by one above are
    // reported together.
    m_army->emitChanges();
}

// Adds the artifacts the bag table shows at the moment, not the whole library: rows hidden by the
// class or category filter are not touched. Each one shown ends with a count of 1, even if the bag
// held more of it.
void HeroWithArmyConfigWidget::makeAllArtifacts()
{
    if (!m_hero)
        return;
    auto& bag = m_hero->getSource()->artifactsBag;
    for (int row = 0; row < m_quickFilterModel->rowCount(); ++row)
        if (const auto* artifact = recordOf<Core::LibraryArtifact>(m_quickFilterModel->index(row, 0).data(SourceRecordRole)))
            bag[artifact] = 1;
    // The bag was changed directly and not through its models, so they are refreshed before
    // listeners hear of the change.
    m_hero->refreshArtifactsModels();
    m_hero->emitChanges();
}

// The counterpart of makeAllArtifacts with the same limit: only artifacts that pass the present
// filters leave the bag. With "Relic" chosen, for example, the other classes stay in it.
void HeroWithArmyConfigWidget::makeNoArtifacts()
{
    if (!m_hero)
        return;
    auto& bag = m_hero->getSource()->artifactsBag;
    for (int row = 0; row < m_quickFilterModel->rowCount(); ++row)
        if (const auto* artifact = recordOf<Core::LibraryArtifact>(m_quickFilterModel->index(row, 0).data(SourceRecordRole)))
            bag.erase(artifact);
    m_hero->refreshArtifactsModels();
    m_hero->emitChanges();
}

// Puts every spell listed by the hero's spellbook model into the spellbook, after making sure that
// the hero has a book.
void HeroWithArmyConfigWidget::makeAllSpells()
{
    if (!m_hero)
        return;
    // Uses click and not setChecked, so that the box's handler runs and sets hasSpellBook. That
    // handler announces a change of its own, before the spells are added.
    if (!m_ui->checkBoxHasSpellbook->isChecked())
        m_ui->checkBoxHasSpellbook->click();
    QAbstractItemModel* spells    = m_hero->getSpellbookEditModel();
    auto&               spellbook = m_hero->getSource()->spellbook;
    // Rows that yield no spell record are skipped, so no null pointer gets into the spellbook.
    for (int row = 0; row < spells->rowCount(); ++row)
        if (const auto* spell = recordOf<Core::LibrarySpell>(spells->index(row, 0).data(SourceRecordRole)))
            spellbook.insert(spell);
    m_hero->emitChanges();
}

// Empties the spellbook but leaves hasSpellBook alone, so the hero keeps the book itself.
void HeroWithArmyConfigWidget::makeNoSpells()
{
    if (!m_hero)
        return;
    m_hero->getSource()->spellbook.clear();
    m_hero->emitChanges();
}

}
