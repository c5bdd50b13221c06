// The battle log's lines and the hint line, as tables of notification or plan and the text they
// give (plain text: the markup tags become coloured font markup).

#include "PanelTestFixture.hpp"

#include "BattleManager.hpp"
#include "GuiHero.hpp"
#include "GuiSpell.hpp"
#include "GuiUnit.hpp"
#include "RecordListModels.hpp"

#include "Battle/BattleHero.hpp"
#include "Battle/BattleStack.hpp"
#include "Records/LibrarySpell.hpp"
#include "Values/BonusRatio.hpp"

#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Gui;
using namespace Zarovia::Testing;
using Side             = Core::BattleStack::Side;
using AffectedPhysical = Core::IBattleNotify::AffectedPhysical;
using AffectedMagic    = Core::IBattleNotify::AffectedMagic;
using Effect           = Core::IBattleNotify::Effect;

namespace {

// Ten pikemen (with a caster hero) against ten skeletons and five zombies; the panel over it, not started.
struct LogFixture : PanelTestFixture {
    // Sides are filled before the battle is prepared and built, and the panel is made last, over a
    // battle that already has its stacks. Nothing here calls start, so a test that needs a side to
    // act must start the manager itself.
    LogFixture()
    {
        battle.setCaster(Side::Attacker, {"sod.spell.magic_arrow"}, 20, 1, "sod.hero.orrin");
        battle.setStacks(Side::Attacker, {{"sod.unit.pikeman", 10}});
        battle.setStacks(Side::Defender, {{"sod.unit.skeleton", 10}, {"sod.unit.walking_dead", 5}});
        battle.prepare();
        battle.build();
        makePanel();
    }

    // The index is the position in the list given to setStacks, so reordering the defender's list
    // would swap skeletons and zombies in the expected texts. The references are mutable because
    // notifications take stack pointers and one test moves the pikemen.
    Core::BattleStack& pikemen() { return battle.stack(Side::Attacker, 0); }
    Core::BattleStack& skeletons() { return battle.stack(Side::Defender, 0); }
    Core::BattleStack& zombies() { return battle.stack(Side::Defender, 1); }

    // The name together with the stack's present count. asTarget picks the variation used when the
    // stack is the object of the sentence, as in "pikemen attack skeletons"; a stack that acts or
    // is merely hovered takes the normal one.
    QString name(const Core::BattleStack& stack, bool asTarget = false) const
    {
        return provider()
            ->units()
            ->find(stack.library)
            ->getNameWithCount(stack.count, asTarget ? GuiUnit::Variation::AsTarget : GuiUnit::Variation::Normal);
    }
    // Passes -1 instead of the stack's count. The panel uses this form in lists of affected stacks
    // and for a casting stack, where the line carries no stack size.
    QString unit(const Core::BattleStack& stack) const { return provider()->units()->find(stack.library)->getName(-1); }
    QString spell(const std::string& id) const { return provider()->spells()->find(battle.spell(id))->getName(-1); }

    // On an empty log the index is -1 and value() returns an empty string, so a missing line shows
    // up as a failed comparison instead of an out-of-range access.
    QString lastLine() const { return logLines().value(logLines().size() - 1); }
};

// Builds a result by hand, with no check that the numbers agree, so a row can pair any damage with
// any deaths. A remain of 0 selects the "killing all" wording, and deaths of 0 drop the deaths
// part.
Core::DamageResult damage(int base, int percent, int total, int deaths, int remain)
{
    Core::DamageResult result;
    result.damageBaseRoll   = base;
    result.damagePercent    = percent;
    result.loss.damageTotal = total;
    result.loss.deaths      = deaths;
    result.loss.remainCount = remain;
    return result;
}

// Casts carry just the loss part, so base roll and percent are irrelevant here. Negative total and
// deaths stand for healing: loss(-60, -4, 10) is 60 points restored and 4 units raised, up to 10.
Core::DamageResult::Loss loss(int total, int deaths, int remain)
{
    return damage(0, 0, total, deaths, remain).loss;
}

// The order is low, high, average, not ascending: a 20 to 40 spread averaging 30 is estimate(20,
// 40, 30). Deaths left at 0 keep the deaths part out of the hint. The remaining count is fixed at
// 1.
Core::DamageEstimate estimate(
    int lowDamage, int highDamage, int avgDamage, int lowDeaths = 0, int highDeaths = 0, int avgDeaths = 0)
{
    Core::DamageEstimate result;
    result.valid    = true;
    result.lowRoll  = damage(0, 0, lowDamage, lowDeaths, 1);
    result.highRoll = damage(0, 0, highDamage, highDeaths, 1);
    result.avgRoll  = damage(0, 0, avgDamage, avgDeaths, 1);
    return result;
}

}

