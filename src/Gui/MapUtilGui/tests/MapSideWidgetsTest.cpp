/*
 * Drives the scene, view, zoom box, minimap and inspector with hand-made mouse and wheel events
 * and checks what they emit. Events go through sendEvent or QTest, so they are handled before the
 * call returns, and a QSignalSpy created beforehand can be read right after. The view, the zoom
 * box and the minimap take a settings struct by pointer; tests preset it and read it back where a
 * widget writes to it. The inspector is checked through the flat list of texts that its child
 * widgets show.
 */
#include "MapScene.hpp"
#include "MapSideWidgets.hpp"
#include "SpriteMap.hpp"
#include "ViewSettings.hpp"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

using namespace Zarovia;

namespace {

// The event goes straight to the scene, without a view, so no zoom or scrolling alters the
// position.
void sendSceneMouse(MapScene& scene, QEvent::Type type, QPointF pos)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(pos);
    event.setButton(Qt::LeftButton);
    // As in real Qt events, a released button is still in button() but no longer in buttons().
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(&scene, &event);
}

// Labels as they are, line edits after "=", in layout order.
QStringList inspectorTexts(const InspectorWidget& inspector)
{
    QStringList texts;
    // findChildren descends into nested widgets, so rows inside a container are found too; widgets
    // that are neither label nor line edit are skipped.
    for (QWidget* child : inspector.findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(child))
            texts << label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(child))
            texts << "=" + edit->text();
    }
    return texts;
}

}

TEST(MapScene, MousePositionsBecomeCellsOfTheLevelShown)
{
    SpritePaintSettings settings;
    MapScene            scene(&settings, nullptr);
    scene.setDepth(1);
    QSignalSpy hover(&scene, &MapScene::cellHover);
    QSignalSpy press(&scene, &MapScene::cellPress);
    QSignalSpy release(&scene, &MapScene::cellRelease);
    sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, {31.9, 64.0});
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, {-0.5, 95.9});
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, {-33, -40});
    ASSERT_EQ(press.size(), 1);
    EXPECT_EQ(press[0], (QList<QVariant>{0, 2, 1}));
    // The single hover comes from the move; press and release add none.
    ASSERT_EQ(hover.size(), 1);
    EXPECT_EQ(hover[0], (QList<QVariant>{0, 2, 1}));
    ASSERT_EQ(release.size(), 1);
    EXPECT_EQ(release[0], (QList<QVariant>{-1, -1, 1}));
}

TEST(SceneView, ZoomFactorDragModesAndVisiblePart)
{
    SpritePaintSettings settings;
    // 50 percent times 2 for the double scale makes a factor of 1.0, which the quick zoom below
    // doubles to 2.0.
    settings.m_viewScalePercent = 50;
    settings.m_doubleScale      = true;
    QGraphicsScene scene(0, 0, 320, 320);
    SceneView      view(&settings, nullptr);
    view.setScene(&scene);
    view.resize(600, 600);
    view.applyScale();
    EXPECT_DOUBLE_EQ(view.transform().m11(), 1.0);

    // Ctrl + middle button doubles the zoom while it is held.
    QTest::mousePress(view.viewport(), Qt::MiddleButton, Qt::ControlModifier, {10, 10});
    EXPECT_TRUE(settings.m_quickZoom);
    EXPECT_DOUBLE_EQ(view.transform().m11(), 2.0);
    EXPECT_EQ(view.dragMode(), QGraphicsView::ScrollHandDrag);
    // The release must come before the visible-part check: at 2.0 the scene of 320 units would
    // take 640 pixels and no longer fit the 600 pixel view.
    QTest::mouseRelease(view.viewport(), Qt::MiddleButton, Qt::ControlModifier, {10, 10});
    EXPECT_FALSE(settings.m_quickZoom);
    EXPECT_DOUBLE_EQ(view.transform().m11(), 1.0);
    EXPECT_EQ(view.dragMode(), QGraphicsView::NoDrag);

    // Ctrl + wheel asks for a zoom step.
    QSignalSpy steps(&view, &SceneView::scaleChangeRequested);
    // An angle delta of 120 is one notch of a common wheel, so each of the two events asks for one
    // step, up or down by its sign.
    for (int delta : {120, -120}) {
        QWheelEvent wheel(QPointF(50, 50), view.viewport()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &wheel);
    }
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0][0].toInt(), 1);
    EXPECT_EQ(steps[1][0].toInt(), -1);

    // The whole scene is in view.
    QSignalSpy visible(&view, &SceneView::updateVisible);
    view.updateVisibleRect();
    ASSERT_EQ(visible.size(), 1);
    // The rectangle is in fractions of the scene, so a fully visible one measures 1 x 1, not 320 x
    // 320.
    EXPECT_EQ(visible[0][0].toRectF().size(), QSizeF(1, 1));
}

TEST(ScaleWidget, StepsWithinTheListAndEmitsOnlyOnChanges)
{
    SpritePaintSettings settings;
    settings.m_viewScalePercent = 99;
    ScaleWidget scale(&settings, nullptr);
    auto*       steps = scale.findChild<QComboBox*>();
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->count(), 21);
    EXPECT_EQ(steps->currentText(), "5%");
    EXPECT_EQ(settings.m_viewScalePercent, 99); // a percent that is no step stays

    QSignalSpy changed(&scale, &ScaleWidget::scaleChanged);
    // The box stands on its first entry, so a step down has nowhere to go and stays silent.
    scale.stepScale(-1);
    EXPECT_EQ(changed.size(), 0);
    // A step of 0 goes back to 100 percent. The step up after it changes nothing, so the two
    // signals counted below come from 99 to 100 and from 100 to 87.
    scale.stepScale(0);
    EXPECT_EQ(settings.m_viewScalePercent, 100);
    scale.stepScale(1);
    EXPECT_EQ(settings.m_viewScalePercent, 100);
    scale.stepScale(-1);
    EXPECT_EQ(settings.m_viewScalePercent, 87);
    EXPECT_EQ(changed.size(), 2);
    scale.findChild<QCheckBox*>()->click();
    EXPECT_TRUE(settings.m_doubleScale);
    EXPECT_EQ(changed.size(), 3);
}

