// The control panel's battle log, its full-log dialog and the hint line.

#include "BattleControlPlan.hpp"
#include "BattleControlWidget.hpp"
#include "BattleControlWidgetUi.hpp"
#include "DialogUtils.hpp"
#include "FlatButton.hpp"
#include "FormatUtils.hpp"
#include "GuiArtifact.hpp"
#include "GuiHero.hpp"
#include "GuiSpell.hpp"
#include "GuiUnit.hpp"
#include "IAppSettings.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"

#include "Battle/BattleHero.hpp"
#include "Battle/BattleStack.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"

#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace Zarovia::Gui {

namespace {

using SpellType = Core::LibrarySpell::Type;

// Wraps a value in a pair of tags, so tagged("d", "12") gives "<d>12</d>". Both strings go into a
// single arg() call, which fills them in together, so a percent sign and digit inside the value
// are not taken for another placeholder. The value is inserted as it is, without escaping.
QString tagged(const char* tag, const QString& value)
{
    return QStringLiteral("<%1>%2</%1>").arg(QString::fromLatin1(tag), value);
}

// Takes the numeric losses, which callers that turn a sign first widen to int64_t themselves.
QString tagged(const char* tag, int64_t value)
{
    return tagged(tag, QString::number(value));
}

// Tests for a factor of exactly 1, which chanceTexts and castHint leave unmentioned because it
// changes nothing for the player.
bool isOne(const Core::BonusRatio& ratio)
{
    return ratio == Core::BonusRatio(1, 1);
}

// The percentage inside the hint's rich text, where a bare "<1" would read as a tag and vanish.
QString percentMarkup(const Core::BonusRatio& ratio)
{
    return BattleControlWidget::formatPercent(ratio).toHtmlEscaped();
}

}

// Shows a single tagged number when low and high agree, and then ignores average. Otherwise it
// gives the range and the tagged average: 10, 20 and 15 as damage become "<i>10</i>-<i>20</i> (~
// <d>15</d>)". The tag is "k" for losses and "d" for damage.
QString BattleControlWidget::formatEstimate(int low, int high, int average, bool isLoss)
{
    const QString letter = isLoss ? QStringLiteral("k") : QStringLiteral("d");
    if (low == high)
        return QStringLiteral("<%1>%2</%1>").arg(letter, QString::number(low));
    return QStringLiteral("<i>%2</i>-<i>%3</i> (~ <%1>%4</%1>)")
        .arg(letter, QString::number(low), QString::number(high), QString::number(average));
}

// Multiplies the numerator by 100 before cutting to a whole number, because cutting the ratio
// itself would turn every fraction below 1 into 0. So 1/3 gives "33", while 1/200 comes to half a
// percent and gives "<1". Zero also gives "<1". The result has no percent sign and holds a bare
// "<", so rich text has to take it through percentMarkup.
QString BattleControlWidget::formatPercent(const Core::BonusRatio& ratio)
{
    const int64_t percent = Core::truncated(Core::BonusRatio(ratio.num() * 100, ratio.denom()));
    return percent >= 1 ? QString::number(percent) : QStringLiteral("<1");
}

QString BattleControlWidget::formatPosition(Core::BattlePosition cell)
{
    return QStringLiteral("(%1,%2)").arg(cell.x).arg(cell.y);
}

// Returns the name together with the stack's current count. A null stack or one without a library
// record gives an empty string, and a unit that the models don't know falls back to its library
// id, so a log line still names something.
QString BattleControlWidget::stackName(const Core::BattleStack* stack, bool asTarget) const
{
    if (!stack)
        return {};
    const GuiUnit* unit = stack->library ? m_modelsProvider->units()->find(stack->library) : nullptr;
    if (!unit)
        return stack->library ? QString::fromStdString(stack->library->id) : QString();
    return unit->getNameWithCount(stack->count, asTarget ? GuiUnit::Variation::AsTarget : GuiUnit::Variation::Normal);
}