TEST(BattleLog, FormatFunctions)
{
    // When the three values agree, a single number is printed with no range. The last argument
    // chooses the tag around the main value: d for damage, k for deaths.
    EXPECT_EQ(BattleControlWidget::formatEstimate(30, 30, 30, false), "<d>30</d>");
    EXPECT_EQ(BattleControlWidget::formatEstimate(2, 2, 2, true), "<k>2</k>");
    EXPECT_EQ(BattleControlWidget::formatEstimate(20, 40, 30, false), "<i>20</i>-<i>40</i> (~ <d>30</d>)");
    EXPECT_EQ(BattleControlWidget::formatEstimate(1, 3, 2, true), "<i>1</i>-<i>3</i> (~ <k>2</k>)");
    // Percents are cut down, not rounded: 2/3 is 66.67 and gives "66". Anything below one percent,
    // zero included, gives "<1", while exactly 1/100 still gives "1".
    const std::pair<Core::BonusRatio, QString> percents[] = {
        {{3, 4}, "75"}, {{1, 1000}, "<1"}, {{1, 100}, "1"}, {{1, 1}, "100"}, {{2, 3}, "66"}, {{0, 1}, "<1"}};
    for (const auto& [ratio, text] : percents)
        EXPECT_EQ(BattleControlWidget::formatPercent(ratio), text) << ratio.num() << "/" << ratio.denom();
    EXPECT_EQ(BattleControlWidget::formatPosition({3, 4}), "(3,4)");
}

// Strikes: the dealing part, the deaths part by what remains, the verb, the splash list.
TEST(BattleLog, AttackLines)
{
    LogFixture    f;
    // Taken once for the whole table. The notifications are handed straight to the panel and no
    // attack is carried out, so the skeletons still count ten after the row that reports them all
    // killed.
    const QString pikemen = f.name(f.pikemen()), skeletons = f.name(f.skeletons(), true);
    // The bracket shows how the total arises, with N printed literally for the attackers' count: a
    // base roll of 125 shared by 10 pikemen is 12.5 each, and 125 * 120% = 150.
    const QString dealing = "dealing 150 total damage (N * 12.5 * 120%)";
    struct Row {
        Core::DamageResult damage;
        bool               retaliation;
        bool               ranged;
        QString            expected;
    };
    // The first three rows share one result and vary the kind of strike: retaliation changes the
    // verb, a ranged attack reads like a melee one. The last two keep the strike and vary the
    // losses.
    const Row rows[] = {
        {damage(125, 120, 150, 3, 7), false, false, pikemen + " attack " + skeletons + ", " + dealing + " , deaths 3 (remain 7)"},
        {damage(125, 120, 150, 3, 7), true, false,
            pikemen + " retaliate on " + skeletons + ", " + dealing + " , deaths 3 (remain 7)"},
        {damage(125, 120, 150, 3, 7), false, true, pikemen + " attack " + skeletons + ", " + dealing + " , deaths 3 (remain 7)"},
        {damage(125, 120, 150, 10, 0), false, false,
            pikemen + " attack " + skeletons + ", " + dealing + " , killing all 10 creatures"},
        {damage(125, 120, 150, 0, 7), false, false, pikemen + " attack " + skeletons + ", " + dealing},
    };
    for (const Row& row : rows) {
        AffectedPhysical affected;
        affected.mainTarget = {&f.skeletons(), row.damage};
        // The ranged notification has no retaliation argument, so that column matters for melee
        // rows alone.
        if (row.ranged)
            f.panel->beforeAttackRanged(&f.pikemen(), affected);
        else
            f.panel->beforeAttackMelee(&f.pikemen(), affected, row.retaliation);
        // A trailing blank is not kept by the rich text.
        EXPECT_EQ(f.lastLine().trimmed(), row.expected);
    }

    // The main target stays unset, so the line has neither a target name nor a dealing part and
    // goes straight to the splash list.
    AffectedPhysical splash;
    // One entry for each deaths wording: some killed, the whole stack killed, none killed. The
    // zombies appear twice on purpose, as entries are listed one by one and not merged by stack.
    splash.extra = {
        {&f.skeletons(), damage(0, 0, 20, 2, 8)}, {&f.zombies(), damage(0, 0, 40, 5, 0)}, {&f.zombies(), damage(0, 0, 5, 0, 5)}};
    f.panel->beforeAttackMelee(&f.pikemen(), splash, false);
    EXPECT_EQ(f.lastLine(),
        pikemen + " attack, splash has done damage to: " + f.unit(f.skeletons()) + " - dmg. 20, deaths 2 (remain 8) , "
            + f.unit(f.zombies()) + " - dmg. 40, killing all 5, " + f.unit(f.zombies()) + " - dmg. 5");
    // The values are tagged: the damage in its colour.
    EXPECT_TRUE(f.log()->toHtml().contains("#83e2e2", Qt::CaseInsensitive));
}

