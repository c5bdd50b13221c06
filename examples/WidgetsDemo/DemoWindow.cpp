// The demo's window: the game widgets over a hero of the database in use.

#include "DemoWindow.hpp"

#include "AdventureKingdomStatusWidget.hpp"
#include "DarkFrame.hpp"
#include "DialogUtils.hpp"
#include "FlatButton.hpp"
#include "GuiAdventureArmy.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiFaction.hpp"
#include "GuiHero.hpp"
#include "GuiUnit.hpp"
#include "GuiSkill.hpp"
#include "HeroLevelupDialog.hpp"
#include "HeroMainDialog.hpp"
#include "HeroParameterWidget.hpp"
#include "HoverHelper.hpp"
#include "LibraryMetaTypes.hpp"
#include "LibraryModelsProvider.hpp"
#include "PrimaryStatsWidget.hpp"
#include "RecordListModels.hpp"
#include "ResizeableComboBox.hpp"
#include "RichTextTemplates.hpp"
#include "RngLabel.hpp"
#include "SkillsGridWidget.hpp"
#include "SpellBookDialog.hpp"
#include "Sporadic.hpp"
#include "SpriteItem.hpp"
#include "TickTimer.hpp"
#include "UiCommonModel.hpp"
#include "UnitAnimatedPortrait.hpp"
#include "UnitInfoWidget.hpp"

#include "Logger.hpp"

#include "Database/IGameDatabase.hpp"
#include "RandomGenerator.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureEstimation.hpp"
#include "Rules/AdventureKingdom.hpp"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <map>
#include <memory>

using namespace Zarovia;
using namespace Zarovia::Gui;

namespace {

QString text(const char* source)
{
    return QApplication::translate("WidgetsDemo", source);
}

// Seven empty stack slots; the wrappers are made over them once.
Core::AdventureArmy emptyArmy()
{
    Core::AdventureArmy army;
    army.squad.stacks.resize(7);
    return army;
}

// A drawn stand-in for a missing battle sprite: group 0 a bar that grows over ten frames, group 1
// four frames of a fading flash (the occasional animation).
class PlaceholderSprite : public ISprite {
public:
    // Both groups are drawn once up front, and getFramesForGroup then only hands out shared
    // pointers. A QApplication must already exist, because QPixmap cannot be used without one.
    PlaceholderSprite()
    {
        const QSize size(60, 80);
        auto        normal = std::make_shared<SpriteSequence>();
        for (int frame = 0; frame < 10; ++frame) {
            QPixmap  pixmap(size);
            QPainter painter(&pixmap);
            painter.fillRect(pixmap.rect(), QColor(40, 30, 20));
            painter.setPen(QColor(0xED, 0xD5, 0x7A));
            painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
            // The foot of the bar stays at y 74 while its height grows by 6 a frame: frame 0 is 6
            // high from y 68, frame 9 is 60 high from y 14.
            const int bar = 6 + 6 * frame;
            painter.fillRect(QRect(20, 74 - bar, 20, bar), QColor(0xED, 0xD5, 0x7A));
            painter.drawText(QRect(0, 2, 60, 14), Qt::AlignCenter, QString::number(frame));
            normal->m_frames.append({pixmap, QPoint(0, 0)});
        }
        normal->m_boundarySize = size;
        // The copy is a sequence of its own that takes over the boundary size set just above, so
        // that size has to be set first. Its frames are dropped; normal keeps its ten.
        auto flash             = std::make_shared<SpriteSequence>(*normal);
        flash->m_frames.clear();
        for (int frame = 0; frame < 4; ++frame) {
            QPixmap pixmap(size);
            // The white fades with alpha 220, 170, 120 and 70. A fifth frame would still have 20,
            // a sixth -30, which is outside QColor's range.
            pixmap.fill(QColor(255, 255, 255, 220 - 50 * frame));
            flash->m_frames.append({pixmap, QPoint(0, 0)});
        }
        m_groups = {{0, normal}, {1, flash}};
    }

