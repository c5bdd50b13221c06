// The battle screen over real battles of the shipped "sod_base": keys and modifiers, the end of a
// live and of a replayed battle, background, hero panels, start music, and whole battles played by
// the AI on both sides until the result dialog.

#include "BattleControlPlan.hpp"
#include "BattleControlWidget.hpp"
#include "BattleFieldItem.hpp"
#include "BattleResultDialog.hpp"
#include "BattleWidget.hpp"
#include "HeroInfoWidget.hpp"

#include "BattleViewFixture.hpp"
#include "FlatButton.hpp"
#include "PaintRecorder.hpp"
#include "QtTestUtils.hpp"

#include "RandomGenerator.hpp"

#include "Battle/BattleReplay.hpp"
#include "Battle/BattleStack.hpp"
#include "Battle/IAI.hpp"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QGraphicsPixmapItem>
#include <QtWidgets/QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Zarovia;
using namespace Zarovia::Gui;
using namespace Zarovia::Testing;
using Side = Core::BattleStack::Side;

namespace {

struct WidgetFixture : BattleViewFixture {
    ~WidgetFixture() { widget.reset(); }

    BattleWidget& makeWidget()
    {
        control = std::make_unique<RecordingBattleControl>(*battle.manager);
        widget  = std::make_unique<BattleWidget>(*battle.manager, *control, *battle.manager, provider(), battle.preset.field,
            &cursors, &musicBox(), &gui.services.settings, nullptr);
        return *widget;
    }

    // A key press or release sent to the widget; whether it was accepted.
    bool key(
        QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 nativeKey = 0, quint32 scanCode = 0)
    {
        QKeyEvent event(type, key, modifiers, scanCode, nativeKey, 0);
        event.setAccepted(false);
        QCoreApplication::sendEvent(widget.get(), &event);
        return event.isAccepted();
    }

    QString log() const { return widget->findChild<QTextEdit*>(QStringLiteral("logMessages"))->toPlainText(); }

    std::unique_ptr<RecordingBattleControl> control;
    std::unique_ptr<BattleWidget>           widget;
};

}

// W, G, D and Space act only without modifiers, by key code or by native virtual key (any layout);
// Escape leaves the dialog open; modifiers reach the plan, presses only until the battle ends.
TEST(BattleWidget, Keys)
{
    WidgetFixture f;
    f.battle.setStacks(Side::Attacker, {{"sod.unit.archer", 10}, {"sod.unit.pikeman", 10}});
    f.battle.setStacks(Side::Defender, {{"sod.unit.skeleton", 10}, {"sod.unit.walking_dead", 10}});
    f.battle.make();
    BattleWidget& widget = f.makeWidget();
    widget.show();
    f.battle.manager->start();
    ASSERT_TRUE(widget.controlWidget()->isHumanControl());

    f.key(QEvent::KeyPress, Qt::Key_W, Qt::ShiftModifier);
    EXPECT_TRUE(f.control->calls.empty());
    // A Cyrillic layout on Windows: the key code differs, the native virtual key is W.
    EXPECT_TRUE(f.key(QEvent::KeyPress, 0x0426, Qt::NoModifier, 'W'));
    EXPECT_EQ(f.control->calls, std::vector<std::string>{"doWait 1"});
    EXPECT_TRUE(f.key(QEvent::KeyPress, Qt::Key_D));
    EXPECT_TRUE(f.key(QEvent::KeyPress, Qt::Key_Space));
    EXPECT_EQ(f.control->calls, (std::vector<std::string>{"doWait 1", "doGuard 1", "doGuard 1"}));

    f.key(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_TRUE(widget.isVisible());
    EXPECT_EQ(widget.result(), 0);

    // As from the platform: a modifier key's event carries the state before it, Qt's modifiers()
    // includes the key's own change.
    EXPECT_TRUE(f.key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
    EXPECT_EQ(widget.controlPlan()->m_modifiers, Qt::ShiftModifier);
    EXPECT_TRUE(f.key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier));
    EXPECT_EQ(widget.controlPlan()->m_modifiers, Qt::NoModifier);
    EXPECT_FALSE(f.key(QEvent::KeyPress, Qt::Key_Meta, Qt::NoModifier));
    EXPECT_EQ(widget.controlPlan()->m_modifiers, Qt::NoModifier);

    widget.onBattleFinished({0});
    EXPECT_TRUE(f.key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier));
    EXPECT_EQ(widget.controlPlan()->m_modifiers, Qt::NoModifier);
    widget.controlPlan()->setModifiers(Qt::AltModifier);
    EXPECT_TRUE(f.key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier));
    EXPECT_EQ(widget.controlPlan()->m_modifiers, Qt::NoModifier);
}