TEST(BattleLog, ActionEffectCastAndRoundLines)
{
    LogFixture    f;
    const QString pikemen = f.name(f.pikemen());
    f.panel->beforeWait(&f.pikemen());
    EXPECT_EQ(f.lastLine(), pikemen + " is waiting for better move");
    f.panel->beforeGuard(&f.pikemen(), 3);
    EXPECT_EQ(f.lastLine(), pikemen + " is taking defending position and get +3 defense");

    // Effects are given as numbers and cast, so the table depends on the order of the Effect
    // values; inserting one in the middle would shift the expected texts.
    const std::pair<int, QString> effects[] = {{0, " - high morale allows one more attack!"},
        {1, " - low morale forces to skip turn."}, {2, " - high luck, extra damage!"}, {3, " - low luck, damage penalty."},
        {4, " - resist chance deflects casted spell."}, {5, " - regenerates to full health."}};
    for (const auto& [effect, text] : effects) {
        f.panel->onStackUnderEffect(&f.pikemen(), Effect(effect));
        // The stack effect refreshes the side flags: the battle has not started, the attacker's marker shows.
        EXPECT_EQ(f.lastLine(), "A\u25BA " + pikemen + text) << effect;
    }
    // An effect value without a text of its own still writes a line, holding nothing but the side
    // marker.
    f.panel->onStackUnderEffect(&f.pikemen(), Effect(9));
    EXPECT_EQ(f.lastLine(), "A\u25BA ");

    Core::IBattleNotify::Caster hero;
    hero.hero              = f.battle.manager->getHero(Side::Attacker);
    const QString heroName = f.provider()->heroes()->find(hero.hero->library)->getName(-1);
    AffectedMagic arrow;
    // The three deaths wordings again, now for a cast: 3 killed with 7 left, none killed, and all
    // 5 killed.
    arrow.targets = {{&f.skeletons(), loss(30, 3, 7)}, {&f.zombies(), loss(10, 0, 5)}, {&f.zombies(), loss(40, 5, 0)}};
    f.panel->onCast(hero, arrow, f.battle.spell("sod.spell.magic_arrow"));
    EXPECT_EQ(f.lastLine(),
        "A\u25BA " + heroName + ": casting " + f.spell("sod.spell.magic_arrow") + ", as a result:" + f.unit(f.skeletons())
            + " - dmg. 30, deaths 3 (remain 7), " + f.unit(f.zombies()) + " - dmg. 10, " + f.unit(f.zombies())
            + " - dmg. 40, killing all 5");

    AffectedMagic rise;
    // Negative deaths turn the entry into a restoring line: -4 with 10 remaining reads "restored 4
    // units (up to 10)". The 60 points are not printed in the log, unlike in the hint. The empty
    // caster leaves out the name and colon.
    rise.targets = {{&f.pikemen(), loss(-60, -4, 10)}};
    f.panel->onCast({}, rise, f.battle.spell("sod.spell.resurrection"));
    EXPECT_EQ(f.lastLine(),
        "A\u25BA casting " + f.spell("sod.spell.resurrection") + ", as a result:" + f.unit(f.pikemen())
            + " - restored 4 units (up to 10)");

    // A stack can cast as well as a hero, and is named without its count. With no targets the "as
    // a result" part is dropped. The marker stays A though zombies are defenders, so it does not
    // come from the caster.
    Core::IBattleNotify::Caster stackCaster;
    stackCaster.stack = &f.zombies();
    f.panel->onCast(stackCaster, {}, f.battle.spell("sod.spell.bless"));
    EXPECT_EQ(f.lastLine(), "A\u25BA " + f.unit(f.zombies()) + ": casting " + f.spell("sod.spell.bless"));

    f.panel->onSummon({}, f.battle.spell("sod.spell.fire_elemental"), &f.skeletons());
    EXPECT_EQ(f.lastLine(), "A\u25BA : summoning " + f.name(f.skeletons()));

    // Two rounds add three lines: a blank one is put before round 2 but not before round 1, even
    // though the log already has lines by then. Round lines carry no marker.
    const int before = int(f.logLines().size());
    f.panel->onStartRound(1);
    f.panel->onStartRound(2);
    const QStringList lines = f.logLines();
    ASSERT_EQ(lines.size(), before + 3);
    EXPECT_EQ(lines.mid(before), (QStringList{"Starting round 1", " ", "Starting round 2"}));
}