    int               getGroupsCount() const override { return int(m_groups.size()); }
    QList<int>        getGroupsIds() const override { return {0, 1}; }
    SpriteSequencePtr getFramesForGroup(int groupId) const override
    {
        // An unknown group gives null; operator[] would add an entry and cannot be used in a const
        // method.
        auto it = m_groups.find(groupId);
        return it == m_groups.end() ? nullptr : it->second;
    }

private:
    std::map<int, SpriteSequencePtr> m_groups;
};

}

namespace Zarovia::WidgetsDemo {

// m_gui is built over the address of m_army, so m_army has to be declared before it and stay in
// place for the window's life. The body creates the widgets first and calls showHero last, because
// showHero writes to them without null checks.
DemoWindow::DemoWindow(const LibraryModelsProvider* provider, const Core::IGameDatabase* database)
    : m_provider(provider)
    , m_database(database)
    , m_placeholder(std::make_shared<PlaceholderSprite>())
    , m_army(emptyArmy())
    , m_gui(provider->units(), provider->heroes(), &m_army)
{
    setWindowTitle("Zarovia game widgets demo");
    m_gui.getHero()->createSkillsModelsIfNeeded(provider->skills());

    QVBoxLayout* content = DialogUtils::makeMainDialogFrame(this, false);
    content->setContentsMargins(12, 12, 12, 8);
    m_hoverHelper = new HoverHelper(provider, this);

    auto* heroes = new ResizeableComboBox(this);
    heroes->setModel(provider->heroes());
    m_heroName = new DarkFrameLabel(this);
    m_heroName->setAttribute(Qt::WA_Hover);
    m_heroName->setMargin(4);
    m_heroName->setProperty("popupOffset", QPoint(20, 90));
    m_hoverHelper->addWidgets({m_heroName});

    m_stats = new PrimaryStatsWidget(provider, this);
    m_stats->setMinimumHeight(80);
    m_morale = new MoraleLabel(provider, this);
    m_luck   = new LuckLabel(provider, this);
    for (RngLabel* label : {static_cast<RngLabel*>(m_morale), static_cast<RngLabel*>(m_luck)}) {
        label->setProperty("popupOffset", QPoint(300, 200));
        label->setProperty("popupOffsetAnchorVert", "center");
        m_hoverHelper->addWidgets({label});
    }
    auto* rng = new QHBoxLayout;
    rng->addStretch();
    rng->addWidget(m_morale);
    rng->addSpacing(10);
    rng->addWidget(m_luck);
    rng->addStretch();
    m_skills = new SkillsGridWidget(provider, this);

    auto* left = new QVBoxLayout;
    left->addWidget(heroes);
    left->addWidget(m_heroName);
    left->addWidget(m_stats);
    left->addLayout(rng);
    left->addWidget(m_skills);
    left->addStretch();

    m_parameters = new HeroParameterWidget(provider, this);
    m_parameters->setMinimumWidth(330);

    // Left empty here: showPortrait puts a new portrait into this box for each hero, so the place
    // above the caption is kept while the widget is replaced.
    m_portraitBox = new QVBoxLayout;
    m_unitCaption = new QLabel(this);
    m_unitCaption->setWordWrap(true);
    m_unitCaption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_unitCaption->setMaximumWidth(160);
    auto* right = new QVBoxLayout;
    right->addLayout(m_portraitBox);
    right->addWidget(m_unitCaption);
    right->addSpacing(10);
    right->addWidget(makeTickView());
    auto* tickCaption = new QLabel(text("Sprite item on the tick timer,<br>flashing now and then"), this);
    tickCaption->setAlignment(Qt::AlignHCenter);
    right->addWidget(tickCaption);
    right->addStretch();

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addSpacing(10);
    columns->addWidget(m_parameters, 1);
    columns->addSpacing(10);
    columns->addLayout(right);
    content->addLayout(columns, 1);

    // The dialogs over the chosen hero; the buttons get texts, which flat buttons do not paint.
    auto*                                                dialogs   = new QHBoxLayout;
    // Each row ties a button caption to the method its click runs. A new dialog needs a row here
    // and, to be reachable by name, a branch in DemoWindow::open too.
    const std::pair<const char*, void (DemoWindow::*)()> openers[] = {
        {"Hero screen", &DemoWindow::openHeroScreen},
        {"Unit card", &DemoWindow::openUnitCard},
        {"Spell book", &DemoWindow::openSpellBook},
        {"Level-up", &DemoWindow::openLevelup},
        {"Next day", &DemoWindow::nextDay},
    };
    for (const auto& [caption, open] : openers) {
        auto* button = new QPushButton(text(caption), this);
        connect(button, &QPushButton::clicked, this, open);
        dialogs->addWidget(button);
    }
    dialogs->addStretch();
    content->addLayout(dialogs);
    m_kingdomStatus = new AdventureKingdomStatusWidget(this);
    m_kingdomStatus->setResourceIcons(provider->ui()->resourceIconsSmall);
    m_kingdomStatus->setMinimumHeight(26);
    content->addWidget(m_kingdomStatus);

    auto* hoverLine = new DarkFrameLabel(this);
    hoverLine->setAlignment(Qt::AlignCenter);
    hoverLine->setMinimumHeight(22);
    m_hoverHelper->setHoverLabel(hoverLine);
    m_stats->setHoverLabel(hoverLine);
    m_skills->setHoverLabel(hoverLine);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hoverLine, 1);
    FlatButton* close = DialogUtils::makeAcceptButton(provider, this, nullptr, true);
    m_hoverHelper->addWidgets({close});
    bottom->addWidget(close);
    content->addLayout(bottom);