// Returns the name without the stack's count, for lists of targets where the numbers beside the
// name are the losses. It has the same fallbacks as stackName.
QString BattleControlWidget::unitName(const Core::BattleStack* stack) const
{
    if (!stack || !stack->library)
        return {};
    const GuiUnit* unit = m_modelsProvider->units()->find(stack->library);
    return unit ? unit->getName(-1) : QString::fromStdString(stack->library->id);
}

// Falls back to the library id when the models have no entry, and to an empty string for a null
// spell, which lets onCast call it without a check of its own.
QString BattleControlWidget::spellName(Core::LibrarySpellConstPtr spell) const
{
    if (!spell)
        return {};
    const GuiSpell* guiSpell = m_modelsProvider->spells()->find(spell);
    return guiSpell ? guiSpell->getName(-1) : QString::fromStdString(spell->id);
}

// Takes the first source that is set, in the order hero, stack, artifact. A hero or artifact that
// the models don't know gives an empty string, not an id, and onCast then leaves out the "name: "
// prefix.
QString BattleControlWidget::casterName(const Caster& caster) const
{
    if (caster.hero) {
        const GuiHero* hero = caster.hero->library ? m_modelsProvider->heroes()->find(caster.hero->library) : nullptr;
        return hero ? hero->getName(-1) : QString();
    }
    if (caster.stack)
        return unitName(caster.stack);
    if (caster.artifact) {
        const GuiArtifact* artifact = m_modelsProvider->artifacts()->find(caster.artifact);
        return artifact ? artifact->getName(-1) : QString();
    }
    return {};
}

// Picks one of three wordings by what the loss contains. Deaths with survivors use remainFormat,
// deaths without survivors say that all were killed, and no deaths leaves only the damage. The
// caller's remainFormat must hold %1 to %4 for name, damage, deaths and remaining count: damage 45
// with 3 deaths and 7 left fills them with the name, 45, 3 and 7.
QString BattleControlWidget::lossText(
    const QString& name, const Core::DamageResult::Loss& loss, const QString& remainFormat) const
{
    if (loss.remainCount != 0 && loss.deaths != 0)
        return remainFormat.arg(name, tagged("d", loss.damageTotal), tagged("k", loss.deaths), tagged("i", loss.remainCount));
    if (loss.deaths != 0)
        return tr("%1 - dmg. %2, killing all %3").arg(name, tagged("d", loss.damageTotal), tagged("k", loss.deaths));
    return tr("%1 - dmg. %2").arg(name, tagged("d", loss.damageTotal));
}

void BattleControlWidget::addLog(const QString& text, bool withPrefix)
{
    // The text is formatted before the side prefix goes in front, so the prefix itself does not
    // pass through formatBattleLog.
    QString line = FormatUtils::formatBattleLog(text, true);
    // With neither turn flag set there is no side to name, so the line goes out without a prefix
    // even if the caller asked for one.
    if (withPrefix && (m_attackerTurn || m_defenderTurn))
        line = FormatUtils::battleSidePrefix(m_attackerTurn) + line;
    m_ui->logMessages->append(line);
}

// Writes a line only if the settings exist and have move logging on. The path must also be
// non-empty, since its last cell is read as the destination.
void BattleControlWidget::beforeMove(const Core::BattleStack* stack, const Core::BattlePositionPath& path)
{
    if (!m_appSettings || !m_appSettings->battle().logMoves || path.empty())
        return;
    // The start cell is read from the stack's own position, so this has to run before the stack is
    // moved. The count given to tr() selects the singular or plural form of the verb.
    addLog(tr("%1 %2 from %3 to %4")
               .arg(stackName(stack, false), tr("moving", "", stack->count), formatPosition(stack->pos.getMainPos()),
                   formatPosition(path.back())),
        true);
}

