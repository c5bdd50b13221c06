#include "ResizeableComboBox.hpp"

#include "PixmapFit.hpp"

#include <QtGui/QFontInfo>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QStylePainter>
#include <QtWidgets/QTreeView>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace Zarovia::Gui {

ResizeableComboBox::ResizeableComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setMinimumContentsLength(20);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

ResizeableComboBox::~ResizeableComboBox() = default;

int ResizeableComboBox::calculateMaxModelWidth() const
{
    const QAbstractItemModel* itemModel = model();
    const QFontMetrics        metrics(font());
    int                       result = 0;
    for (int row = 0, rows = itemModel ? itemModel->rowCount() : 0; row < rows; ++row)
        result = std::max(result, metrics.horizontalAdvance(itemModel->index(row, 0).data(Qt::DisplayRole).toString()));
    return result;
}

void ResizeableComboBox::showPopup()
{
    view()->setMinimumWidth(calculateMaxModelWidth() + 30 + iconSize().width());
    QComboBox::showPopup();
}

QFont ResizeableComboBox::currentTextFont() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (!option.currentIcon.isNull())
        field.setLeft(field.left() + option.iconSize.width() + 4);
    // The label is drawn a pixel inside the field on either side.
    const QSize room(field.width() - 2, field.height());
    if (option.currentText.isEmpty() || fontMetrics().horizontalAdvance(option.currentText) <= room.width())
        return font();
    return fontForWholeWords(font(), room, option.currentText, QFontInfo(font()).pixelSize(), false).value_or(font());
}

void ResizeableComboBox::paintEvent(QPaintEvent* event)
{
    const QFont textFont = currentTextFont();
    if (isEditable() || textFont == font()) {
        QComboBox::paintEvent(event);
        return;
    }
    // As the base class paints, with the label in its own font.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.setFont(textFont);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

namespace {

// The node after the given one in the tree's depth-first order (the first node after an invalid
// one); invalid after the last.
QModelIndex nodeAfter(const QAbstractItemModel& model, const QModelIndex& index)
{
    if (!index.isValid())
        return model.index(0, 0);
    if (model.rowCount(index) > 0)
        return model.index(0, 0, index);
    for (QModelIndex node = index; node.isValid(); node = node.parent())
        if (node.row() + 1 < model.rowCount(node.parent()))
            return model.index(node.row() + 1, 0, node.parent());
    return QModelIndex();
}

// The node before the given one in the same order (the last node before an invalid one); invalid
// before the first.
QModelIndex nodeBefore(const QAbstractItemModel& model, const QModelIndex& index)
{
    QModelIndex node;
    if (!index.isValid()) {
        const int rows = model.rowCount();
        if (rows == 0)
            return QModelIndex();
        node = model.index(rows - 1, 0);
    } else if (index.row() == 0) {
        return index.parent();
    } else {
        node = model.index(index.row() - 1, 0, index.parent());
    }
    while (model.rowCount(node) > 0)
        node = model.index(model.rowCount(node) - 1, 0, node);
    return node;
}

// The popup's view: the keys move its current row only to nodes that can be chosen, and it
// measures its widest row.
class ChoiceTreeView : public QTreeView {
public:
    using QTreeView::QTreeView;

    // The widest row as its delegate sizes it, with the indentation of its depth; the rows under
    // collapsed nodes too.
    int widestRow() const
    {
        const QAbstractItemModel* items = model();
        if (!items)
            return 0;
        const QStyleOptionViewItem               option = viewOptions();
        int                                      widest = 0;
        std::vector<std::pair<QModelIndex, int>> toCheck{{rootIndex(), rootIsDecorated() ? 1 : 0}};
        while (!toCheck.empty()) {
            const auto [parent, depth] = toCheck.back();
            toCheck.pop_back();
            for (int row = 0, rows = items->rowCount(parent); row < rows; ++row) {
                const QModelIndex index = items->index(row, 0, parent);
                const int         width = itemDelegate(index)->sizeHint(option, index).width();
                widest                  = std::max(widest, depth * indentation() + width);
                if (items->rowCount(index) > 0)
                    toCheck.emplace_back(index, depth + 1);
            }
        }
        return widest;
    }

    // A search that finds a header goes on to the first node below it that can be chosen.
    void keyboardSearch(const QString& search) override
    {
        QTreeView::keyboardSearch(search);
        QModelIndex node = currentIndex();
        while (node.isValid() && !TreeComboBox::isChoosable(node))
            node = indexBelow(node);
        if (node.isValid() && node != currentIndex())
            setCurrentIndex(node);
    }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex target = QTreeView::moveCursor(action, modifiers);
        if (!target.isValid() || TreeComboBox::isChoosable(target))
            return target;
        if (action == MoveLeft || action == MoveRight)
            return currentIndex();
        // Over the headers in the way of the move, else back to the nearest node on the other side.
        const bool forward = action == MoveDown || action == MovePageDown || action == MoveHome || action == MoveNext;
        for (const bool down : {forward, !forward})
            for (QModelIndex node = target; node.isValid(); node = down ? indexBelow(node) : indexAbove(node))
                if (TreeComboBox::isChoosable(node))
                    return node;
        return currentIndex();
    }
};

}