    // Connected after the model was set, so an index change made by setModel is not heard; the
    // direct call below shows the starting hero instead. Connecting earlier could run showHero
    // before its widgets exist.
    connect(heroes, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int row) { showHero(row); });
    showHero(heroes->currentIndex());
}

// Opens one of the dialogs by its button's caption in lower case without blanks ("heroscreen" ...).
DemoWindow::~DemoWindow() = default;

// Names are compared exactly, and an unknown one opens nothing. When a dialog opens, the call
// returns only after it is closed; main posts the call through a zero timer, so it runs inside the
// window's own event loop.
void DemoWindow::open(const QString& name)
{
    if (name == "heroscreen")
        openHeroScreen();
    else if (name == "unitcard")
        openUnitCard();
    else if (name == "spellbook")
        openSpellBook();
    else if (name == "level-up")
        openLevelup();
}

// The hero screen over the army, without controls: it shows and changes nothing.
void DemoWindow::openHeroScreen()
{
    HeroMainDialog dialog(m_provider, this);
    dialog.setSource(&m_gui, nullptr, nullptr);
    dialog.refresh();
    Kestrum::Logger(Kestrum::LogLevel::Info) << "WidgetsDemo: hero screen open";
    dialog.exec();
}

// The card of the first stack, as the hero screen opens it on a second click.
void DemoWindow::openUnitCard()
{
    // The card gets the address of the slot itself, not a copy, and exec keeps this method waiting
    // until the card is closed. With no valid stack nothing opens.
    for (const Core::AdventureStack& stack : m_army.squad.stacks) {
        if (!stack.isValid())
            continue;
        UnitInfoWidget card(nullptr, &stack, m_provider, true, this);
        Kestrum::Logger(Kestrum::LogLevel::Info) << "WidgetsDemo: unit card of " << stack.library->id << " open";
        card.exec();
        return;
    }
}

// The hero's book with every spell of the database written into it, costs by the rules model.
void DemoWindow::openSpellBook()
{
    // The book and the spells go into a copy, so the shown hero's army and figures stay as they
    // were. Only spells marked teachable are added.
    Core::AdventureArmy army = m_army;
    army.hero.hasSpellBook   = true;
    for (const Core::LibrarySpell* spell : m_database->spells()->records())
        if (spell->isTeachable)
            army.hero.spellbook.insert(spell);
    // Has to follow the inserts: the dialog is built from estimated.spells, which would otherwise
    // still reflect the hero without the added spells.
    Core::AdventureEstimation(m_database).calculateArmy(army, nullptr);
    SpellBookDialog book(army.hero.estimated.spells, m_provider, army.hero.mana, false, false, this);
    Kestrum::Logger(Kestrum::LogLevel::Info)
        << "WidgetsDemo: spell book open with " << army.hero.estimated.spells.size() << " spells";
    book.exec();
}

