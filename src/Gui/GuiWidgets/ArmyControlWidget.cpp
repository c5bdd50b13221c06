/*
 * Turns mouse clicks on a row of stack buttons into requests to a squad control. setSource binds
 * the buttons to the squad's stacks; a click then reads the selection from all buttons, changes
 * it, emits a signal or calls sendAction, through which all requests pass. Nothing here alters the
 * squad itself, so the row shows a change only when it is repainted, which refresh does. The
 * selection is kept as a flag in the buttons and not in the shared Impl.
 */
#include "ArmyControlWidget.hpp"

#include "GuiAdventureSquad.hpp"
#include "GuiAdventureStack.hpp"
#include "GuiUnit.hpp"
#include "PixmapFit.hpp"

#include "Rules/AdventureStack.hpp"
#include "Rules/IAdventureControl.hpp"

#include <QtCore/QList>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPainterPathStroker>
#include <QtWidgets/QHBoxLayout>

namespace Zarovia::Gui {

using Action = Core::IAdventureSquadControl::StackAction;

struct ArmyControlWidget::Impl {
    const GuiAdventureSquad*      squad   = nullptr;
    Core::IAdventureSquadControl* control = nullptr;
    // Grows to the largest squad shown so far and never shrinks; the surplus buttons stay in the
    // list, hidden. The widget owns them as its Qt children.
    QList<UnitButton*>            buttons;
    QHBoxLayout*                  layout = nullptr;
};

ArmyControlWidget::ArmyControlWidget(QWidget* parent)
    : QFrame(parent)
    , m_impl(std::make_unique<Impl>())
{
    m_impl->layout = new QHBoxLayout(this);
    m_impl->layout->setSpacing(4);
    m_impl->layout->setContentsMargins(5, 5, 5, 5);
}

// Defined here, where Impl is complete, because the unique_ptr needs the full type to delete it.
ArmyControlWidget::~ArmyControlWidget() = default;

void ArmyControlWidget::setSource(const GuiAdventureSquad* squad, Core::IAdventureSquadControl* control)
{
    m_impl->squad   = squad;
    m_impl->control = control;
    // A null squad counts as empty, so every existing button is unbound and hidden below.
    const int count = squad ? int(squad->getCount()) : 0;
    for (int i = 0; i < count; ++i) {
        // Buttons are reused by index and created just for positions that have none yet.
        if (i == m_impl->buttons.size()) {
            auto* button = new UnitButton(this);
            m_impl->buttons.append(button);
            m_impl->layout->addWidget(button);
        }
        m_impl->buttons[i]->setStack(squad->getStack(size_t(i)));
        m_impl->buttons[i]->show();
    }
    // Buttons of an earlier, larger squad refer to nothing any more.
    for (int i = count; i < m_impl->buttons.size(); ++i) {
        m_impl->buttons[i]->setStack(nullptr);
        // A hidden button left selected would still be found by the search in mousePressEvent and
        // taken as the partner of a swap.
        m_impl->buttons[i]->setSelected(false);
        m_impl->buttons[i]->hide();
    }
}

void ArmyControlWidget::refresh()
{
    clearState();
}

void ArmyControlWidget::clearState()
{
    for (UnitButton* button : m_impl->buttons) {
        button->setSelected(false);
        button->update();
    }
}

void ArmyControlWidget::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(230, 0, 0, 100));
    }
    QFrame::paintEvent(event);
}

// The type travels as an int because the header only forward-declares the control class and so
// cannot name its nested StackAction::Type. Requests about a single stack pass null as the second
// stack.
void ArmyControlWidget::sendAction(int type, const Core::AdventureStack* from, const Core::AdventureStack* to)
{
    // Without a control the row only shows the squad.
    if (!m_impl->control)
        return;
    Action action;
    action.type = Action::Type(type);
    action.from = from;
    action.to   = to;
    m_impl->control->stackAction(action);
}

void ArmyControlWidget::swapItems(const Core::AdventureStack* a, const Core::AdventureStack* b)
{
    sendAction(int(Action::Type::SwapItems), a, b);
}

void ArmyControlWidget::equalSplit(const Core::AdventureStack* stack)
{
    sendAction(int(Action::Type::EqualSplit), stack, nullptr);
}

void ArmyControlWidget::splitOneUnit(const Core::AdventureStack* stack)
{
    sendAction(int(Action::Type::SplitOneUnit), stack, nullptr);
}

void ArmyControlWidget::splitOnesFill(const Core::AdventureStack* stack)
{
    sendAction(int(Action::Type::SplitOnesFill), stack, nullptr);
}

void ArmyControlWidget::groupTogether(const Core::AdventureStack* stack)
{
    sendAction(int(Action::Type::GroupTogether), stack, nullptr);
}

// ---- UnitButton ----

