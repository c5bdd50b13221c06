// Painting a full battle field: the scene of a started battle of the shipped database "sod_base",
// seven stacks a side with obstacles and the grid, the mouse over a cell in reach of the active
// stack, rendered into an 800 x 556 image once per iteration (the time is per frame).

#include "BattleControlPlan.hpp"
#include "BattleFieldItem.hpp"

#include "BattleViewFixture.hpp"
#include "QtTestUtils.hpp"
#include "TestUtils.hpp"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsScene>

#include <benchmark/benchmark.h>

namespace {

using namespace Zarovia;
using Side = Core::BattleStack::Side;

void BM_PaintFullField(benchmark::State& state)
{
    const Testing::LogCapture  quiet(Kestrum::LogLevel::Warning);
    Testing::BattleViewFixture f;
    f.setFullArmies();
    f.battle.preset.obstacles = {{6, 2}, {7, 2}, {7, 7}, {8, 8}, {5, 9}};
    f.battle.make();
    f.battleSettings().displayGrid = true;
    f.battleSettings().displayPath = true;

    Gui::BattleControlPlan plan(nullptr);
    plan.m_controlEnabled = true;
    QGraphicsScene scene(0, 0, 800, 556);
    auto*          field = new Gui::BattleFieldItem(
                 &f.cursors, &f.musicBox(), f.provider(), *f.battle.manager, *f.battle.manager, f.battle.preset.field, &plan);
    scene.addItem(field);
    f.battle.manager->start();
    Testing::sendItemHoverMove(field, Gui::BattleFieldItem::cellCentre({4, 5}));

    QImage image(800, 556, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter painter(&image);
        scene.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["planValid"] = plan.m_planMove.isValid ? 1 : 0;
    delete field;
}
BENCHMARK(BM_PaintFullField)->Unit(benchmark::kMillisecond);

}