// The hero's next level by the rules model (seed 1), with its skill choices.
void DemoWindow::openLevelup()
{
    // Works on a copy, so the shown hero does not level up. The experience is set to exactly the
    // threshold that showHero's estimate left behind, and calculateArmy runs again on the new
    // value before the level-up is worked out.
    Core::AdventureArmy army = m_army;
    army.hero.experience     = army.hero.estimated.experienceNextLevel;
    Core::AdventureEstimation estimation(m_database);
    estimation.calculateArmy(army, nullptr);
    Core::RandomGenerator rng;
    // The fixed seed makes the random sequence repeat, so opening the dialog again for the same
    // hero starts from the same rolls.
    rng.setSeed(1);
    const Core::AdventureEstimation::LevelUpResult result = estimation.calculateHeroLevelUp(army.hero, rng);
    if (!result.valid)
        return;

    HeroLevelupDialog dialog(m_provider, this);
    dialog.setInfo(HeroLevelupDialog::decisionFor(m_provider, *m_gui.getHero(), result));
    // A local loop keeps this method, and with it the dialog on its stack, alive until the dialog
    // is closed. Both signals have to quit the loop: with accepted alone, a rejected dialog would
    // leave it running. The choice made is not read back here.
    QEventLoop wait;
    connect(&dialog, &QDialog::accepted, &wait, &QEventLoop::quit);
    connect(&dialog, &QDialog::rejected, &wait, &QEventLoop::quit);
    dialog.show();
    Kestrum::Logger(Kestrum::LogLevel::Info)
        << "WidgetsDemo: level-up to " << army.hero.level << " with " << result.choices.size() << " choices open";
    wait.exec();
}

// The kingdom earns the hero's daily income; a week has seven days and a month four weeks.
void DemoWindow::nextDay()
{
    for (const auto& [resource, amount] : m_kingdom.dayIncome.data)
        m_kingdom.currentResources.data[resource] += amount;
    // Each counter wraps to 1 and carries into the next. From day 7 of week 4 in month 1, the day
    // becomes 8 and wraps, the week becomes 5 and wraps, and the month becomes 2.
    if (++m_kingdom.day > 7) {
        m_kingdom.day = 1;
        if (++m_kingdom.week > 4) {
            m_kingdom.week = 1;
            ++m_kingdom.month;
        }
    }
    m_kingdomStatus->update(m_kingdom);
}

// Builds the view and also fills m_sporadic, of which the window has just one; a second call would
// replace the handle and leave the first item without flashes. The scene owns the item and the
// window owns the scene, so the raw item pointer in the lambdas stays valid while the window
// lives.
QWidget* DemoWindow::makeTickView()
{
    auto* scene = new QGraphicsScene(0, 0, 100, 100, this);
    auto* view  = new QGraphicsView(scene, this);
    view->setFixedSize(102, 102);
    auto* item = new SpriteItemObj;
    scene->addItem(item);
    item->setPos(50, 50);
    item->setSprite(m_placeholder);
    SpriteItem::AnimGroupSettings normal;
    normal.group               = 0;
    normal.durationMs          = 1500;
    normal.loop                = true;
    // Frame 9 is the last of the placeholder's ten, so the pause falls on the full bar.
    normal.pauseAtFrame        = 9;
    normal.pauseDurationFrames = 3;
    item->setAnimGroup(normal);
    SpriteItem::AnimGroupSettings flash;
    flash.group      = 1;
    flash.durationMs = 400;
    item->setAnimGroupSporadic(flash);

    m_sporadic = SporadicHandle(
        {true, 2000, 2000, [item] { item->triggerSporadic(); }, [this] { return m_orchestrator.checkEventLimit(10000, 5); }});
    auto* timer = new TickTimer(this);
    // One timer drives both. The item moves before the handle, so a flash triggered in this tick
    // gets its first time step on the next one.
    connect(timer, &TickTimer::tick, this, [this, item](uint32_t ms) {
        item->tick(int(ms));
        m_sporadic.tick(int(ms), false);
    });
    return view;
}

