/*
 * Plays a battle between two fixed armies with the AI on both sides, shows it in a battle widget
 * and then reports the outcome in a dialog. DemoBattle owns the armies, the field and the battle
 * manager, and listens to the manager to record the winner and count actions. Before the start,
 * showPlaceholders gives a drawn sprite to the field items that have none. When the widget closes
 * as accepted, resultInfo compares the stacks' counts and fills the result dialog. The battle is
 * declared before the widget because the widget works on its manager.
 */
#include "Application.hpp"
#include "BattleFieldItem.hpp"
#include "BattleManager.hpp"
#include "BattleResultDialog.hpp"
#include "BattleStackSpriteItem.hpp"
#include "BattleWidget.hpp"
#include "GuiHero.hpp"
#include "GuiUnit.hpp"
#include "RecordListModels.hpp"
#include "ISprite.hpp"
#include "LibraryModelsProvider.hpp"
#include "PixmapFit.hpp"
#include "SpriteItem.hpp"

#include "CoreApplication.hpp"
#include "IRandomGeneratorFactory.hpp"
#include "Logger.hpp"

#include "Battle/BattleArmy.hpp"
#include "Battle/BattleFieldPreset.hpp"
#include "Battle/BattleHero.hpp"
#include "Battle/BattleStack.hpp"
#include "Database/IGameDatabase.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureHero.hpp"
#include "Rules/AdventureEstimation.hpp"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;

namespace {

using Side = Core::BattleStack::Side;

// A drawn stand-in for a missing battle sprite: a figure in the side's colour with the unit's
// name, one frame sequence per group the field plays, standing in the lower half of its canvas
// as a unit stands in its cell. The figure's rim has an alpha of 241, the pixels the selection
// outline redraws; a figure drawn for a left-facing stack has its name mirrored, so that it reads
// right once the field mirrors the sprite.
class PlaceholderBattleSprite : public ISprite {
public:
    // Draws every frame of every group up front, so later calls only hand out shared sequences.
    // The map lists the groups that exist, each with its frame count and its cycle time.
    PlaceholderBattleSprite(const QString& name, QColor colour, bool large, bool mirroredText)
    {
        const QSize canvas(large ? 100 : 64, 150);
        // group: frames, cycle ms
        const std::map<int, std::pair<int, int>> groups{{0, {8, 560}}, {1, {4, 800}}, {2, {4, 1600}}, {3, {3, 400}},
            {4, {3, 400}}, {5, {5, 600}}, {7, {2, 200}}, {11, {5, 600}}, {12, {5, 600}}, {13, {5, 600}}, {14, {5, 600}},
            {15, {5, 600}}, {16, {5, 600}}};
        for (const auto& [group, spec] : groups) {
            auto sequence                               = std::make_shared<SpriteSequence>();
            sequence->m_boundarySize                    = canvas;
            sequence->m_params.m_animationCycleDuration = spec.second;
            // Groups 14 to 16 have five frames, so index 3 is their fourth; the other groups hold
            // -1.
            sequence->m_params.m_specialFrameIndex      = group >= 14 ? 3 : -1;
            for (int frame = 0; frame < spec.first; ++frame)
                sequence->m_frames.append(
                    {drawFrame(canvas, name, colour, group, frame, spec.first, mirroredText), QPoint(0, 0)});
            m_groups[group] = sequence;
        }
    }