// Builds one line from attacker, verb, target, damage with its breakdown, deaths and splash
// damage. Melee attacks, retaliations and, through beforeAttackRanged, shots all use it, so a
// change of wording here shows in all three.
void BattleControlWidget::beforeAttackMelee(const Core::BattleStack* stack, const AffectedPhysical& affected, bool isRetaliation)
{
    const Core::DamageResult& damage  = affected.mainTarget.damage;
    const int                 count   = stack->count;
    // The base roll belongs to the whole stack, so it is divided by the count to show the share of
    // one creature. Ten creatures with a base roll of 35 and a damage percent of 120 read "N * 3.5
    // * 120%". An empty stack gives 0.0 instead of a division by zero.
    const double              perUnit = count > 0 ? double(damage.damageBaseRoll) / count : 0.0;
    const QString             dealing =
        tr("%1 %2 total damage (N * %3 * %4)")
            .arg(tr("dealing", "", count), tagged("d", damage.loss.damageTotal), tagged("i", QString::number(perUnit, 'f', 1)),
                tagged("i", QString::number(damage.damagePercent) + QStringLiteral("%")));
    QString deaths;
    // While some of the target survive, deaths are mentioned only if there were any, so a hit that
    // kills nobody leaves this part empty. With nothing remaining, the wording changes to killing
    // all.
    if (damage.loss.remainCount > 0) {
        if (damage.loss.deaths >= 1)
            deaths = tr(", deaths %1 (remain %2)").arg(tagged("k", damage.loss.deaths), tagged("i", damage.loss.remainCount));
    } else {
        deaths = tr(", killing all %1 creatures").arg(tagged("k", damage.loss.deaths));
    }
    const QString verb = isRetaliation ? tr("retaliate on", "", count) : tr("attack", "", count);

    QString line;
    // Without a main target there is nobody to attach damage and deaths to, so both are dropped
    // and the line has just the attacker and the verb. Splash targets can still follow.
    if (affected.mainTarget.stack)
        line =
            tr("%1 %2 %3, %4 %5").arg(stackName(stack, false), verb, stackName(affected.mainTarget.stack, true), dealing, deaths);
    else
        line = tr("%1 %2").arg(stackName(stack, false), verb);

    // Splash targets are listed through lossText, so each one separately gets the wording for
    // survivors, for total loss or for damage alone.
    if (!affected.extra.empty()) {
        line += tr(", splash has done damage to: ");
        QStringList parts;
        for (const AffectedPhysical::Target& target : affected.extra)
            parts.append(lossText(unitName(target.stack), target.damage.loss, tr("%1 - dmg. %2, deaths %3 (remain %4) ")));
        line += parts.join(QStringLiteral(", "));
    }
    addLog(line, true);
}

// A shot is logged in the same words as a melee attack, with the retaliation verb ruled out by the
// fixed false.
void BattleControlWidget::beforeAttackRanged(const Core::BattleStack* stack, const AffectedPhysical& affected)
{
    beforeAttackMelee(stack, affected, false);
}

void BattleControlWidget::beforeWait(const Core::BattleStack* stack)
{
    // The count is handed to tr() only to choose the verb's singular or plural form. The number
    // that the player sees comes from stackName.
    addLog(tr("%1 %2 for better move").arg(stackName(stack, false), tr("is waiting", "", stack->count)), true);
}

void BattleControlWidget::beforeGuard(const Core::BattleStack* stack, int32_t defenceBonus)
{
    addLog(tr("%1 %2 defending position and get +%3 defense")
               .arg(stackName(stack, false), tr("is taking", "", stack->count), QString::number(defenceBonus)),
        true);
}

void BattleControlWidget::onStackUnderEffect(const Core::BattleStack* stack, Effect effect)
{
    // Stands before addLog, which reads the turn flags when it decides on the side prefix.
    updateSideFlags();
    QString format;
    // There is no default case, so an effect not listed here leaves the format empty. A new effect
    // needs its own text in this switch.
    switch (effect) {
        case Effect::GoodMorale: format = tr("%1 - high morale allows one more attack!"); break;
        case Effect::BadMorale: format = tr("%1 - low morale forces to skip turn."); break;
        case Effect::GoodLuck: format = tr("%1 - high luck, extra damage!"); break;
        case Effect::BadLuck: format = tr("%1 - low luck, damage penalty."); break;
        case Effect::Resist: format = tr("%1 - resist chance deflects casted spell."); break;
        case Effect::Regenerate: format = tr("%1 - regenerates to full health."); break;
    }
    // An empty format is not passed to arg(), because Qt prints a warning when a string has no
    // placeholder to fill.
    addLog(format.isEmpty() ? QString() : format.arg(stackName(stack, false)), true);
}

