#pragma once

// The control panel over a real battle of the shipped "sod_base" (the battle view fixture of the
// test harness), with the commands it sends recorded with the time since the panel was built.

#include "BattleControlPlan.hpp"
#include "BattleControlWidget.hpp"
#include "FlatButton.hpp"

#include "BattleViewFixture.hpp"
#include "QtTestUtils.hpp"

#include <QtCore/QElapsedTimer>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTextEdit>

#include <memory>
#include <string>
#include <vector>

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace Zarovia::Testing {

// Passes the commands on and notes when each came, in ms since start.
class TimedBattleControl : public RecordingBattleControl {
public:
    using RecordingBattleControl::RecordingBattleControl;

    bool doGuard() override { return note(RecordingBattleControl::doGuard()); }
    bool doWait() override { return note(RecordingBattleControl::doWait()); }
    bool doMoveAttack(Core::BattlePlanMoveParams move, Core::BattlePlanAttackParams attack) override
    {
        return note(RecordingBattleControl::doMoveAttack(move, attack));
    }
    bool doCast(Core::BattlePlanCastParams cast) override { return note(RecordingBattleControl::doCast(cast)); }

    QElapsedTimer       clock;
    std::vector<qint64> times;

private:
    bool note(bool result)
    {
        times.push_back(clock.elapsed());
        return result;
    }
};

// The plain text of rich text.
inline QString plainText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

struct PanelTestFixture : BattleViewFixture {
    using BattleViewFixture::BattleViewFixture;

    ~PanelTestFixture() { panel.reset(); }

    // One stack a side, estimated and built.
    Core::BattleManager& makeDuel(const std::string& attacker, int attackers, const std::string& defender, int defenders)
    {
        battle.setStacks(Side::Attacker, {{attacker, attackers}});
        battle.setStacks(Side::Defender, {{defender, defenders}});
        return battle.make();
    }

    Gui::BattleControlWidget& makePanel()
    {
        control = std::make_unique<TimedBattleControl>(*battle.manager);
        control->clock.start();
        panel =
            std::make_unique<Gui::BattleControlWidget>(*battle.manager, *control, *battle.manager, &plan, provider(), nullptr);
        return *panel;
    }

    Gui::FlatButton* button(const char* name) const { return panel->findChild<Gui::FlatButton*>(QString::fromLatin1(name)); }
    QTextEdit*       log() const { return panel->findChild<QTextEdit*>(QStringLiteral("logMessages")); }
    QLabel*          hintLabel() const { return panel->findChild<QLabel*>(QStringLiteral("hintLabel")); }
    // The log's lines as plain text.
    QStringList logLines() const
    {
        QStringList lines;
        for (QTextBlock block = log()->document()->begin(); block.isValid(); block = block.next())
            lines.append(block.text());
        if (lines.size() == 1 && lines.front().isEmpty())
            lines.clear();
        return lines;
    }
    QString hint() const { return plainText(hintLabel()->text()); }

    Gui::BattleControlPlan                    plan{nullptr};
    std::unique_ptr<TimedBattleControl>       control;
    std::unique_ptr<Gui::BattleControlWidget> panel;
};

}
