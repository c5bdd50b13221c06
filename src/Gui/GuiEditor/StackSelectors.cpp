/*
 * Lets the user edit the unit and count of each stack in an army, and holds the page switch shared
 * by editors with several pages. MonsterSquadConfigWidget hands its army's squad to the pack,
 * which gives each of its slot editors one stack or null. An edit goes from the combo or spin box
 * into the bound GuiAdventureStack, and the stack's dataChanged brings the editor back in line
 * through refresh. Redrawing blocks the controls' signals so that showing a value never counts as
 * an edit. Models should be set before a source is bound.
 */
#include "StackSelectors.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "ComboModels.hpp"
#include "FilterModels.hpp"
#include "GuiAdventureArmy.hpp"
#include "GuiAdventureSquad.hpp"
#include "GuiAdventureStack.hpp"
#include "GuiUnit.hpp"
#include "LibraryMetaTypes.hpp"
#include "LibraryModelsProvider.hpp"
#include "PageNavigation.hpp"
#include "RecordListModels.hpp"
#include "ResizeableComboBox.hpp"

#include "Logger.hpp"
#include "Profiler.hpp"

#include "Rules/AdventureStack.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QVariant>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace Zarovia::Gui {

void showPageOf(QObject* clicked, const QList<QAbstractButton*>& buttons, const QList<QWidget*>& pages, QStackedWidget* stack)
{
    // The cast only serves the search. An object that is not in the list gives -1: the current
    // page then stays, but every button ends up unchecked.
    const int position = int(buttons.indexOf(static_cast<QAbstractButton*>(clicked)));
    for (QAbstractButton* button : buttons)
        button->setChecked(button == clicked);
    if (position >= 0 && position < pages.size())
        stack->setCurrentWidget(pages[position]);
}

StackSelectorWidget::StackSelectorWidget(QWidget* parent)
    : QWidget(parent)
    , m_unitCombo(new ResizeableComboBox(this))
    , m_filterModel(new UnitsFilterModel(this))
    , m_comboModel(new UnitsComboModel(m_filterModel, m_unitCombo))
    , m_countSpin(new QSpinBox(this))
{
    m_unitCombo->setIconSize(QSize(22, 22));
    // The spin box clamps to this range, so refresh would show a larger stack count as 65535
    // without writing that back.
    m_countSpin->setRange(0, 65535);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_unitCombo);
    layout->addWidget(m_countSpin);
    // Both signals also fire when code changes the value, not just the user, which is why
    // setSource and refresh block them while they fill the controls.
    connect(m_unitCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int row) { unitChanged(row); });
    connect(m_countSpin, qOverload<int>(&QSpinBox::valueChanged), this, [this](int count) { countChanged(count); });
}

StackSelectorWidget::~StackSelectorWidget() = default;

void StackSelectorWidget::setModels(UnitsModel* units)
{
    // Call this before binding a stack. Installing a model can move the combo to its first row,
    // and unitChanged would then write that row's unit into the bound stack.
    m_filterModel->setSourceModel(units);
    m_unitCombo->setModel(m_comboModel);
}

void StackSelectorWidget::setSource(GuiAdventureStack* stack)
{
    // Dropping the old connection first keeps the previous stack from redrawing this editor, and
    // keeps a repeated call with the same stack from connecting twice.
    disconnect(m_sourceConnection);
    m_source = stack;
    if (stack) {
        // refresh reads m_source, so the pointer is already replaced by the time the first redraw
        // runs.
        m_sourceConnection = connect(stack, &GuiAdventureStack::dataChanged, this, [this] { refresh(); });
        refresh();
        return;
    }
    // The previous blocking state is saved and put back, rather than simply cleared, so that a
    // caller who had already blocked the controls keeps them blocked.
    const bool comboBlocked = m_unitCombo->blockSignals(true);
    const bool spinBlocked  = m_countSpin->blockSignals(true);
    m_unitCombo->setCurrentIndex(0);
    m_countSpin->setValue(0);
    m_unitCombo->blockSignals(comboBlocked);
    m_countSpin->blockSignals(spinBlocked);
}