// Logs the caster and the spell, then adds a result list for offensive and rising spells only.
// Spells of other types end after the spell's name.
void BattleControlWidget::onCast(const Caster& caster, const AffectedMagic& affected, Core::LibrarySpellConstPtr spell)
{
    QString       line    = tr("casting %1").arg(tagged("i", spellName(spell)));
    const QString caster_ = casterName(caster);
    if (!caster_.isEmpty())
        line = caster_ + QStringLiteral(": ") + line;
    // A null spell counts as Special, which has no result list, so the code below doesn't need to
    // check the pointer again.
    const SpellType type = spell ? spell->type : SpellType::Special;
    if (type == SpellType::Offensive) {
        line += tr(", as a result:");
        QStringList parts;
        for (const AffectedMagic::Target& target : affected.targets)
            parts.append(lossText(unitName(target.stack), target.loss, tr("%1 - dmg. %2, deaths %3 (remain %4)")));
        line += parts.join(QStringLiteral(", "));
    } else if (type == SpellType::Rising) {
        line += tr(", as a result:");
        QStringList parts;
        // A rising spell reports its gains as negative losses, so the sign is turned for display:
        // deaths of -5 read as 5 restored units. The value is widened before the negation, which
        // keeps the smallest 32-bit number from overflowing.
        for (const AffectedMagic::Target& target : affected.targets)
            parts.append(tr("%1 - restored %2 units (up to %3)")
                             .arg(unitName(target.stack), tagged("r", -int64_t(target.loss.deaths)),
                                 tagged("i", target.loss.remainCount)));
        line += parts.join(QStringLiteral(", "));
    }
    addLog(line, true);
}

// The spell is left unnamed because the line uses only the caster and the summoned stack, whose
// name already carries its count.
void BattleControlWidget::onSummon(const Caster& caster, Core::LibrarySpellConstPtr, const Core::BattleStack* stack)
{
    addLog(casterName(caster) + QStringLiteral(": ") + tr("summoning %1").arg(stackName(stack, false)), true);
}

void BattleControlWidget::onStartRound(int32_t round)
{
    // Puts a blank line between rounds, and none above the first one.
    if (round > 1)
        m_ui->logMessages->append(FormatUtils::formatBattleLog(QStringLiteral(" "), true));
    // Appended directly and not through addLog, as a round belongs to neither side and takes no
    // prefix.
    m_ui->logMessages->append(FormatUtils::formatBattleLog(tr("Starting round <i>%1</i>").arg(round), true));
}

// Shows a larger copy of the log and blocks in exec() until it is closed. The dialog lives on the
// stack and owns the widgets made here, so they all go when the method returns.
void BattleControlWidget::showLogDialog()
{
    QDialog dialog(this, Qt::Popup);
    DialogUtils::commonDialogSetup(&dialog);
    QVBoxLayout* layout = DialogUtils::makeMainDialogFrame(&dialog, false);
    auto*        text   = new QTextEdit(&dialog);
    text->setReadOnly(true);
    text->setFixedSize(650, 500);
    text->setFrameStyle(2);
    text->setProperty("borderStyle", "commonDark");
    // The text is copied once, so lines added to the panel's log while the dialog is open don't
    // show up in it.
    text->setHtml(m_ui->logMessages->toHtml());
    layout->addWidget(text);
    layout->addSpacing(10);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addSpacing(50);
    row->addWidget(DialogUtils::makeAcceptButton(m_modelsProvider, &dialog, nullptr, true));
    row->addSpacing(50);
    row->addStretch();
    layout->addLayout(row);
    dialog.updateGeometry();
    dialog.exec();
}

QString BattleControlWidget::damageText(const Core::DamageEstimate& estimate)
{
    return formatEstimate(
        estimate.lowRoll.loss.damageTotal, estimate.highRoll.loss.damageTotal, estimate.avgRoll.loss.damageTotal, false);
}