TreeComboBox::TreeComboBox(QWidget* parent)
    : ResizeableComboBox(parent)
    , m_view(new ChoiceTreeView(this))
{
    auto* items = new QStandardItemModel(this);
    setModel(items);
    m_view->setModel(items);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setRootIsDecorated(false);
    m_view->setAllColumnsShowFocus(false);
    m_view->setItemsExpandable(false);
    setView(m_view);
    m_view->header()->hide();
    // Installed after the combo box's own filters, these see each event first: the popup closes on a
    // choice from within the release or the key press that makes it.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    if (QWidget* popup = m_view->parentWidget())
        popup->installEventFilter(this);
}

TreeComboBox::~TreeComboBox() = default;

void TreeComboBox::showPopup()
{
    if (!m_open) {
        m_shownIndex = model()->index(currentIndex(), modelColumn(), rootModelIndex());
        m_open       = true;
    }
    setRootModelIndex(QModelIndex());
    // As wide as the widest row, within the screen.
    int width = popupWidthHint();
    if (const QScreen* shown = screen()) {
        const auto* popup = qobject_cast<const QFrame*>(m_view->parentWidget());
        width             = std::min(width, shown->availableGeometry().width() - 2 * (popup ? popup->frameWidth() : 0));
    }
    m_view->setMinimumWidth(width);
    QComboBox::showPopup();
}

void TreeComboBox::hidePopup()
{
    // The view's current row follows the pointer; it is chosen only by a click or Return. Escape or
    // a click outside the popup keeps what was current when it opened.
    const QModelIndex chosen = m_view->currentIndex();
    if (m_closingOnChoice && isChoosable(chosen))
        showIndex(chosen);
    else if (m_open)
        showIndex(m_shownIndex);
    m_open            = false;
    m_closingOnChoice = false;
    QComboBox::hidePopup();
}

bool TreeComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view || watched == m_view->viewport() || watched == m_view->parentWidget()) {
        // Set only for the event the combo box's own filter handles next.
        m_closingOnChoice = false;
        if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease) {
            // A release over a header or below the rows neither chooses nor closes.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && !isChoosable(m_view->indexAt(mouse->pos())))
                return true;
            m_closingOnChoice = true;
        }
        // The combo box takes Return as a shortcut override, before the key press. Return on a header
        // is kept from it: the popup stays open.
        if (watched == m_view && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
            const int key     = static_cast<QKeyEvent*>(event)->key();
            m_closingOnChoice = key == Qt::Key_Return || key == Qt::Key_Enter;
            if (m_closingOnChoice && !isChoosable(m_view->currentIndex())) {
                m_closingOnChoice = false;
                event->accept();
                return true;
            }
        }
        // A popup the window system closes is closed without a choice.
        if (watched == m_view->parentWidget() && event->type() == QEvent::Hide)
            m_open = false;
    }
    return ResizeableComboBox::eventFilter(watched, event);
}