void StackSelectorWidget::unitChanged(int row)
{
    // The spin box is adjusted silently; otherwise countChanged would write the new count into the
    // stack before its new unit is set. Going from the empty row to a unit turns 0 into 1,
    // changing the unit of 20 creatures keeps 20, and returning to row 0 shows 0.
    const bool spinBlocked = m_countSpin->blockSignals(true);
    if (row == 0)
        m_countSpin->setValue(0);
    else if (m_countSpin->value() == 0)
        m_countSpin->setValue(1);
    m_countSpin->blockSignals(spinBlocked);
    // Row 0 carries no record, so choosing it passes null to setUnit.
    const auto* unit = recordOf<Core::LibraryUnit>(m_unitCombo->currentData(SourceRecordRole));
    if (m_source)
        m_source->setUnit(unit);
}

void StackSelectorWidget::countChanged(int count)
{
    // If the stack answers with dataChanged, refresh sets the same count with signals blocked, so
    // the edit does not loop back here.
    if (m_source)
        m_source->setCount(count);
}

void StackSelectorWidget::refresh()
{
    if (!m_source)
        return;
    const bool     comboBlocked = m_unitCombo->blockSignals(true);
    const bool     spinBlocked  = m_countSpin->blockSignals(true);
    const GuiUnit* unit         = m_source->getGuiUnit();
    int            current      = 0;
    for (int row = 0; row < m_unitCombo->count(); ++row) {
        const QVariant value = m_unitCombo->itemData(row, GuiObjectRole);
        // Rows are compared by wrapper pointer, not by record. The empty row has no value at this
        // role and converts to null, so a stack without a unit matches row 0. A unit that the
        // filter leaves out matches no row and also shows row 0.
        if (value.value<GuiUnitConstPtr>() == unit) {
            current = row;
            break;
        }
    }
    m_unitCombo->setCurrentIndex(current);
    m_countSpin->setValue(m_source->getSource()->count);
    m_unitCombo->blockSignals(comboBlocked);
    m_countSpin->blockSignals(spinBlocked);
}

StackSelectorPackWidget::StackSelectorPackWidget(QWidget* parent)
    : QWidget(parent)
{
    Kestrum::ProfilerScope scope("StackSelectorPackWidget", true);
    setObjectName("StackSelectorPackWidget");
    resize(341, 189);
    auto* form = new QFormLayout(this);
    form->setObjectName("formLayout");
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setVerticalSpacing(3);
    static const char* const labelNames[s_slots] = {
        "label_3", "label_4", "label_9", "label_10", "label_11", "label_12", "label_13"};
    // The texts are only marked for translation here and stay in the source language. The loop
    // below looks them up under the same context, so each new widget uses the translator installed
    // at that moment.
    static const char* const labelTexts[s_slots] = {
        QT_TRANSLATE_NOOP("StackSelectorPackWidget", "Slot 1:"),
        QT_TRANSLATE_NOOP("StackSelectorPackWidget", "Slot 2:"),
        QT_TRANSLATE_NOOP("StackSelectorPackWidget", "Slot 3:"),
        QT_TRANSLATE_NOOP("StackSelectorPackWidget", "Slot 4:"),
        QT_TRANSLATE_NOOP("StackSelectorPackWidget", "Slot 5:"),
        QT_TRANSLATE_NOOP("StackSelectorPackWidget", "Slot 6:"),
        QT_TRANSLATE_NOOP("StackSelectorPackWidget", "Slot 7:"),
    };
    for (int slot = 0; slot < s_slots; ++slot) {
        auto* label = new QLabel(QCoreApplication::translate("StackSelectorPackWidget", labelTexts[slot]), this);
        label->setObjectName(labelNames[slot]);
        auto* editor = new StackSelectorWidget(this);
        editor->setObjectName(QString("stackEditor%1").arg(slot + 1));
        editor->setMinimumHeight(20);
        form->addRow(label, editor);
        // Labels and editors are appended together, so the same index in both lists means the same
        // slot; setSource relies on this.
        m_labels.append(label);
        m_editors.append(editor);
    }
}

StackSelectorPackWidget::~StackSelectorPackWidget() = default;

void StackSelectorPackWidget::setModels(UnitsModel* units)
{
    for (StackSelectorWidget* editor : m_editors)
        editor->setModels(units);
}

void StackSelectorPackWidget::setSource(GuiAdventureSquad* squad)
{
    m_squad        = squad;
    // A null squad counts as zero stacks, which unbinds and hides all slots.
    const size_t n = squad ? squad->getCount() : 0;
    if (n > size_t(s_slots))
        Kestrum::Logger(Kestrum::LogLevel::Warning)
            << "The squad has " << n << " stacks; only the first " << s_slots << " have an editor";
    for (int slot = 0; slot < s_slots; ++slot) {
        const bool shown = size_t(slot) < n;
        // Slots beyond the squad are given null, not merely hidden, so they let go of the stack
        // they showed before. With 3 stacks, slots 0 to 2 are bound and 3 to 6 are cleared;
        // getStack is never asked for an index past the count.
        m_editors[slot]->setSource(shown ? squad->getStack(size_t(slot)) : nullptr);
        m_editors[slot]->setVisible(shown);
        m_labels[slot]->setVisible(shown);
    }
}

