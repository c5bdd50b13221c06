#pragma once

// A battle for the battle view's parts: the battle fixture over the shipped "sod_base", the models
// provider of the same database over the GUI test services, cursors of distinct shapes, and stub
// sprites with every battle frame group in the pack (the shipped packs hold no sprites). Units
// can be given a presentation of their own (sprites, projectile, sounds), which the shipped
// database leaves empty. Part of the GUI test harness; link ZRBattleLogic, ZRCoreResource and
// ZRGuiGameWrappers.

#include "BattleFixture.hpp"
#include "ContentDatabase.hpp"
#include "ProviderTestServices.hpp"
#include "RecordListModels.hpp"
#include "ShapeCursorLibrary.hpp"

#include "Records/LibraryUnit.hpp"

#include <deque>
#include <functional>
#include <map>
#include <string>

namespace Zarovia::Testing {

// Frame groups of a battle sprite as the battle view names them.
namespace BattleGroup {
inline constexpr int Moving = 0, Idle = 1, Standing = 2, Hit = 3, Defend = 4, Death = 5, Turn = 7, AttackUp = 11,
                     AttackStraight = 12, AttackDown = 13, ShootUp = 14, ShootStraight = 15, ShootDown = 16, StartMoving = 20,
                     StopMoving = 21;
}

// One group of a test sprite: frame count and cycle time; a shooting group's release frame.
struct BattleGroupSpec {
    int    frames       = 1;
    int    cycleMs      = 100;
    int    specialFrame = -1;
    QPoint actionPoint{0, 0};
};

struct BattleViewFixture {
    using Groups = std::map<int, BattleGroupSpec>;

    // The groups of the stub unit sprites: every group the battle view plays, start and stop
    // included, shooting groups of five frames released at frame 3.
    static Groups stubUnitGroups()
    {
        using namespace BattleGroup;
        return {{Moving, {8, 100}}, {Idle, {4, 200}}, {Standing, {4, 100}}, {Hit, {3, 90}}, {Defend, {3, 90}}, {Death, {4, 120}},
            {Turn, {2, 60}}, {AttackUp, {5, 100}}, {AttackStraight, {5, 100}}, {AttackDown, {5, 100}}, {ShootUp, {5, 100, 3}},
            {ShootStraight, {5, 100, 3}}, {ShootDown, {5, 100, 3}}, {StartMoving, {2, 40}}, {StopMoving, {2, 40}}};
    }

    explicit BattleViewFixture(const Core::IGameDatabase* database = contentDatabase("sod_base"))
        : gui(database)
        , battle(database)
    {
        addBattleSprite("stub_unit_normal", QSize(60, 80), stubUnitGroups());
        addBattleSprite("stub_unit_wide", QSize(100, 80), stubUnitGroups());
        addBattleSprite("stub_hero", QSize(80, 100), {{BattleGroup::Idle, {4, 1500}}});
        addBattleSprite("stub_projectile", QSize(20, 20), {{0, {9, 100}}});
        rebuild();
    }

    // A sprite whose frames are filled with frameColor of their index.
    void addBattleSprite(const std::string& id, QSize canvas, const Groups& groups)
    {
        GroupSpecs              specs;
        SpritePack::GroupParams params;
        for (const auto& [group, spec] : groups) {
            specs[group]                           = coloredFrames(spec.frames, canvas);
            params[group].m_animationCycleDuration = spec.cycleMs;
            params[group].m_specialFrameIndex      = spec.specialFrame;
            params[group].m_actionPoint            = spec.actionPoint;
        }
        gui.services.pack.addSprite(id, canvas, specs, true, params);
    }

    // The provider again over the pack as it is now, with the presented units.
    void rebuild()
    {
        gui.rebuild();
        for (const Core::LibraryUnit& unit : m_presented)
            gui.provider->units()->addRecord(&unit);
    }

    // A copy of the unit's record changed by edit (usually its presentation) takes the place of the
    // record in both armies as they are now and in the units model. Call after setStacks and before
    // the battle is made.
    const Core::LibraryUnit* presentUnit(const std::string& unitId, const std::function<void(Core::LibraryUnit&)>& edit)
    {
        Core::LibraryUnit& copy = m_presented.emplace_back(*battle.unit(unitId));
        edit(copy);
        for (Side side : {Side::Attacker, Side::Defender})
            for (Core::AdventureStack& stack : battle.adventure(side).squad.stacks)
                if (stack.library && stack.library->id == unitId)
                    stack.library = &copy;
        gui.provider->units()->addRecord(&copy);
        return &copy;
    }

    // Seven stacks a side of the shipped database, all kinds of movers and shooters among them.
    void setFullArmies()
    {
        battle.setStacks(Side::Attacker,
            {{"sod.unit.pikeman", 20}, {"sod.unit.archer", 12}, {"sod.unit.griffin", 8}, {"sod.unit.swordsman", 6},
                {"sod.unit.monk", 4}, {"sod.unit.cavalier", 2}, {"sod.unit.angel", 1}});
        battle.setStacks(Side::Defender,
            {{"sod.unit.skeleton", 30}, {"sod.unit.walking_dead", 15}, {"sod.unit.wight", 8}, {"sod.unit.vampire", 5},
                {"sod.unit.lich", 4}, {"sod.unit.black_knight", 2}, {"sod.unit.bone_dragon", 1}});
    }

    // Every animation at 1 % of its time (1 ms at least), for tests that only need the outcome.
    void fastAnimations()
    {
        gui.services.settings.m_data.battle.walkTimePercent  = 1;
        gui.services.settings.m_data.battle.otherTimePercent = 1;
    }

    Gui::IAppSettings::Battle&        battleSettings() { return gui.services.settings.m_data.battle; }
    RecordingMusicBox&                musicBox() { return gui.services.musicBox; }
    const Gui::LibraryModelsProvider* provider() const { return gui.get(); }

    using Side = Core::BattleStack::Side;

    ProviderTestServices gui;
    BattleTestFixture    battle;
    ShapeCursorLibrary   cursors;

private:
    std::deque<Core::LibraryUnit> m_presented;
};

}