void TreeComboBox::keyPressEvent(QKeyEvent* event)
{
    if (isEditable() || m_view->isVisible()) {
        ResizeableComboBox::keyPressEvent(event);
        return;
    }
    // The moves of the closed box, as the base class makes them among the root's rows.
    const int   key     = event->key();
    const bool  control = event->modifiers().testFlag(Qt::ControlModifier);
    const bool  alt     = event->modifiers().testFlag(Qt::AltModifier);
    bool        move    = true;
    QModelIndex target;
    if ((key == Qt::Key_Up && !control) || key == Qt::Key_PageUp)
        target = stepFrom(chosenIndex(), -1);
    else if ((key == Qt::Key_Down && !control && !alt) || key == Qt::Key_PageDown)
        target = stepFrom(chosenIndex(), 1);
    else if (key == Qt::Key_Home)
        target = stepFrom(QModelIndex(), 1);
    else if (key == Qt::Key_End)
        target = stepFrom(QModelIndex(), -1);
    else
        move = false;
    if (move) {
        event->accept();
        if (target.isValid() && target != chosenIndex())
            choose(target);
        return;
    }
    // Typing searches the whole tree, not only the root's rows.
    static constexpr int s_ownKeys[] = {
        Qt::Key_Up, Qt::Key_Down, Qt::Key_F4, Qt::Key_Space, Qt::Key_Enter, Qt::Key_Return, Qt::Key_Escape};
    if (event->text().isEmpty() || std::find(std::begin(s_ownKeys), std::end(s_ownKeys), key) != std::end(s_ownKeys)) {
        ResizeableComboBox::keyPressEvent(event);
        return;
    }
    event->accept();
    const QModelIndex current = chosenIndex();
    m_view->setCurrentIndex(current);
    m_view->keyboardSearch(event->text());
    const QModelIndex found = m_view->currentIndex();
    if (isChoosable(found) && found != current)
        choose(found);
}

void TreeComboBox::wheelEvent(QWheelEvent* event)
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    if (m_view->isVisible() || !style()->styleHint(QStyle::SH_ComboBox_AllowWheelScrolling, &option, this)) {
        ResizeableComboBox::wheelEvent(event);
        return;
    }
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    const QModelIndex target = stepFrom(chosenIndex(), delta > 0 ? -1 : 1);
    if (target.isValid())
        choose(target);
}

QModelIndex TreeComboBox::chosenIndex() const
{
    const QAbstractItemModel* items = model();
    return items && currentIndex() >= 0 ? items->index(currentIndex(), modelColumn(), rootModelIndex()) : QModelIndex();
}

bool TreeComboBox::isChoosable(const QModelIndex& index)
{
    if (!index.isValid())
        return false;
    const Qt::ItemFlags flags = index.flags();
    return flags.testFlag(Qt::ItemIsEnabled) && flags.testFlag(Qt::ItemIsSelectable) && !index.model()->hasChildren(index);
}

int TreeComboBox::popupWidthHint() const
{
    const int scrollBar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view->verticalScrollBar());
    return static_cast<const ChoiceTreeView*>(m_view)->widestRow() + 2 * m_view->frameWidth() + scrollBar;
}

QModelIndex TreeComboBox::stepFrom(const QModelIndex& index, int step) const
{
    const QAbstractItemModel* items = model();
    if (!items)
        return QModelIndex();
    for (QModelIndex node = step < 0 ? nodeBefore(*items, index) : nodeAfter(*items, index); node.isValid();
         node             = step < 0 ? nodeBefore(*items, node) : nodeAfter(*items, node))
        if (isChoosable(node))
            return node;
    return QModelIndex();
}

void TreeComboBox::choose(const QModelIndex& index)
{
    showIndex(index);
    emit activated(currentIndex());
    emit textActivated(currentText());
}

void TreeComboBox::selectIndex(const QModelIndex& index)
{
    showIndex(index);
    m_view->setCurrentIndex(index);
}

void TreeComboBox::showIndex(const QModelIndex& index)
{
    setRootModelIndex(index.parent());
    // The combo box sets its root on the popup's view too; the view keeps the whole tree. Rooted
    // at the node's parent, a scrolled view, still on screen as the popup closes, would lay out
    // fewer rows and scroll under the pointer from within the leave event that the closing brings,
    // where Qt's hover tracking then reads an index it has just freed.
    m_view->setRootIndex(QModelIndex());
    setCurrentIndex(index.row());
}

void TreeComboBox::expandAll()
{
    m_view->expandAll();
}

}
