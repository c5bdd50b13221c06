#pragma once

#include "DarkFrame.hpp"
#include "ZRGuiWidgetsExport.hpp"

#include <QtWidgets/QFrame>

#include <memory>

namespace Zarovia::Core {
class IAdventureSquadControl;
struct AdventureStack;
}

namespace Zarovia::Gui {

class GuiAdventureSquad;
class GuiAdventureStack;

// The stacks of one adventure squad as a row of unit buttons. A plain left click selects a stack,
// a second one on it asks for its modal information, a click on another slot swaps or merges;
// Shift, Control, Control + Shift and Alt clicks split and group; a right press shows the
// information while the button is held. Every change is a request to the squad control; the owner
// calls refresh after the squad has changed.
class ZRGUIWIDGETS_EXPORT ArmyControlWidget : public QFrame {
    Q_OBJECT
public:
    class UnitButton;

    explicit ArmyControlWidget(QWidget* parent);
    ~ArmyControlWidget() override;

    // Binds one button per stack of the squad; the squad and the control must outlive the
    // binding. Buttons beyond a smaller squad are unbound and hidden.
    void setSource(const GuiAdventureSquad* squad, Core::IAdventureSquadControl* control);
    // Clears the selection and repaints.
    void refresh();

signals:
    void showInfo(const Zarovia::Gui::GuiAdventureStack* stack, bool modal);
    void hideInfo();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clearState();
    void sendAction(int type, const Core::AdventureStack* from, const Core::AdventureStack* to);
    void swapItems(const Core::AdventureStack* a, const Core::AdventureStack* b);
    void equalSplit(const Core::AdventureStack* stack);
    void splitOneUnit(const Core::AdventureStack* stack);
    void splitOnesFill(const Core::AdventureStack* stack);
    void groupTogether(const Core::AdventureStack* stack);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// One slot of the row: the unit's large portrait with its count, or a darkened empty place.
class ZRGUIWIDGETS_EXPORT ArmyControlWidget::UnitButton : public DarkFrameLabel {
public:
    explicit UnitButton(ArmyControlWidget* parent);
    ~UnitButton() override;

    void                     setStack(const GuiAdventureStack* stack) { m_stack = stack; }
    const GuiAdventureStack* stack() const { return m_stack; }
    bool                     isSelected() const { return m_selected; }
    void                     setSelected(bool selected) { m_selected = selected; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool isValid() const;

    const GuiAdventureStack* m_stack    = nullptr;
    bool                     m_selected = false;
    ArmyControlWidget*       m_parent;
};

}
