/*
 * Assembles the battle dialog and passes input between its parts. The constructor creates one
 * control plan and gives it to both the field item and the control panel; modifier keys go into
 * that plan, while the letter shortcuts call the control panel directly. Field signals open and
 * close the unit popup and the two hero panels, and a tick timer drives the field's animation. The
 * dialog registers with the battle view to learn of the end of the battle, so the view, like the
 * other references passed in, must outlive it.
 */
#include "BattleWidget.hpp"

#include "BattleControlPlan.hpp"
#include "BattleControlWidget.hpp"
#include "BattleFieldItem.hpp"
#include "DialogUtils.hpp"
#include "HeroInfoWidget.hpp"
#include "IAppSettings.hpp"
#include "ICursorLibrary.hpp"
#include "IMusicBox.hpp"
#include "TickTimer.hpp"
#include "UnitInfoWidget.hpp"

#include "Battle/BattleStack.hpp"
#include "Battle/IBattleView.hpp"

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsPixmapItem>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace Zarovia::Gui {

namespace {

// The Latin letter (upper case) a key press stands for, 0 for none: Qt's key code where it is a
// letter, so that AZERTY or Dvorak users press the key labelled with it; else the native virtual
// key where that is one (the keysym on X11, the virtual-key code on Windows); else, under a
// layout without Latin letters on X11, the letter of the key's place on a US keyboard, from its
// X keycode (evdev code + 8).
char latinLetter(const QKeyEvent* event)
{
    // Qt::Key_A to Qt::Key_Z have the same values as 'A' to 'Z', so the cast alone gives the
    // letter.
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return char(key);
    const quint32 native = event->nativeVirtualKey();
    if (native >= 'A' && native <= 'Z')
        return char(native);
    // The X11 keysym of an unshifted letter is lower case: 'w' (119) becomes 119 - 97 + 65 = 87,
    // 'W'.
    if (native >= 'a' && native <= 'z')
        return char(native - 'a' + 'A');
#ifdef Q_OS_LINUX
    static const struct {
        quint32     first;
        const char* letters;
    } rows[]           = {{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
    // Keycode 42 is 18 past the first row, which has 10 letters, then 4 past the start of the
    // second, which gives 'G'. Testing against row.first beforehand keeps the unsigned subtraction
    // from wrapping.
    const quint32 code = event->nativeScanCode();
    for (const auto& row : rows)
        if (code >= row.first && code - row.first < qstrlen(row.letters))
            return row.letters[code - row.first];
#endif
    return 0;
}

bool isLetter(const QKeyEvent* event, char letter)
{
    return latinLetter(event) == letter;
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt;
}

}

BattleView::BattleView(QWidget* parent)
    : QGraphicsView(parent)
{
    setDragMode(QGraphicsView::NoDrag);
    setInteractive(true);
}

BattleView::~BattleView() = default;

GridScene::GridScene(const QRectF& rect, QObject* parent)
    : QGraphicsScene(rect, parent)
{ }

GridScene::~GridScene() = default;

// Runs for the exposed rectangle, which may be a small part of the scene. The brush is painted
// first so that the lines lie over it, and later grids are drawn over earlier ones.
void GridScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    QGraphicsScene::drawBackground(painter, rect);
    for (const GridSpec& grid : m_grids) {
        // A step of 0 would divide by zero below and keep the loops from advancing.
        if (grid.step <= 0)
            continue;
        painter->setPen(QPen(grid.colour, grid.penWidth, Qt::PenStyle(grid.penStyle), Qt::SquareCap, Qt::BevelJoin));
        // Starts at a multiple of the step, not at the rectangle's edge, so that partial repaints
        // put the lines in the same places. With a step of 50 and a left edge of 120 it starts at
        // 100, and the next line is at 150.
        const qreal left = std::floor(rect.left() / grid.step) * grid.step;
        const qreal top  = std::floor(rect.top() / grid.step) * grid.step;
        for (qreal x = left; x < rect.right(); x += grid.step)
            painter->drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
        for (qreal y = top; y < rect.bottom(); y += grid.step)
            painter->drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    }
}

BattleWidget::BattleWidget(Core::IBattleView& view, Core::IBattleControl& control, Core::IAIFactory& aiFactory,
    const LibraryModelsProvider* modelsProvider, const Core::BattleFieldGeometry& geometry, const ICursorLibrary* cursorLibrary,
    Sound::IMusicBox* musicBox, IAppSettings* appSettings, QWidget* parent)
    : QDialog(parent)
    , m_controlPlan(new BattleControlPlan(this))
    , m_cursorLibrary(cursorLibrary)
    , m_musicBox(musicBox)
    , m_view(view)
    , m_control(control)
    , m_modelsProvider(modelsProvider)
    , m_appSettings(appSettings)
{
    DialogUtils::commonDialogSetup(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QVBoxLayout* layout = DialogUtils::makeMainDialogFrame(this, true);
    layout->setSpacing(0);

    m_field = new BattleFieldItem(m_cursorLibrary, m_musicBox, m_modelsProvider, m_view, m_control, geometry, m_controlPlan);

    auto* battleView = new BattleView(this);
    layout->addWidget(battleView);
    m_controlWidget = new BattleControlWidget(m_view, m_control, aiFactory, m_controlPlan, m_modelsProvider, this);
    layout->addWidget(m_controlWidget);

    if (m_cursorLibrary)
        setCursor(m_cursorLibrary->getOther(ICursorLibrary::Type::Pointer));

    // The scene gets no parent, so the destructor deletes it explicitly.
    m_scene = new GridScene(QRectF(0, 0, 800, 556), nullptr);
    m_scene->setBackgroundBrush(QBrush(Qt::black, Qt::SolidPattern));
    battleView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    battleView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    battleView->setScene(m_scene);
    // The view's own size hint stops at two thirds of the screen: on a 768 pixels high screen the
    // field's top and bottom rows would be cut off.
    const int frame = 2 * battleView->frameWidth();
    // With a frame width of 1 the minimum is 802 x 558 for the 800 x 556 scene.
    battleView->setMinimumSize(m_scene->sceneRect().size().toSize() + QSize(frame, frame));
    m_scene->addItem(m_field);

    auto* tickTimer = new TickTimer(this);
    // The field is the connection's context object, so deleting it ends the connection and no
    // later tick can reach it.
    connect(tickTimer, &TickTimer::tick, m_field, [this](uint32_t ms) { m_field->tick(int(ms)); });

    connect(m_field, &BattleFieldItem::showInfo, this, &BattleWidget::showInfoWidget);
    connect(m_field, &BattleFieldItem::hideInfo, this, &BattleWidget::hideInfoWidget);
    connect(m_field, &BattleFieldItem::heroInfoShow, this, &BattleWidget::heroInfoShow);
    connect(m_controlWidget, &BattleControlWidget::showSettings, this, &BattleWidget::showSettingsDialog);
    // Surrender rejects the dialog, whereas a finished live battle accepts it, so the dialog's
    // result tells the two apart.
    connect(m_controlWidget, &BattleControlWidget::surrenderBattle, this, &QDialog::reject);

    m_view.addNotify(this);

    m_controlWidget->setFocusPolicy(Qt::NoFocus);

    // HeroInfoWidget picks captions by position: 0 to 3 for the stats, 4 and 5 for the rows with
    // icons, 6 for mana. Keep this order.
    const QStringList captions{
        tr("Att:"), tr("Def:"), tr("Sp:"), tr("Int:"), tr("Morale:"), tr("Luck:"), tr("Mana", "short version")};
    m_heroInfoLeft  = new HeroInfoWidget(m_modelsProvider, captions, this);
    m_heroInfoRight = new HeroInfoWidget(m_modelsProvider, captions, this);
    m_heroInfoLeft->hide();
    m_heroInfoRight->hide();
}

BattleWidget::~BattleWidget()
{
    // No notification may reach the destroyed widget.
    m_view.removeNotify(this);
    delete m_heroInfoRight;
    delete m_heroInfoLeft;
    delete m_infoWidget;
    // The field goes before the scene: its destructor takes it out of the scene, while a scene
    // deleted first would delete the field too and leave m_field dangling. The background pictures
    // are left to the scene.
    delete m_field;
    delete m_scene;
}

void BattleWidget::setAI(bool attacker, bool defender)
{
    m_controlWidget->setAI(attacker, defender);
}

// The stored handle also decides whether the dialog closes at the end, so it has to be set before
// the battle finishes.
void BattleWidget::setReplay(Core::IReplayHandle* replay)
{
    m_controlWidget->setReplay(replay);
    m_replay = replay;
}

void BattleWidget::setBackground(QPixmap pixmap)
{
    if (pixmap.isNull()) {
        QImage image(800, 556, QImage::Format_RGB888);
        image.fill(Qt::darkGreen);
        pixmap = QPixmap::fromImage(image);
    }
    auto* item = new QGraphicsPixmapItem(pixmap);
    item->setPos(0, 0);
    // Puts the picture beneath items at the default z value of 0. Pictures from later calls share
    // this value and so cover the earlier ones.
    item->setZValue(-1000);
    m_scene->addItem(item);
}

void BattleWidget::showSettingsDialog()
{
    if (m_appSettings)
        m_appSettings->showSettingsEditor(this);
    update();
}

void BattleWidget::onBattleFinished(Core::BattleResult)
{
    // Set for replays as well; from here on, modifier presses no longer reach the plan.
    m_battleFinished = true;
    // Closing from the event loop lets the notification return to its caller first. With the
    // dialog as context, the call is dropped if the dialog is destroyed before then.
    if (!m_replay)
        QTimer::singleShot(1, this, &QDialog::accept);
}

// Replaces a popup that is still open, so there is at most one. A stack without adventure data
// leaves the current popup as it is.
void BattleWidget::showInfoWidget(const Core::BattleStack* stack, QPoint pos)
{
    if (!stack || !stack->adventure)
        return;
    delete m_infoWidget;
    m_infoWidget = new UnitInfoWidget(stack, stack->adventure, m_modelsProvider, false, this);
    // A dialog at (200, 100) and a pos of (300, 50) ask for (540, 250).
    DialogUtils::moveWidgetWithinVisible(m_infoWidget, this->pos() + pos + QPoint(40, 100));
    m_infoWidget->show();
}

void BattleWidget::hideInfoWidget()
{
    if (!m_infoWidget)
        return;
    m_infoWidget->hide();
    // The popup may be handling the current event.
    m_infoWidget->deleteLater();
    // Cleared so that neither the next popup nor the destructor deletes the old one again; a
    // second hide request then does nothing.
    m_infoWidget = nullptr;
}

// The flags give the full state of both panels: a false one hides its panel. A side may be flagged
// only if it has a hero, as setHero reads it without a check. The UI settings are fetched at each
// call, so changes show the next time a panel opens.
void BattleWidget::heroInfoShow(bool attacker, bool defender)
{
    if (attacker) {
        const IAppSettings::UI ui = m_appSettings ? m_appSettings->ui() : IAppSettings::UI{};
        m_heroInfoLeft->setHero(m_view.getHero(Core::BattleStack::Side::Attacker), ui);
        // The panels are windows of their own and need global coordinates. A width hint of 75 puts
        // the left edge at -77, leaving a gap of 2 beside the dialog.
        m_heroInfoLeft->move(mapToGlobal(QPoint(-m_heroInfoLeft->sizeHint().width() - 2, 0)));
        m_heroInfoLeft->show();
    } else {
        m_heroInfoLeft->hide();
    }
    if (defender) {
        const IAppSettings::UI ui = m_appSettings ? m_appSettings->ui() : IAppSettings::UI{};
        m_heroInfoRight->setHero(m_view.getHero(Core::BattleStack::Side::Defender), ui);
        m_heroInfoRight->move(mapToGlobal(QPoint(sizeHint().width() + 2, 0)));
        m_heroInfoRight->show();
    } else {
        m_heroInfoRight->hide();
    }
}

// Prepares music and effect at each show event, not once per battle. Both prepare calls may give
// nothing, and the battle then runs without that sound.
void BattleWidget::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_musicBox)
        return;
    Sound::IMusicBox::MusicSettings music(Sound::IMusicBox::MusicSettings::Preset::Combat);
    music.fadeIn = 2000;
    music.loop   = true;
    if (auto sound = m_musicBox->musicPrepare(music))
        sound->play();
    Sound::IMusicBox::EffectSettings effect;
    effect.preset = Sound::IMusicBox::EffectSettings::Preset::Battle;
    if (auto sound = m_musicBox->effectPrepare(effect))
        sound->play();
}

void BattleWidget::keyPressEvent(QKeyEvent* event)
{
    // The shortcuts work without modifiers only, so Shift+W does not trigger waiting.
    const bool plain = event->modifiers() == Qt::NoModifier;
    if (plain && isLetter(event, 'W')) {
        m_controlWidget->triggerWait();
        event->accept();
    } else if (plain && isLetter(event, 'G')) {
        m_controlWidget->toggleSplashAttack();
        event->accept();
    } else if (plain && (isLetter(event, 'D') || event->key() == Qt::Key_Space)) {
        m_controlWidget->triggerGuard();
        event->accept();
    } else if (isModifierKey(event->key())) {
        event->accept();
        if (!m_battleFinished)
            m_controlPlan->setModifiers(event->modifiers());
    } else {
        // Not the dialog's handling: Escape and Enter do not close the battle.
        QWidget::keyPressEvent(event);
    }
}

void BattleWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (isModifierKey(event->key())) {
        event->accept();
        // Unlike a press, a release is passed on after the battle has finished too, so a modifier
        // held at the end does not stay set in the plan. Releasing Shift while Control is down
        // leaves Control.
        m_controlPlan->setModifiers(event->modifiers());
    } else {
        QWidget::keyReleaseEvent(event);
    }
}

}