// Returns nothing when even the highest roll kills nobody. Otherwise the text starts with its own
// comma, so callers can put it straight after the damage. A low roll of 0 is still shown, for
// example as "0-2 (~ 1)" for rolls of 0, 2 and 1.
QString BattleControlWidget::deathsText(const Core::DamageEstimate& estimate) const
{
    if (estimate.highRoll.loss.deaths == 0)
        return {};
    return tr(", deaths %1")
        .arg(formatEstimate(estimate.lowRoll.loss.deaths, estimate.highRoll.loss.deaths, estimate.avgRoll.loss.deaths, true));
}

// Adds a bracketed note for each factor that differs from 1, with a leading space so that it can
// follow any text. A chance of 3/4 and a share of 1/2 give " (75% succ. ch.) (50% of base)",
// leaving out the tags, and two factors of 1 give an empty string.
QString BattleControlWidget::chanceTexts(const Core::BonusRatio& chance, const Core::BonusRatio& share) const
{
    QString text;
    if (!isOne(chance))
        text += QStringLiteral(" ") + tr("(<i>%1%</i> %2)").arg(percentMarkup(chance), tr("succ. ch."));
    if (!isOne(share))
        text += QStringLiteral(" ") + tr("(<i>%1%</i> %2)").arg(percentMarkup(share), tr("of base"));
    return text;
}

// Describes the planned cast in detail for up to three targets, or in a short form with a range of
// chances. The plan's spell must not be null, since its type is read at once; hintText checks this
// before the call.
QString BattleControlWidget::castHint() const
{
    const Core::BattlePlanCast& cast   = m_plan->m_planCast;
    const size_t                n      = cast.targets.size();
    const SpellType             type   = cast.spell->type;
    const bool                  mass   = m_appSettings && m_appSettings->battle().massDamageHint;
    // Low, high and average are the same number here, so formatEstimate prints each total as one
    // figure without a range.
    const QString               totals = tr("total damage %1, deaths %2")
                               .arg(formatEstimate(cast.totalDamage, cast.totalDamage, cast.totalDamage, false),
                                   formatEstimate(cast.totalDeaths, cast.totalDeaths, cast.totalDeaths, true));

    QString text = tr("Cast %1").arg(spellName(cast.spell));
    // Temp spells take the short form below however few targets they have, because they have no
    // damage or deaths to list.
    if (n <= 3 && type != SpellType::Temp) {
        if (type == SpellType::Rising) {
            if (n > 0) {
                text += QStringLiteral(" - ");
                for (const Core::BattlePlanCast::Target& target : cast.targets)
                    text += tr("%1 - rise %2 (%3 hp)")
                                .arg(unitName(target.stack), tagged("r", -int64_t(target.loss.deaths)),
                                    tagged("h", -int64_t(target.loss.damageTotal)));
            }
        } else if (n > 0) {
            text += QStringLiteral(" - ") + totals;
            // Details by target depend on the mass damage setting and need more than one target.
            // With a single target the totals already are its figures, so only its chances are
            // added.
            if (mass && n > 1) {
                text += tr(", affected: ");
                QStringList parts;
                for (const Core::BattlePlanCast::Target& target : cast.targets)
                    parts.append(
                        tr("%1 - damage %2, deaths %3")
                            .arg(unitName(target.stack), tagged("d", target.loss.damageTotal), tagged("k", target.loss.deaths))
                        + chanceTexts(target.successChance, target.damageFactor));
                text += parts.join(QStringLiteral(", "));
            } else if (n == 1) {
                text += chanceTexts(cast.targets.front().successChance, cast.targets.front().damageFactor);
            }
        } else if (type == SpellType::Summon) {
            const GuiUnit* unit = cast.spell->summonUnit ? m_modelsProvider->units()->find(cast.spell->summonUnit) : nullptr;
            const QString  name = unit ? unit->getName(cast.summonCount) : QString();
            text += QStringLiteral(" - ") + QStringLiteral(" ") + tr("<i>%1</i> %2").arg(QString::number(cast.summonCount), name);
        }
        return text;
    }

    // From here on the cast is a Temp spell or has more than three targets. Totals are added for
    // offensive spells only.
    const bool offensive = type == SpellType::Offensive;
    if (offensive)
        text += QStringLiteral(" - ") + totals;
    // The two limits start at opposite ends, so that the targets' chances pull them to the true
    // lowest and highest. Chances of 1/2, 3/4, 4/5 and 1 end as 1/2 and 1, shown as "50..100%".
    Core::BonusRatio lowest(1, 1);
    Core::BonusRatio highest(1, 100);
    if (offensive && mass)
        text += tr(", deaths by creature: ");
    // Filled only for an offensive spell with the mass damage setting on. Otherwise it stays empty
    // and the join below adds nothing.
    QStringList parts;
    for (const Core::BattlePlanCast::Target& target : cast.targets) {
        if (target.successChance < lowest)
            lowest = target.successChance;
        if (target.successChance > highest)
            highest = target.successChance;
        if (offensive && mass)
            parts.append(tr("%1 - %2").arg(unitName(target.stack), tagged("k", target.loss.deaths)));
    }
    text += parts.join(QStringLiteral(", "));
    // One shared chance is printed once, and not at all if it is exactly 1. Differing chances are
    // printed as a range.
    if (!isOne(lowest) && lowest == highest)
        text += QStringLiteral(" (<i>%1%</i> ").arg(percentMarkup(lowest)) + tr("succ. ch.") + QStringLiteral(")");
    else if (!(lowest == highest))
        text += QStringLiteral(" (<i>%1..%2%</i> ").arg(percentMarkup(lowest), percentMarkup(highest)) + tr("succ. ch.")
            + QStringLiteral(")");
    return text;
}