    int        getGroupsCount() const override { return int(m_groups.size()); }
    QList<int> getGroupsIds() const override
    {
        QList<int> ids;
        for (const auto& entry : m_groups)
            ids.append(entry.first);
        return ids;
    }
    // A group that was not built gives a null pointer, so callers must check before using the
    // sequence.
    SpriteSequencePtr getFramesForGroup(int groupId) const override
    {
        const auto it = m_groups.find(groupId);
        return it == m_groups.end() ? nullptr : it->second;
    }

private:
    // Paints one frame. The group decides how the figure differs from its resting shape: lean
    // shifts it sideways, drop lowers its top, bob moves it up and down, and body changes its
    // colour. A group without a case is drawn at rest.
    static QPixmap drawFrame(
        QSize canvas, const QString& name, QColor colour, int group, int frame, int frames, bool mirroredText)
    {
        QPixmap pixmap(canvas);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Progress through the group from 0 to 1: five frames give 0, 0.25, 0.5, 0.75 and 1. A
        // group of one frame would divide by zero, hence the test.
        const double t    = frames > 1 ? double(frame) / (frames - 1) : 0;
        QColor       body = colour;
        double       lean = 0, drop = 0, bob = 0;
        switch (group) {
            case 0: bob = (frame % 2) * 3; break;                       // moving
            case 1: body = body.lighter(100 + 40 * (frame % 2)); break; // idle
            case 3: body = QColor(220, 60, 40); break;                  // hit
            case 4: lean = -6 * t; break;                               // defend
            case 5: drop = 50 * t; break;                               // death
            case 11:
            case 12:
            // Leans out and back. With five frames the limit is 5 / 2 + 1 = 3, so frames 0 to 2
            // use t and the rest 1 - t, which gives leans of 0, 3, 6, 3 and 0 pixels.
            case 13: lean = 12 * (frame < frames / 2 + 1 ? t : 1 - t); break; // attack
            case 14:
            case 15:
            case 16: body = body.lighter(100 + 20 * frame); break; // shoot
            default: break;
        }
        const int    w = canvas.width();
        // The drop is added to the top and taken from the height, so the bottom edge stays at 128
        // while the figure sinks. At the last death frame the top is at 112 and 16 pixels of
        // height remain.
        const QRectF figure(6 + lean, 62 + drop + bob, w - 12, 66 - drop);
        QPainterPath path;
        path.addRoundedRect(figure, 10, 10);
        painter.fillPath(path, body);
        painter.setPen(QColor(255, 240, 190, 241));
        painter.drawPath(path);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(10);
        font.setBold(true);
        painter.setFont(font);
        // These two calls map x to w - x, so everything drawn after them comes out mirrored. They
        // must follow the drawing of the body and rim, which are not meant to be flipped.
        if (mirroredText) {
            painter.translate(w, 0);
            painter.scale(-1, 1);
        }
        // The figure's rectangle in mirrored coordinates, needed because a lean takes the figure
        // off centre. With w = 64 and a lean of -6 the figure spans 0 to 52, the label 12 to 64,
        // and the mirroring puts the label back on 0 to 52.
        const QRectF label(w - figure.right(), figure.top(), figure.width(), figure.height());
        // The name is left out once the figure gets too low for it: in the death group the drop is
        // 0, 12.5, 25, 37.5 and 50, so the last two frames have no text.
        if (drop < 30)
            painter.drawText((mirroredText ? label : figure).adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, name);
        return pixmap;
    }

    std::map<int, SpriteSequencePtr> m_groups;
};

// "sod.unit.black_knight" -> "black knight"
QString shortName(const std::string& id)
{
    // An id without a dot is kept whole, since rfind then returns npos and npos + 1 wraps to 0.
    QString name = QString::fromStdString(id.substr(id.rfind('.') + 1));
    return name.replace('_', ' ');
}

// Two armies of the database, the battle between them and the field that shows it; the AI plays
// both sides, one action per step.
class DemoBattle : public Core::BattleNotifyEmpty {
public:
    // Builds the battle in layers: the adventure armies are filled, then estimated for the
    // terrain, then wrapped in battle armies, and the manager comes last because it takes those. A
    // missing terrain or unit throws before any manager exists.
    DemoBattle(const Core::IGameDatabase* db, const Core::IRandomGeneratorFactory* rngFactory, uint64_t seed)
        : m_db(db)
    {
        const Core::LibraryTerrain* terrain = db->terrains()->find("sod.terrain.grass");
        if (!terrain)
            throw std::runtime_error("the database has no terrain 'sod.terrain.grass'");
        fill(m_attacker, "sod.hero.orrin",
            {{"sod.unit.pikeman", 30}, {"sod.unit.archer", 18}, {"sod.unit.griffin", 9}, {"sod.unit.swordsman", 7},
                {"sod.unit.cavalier", 3}});
        fill(m_defender, "sod.hero.sandro",
            {{"sod.unit.skeleton", 40}, {"sod.unit.walking_dead", 20}, {"sod.unit.wight", 8}, {"sod.unit.vampire", 6},
                {"sod.unit.lich", 4}, {"sod.unit.black_knight", 2}});
        Core::AdventureEstimation estimation(db);
        estimation.calculateArmy(m_attacker, terrain);
        estimation.calculateArmy(m_defender, terrain);
        // The battle armies are given the addresses of the adventure armies in this object, so
        // those members must stay in place as long as the battle runs.
        m_att = std::make_unique<Core::BattleArmy>(&m_attacker, Side::Attacker);
        m_def = std::make_unique<Core::BattleArmy>(&m_defender, Side::Defender);

        m_preset.field                              = {15, 11};
        m_preset.obstacles                          = {{6, 2}, {7, 2}, {7, 7}, {8, 8}, {5, 9}};
        std::shared_ptr<Core::IRandomGenerator> rng = rngFactory->create();
        // Seeded before the manager receives it, so that the manager's draws follow from the seed
        // given to the constructor.
        rng->setSeed(seed);
        // The callback supplies the record behind a summoned stack: it appends the unit to the
        // summoning side's army, estimates that one stack and returns its address. The army keeps
        // owning the stack. The callback captures this object, so it must not be called after the
        // battle is gone.
        m_manager = std::make_unique<Core::BattleManager>(*m_att, *m_def, m_preset, rng, db->gameRules(),
            [this, terrain](Side side, Core::LibraryUnitConstPtr unit, int32_t count) {
                Core::AdventureArmy&  army  = side == Side::Attacker ? m_attacker : m_defender;
                Core::AdventureStack& stack = army.squad.summonedStacks.emplace_back(unit, count);
                Core::AdventureEstimation(m_db).calculateArmySummon(army, terrain, &stack);
                return &stack;
            });
        m_manager->addNotify(this);
    }