// In a widget of 300 x 200 the square has a side of 200 and spans x from 50 to 250. Signals carry
// fractions of that square: (150, 50) becomes ((150 - 50) / 200, 50 / 200) = (0.5, 0.25), and
// (240, 180) becomes (0.95, 0.9). A point at x = 20 lies outside and emits nothing.
TEST(MiniMapWidget, PressesAndDragsInTheCentredSquareAskToCentreThere)
{
    SpritePaintSettings settings;
    SpriteMap           map;
    map.m_planes.resize(1);
    map.m_width = map.m_height = map.m_depth = 1;
    MiniMapWidget minimap(&settings, &map, nullptr);
    minimap.resize(300, 200);
    QSignalSpy  drags(&minimap, &MiniMapWidget::minimapDrag);
    // This move reports the left button as held, yet no press reached the widget before it, so it
    // must not count as a drag.
    QMouseEvent early(QEvent::MouseMove, QPointF(60, 100), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&minimap, &early);
    EXPECT_EQ(drags.size(), 0);
    // A click alone centres the view; outside the square nothing is asked.
    QTest::mousePress(&minimap, Qt::LeftButton, Qt::NoModifier, {20, 100});
    EXPECT_EQ(drags.size(), 0);
    QTest::mouseRelease(&minimap, Qt::LeftButton, Qt::NoModifier, {20, 100});
    QTest::mouseClick(&minimap, Qt::LeftButton, Qt::NoModifier, {150, 50});
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(drags[0][0].toPointF(), QPointF(0.5, 0.25));
    QTest::mousePress(&minimap, Qt::LeftButton, Qt::NoModifier, {60, 100});
    QMouseEvent move(QEvent::MouseMove, QPointF(240, 180), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&minimap, &move);
    QMouseEvent outside(QEvent::MouseMove, QPointF(20, 100), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&minimap, &outside);
    ASSERT_EQ(drags.size(), 3);
    EXPECT_EQ(drags[1][0].toPointF(), QPointF(0.05, 0.5));
    EXPECT_EQ(drags[2][0].toPointF(), QPointF(0.95, 0.9));
    QTest::mouseRelease(&minimap, Qt::LeftButton, Qt::NoModifier, {60, 100});
    QCoreApplication::sendEvent(&minimap, &move);
    EXPECT_EQ(drags.size(), 3); // no drag after the release

    minimap.setDepth(1); // the map has one level
    EXPECT_EQ(minimap.depth(), 0);
}

TEST(InspectorWidget, ListsTheItemsOnACellInDrawingOrderAndScrollsThem)
{
    SpriteMap map;
    map.m_planes.resize(1);
    map.m_width = map.m_height = 4;
    map.m_depth                = 1;
    SpriteMap::Item town;
    town.m_x = town.m_y = 2;
    town.m_layer        = SpriteMap::Town;
    // Mask offsets are relative to the item's position: the town at (2, 2) blocks (1, 2) and (1,
    // 1).
    town.m_mask.blocked = {{-1, 0}, {-1, -1}};
    town.addInfo("def", "avcstro0").addInfo("fort", "true");
    map.addItem(town);
    SpriteMap::Item terrain;
    terrain.m_x = terrain.m_y = 2;
    terrain.m_layer           = SpriteMap::Terrain;
    // The terrain is added after the town but listed before it, because the lower priority is
    // drawn first.
    terrain.m_priority        = -1000;
    terrain.addInfo("id", "sod.terrain.grass");
    map.addItem(terrain);

    InspectorWidget inspector(&map, nullptr);
    inspector.showCell(3, 1, 0);
    EXPECT_EQ(inspectorTexts(inspector), (QStringList{"Pos", "=(3, 1, 0)"}));
    inspector.showCell(2, 2, 0);
    EXPECT_EQ(inspectorTexts(inspector),
        (QStringList{"Pos", "=(2, 2, 0)", "Terrain", "id", "=sod.terrain.grass", "Town", "def", "=avcstro0", "fort", "=true"}));
    // A cell the town blocks shows the town.
    inspector.showCell(1, 1, 0);
    EXPECT_EQ(inspectorTexts(inspector), (QStringList{"Pos", "=(1, 1, 0)", "Town", "def", "=avcstro0", "fort", "=true"}));
    inspector.showCell(2, 2, 1); // no such level
    EXPECT_EQ(inspectorTexts(inspector), (QStringList{"Pos", "=(2, 2, 1)"}));
    inspector.clear();
    EXPECT_TRUE(inspectorTexts(inspector).isEmpty());

    // However many rows a cell has, the inspector asks for no more room: its rows scroll.
    for (int i = 0; i < 40; ++i)
        map.addItem(terrain);
    inspector.showCell(0, 0, 0);
    const QSize empty = inspector.minimumSizeHint();
    inspector.showCell(2, 2, 0);
    // Position label and value make 2 texts, a terrain has 3 (title, key, value) and the town 5
    // (title and two pairs): 2 + 123 + 5 = 130.
    EXPECT_EQ(inspectorTexts(inspector).size(), 2 + 41 * 3 + 5);
    EXPECT_EQ(inspector.minimumSizeHint(), empty);
    EXPECT_LT(inspector.minimumSizeHint().height(), 200);
}
