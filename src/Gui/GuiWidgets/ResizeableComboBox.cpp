#include "ResizeableComboBox.hpp"

#include "PixmapFit.hpp"

#include <QtGui/QFontInfo>
#include <QtGui/QKeyEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QStylePainter>
#include <QtWidgets/QTreeView>

#include <algorithm>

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

TreeComboBox::TreeComboBox(QWidget* parent)
    : ResizeableComboBox(parent)
    , m_view(new QTreeView(this))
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
    view()->setMinimumWidth(calculateMaxModelWidth() + 2 * iconSize().width() + 50);
    QComboBox::showPopup();
}

void TreeComboBox::hidePopup()
{
    // The view's current row follows the pointer; it is chosen only by a click or Return. Escape or
    // a click outside the popup keeps what was current when it opened.
    const QModelIndex chosen = m_view->currentIndex();
    if (m_closingOnChoice && chosen.isValid())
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
        if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease)
            m_closingOnChoice = true;
        // The combo box takes Return as a shortcut override, before the key press.
        if (watched == m_view && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
            const int key     = static_cast<QKeyEvent*>(event)->key();
            m_closingOnChoice = key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        // A popup the window system closes is closed without a choice.
        if (watched == m_view->parentWidget() && event->type() == QEvent::Hide)
            m_open = false;
    }
    return ResizeableComboBox::eventFilter(watched, event);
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