// The order matters: the hero and the stacks are set first, calculateArmy then fills in the
// estimates, externalChange tells the wrapper, and only then are the widgets filled, since they
// are given those estimates. A row without a record leaves the previous hero on show.
void DemoWindow::showHero(int row)
{
    const auto* record = recordOf<Core::LibraryHero>(m_provider->heroes()->index(row).data(SourceRecordRole));
    if (!record)
        return;
    GuiAdventureHero* hero = m_gui.getHero();
    hero->setHero(record);
    // Walks the slots, not the start stacks, so nothing of the previous hero is left over: with
    // three start stacks, slots 0 to 2 are filled and 3 to 6 emptied. Start stacks past the
    // seventh are ignored, and the slot count does not change.
    for (size_t i = 0; i < m_army.squad.stacks.size(); ++i) {
        const bool filled      = i < record->startStacks.size() && record->startStacks[i].id;
        // Taking the low end of the size range gives a hero the same army each time.
        m_army.squad.stacks[i] = filled ? Core::AdventureStack(record->startStacks[i].id, record->startStacks[i].stackSize.min)
                                        : Core::AdventureStack();
    }
    Core::AdventureEstimation(m_database).calculateArmy(m_army, nullptr);
    m_gui.externalChange();
    hero->refreshSkillsModels();
    Kestrum::Logger(Kestrum::LogLevel::Info) << "WidgetsDemo: hero " << record->id << " estimated";

    const Core::AdventureHero& source = *hero->getSource();
    // The two-argument arg fills both places in one pass, so a percent sign and digit in the
    // hero's name are not taken for a place marker.
    m_heroName->setText(
        captionTextTemplate.arg(hero->getName(), text("Level %1, %2").arg(source.level).arg(hero->getClassName())));
    m_heroName->setProperty("hoverName", hero->getName() + ", " + hero->getClassName());
    m_heroName->setProperty("popupDescr", hero->getGuiHero() ? hero->getGuiHero()->getBio() : QString());
    m_stats->setParams(source.estimated.primary);
    m_morale->setValue(m_army.squad.estimated.rngParams.morale);
    m_luck->setValue(m_army.squad.estimated.rngParams.luck);
    m_morale->setDetails(m_army.squad.estimated.moraleDetails);
    m_luck->setDetails(m_army.squad.estimated.luckDetails);
    m_skills->setParams(hero);
    m_parameters->setSource(&source);
    m_parameters->refresh();
    showPortrait();

    // Each hero starts with a fresh kingdom, so the days and resources gathered through nextDay
    // are dropped when another hero is chosen.
    m_kingdom           = Core::AdventureKingdom{};
    m_kingdom.dayIncome = source.estimated.dayIncome;
    m_kingdomStatus->update(m_kingdom);
}

// The first stack's unit on its faction's background, animated.
void DemoWindow::showPortrait()
{
    // Deleting the widget also takes it out of m_portraitBox. On the first call the pointer is
    // null and delete does nothing.
    delete m_portrait;
    m_portrait                        = nullptr;
    const Core::AdventureStack* stack = nullptr;
    for (const Core::AdventureStack& candidate : m_army.squad.stacks)
        if (!stack && candidate.isValid())
            stack = &candidate;
    // Each lookup is guarded: without a valid stack the unit, sprite and background stay null, the
    // count passed on is 0 and the caption says there is no stack.
    const GuiUnit* unit   = stack ? m_provider->units()->find(stack->library) : nullptr;
    ISpritePtr     sprite = unit ? unit->getBattleSprite() : nullptr;
    ISpritePtr     background;
    if (const GuiFaction* faction = stack ? m_provider->factions()->find(stack->library->factionId) : nullptr)
        background = faction->getUnitBackground();
    QString caption = unit ? unit->getNameWithCount(stack->count, GuiUnit::Variation::Normal) : text("No stack");
    // The unit's own sprite or the shipped stub; the drawn one only where no pack has either.
    if (unit && !sprite) {
        sprite = m_placeholder;
        caption += "<br>" + text("(drawn placeholder: no resource pack holds a sprite of this unit)");
    }
    m_portrait = new UnitAnimatedPortrait(sprite, background, stack ? stack->count : 0, true, this);
    m_portrait->startTimer();
    m_portraitBox->addWidget(m_portrait, 0, Qt::AlignHCenter);
    m_unitCaption->setText(caption);
}

}