// Moves are written only with the setting on; a finished battle's lines carry no marker.
TEST(BattleLog, MovesAndSideMarker)
{
    LogFixture f;
    f.panel->beforeMove(&f.pikemen(), {{4, 4}, {5, 4}});
    EXPECT_TRUE(f.logLines().isEmpty());
    f.battleSettings().logMoves = true;
    // The start of the move is read from the stack's own position and the end from the last step
    // of the path; the step (4,4) between them is not mentioned.
    f.pikemen().pos.setMainPos({3, 4});
    f.panel->beforeMove(&f.pikemen(), {{4, 4}, {5, 4}});
    EXPECT_EQ(f.lastLine(), f.name(f.pikemen()) + " moving from (3,4) to (5,4)");

    // The marker of the side that acts at the last control notification.
    f.battle.manager->start();
    // Read before doGuard, because guarding hands control on and the marker is then expected to be
    // the other side's: if the attacker began, the next line must start with D.
    const bool attacker = f.battle.manager->getCurrentSide() == Side::Attacker;
    ASSERT_TRUE(f.battle.manager->doGuard());
    // The pikemen serve only to produce a line. The marker follows the side in control, so D can
    // precede an attacker's stack.
    f.panel->beforeWait(&f.pikemen());
    EXPECT_TRUE(f.lastLine().startsWith(attacker ? "D\u25BA " : "A\u25BA ")) << f.lastLine().toStdString();
}

// Hovering: the move line, the attack with its estimates and retaliation, extra stacks; casts with
// their totals, chances and summons; the hovered stack's name otherwise.
TEST(BattleHint, MoveAndAttack)
{
    LogFixture f;
    EXPECT_EQ(f.hint(), "Hint displayed here");
    // The tests write the plan's fields directly, which tells no one, so planUpdated has to be
    // emitted by hand after each change before the hint is read.
    BattleControlPlan& plan = f.plan;
    plan.m_planMove.isValid = true;
    plan.m_planMove.moveTo.setMainPos({3, 4});
    emit plan.planUpdated();
    EXPECT_EQ(f.hint(), "Move to (3,4)");

    // A target cell turns the same valid move into an attack line, and the hovered stack supplies
    // the name in it.
    plan.m_planMove.attackTarget = {5, 4};
    plan.m_hoveredStack          = &f.skeletons();
    plan.m_planMove.mainDamage   = estimate(30, 30, 30);
    emit          plan.planUpdated();
    const QString target = "Target attack: " + f.name(f.skeletons(), true) + ", damage ";
    EXPECT_EQ(f.hint(), target + "30");

    // Differing values give a range with the average: damage 20-40 (~ 30) and, now that deaths are
    // not 0, deaths 1-3 (~ 2).
    plan.m_planMove.mainDamage = estimate(20, 40, 30, 1, 3, 2);
    emit plan.planUpdated();
    EXPECT_EQ(f.hint(), target + "20-40 (~ 30), deaths 1-3 (~ 2)");

    plan.m_planMove.mainDamage        = estimate(30, 30, 30);
    plan.m_planMove.retaliationDamage = estimate(12, 12, 12, 1, 1, 1);
    plan.m_planMove.extraAffected     = {{&f.zombies(), estimate(8, 8, 8)}};
    emit plan.planUpdated();
    EXPECT_EQ(f.hint(),
        target + "30\nPossible retaliation: damage 12, deaths 1, extra affected: " + f.unit(f.zombies()) + " - damage 8");

    // The plan still holds the retaliation and the extra stack; the two settings alone remove
    // them, leaving the main damage.
    f.battleSettings().retaliationHint = false;
    f.battleSettings().massDamageHint  = false;
    emit plan.planUpdated();
    EXPECT_EQ(f.hint(), target + "30");

    // Clearing the move also clears its valid flag, so the hint falls back to the hovered stack in
    // its normal form. With no stack either, it becomes empty and does not return to the initial
    // text.
    plan.m_planMove = {};
    emit plan.planUpdated();
    EXPECT_EQ(f.hint(), f.name(f.skeletons()));
    plan.m_hoveredStack = nullptr;
    emit plan.planUpdated();
    EXPECT_EQ(f.hint(), "");
}