// Key presses as X11 delivers them: Qt's key code, the keysym as the native virtual key and the X
// keycode of the physical key as the scan code. A Latin letter is taken as it is labelled; a
// layout without Latin letters falls back to the key's place.
TEST(BattleWidget, ShortcutsUnderX11Layouts)
{
    WidgetFixture f;
    f.battle.setStacks(
        Side::Attacker, {{"sod.unit.archer", 10}, {"sod.unit.pikeman", 10}, {"sod.unit.griffin", 5}, {"sod.unit.swordsman", 5}});
    f.battle.setStacks(Side::Defender,
        {{"sod.unit.skeleton", 10}, {"sod.unit.walking_dead", 10}, {"sod.unit.wight", 5}, {"sod.unit.vampire", 5}});
    f.battle.make();
    BattleWidget& widget = f.makeWidget();
    widget.show();
    f.battle.manager->start();
    ASSERT_TRUE(widget.controlWidget()->isHumanControl());

    const struct {
        const char* name;
        int         key;
        quint32     keysym;
        quint32     keycode;
        const char* call; // nullptr: the press is not a shortcut
    } cases[] = {
        {"US W", Qt::Key_W, 0x77, 25, "doWait"},
        {"Russian D (ve)", 0x0412, 0x6d7, 40, "doGuard"},
        {"Russian W (tse)", 0x0426, 0x6c3, 25, "doWait"},
        {"Russian G (pe)", 0x041f, 0x6d0, 42, ""},
        {"Russian Z place (ya)", 0x042f, 0x6d1, 52, nullptr},
        {"AZERTY Z on the W place", Qt::Key_Z, 0x7a, 25, nullptr},
        {"Russian D again", 0x0412, 0x6d7, 40, "doGuard"},
        {"AZERTY W on the Z place", Qt::Key_W, 0x77, 52, "doWait"},
        {"Dvorak E on the D place", Qt::Key_E, 0x65, 40, nullptr},
        {"Dvorak D on the H place", Qt::Key_D, 0x64, 43, "doGuard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t calls = f.control->calls.size();
        EXPECT_EQ(f.key(QEvent::KeyPress, c.key, Qt::NoModifier, c.keysym, c.keycode), c.call != nullptr);
        if (c.call && *c.call) {
            ASSERT_EQ(f.control->calls.size(), calls + 1);
            EXPECT_EQ(f.control->calls.back(), std::string(c.call) + " 1");
        } else {
            EXPECT_EQ(f.control->calls.size(), calls);
        }
    }
}

// A live battle accepts the dialog 1 ms after it finishes, not at once; a replayed one stays open.
TEST(BattleWidget, FinishAcceptsLiveBattleOnly)
{
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "replay" : "live");
        WidgetFixture f;
        f.battle.setStacks(Side::Attacker, {{"sod.unit.pikeman", 10}});
        f.battle.setStacks(Side::Defender, {{"sod.unit.skeleton", 10}});
        f.battle.make();
        BattleWidget&            widget = f.makeWidget();
        Core::BattleReplayData   data;
        Core::BattleReplayPlayer player(*f.control, data);
        if (replay)
            widget.setReplay(&player);
        widget.show();
        widget.onBattleFinished({0});
        EXPECT_TRUE(widget.isBattleFinished());
        EXPECT_TRUE(widget.isVisible());
        if (replay) {
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
            EXPECT_TRUE(widget.isVisible());
            EXPECT_EQ(widget.result(), 0);
        } else {
            EXPECT_TRUE(spinUntil([&] { return !widget.isVisible(); }));
            EXPECT_EQ(widget.result(), QDialog::Accepted);
        }
    }
}

