// The control panel's form, buttons, human-control rule, AI and replay stepping.

#include "BattleControlWidget.hpp"

#include "BattleControlPlan.hpp"
#include "FlatButton.hpp"
#include "GuiUnit.hpp"
#include "IAppSettings.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"
#include "SpellBookDialog.hpp"
#include "UiCommonModel.hpp"
#include "BattleControlWidgetUi.hpp"

#include "Logger.hpp"

#include "Battle/BattleHero.hpp"
#include "Battle/BattleStack.hpp"
#include "Battle/IAI.hpp"
#include "Battle/IBattleControl.hpp"
#include "Battle/IBattleView.hpp"
#include "Battle/IReplayHandle.hpp"

#include <QtCore/QMetaType>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <exception>

// Lets the enum travel in a QVariant, which is how altIndex and setAltIndex keep it on a button.
// The macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(Zarovia::Core::BattlePlanAttackParams::Alteration)

namespace Zarovia::Gui {

namespace {

using Alteration = Core::BattlePlanAttackParams::Alteration;

constexpr int s_stepIntervalMs = 200;
constexpr int s_stepDelayMs    = 2000;

void registerAlterationType()
{
    // The static local makes the registration run once, however many panels are built.
    static const int id = qRegisterMetaType<Alteration>("Zarovia::Core::BattlePlanAttackParams::Alteration");
    (void)id;
}

Alteration altIndex(const QAbstractButton* button)
{
    // A button that was never given the property returns an invalid QVariant, which cannot be
    // converted, so it counts as none.
    const QVariant value = button->property("altIndex");
    return value.canConvert<Alteration>() ? value.value<Alteration>() : Alteration::none;
}

void setAltIndex(QAbstractButton* button, Alteration alteration)
{
    button->setProperty("altIndex", QVariant::fromValue(alteration));
}

}

// The view, control, AI factory, plan and models provider are kept as plain pointers and not
// owned. The view has to outlive the panel, because the destructor still unregisters from it.
BattleControlWidget::BattleControlWidget(Core::IBattleView& view, Core::IBattleControl& control, Core::IAIFactory& aiFactory,
    BattleControlPlan* plan, const LibraryModelsProvider* modelsProvider, QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui)
    , m_appSettings(modelsProvider->appSettings())
    , m_view(&view)
    , m_control(&control)
    , m_aiFactory(&aiFactory)
    , m_plan(plan)
    , m_modelsProvider(modelsProvider)
{
    registerAlterationType();
    m_stepTimer.setInterval(s_stepIntervalMs);

    connect(m_plan, &BattleControlPlan::planUpdated, this, &BattleControlWidget::updateHint);
    // This signal also comes when Alt is pressed or released, so the check marks follow the
    // keyboard as well as the mouse.
    connect(m_plan, &BattleControlPlan::altUpdated, this, &BattleControlWidget::updateAltButtons);

    m_view->addNotify(this);

    m_ui->setupUi(this);
    m_ui->logMessages->setFrameStyle(2);
    m_ui->logMessages->setProperty("borderStyle", "commonDark");
    // Mouse presses reach the text view's viewport; an ignored press goes on to the view itself,
    // so only the viewport is watched.
    m_ui->logMessages->viewport()->installEventFilter(this);
    // Has to come after setupUi, since findChildren sees only widgets that already exist. With
    // NoFocus a click on a button or on the log does not take the keyboard focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);

    connect(m_ui->pushButtonWait, &QPushButton::clicked, this, [this] {
        if (m_humanControl)
            m_control->doWait();
    });
    connect(m_ui->pushButtonGuard, &QPushButton::clicked, this, [this] {
        if (m_humanControl)
            m_control->doGuard();
    });
    connect(m_ui->pushButtonSettings, &QPushButton::clicked, this, &BattleControlWidget::showSettings);
    connect(m_ui->pushButtonSpellBook, &QPushButton::clicked, this, &BattleControlWidget::onSpellBook);
    connect(&m_stepTimer, &QTimer::timeout, this, &BattleControlWidget::onStepTimer);
    // With the panel as context object, the pending shot is dropped if the panel is destroyed
    // within the first two seconds.
    QTimer::singleShot(s_stepDelayMs, this, [this] { m_stepTimer.start(s_stepIntervalMs); });

    const UiCommonModel::BattleControlIcons& icons   = m_modelsProvider->ui()->battleControls;
    const auto                               setIcon = [](FlatButton* button, const IAsyncIconPtr& icon) {
        if (icon)
            button->setIcon(icon->get());
    };
    for (FlatButton* b : {m_ui->pushButtonSurrender, m_ui->pushButtonSettings, m_ui->pushButtonWait, m_ui->pushButtonGuard,
             m_ui->pushButtonSpellBook, m_ui->pushButtonUnitCast, m_ui->pushButtonRangeAttack, m_ui->pushButtonMeleeAttack,
             m_ui->pushButtonSplashAttack})
        b->enableHoverTracking(true);
    setIcon(m_ui->pushButtonSurrender, icons.surrender);
    setIcon(m_ui->pushButtonSettings, icons.settings);
    setIcon(m_ui->pushButtonWait, icons.wait);
    setIcon(m_ui->pushButtonGuard, icons.guard);
    setIcon(m_ui->pushButtonSpellBook, icons.spellBook);
    setIcon(m_ui->pushButtonUnitCast, icons.unitCast);
    setIcon(m_ui->pushButtonRangeAttack, icons.rangeAttack);
    setIcon(m_ui->pushButtonMeleeAttack, icons.meleeAttack);
    for (FlatButton* b :
        {m_ui->pushButtonSplashAttack, m_ui->pushButtonUnitCast, m_ui->pushButtonMeleeAttack, m_ui->pushButtonRangeAttack}) {
        // Qt's own exclusivity is off here and in m_altButtons. The check marks are set by
        // updateAltButtons from the plan, so a change that came from the Alt key shows up too.
        b->setAutoExclusive(false);
        b->setAdditionalCheckedHighlight(true);
        b->hide();
    }

    // The groups serve as lists to loop over: action and mode buttons are switched with human
    // control, replay buttons with the replay mode. Surrender and settings belong to no group, so
    // those loops leave them alone.
    m_actionButtons = new QButtonGroup(this);
    m_actionButtons->setExclusive(false);
    for (FlatButton* b : {m_ui->pushButtonWait, m_ui->pushButtonGuard, m_ui->pushButtonSpellBook})
        m_actionButtons->addButton(b);
    m_replayButtons = new QButtonGroup(this);
    m_replayButtons->setExclusive(false);
    for (FlatButton* b :
        {m_ui->pushButtonReplayPlay, m_ui->pushButtonReplayStop, m_ui->pushButtonReplayNext, m_ui->pushButtonReplayPause})
        m_replayButtons->addButton(b);
    m_altButtons = new QButtonGroup(this);
    m_altButtons->setExclusive(false);
    for (FlatButton* b :
        {m_ui->pushButtonRangeAttack, m_ui->pushButtonMeleeAttack, m_ui->pushButtonSplashAttack, m_ui->pushButtonUnitCast})
        m_altButtons->addButton(b);

    const std::pair<FlatButton*, const char*> replayIcons[] = {{m_ui->pushButtonReplayPlay, ":/Battle/replayPlay.png"},
        {m_ui->pushButtonReplayPause, ":/Battle/replayPause.png"}, {m_ui->pushButtonReplayNext, ":/Battle/replayNext.png"},
        {m_ui->pushButtonReplayStop, ":/Battle/replayStop.png"}};
    for (const auto& [button, path] : replayIcons) {
        button->hide();
        button->setIcon(QIcon(QString::fromLatin1(path)));
    }

    connect(m_ui->pushButtonReplayPlay, &QPushButton::clicked, this, [this] {
        // Only the flag changes here; the next tick of the step timer sees it and runs the
        // command.
        m_replayPaused = false;
        m_ui->pushButtonReplayPlay->hide();
        m_ui->pushButtonReplayPause->show();
    });
    connect(m_ui->pushButtonReplayPause, &QPushButton::clicked, this, [this] {
        m_replayPaused = true;
        m_ui->pushButtonReplayPlay->show();
        m_ui->pushButtonReplayPause->hide();
    });
    connect(m_ui->pushButtonReplayNext, &QPushButton::clicked, this, &BattleControlWidget::replayStep);
    connect(m_ui->pushButtonReplayStop, &QPushButton::clicked, this, &BattleControlWidget::endReplayMode);
    // buttonClicked comes from a click or from click(), not from setChecked, so updateAltButtons
    // can move the check marks without getting back into onAltClicked.
    connect(m_altButtons, qOverload<QAbstractButton*>(&QButtonGroup::buttonClicked), this, &BattleControlWidget::onAltClicked);
    connect(m_ui->pushButtonSurrender, &QPushButton::clicked, this, &BattleControlWidget::surrenderBattle);
}

BattleControlWidget::~BattleControlWidget()
{
    // No notification may reach the destroyed panel.
    m_view->removeNotify(this);
    m_stepTimer.stop();
    m_ai.reset();
    delete m_ui;
}

void BattleControlWidget::setAI(bool attacker, bool defender)
{
    m_aiAttacker = attacker;
    m_aiDefender = defender;
    createAIIfNeeded();
}

void BattleControlWidget::setReplay(Core::IReplayHandle* replay)
{
    m_replay     = replay;
    m_replayMode = replay != nullptr;
    updateReplayVisibility();
}

// Goes through the button instead of calling the control, so a wait that onStateChanged has
// disabled stays refused: click() does nothing on a disabled button. triggerGuard works the same
// way.
void BattleControlWidget::triggerWait()
{
    if (m_humanControl)
        m_ui->pushButtonWait->click();
}

void BattleControlWidget::triggerGuard()
{
    if (m_humanControl)
        m_ui->pushButtonGuard->click();
}

// The splash button's check mark is the state being toggled. Leaving the splash mode clicks the
// ranged button, whose index is none, so the plan drops freeAttack again.
void BattleControlWidget::toggleSplashAttack()
{
    if (!m_humanControl)
        return;
    if (m_ui->pushButtonSplashAttack->isChecked())
        m_ui->pushButtonRangeAttack->click();
    else
        m_ui->pushButtonSplashAttack->click();
}

void BattleControlWidget::updateSideFlags()
{
    const bool finished = m_view->isFinished();
    // A finished battle is not asked for its side. Attacker is then only a filler, as both flags
    // below also require an unfinished battle.
    const auto side     = finished ? Core::BattleStack::Side::Attacker : m_view->getCurrentSide();
    m_attackerTurn      = !finished && side == Core::BattleStack::Side::Attacker;
    m_defenderTurn      = !finished && side == Core::BattleStack::Side::Defender;
}

void BattleControlWidget::onControlAvailableChanged(bool controlAvailable)
{
    updateSideFlags();
    const bool humanAttacker = !(m_aiAttacker || m_replayMode);
    const bool humanDefender = !(m_aiDefender || m_replayMode);
    m_controlAvailable       = controlAvailable;
    // For example, with the AI on the defender only, the attacker's turn gives a person control,
    // while on the defender's turn humanDefender is false and the step timer moves the AI instead.
    m_humanControl           = controlAvailable && ((m_attackerTurn && humanAttacker) || (m_defenderTurn && humanDefender));
    m_plan->m_controlEnabled = m_humanControl;
    // A coarse switch for all the buttons. With human control, onStateChanged then narrows it to
    // the actions on offer; without it, that method returns at once and everything stays disabled.
    for (QAbstractButton* button : m_actionButtons->buttons())
        button->setEnabled(m_humanControl);
    for (QAbstractButton* button : m_altButtons->buttons())
        button->setEnabled(m_humanControl);
    onStateChanged();
}

void BattleControlWidget::onStateChanged()
{
    if (!m_humanControl)
        return;
    // A chosen alternative does not survive a state change; each new state starts from none.
    m_plan->setAlt(static_cast<int>(Alteration::none));
    const Core::IBattleView::AvailableActions actions = m_view->getAvailableActions();
    m_plan->m_alternatives                            = actions.alternatives;
    m_ui->pushButtonWait->setEnabled(actions.wait);
    m_ui->pushButtonGuard->setEnabled(actions.guard);
    m_ui->pushButtonSpellBook->setEnabled(actions.heroCast);
    const std::pair<FlatButton*, bool> modes[] = {{m_ui->pushButtonUnitCast, actions.cast},
        {m_ui->pushButtonSplashAttack, actions.splashAttack}, {m_ui->pushButtonMeleeAttack, actions.meleeAttack},
        {m_ui->pushButtonRangeAttack, actions.rangeAttack}};
    for (const auto& [button, allowed] : modes) {
        button->setVisible(allowed);
        button->setEnabled(allowed);
    }
    for (QAbstractButton* button : m_altButtons->buttons())
        setAltIndex(button, Alteration::none);
    // The index none marks the attack made without a special choice. If a ranged attack is on
    // offer, that is the ranged button, and melee needs forceMelee. Otherwise the melee button
    // keeps none and is the one checked at the start.
    if (actions.rangeAttack)
        setAltIndex(m_ui->pushButtonMeleeAttack, Alteration::forceMelee);
    if (actions.splashAttack) {
        const Core::BattleStack* active = m_view->getActiveStack();
        const GuiUnit*           unit   = active && active->library ? m_modelsProvider->units()->find(active->library) : nullptr;
        // Without an active stack, its library record or a matching unit, the button keeps its
        // previous icon.
        if (unit)
            m_ui->pushButtonSplashAttack->setIcon(unit->getSplashControl());
        setAltIndex(m_ui->pushButtonSplashAttack, Alteration::freeAttack);
    }
    updateAltButtons();
}

void BattleControlWidget::updateAltButtons()
{
    const int  alt      = m_plan->m_alt;
    const bool unitCast = m_plan->m_planCastParams.isUnitCast;
    for (QAbstractButton* button : m_altButtons->buttons()) {
        // The cast button follows isUnitCast and is not compared by index: its index is none, so
        // it would light up together with the ranged button. A unit cast in turn unchecks the
        // others. With alt at forceMelee and no unit cast, only the melee button is checked.
        if (button == m_ui->pushButtonUnitCast)
            button->setChecked(unitCast);
        else
            button->setChecked(!unitCast && static_cast<int>(altIndex(button)) == alt);
    }
}

void BattleControlWidget::onAltClicked(QAbstractButton* button)
{
    // The click has already toggled the button, so unchecked here means that its mode was on
    // before.
    if (!button->isChecked()) {
        // A mode is left only by choosing another one.
        button->setChecked(true);
        return;
    }
    m_plan->setAlt(static_cast<int>(altIndex(button)));
    m_plan->m_planCastParams.isUnitCast = button == m_ui->pushButtonUnitCast;
    // Needed even though setAlt can trigger the same update. Going from unit cast to ranged keeps
    // the index at none, so setAlt emits nothing, and when it does emit, isUnitCast still has its
    // old value.
    updateAltButtons();
}

void BattleControlWidget::onSpellBook()
{
    const Core::BattleHero* hero = m_view->getHero(m_view->getCurrentSide());
    if (!hero)
        return;
    SpellBookDialog dialog(hero->castableSpells, m_modelsProvider, hero->mana, false, true, this);
    dialog.exec();
    // A null selection is not passed on, because setHeroSpell would take it as the end of a cast
    // already being planned.
    if (Core::LibrarySpellConstPtr spell = dialog.getSelectedSpell())
        m_plan->setHeroSpell(spell);
}

// One AI object serves both sides. It is made at first need and then kept; onStepTimer checks the
// side flags on each tick, so clearing them leaves it idle without destroying it.
void BattleControlWidget::createAIIfNeeded()
{
    if ((!m_aiAttacker && !m_aiDefender) || m_ai)
        return;
    m_ai = m_aiFactory->makeAI(Core::IAI::defaultParams(), *m_control);
}

void BattleControlWidget::onStepTimer()
{
    // A step animates in a local event loop; a tick that comes meanwhile waits for the next one.
    if (!m_controlAvailable || m_stepping)
        return;
    m_stepping = true;
    // A replay takes precedence: while it is on, the AI does not step, even if its side flags are
    // set. When a person's side acts, neither branch applies and the tick does nothing.
    if (m_replayMode) {
        if (!m_replayPaused)
            replayStep();
    } else if (m_ai && ((m_attackerTurn && m_aiAttacker) || (m_defenderTurn && m_aiDefender))) {
        m_ai->step();
    }
    m_stepping = false;
}

void BattleControlWidget::replayStep()
{
    if (!m_replay)
        return;
    // Stays false if executeCurrent throws, so a refused command and the end of the recording both
    // lead to endReplayMode.
    bool more = false;
    try {
        more = m_replay->executeCurrent();
    } catch (const std::exception& e) {
        // The battle refused a recorded command: the replay ends here, the battle stays as it is.
        Kestrum::Logger(Kestrum::LogLevel::Error) << "Replay stopped: " << e.what();
    }
    if (!more)
        endReplayMode();
}

void BattleControlWidget::endReplayMode()
{
    m_replayMode = false;
    updateReplayVisibility();
    onStateChanged();
}

void BattleControlWidget::updateReplayVisibility()
{
    for (QAbstractButton* button : m_actionButtons->buttons())
        button->setVisible(!m_replayMode);
    for (QAbstractButton* button : m_altButtons->buttons())
        button->setVisible(!m_replayMode);
    for (QAbstractButton* button : m_replayButtons->buttons())
        button->setVisible(m_replayMode);
    // Play and pause are both in m_replayButtons, so the loop above has shown or hidden them
    // together. These two lines leave just one visible during a replay and neither outside it.
    m_ui->pushButtonReplayPlay->setVisible(m_replayMode && m_replayPaused);
    m_ui->pushButtonReplayPause->setVisible(m_replayMode && !m_replayPaused);
}

void BattleControlWidget::onBattleFinished(Core::BattleResult)
{
    // A later control change does not bring the action and mode buttons back, since
    // updateSideFlags clears both sides once the view reports the battle finished.
    for (QButtonGroup* group : {m_replayButtons, m_actionButtons, m_altButtons})
        for (QAbstractButton* button : group->buttons())
            button->setEnabled(false);
}

bool BattleControlWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->logMessages->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a plain right press opens the log. A press with Shift or Ctrl held falls through to
        // the text view's normal handling.
        if (mouse->button() == Qt::RightButton && mouse->modifiers() == Qt::NoModifier) {
            showLogDialog();
            event->ignore();
            return true;
        }
    }
    // The context menu that the platform sends after that press would open over the closed log.
    if (watched == m_ui->logMessages->viewport() && event->type() == QEvent::ContextMenu) {
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        // A menu requested from the keyboard has a different reason and still gets through.
        if (menu->reason() == QContextMenuEvent::Mouse && menu->modifiers() == Qt::NoModifier)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

}