TEST(BattleHint, Casts)
{
    LogFixture            f;
    BattleControlPlan&    plan   = f.plan;
    // A reference into the fixture's plan. Assigning {} later resets that object in place, so the
    // panel and this name keep seeing the same cast.
    Core::BattlePlanCast& cast   = plan.m_planCast;
    // Share is the part of the base damage the target takes. Its default of 1/1 prints nothing,
    // while 1/2 adds "(50% of base)". A chance of 1/1 is likewise left out beside a single target.
    const auto            target = [](Core::BattleStack* stack, int damage, int deaths, Core::BonusRatio chance,
                            Core::BonusRatio share = {1, 1}) {
        return Core::BattlePlanCast::Target{stack, loss(damage, deaths, 1), chance, share};
    };
    const QString arrow = "Cast " + f.spell("sod.spell.magic_arrow");
    const QString skel = f.unit(f.skeletons()), zomb = f.unit(f.zombies());
    struct Row {
        std::string                               spell;
        std::vector<Core::BattlePlanCast::Target> targets;
        bool                                      mass;
        QString                                   expected;
    };
    // With mass hints on, two damaged targets are listed with damage and deaths, while four shrink
    // to deaths by creature, with their common chance once at the end. With them off the list
    // goes; four targets with chances from 1/2 to 1/1 then give "50..100%".
    const Row rows[] = {
        {"sod.spell.magic_arrow", {target(&f.skeletons(), 30, 3, {3, 4})}, true,
            arrow + " - total damage 30, deaths 3 (75% succ. ch.)"},
        {"sod.spell.magic_arrow", {target(&f.skeletons(), 30, 3, {1, 1000}, {1, 2})}, true,
            arrow + " - total damage 30, deaths 3 (<1% succ. ch.) (50% of base)"},
        {"sod.spell.magic_arrow", {target(&f.skeletons(), 30, 3, {1, 1}), target(&f.zombies(), 20, 2, {1, 2})}, true,
            arrow + " - total damage 30, deaths 3, affected: " + skel + " - damage 30, deaths 3, " + zomb
                + " - damage 20, deaths 2 (50% succ. ch.)"},
        {"sod.spell.magic_arrow", {target(&f.skeletons(), 30, 3, {1, 1}), target(&f.zombies(), 20, 2, {1, 2})}, false,
            arrow + " - total damage 30, deaths 3"},
        {"sod.spell.magic_arrow",
            {target(&f.skeletons(), 1, 1, {1, 2}), target(&f.zombies(), 1, 1, {1, 2}), target(&f.skeletons(), 1, 1, {1, 2}),
                target(&f.zombies(), 1, 1, {1, 2})},
            true,
            arrow + " - total damage 30, deaths 3, deaths by creature: " + skel + " - 1, " + zomb + " - 1, " + skel + " - 1, "
                + zomb + " - 1 (50% succ. ch.)"},
        {"sod.spell.magic_arrow",
            {target(&f.skeletons(), 1, 1, {1, 2}), target(&f.zombies(), 1, 1, {3, 4}), target(&f.skeletons(), 1, 1, {1, 1}),
                target(&f.zombies(), 1, 1, {1, 1})},
            false, arrow + " - total damage 30, deaths 3 (50..100% succ. ch.)"},
        {"sod.spell.bless", {target(&f.skeletons(), 0, 0, {1, 2}), target(&f.zombies(), 0, 0, {1, 2})}, true,
            "Cast " + f.spell("sod.spell.bless") + " (50% succ. ch.)"},
        {"sod.spell.resurrection", {target(&f.pikemen(), -60, -4, {1, 1})}, true,
            "Cast " + f.spell("sod.spell.resurrection") + " - " + f.unit(f.pikemen()) + " - rise 4 (60 hp)"},
    };
    for (const Row& row : rows) {
        f.battleSettings().massDamageHint = row.mass;
        // Starts from an empty cast so that no targets or counts leak from the previous row.
        cast                              = {};
        cast.spell                        = f.battle.spell(row.spell);
        cast.isValid                      = true;
        // The totals are the same for every row and not summed from the targets: the two-target
        // row holds 50 damage and 5 deaths, yet the line says 30 and 3, so the panel prints the
        // plan's own totals. Bless and resurrection do not print them at all.
        cast.totalDamage                  = 30;
        cast.totalDeaths                  = 3;
        cast.targets                      = row.targets;
        emit plan.planUpdated();
        EXPECT_EQ(f.hint(), row.expected) << row.spell;
    }

    cast             = {};
    cast.spell       = f.battle.spell("sod.spell.fire_elemental");
    cast.isValid     = true;
    // A summon has no targets; the line is built from this count and from the unit the spell
    // names, whose name is asked for with the same count of 5.
    cast.summonCount = 5;
    emit plan.planUpdated();
    // The rich text shows the two blanks after the dash as one.
    EXPECT_EQ(f.hint(),
        "Cast " + f.spell("sod.spell.fire_elemental") + " - 5 "
            + f.provider()->units()->find(cast.spell->summonUnit)->getName(5));

    // No valid cast: the hovered stack's name.
    cast.isValid        = false;
    plan.m_hoveredStack = &f.zombies();
    emit plan.planUpdated();
    EXPECT_EQ(f.hint(), f.name(f.zombies()));
}