// Picks the first hint that applies: a plain move, an attack, a cast, then the name of the hovered
// stack. The order matters, because a valid move hides a planned cast and the hovered stack's name
// is only the last resort.
QString BattleControlWidget::hintText() const
{
    const BattleControlPlan&    plan = *m_plan;
    const Core::BattlePlanMove& move = plan.m_planMove;
    // A valid move with an unset attack target is a plain walk. A set target means that the same
    // plan also holds an attack, which is handled next.
    if (move.isValid && move.attackTarget.isUnset())
        return tr("Move to %1").arg(formatPosition(move.moveTo.getMainPos()));
    if (move.isValid) {
        QString text;
        if (plan.m_hoveredStack)
            text = tr("Target attack: %1, damage %2%3")
                       .arg(stackName(plan.m_hoveredStack, true), damageText(move.mainDamage), deathsText(move.mainDamage));
        // Retaliation goes on a line of its own and appears only if the setting is on and the plan
        // holds a valid estimate for it.
        if (m_appSettings && m_appSettings->battle().retaliationHint && move.retaliationDamage.valid)
            text += QStringLiteral("<br>")
                + tr("Possible retaliation: damage %1%2")
                      .arg(damageText(move.retaliationDamage), deathsText(move.retaliationDamage));
        if (m_appSettings && m_appSettings->battle().massDamageHint && !move.extraAffected.empty()) {
            // The joining words are needed only after earlier text. Without a hovered stack and a
            // retaliation line, the list starts the hint by itself.
            if (!text.isEmpty())
                text += tr(", extra affected: ");
            QStringList parts;
            for (const auto& [stack, estimate] : move.extraAffected)
                parts.append(tr("%1 - damage %2%3").arg(unitName(stack), damageText(estimate), deathsText(estimate)));
            text += parts.join(QStringLiteral(", "));
        }
        return text;
    }
    if (plan.m_planCast.spell && plan.m_planCast.isValid)
        return castHint();
    if (plan.m_hoveredStack)
        return stackName(plan.m_hoveredStack, false);
    return {};
}

void BattleControlWidget::updateHint()
{
    // Passes false to formatBattleLog where the log's own lines pass true, so the hint and the log
    // can differ in formatting for the same tags.
    m_ui->hintLabel->setText(FormatUtils::formatBattleLog(hintText(), false));
}

}