    // The destructor's body runs before the members are destroyed, so the manager still exists
    // when this listener is taken off it.
    ~DemoBattle() override { m_manager->removeNotify(this); }

    Core::BattleManager&             manager() { return *m_manager; }
    const Core::BattleFieldGeometry& field() const { return m_preset.field; }
    int                              winner() const { return m_winner; }
    int                              actions() const { return m_actions; }

    void onBattleFinished(Core::BattleResult result) override { m_winner = result.winner; }
    // Control becoming available counts as one action; the notice that it is no longer available
    // adds nothing, or each action would count twice.
    void onControlAvailableChanged(bool available) override { m_actions += available ? 1 : 0; }

private:
    void fill(Core::AdventureArmy& army, const std::string& heroId, const std::vector<std::pair<std::string, int>>& stacks)
    {
        // The hero as the record starts: the class's parameters, skills and spells at level 1.
        Core::resetToRecordStart(army.hero, m_db->heroes()->find(heroId));
        for (const auto& [id, count] : stacks) {
            // Checked here so that a wrong id in the lists above is reported by name rather than
            // stored as a null unit.
            const Core::LibraryUnit* unit = m_db->units()->find(id);
            if (!unit)
                throw std::runtime_error("the database has no unit '" + id + "'");
            army.squad.stacks.emplace_back(unit, count);
        }
    }