// The pointers do not own their widgets, which belong to the Qt parent tree; destroying Ui frees
// only the struct.
struct MonsterSquadConfigWidget::Ui {
    QPushButton*             pushButtonSelectArmy = nullptr;
    QFrame*                  stackedWidgetFrame   = nullptr;
    QStackedWidget*          stackedWidget        = nullptr;
    QWidget*                 pageArmy             = nullptr;
    StackSelectorPackWidget* stackEditorPack      = nullptr;

    void setupUi(QWidget* widget)
    {
        auto text = [](const char* source) { return QCoreApplication::translate("MonsterSquadConfigWidget", source); };
        widget->setObjectName("MonsterSquadConfigWidget");
        widget->resize(504, 423);
        widget->setWindowTitle(QString());
        auto* outer = new QHBoxLayout(widget);

        auto* buttons        = new QVBoxLayout;
        pushButtonSelectArmy = new QPushButton(text("Army"), widget);
        pushButtonSelectArmy->setObjectName("pushButtonSelectArmy");
        pushButtonSelectArmy->setCheckable(true);
        pushButtonSelectArmy->setChecked(true);
        pushButtonSelectArmy->setMinimumHeight(35);
        buttons->addWidget(pushButtonSelectArmy);
        buttons->addStretch(1);
        outer->addLayout(buttons);

        stackedWidgetFrame = new QFrame(widget);
        stackedWidgetFrame->setObjectName("stackedWidgetFrame");
        stackedWidgetFrame->setFrameShape(QFrame::Box);
        stackedWidgetFrame->setFrameShadow(QFrame::Raised);
        stackedWidgetFrame->setLineWidth(1);
        stackedWidgetFrame->setMidLineWidth(1);
        stackedWidgetFrame->setProperty("borderStyle", text("commonDark"));
        auto* frameLayout = new QVBoxLayout(stackedWidgetFrame);
        stackedWidget     = new QStackedWidget(stackedWidgetFrame);
        stackedWidget->setObjectName("stackedWidget");
        frameLayout->addWidget(stackedWidget);
        outer->addWidget(stackedWidgetFrame, 1);

        // The page starts without a parent; addWidget below hands it to the stacked widget, which
        // then owns it.
        pageArmy = new QWidget;
        pageArmy->setObjectName("pageArmy");
        auto* page = new QVBoxLayout(pageArmy);
        auto* top  = new QHBoxLayout;
        top->setObjectName("pageLayout_2_1");
        page->addLayout(top);
        stackEditorPack = new StackSelectorPackWidget(pageArmy);
        stackEditorPack->setObjectName("stackEditorPack");
        stackEditorPack->setMinimumHeight(250);
        page->addWidget(stackEditorPack);
        page->addStretch(1);
        stackedWidget->addWidget(pageArmy);
        stackedWidget->setCurrentWidget(pageArmy);
    }
};

MonsterSquadConfigWidget::MonsterSquadConfigWidget(const LibraryModelsProvider* modelsProvider, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui>())
    , m_modelsProvider(modelsProvider)
{
    m_ui->setupUi(this);
    // The button is checkable, so a click on it while it is checked would uncheck it. showPageOf
    // checks it again, and the only page always has its button pressed.
    connect(m_ui->pushButtonSelectArmy, &QPushButton::clicked, this,
        [this] { showPageOf(m_ui->pushButtonSelectArmy, {m_ui->pushButtonSelectArmy}, {m_ui->pageArmy}, m_ui->stackedWidget); });
}

MonsterSquadConfigWidget::~MonsterSquadConfigWidget() = default;

void MonsterSquadConfigWidget::setModels()
{
    // The provider is asked for the units only here, not in the constructor.
    m_ui->stackEditorPack->setModels(m_modelsProvider->units());
}

void MonsterSquadConfigWidget::setSource(GuiAdventureArmy* army)
{
    // The army is dereferenced at once, so it must not be null; an army without a squad shows no
    // slots.
    m_ui->stackEditorPack->setSource(army->getSquad());
}

}
