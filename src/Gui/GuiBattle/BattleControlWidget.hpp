#pragma once

#include "ZRGuiBattleExport.hpp"

#include "Battle/BattlePosition.hpp"
#include "Battle/IBattleNotify.hpp"

#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <memory>

class QAbstractButton;
class QButtonGroup;

namespace Zarovia::Core {
class BonusRatio;
class IAI;
class IAIFactory;
class IBattleControl;
class IBattleView;
class IReplayHandle;
}

namespace Zarovia::Gui {

class BattleControlPlan;
class IAppSettings;
class LibraryModelsProvider;

// The panel under the battle field: surrender and settings, the battle log with the hint line,
// the replay buttons, the attack-mode buttons, wait, guard and the spell book. A person may act
// only while control is available and the acting side is played neither by the AI nor by a
// replay; the step timer (every 200 ms, first 2 s after construction) takes one AI step or one
// recorded command per tick. Unregisters from the battle view when destroyed.
class ZRGUIBATTLE_EXPORT BattleControlWidget : public QWidget, public Core::BattleNotifyEmpty {
    Q_OBJECT
public:
    BattleControlWidget(Core::IBattleView& view, Core::IBattleControl& control, Core::IAIFactory& aiFactory,
        BattleControlPlan* plan, const LibraryModelsProvider* modelsProvider, QWidget* parent);
    ~BattleControlWidget() override;

    void setAI(bool attacker, bool defender);
    // A replay switches the panel to its replay controls, paused.
    void setReplay(Core::IReplayHandle* replay);

    // Click wait or guard, or switch between the splash and the ranged mode; only while a person may act.
    void triggerWait();
    void triggerGuard();
    void toggleSplashAttack();

    bool isHumanControl() const { return m_humanControl; }
    bool isReplayMode() const { return m_replayMode; }
    bool isReplayPaused() const { return m_replayPaused; }
    bool isStepTimerActive() const { return m_stepTimer.isActive(); }

    // The hint's number formats: a single tagged value or "low-high (~ average)"; a ratio in whole
    // percent ("<1" below one); a cell as "(x,y)".
    static QString formatEstimate(int low, int high, int average, bool isLoss);
    static QString formatPercent(const Core::BonusRatio& ratio);
    static QString formatPosition(Core::BattlePosition cell);

    // Core::IBattleNotify
    void beforeMove(const Core::BattleStack* stack, const Core::BattlePositionPath& path) override;
    void beforeAttackMelee(const Core::BattleStack* stack, const AffectedPhysical& affected, bool isRetaliation) override;
    void beforeAttackRanged(const Core::BattleStack* stack, const AffectedPhysical& affected) override;
    void beforeWait(const Core::BattleStack* stack) override;
    void beforeGuard(const Core::BattleStack* stack, int32_t defenceBonus) override;
    void onStackUnderEffect(const Core::BattleStack* stack, Effect effect) override;
    void onCast(const Caster& caster, const AffectedMagic& affected, Core::LibrarySpellConstPtr spell) override;
    void onSummon(const Caster& caster, Core::LibrarySpellConstPtr spell, const Core::BattleStack* stack) override;
    void onStartRound(int32_t round) override;
    void onBattleFinished(Core::BattleResult result) override;
    void onStateChanged() override;
    void onControlAvailableChanged(bool controlAvailable) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void showSettings();
    void surrenderBattle();

protected:
    // Appends one formatted line, with the acting side's marker when asked and a side acts.
    void addLog(const QString& text, bool withPrefix);
    // The whole log in a modal popup.
    void showLogDialog();
    // The hint line from the plan.
    void updateHint();

private:
    struct Ui;

    void           updateSideFlags();
    void           updateAltButtons();
    void           updateReplayVisibility();
    void           createAIIfNeeded();
    void           onStepTimer();
    void           replayStep();
    void           endReplayMode();
    void           onAltClicked(QAbstractButton* button);
    void           onSpellBook();
    QString        stackName(const Core::BattleStack* stack, bool asTarget) const;
    QString        unitName(const Core::BattleStack* stack) const;
    QString        casterName(const Caster& caster) const;
    QString        spellName(Core::LibrarySpellConstPtr spell) const;
    static QString damageText(const Core::DamageEstimate& estimate);
    QString        deathsText(const Core::DamageEstimate& estimate) const;
    // A stack's line of a splash or a spell: with what remains (remainFormat), all killed, or damage only.
    QString lossText(const QString& name, const Core::DamageResult::Loss& loss, const QString& remainFormat) const;
    QString chanceTexts(const Core::BonusRatio& chance, const Core::BonusRatio& share) const;
    QString hintText() const;
    QString castHint() const;

    Ui*                          m_ui = nullptr;
    const IAppSettings*          m_appSettings;
    Core::IBattleView*           m_view;
    Core::IBattleControl*        m_control;
    Core::IAIFactory*            m_aiFactory;
    BattleControlPlan*           m_plan;
    const LibraryModelsProvider* m_modelsProvider;
    Core::IReplayHandle*         m_replay = nullptr;
    std::unique_ptr<Core::IAI>   m_ai;
    bool                         m_aiAttacker       = false;
    bool                         m_aiDefender       = false;
    bool                         m_attackerTurn     = false;
    bool                         m_defenderTurn     = false;
    bool                         m_controlAvailable = false;
    bool                         m_humanControl     = false;
    bool                         m_replayPaused     = true;
    bool                         m_replayMode       = false;
    bool                         m_stepping         = false;
    QTimer                       m_stepTimer;
    QButtonGroup*                m_actionButtons = nullptr;
    QButtonGroup*                m_replayButtons = nullptr;
    QButtonGroup*                m_altButtons    = nullptr;
};

}
