#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QPersistentModelIndex>
#include <QtWidgets/QComboBox>

class QTreeView;

namespace Zarovia::Gui {

// A combo box whose popup list is always wide enough for its widest item. A current text wider than
// the box is drawn narrowed or smaller, so that it shows whole.
class ZRGUIWIDGETS_EXPORT ResizeableComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ResizeableComboBox(QWidget* parent = nullptr);
    ~ResizeableComboBox() override;

    // The widest display text of the model's top-level rows in the combo box's font; 0 when empty.
    int calculateMaxModelWidth() const;

    void showPopup() override;

    // The font of the current text: the box's own where the text fits the field beside the icon,
    // else the largest narrower or smaller one in which it fits whole.
    QFont currentTextFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The same for a tree model, shown in a tree view. The popup always shows the whole tree, as wide as
// its widest row (within the screen); choosing a node roots the combo box (not its popup) at the
// node's parent, so it shows the node's text at any depth. Only a node without children that is
// enabled and selectable can be chosen; the other rows head their children. A click or Return on a
// node chooses it; Escape or a click outside the popup keeps the node that was current when it
// opened. The wheel and the arrow, page, Home and End keys over the closed box step through the
// nodes that can be chosen, across their parents; in the open popup the keys step over the headers
// too, and typing on either searches the rows.
class ZRGUIWIDGETS_EXPORT TreeComboBox : public ResizeableComboBox {
    Q_OBJECT
public:
    explicit TreeComboBox(QWidget* parent = nullptr);
    ~TreeComboBox() override;

    void showPopup() override;
    void hidePopup() override;

    void selectIndex(const QModelIndex& index);
    void expandAll();

    // The chosen node, whatever row the popup's view has current; invalid while the box is empty.
    QModelIndex chosenIndex() const;

    // Whether the node can be chosen: enabled, selectable and without children.
    static bool isChoosable(const QModelIndex& index);

    // The width the popup's view needs for its widest row, with its frame and a vertical scroll
    // bar, before the screen bounds it.
    int popupWidthHint() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Roots the combo box at the node's parent and makes the node current.
    void showIndex(const QModelIndex& index);
    // Shows the node and reports it activated, as the combo box does for a choice of its own.
    void choose(const QModelIndex& index);
    // The node that can be chosen next before (step < 0) or after the given one in the tree's order;
    // invalid when there is none.
    QModelIndex stepFrom(const QModelIndex& index, int step) const;

    QTreeView*            m_view;
    QPersistentModelIndex m_shownIndex;
    bool                  m_open            = false;
    bool                  m_closingOnChoice = false;
};

}
