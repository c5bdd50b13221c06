#pragma once

// A field item over a real battle of the shipped "sod_base" (the battle view fixture of the test
// harness), in a scene, with the commands it sends recorded, and mouse helpers by cell.

#include "BattleControlPlan.hpp"
#include "BattleFieldItem.hpp"
#include "BattleStackSpriteItem.hpp"

#include "BattleViewFixture.hpp"
#include "QtTestUtils.hpp"
#include "TestUtils.hpp"

#include "Logger.hpp"

#include <QtWidgets/QGraphicsScene>

#include <memory>
#include <string>
#include <vector>

namespace Zarovia::Testing {

struct FieldTestFixture : BattleViewFixture {
    using BattleViewFixture::BattleViewFixture;

    ~FieldTestFixture() { delete field; }

    // The battle is built (make or build); the item registers with it. The person plays both sides,
    // as the control panel would set it.
    Gui::BattleFieldItem& makeField()
    {
        control               = std::make_unique<RecordingBattleControl>(*battle.manager);
        plan.m_controlEnabled = true;
        field =
            new Gui::BattleFieldItem(&cursors, &musicBox(), provider(), *battle.manager, *control, battle.preset.field, &plan);
        scene.addItem(field);
        return *field;
    }

    Gui::BattleStackSpriteItem* item(const Core::BattleStack& stack) const
    {
        const Gui::BattleFieldItem::StackInfo* info = field->stackInfo(&stack);
        return info ? info->item : nullptr;
    }

    // The mouse over a cell, offset from its centre.
    void hover(Core::BattlePosition cell, QPointF offset = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        sendItemHoverMove(field, Gui::BattleFieldItem::cellCentre(cell) + offset, modifiers);
    }

    // A press and its release on a cell; whether the item took the press.
    bool click(Core::BattlePosition cell, Qt::MouseButton button = Qt::LeftButton, QPointF offset = {})
    {
        const QPointF pos   = Gui::BattleFieldItem::cellCentre(cell) + offset;
        const bool    taken = sendItemMouse(field, QEvent::GraphicsSceneMousePress, pos, button);
        if (taken)
            sendItemMouse(field, QEvent::GraphicsSceneMouseRelease, pos, button);
        return taken;
    }

    Qt::CursorShape cursor() const { return field->cursor().shape(); }

    // The battle's notifications go to the log as "event: ..." lines, ahead of the field's
    // animation of each; call before makeField.
    void logEvents()
    {
        recorder.onEvent = [](const std::string& line) { Kestrum::Logger(Kestrum::LogLevel::Debug) << "event: " << line; };
        battle.manager->addNotify(&recorder);
    }

    // The animation steps logged since the capture began, without the prefix, and the
    // notifications logged by logEvents ("event: ..."), in the order they came.
    static std::vector<std::string> steps(const LogCapture& log)
    {
        std::vector<std::string> result;
        for (const LogLine& line : log.lines()) {
            if (line.text.rfind("animation: ", 0) == 0)
                result.push_back(line.text.substr(11));
            else if (line.text.rfind("event: ", 0) == 0)
                result.push_back(line.text);
        }
        return result;
    }

    Gui::BattleControlPlan                  plan{nullptr};
    QGraphicsScene                          scene{0, 0, 800, 556};
    std::unique_ptr<RecordingBattleControl> control;
    NotifyRecorder                          recorder;
    Gui::BattleFieldItem*                   field = nullptr;
};

}