// Backgrounds stack at z -1000 (a null one is dark green, 800 x 556); the hero panels show beside
// the dialog and hide together; showing starts the combat music and a battle-start effect.
TEST(BattleWidget, BackgroundHeroPanelsAndMusic)
{
    WidgetFixture f;
    f.battle.setHero(Side::Attacker, "sod.hero.orrin");
    f.battle.setHero(Side::Defender, "sod.hero.sandro");
    f.battle.setStacks(Side::Attacker, {{"sod.unit.pikeman", 10}});
    f.battle.setStacks(Side::Defender, {{"sod.unit.skeleton", 10}});
    f.battle.make();
    BattleWidget& widget = f.makeWidget();
    widget.setBackground(QPixmap());
    QPixmap second(10, 10);
    second.fill(Qt::red);
    widget.setBackground(second);
    QList<QGraphicsPixmapItem*> backgrounds;
    for (QGraphicsItem* item : widget.scene()->items())
        if (auto* pixmap = dynamic_cast<QGraphicsPixmapItem*>(item))
            backgrounds.append(pixmap);
    ASSERT_EQ(backgrounds.size(), 2);
    for (QGraphicsPixmapItem* item : backgrounds) {
        EXPECT_EQ(item->zValue(), -1000);
        EXPECT_EQ(item->pos(), QPointF(0, 0));
    }
    const QImage green = backgrounds.back()->pixmap().size() == QSize(800, 556) ? backgrounds.back()->pixmap().toImage()
                                                                                : backgrounds.front()->pixmap().toImage();
    EXPECT_EQ(green.size(), QSize(800, 556));
    EXPECT_EQ(green.pixelColor(400, 300), QColor(Qt::darkGreen));

    f.musicBox().m_music.clear();
    f.musicBox().m_effects.clear();
    widget.show();
    ASSERT_EQ(f.musicBox().m_music.size(), 1u);
    EXPECT_EQ(f.musicBox().m_music[0].preset, Sound::IMusicBox::MusicSettings::Preset::Combat);
    EXPECT_EQ(f.musicBox().m_music[0].fadeIn, 2000);
    EXPECT_TRUE(f.musicBox().m_music[0].loop);
    ASSERT_EQ(f.musicBox().m_effects.size(), 1u);
    EXPECT_EQ(f.musicBox().m_effects[0].preset, Sound::IMusicBox::EffectSettings::Preset::Battle);
    EXPECT_EQ(f.musicBox().m_prepared.back()->m_plays, 1);

    emit widget.fieldItem()->heroInfoShow(true, true);
    EXPECT_TRUE(widget.heroInfo(true)->isVisible());
    EXPECT_TRUE(widget.heroInfo(false)->isVisible());
    EXPECT_LT(widget.heroInfo(true)->x(), widget.mapToGlobal(QPoint(0, 0)).x());
    EXPECT_GT(widget.heroInfo(false)->x(), widget.mapToGlobal(QPoint(0, 0)).x());
    emit widget.fieldItem()->heroInfoShow(false, false);
    EXPECT_FALSE(widget.heroInfo(true)->isVisible());
    EXPECT_FALSE(widget.heroInfo(false)->isVisible());
}

// The view shows the whole field, whatever the screen's size, and the panel's buttons show their
// texts (there are no pictures) in whole words, or split where a soft hyphen allows it.
TEST(BattleWidget, TheWholeFieldAndWholeWordsAreShown)
{
    WidgetFixture f;
    f.battle.setStacks(Side::Attacker, {{"sod.unit.pikeman", 10}});
    f.battle.setStacks(Side::Defender, {{"sod.unit.skeleton", 10}});
    f.battle.make();
    BattleWidget& widget = f.makeWidget();
    widget.show();
    auto* view = widget.findChild<BattleView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->mapToScene(view->viewport()->rect()).boundingRect().contains(widget.scene()->sceneRect()));

    const QChar soft(0x00AD);
    int         buttons = 0;
    for (const FlatButton* button : widget.controlWidget()->findChildren<FlatButton*>()) {
        const QString text = button->text();
        if (text.isEmpty())
            continue;
        SCOPED_TRACE(text.toStdString());
        ++buttons;
        PaintRecorder recorder(button->size());
        const_cast<FlatButton*>(button)->render(&recorder);
        // Where the painted lines end in the text without its spaces and soft hyphens, and where
        // that text may break.
        QString    bare;
        QList<int> breaks;
        for (const QChar c : text) {
            if (c == ' ' || c == soft)
                breaks.append(int(bare.size()));
            else
                bare += c;
        }
        QString painted;
        for (const PaintRecorder::DrawnText& line : recorder.texts) {
            if (!painted.isEmpty())
                EXPECT_TRUE(breaks.contains(int(painted.size()))) << "broken after " << painted.toStdString();
            for (const QChar c : line.text)
                if (c != ' ' && c != soft && c != '-')
                    painted += c;
        }
        EXPECT_EQ(painted, bare);
    }
    EXPECT_GT(buttons, 5);
}

