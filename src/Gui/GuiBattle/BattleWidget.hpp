#pragma once

#include "ZRGuiBattleExport.hpp"

#include "Battle/IBattleNotify.hpp"

#include <QtCore/QList>
#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>

namespace Zarovia::Core {
class BattleFieldGeometry;
class IAIFactory;
class IBattleControl;
class IBattleView;
class IReplayHandle;
struct BattleStack;
}

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

class BattleControlPlan;
class BattleControlWidget;
class BattleFieldItem;
class HeroInfoWidget;
class IAppSettings;
class ICursorLibrary;
class LibraryModelsProvider;
class UnitInfoWidget;

// The view of the battle field: no dragging, interactive.
class ZRGUIBATTLE_EXPORT BattleView : public QGraphicsView {
    Q_OBJECT
public:
    explicit BattleView(QWidget* parent);
    ~BattleView() override;
};

// A scene whose background is the background brush followed by grid lines.
class ZRGUIBATTLE_EXPORT GridScene : public QGraphicsScene {
    Q_OBJECT
public:
    struct GridSpec {
        int    step     = 0;
        int    penStyle = 0;
        int    penWidth = 0;
        QColor colour;
    };

    GridScene(const QRectF& rect, QObject* parent);
    ~GridScene() override;

    void addGrid(const GridSpec& spec) { m_grids.append(spec); }

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    QList<GridSpec> m_grids;
};

// The battle screen: a frameless modal dialog with the animated field, the control panel, the hero
// panels and the unit popup; keys W (wait), G (attack mode), D or Space (guard); Shift, Control
// and Alt reach the plan. A live battle accepts the dialog 1 ms after it finishes; a replayed one
// leaves it open. Unregisters from the battle view when destroyed.
class ZRGUIBATTLE_EXPORT BattleWidget : public QDialog, public Core::BattleNotifyEmpty {
    Q_OBJECT
public:
    BattleWidget(Core::IBattleView& view, Core::IBattleControl& control, Core::IAIFactory& aiFactory,
        const LibraryModelsProvider* modelsProvider, const Core::BattleFieldGeometry& geometry,
        const ICursorLibrary* cursorLibrary, Sound::IMusicBox* musicBox, IAppSettings* appSettings, QWidget* parent);
    ~BattleWidget() override;

    void setAI(bool attacker, bool defender);
    void setReplay(Core::IReplayHandle* replay);
    // The picture under the field; a null one becomes a dark-green 800 x 556 image. Each call adds one more.
    void setBackground(QPixmap pixmap);
    void showSettingsDialog();

    void onBattleFinished(Core::BattleResult result) override;

    // Read access for the battle screen's tests.
    BattleControlPlan*   controlPlan() const { return m_controlPlan; }
    BattleControlWidget* controlWidget() const { return m_controlWidget; }
    BattleFieldItem*     fieldItem() const { return m_field; }
    GridScene*           scene() const { return m_scene; }
    UnitInfoWidget*      infoWidget() const { return m_infoWidget; }
    HeroInfoWidget*      heroInfo(bool attacker) const { return attacker ? m_heroInfoLeft : m_heroInfoRight; }
    bool                 isBattleFinished() const { return m_battleFinished; }

protected:
    void showInfoWidget(const Core::BattleStack* stack, QPoint pos);
    void hideInfoWidget();
    void heroInfoShow(bool attacker, bool defender);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    BattleControlPlan*           m_controlPlan;
    const ICursorLibrary*        m_cursorLibrary;
    Sound::IMusicBox*            m_musicBox;
    Core::IBattleView&           m_view;
    Core::IBattleControl&        m_control;
    const LibraryModelsProvider* m_modelsProvider;
    Core::IReplayHandle*         m_replay = nullptr;
    IAppSettings*                m_appSettings;
    GridScene*                   m_scene          = nullptr;
    BattleFieldItem*             m_field          = nullptr;
    bool                         m_battleFinished = false;
    UnitInfoWidget*              m_infoWidget     = nullptr;
    HeroInfoWidget*              m_heroInfoLeft   = nullptr;
    HeroInfoWidget*              m_heroInfoRight  = nullptr;
    BattleControlWidget*         m_controlWidget  = nullptr;
};

}