// A right press on the log opens the whole log in a popup; with a modifier held it does not.
TEST(BattleLog, FullLogDialog)
{
    LogFixture f;
    f.panel->beforeWait(&f.pikemen());
    QString shown;
    int     opened = 0;
    // Opening the log blocks inside the press until the dialog closes, so the dialog can be
    // inspected only from a timer running in its event loop. The timer is declared after the
    // variables its handler captures and is thus destroyed before them.
    QTimer  poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activePopupWidget());
        if (!dialog)
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A tick may come before the dialog is shown; it is simply left to the next one.
        if (!dialog || !dialog->isVisible())
            return;
        ++opened;
        if (auto* text = dialog->findChild<QTextEdit*>())
            shown = text->toPlainText();
        // Ends the dialog and lets the press return; without it the test would hang. The text is
        // read first, while the dialog is surely still there.
        dialog->accept();
    });
    poll.start(5);
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::RightButton, modifiers);
        // Sent to the viewport, since that is the widget of a text edit that receives mouse input.
        // sendEvent delivers at once, so opened can be checked right after the call.
        QCoreApplication::sendEvent(f.log()->viewport(), &event);
    };
    // Had this press opened the dialog, the running timer would have closed and counted it, so a
    // mistake here fails the check instead of blocking.
    press(Qt::ShiftModifier);
    EXPECT_EQ(opened, 0);
    press(Qt::NoModifier);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shown, f.name(f.pikemen()) + " is waiting for better move");

    // The context menu that follows the press is swallowed; with a modifier it opens as usual.
    QContextMenuEvent plainMenu(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5), Qt::NoModifier);
    // The filter is called directly to see its answer: true stops the event before the log gets
    // it, false lets it through.
    EXPECT_TRUE(f.panel->eventFilter(f.log()->viewport(), &plainMenu));
    QContextMenuEvent shiftMenu(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_FALSE(f.panel->eventFilter(f.log()->viewport(), &shiftMenu));
}