    const Core::IGameDatabase*           m_db;
    // Members are destroyed in reverse order, so the manager goes first, then the battle armies,
    // then the adventure armies they were built on. Keep this order when adding members.
    Core::AdventureArmy                  m_attacker;
    Core::AdventureArmy                  m_defender;
    Core::BattleFieldPreset              m_preset;
    std::unique_ptr<Core::BattleArmy>    m_att;
    std::unique_ptr<Core::BattleArmy>    m_def;
    std::unique_ptr<Core::BattleManager> m_manager;
    // 0 is the attacker, 1 the defender and 2 neither; it stays 2 until the manager reports a
    // result.
    int                                  m_winner  = 2;
    int                                  m_actions = 0;
};

// A stack without its own battle sprite stands as the shipped stub; a hero without one (and a stack
// when no pack has the stub) gets a drawn figure. Items that have a sprite keep it.
void showPlaceholders(BattleFieldItem* field, Core::BattleManager& manager)
{
    for (const Core::BattleStack* stack : manager.getAllStacks(false)) {
        const BattleFieldItem::StackInfo* info = field->stackInfo(stack);
        // Stacks without an item on the field or without a unit record cannot be drawn, and those
        // that already have a sprite must not be overwritten.
        if (!info || !info->item || !stack->library || info->item->getSprite())
            continue;
        const bool attacker = stack->side == Side::Attacker;
        // The defender's name is drawn mirrored because its sprites face left and the field flips
        // them.
        auto       sprite   = std::make_shared<PlaceholderBattleSprite>(shortName(stack->library->id),
            attacker ? QColor(40, 70, 160) : QColor(120, 40, 110), stack->library->traits.large, !attacker);
        info->item->setSprite(sprite);
        // The group and duration repeat what PlaceholderBattleSprite builds: group 2 with a cycle
        // of 1600 ms here and group 1 with 800 ms below. Change them together.
        info->item->setAnimGroup({2, 1600, 0, -1, -1, true, false});
        info->item->setAnimGroupSporadic({1, 800, 0, -1, -1, false, false});
    }
    for (SpriteItemObj* hero : field->heroItems()) {
        if (hero->getSprite())
            continue;
        // A hero item is told apart by its place alone: a negative x is the attacker's side,
        // anything else the defender's.
        const bool attacker = hero->pos().x() < 0;
        hero->setSprite(
            std::make_shared<PlaceholderBattleSprite>(QStringLiteral("hero"), QColor(150, 120, 40), false, !attacker));
        hero->setAnimGroup({1, 1500, 0, -1, -1, true, false});
    }
}

// The outcome for the result dialog: each side's hero, whether it won, and what each stack lost.
BattleResultDialog::ResultInfo resultInfo(DemoBattle& battle, const LibraryModelsProvider* provider)
{
    Core::BattleManager&           manager = battle.manager();
    const int                      winner  = battle.winner();
    BattleResultDialog::ResultInfo info;
    // The index doubles as the winner's number, 0 for the attacker and 1 for the defender, so
    // comparing it with winner marks the right side, and a winner of 2 marks neither.
    for (int i = 0; i < 2; ++i) {
        const Side                    side    = i == 0 ? Side::Attacker : Side::Defender;
        BattleResultDialog::SideInfo& entry   = info.sides[size_t(i)];
        const Core::BattleHero*       hero    = manager.getHero(side);
        // A side without a hero, or whose hero has no record, leaves this null; it then appears as
        // "Neutral" with an empty portrait passed on.
        const GuiHero*                guiHero = hero && hero->library ? provider->heroes()->find(hero->library) : nullptr;
        entry.name                            = guiHero ? guiHero->getName(-1) : QStringLiteral("Neutral");
        entry.portrait = pictureOrName(guiHero ? guiHero->getPortraitLarge() : QPixmap(), entry.name, PictureSize::portraitLarge);
        entry.isWinner = winner == i;
        for (const Core::BattleStack* stack : manager.getAllStacks(false)) {
            if (stack->side != side || !stack->adventure || !stack->library)
                continue;
            // The loss is the adventure stack's count less what the battle stack has now: 30
            // pikemen with 12 left give 18. Stacks that lost nothing, or grew, are not listed.
            const int lost = stack->adventure->count - stack->count;
            if (lost <= 0)
                continue;
            const GuiUnit* unit     = provider->units()->find(stack->library);
            const QPixmap  portrait = pictureOrName(unit ? unit->getPortraitSmall() : QPixmap(),
                unit ? unit->getName() : shortName(stack->library->id), PictureSize::iconSmall);
            // The last value is true when nothing of the stack is left.
            entry.losses.append({portrait, lost, stack->count <= 0});
        }
    }
    info.goodResult = winner == 0;
    // The test for 2 must come first, because the other branch uses winner as an index and only
    // entries 0 and 1 are filled.
    info.mainText   = winner == 2
          ? QStringLiteral("Both armies fell.")
          : QStringLiteral("%1 wins the battle in %2 actions.").arg(info.sides[size_t(winner)].name).arg(battle.actions());
    return info;
}

}

int main(int argc, char** argv)
{
    return runGuiProgram([&] {
        Core::CoreApplication core("BattleFieldDemo");
        Application           app(&core, "BattleFieldDemo");
        QApplication          qtApp(argc, argv);
        loadContentOrThrow(app);
        // The first argument is the seed, 42 without one. std::stoull throws if the text does not
        // start with a number.
        const uint64_t               seed = argc > 1 ? std::stoull(argv[1]) : 42;
        DemoBattle                   battle(app.getGameDatabase(), core.getRandomGeneratorFactory(), seed);
        Core::BattleManager&         manager  = battle.manager();
        const LibraryModelsProvider* provider = app.getModelsProvider();
        {
            // The inner block destroys the widget before the result dialog opens, while the battle
            // outside it lives on for resultInfo.
            BattleWidget widget(manager, manager, manager, provider, battle.field(), app.getCursorLibrary(), app.getMusicBox(),
                app.getAppSettings(), nullptr);
            widget.setWindowTitle(QStringLiteral("Zarovia battle demo"));
            widget.setAI(true, true);
            widget.setBackground(QPixmap());
            // Done before the timer below starts the battle, so that the stacks have a figure from
            // the first action on.
            showPlaceholders(widget.fieldItem(), manager);
            addNoImportNotice(&widget);
            // The battle starts once the dialog is on screen.
            QTimer::singleShot(300, &widget, [&manager] { manager.start(); });
            // Closing the widget without accepting it ends the program without a result dialog.
            if (widget.exec() != QDialog::Accepted)
                return 0;
        }
        BattleResultDialog result(provider, nullptr);
        result.setResultInfo(resultInfo(battle, provider));
        result.exec();
        return 0;
    });
}