namespace {

// A whole battle of two real armies in the widget, the AI on both sides, from the start 300 ms after
// the dialog runs until it accepts itself; then the result dialog, accepted. Returns the log.
QString playWholeBattle(uint64_t seed)
{
    WidgetFixture f;
    f.fastAnimations();
    auto rng = std::make_shared<Core::RandomGenerator>();
    rng->setSeed(seed);
    f.battle.rng = rng;
    f.battle.setHero(Side::Attacker, "sod.hero.orrin");
    f.battle.setHero(Side::Defender, "sod.hero.sandro");
    f.battle.setStacks(Side::Attacker, {{"sod.unit.archer", 6}, {"sod.unit.griffin", 3}, {"sod.unit.swordsman", 3}});
    f.battle.setStacks(Side::Defender, {{"sod.unit.skeleton", 12}, {"sod.unit.wight", 3}, {"sod.unit.vampire", 2}});
    f.battle.make();
    BattleWidget& widget = f.makeWidget();
    widget.setAI(true, true);
    widget.setBackground(QPixmap());
    QTimer::singleShot(300, &widget, [&f] { f.battle.manager->start(); });
    // A battle that never ends fails instead of hanging.
    QTimer::singleShot(120000, &widget, &QDialog::reject);
    EXPECT_EQ(widget.exec(), QDialog::Accepted);
    EXPECT_TRUE(f.battle.manager->isFinished());
    EXPECT_TRUE(widget.isBattleFinished());
    const QString log = f.log();

    BattleResultDialog             result(f.provider(), nullptr);
    BattleResultDialog::ResultInfo info;
    info.sides[0].name = "Attacker";
    info.sides[1].name = "Defender";
    info.mainText      = "Over";
    result.setResultInfo(info);
    ModalDialogHandler handler([](QDialog* dialog) { dialog->accept(); });
    EXPECT_EQ(result.exec(), QDialog::Accepted);
    EXPECT_EQ(handler.runs(), 1);
    return log;
}

}

TEST(BattleWidget, WholeBattleByTheAiIsRepeatable)
{
    const QString first = playWholeBattle(7);
    EXPECT_TRUE(first.startsWith("Starting round 1")) << first.left(200).toStdString();
    EXPECT_TRUE(first.contains(" attack ")) << first.toStdString();
    EXPECT_TRUE(first.contains("Starting round 2"));
    EXPECT_EQ(playWholeBattle(7), first);
}

// The widget, its panel and its field unregister when destroyed: the battle goes on to its end
// with no notification reaching them (the address sanitizer build would see one).
TEST(BattleWidget, ListenersUnregisterWhenDestroyed)
{
    WidgetFixture f;
    f.fastAnimations();
    f.battle.setStacks(Side::Attacker, {{"sod.unit.angel", 5}});
    f.battle.setStacks(Side::Defender, {{"sod.unit.peasant", 20}, {"sod.unit.peasant", 20}});
    f.battle.make();
    NotifyRecorder recorder;
    f.battle.manager->addNotify(&recorder);
    f.makeWidget();
    f.battle.manager->start();
    f.widget.reset();
    const std::unique_ptr<Core::IAI> ai = f.battle.manager->makeAI(Core::IAI::defaultParams(), *f.battle.manager);
    ai->runSteps(100);
    EXPECT_TRUE(f.battle.manager->isFinished());
    EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "onBattleFinished 0"), recorder.events.end());
}