ArmyControlWidget::UnitButton::UnitButton(ArmyControlWidget* parent)
    : DarkFrameLabel(parent)
    , m_parent(parent)
{
    setProperty("fill", false);
    setProperty("borderStyle", "softDark");
    setFixedSize(62, 68);
}

ArmyControlWidget::UnitButton::~UnitButton() = default;

bool ArmyControlWidget::UnitButton::isValid() const
{
    return m_stack && m_stack->isValid();
}

void ArmyControlWidget::UnitButton::mousePressEvent(QMouseEvent* event)
{
    DarkFrameLabel::mousePressEvent(event);
    // An unbound button does nothing. A bound button with an invalid stack is an empty slot, which
    // can still be the target of a swap.
    if (!m_stack)
        return;
    // Handled before the modifiers are looked at, so a right press acts the same with any key
    // held.
    if (event->button() == Qt::RightButton) {
        if (isValid())
            emit m_parent->showInfo(m_stack, false);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;

    // Searches the whole row, as the selected button may be another one. The plain click below
    // clears the row before it marks a button, which keeps the selection single.
    UnitButton* selected = nullptr;
    for (UnitButton* button : m_parent->m_impl->buttons)
        if (button->m_selected)
            selected = button;

    const Core::AdventureStack* own       = m_stack->getSource();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::NoModifier) {
        if (!selected) {
            if (isValid() && !m_selected) {
                m_parent->clearState();
                m_selected = true;
                update();
            }
        } else if (selected == this) {
            if (isValid())
                emit m_parent->showInfo(m_stack, true);
        } else if (selected->isValid()) {
            // The selection is cleared before the request goes out, so whatever the control
            // triggers in response already finds an unselected row. The clicked stack is passed
            // first, the one selected earlier second.
            m_parent->clearState();
            m_parent->swapItems(own, selected->m_stack->getSource());
        }
    } else if (modifiers == Qt::ShiftModifier) {
        m_parent->equalSplit(own);
    } else if (modifiers == Qt::ControlModifier) {
        m_parent->splitOneUnit(own);
    } else if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        m_parent->splitOnesFill(own);
    } else if (modifiers == Qt::AltModifier) {
        m_parent->groupTogether(own);
    }
}

void ArmyControlWidget::UnitButton::mouseReleaseEvent(QMouseEvent* event)
{
    DarkFrameLabel::mouseReleaseEvent(event);
    // Sent for the release of any mouse button, whether or not information was shown, so a
    // receiver must accept it with nothing open.
    emit m_parent->hideInfo();
}

void ArmyControlWidget::UnitButton::paintEvent(QPaintEvent* event)
{
    DarkFrameLabel::paintEvent(event);
    QPainter    painter(this);
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    // With the fixed size of 62 x 68, outer is 61 x 67 and inner is 57 x 63 at (2, 2). A one-pixel
    // outline drawn along inner covers one pixel more each way, so the portrait and the dark fill
    // are enlarged to 58 x 64 to end flush with the selection frame.
    const QRect inner = outer.adjusted(2, 2, -2, -2);
    const bool  valid = isValid();
    if (valid) {
        const GuiUnit* unit = m_stack->getGuiUnit();
        painter.drawPixmap(inner.topLeft(), pictureOrName(unit->getPortraitLarge(), unit->getName(), inner.size() + QSize(1, 1)));
    } else {
        const QPainter::CompositionMode mode = painter.compositionMode();
        painter.setCompositionMode(QPainter::CompositionMode_ColorBurn);
        painter.fillRect(inner.adjusted(0, 0, 1, 1), QColor(185, 185, 185, 190));
        // Restored because the selection frame is drawn with the same painter and must not be
        // burned into the background.
        painter.setCompositionMode(mode);
    }
    if (m_selected) {
        painter.setPen(QPen(QBrush(QColor("#F1E26C")), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inner);
    }
    if (valid) {
        QFont countFont = m_parent->font();
        countFont.setPointSize(13);
        const QString text    = QString::number(m_stack->getSource()->count);
        const int     advance = QFontMetrics(countFont).horizontalAdvance(text);
        // Aligns the count to the right edge by its measured width: inner ends at 2 + 57 = 59, so
        // a text 20 pixels wide starts at 59 - 20 - 2 = 37. The y value is the baseline, not the
        // top of the text.
        const QPointF origin(inner.x() + inner.width() - advance - 2, inner.y() + inner.height() - 2);
        QPainterPath  path;
        path.addText(origin, countFont, text);
        QPainterPathStroker stroker;
        stroker.setWidth(3);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // The stroke is centred on the glyph outlines and reaches 1.5 pixels to either side. The
        // white text must come after it: it covers the inner half and leaves a dark rim that keeps
        // the number readable on any portrait.
        painter.drawPath(stroker.createStroke(path));
        painter.setPen(Qt::white);
        painter.setFont(countFont);
        painter.drawText(origin, text);
    }
}

}
